// Loopback TCP and UDP front ends of the scripted device.
#include "tests/onvif/loopback_device_win.h"

#include <ws2tcpip.h>
#include <windows.h>

#include <chrono>

namespace tessaly::onvif::testing {

namespace {

// The port the system chose for a socket bound to port 0, converted to host order.
int BoundPort(SOCKET s) {
  sockaddr_in address{};
  int length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// Port 0 lets the system pick a free port; BoundPort then reads it back.
sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<u_short>(port));
  return address;
}

bool Readable(SOCKET s, int ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  // ms must stay below 1000, since it all goes into the microsecond field. Winsock ignores
  // select's first argument.
  timeval wait{0, ms * 1000};
  return select(0, &set, nullptr, nullptr, &wait) > 0;
}

// Reads one request: its head and Content-Length bytes of body.
std::string ReadRequest(SOCKET s) {
  std::string request;
  char buffer[4096];
  // Gives up after 100 idle waits of 50 ms, when the peer closes or fails, or once the head and
  // Content-Length body bytes are in. With the blank line at index 196 and "Content-Length: 300",
  // reading stops at 500 bytes. Without that header the body counts as empty.
  for (int idle = 0; idle < 100;) {
    if (!Readable(s, 50)) {
      ++idle;
      continue;
    }
    const int n = recv(s, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
    const std::size_t end = request.find("\r\n\r\n");
    if (end == std::string::npos) continue;
    const std::size_t at = request.find("Content-Length: ");
    const std::size_t length = at == std::string::npos ? 0 : std::stoul(request.substr(at + 16));
    if (request.size() >= end + 4 + length) break;
  }
  return request;
}

}  // namespace

LoopbackSoapServer::LoopbackSoapServer(FakeOnvifDevice& device) : device_(device) {
  listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // Every loopback address reaches the listener; it answers only at the
  // device's own (see Serve).
  sockaddr_in address = Loopback(0);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  listen(listener_, 16);
  // The chosen port is read before the thread starts, so tests can connect to it at once.
  port_ = BoundPort(listener_);
  thread_ = std::thread(&LoopbackSoapServer::Serve, this);
}

LoopbackSoapServer::~LoopbackSoapServer() {
  // Serve checks stop_ at least every 50 ms through Readable, so join returns soon; the listener
  // is closed only after the thread has ended.
  stop_ = true;
  thread_.join();
  closesocket(listener_);
}

void LoopbackSoapServer::Serve() {
  while (!stop_) {
    if (!Readable(listener_, 50)) continue;
    const SOCKET client = accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) continue;
    // A device answers at its address only: after it moved, a connection
    // to the old one ends unanswered, and one to the new one is served.
    sockaddr_in local{};
    int length = sizeof local;
    getsockname(client, reinterpret_cast<sockaddr*>(&local), &length);
    char host[INET_ADDRSTRLEN] = {};
    InetNtopA(AF_INET, &local.sin_addr, host, sizeof host);
    // Compares the local address the client dialed, not the client's own address.
    if (device_.Address() != host) {
      closesocket(client);
      continue;
    }
    const std::string request = ReadRequest(client);
    // The delay is waited in 10 ms steps that also check stop_, so a long delayMs does not hold up
    // the destructor.
    for (int waited = 0; waited < delayMs && !stop_; waited += 10) Sleep(10);
    // An empty answer from a silent operation sends nothing. The shutdown below then shows the
    // client a connection closed without an answer.
    if (!stop_ && !request.empty()) {
      const std::string answer = device_.Answer(request);
      send(client, answer.data(), static_cast<int>(answer.size()), 0);
    }
    shutdown(client, SD_SEND);
    closesocket(client);
  }
}

DiscoveryResponder::DiscoveryResponder() {
  socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  const sockaddr_in address = Loopback(0);
  bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  port_ = BoundPort(socket_);
  thread_ = std::thread(&DiscoveryResponder::Serve, this);
}

DiscoveryResponder::~DiscoveryResponder() {
  stop_ = true;
  thread_.join();
  closesocket(socket_);
}

void DiscoveryResponder::Add(const Device& device) {
  std::lock_guard<std::mutex> guard(lock_);
  devices_.push_back(device);
}

std::vector<ProbeSeen> DiscoveryResponder::Probes() {
  std::lock_guard<std::mutex> guard(lock_);
  return probes_;
}

void DiscoveryResponder::Serve() {
  // 65536 bytes hold the largest UDP datagram.
  std::vector<char> buffer(65536);
  while (!stop_) {
    if (!Readable(socket_, 50)) continue;
    sockaddr_in sender{};
    int length = sizeof sender;
    const int n = recvfrom(socket_, buffer.data(), static_cast<int>(buffer.size()), 0,
                           reinterpret_cast<sockaddr*>(&sender), &length);
    if (n <= 0) continue;
    ProbeSeen probe;
    probe.text.assign(buffer.data(), static_cast<std::size_t>(n));
    // A probe counts as a transmitter probe only if this exact prefixed type appears in its text.
    probe.transmitterType = probe.text.find(">dn:NetworkVideoTransmitter<") != std::string::npos;
    const std::size_t idStart = probe.text.find("<a:MessageID>");
    // The MessageID text up to the next '<' is echoed as RelatesTo; it is empty when the probe has
    // none.
    const std::string messageId =
        idStart == std::string::npos ? "" : probe.text.substr(idStart + 13, probe.text.find('<', idStart + 13) - idStart - 13);
    std::vector<Device> devices;
    {
      std::lock_guard<std::mutex> guard(lock_);
      probes_.push_back(probe);
      // The device list is copied under the lock, so Add can run while answers are being sent.
      devices = devices_;
    }
    for (const Device& device : devices) {
      // Each device answers only the kinds of probe it is set to answer.
      if (probe.transmitterType ? !device.answersTransmitterProbe : !device.answersDeviceProbe) continue;
      // Each device answers in its own datagram, with prefixes of its own.
      const std::string answer =
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope "
          "xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
          "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
          "xmlns:wsdd=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
          "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\" xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\">"
          "<SOAP-ENV:Header><wsa:RelatesTo>" + messageId + "</wsa:RelatesTo></SOAP-ENV:Header><SOAP-ENV:Body>"
          "<wsdd:ProbeMatches><wsdd:ProbeMatch><wsa:EndpointReference><wsa:Address>" + device.endpoint +
          "</wsa:Address></wsa:EndpointReference><wsdd:Types>" + device.types + "</wsdd:Types><wsdd:Scopes>" +
          device.scopes + "</wsdd:Scopes><wsdd:XAddrs>" + device.xaddr +
          "</wsdd:XAddrs><wsdd:MetadataVersion>1</wsdd:MetadataVersion></wsdd:ProbeMatch></wsdd:ProbeMatches>"
          "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
      // The reply goes back to the sender's address and port taken from recvfrom.
      sendto(socket_, answer.data(), static_cast<int>(answer.size()), 0, reinterpret_cast<const sockaddr*>(&sender),
             length);
    }
  }
}

}  // namespace tessaly::onvif::testing
