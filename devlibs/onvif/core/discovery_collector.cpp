// De-duplication and query decision for discovery answers.
#include "devlibs/onvif/core/discovery_collector.h"

#include "core/byte_io.h"
#include "core/dotted_address.h"
#include "devlibs/onvif/core/ipv4.h"

namespace tessaly::onvif {

bool IsOnLink(std::uint32_t device, const std::vector<InterfaceAddress>& locals) {
  for (const InterfaceAddress& local : locals) {
    if (IsLinkLocal(device) != IsLinkLocal(local.address)) continue;
    if (SameSubnet(device, local.address, local.mask)) return true;
  }
  return false;
}

void DiscoveryCollector::Take(std::string_view datagram, std::uint32_t sender,
                              const std::vector<InterfaceAddress>& locals, std::vector<DeviceJob>& jobs) {
  std::vector<DiscoveredService> services;
  if (!ParseDiscoveryAnswer(datagram, services)) return;
  const std::string senderText = DottedText(sender);
  for (const DiscoveredService& service : services) {
    // The endpoint address names the device for good (it survives address
    // changes); a device without one is known by its first XAddr.
    std::string key = service.endpoint;
    if (key.empty()) key = service.xaddrs.empty() ? senderText : service.xaddrs.front();
    if (seen_.size() >= kMaxDevicesPerSearch || !seen_.insert(key).second) continue;

    DeviceJob job;
    job.facts = FactsFromDiscovery(service, senderText);
    std::uint32_t ip = 0;
    const bool usable = ChooseServiceAddress(service.xaddrs, senderText, job.service) &&
                        ParseDottedAddress(job.service.host, ip);
    job.query = usable && (multiNetmask_ || IsOnLink(ip, locals));
    jobs.push_back(std::move(job));
  }
}

}  // namespace tessaly::onvif
