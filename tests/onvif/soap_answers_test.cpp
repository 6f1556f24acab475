// Reading device answers: SOAP 1.2 and 1.1 faults, every response reader
// with unusual prefixes and with parts missing.
#include <gtest/gtest.h>

#include <string>

#include "devlibs/onvif/core/device_answers.h"
#include "devlibs/onvif/core/onvif_namespaces.h"
#include "devlibs/onvif/core/soap_message.h"

namespace tessaly::onvif {
namespace {

// An answer envelope with prefixes unlike ours: "E" for the envelope, "D"
// for the device service, the schema as default namespace of the body.
std::string Envelope(const std::string& body) {
  // The body's default namespace is the schema, so unprefixed elements such as Enabled or
  // IPv4Address are schema elements; together with the E, D and M prefixes this makes the readers
  // go by namespace, not by prefix.
  return "<?xml version='1.0'?><E:Envelope xmlns:E='http://www.w3.org/2003/05/soap-envelope' "
         "xmlns:D='http://www.onvif.org/ver10/device/wsdl' xmlns:M='http://www.onvif.org/ver10/media/wsdl'>"
         "<E:Header/><E:Body xmlns='http://www.onvif.org/ver10/schema'>" + body + "</E:Body></E:Envelope>";
}

// A status other than the expected one is recorded with the text that caused it, and the message
// is returned either way so the test can go on.
SoapMessage Read(const std::string& text, SoapStatus expected = SoapStatus::kOk) {
  SoapMessage message;
  EXPECT_EQ(message.Parse(text), expected) << text;
  return message;
}

// The code's prefix env resolves to the SOAP 1.2 namespace and the subcode's err to the ONVIF
// error namespace; the reason is trimmed of its spaces, and NotAuthorized makes it an
// authentication fault.
TEST(SoapFault, Soap12NotAuthorizedWithItsOwnPrefixes) {
  const SoapMessage m = Read(
      "<env:Envelope xmlns:env='http://www.w3.org/2003/05/soap-envelope' xmlns:err='http://www.onvif.org/ver10/error'>"
      "<env:Body><env:Fault><env:Code><env:Value>env:Sender</env:Value><env:Subcode><env:Value>err:NotAuthorized"
      "</env:Value></env:Subcode></env:Code><env:Reason><env:Text xml:lang='en'> Sender not Authorized </env:Text>"
      "</env:Reason></env:Fault></env:Body></env:Envelope>",
      SoapStatus::kFault);
  EXPECT_EQ(m.fault().code.ns, ns::kSoap12);
  EXPECT_EQ(m.fault().code.local, "Sender");
  ASSERT_EQ(m.fault().subcodes.size(), 1u);
  EXPECT_EQ(m.fault().subcodes[0].ns, ns::kError);
  EXPECT_EQ(m.fault().reason, "Sender not Authorized");
  EXPECT_TRUE(IsAuthenticationFault(m.fault()));
  EXPECT_FALSE(IsUnsupportedFault(m.fault()));
}

// Each case gives the fault text and whether it should count as an authentication fault and as an
// unsupported one.
TEST(SoapFault, KindsOfFaults) {
  struct Case {
    const char* name;
    std::string text;
    bool auth;
    bool unsupported;
  };
  // ActionNotSupported is found in a subcode nested inside another; WS-Security's
  // FailedAuthentication and a SOAP 1.1 faultcode count as authentication; ter with no declaration
  // still counts; a Fault with no Code parses as a fault that is neither.
  const Case cases[] = {
      {"nested subcodes",
       "<s:Envelope xmlns:s='http://www.w3.org/2003/05/soap-envelope' xmlns:t='http://www.onvif.org/ver10/error'>"
       "<s:Body><s:Fault><s:Code><s:Value>s:Sender</s:Value><s:Subcode><s:Value>t:InvalidArgVal</s:Value>"
       "<s:Subcode><s:Value>t:ActionNotSupported</s:Value></s:Subcode></s:Subcode></s:Code></s:Fault></s:Body>"
       "</s:Envelope>",
       false, true},
      {"WS-Security code",
       "<s:Envelope xmlns:s='http://www.w3.org/2003/05/soap-envelope' xmlns:w='" + std::string(ns::kSecurity) +
           "'><s:Body><s:Fault><s:Code><s:Value>s:Sender</s:Value><s:Subcode><s:Value>w:FailedAuthentication"
           "</s:Value></s:Subcode></s:Code></s:Fault></s:Body></s:Envelope>",
       true, false},
      {"SOAP 1.1",
       "<S:Envelope xmlns:S='http://schemas.xmlsoap.org/soap/envelope/' xmlns:ter='http://www.onvif.org/ver10/error'>"
       "<S:Body><S:Fault><faultcode>ter:NotAuthorized</faultcode><faultstring>no</faultstring></S:Fault></S:Body>"
       "</S:Envelope>",
       true, false},
      {"undeclared prefix in a code",
       "<s:Envelope xmlns:s='http://www.w3.org/2003/05/soap-envelope'><s:Body><s:Fault><s:Code><s:Value>"
       "s:Sender</s:Value><s:Subcode><s:Value>ter:NotAuthorized</s:Value></s:Subcode></s:Code></s:Fault>"
       "</s:Body></s:Envelope>",
       true, false},
      {"fault without code", "<s:Envelope xmlns:s='http://www.w3.org/2003/05/soap-envelope'><s:Body><s:Fault/>"
       "</s:Body></s:Envelope>", false, false},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE adds the case name to every failure inside the loop.
    SCOPED_TRACE(c.name);
    const SoapMessage m = Read(c.text, SoapStatus::kFault);
    EXPECT_EQ(IsAuthenticationFault(m.fault()), c.auth);
    EXPECT_EQ(IsUnsupportedFault(m.fault()), c.unsupported);
  }
}

// HTML, an Envelope in another namespace and an empty text are all not SOAP; a DOCTYPE with an
// entity is refused the same way, and xmlError gives kDoctype as the reason.
TEST(SoapMessage, NotSoap) {
  Read("<html><body>401</body></html>", SoapStatus::kNotSoap);
  Read("<s:Envelope xmlns:s='urn:other'><s:Body/></s:Envelope>", SoapStatus::kNotSoap);
  Read("", SoapStatus::kNotSoap);
  SoapMessage m;
  EXPECT_EQ(m.Parse("<!DOCTYPE a [<!ENTITY b 'c'>]><a/>"), SoapStatus::kNotSoap);
  EXPECT_EQ(m.xmlError(), XmlError::kDoctype);
}

// The UTC fields 2023-11-14 22:13:20 give 1700000000 seconds, with the spaces around the second
// ignored; the elements around UTCDateTime do not disturb it.
TEST(DeviceAnswers, SystemDateAndTime) {
  std::int64_t seconds = 0;
  const SoapMessage m = Read(Envelope(
      "<D:GetSystemDateAndTimeResponse><D:SystemDateAndTime><DateTimeType>NTP</DateTimeType><UTCDateTime><Time>"
      "<Hour>22</Hour><Minute>13</Minute><Second> 20 </Second></Time><Date><Year>2023</Year><Month>11</Month>"
      "<Day>14</Day></Date></UTCDateTime><LocalDateTime/></D:SystemDateAndTime></D:GetSystemDateAndTimeResponse>"));
  ASSERT_TRUE(ReadSystemDateAndTime(m.Payload(), seconds));
  EXPECT_EQ(seconds, 1700000000);

  const SoapMessage local = Read(Envelope(
      "<D:GetSystemDateAndTimeResponse><D:SystemDateAndTime><LocalDateTime><Time><Hour>1</Hour></Time>"
      "</LocalDateTime></D:SystemDateAndTime></D:GetSystemDateAndTimeResponse>"));
  EXPECT_FALSE(ReadSystemDateAndTime(local.Payload(), seconds)) << "no UTC time given";
  const SoapMessage bad = Read(Envelope(
      "<D:GetSystemDateAndTimeResponse><D:SystemDateAndTime><UTCDateTime><Time><Hour>25</Hour><Minute>0</Minute>"
      "<Second>0</Second></Time><Date><Year>2023</Year><Month>1</Month><Day>1</Day></Date></UTCDateTime>"
      "</D:SystemDateAndTime></D:GetSystemDateAndTimeResponse>"));
  // Hour 25 is refused rather than carried into the next day.
  EXPECT_FALSE(ReadSystemDateAndTime(bad.Payload(), seconds));
}

// wlan0 is disabled and has no IPv4 element; eth0 takes its address and prefix from FromDHCP, the
// LinkLocal entry is not used for them, and with no Manual element manualPrefix stays -1.
TEST(DeviceAnswers, NetworkInterfaces) {
  const SoapMessage m = Read(Envelope(
      "<D:GetNetworkInterfacesResponse><D:NetworkInterfaces token='wlan0'><Enabled>false</Enabled></D:NetworkInterfaces>"
      "<D:NetworkInterfaces token='eth0'><Enabled>true</Enabled><Info><HwAddress>AA:BB:CC:DD:EE:FF</HwAddress></Info>"
      "<IPv4><Enabled>true</Enabled><Config><FromDHCP><Address>10.0.0.7</Address><PrefixLength>16</PrefixLength>"
      "</FromDHCP><LinkLocal><Address>169.254.1.2</Address><PrefixLength>16</PrefixLength></LinkLocal>"
      "<DHCP>true</DHCP></Config></IPv4></D:NetworkInterfaces></D:GetNetworkInterfacesResponse>"));
  // Every interface is returned in document order, disabled ones included.
  std::vector<NetworkInterfaceInfo> interfaces;
  ASSERT_TRUE(ReadNetworkInterfaces(m.Payload(), interfaces));
  ASSERT_EQ(interfaces.size(), 2u);
  EXPECT_FALSE(interfaces[0].enabled);
  EXPECT_FALSE(interfaces[0].ipv4Enabled) << "no IPv4 element";
  EXPECT_EQ(interfaces[1].token, "eth0");
  EXPECT_TRUE(interfaces[1].dhcp);
  EXPECT_EQ(interfaces[1].dhcpAddress, "10.0.0.7");
  EXPECT_EQ(interfaces[1].dhcpPrefix, 16);
  EXPECT_EQ(interfaces[1].manualPrefix, -1);
  // PickInterface matches eth0 by its DHCP address, falls back to the first enabled interface with
  // IPv4 when nothing matches, and matches a MAC given without separators against
  // AA:BB:CC:DD:EE:FF; an empty list gives null.
  EXPECT_EQ(PickInterface(interfaces, "10.0.0.7", ""), &interfaces[1]);
  EXPECT_EQ(PickInterface(interfaces, "1.2.3.4", ""), &interfaces[1]) << "first enabled IPv4 interface";
  EXPECT_EQ(PickInterface(interfaces, "", "AABBCCDDEEFF"), &interfaces[1]);
  EXPECT_EQ(PickInterface({}, "", ""), nullptr);
}

// The gateway is the first IPv4 address, the IPv6 one passed over, and an empty NetworkGateway
// still succeeds with empty text.
TEST(DeviceAnswers, GatewayDnsProtocolsCapabilitiesSources) {
  std::string text;
  ASSERT_TRUE(ReadDefaultGateway(
      Read(Envelope("<D:GetNetworkDefaultGatewayResponse><D:NetworkGateway><IPv6Address>fe80::1</IPv6Address>"
                    "<IPv4Address>10.0.0.1</IPv4Address><IPv4Address>10.0.0.2</IPv4Address></D:NetworkGateway>"
                    "</D:GetNetworkDefaultGatewayResponse>"))
          .Payload(),
      text));
  EXPECT_EQ(text, "10.0.0.1");
  ASSERT_TRUE(ReadDefaultGateway(
      Read(Envelope("<D:GetNetworkDefaultGatewayResponse><D:NetworkGateway/></D:GetNetworkDefaultGatewayResponse>"))
          .Payload(),
      text));
  EXPECT_EQ(text, "");

  // With FromDHCP true the server from DHCP is chosen over the manual one; without a DNSFromDHCP
  // element the manual server is taken.
  ASSERT_TRUE(ReadDns(Read(Envelope("<D:GetDNSResponse><D:DNSInformation><FromDHCP>true</FromDHCP><DNSFromDHCP>"
                                    "<Type>IPv4</Type><IPv4Address>10.0.0.53</IPv4Address></DNSFromDHCP><DNSManual>"
                                    "<IPv4Address>8.8.8.8</IPv4Address></DNSManual></D:DNSInformation>"
                                    "</D:GetDNSResponse>"))
                          .Payload(),
                      text));
  EXPECT_EQ(text, "10.0.0.53");
  ASSERT_TRUE(ReadDns(Read(Envelope("<D:GetDNSResponse><D:DNSInformation><FromDHCP>true</FromDHCP><DNSManual>"
                                    "<IPv4Address>8.8.8.8</IPv4Address></DNSManual></D:DNSInformation>"
                                    "</D:GetDNSResponse>"))
                          .Payload(),
                      text));
  EXPECT_EQ(text, "8.8.8.8") << "the only one given";

  // Port 99999 is out of range and dropped while 80 and 8080 keep their order; Enabled given as 1
  // reads as true.
  std::vector<NetworkProtocolInfo> protocols;
  ASSERT_TRUE(ReadNetworkProtocols(
      Read(Envelope("<D:GetNetworkProtocolsResponse><D:NetworkProtocols><Name>HTTP</Name><Enabled>true</Enabled>"
                    "<Port>80</Port><Port>99999</Port><Port>8080</Port></D:NetworkProtocols><D:NetworkProtocols>"
                    "<Name>RTSP</Name><Enabled>1</Enabled><Port>554</Port></D:NetworkProtocols>"
                    "</D:GetNetworkProtocolsResponse>"))
          .Payload(),
      protocols));
  ASSERT_EQ(protocols.size(), 2u);
  EXPECT_EQ(protocols[0].ports, (std::vector<int>{80, 8080}));
  EXPECT_TRUE(protocols[1].enabled);

  // The media XAddr is trimmed and the video source count comes from the DeviceIO extension; a
  // response with no children still reads, with -1 and an empty address meaning not given.
  CapabilitiesInfo caps;
  ASSERT_TRUE(ReadCapabilities(
      Read(Envelope("<D:GetCapabilitiesResponse><D:Capabilities><Media><XAddr> http://10.0.0.7/onvif/Media </XAddr>"
                    "</Media><Extension><DeviceIO><VideoSources>16</VideoSources></DeviceIO></Extension>"
                    "</D:Capabilities></D:GetCapabilitiesResponse>"))
          .Payload(),
      caps));
  EXPECT_EQ(caps.mediaXAddr, "http://10.0.0.7/onvif/Media");
  EXPECT_EQ(caps.videoSources, 16);
  CapabilitiesInfo bare;
  ASSERT_TRUE(ReadCapabilities(Read(Envelope("<D:GetCapabilitiesResponse/>")).Payload(), bare));
  EXPECT_EQ(bare.videoSources, -1);
  EXPECT_EQ(bare.mediaXAddr, "");

  // The count is the number of VideoSources elements, here two.
  int count = -1;
  ASSERT_TRUE(ReadVideoSourceCount(
      Read(Envelope("<M:GetVideoSourcesResponse><M:VideoSources token='a'/><M:VideoSources token='b'/>"
                    "</M:GetVideoSourcesResponse>"))
          .Payload(),
      count));
  EXPECT_EQ(count, 2);

  // A response without RebootNeeded reads as no reboot, overwriting the true set before.
  bool reboot = true;
  ASSERT_TRUE(ReadRebootNeeded(Read(Envelope("<D:SetNetworkInterfacesResponse/>")).Payload(), reboot));
  EXPECT_FALSE(reboot);
  ASSERT_TRUE(ReadRebootNeeded(
      Read(Envelope("<D:SetNetworkInterfacesResponse><D:RebootNeeded>true</D:RebootNeeded>"
                    "</D:SetNetworkInterfacesResponse>"))
          .Payload(),
      reboot));
  EXPECT_TRUE(reboot);
}

// Each reader checks the response element: an answer to another request makes them fail, except
// ReadDeviceInformation, which accepts its own empty response.
TEST(DeviceAnswers, ReadersRefuseOtherResponses) {
  const SoapMessage other = Read(Envelope("<D:GetDeviceInformationResponse/>"));
  std::int64_t seconds = 0;
  std::vector<NetworkInterfaceInfo> interfaces;
  std::string text;
  int count = 0;
  bool flag = false;
  EXPECT_FALSE(ReadSystemDateAndTime(other.Payload(), seconds));
  EXPECT_FALSE(ReadNetworkInterfaces(other.Payload(), interfaces));
  EXPECT_FALSE(ReadDefaultGateway(other.Payload(), text));
  EXPECT_FALSE(ReadVideoSourceCount(other.Payload(), count));
  EXPECT_FALSE(ReadRebootNeeded(other.Payload(), flag));
  DeviceInformation info;
  EXPECT_TRUE(ReadDeviceInformation(other.Payload(), info));
  EXPECT_EQ(info.model, "") << "missing elements stay empty";
  // The right local name in the wrong namespace is not the response.
  const SoapMessage wrongNs = Read(Envelope("<GetNetworkInterfacesResponse/>"));
  EXPECT_FALSE(ReadNetworkInterfaces(wrongNs.Payload(), interfaces));
}

// Booleans accept true and 0 with surrounding whitespace but not yes; ReadSmallInt trims
// whitespace and refuses a minus sign, an empty text and ten digits.
TEST(DeviceAnswers, Scalars) {
  bool b = false;
  EXPECT_TRUE(ReadBoolean(" true ", b) && b);
  EXPECT_TRUE(ReadBoolean("0", b) && !b);
  EXPECT_FALSE(ReadBoolean("yes", b));
  int i = 0;
  EXPECT_TRUE(ReadSmallInt(" 42\n", i) && i == 42);
  EXPECT_FALSE(ReadSmallInt("-1", i));
  EXPECT_FALSE(ReadSmallInt("1234567890", i));
  EXPECT_FALSE(ReadSmallInt("", i));
}

}  // namespace
}  // namespace tessaly::onvif
