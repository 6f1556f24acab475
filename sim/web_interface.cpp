// Pages, authority queries and web misbehaviours.
#include "sim/web_interface.h"

#include <memory>
#include <string_view>

#include "core/base64.h"
#include "core/byte_io.h"
#include "sim/log.h"
#include "sim/onvif_responses.h"
#include "sim/xml_reader.h"

namespace tessaly::sim {

namespace {

constexpr char kAuthorityPath[] = "/vb.htm";
// FillerLine pads to 98 bytes and adds CRLF, so each filler line is exactly 100 bytes.
constexpr std::size_t kFillerLineBytes = 100;

struct AuthorityQuery {
  const char* query;  // the text after '?', exactly as the program sends it
  WebQuery which;
};

// Matched by equality with the whole query, so "paratest=authority&x=1" finds nothing and gets
// 404.
constexpr AuthorityQuery kQueries[] = {
    {"paratest=authority", WebQuery::Authority},
    {"getserialnum=", WebQuery::SerialNum},
    {"getlongsesn=", WebQuery::LongSesn},
};

// For serial "ABC" and typeCode 7, LongSesn gives "OK getlongsesn=ABC-7\r\n".
std::string QueryBody(const Device& d, WebQuery which) {
  switch (which) {
    case WebQuery::Authority: return "OK paratest=authority\r\n";
    case WebQuery::SerialNum: return "OK getserialnum=" + DeviceSerial(d) + "\r\n";
    case WebQuery::LongSesn: return "OK getlongsesn=" + DeviceSerial(d) + "-" + std::to_string(d.typeCode) + "\r\n";
  }
  return "";
}

std::string FillerLine(std::size_t n) {
  // For n = 3, "X-Filler-3: " is 12 bytes. It is padded with 'x' to 98 bytes, then CRLF is added.
  std::string line = "X-Filler-" + std::to_string(n) + ": ";
  line.resize(kFillerLineBytes - 2, 'x');
  return line + "\r\n";
}

HttpReply Plain(const HttpRequest& request, int status, std::string body,
                std::vector<std::pair<std::string, std::string>> headers = {}, const char* type = "text/plain") {
  HttpResponse response;
  response.status = status;
  response.contentType = type;
  response.headers = std::move(headers);
  response.body = std::move(body);
  HttpReply reply;
  // Keep-alive follows what the request asked for, and HttpResponseText writes the matching
  // Connection handling.
  reply.keepAlive = request.WantsKeepAlive();
  reply.bytes = HttpResponseText(response, reply.keepAlive);
  return reply;
}

std::string HomePage(const Device& d) {
  // Every device value goes through XmlEscape, including the name in the title and the heading.
  auto row = [](const char* k, const std::string& v) {
    return "<tr><th>" + std::string(k) + "</th><td>" + XmlEscape(v) + "</td></tr>\n";
  };
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + XmlEscape(d.name) +
         "</title></head>\n<body><h1>" + XmlEscape(d.name) + "</h1>\n<table>\n" + row("Type", d.typeText) +
         row("Type code", std::to_string(d.typeCode)) + row("Firmware", d.firmware) + row("MAC", MacText(d.mac)) +
         row("IP address", DottedText(d.net.ip)) + row("Subnet mask", DottedText(d.net.mask)) +
         row("Gateway", DottedText(d.net.gateway)) + row("DNS", DottedText(d.net.dns)) +
         row("HTTP port", std::to_string(d.net.httpPort)) + row("RTSP port", std::to_string(d.net.rtspPort)) +
         row("Channels", std::to_string(d.channels)) + row("DHCP", d.net.dhcp ? "on" : "off") +
         row("ONVIF", d.onvif.enabled ? "on" : "off") + "</table>\n</body></html>\n";
}

// "process=NN<br>" with the device account; 404 for a device that reports
// no progress.
HttpReply ProgressAnswer(const Device& d, const HttpRequest& request, const ProgressRoute& progress) {
  // The order is existence, then method, then authorisation, so a device with progress off answers
  // 404 even to an unauthorised caller.
  if (!d.upgrade.progress) return Plain(request, 404, "Not Found\n");
  if (request.method != "GET") return Plain(request, 405, "GET only\n", {{"Allow", "GET"}});
  if (!BasicAuthorised(d, request))
    return Plain(request, 401, "Unauthorized\r\n", {{"WWW-Authenticate", "Basic realm=\"" + d.name + "\""}});
  return Plain(request, 200, "process=" + std::to_string(progress ? progress() : 0) + "<br>");
}

HttpReply Authority(const Device& d, const HttpRequest& request) {
  std::string query = request.Query();
  // A query the device doesn't know breaks out to the same 404 as an unrecognised one, so the two
  // look alike to a client.
  for (const AuthorityQuery& q : kQueries) {
    if (query != q.query) continue;
    if (!d.Knows(q.which)) break;
    if (request.method != "GET") return Plain(request, 405, "GET only\n", {{"Allow", "GET"}});
    if (!BasicAuthorised(d, request))
      return Plain(request, 401, "Unauthorized\r\n", {{"WWW-Authenticate", "Basic realm=\"" + d.name + "\""}});
    return Plain(request, 200, QueryBody(d, q.which));
  }
  return Plain(request, 404, "Not Found\n");
}

// The misbehaviours that replace whatever the request asked for.
bool Misbehave(const Device& d, HttpReply& reply) {
  // Checked in a fixed order, and the first misbehaviour present wins. The counter sits in a
  // shared_ptr because the lambda isn't mutable and its copies must share one count. No blank line
  // ever ends this header.
  if (d.Has(WebMisbehaviour::EndlessHeader)) {
    reply.bytes = "HTTP/1.1 200 OK\r\n";
    auto n = std::make_shared<std::size_t>(0);
    reply.stream = [n] { return FillerLine((*n)++); };
    return true;
  }
  if (d.Has(WebMisbehaviour::HugeHeader)) {
    reply.bytes = "HTTP/1.1 200 OK\r\n";
    // Lines are added until the size reaches kHugeHeaderBytes, so the header ends slightly past 1
    // MiB. A complete response with a 3-byte body follows it.
    for (std::size_t n = 0; reply.bytes.size() < kHugeHeaderBytes; ++n) reply.bytes += FillerLine(n);
    reply.bytes += "Content-Length: 3\r\nConnection: close\r\n\r\nOK\n";
    return true;
  }
  if (d.Has(WebMisbehaviour::EndlessBody)) {
    reply.bytes = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n";
    auto n = std::make_shared<std::size_t>(0);
    // The body carries no Content-Length, and the counter taken modulo 100 cycles "process=0"
    // through "process=99" forever.
    reply.stream = [n] { return "process=" + std::to_string((*n)++ % 100) + "<br>\r\n"; };
    return true;
  }
  return false;
}

}  // namespace

bool BasicAuthorised(const Device& device, const HttpRequest& request) {
  const std::string* header = request.Header("Authorization");
  // The scheme is compared without regard to case. Leading spaces before the token are dropped,
  // but trailing ones make the match fail.
  if (!header || header->size() < 6 || !EqualsNoCase(header->substr(0, 6), "Basic ")) return false;
  std::string token = header->substr(6);
  while (!token.empty() && token.front() == ' ') token.erase(0, 1);
  // Comparing encodings needs no decoder: Base64 of the same bytes is the
  // same text.
  return token == Base64Encode(device.userName + ":" + device.password);
}

bool IsProgressQuery(const std::string& query) {
  constexpr std::string_view kUser = "setuser=";
  constexpr std::string_view kProcess = "&upgradeprocess";
  // "setuser=admin&upgradeprocess" matches. The minimum of 23 bytes also accepts
  // "setuser=&upgradeprocess" with an empty name.
  return query.size() >= kUser.size() + kProcess.size() && query.compare(0, kUser.size(), kUser) == 0 &&
         query.compare(query.size() - kProcess.size(), kProcess.size(), kProcess) == 0;
}

HttpReply AnswerWeb(const Device& device, const HttpRequest& request, const OnvifRoute& onvif,
                    const ProgressRoute& progress) {
  HttpReply reply;
  // A misbehaviour replaces routing entirely. Late and NeverClose below still apply to every
  // reply, misbehaving or not.
  if (!Misbehave(device, reply)) {
    std::string path = request.Path();
    // The progress query shares the authority path, so it must be tested before Authority, which
    // would answer it with 404.
    if (path == kAuthorityPath && IsProgressQuery(request.Query())) {
      reply = ProgressAnswer(device, request, progress);
    } else if (path == kAuthorityPath) {
      reply = Authority(device, request);
    } else if (OnvifDeviceService::Serves(path) && device.onvif.enabled && onvif) {
      reply = onvif(request);
    } else if (path == "/" || path == "/index.html") {
      reply = request.method == "GET" ? Plain(request, 200, HomePage(device), {}, "text/html; charset=utf-8")
                                      : Plain(request, 405, "GET only\n", {{"Allow", "GET"}});
    } else {
      reply = Plain(request, 404, "Not Found\n");
    }
  }
  if (device.Has(WebMisbehaviour::Late)) reply.delayMs = device.web.delayMs;
  // The connection is neither reused nor closed: holdOpen keeps it open, and keepAlive is cleared
  // so no further request is read.
  if (device.Has(WebMisbehaviour::NeverClose)) {
    reply.holdOpen = true;
    reply.keepAlive = false;
  }
  return reply;
}

bool WebService::Open(int index, std::string& error) {
  // `index` must be a valid position in devices_. Closing first keeps an old listener from
  // lingering after a port change. True is returned even when no listener is opened.
  const Device& device = devices_[static_cast<std::size_t>(index)];
  server_.Close(index);
  if (!device.web.enabled || device.Has(WebMisbehaviour::Refuse)) return true;
  return server_.Listen(index, static_cast<std::uint16_t>(device.net.httpPort),
                        [this, index](const HttpRequest& request, const HttpPeer& peer) {
                          // The device is read again on each request, so changed credentials or
                          // misbehaviours apply at once, but a new port needs Open again.
                          const Device& d = devices_[static_cast<std::size_t>(index)];
                          LogVerbose(DeviceLabel(d) + " <- HTTP " + request.method + " " + request.target + " from " +
                                     DottedText(peer.ip) + ":" + std::to_string(peer.port));
                          return AnswerWeb(
                              d, request, [this, index](const HttpRequest& r) { return onvif_.Handle(index, r); },
                              [this, index] { return progress_ ? progress_(index) : 0; });
                        },
                        error);
}

}  // namespace tessaly::sim
