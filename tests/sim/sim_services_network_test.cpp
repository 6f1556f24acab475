// The modify, web and ONVIF services of a running simulator, seen from its
// tool namespace as the program and other clients see them: devices that
// move after a modify and show up at their new address in a new search,
// ModifyRequestEx answers and their misbehaviours, web authority queries
// over real connections with every web misbehaviour, WS-Discovery across
// both segments with the quirks, and ONVIF calls that move a device.
// Needs root.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/base64.h"
#include "core/byte_io.h"
#include "netconfig/modify_request.h"
#include "sim/onvif_auth.h"
#include "tests/sim/netns_client.h"
#include "tests/sim/sim_process.h"

namespace tessaly::sim {
namespace {

using namespace nettest;

// Runs one simulator process per suite, built from kNetwork, and drives it from the tool network
// namespace. Discovery searches and WS-Discovery probes find devices. Modify datagrams, HTTP GETs
// and ONVIF SOAP calls query devices or change them, and later searches check where those devices
// ended up. The fixture's static sim_, ready_ and configPath_ are shared by every test, and tests
// run in declaration order. Device state therefore carries over: the first test relies on Lossy
// not having been probed yet, OnvifCredentials must run before Onvif Cam is moved, and
// StopRemovesEverything ends the process. The two tool addresses match the "tool" entries of the
// two segments.
constexpr std::uint32_t kSeg0Tool = 0xC0A83C64;  // 192.168.60.100
constexpr std::uint32_t kSeg1Tool = 0x0A4E0064;  // 10.78.0.100
// Wait after modify datagrams whose answers go unchecked, before a later search looks for the
// moved device.
constexpr std::uint32_t kSettleMs = 300;
// Long enough to cover Ex Slow's 700 ms modify_delay.
constexpr std::uint32_t kExWaitMs = 1500;

// Each device sits on one segment, and its extra keys set the behaviour one test below looks for.
// Ex's password differs from the admin password that Move sends.
const char kNetwork[] = R"({
  "segments": [
    {"name": "seg0", "tool": "192.168.60.100/24"},
    {"name": "seg1", "tool": "10.78.0.100/24"}
  ],
  "devices": [
    {"segment": "seg1", "name": "Lossy", "ip": "10.78.0.24", "type_code": 950, "onvif": true, "onvif_drop": 1,
     "onvif_delay": 0},
    {"segment": "seg0", "name": "Mover", "ip": "192.168.60.10", "type_code": 300},
    {"segment": "seg0", "name": "Old Mover", "family": "old", "ip": "192.168.60.11"},
    {"segment": "seg0", "name": "Ex", "ip": "192.168.60.12", "type_code": 600, "password": "secret"},
    {"segment": "seg0", "name": "Ex Other", "ip": "192.168.60.13", "type_code": 600,
     "modify_reply_from": "192.168.60.213"},
    {"segment": "seg0", "name": "Ex Silent", "ip": "192.168.60.14", "type_code": 600, "modify_silent": true},
    {"segment": "seg0", "name": "Ex Status", "ip": "192.168.60.15", "type_code": 600, "modify_status": 77},
    {"segment": "seg0", "name": "Ex Slow", "ip": "192.168.60.16", "type_code": 600, "modify_delay": 700},
    {"segment": "seg0", "name": "Web", "ip": "192.168.60.20", "password": "12345"},
    {"segment": "seg0", "name": "Refuse", "ip": "192.168.60.21", "web_misbehave": ["refuse"]},
    {"segment": "seg0", "name": "Late", "ip": "192.168.60.22", "web_misbehave": ["late"], "web_delay": 800},
    {"segment": "seg0", "name": "Never Close", "ip": "192.168.60.23", "web_misbehave": ["never-close"]},
    {"segment": "seg0", "name": "Huge Header", "ip": "192.168.60.24", "web_misbehave": ["huge-header"]},
    {"segment": "seg0", "name": "Endless Header", "ip": "192.168.60.25", "web_misbehave": ["endless-header"]},
    {"segment": "seg0", "name": "Endless Body", "ip": "192.168.60.26", "web_misbehave": ["endless-body"]},
    {"segment": "seg0", "name": "Onvif NVR", "type": "NVR", "ip": "192.168.60.30", "type_code": 950,
     "channels": 8, "onvif": true, "onvif_delay": 100},
    {"segment": "seg1", "name": "Onvif Cam", "ip": "10.78.0.21", "type_code": 950, "onvif": true,
     "onvif_password": "onvif1"},
    {"segment": "seg1", "name": "Digest", "ip": "10.78.0.22", "type_code": 950, "onvif": true,
     "onvif_quirks": ["http-digest"]},
    {"segment": "seg1", "name": "Picky", "ip": "10.78.0.23", "type_code": 950, "onvif": true,
     "onvif_quirks": ["nvt-only"]},
    {"segment": "seg1", "name": "No LF", "ip": "10.78.0.25", "type_code": 950, "onvif": true,
     "onvif_quirks": ["no-line-breaks"]}
  ]
})";

// Dotted text to the numeric address the helpers take. The parse result is discarded, so only the
// literal addresses of kNetwork are passed in.
std::uint32_t Ip(const char* text) {
  std::uint32_t ip = 0;
  ParseIpv4(text, ip);
  return ip;
}

// Primary or Old search: device name -> sender address text ("" when the
// device did not answer).
class Where {
 public:
  // Runs one search from the tool namespace and records, for each reply, the device name against
  // the sender address. The name is read from the 64-byte field at 90 (old) or 94 (primary) and
  // cut at its first zero. Replies too short to hold that field are skipped.
  Where(const std::string& tool, RequestKind kind) {
    std::size_t nameOffset = kind == RequestKind::SearchOld ? 90 : 94;
    for (const ProbeReply& r : Search(tool, kind)) {
      if (r.bytes.size() < nameOffset + 64) continue;
      std::string name(r.bytes.begin() + nameOffset, r.bytes.begin() + nameOffset + 64);
      found_.emplace(name.substr(0, name.find('\0')), DottedText(r.fromIp));
    }
  }
  // An absent name gives an empty string. If several replies carry one name, multimap::find may
  // return any of them.
  std::string operator[](const std::string& name) const {
    auto it = found_.find(name);
    return it == found_.end() ? std::string() : it->second;
  }

 private:
  std::multimap<std::string, std::string> found_;
};

// Udp takes the datagram as a std::string, so the built request bytes are copied into one.
std::string ToString(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

ModifyParameters Move(const char* from, const char* to) {
  ModifyParameters p;
  p.currentAddress = Ip(from);
  p.newAddress = Ip(to);
  p.netmask = 0xFFFFFF00;
  p.gateway = (Ip(to) & 0xFFFFFF00) | 1;
  p.dns = p.gateway;
  p.httpPort = 80;
  p.rtspPort = 554;
  p.userName = "admin";
  p.password = "admin";
  return p;
}

// Basic credentials are always sent, even empty ones, which encode just ":".
std::string HttpGet(const std::string& target, const std::string& user, const std::string& password) {
  return "GET " + target + " HTTP/1.1\r\nAccept: */*\r\nAuthorization: Basic " + Base64Encode(user + ":" + password) +
         "\r\nHost: DEVICE\r\n\r\n";
}

// A SOAP call with a UsernameToken digest, as ONVIF clients make it.
std::string SoapCall(const std::string& operation, const std::string& user, const std::string& password,
                     const std::string& authorization = "") {
  // A fixed nonce and creation time make every call with the same operation and credentials carry
  // the same token.
  std::string nonce = "0123456789abcdef";
  std::string created = "2026-01-01T00:00:00Z";
  std::string body =
      "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Header><Security "
      "xmlns=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\"><UsernameToken>"
      "<Username>" + user + "</Username><Password Type=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-"
      "username-token-profile-1.0#PasswordDigest\">" + PasswordDigest(nonce, created, password) +
      "</Password><Nonce>" + Base64Encode(nonce) + "</Nonce><Created xmlns=\"http://docs.oasis-open.org/wss/2004/01/"
      "oasis-200401-wss-wssecurity-utility-1.0.xsd\">" + created + "</Created></UsernameToken></Security>"
      "</s:Header><s:Body>" + operation + "</s:Body></s:Envelope>";
  // Content-Length counts the body alone. The Authorization line appears only when a value is
  // passed, which the digest exchange in OnvifCredentials needs.
  return "POST /onvif/device_service HTTP/1.1\r\nHost: DEVICE\r\nContent-Type: application/soap+xml\r\n" +
         (authorization.empty() ? "" : "Authorization: " + authorization + "\r\n") +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Wraps an operation element, with inner as its content, in the ONVIF device namespace.
std::string DeviceOp(const std::string& name, const std::string& inner = "") {
  return "<" + name + " xmlns=\"http://www.onvif.org/ver10/device/wsdl\">" + inner + "</" + name + ">";
}

// lineEnd goes only between the XML declaration and the envelope, and a non-empty one is what the
// no-line-breaks device stays silent on. The MessageID is the one Discover checks each reply
// against.
std::string WsProbe(const std::string& types, const char* lineEnd = "") {
  return std::string("<?xml version=\"1.0\"?>") + lineEnd +
         "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:w=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
         "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
         "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\" xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\">"
         "<e:Header><w:MessageID>urn:uuid:test</w:MessageID><w:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery"
         "</w:To><w:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</w:Action></e:Header><e:Body>"
         "<d:Probe><d:Types>" + types + "</d:Types></d:Probe></e:Body></e:Envelope>";
}

// Starts the simulator only when running as root, since it builds network namespaces. ready_
// records whether the start worked, and SetUp then skips each test or fails it with the
// simulator's log.
class SimulatedServices : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (geteuid() != 0) return;
    ready_ = StartSuiteSimulator("simv", kNetwork, sim_, configPath_);
  }
  static void TearDownTestSuite() { StopSuiteSimulator(sim_, configPath_); }
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
    ASSERT_TRUE(ready_) << sim_->Log();
  }

  // If entering the tool namespace fails, the test fails and the default HttpResult is returned.
  static HttpResult Http(const char* ip, std::uint16_t port, const std::string& request, std::uint32_t waitMs) {
    HttpResult r;
    EXPECT_TRUE(InNetns(sim_->tool(), [&] { r = HttpExchange(Ip(ip), port, request, waitMs); }));
    return r;
  }
  // The source address must be one of the tool addresses, so a reply comes back on the right
  // segment.
  static std::vector<Datagram> Udp(std::uint32_t local, std::uint32_t to, std::uint16_t port, const std::string& bytes,
                                   std::uint32_t waitMs) {
    std::vector<Datagram> out;
    EXPECT_TRUE(InNetns(sim_->tool(), [&] { out = UdpExchange(local, to, port, bytes, waitMs); }));
    return out;
  }
  // Probes both segments; device service addresses (XAddrs) that answered.
  static std::vector<std::string> Discover(const std::string& probe) {
    std::vector<std::string> xaddrs;
    for (std::uint32_t local : {kSeg0Tool, kSeg1Tool}) {
      for (const Datagram& d : Udp(local, 0xEFFFFFFA, 3702, probe, 800)) {
        std::size_t a = d.bytes.find("<d:XAddrs>");
        std::size_t b = d.bytes.find("</d:XAddrs>");
        // 10 is the length of "<d:XAddrs>", so the substring is the text between the tags. A reply
        // without both tags adds nothing.
        if (a != std::string::npos && b != std::string::npos) xaddrs.push_back(d.bytes.substr(a + 10, b - a - 10));
        // Each reply must refer back to the MessageID that WsProbe set.
        EXPECT_NE(d.bytes.find("<a:RelatesTo>urn:uuid:test</a:RelatesTo>"), std::string::npos);
      }
    }
    return xaddrs;
  }
  static bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  }

  // Shared by all tests, so devices keep whatever state earlier tests left them in.
  static SimProcess* sim_;
  static bool ready_;
  static std::string configPath_;
};

SimProcess* SimulatedServices::sim_ = nullptr;
bool SimulatedServices::ready_ = false;
std::string SimulatedServices::configPath_;

// First in the suite: "Lossy" must not have seen a probe before.
TEST_F(SimulatedServices, WsDiscoveryAcrossSegmentsWithQuirks) {
  // Lossy's onvif_drop of 1 loses this first probe. The five answers are the NVR, Onvif Cam,
  // Digest, Picky and No LF, the ONVIF devices other than Lossy.
  std::vector<std::string> first = Discover(WsProbe("dn:NetworkVideoTransmitter"));
  EXPECT_FALSE(Has(first, "http://10.78.0.24:80/onvif/device_service")) << "the first probe is lost";
  EXPECT_TRUE(Has(first, "http://192.168.60.30:80/onvif/device_service"));
  EXPECT_TRUE(Has(first, "http://10.78.0.21:80/onvif/device_service"));
  EXPECT_TRUE(Has(first, "http://10.78.0.23:80/onvif/device_service"));
  EXPECT_TRUE(Has(first, "http://10.78.0.25:80/onvif/device_service"));
  EXPECT_EQ(first.size(), 5u) << "devices without ONVIF stay quiet";

  // Lossy answers now that its one drop is used up. Picky, with the nvt-only quirk, does not
  // answer a tds:Device probe.
  std::vector<std::string> second = Discover(WsProbe("tds:Device"));
  EXPECT_TRUE(Has(second, "http://10.78.0.24:80/onvif/device_service"));
  EXPECT_FALSE(Has(second, "http://10.78.0.23:80/onvif/device_service")) << "nvt-only";

  // Same type as the first probe but with a line break after the XML declaration: No LF stays
  // silent while Onvif Cam still answers.
  std::vector<std::string> folded = Discover(WsProbe("dn:NetworkVideoTransmitter", "\r\n"));
  EXPECT_FALSE(Has(folded, "http://10.78.0.25:80/onvif/device_service")) << "no-line-breaks";
  EXPECT_TRUE(Has(folded, "http://10.78.0.21:80/onvif/device_service"));
}

TEST_F(SimulatedServices, ModifyRequestsMoveDevices) {
  ModifyParameters p = Move("192.168.60.10", "192.168.60.40");
  p.httpPort = 8080;
  // Answers to both broadcasts are ignored; only the settling wait matters before the searches
  // below.
  Udp(kSeg0Tool, 0xFFFFFFFF, 6789, ToString(BuildModifyRequest(p)), kSettleMs);
  Udp(kSeg0Tool, 0xFFFFFFFF, 6789, ToString(BuildModifyRequestOld(Move("192.168.60.11", "192.168.60.41"))), kSettleMs);

  // Each device is found at its new address by a search of its own request kind.
  EXPECT_EQ(Where(sim_->tool(), RequestKind::Search)["Mover"], "192.168.60.40");
  EXPECT_EQ(Where(sim_->tool(), RequestKind::SearchOld)["Old Mover"], "192.168.60.41");

  // Its web interface moved with it, to the new port.
  EXPECT_FALSE(Http("192.168.60.40", 80, HttpGet("/", "", ""), 1000).connected);
  HttpResult page = Http("192.168.60.40", 8080, HttpGet("/", "", ""), 2000);
  EXPECT_NE(page.bytes.find("200 OK"), std::string::npos);
  EXPECT_NE(page.bytes.find("192.168.60.40"), std::string::npos);
}

TEST_F(SimulatedServices, ExtendedModifyAnswersFromTheCurrentAddress) {
  ModifyParameters p = Move("192.168.60.12", "192.168.60.42");
  p.password = "admin";
  // A wrong password (admin, where Ex has secret) gets one answer from the current address with 16
  // in byte 13, and the device stays where it was.
  std::vector<Datagram> refused = Udp(kSeg0Tool, 0xFFFFFFFF, 6789, ToString(BuildModifyRequestEx(p)), kExWaitMs);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(DottedText(refused[0].fromIp), "192.168.60.12");
  ASSERT_GE(refused[0].bytes.size(), 14u);
  EXPECT_EQ(static_cast<std::uint8_t>(refused[0].bytes[13]), 16);
  EXPECT_EQ(Where(sim_->tool(), RequestKind::Search)["Ex"], "192.168.60.12");

  p.password = "secret";
  // The request bytes are kept so that JudgeModifyReplyEx can match the reply against what was
  // sent.
  std::vector<std::uint8_t> request = BuildModifyRequestEx(p);
  std::vector<Datagram> accepted = Udp(kSeg0Tool, 0xFFFFFFFF, 6789, ToString(request), kExWaitMs);
  ASSERT_EQ(accepted.size(), 1u);
  // Even the accepting reply comes from the address the device is leaving.
  EXPECT_EQ(DottedText(accepted[0].fromIp), "192.168.60.12");
  const auto* reply = reinterpret_cast<const std::uint8_t*>(accepted[0].bytes.data());
  EXPECT_EQ(JudgeModifyReplyEx(request, accepted[0].fromIp, reply, accepted[0].bytes.size()),
            ModifyReplyVerdict::kAccepted);
  EXPECT_EQ(Where(sim_->tool(), RequestKind::Search)["Ex"], "192.168.60.42");
}

TEST_F(SimulatedServices, ExtendedModifyMisbehaviours) {
  auto send = [&](const char* from, const char* to) {
    return Udp(kSeg0Tool, 0xFFFFFFFF, 6789, ToString(BuildModifyRequestEx(Move(from, to))), kExWaitMs);
  };
  // Ex Other answers from its modify_reply_from address, .213, with 0 in byte 13.
  std::vector<Datagram> other = send("192.168.60.13", "192.168.60.43");
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(DottedText(other[0].fromIp), "192.168.60.213");
  EXPECT_EQ(other[0].bytes[13], 0);

  EXPECT_TRUE(send("192.168.60.14", "192.168.60.44").empty()) << "silent";

  std::vector<Datagram> status = send("192.168.60.15", "192.168.60.45");
  ASSERT_EQ(status.size(), 1u);
  // Ex Status puts its modify_status value into byte 13.
  EXPECT_EQ(status[0].bytes[13], 77);

  std::vector<Datagram> slow = send("192.168.60.16", "192.168.60.46");
  ASSERT_EQ(slow.size(), 1u);
  // The answer must take at least the 700 ms modify_delay, and it still comes from the device's
  // own address.
  EXPECT_GE(slow[0].elapsedMs, 700u);
  EXPECT_EQ(DottedText(slow[0].fromIp), "192.168.60.16");

  // Every accepted request moved its device, answered or not.
  Where now(sim_->tool(), RequestKind::Search);
  EXPECT_EQ(now["Ex Other"], "192.168.60.43");
  EXPECT_EQ(now["Ex Silent"], "192.168.60.44");
  EXPECT_EQ(now["Ex Status"], "192.168.60.45");
  EXPECT_EQ(now["Ex Slow"], "192.168.60.46");
}

// All three paths answer 200 with Web's password, 12345, and 401 with any other password, and the
// device closes the connection after each reply. rfind(prefix, 0) == 0 checks that the response
// starts with that status line.
TEST_F(SimulatedServices, WebAuthorityOverRealConnections) {
  for (const char* path : {"/vb.htm?paratest=authority", "/vb.htm?getserialnum=", "/vb.htm?getlongsesn="}) {
    HttpResult good = Http("192.168.60.20", 80, HttpGet(path, "admin", "12345"), 2000);
    EXPECT_EQ(good.bytes.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << path << good.bytes;
    EXPECT_TRUE(good.closedByPeer) << "the program's client reads until the close";
    HttpResult bad = Http("192.168.60.20", 80, HttpGet(path, "admin", "admin"), 2000);
    EXPECT_EQ(bad.bytes.rfind("HTTP/1.1 401 Unauthorized\r\n", 0), 0u) << path << bad.bytes;
    EXPECT_TRUE(bad.closedByPeer);
  }
}

TEST_F(SimulatedServices, WebMisbehaviours) {
  std::string query = HttpGet("/vb.htm?paratest=authority", "admin", "admin");
  // refuse: the connection itself fails.
  EXPECT_FALSE(Http("192.168.60.21", 80, query, 1000).connected);

  HttpResult late = Http("192.168.60.22", 80, query, 3000);
  EXPECT_NE(late.bytes.find("200 OK"), std::string::npos);
  // late: the first byte arrives no earlier than the 800 ms web_delay, within the 3000 ms wait.
  EXPECT_GE(late.firstByteMs, 800u);

  HttpResult open = Http("192.168.60.23", 80, query, 1500);
  EXPECT_NE(open.bytes.find("200 OK"), std::string::npos);
  // never-close: the full answer arrives, but the peer still holds the connection when the 1500 ms
  // wait ends.
  EXPECT_FALSE(open.closedByPeer);

  HttpResult huge = Http("192.168.60.24", 80, query, 5000);
  // huge-header: the header end comes at or beyond 1 MiB (1048576 bytes). The next check is needed
  // because a missing end, npos, would also pass this one.
  EXPECT_GE(huge.bytes.find("\r\n\r\n"), 1024u * 1024u);
  EXPECT_NE(huge.bytes.find("\r\n\r\n"), std::string::npos);

  HttpResult header = Http("192.168.60.25", 80, query, 1500);
  // endless-header: more than 10000 bytes, no header end, and no close.
  EXPECT_GT(header.bytes.size(), 10000u);
  EXPECT_EQ(header.bytes.find("\r\n\r\n"), std::string::npos);
  EXPECT_FALSE(header.closedByPeer);

  HttpResult body = Http("192.168.60.26", 80, query, 1500);
  std::size_t end = body.bytes.find("\r\n\r\n");
  ASSERT_NE(end, std::string::npos);
  // endless-body: the header ends, and more than 1000 bytes follow, counted from the separator
  // itself.
  EXPECT_GT(body.bytes.size() - end, 1000u);
  EXPECT_FALSE(body.closedByPeer);
}

// Onvif Cam checks the UsernameToken digest against onvif1. A wrong password gets 400 with a
// ter:NotAuthorized fault, not 401.
TEST_F(SimulatedServices, OnvifCredentials) {
  HttpResult good = Http("10.78.0.21", 80, SoapCall(DeviceOp("GetDeviceInformation"), "admin", "onvif1"), 2000);
  EXPECT_EQ(good.bytes.rfind("HTTP/1.1 200 OK", 0), 0u) << good.bytes;
  EXPECT_NE(good.bytes.find("<tds:SerialNumber>"), std::string::npos);
  HttpResult bad = Http("10.78.0.21", 80, SoapCall(DeviceOp("GetDeviceInformation"), "admin", "admin"), 2000);
  EXPECT_EQ(bad.bytes.rfind("HTTP/1.1 400", 0), 0u) << bad.bytes;
  EXPECT_NE(bad.bytes.find("ter:NotAuthorized"), std::string::npos);

  // The digest quirk: no answer without HTTP Digest, whatever the token.
  HttpResult challenge = Http("10.78.0.22", 80, SoapCall(DeviceOp("GetDeviceInformation"), "admin", "admin"), 2000);
  // Digest answers with a 401 challenge whatever the token holds, and the challenge carries the
  // nonce to use.
  EXPECT_EQ(challenge.bytes.rfind("HTTP/1.1 401", 0), 0u) << challenge.bytes;
  std::size_t at = challenge.bytes.find("nonce=\"");
  ASSERT_NE(at, std::string::npos);
  // 7 is the length of nonce=", so this takes the text up to the next quote.
  std::string nonce = challenge.bytes.substr(at + 7, challenge.bytes.find('"', at + 7) - at - 7);
  // HTTP Digest without qop: response = MD5(HA1:nonce:HA2), where HA1 covers user:realm:password
  // and HA2 covers method:uri. The realm is taken to be "Digest", as the answer below also states.
  std::string ha1 = Md5Hex("admin:Digest:admin");
  std::string ha2 = Md5Hex("POST:/onvif/device_service");
  std::string answer = "Digest username=\"admin\", realm=\"Digest\", nonce=\"" + nonce +
                       "\", uri=\"/onvif/device_service\", response=\"" + Md5Hex(ha1 + ":" + nonce + ":" + ha2) + "\"";
  HttpResult digest =
      Http("10.78.0.22", 80, SoapCall(DeviceOp("GetDeviceInformation"), "admin", "admin", answer), 2000);
  EXPECT_EQ(digest.bytes.rfind("HTTP/1.1 200 OK", 0), 0u) << digest.bytes;
}

TEST_F(SimulatedServices, SetNetworkInterfacesMovesTheDevice) {
  std::string set = DeviceOp(
      "SetNetworkInterfaces",
      "<InterfaceToken>eth0</InterfaceToken><NetworkInterface><IPv4 xmlns=\"http://www.onvif.org/ver10/schema\">"
      "<Enabled>true</Enabled><Manual><Address>10.78.0.51</Address><PrefixLength>24</PrefixLength></Manual>"
      "<DHCP>false</DHCP></IPv4></NetworkInterface>");
  HttpResult answer = Http("10.78.0.21", 80, SoapCall(set, "admin", "onvif1"), 2000);
  EXPECT_EQ(answer.bytes.rfind("HTTP/1.1 200 OK", 0), 0u) << answer.bytes;
  EXPECT_NE(answer.bytes.find("<tds:RebootNeeded>false</tds:RebootNeeded>"), std::string::npos);

  // WS-Discovery, GetNetworkInterfaces and the primary search must all see only the new address.
  std::vector<std::string> found = Discover(WsProbe(""));
  EXPECT_TRUE(Has(found, "http://10.78.0.51:80/onvif/device_service"));
  EXPECT_FALSE(Has(found, "http://10.78.0.21:80/onvif/device_service"));
  HttpResult now = Http("10.78.0.51", 80, SoapCall(DeviceOp("GetNetworkInterfaces"), "admin", "onvif1"), 2000);
  EXPECT_NE(now.bytes.find("<tt:Address>10.78.0.51</tt:Address>"), std::string::npos) << now.bytes;
  EXPECT_EQ(Where(sim_->tool(), RequestKind::Search)["Onvif Cam"], "10.78.0.51");
}

// Runs last, since it stops the shared process. SIGTERM must end it with exit status 0 and remove
// both the tool namespace and the one named by sw().
TEST_F(SimulatedServices, StopRemovesEverything) {
  int status = sim_->Stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sim_->Log();
  EXPECT_FALSE(Exists(NetnsPath(sim_->tool())));
  EXPECT_FALSE(Exists(NetnsPath(sim_->sw())));
}

}  // namespace
}  // namespace tessaly::sim
