// The Probe's exact bytes, and ProbeMatches / Hello answers as devices write
// them: different prefixes, the 2009 namespaces, missing parts, and
// messages that are no answer at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devlibs/onvif/core/discovery_collector.h"
#include "devlibs/onvif/core/ws_discovery.h"

namespace tessaly::onvif {
namespace {

// Compares whole Probe texts built from a shared head and tail; the two probe types differ only in
// the extra namespace declaration that closes the Envelope start tag and in the prefixed type name
// inside Types.
TEST(Probe, ExactTextOfBothTypes) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
      "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
      "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" ";
  const std::string tail =
      "<s:Header><a:Action s:mustUnderstand=\"1\">http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</a:Action>"
      "<a:MessageID>uuid:00112233-4455-4677-8899-aabbccddeeff</a:MessageID>"
      "<a:ReplyTo><a:Address>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</a:Address>"
      "</a:ReplyTo><a:To s:mustUnderstand=\"1\">urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To></s:Header>"
      "<s:Body><d:Probe><d:Types>";
  // The same message identifier is passed to both builds and must appear unchanged in the
  // MessageID header.
  const std::string id = "uuid:00112233-4455-4677-8899-aabbccddeeff";
  EXPECT_EQ(BuildProbe(ProbeType::kNetworkVideoTransmitter, id),
            head + "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\">" + tail +
                "dn:NetworkVideoTransmitter</d:Types></d:Probe></s:Body></s:Envelope>");
  EXPECT_EQ(BuildProbe(ProbeType::kDevice, id),
            head + "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\">" + tail +
                "tds:Device</d:Types></d:Probe></s:Body></s:Envelope>");
}

// MessageIdFromRandom turns 16 random bytes into a uuid: text; all-ones and all-zeros input show
// which bits are forced. The third group always starts with 4. The fourth group starts with b for
// all-ones and 8 for all-zeros, so only the top two bits of that digit are fixed.
TEST(Probe, MessageIdIsVersion4Uuid) {
  const std::uint8_t ones[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(MessageIdFromRandom(ones), "uuid:ffffffff-ffff-4fff-bfff-ffffffffffff");
  const std::uint8_t zeros[16] = {};
  EXPECT_EQ(MessageIdFromRandom(zeros), "uuid:00000000-0000-4000-8000-000000000000");
}

// A ProbeMatch written the way devices commonly write it: prefixes other than those BuildProbe
// uses, a percent-encoded name scope, scopes broken over two lines, and an IPv6 service address
// listed before an IPv4 one.
constexpr const char* kTypical =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
    "xmlns:wsdd=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
    "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\" xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\">\n"
    " <SOAP-ENV:Header><wsa:MessageID>uuid:1</wsa:MessageID><wsa:RelatesTo>uuid:probe</wsa:RelatesTo>"
    "</SOAP-ENV:Header>\n"
    " <SOAP-ENV:Body><wsdd:ProbeMatches><wsdd:ProbeMatch>\n"
    "  <wsa:EndpointReference><wsa:Address>urn:uuid:cam-1</wsa:Address></wsa:EndpointReference>\n"
    "  <wsdd:Types>dn:NetworkVideoTransmitter tds:Device</wsdd:Types>\n"
    "  <wsdd:Scopes>onvif://www.onvif.org/type/video_encoder onvif://www.onvif.org/name/Front%20Door\n"
    "   onvif://www.onvif.org/hardware/IPC-100</wsdd:Scopes>\n"
    "  <wsdd:XAddrs>http://[fe80::1]/onvif/device_service http://192.168.1.64:8080/onvif/device_service"
    "</wsdd:XAddrs>\n"
    "  <wsdd:MetadataVersion>1</wsdd:MetadataVersion>\n"
    " </wsdd:ProbeMatch></wsdd:ProbeMatches></SOAP-ENV:Body></SOAP-ENV:Envelope>";

TEST(DiscoveryAnswer, ReadsATypicalProbeMatch) {
  std::vector<DiscoveredService> services;
  ASSERT_TRUE(ParseDiscoveryAnswer(kTypical, services));
  ASSERT_EQ(services.size(), 1u);
  const DiscoveredService& s = services[0];
  EXPECT_EQ(s.endpoint, "urn:uuid:cam-1");
  // Types are kept as local names, with their prefixes dropped.
  EXPECT_EQ(s.types, (std::vector<std::string>{"NetworkVideoTransmitter", "Device"}));
  EXPECT_EQ(s.scopes.size(), 3u);
  EXPECT_EQ(s.xaddrs.size(), 2u);
  // relatesTo carries the value of the RelatesTo header.
  EXPECT_EQ(s.relatesTo, "uuid:probe");

  // The second argument is the sender's address. The IPv4 service address with that host supplies
  // port 8080, and the %20 in the name scope is decoded to a space.
  const DeviceFacts facts = FactsFromDiscovery(s, "192.168.1.64");
  EXPECT_EQ(facts.typeCode, kTypeCamera);
  EXPECT_EQ(facts.name, "Front Door");
  EXPECT_EQ(facts.ip, "192.168.1.64");
  EXPECT_EQ(facts.port, 8080);
  // A discovery answer holds no MAC, so the facts leave that field empty rather than filling one
  // in.
  EXPECT_TRUE(facts.mac.empty()) << "nothing is invented";
}

// A nullptr endpoint skips the endpoint check. An empty string instead requires the first
// service's endpoint to be empty, as it is for matches without an EndpointReference.
struct AnswerCase {
  const char* name;
  std::string text;
  std::size_t services;
  const char* endpoint;  // of the first service
};

// Every variant must still count as an answer. An empty ProbeMatches returns true with zero
// services, and a Hello yields a service just as a ProbeMatch does.
TEST(DiscoveryAnswer, VariantsDevicesSend) {
  const std::string soap12 = "http://www.w3.org/2003/05/soap-envelope";
  const std::string defaultNs =
      "<Envelope xmlns=\"" + soap12 + "\"><Body><ProbeMatches xmlns=\"http://schemas.xmlsoap.org/ws/2005/04/"
      "discovery\"><ProbeMatch><EndpointReference xmlns=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">"
      "<Address>urn:uuid:d</Address></EndpointReference><XAddrs>http://10.0.0.2/onvif/device_service</XAddrs>"
      "</ProbeMatch></ProbeMatches></Body></Envelope>";
  const std::string oasis2009 =
      "<s:Envelope xmlns:s=\"" + soap12 + "\" xmlns:d=\"http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01\" "
      "xmlns:a=\"http://www.w3.org/2005/08/addressing\"><s:Body><d:ProbeMatches><d:ProbeMatch>"
      "<a:EndpointReference><a:Address>urn:uuid:e</a:Address></a:EndpointReference></d:ProbeMatch>"
      "</d:ProbeMatches></s:Body></s:Envelope>";
  const std::string twoMatches =
      "<s:Envelope xmlns:s=\"" + soap12 + "\" xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\">"
      "<s:Body><d:ProbeMatches><d:ProbeMatch/><d:Other/><d:ProbeMatch/></d:ProbeMatches></s:Body></s:Envelope>";
  const std::string emptyMatches =
      "<s:Envelope xmlns:s=\"" + soap12 + "\" xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\">"
      "<s:Body><d:ProbeMatches/></s:Body></s:Envelope>";
  const std::string hello =
      "<s:Envelope xmlns:s=\"" + soap12 + "\" xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
      "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\"><s:Body><d:Hello><a:EndpointReference>"
      "<a:Address>urn:uuid:h</a:Address></a:EndpointReference></d:Hello></s:Body></s:Envelope>";
  const std::string soap11 =
      "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><e:Body><d:ProbeMatches><d:ProbeMatch/>"
      "</d:ProbeMatches></e:Body></e:Envelope>";
  std::string many = "<s:Envelope xmlns:s=\"" + soap12 +
                     "\" xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><s:Body><d:ProbeMatches>";
  // Writes five more matches than kMaxMatchesPerAnswer; the case below expects the result to be
  // capped at the limit, not refused.
  for (std::size_t i = 0; i < kMaxMatchesPerAnswer + 5; ++i) many += "<d:ProbeMatch/>";
  many += "</d:ProbeMatches></s:Body></s:Envelope>";

  const AnswerCase cases[] = {
      {"default namespaces", defaultNs, 1, "urn:uuid:d"},
      {"2009 namespaces", oasis2009, 1, "urn:uuid:e"},
      {"two matches among other elements", twoMatches, 2, ""},
      {"no match", emptyMatches, 0, nullptr},
      {"hello", hello, 1, "urn:uuid:h"},
      {"SOAP 1.1", soap11, 1, ""},
      {"bounded match count", many, kMaxMatchesPerAnswer, ""},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DiscoveredService> services;
    // ASSERT inside the loop stops the whole test at the first failing case; SCOPED_TRACE names
    // that case.
    ASSERT_TRUE(ParseDiscoveryAnswer(c.text, services));
    ASSERT_EQ(services.size(), c.services);
    if (c.endpoint != nullptr) {
      EXPECT_EQ(services[0].endpoint, c.endpoint);
    }
  }
}

// A false return means the text is no discovery answer. This covers empty or non-XML text, an
// element outside any envelope, an envelope whose Body is empty, and a document that declares an
// entity.
TEST(DiscoveryAnswer, OtherMessagesAreNoAnswer) {
  const char* cases[] = {
      "",
      "not xml",
      "<r/>",
      "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body/></s:Envelope>",
      "<!DOCTYPE x [<!ENTITY a 'b'>]><x>&a;</x>",
  };
  for (const char* text : cases) {
    std::vector<DiscoveredService> services;
    EXPECT_FALSE(ParseDiscoveryAnswer(text, services)) << text;
  }
  // Our own probe, looped back by multicast, is no answer either.
  std::vector<DiscoveredService> services;
  // A Probe is well-formed XML but holds neither ProbeMatches nor Hello, so it must also return
  // false.
  EXPECT_FALSE(ParseDiscoveryAnswer(BuildProbe(ProbeType::kDevice, "uuid:x"), services));
}

// Type codes come from both Types and Scopes. A type scope outranks the Types list: in the NVR
// case, NetworkVideoTransmitter still yields kTypeRecorder. A scope spelled
// Type/Network_Video_Transmitter is also read as a camera.
TEST(DeviceFacts, TypeCodes) {
  struct Case {
    std::vector<std::string> types;
    std::vector<std::string> scopes;
    std::int32_t code;
  };
  const Case cases[] = {
      {{"NetworkVideoTransmitter", "Device"}, {}, kTypeCamera},
      {{"Device"}, {"onvif://www.onvif.org/type/video_encoder"}, kTypeCamera},
      {{"Device"}, {"onvif://www.onvif.org/Type/Network_Video_Transmitter"}, kTypeCamera},
      {{"NetworkVideoTransmitter"}, {"onvif://www.onvif.org/type/NVR"}, kTypeRecorder},
      {{"NetworkVideoStorage"}, {}, kTypeRecorder},
      {{"NetworkVideoDisplay"}, {}, kTypeDecoder},
      {{"Device"}, {"onvif://www.onvif.org/type/video_decoder"}, kTypeDecoder},
      {{"Device"}, {"onvif://www.onvif.org/location/x"}, kTypeOther},
      {{}, {}, kTypeOther},
  };
  for (const Case& c : cases) {
    const std::int32_t code = TypeCodeFor(c.types, c.scopes);
    EXPECT_EQ(code, c.code);
    // Every code, kTypeOther included, must lie between 900 and 999.
    EXPECT_GE(code, 900);
    EXPECT_LE(code, 999);
  }
}

// MacText accepts colons, dashes or no separators, and upper-cases the hex digits. It returns an
// empty string for five or seven bytes or for any non-hex digit, so the result is either twelve
// hex characters or empty.
TEST(DeviceFacts, MacTextFitsItsField) {
  EXPECT_EQ(MacText("00:1a:2B:3c:4d:5e"), "001A2B3C4D5E");
  EXPECT_EQ(MacText("00-1A-2B-3C-4D-5E"), "001A2B3C4D5E");
  EXPECT_EQ(MacText("001a2b3c4d5e"), "001A2B3C4D5E");
  EXPECT_EQ(MacText("00:1a:2b:3c:4d"), "");
  EXPECT_EQ(MacText("00:1a:2b:3c:4d:5e:6f"), "");
  EXPECT_EQ(MacText("zz:1a:2b:3c:4d:5e"), "");
}

// ParseServiceAddress accepts only http, with the scheme's case ignored. It defaults the port to
// 80 and the path to "/", keeps IPv6 hosts in brackets, and refuses an unclosed bracket and ports
// 0 and 65536.
TEST(DeviceFacts, ServiceAddresses) {
  ServiceAddress a;
  ASSERT_TRUE(ParseServiceAddress("HTTP://10.1.2.3:8000/onvif/device_service", a));
  EXPECT_EQ(a.host, "10.1.2.3");
  EXPECT_EQ(a.port, 8000);
  EXPECT_EQ(a.path, "/onvif/device_service");
  ASSERT_TRUE(ParseServiceAddress("http://10.1.2.3", a));
  EXPECT_EQ(a.port, 80);
  EXPECT_EQ(a.path, "/");
  EXPECT_FALSE(ParseServiceAddress("https://10.1.2.3/", a));
  ASSERT_TRUE(ParseServiceAddress("http://[fe80::1]:8080/onvif/device_service", a));
  EXPECT_EQ(a.host, "[fe80::1]");
  EXPECT_EQ(a.port, 8080);
  EXPECT_FALSE(ParseServiceAddress("http://[fe80::1/", a));
  EXPECT_FALSE(ParseServiceAddress("http://10.1.2.3:0/", a));
  EXPECT_FALSE(ParseServiceAddress("http://10.1.2.3:65536/", a));

  // ChooseServiceAddress prefers the service address whose host equals the sender's IPv4 address,
  // and otherwise takes an IPv4 one. https addresses are skipped, so a list holding only https
  // yields false.
  ASSERT_TRUE(ChooseServiceAddress({"http://[fe80::1]/x", "http://10.0.0.9/a", "http://10.0.0.8/b"}, "10.0.0.8", a));
  EXPECT_EQ(a.path, "/b") << "the sender's own address is preferred";
  ASSERT_TRUE(ChooseServiceAddress({"http://[fe80::1]/x", "http://10.0.0.9/a"}, "10.0.0.8", a));
  EXPECT_EQ(a.path, "/a");
  EXPECT_FALSE(ChooseServiceAddress({"https://10.0.0.9/a"}, "10.0.0.9", a));
  // When only IPv6 or host-name addresses are left, the first one's port and path are kept and its
  // host is replaced by the sender's address.
  ASSERT_TRUE(ChooseServiceAddress({"http://[fe80::1]:81/v6", "http://cam.local:82/name"}, "10.0.0.9", a))
      << "only a name or IPv6: the sender's IPv4 address";
  EXPECT_EQ(a.host, "10.0.0.9");
  EXPECT_EQ(a.port, 81);
  EXPECT_EQ(a.path, "/v6");
}

}  // namespace
}  // namespace tessaly::onvif
