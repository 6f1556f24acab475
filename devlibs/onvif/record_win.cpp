// OnvifDeviceInfo field by field.
#include "devlibs/onvif/record_win.h"

#include <cstring>

#include "devlibs/onvif/platform_win.h"

namespace tessaly::onvif {

// The memset leaves every field not set below, and every byte past each copied text, at zero; each
// text is bounded by its field's size.
void FillRecord(const DeviceFacts& facts, OnvifDeviceInfo& record) {
  std::memset(&record, 0, sizeof record);
  record.nDeviceType = facts.typeCode;
  Utf8ToAnsiField(facts.mac, record.szMac, sizeof record.szMac);
  Utf8ToAnsiField(facts.mask, record.szNetmask, sizeof record.szNetmask);
  Utf8ToAnsiField(facts.gateway, record.szGateway, sizeof record.szGateway);
  Utf8ToAnsiField(facts.name, record.szDeviceName, sizeof record.szDeviceName);
  Utf8ToAnsiField(facts.ip, record.szIp, sizeof record.szIp);
  record.nPort = facts.port;
  Utf8ToAnsiField(facts.dns, record.szDns, sizeof record.szDns);
  record.nChannels = facts.channels;
  record.byDhcp = facts.dhcp ? 1 : 0;
}

// Each text field is read back within its own size. Only a byDhcp of exactly 1 means DHCP, so 2
// reads as false. The result of MakeNetworkSettings is returned.
bool ReadNewSettings(const OnvifDeviceInfo& record, NetworkSettings& settings) {
  return MakeNetworkSettings(AnsiFieldToUtf8(record.szIp, sizeof record.szIp),
                             AnsiFieldToUtf8(record.szNetmask, sizeof record.szNetmask),
                             AnsiFieldToUtf8(record.szGateway, sizeof record.szGateway), record.nPort,
                             record.byDhcp == 1, AnsiFieldToUtf8(record.szMac, sizeof record.szMac), settings);
}

}  // namespace tessaly::onvif
