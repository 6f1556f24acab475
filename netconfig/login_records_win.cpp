// Filling the library records field by field from zero, so that every byte
// the contract does not name stays zero.
#include "netconfig/login_records_win.h"

#include <algorithm>
#include <cstring>

#include "core/byte_io.h"

namespace {

// Copies `text` into a field of `size` bytes, keeping room for the zero.
template <std::size_t N>
void CopyTerminated(char (&field)[N], const std::string& text) {
  const std::size_t length = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

DeviceLoginRecord MakeLoginRecord(const LoginRecordSource& source) {
  DeviceLoginRecord record;
  std::memset(&record, 0, sizeof record);
  CopyTerminated(record.szAddress, source.address);
  record.nPort = source.port;
  CopyTerminated(record.szUserName, source.userName);
  CopyTerminated(record.szPassword, source.password);
  record.pUserData = source.userData;
  record.pfnEvent = source.callback;
  return record;
}

}  // namespace

DeviceLoginRecord MakeSdkLoginRecord(const LoginRecordSource& source) {
  DeviceLoginRecord record = MakeLoginRecord(source);
  record.nSdkLogin = 1;
  record.byOption206 = 1;
  record.byLoginFlag = source.loginFlag ? 1 : 0;
  return record;
}

DeviceLoginRecord MakeOnvifLoginRecord(const LoginRecordSource& source) { return MakeLoginRecord(source); }

OnvifDeviceInfo MakeOnvifNetParams(const tessaly::ModifyParameters& p) {
  OnvifDeviceInfo info;
  std::memset(&info, 0, sizeof info);
  std::memcpy(info.szMac, p.macText.data(), std::min(p.macText.size(), sizeof info.szMac));
  CopyTerminated(info.szNetmask, tessaly::DottedText(p.netmask));
  CopyTerminated(info.szGateway, tessaly::DottedText(p.gateway));
  CopyTerminated(info.szIp, tessaly::DottedText(p.newAddress));
  info.nPort = p.httpPort;
  info.byDhcp = p.dhcpFlag;
  return info;
}
