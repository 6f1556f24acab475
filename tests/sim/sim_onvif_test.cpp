// The ONVIF side of the simulated devices without sockets: the XML reader
// and its refusals, WS-Discovery probes and matches with every quirk,
// UsernameToken and HTTP Digest checks, and the device service operations.
#include <gtest/gtest.h>

#include <string>

#include "core/base64.h"
#include "core/byte_io.h"
#include "sim/onvif_auth.h"
#include "sim/onvif_device_service.h"
#include "sim/onvif_probe.h"
#include "sim/soap.h"
#include "sim/xml_reader.h"

namespace tessaly::sim {
namespace {

// Prefixes resolve per element: Child takes the default namespace urn:d, while a:Child is in
// urn:a. The declaration, comment and CDATA are handled, and entity and character references are
// decoded, so the text becomes "t<eAB<raw>".
TEST(SimXml, ElementsCarryNamespaceAndLocalName) {
  XmlElement root;
  std::string error;
  ASSERT_TRUE(ParseXml("<?xml version=\"1.0\"?><!-- hi --><a:Root xmlns:a=\"urn:a\" xmlns=\"urn:d\">"
                       "<Child x=\"1 &amp; 2\">t&lt;e&#x41;&#66;<![CDATA[<raw>]]></Child>"
                       "<b:Other xmlns:b=\"urn:b\"/><a:Child>second</a:Child></a:Root>",
                       root, error))
      << error;
  EXPECT_EQ(root.ns, "urn:a");
  EXPECT_EQ(root.local, "Root");
  // Child matches on namespace and local name together and returns the first such child.
  const XmlElement* child = root.Child("urn:d", "Child");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->text, "t<eAB<raw>");
  ASSERT_NE(child->Attribute("x"), nullptr);
  EXPECT_EQ(*child->Attribute("x"), "1 & 2");
  EXPECT_NE(root.Child("urn:b", "Other"), nullptr);
  EXPECT_EQ(root.Child("urn:a", "Child")->text, "second");
  EXPECT_EQ(root.Child("urn:x", "Child"), nullptr);
  // ChildAnyNs ignores the namespace and returns the first child with that local name, which is
  // the urn:d Child.
  EXPECT_EQ(root.ChildAnyNs("Child"), child);
  // Child declares no prefix a, so Resolve must look it up in the root's declarations.
  EXPECT_EQ(child->Resolve("a"), "urn:a");
}

TEST(SimXml, RefusesWhatItShouldNotRead) {
  // One level more than kMaxXmlDepth, and one more child than kMaxXmlElements, so each just
  // crosses its limit.
  std::string deep;
  for (std::size_t i = 0; i <= kMaxXmlDepth; ++i) deep += "<e>";
  for (std::size_t i = 0; i <= kMaxXmlDepth; ++i) deep += "</e>";
  std::string wide = "<r>";
  for (std::size_t i = 0; i <= kMaxXmlElements; ++i) wide += "<e/>";
  wide += "</r>";
  // The cases are, in order: an internal DTD with an entity, an entity declaration in content, an
  // undefined entity, a mismatched end tag, an unclosed root, two roots, an unquoted attribute
  // value, an attribute with no value, empty input, bare text, too much nesting and too many
  // elements.
  const std::string cases[] = {
      "<!DOCTYPE r [<!ENTITY x \"boom\">]><r>&x;</r>",
      "<r><!ENTITY x \"y\"></r>",
      "<r>&unknown;</r>",
      "<r><a></r>",
      "<r>",
      "<r/><r/>",
      "<r a=b/>",
      "<r a=\"1\" a2/>",
      "",
      "text",
      deep,
      wide,
  };
  for (const std::string& c : cases) {
    XmlElement root;
    std::string error;
    // The cut keeps the failure message short for the large deep and wide inputs.
    EXPECT_FALSE(ParseXml(c, root, error)) << c.substr(0, 60);
  }
}

// A probe as widespread clients send it (default namespace on Envelope,
// prefixed addressing, Types with a declared prefix).
std::string Probe(const std::string& types, const std::string& scopes = "", const char* lineEnd = "") {
  // Declares the dn and tds prefixes on Envelope so that QNames in Types resolve. lineEnd goes
  // right after the Envelope start tag, for the NoLineBreaks cases.
  return std::string("<Envelope xmlns=\"http://www.w3.org/2003/05/soap-envelope\" "
                     "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\" "
                     "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\">") +
         lineEnd +
         "<Header><wsa:MessageID xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">urn:uuid:1234"
         "</wsa:MessageID></Header><Body><Probe xmlns=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\">"
         "<Types>" + types + "</Types><Scopes>" + scopes + "</Scopes></Probe></Body></Envelope>";
}

Device OnvifDevice() {
  Device d;
  d.index = 3;
  d.name = "Gate Camera";
  d.typeText = "IPCAMERA";
  d.typeCode = 950;
  d.firmware = "V5.3.0";
  d.segment = "seg1";
  d.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x91};
  d.net.ip = 0x0A000015;  // 10.0.0.21
  d.net.mask = 0xFFFFFF00;
  d.net.gateway = 0x0A000001;
  d.net.dns = 0x0A000001;
  d.channels = 2;
  d.onvif.enabled = true;
  d.onvif.userName = "admin";
  d.onvif.password = "onvif1";
  d.onvif.model = "IPC-950";
  return d;
}

// Empty Types matches under every quirk except NvtOnly. A declared prefix must resolve to the
// right namespace, while an undeclared prefix is matched on the local name alone. The name scope
// must equal a whole segment: Gate%20Camera matches but Gate does not. Line breaks in the probe
// defeat a match only under NoLineBreaks.
TEST(SimWsDiscovery, ProbesMatchByTypeScopeAndQuirk) {
  struct Case {
    std::string probe;
    std::uint32_t quirks;
    bool matches;
  } cases[] = {
      {Probe("dn:NetworkVideoTransmitter"), 0, true},
      {Probe("tds:Device"), 0, true},
      {Probe("dn:NetworkVideoTransmitter tds:Device"), 0, true},
      {Probe(""), 0, true},
      {Probe("dn:Printer"), 0, false},
      {Probe("tds:NetworkVideoTransmitter"), 0, false},  // right name, wrong namespace
      {Probe("undeclared:NetworkVideoTransmitter"), 0, true},
      {Probe("", "onvif://www.onvif.org/name/Gate%20Camera"), 0, true},
      {Probe("", "onvif://www.onvif.org/location"), 0, true},
      {Probe("", "onvif://www.onvif.org/name/Gate"), 0, false},
      {Probe("dn:NetworkVideoTransmitter"), static_cast<std::uint32_t>(OnvifQuirk::NvtOnly), true},
      {Probe("tds:Device"), static_cast<std::uint32_t>(OnvifQuirk::NvtOnly), false},
      {Probe(""), static_cast<std::uint32_t>(OnvifQuirk::NvtOnly), false},
      {Probe("tds:Device"), static_cast<std::uint32_t>(OnvifQuirk::DeviceOnly), true},
      {Probe("dn:NetworkVideoTransmitter"), static_cast<std::uint32_t>(OnvifQuirk::DeviceOnly), false},
      {Probe("tds:Device", "", "\r\n"), 0, true},
      {Probe("tds:Device", "", "\r\n"), static_cast<std::uint32_t>(OnvifQuirk::NoLineBreaks), false},
      {Probe("tds:Device", "", "\n"), static_cast<std::uint32_t>(OnvifQuirk::NoLineBreaks), false},
      {Probe("tds:Device"), static_cast<std::uint32_t>(OnvifQuirk::NoLineBreaks), true},
  };
  for (const Case& c : cases) {
    ProbeRequest probe;
    std::string error;
    ASSERT_TRUE(ParseProbe(c.probe, probe, error)) << error;
    EXPECT_EQ(probe.messageId, "urn:uuid:1234");
    // A fresh device for each case, so one case's quirks never carry into the next.
    Device d = OnvifDevice();
    d.onvif.quirks = c.quirks;
    // OnvifQuirkNames spells out the quirk bits in the failure message.
    EXPECT_EQ(DeviceMatchesProbe(d, probe), c.matches) << c.probe << " quirks " << OnvifQuirkNames(c.quirks);
  }
}

TEST(SimWsDiscovery, OtherMessagesAreNoProbes) {
  // The cases are, in order: a Probe inside a SOAP 1.1 envelope, a Hello in place of a Probe, a
  // DTD, and text that is not XML; none of them counts as a probe.
  const std::string cases[] = {
      "<Envelope xmlns=\"http://schemas.xmlsoap.org/soap/envelope/\"><Body><Probe "
      "xmlns=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"/></Body></Envelope>",
      "<Envelope xmlns=\"http://www.w3.org/2003/05/soap-envelope\"><Body><Hello "
      "xmlns=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"/></Body></Envelope>",
      "<!DOCTYPE x><Envelope/>",
      "not xml",
  };
  for (const std::string& c : cases) {
    ProbeRequest probe;
    std::string error;
    EXPECT_FALSE(ParseProbe(c, probe, error)) << c;
  }
}

TEST(SimWsDiscovery, ProbeMatchNamesTheDeviceAsItIsNow) {
  ProbeRequest probe;
  std::string error;
  ASSERT_TRUE(ParseProbe(Probe("dn:NetworkVideoTransmitter"), probe, error));
  Device d = OnvifDevice();
  d.net.httpPort = 8080;
  XmlElement root;
  // The reply is read back with the same parser, so it must be well-formed for that parser too.
  ASSERT_TRUE(ParseXml(BuildProbeMatch(d, probe, "urn:uuid:reply"), root, error)) << error;
  const XmlElement* header = root.Child(ns::kSoapEnv, "Header");
  ASSERT_NE(header, nullptr);
  // RelatesTo echoes the MessageID of the probe, urn:uuid:1234.
  EXPECT_EQ(header->Child(ns::kAddressing, "RelatesTo")->text, "urn:uuid:1234");
  EXPECT_EQ(header->Child(ns::kAddressing, "Action")->text,
            "http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches");
  const XmlElement* match =
      root.Child(ns::kSoapEnv, "Body")->Child(ns::kDiscovery, "ProbeMatches")->Child(ns::kDiscovery, "ProbeMatch");
  ASSERT_NE(match, nullptr);
  EXPECT_EQ(match->Child(ns::kDiscovery, "XAddrs")->text, "http://10.0.0.21:8080/onvif/device_service");
  EXPECT_EQ(match->Child(ns::kAddressing, "EndpointReference")->Child(ns::kAddressing, "Address")->text,
            DeviceEndpoint(d));
  const XmlElement* types = match->Child(ns::kDiscovery, "Types");
  // The reply's own Types must declare dn, so a reader can resolve it to the network namespace.
  EXPECT_EQ(types->text, "dn:NetworkVideoTransmitter tds:Device");
  EXPECT_EQ(types->Resolve("dn"), ns::kNetwork);
  // The space in the device name is percent-encoded in its name scope.
  EXPECT_NE(match->Child(ns::kDiscovery, "Scopes")->text.find("onvif://www.onvif.org/name/Gate%20Camera"),
            std::string::npos);
}

TEST(SimOnvifAuth, HashesAndDecoding) {
  EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");  // RFC 1321
  std::string sha = Sha1("abc");                                 // FIPS 180 example
  // Sha1 returns raw digest bytes, so they are compared through Base64Encode.
  EXPECT_EQ(Base64Encode(sha), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
  struct Case {
    const char* text;
    bool ok;
    const char* bytes;
  } cases[] = {{"", true, ""}, {"Zg==", true, "f"}, {"Zm8=", true, "fo"}, {"Zm9v", true, "foo"},
               {"Zm9v\r\nYmFy", true, "foobar"}, {"Zm9v!", false, ""}, {"Zg==Zg", false, ""}};
  // Covers the two padding lengths, no padding, a CRLF inside the text that is skipped, an invalid
  // character, and data after padding, which is refused.
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Base64Decode(c.text, out), c.ok) << c.text;
    if (c.ok) {
      // out is compared only when decoding succeeds.
      EXPECT_EQ(out, c.bytes) << c.text;
    }
  }
  // The worked example of the ONVIF programmer's guide.
  std::string nonce;
  ASSERT_TRUE(Base64Decode("LKqI6G/AikKCQrN0zqZFlg==", nonce));
  // PasswordDigest takes the decoded nonce bytes, not their base64 text.
  EXPECT_EQ(PasswordDigest(nonce, "2010-09-16T07:50:45Z", "userpassword"), "tuPHnTkVsKCkmge1NLPppEcEAAD=");
}

// Always embeds the same nonce and Created time, so any PasswordDigest digest passed in must be
// computed from those two values. type selects PasswordDigest or PasswordText.
std::string Security(const std::string& user, const std::string& digest, const char* type = "PasswordDigest") {
  return "<Security xmlns=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\">"
         "<UsernameToken><Username>" + user + "</Username><Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
         "oasis-200401-wss-username-token-profile-1.0#" + type + "\">" + digest +
         "</Password><Nonce>LKqI6G/AikKCQrN0zqZFlg==</Nonce><Created xmlns=\"http://docs.oasis-open.org/wss/2004/01/"
         "oasis-200401-wss-wssecurity-utility-1.0.xsd\">2010-09-16T07:50:45Z</Created></UsernameToken></Security>";
}

// A SOAP 1.2 envelope under the s prefix with the given header and body.
std::string Request(const std::string& header, const std::string& operation) {
  return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Header>" + header +
         "</s:Header><s:Body>" + operation + "</s:Body></s:Envelope>";
}

// The operation element carries the device WSDL namespace as its default, and inner elements
// inherit it unless they declare another.
std::string DeviceOp(const std::string& name, const std::string& inner = "") {
  return "<" + name + " xmlns=\"http://www.onvif.org/ver10/device/wsdl\">" + inner + "</" + name + ">";
}

TEST(SimOnvifService, UsernameTokenDecidesProtectedOperations) {
  Device d = OnvifDevice();
  std::string nonce;
  // The same nonce that Security embeds, so the digest below matches the token.
  Base64Decode("LKqI6G/AikKCQrN0zqZFlg==", nonce);
  std::string good = PasswordDigest(nonce, "2010-09-16T07:50:45Z", "onvif1");
  struct Case {
    const char* what;
    std::string header;
    int status;
  } cases[] = {
      {"digest", Security("admin", good), 200},
      {"wrong password", Security("admin", PasswordDigest(nonce, "2010-09-16T07:50:45Z", "onvif2")), 400},
      {"wrong user", Security("root", good), 400},
      {"plain text", Security("admin", "onvif1", "PasswordText"), 200},
      {"wrong plain text", Security("admin", "onvif", "PasswordText"), 400},
      {"no token", "", 400},
  };
  for (const Case& c : cases) {
    OnvifOutcome o = AnswerSoap(d, Request(c.header, DeviceOp("GetDeviceInformation")), 0);
    EXPECT_EQ(o.status, c.status) << c.what;
    // A refused token must give the Sender / NotAuthorized fault, not just status 400.
    if (c.status == 400) {
      EXPECT_NE(o.xml.find("<s:Value>s:Sender</s:Value><s:Subcode><s:Value>ter:NotAuthorized</s:Value>"),
                std::string::npos)
          << c.what;
    } else {
      EXPECT_NE(o.xml.find("<tds:Model>IPC-950</tds:Model>"), std::string::npos) << c.what;
    }
  }
  // Pre-authentication operations need no token.
  OnvifOutcome time = AnswerSoap(d, Request("", DeviceOp("GetSystemDateAndTime")), 86400 * 365 + 3723);
  EXPECT_EQ(time.status, 200);
  EXPECT_NE(time.xml.find("<tt:UTCDateTime><tt:Time><tt:Hour>1</tt:Hour><tt:Minute>2</tt:Minute><tt:Second>3"
                          "</tt:Second></tt:Time><tt:Date><tt:Year>1971</tt:Year><tt:Month>1</tt:Month><tt:Day>1"),
            std::string::npos)
      << time.xml;
  // GetCapabilities is answered without a token, while GetNetworkInterfaces needs one.
  EXPECT_EQ(AnswerSoap(d, Request("", DeviceOp("GetCapabilities")), 0).status, 200);
  EXPECT_EQ(AnswerSoap(d, Request("", DeviceOp("GetNetworkInterfaces")), 0).status, 400);
}

// With AnonymousReads, reads pass only when no token is sent: a wrong token is still refused.
// Writes such as SystemReboot always need the right credentials.
TEST(SimOnvifService, AnonymousReadsAnswerReadsWithoutTokenOnly) {
  Device d = OnvifDevice();
  d.onvif.quirks = static_cast<std::uint32_t>(OnvifQuirk::AnonymousReads);
  const std::string right = Security("admin", "onvif1", "PasswordText");
  const std::string wrong = Security("admin", "onvif", "PasswordText");
  const std::string videoSources = "<GetVideoSources xmlns=\"http://www.onvif.org/ver10/media/wsdl\"/>";
  struct Case {
    const char* what;
    std::string header;
    std::string operation;
    int status;
  } cases[] = {
      {"read, no token", "", DeviceOp("GetNetworkInterfaces"), 200},
      {"read, wrong token", wrong, DeviceOp("GetNetworkInterfaces"), 400},
      {"media read, no token", "", videoSources, 200},
      {"write, no token", "", DeviceOp("SystemReboot"), 400},
      {"write, wrong token", wrong, DeviceOp("SystemReboot"), 400},
      {"write, right token", right, DeviceOp("SystemReboot"), 200},
  };
  for (const Case& c : cases) {
    OnvifOutcome o = AnswerSoap(d, Request(c.header, c.operation), 0);
    EXPECT_EQ(o.status, c.status) << c.what;
    if (c.status == 400) {
      EXPECT_NE(o.xml.find("ter:NotAuthorized"), std::string::npos) << c.what;
    }
  }
}

// With RefuseChanges, correct credentials still read. Every set call and the reboot are refused
// with OperationProhibited, and none asks for a change.
TEST(SimOnvifService, RefuseChangesRefusesSetCallsFromTheAccount) {
  Device d = OnvifDevice();
  d.onvif.quirks = static_cast<std::uint32_t>(OnvifQuirk::RefuseChanges);
  const std::string right = Security("admin", "onvif1", "PasswordText");
  OnvifOutcome read = AnswerSoap(d, Request(right, DeviceOp("GetNetworkInterfaces")), 0);
  EXPECT_EQ(read.status, 200);
  for (const char* operation : {"SetNetworkDefaultGateway", "SetNetworkProtocols", "SystemReboot"}) {
    OnvifOutcome o = AnswerSoap(d, Request(right, DeviceOp(operation)), 0);
    EXPECT_EQ(o.status, 400) << operation;
    EXPECT_NE(o.xml.find("ter:OperationProhibited"), std::string::npos) << operation;
    EXPECT_FALSE(o.change) << operation;
  }
}

// Each operation is sent in its own service namespace. The expected fragments follow from
// OnvifDevice: the MAC bytes, mask to prefix 24, and two channels to VideoSource_2. HTTP port 80
// is reported while httpPort is left unset.
TEST(SimOnvifService, ReportsTheNetworkState) {
  Device d = OnvifDevice();
  std::string header = Security("admin", "onvif1", "PasswordText");
  struct Case {
    const char* op;
    const char* ns;
    const char* expected;
  } cases[] = {
      {"GetNetworkInterfaces", ns::kDevice,
       "<tt:HwAddress>00:1A:2B:3C:4D:91</tt:HwAddress><tt:MTU>1500</tt:MTU></tt:Info><tt:IPv4><tt:Enabled>true"
       "</tt:Enabled><tt:Config><tt:Manual><tt:Address>10.0.0.21</tt:Address><tt:PrefixLength>24</tt:PrefixLength>"
       "</tt:Manual><tt:DHCP>false</tt:DHCP>"},
      {"GetNetworkDefaultGateway", ns::kDevice, "<tt:IPv4Address>10.0.0.1</tt:IPv4Address>"},
      {"GetDNS", ns::kDevice, "<tt:DNSManual><tt:Type>IPv4</tt:Type><tt:IPv4Address>10.0.0.1</tt:IPv4Address>"},
      {"GetNetworkProtocols", ns::kDevice, "<tt:Name>HTTP</tt:Name><tt:Enabled>true</tt:Enabled><tt:Port>80</tt:Port>"},
      {"GetHostname", ns::kDevice, "<tt:Name>gate-camera</tt:Name>"},
      {"GetServices", ns::kDevice, "<tds:XAddr>http://10.0.0.21:80/onvif/media_service</tds:XAddr>"},
      {"GetVideoSources", ns::kMedia, "<trt:VideoSources token=\"VideoSource_2\">"},
      {"GetProfiles", ns::kMedia, "<tt:SourceToken>VideoSource_2</tt:SourceToken>"},
  };
  for (const Case& c : cases) {
    std::string op = std::string("<") + c.op + " xmlns=\"" + c.ns + "\"/>";
    OnvifOutcome o = AnswerSoap(d, Request(header, op), 0);
    EXPECT_EQ(o.status, 200) << c.op;
    EXPECT_NE(o.xml.find(c.expected), std::string::npos) << c.op << "\n" << o.xml;
    // Read operations never ask for a change.
    EXPECT_FALSE(o.change);
  }
  // With DHCP on, the address is reported under FromDHCP.
  d.net.dhcp = true;
  EXPECT_NE(AnswerSoap(d, Request(header, DeviceOp("GetNetworkInterfaces")), 0).xml.find("<tt:FromDHCP><tt:Address>"),
            std::string::npos);
  // An unknown operation gives 500 with ActionNotSupported, while an unreadable body, here one
  // with a DTD, gives 400 with WellFormed.
  OnvifOutcome unknown = AnswerSoap(d, Request(header, DeviceOp("GetZoom")), 0);
  EXPECT_EQ(unknown.status, 500);
  EXPECT_NE(unknown.xml.find("ter:ActionNotSupported"), std::string::npos);
  OnvifOutcome broken = AnswerSoap(d, "<!DOCTYPE x><s:Envelope/>", 0);
  EXPECT_EQ(broken.status, 400);
  EXPECT_NE(broken.xml.find("ter:WellFormed"), std::string::npos);
}

// Wraps the IPv4 content for interface token eth0. Enabled and IPv4 are in the schema namespace,
// and elements inside ipv4 inherit it.
std::string SetInterfaces(const std::string& ipv4) {
  return DeviceOp("SetNetworkInterfaces", "<InterfaceToken>eth0</InterfaceToken><NetworkInterface>"
                                          "<Enabled xmlns=\"http://www.onvif.org/ver10/schema\">true</Enabled>"
                                          "<IPv4 xmlns=\"http://www.onvif.org/ver10/schema\">" + ipv4 +
                                              "</IPv4></NetworkInterface>");
}

// Set calls do not touch the device passed in. They report the wanted settings in next, with
// change set, and the caller applies them after answering.
TEST(SimOnvifService, SetRequestsAskForAChangeAfterTheAnswer) {
  Device d = OnvifDevice();
  std::string header = Security("admin", "onvif1", "PasswordText");
  OnvifOutcome moved = AnswerSoap(
      d,
      Request(header, SetInterfaces("<Enabled>true</Enabled><Manual><Address>10.0.1.50</Address><PrefixLength>16"
                                    "</PrefixLength></Manual><DHCP>false</DHCP>")),
      0);
  EXPECT_EQ(moved.status, 200);
  EXPECT_NE(moved.xml.find("<tds:RebootNeeded>false</tds:RebootNeeded>"), std::string::npos);
  ASSERT_TRUE(moved.change);
  EXPECT_EQ(DottedText(moved.next.ip), "10.0.1.50");
  // PrefixLength 16 becomes the mask 255.255.0.0.
  EXPECT_EQ(DottedText(moved.next.mask), "255.255.0.0");
  EXPECT_FALSE(moved.next.dhcp);

  OnvifOutcome dhcp = AnswerSoap(d, Request(header, SetInterfaces("<Enabled>true</Enabled><DHCP>true</DHCP>")), 0);
  ASSERT_TRUE(dhcp.change);
  EXPECT_TRUE(dhcp.next.dhcp);
  // A DHCP-only request keeps the current address in next.
  EXPECT_EQ(dhcp.next.ip, d.net.ip);

  OnvifOutcome gateway =
      AnswerSoap(d, Request(header, DeviceOp("SetNetworkDefaultGateway", "<IPv4Address>10.0.0.254</IPv4Address>")), 0);
  ASSERT_TRUE(gateway.change);
  EXPECT_EQ(DottedText(gateway.next.gateway), "10.0.0.254");

  OnvifOutcome ports = AnswerSoap(
      d,
      Request(header, DeviceOp("SetNetworkProtocols",
                               "<NetworkProtocols><Name xmlns=\"http://www.onvif.org/ver10/schema\">HTTP</Name>"
                               "<Enabled xmlns=\"http://www.onvif.org/ver10/schema\">true</Enabled>"
                               "<Port xmlns=\"http://www.onvif.org/ver10/schema\">8081</Port></NetworkProtocols>")),
      0);
  ASSERT_TRUE(ports.change);
  EXPECT_EQ(ports.next.httpPort, 8081u);

  struct Bad {
    const char* what;
    std::string op;
  } bad[] = {
      {"address", SetInterfaces("<Manual><Address>10.0.1</Address><PrefixLength>24</PrefixLength></Manual>")},
      {"prefix", SetInterfaces("<Manual><Address>10.0.1.5</Address><PrefixLength>33</PrefixLength></Manual>")},
      {"no prefix", SetInterfaces("<Manual><Address>10.0.1.5</Address></Manual>")},
      {"nothing", SetInterfaces("<DHCP>false</DHCP>")},
      {"token", DeviceOp("SetNetworkInterfaces", "<InterfaceToken>wlan0</InterfaceToken>")},
      {"port", DeviceOp("SetNetworkProtocols", "<NetworkProtocols><Name>HTTP</Name><Port>70000</Port>"
                                               "</NetworkProtocols>")},
  };
  // Each bad request is refused without asking for a change: an address with three octets, prefix
  // 33, a manual address with no prefix, neither a manual address nor DHCP on, an unknown
  // interface token, and port 70000.
  for (const Bad& b : bad) {
    OnvifOutcome o = AnswerSoap(d, Request(header, b.op), 0);
    EXPECT_EQ(o.status, 400) << b.what;
    EXPECT_FALSE(o.change) << b.what;
  }
  // Without credentials nothing changes.
  EXPECT_FALSE(AnswerSoap(d, Request("", SetInterfaces("<DHCP>true</DHCP>")), 0).change);
}

// The client side of RFC 7616 (MD5, qop=auth), written out here.
std::string DigestAnswer(const std::string& challenge, const std::string& user, const std::string& password,
                         const std::string& uri, const std::string& realm) {
  // Takes the nonce from the quoted value after nonce=. For the made-up case that is "made-up",
  // which the guard never issued.
  std::size_t at = challenge.find("nonce=\"") + 7;
  std::string nonce = challenge.substr(at, challenge.find('"', at) - at);
  // HA1 hashes user:realm:password, and HA2 hashes the fixed method POST with the uri. The
  // response combines them with the nonce, nc 00000001, cnonce c0ffee and qop auth.
  std::string ha1 = Md5Hex(user + ":" + realm + ":" + password);
  std::string ha2 = Md5Hex("POST:" + uri);
  std::string response = Md5Hex(ha1 + ":" + nonce + ":00000001:c0ffee:auth:" + ha2);
  return "Digest username=\"" + user + "\",realm=\"" + realm + "\",nonce=\"" + nonce + "\",uri=\"" + uri +
         "\",algorithm=MD5,qop=auth,nc=00000001,cnonce=\"c0ffee\",response=\"" + response + "\"";
}

TEST(SimOnvifAuth, HttpDigestGuard) {
  HttpDigestGuard guard("Gate Camera");
  std::string challenge = guard.Challenge();
  // rfind from position 0 tests that the challenge starts with this text.
  EXPECT_EQ(challenge.rfind("Digest realm=\"Gate Camera\", qop=\"auth\", nonce=\"", 0), 0u) << challenge;
  HttpRequest r;
  r.method = "POST";
  r.target = "/onvif/device_service";
  // Copies the request before adding the header, so r itself keeps no Authorization header for the
  // check without one.
  auto with = [&](const std::string& authorization) {
    HttpRequest x = r;
    x.headers.emplace_back("Authorization", authorization);
    return guard.Accepts(x, "admin", "onvif1");
  };
  // Only the right password, URI and realm on an issued nonce pass; a Basic header is refused
  // outright.
  EXPECT_TRUE(with(DigestAnswer(challenge, "admin", "onvif1", r.target, "Gate Camera")));
  EXPECT_FALSE(with(DigestAnswer(challenge, "admin", "wrong", r.target, "Gate Camera")));
  EXPECT_FALSE(with(DigestAnswer(challenge, "admin", "onvif1", "/other", "Gate Camera")));
  EXPECT_FALSE(with(DigestAnswer(challenge, "admin", "onvif1", r.target, "Other Realm")));
  EXPECT_FALSE(with(DigestAnswer("nonce=\"made-up\"", "admin", "onvif1", r.target, "Gate Camera")));
  EXPECT_FALSE(with("Basic YWRtaW46b252aWYx"));
  EXPECT_FALSE(guard.Accepts(r, "admin", "onvif1"));
  // Old nonces are forgotten once enough new ones were handed out.
  for (std::size_t i = 0; i < HttpDigestGuard::kMaxNonces; ++i) guard.Challenge();
  EXPECT_FALSE(with(DigestAnswer(challenge, "admin", "onvif1", r.target, "Gate Camera")));
}

}  // namespace
}  // namespace tessaly::sim
