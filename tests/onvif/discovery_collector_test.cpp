// The search's bookkeeping: one job per device however often it answers,
// and the rule that decides which devices are asked for details.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dotted_address.h"
#include "devlibs/onvif/core/discovery_collector.h"
#include "devlibs/onvif/core/ipv4.h"

namespace tessaly::onvif {
namespace {

// Builds one ProbeMatch answer with the given endpoint address and XAddrs; an empty endpoint makes
// the address element empty.
std::string Match(const std::string& endpoint, const std::string& xaddr) {
  return "<s:Envelope xmlns:s='http://www.w3.org/2003/05/soap-envelope' "
         "xmlns:d='http://schemas.xmlsoap.org/ws/2005/04/discovery' "
         "xmlns:a='http://schemas.xmlsoap.org/ws/2004/08/addressing'><s:Body><d:ProbeMatches><d:ProbeMatch>"
         "<a:EndpointReference><a:Address>" + endpoint + "</a:Address></a:EndpointReference>"
         "<d:Types>NetworkVideoTransmitter</d:Types><d:XAddrs>" + xaddr + "</d:XAddrs></d:ProbeMatch>"
         "</d:ProbeMatches></s:Body></s:Envelope>";
}

// On text that does not parse, the EXPECT fails the test but the function still returns 0.
std::uint32_t Ip(const char* text) {
  std::uint32_t value = 0;
  EXPECT_TRUE(ParseDottedAddress(text, value));
  return value;
}

const std::vector<InterfaceAddress> kLocals = {{Ip("192.168.1.5"), Ip("255.255.255.0")},
                                               {Ip("10.0.0.5"), Ip("255.0.0.0")}};

TEST(DiscoveryCollector, OneJobPerEndpoint) {
  DiscoveryCollector collector(false);
  std::vector<DeviceJob> jobs;
  const std::string answer = Match("urn:uuid:a", "http://192.168.1.64/onvif/device_service");
  // The identical answer four times over must still make a single job.
  for (int i = 0; i < 4; ++i) collector.Take(answer, Ip("192.168.1.64"), kLocals, jobs);
  // Same device at a new address (answers to both probe types): still one.
  collector.Take(Match("urn:uuid:a", "http://192.168.1.65/onvif/device_service"), Ip("192.168.1.65"), kLocals, jobs);
  collector.Take(Match("urn:uuid:b", "http://192.168.1.66/onvif/device_service"), Ip("192.168.1.66"), kLocals, jobs);
  collector.Take("garbage", Ip("192.168.1.67"), kLocals, jobs);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].facts.ip, "192.168.1.64");
  // The answer carries the NetworkVideoTransmitter type, and every job built from it is expected
  // to have typeCode 900.
  EXPECT_EQ(jobs[0].facts.typeCode, 900);
  EXPECT_TRUE(jobs[0].query);
  // size() counts known devices; the garbage answer adds none.
  EXPECT_EQ(collector.size(), 2u);
}

TEST(DiscoveryCollector, DevicesWithoutEndpointAreKnownByAddress) {
  DiscoveryCollector collector(false);
  std::vector<DeviceJob> jobs;
  collector.Take(Match("", "http://192.168.1.70/onvif/device_service"), Ip("192.168.1.70"), kLocals, jobs);
  collector.Take(Match("", "http://192.168.1.70/onvif/device_service"), Ip("192.168.1.70"), kLocals, jobs);
  collector.Take(Match("", "http://192.168.1.71/onvif/device_service"), Ip("192.168.1.71"), kLocals, jobs);
  // .70 answers twice and .71 once, so with no endpoint each address counts as one device.
  EXPECT_EQ(jobs.size(), 2u);
}

TEST(DiscoveryCollector, OffSubnetDevicesAreKeptAndAskedOnlyWithMultiNetmask) {
  struct Case {
    const char* device;
    bool multiNetmask;
    bool query;
  };
  const Case cases[] = {
      {"192.168.1.64", false, true}, {"10.200.0.1", false, true},  {"192.168.2.64", false, false},
      {"169.254.3.4", false, false}, {"192.168.2.64", true, true}, {"169.254.3.4", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    DiscoveryCollector collector(c.multiNetmask);
    std::vector<DeviceJob> jobs;
    collector.Take(Match("urn:uuid:x", std::string("http://") + c.device + "/onvif/device_service"), Ip(c.device),
                   kLocals, jobs);
    ASSERT_EQ(jobs.size(), 1u) << "every answering device is reported";
    EXPECT_EQ(jobs[0].query, c.query);
    EXPECT_EQ(jobs[0].facts.ip, c.device);
  }
}

TEST(DiscoveryCollector, LinkLocalIsOnLinkForALinkLocalInterface) {
  // A link-local device is on the link only when some interface is itself link-local. An interface
  // with a zero mask does not count, and an empty interface list means nothing is on the link.
  EXPECT_TRUE(IsOnLink(Ip("169.254.3.4"), {{Ip("169.254.9.9"), Ip("255.255.0.0")}}));
  EXPECT_FALSE(IsOnLink(Ip("169.254.3.4"), {{Ip("10.0.0.1"), Ip("0.0.0.0")}}));
  EXPECT_FALSE(IsOnLink(Ip("1.2.3.4"), {}));
}

TEST(DiscoveryCollector, DeviceCountIsBounded) {
  DiscoveryCollector collector(true);
  std::vector<DeviceJob> jobs;
  // Every answer has a distinct endpoint, so only the cap can stop new jobs; ten past the limit
  // must yield exactly the limit.
  for (std::size_t i = 0; i < kMaxDevicesPerSearch + 10; ++i) {
    collector.Take(Match("urn:uuid:" + std::to_string(i), "http://192.168.1.9/"), Ip("192.168.1.9"), kLocals, jobs);
  }
  EXPECT_EQ(jobs.size(), kMaxDevicesPerSearch);
}

TEST(Ipv4, Masks) {
  EXPECT_EQ(PrefixFromMask(0xFFFFFF00u), 24);
  EXPECT_EQ(PrefixFromMask(0xFFFFFFFFu), 32);
  EXPECT_EQ(PrefixFromMask(0), 0);
  // A mask with a hole has no prefix and gives -1.
  EXPECT_EQ(PrefixFromMask(0xFF00FF00u), -1);
  // Prefix 20 gives twenty leading ones: 0xFFFFF000.
  EXPECT_EQ(MaskFromPrefix(20), 0xFFFFF000u);
}

}  // namespace
}  // namespace tessaly::onvif
