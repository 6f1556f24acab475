// Stream connections on the event loop. Timers name their stream by fd and
// serial, so a timer that outlives its stream does nothing.
#include "sim/firmware_service.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/byte_io.h"
#include "sim/log.h"

namespace tessaly::sim {

namespace {

// Bytes asked of one recv call; a slow reader's budget can make a call ask for fewer.
constexpr std::size_t kReadChunk = 65536;

std::string JsonText(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static const char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[(c >> 4) & 15];
          out += kHex[c & 15];
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// A single non-blocking send; MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. A
// short or failed send is logged and never retried.
void SendReply(int fd, const std::string& text) {
  if (send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT) != static_cast<ssize_t>(text.size())) {
    LogVerbose("stream reply not sent whole: " + std::string(std::strerror(errno)));
  }
}

}  // namespace

// One accepted stream connection, owned by streams_ under its fd. serial tells a stream apart from
// a later one that reuses the same fd number, which is what timers check.
struct FirmwareService::Stream {
  Stream(int i, int f, bool lengthField) : index(i), fd(f), receiver(lengthField) {}
  int index;
  int fd;
  std::uint64_t serial = 0;
  HttpPeer peer;
  FirmwareReceiver receiver;
  // commandAnswered lets the command reply go out only once; finalSent marks the stream complete,
  // and later reads are discarded.
  bool commandAnswered = false;
  bool finalSent = false;
  std::uint64_t lastActivityMs = 0;
  std::uint64_t reads = 0;
  std::size_t largestRead = 0;
  // When the first and the latest package byte arrived (microseconds).
  std::uint64_t packageStartUs = 0;
  std::uint64_t packageEndUs = 0;
};

// Both per-device vectors are sized from devices here, and AfterUpgrade and Progress index them by
// device.
FirmwareService::FirmwareService(EventLoop& loop, std::vector<Device>& devices, DevicePower& power,
                                 std::string recordPath)
    : loop_(loop),
      devices_(devices),
      power_(power),
      recordPath_(std::move(recordPath)),
      installStartMs_(devices.size(), 0),
      upgrades_(devices.size(), 0) {}

FirmwareService::~FirmwareService() { CloseAll(); }

void FirmwareService::CloseAll() {
  for (auto& [fd, stream] : streams_) {
    loop_.Unwatch(fd);
    close(fd);
  }
  streams_.clear();
}

// Devices without a stream upgrade close the connection at once. Otherwise the stream is put in
// streams_ before the first bytes are fed, because Advance may call End, which finds it there to
// close and erase it. After a false Advance, s is destroyed and is not used again.
void FirmwareService::Take(int index, int fd, std::string firstBytes, const HttpPeer& peer) {
  const Device& device = devices_[static_cast<std::size_t>(index)];
  const std::string from = DottedText(peer.ip) + ":" + std::to_string(peer.port);
  if (device.upgrade.stream == FirmwareStream::None) {
    LogLine(DeviceLabel(device) + " <- firmware stream from " + from + ": not taken (no stream upgrade)");
    close(fd);
    return;
  }
  LogLine(DeviceLabel(device) + " <- firmware stream from " + from);
  auto stream = std::make_unique<Stream>(index, fd, device.upgrade.stream == FirmwareStream::Sized);
  Stream& s = *stream;
  s.serial = nextSerial_++;
  s.peer = peer;
  s.lastActivityMs = EventLoop::NowMs();
  streams_[fd] = std::move(stream);
  s.receiver.Feed(firstBytes.data(), firstBytes.size());
  // The bytes already read before Take count as the first read.
  s.reads = 1;
  s.largestRead = firstBytes.size();
  if (!Advance(s)) return;
  Watch(s);
  ArmIdle(fd, s.serial);
}

void FirmwareService::Watch(Stream& s) {
  const int fd = s.fd;
  // A slow reader is never watched: its ticks do all the reading, at a limited rate.
  if (devices_[static_cast<std::size_t>(s.index)].Has(UpgradeMisbehaviour::SlowReader)) {
    // Not watched: each tick reads its share, and a closed peer shows up there.
    const std::uint64_t serial = s.serial;
    loop_.After(kSlowReadIntervalMs, [this, fd, serial] { SlowRead(fd, serial); });
    return;
  }
  loop_.Watch(fd, EPOLLIN | EPOLLRDHUP, [this, fd](std::uint32_t) { OnReadable(fd); });
}

// Checks every kStreamIdleMs; activity within the window arms a new check instead of closing. A
// stream is therefore closed between 30 and 60 seconds after its last byte, and the serial check
// leaves a newer stream on the same fd alone.
void FirmwareService::ArmIdle(int fd, std::uint64_t serial) {
  loop_.After(kStreamIdleMs, [this, fd, serial] {
    auto it = streams_.find(fd);
    if (it == streams_.end() || it->second->serial != serial) return;
    if (EventLoop::NowMs() - it->second->lastActivityMs >= kStreamIdleMs) {
      End(fd, "idle");
    } else {
      ArmIdle(fd, serial);
    }
  });
}

void FirmwareService::OnReadable(int fd) {
  auto it = streams_.find(fd);
  if (it == streams_.end()) return;
  ReadAvailable(*it->second, SIZE_MAX);
}

void FirmwareService::SlowRead(int fd, std::uint64_t serial) {
  auto it = streams_.find(fd);
  if (it == streams_.end() || it->second->serial != serial) return;
  Stream& s = *it->second;
  const Device& device = devices_[static_cast<std::size_t>(s.index)];
  // Each tick's share is readRate divided by the ticks per second, at least 1: readRate 5000 gives
  // 500 bytes per 100 ms tick, and any readRate below 10 gives 0, which is raised to 1.
  const std::size_t budget = std::max<std::size_t>(1, device.upgrade.readRate / (1000 / kSlowReadIntervalMs));
  // No new tick is armed once the stream has ended, because ReadAvailable already erased it.
  if (!ReadAvailable(s, budget)) return;
  loop_.After(kSlowReadIntervalMs, [this, fd, serial] { SlowRead(fd, serial); });
}

// Reads until the socket would block, the budget is spent or the stream ends. recv returning 0, as
// on a peer close, or a hard error ends the stream, logged as complete only if the final reply had
// already gone out.
bool FirmwareService::ReadAvailable(Stream& s, std::size_t budget) {
  char buf[kReadChunk];
  while (budget > 0) {
    const ssize_t n = recv(s.fd, buf, std::min(sizeof buf, budget), MSG_DONTWAIT);
    if (n > 0) {
      budget -= static_cast<std::size_t>(n);
      ++s.reads;
      s.largestRead = std::max(s.largestRead, static_cast<std::size_t>(n));
      s.lastActivityMs = EventLoop::NowMs();
      if (s.finalSent) continue;  // lingering: what comes now is thrown away
      const std::uint64_t before = s.receiver.received();
      s.receiver.Feed(buf, static_cast<std::size_t>(n));
      // Only bytes the receiver adds to received() move the timing marks, so the package clock
      // starts at the first package byte.
      if (s.receiver.received() != before) {
        s.packageEndUs = EventLoop::NowUs();
        if (before == 0) s.packageStartUs = s.packageEndUs;
      }
      // Advance may have ended the stream and destroyed s, so the loop stops at once.
      if (!Advance(s)) return false;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
    // The peer closed (or the connection failed).
    End(s.fd, s.finalSent ? "complete" : "closed early");
    return false;
  }
  return true;
}

// Refused input ends the stream, and the Command stage waits for more bytes. The command is
// answered once, unless NoAnswer is set. Cut stops at half the announced size, and Done sends the
// final reply, records the stream and starts the reboot.
bool FirmwareService::Advance(Stream& s) {
  const Device& device = devices_[static_cast<std::size_t>(s.index)];
  const FirmwareReceiver& r = s.receiver;
  if (r.stage() == FirmwareReceiver::Stage::Refused) {
    End(s.fd, "bad command");
    return false;
  }
  if (r.stage() == FirmwareReceiver::Stage::Command || s.finalSent) return true;
  if (!s.commandAnswered) {
    s.commandAnswered = true;
    LogVerbose(DeviceLabel(device) + " <- " + std::to_string(r.command().announced) + "-byte package announced");
    if (device.Has(UpgradeMisbehaviour::NoAnswer)) {
      LogLine(DeviceLabel(device) + " does not answer the command");
    } else {
      SendReply(s.fd, kStreamCommandReply);
    }
  }
  // Example: with 1000 bytes announced, the cut comes once 500 package bytes have arrived, or
  // later within the same read if one read crosses the mark. It is a reset.
  if (device.Has(UpgradeMisbehaviour::Cut) && r.stage() == FirmwareReceiver::Stage::Package &&
      r.received() >= r.command().announced / 2) {
    End(s.fd, "cut", true);
    return false;
  }
  if (r.stage() != FirmwareReceiver::Stage::Done) return true;
  // Set before the reply goes out, so later reads are discarded and End does not record the stream
  // a second time.
  s.finalSent = true;
  if (device.Has(UpgradeMisbehaviour::NoFinalReply)) {
    Record(s, "complete, no final reply");
    AfterUpgrade(s.index);
    End(s.fd, "complete");
    return false;
  }
  // Plain streams send a reply built from the device's upgrade, and Sized streams send the fixed
  // kSizedFinalReply.
  SendReply(s.fd, device.upgrade.stream == FirmwareStream::Plain ? PlainFinalReply(device.upgrade)
                                                                 : std::string(kSizedFinalReply));
  Record(s, "complete");
  AfterUpgrade(s.index);
  // The stream stays open until the peer closes or the linger time ends it.
  Linger(s);
  return true;
}

// Half-closes the write side so the peer sees the end of the stream after the final reply, then
// gives it kStreamLingerMs to close. The serial check keeps the timer from ending a newer stream
// on the same fd.
void FirmwareService::Linger(Stream& s) {
  shutdown(s.fd, SHUT_WR);
  const int fd = s.fd;
  const std::uint64_t serial = s.serial;
  loop_.After(kStreamLingerMs, [this, fd, serial] {
    auto it = streams_.find(fd);
    if (it != streams_.end() && it->second->serial == serial) End(fd, "complete");
  });
}

// Does nothing for a stream that has already ended, so the idle, linger and read paths can each
// call it.
void FirmwareService::End(int fd, const char* how, bool reset) {
  auto it = streams_.find(fd);
  if (it == streams_.end()) return;
  const Stream& s = *it->second;
  // A complete stream was recorded when its final reply left.
  if (!s.finalSent) Record(s, how);
  if (reset) {
    // Unread bytes make the close a reset, as a device that drops the
    // connection mid-stream does.
    linger hard{1, 0};
    // SO_LINGER with a zero timeout makes close send a reset instead of an orderly shutdown.
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  }
  loop_.Unwatch(fd);
  close(fd);
  // Erasing destroys the Stream, and any reference to it held by a caller is no longer valid.
  streams_.erase(it);
}

// Always writes the log line; the JSON line is appended only when there is a record path, opening
// the file anew in append mode each time. package_ms is 0 when no package byte arrived.
void FirmwareService::Record(const Stream& s, const char* how) const {
  const Device& device = devices_[static_cast<std::size_t>(s.index)];
  const FirmwareReceiver& r = s.receiver;
  const std::string lengthField = r.hasLengthField() ? "\"" + HexBytes(r.lengthField().data(), 4) + "\"" : "null";
  LogLine(DeviceLabel(device) + " firmware stream " + how + ": " + std::to_string(r.received()) + " of " +
          std::to_string(r.command().announced) + " bytes, sha256 " + r.Sha256Hex());
  if (recordPath_.empty()) return;
  std::ofstream out(recordPath_, std::ios::app);
  out << "{\"device\": " << s.index << ", \"ip\": \"" << DottedText(device.net.ip) << "\", \"end\": " << JsonText(how)
      << ", \"command\": " << JsonText(r.command().text) << ", \"announced\": " << r.command().announced
      << ", \"length_field\": " << lengthField << ", \"received\": " << r.received() << ", \"extra\": " << r.extra()
      << ", \"sha256\": \"" << r.Sha256Hex() << "\", \"reads\": " << s.reads << ", \"largest_read\": " << s.largestRead
      << ", \"package_ms\": " << static_cast<double>(s.packageEndUs - s.packageStartUs) / 1000.0 << "}\n";
}

void FirmwareService::AfterUpgrade(int index) {
  const std::size_t i = static_cast<std::size_t>(index);
  const Device& device = devices_[i];
  // Counts upgrades per device; the reboot closure acts only if no later upgrade has happened.
  // Example: upgrade 1 schedules a delayed reboot, upgrade 2 raises the count to 2 before it
  // fires, and the first closure sees 2, not 1, and does nothing.
  const std::uint64_t upgrade = ++upgrades_[i];
  const std::uint32_t offMs =
      device.Has(UpgradeMisbehaviour::NeverBack) ? DevicePower::kStaysOff : device.upgrade.offMs;
  auto reboot = [this, index, upgrade, offMs] {
    if (upgrades_[static_cast<std::size_t>(index)] == upgrade) power_.Reboot(index, offMs);
  };
  switch (device.upgrade.reboot) {
    case RebootTiming::AtOnce: loop_.After(kRebootAtOnceMs, reboot); break;
    case RebootTiming::AfterDelay: loop_.After(device.upgrade.rebootDelayMs, reboot); break;
    case RebootTiming::AfterInstall:
      // Only AfterInstall sets the install start, so devices with the other timings report 0
      // progress.
      installStartMs_[i] = EventLoop::NowMs();
      // A stuck installation never ends, so that device never reboots.
      if (!device.Has(UpgradeMisbehaviour::Stuck))
        loop_.After(device.upgrade.installMs + kRebootAfterInstallMs, reboot);
      break;
  }
}

int FirmwareService::Progress(int index) const {
  const std::size_t i = static_cast<std::size_t>(index);
  // 0 until an AfterInstall upgrade has finished its package; after that, InstallProgress works
  // from the milliseconds elapsed since then.
  if (installStartMs_[i] == 0) return 0;
  return InstallProgress(devices_[i].upgrade, EventLoop::NowMs() - installStartMs_[i]);
}

}  // namespace tessaly::sim
