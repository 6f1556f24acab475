// The stream workers' Windows side: the package file, the device's address,
// the TCP connection with stop-aware waits, the two probes, and the HTTP
// getter of the progress polling.
#include "upgrade/stream_workers_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

#include "core/base64.h"
#include "http/tcp_client_win.h"
#include "netconfig/validation.h"
#include "upgrade/progress_polling.h"
#include "upgrade/reachability_probe_win.h"
#include "upgrade/reboot_wait.h"
#include "upgrade/stream_outcome.h"
#include "upgrade/stream_upload.h"

using tessaly::StreamKind;
using tessaly::UpgradeJob;
using tessaly::UpgradeSink;
using tessaly::WorkerControl;

namespace {

constexpr std::size_t kHostBufferBytes = 64;  // the probes' host text, terminator included
constexpr int kLastDropOffTypeCode = 99;      // plain stream: up to here the device drops off after the upload

// The package file, open for reading for the whole upload.
class PackageFile : public tessaly::PackageReader {
 public:
  explicit PackageFile(const std::wstring& path)
      : m_file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {}
  ~PackageFile() override {
    if (m_file != INVALID_HANDLE_VALUE) ::CloseHandle(m_file);
  }
  PackageFile(const PackageFile&) = delete;
  PackageFile& operator=(const PackageFile&) = delete;

  bool IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }
  bool Length(std::uint64_t& length) const {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(m_file, &size)) return false;
    length = static_cast<std::uint64_t>(size.QuadPart);
    return true;
  }
  long Read(std::uint8_t* buffer, std::size_t size) override {
    DWORD got = 0;
    if (!::ReadFile(m_file, buffer, static_cast<DWORD>(size), &got, nullptr)) return -1;
    return static_cast<long>(got);
  }

 private:
  HANDLE m_file;
};

// The stream over a connected CTcpClient, switched to non-blocking: a send
// that finds no room waits for it (in slices, so a stop request ends the
// wait) and goes on with the rest, until the send time-out. Under Wine a
// readiness wait costs as much as the send itself, so it is made only when
// the socket is full.
class SocketStream : public tessaly::StreamConnection {
 public:
  explicit SocketStream(CTcpClient& client) : m_client(client) {
    m_client.nonBlocking = 1;
    m_usable = ::ioctlsocket(m_client.socket, FIONBIO, &m_client.nonBlocking) == 0;
  }
  long Send(const std::uint8_t* data, std::size_t size) override {
    if (!m_usable) return -1;
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(m_client.sendTimeoutMs);
    std::size_t sent = 0;
    while (sent < size) {
      const int n =
          ::send(m_client.socket, reinterpret_cast<const char*>(data + sent), static_cast<int>(size - sent), 0);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      const ULONGLONG now = ::GetTickCount64();
      if (n == 0 || ::WSAGetLastError() != WSAEWOULDBLOCK || now >= deadline ||
          !m_client.WaitWritable(static_cast<int>(deadline - now))) {
        break;
      }
    }
    return static_cast<long>(sent);
  }
  long Receive(std::uint8_t* buffer, std::size_t size) override {
    if (!m_usable || size < static_cast<std::size_t>(kTcpReceiveBytes)) return -1;
    int count = 0;
    // The client waits for readiness first (it has a cancel check), so the
    // receive itself never meets an empty socket.
    return m_client.Receive(reinterpret_cast<char*>(buffer), count) ? count : -1;
  }

 private:
  CTcpClient& m_client;
  bool m_usable = false;
};

class ResolvedAddress {
 public:
  ResolvedAddress(const std::string& host, const std::string& service) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &m_list) != 0) m_list = nullptr;
  }
  ~ResolvedAddress() {
    if (m_list != nullptr) ::freeaddrinfo(m_list);
  }
  ResolvedAddress(const ResolvedAddress&) = delete;
  ResolvedAddress& operator=(const ResolvedAddress&) = delete;
  const addrinfo* first() const { return m_list; }

 private:
  addrinfo* m_list = nullptr;
};

// The device's two probes, with the clock started when the wait begins.
class DeviceProbe : public tessaly::ReachabilityProbe {
 public:
  explicit DeviceProbe(const std::string& deviceIp) : m_host(deviceIp.substr(0, kHostBufferBytes - 1)) {
    m_clock.Start();
  }
  bool FirstLook() override { return PingIcmpApi(m_host.c_str()) == 1; }
  bool Probe() override {
    EchoResult result;
    return PingRaw(result, m_host.c_str(), m_clock) == 1;
  }

 private:
  std::string m_host;
  ProbeClock m_clock;
};

// "%d" of the port text, as the service name of the address lookup.
std::string PortService(const std::string& portText) {
  return std::to_string(tessaly::ReadFieldInteger(std::wstring(portText.begin(), portText.end())));
}

// The common start and the stream itself: the package file, the device's
// address, the connection, then the exchange up to the final reply.
int StreamToDevice(StreamKind kind, const UpgradeJob& job, WorkerControl& control, UpgradeSink& sink) {
  PackageFile package(job.packagePath);
  std::uint64_t length = 0;
  if (!package.IsOpen() || !package.Length(length)) return tessaly::kStreamFileUnreadable;
  if (length == 0) return tessaly::kStreamFileEmpty;

  const ResolvedAddress device(job.deviceIp, PortService(job.devicePort));
  if (device.first() == nullptr) return tessaly::kStreamLookupFailed;

  CTcpClient client;
  if (client.Open(device.first()->ai_family) == 0) return tessaly::kStreamNoSocket;
  client.cancelled = [&control] { return !control.Running(); };
  client.connectTimeoutMs = control.Timing().connectTimeoutMs;
  client.sendTimeoutMs = client.receiveTimeoutMs = control.Timing().socketTimeoutMs;
  if (client.Connect(device.first()->ai_addr, static_cast<int>(device.first()->ai_addrlen)) == 0) {
    return tessaly::kStreamConnectFailed;
  }
  SocketStream stream(client);
  return tessaly::StreamPackage(kind, length, stream, package, control, sink);
}

class StreamTransport : public tessaly::UpgradeTransport {
 public:
  using Body = int (*)(const UpgradeJob&, WorkerControl&, UpgradeSink&);
  StreamTransport(StreamKind kind, Body body) : m_kind(kind), m_body(body) {}

  tessaly::UpgradeOutcome Run(const UpgradeJob& job, WorkerControl& control, UpgradeSink& sink) override {
    sink.UpgradeStarted();
    int result = m_body(job, control, sink);
    // A stop request shows up in the step it cut short as a failed send or
    // receive; the result says what really happened.
    if (result != tessaly::kStreamOk && !control.Running()) result = tessaly::kStreamStopped;
    return tessaly::StreamOutcome(m_kind, result);
  }

 private:
  StreamKind m_kind;
  Body m_body;
};

}  // namespace

int PlainStreamUpgrade(const UpgradeJob& job, WorkerControl& control, UpgradeSink& sink) {
  const int streamed = StreamToDevice(StreamKind::kPlain, job, control, sink);
  if (streamed != tessaly::kStreamOk) return streamed;
  DeviceProbe probe(job.deviceIp);
  if (job.typeCode >= 0 && job.typeCode <= kLastDropOffTypeCode) {
    return tessaly::WaitForDeviceToStopAnswering(probe, control, sink);
  }
  return tessaly::WaitForDeviceToAnswer(probe, control, sink);
}

int WebTrackedStreamUpgrade(const UpgradeJob& job, WorkerControl& control, UpgradeSink& sink) {
  const int streamed = StreamToDevice(StreamKind::kWebTracked, job, control, sink);
  if (streamed != tessaly::kStreamOk) return streamed;
  CTcpClient connection;
  connection.cancelled = [&control] { return !control.Running(); };
  tessaly::ConnectionHttpGetter http(connection);
  return tessaly::PollUpgradeProgress(http, tessaly::ProgressQueryUrl(job.deviceIp, job.devicePort, job.userName),
                                      tessaly::Base64Encode(job.userName + ":" + job.password), control, sink);
}

int PingTrackedStreamUpgrade(const UpgradeJob& job, WorkerControl& control, UpgradeSink& sink) {
  const int streamed = StreamToDevice(StreamKind::kPingTracked, job, control, sink);
  if (streamed != tessaly::kStreamOk) return streamed;
  DeviceProbe probe(job.deviceIp);
  return tessaly::WaitWhileDeviceAnswers(probe, control, sink);
}

std::unique_ptr<tessaly::UpgradeTransport> MakeStreamTransport(tessaly::UpgradeTransportKind kind) {
  switch (kind) {
    case tessaly::UpgradeTransportKind::kPlainStream:
      return std::make_unique<StreamTransport>(StreamKind::kPlain, &PlainStreamUpgrade);
    case tessaly::UpgradeTransportKind::kWebTrackedStream:
      return std::make_unique<StreamTransport>(StreamKind::kWebTracked, &WebTrackedStreamUpgrade);
    case tessaly::UpgradeTransportKind::kPingTrackedStream:
      return std::make_unique<StreamTransport>(StreamKind::kPingTracked, &PingTrackedStreamUpgrade);
    default: return nullptr;
  }
}
