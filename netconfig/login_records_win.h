// The records the modify flow hands to the device libraries: the login
// record of a device SDK or ONVIF login, and the ONVIF device record that
// carries new network parameters to TM_NET_SetNetParam.
#pragma once

#include <string>

#include "devlibs/device_records.h"
#include "netconfig/modify_request.h"

// What a login record is built from. Texts are 8-bit (already converted);
// each is cut to fit its field with its terminating zero.
struct LoginRecordSource {
  std::string address;
  int port = 0;
  std::string userName;
  std::string password;
  void* userData = nullptr;          // handed back unchanged to `callback`
  DeviceEventProc callback = nullptr;
  bool loginFlag = false;            // device SDK only: the flag byte at offset 207
};

// Device SDK login: nSdkLogin 1, option byte 206 set, the flag byte from
// `loginFlag`. Every other byte zero.
DeviceLoginRecord MakeSdkLoginRecord(const LoginRecordSource& source);

// ONVIF login: no option or flag byte set. Every other byte zero.
DeviceLoginRecord MakeOnvifLoginRecord(const LoginRecordSource& source);

// The parameters for TM_NET_SetNetParam: MAC text, mask, gateway and new
// address texts (written whether or not DHCP is on), the HTTP port and the
// DHCP flag. DNS and the other ports are not carried. The MAC keeps at most
// the 16 bytes of its field; a 16-byte MAC has no terminating zero.
OnvifDeviceInfo MakeOnvifNetParams(const tessaly::ModifyParameters& p);
