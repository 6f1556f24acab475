// Records handed across the boundary of the device libraries: the login
// record, the ONVIF device record and the two KEL records. They are structs
// by contract, shared by each library and the program, so both sides are
// checked here against the same 32-bit layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devlibs/devlib_types.h"

// Login record for QV_NET_Login and TM_NET_Login, 224 bytes. The caller
// zero-fills it, then writes the fields. Texts are 8-bit (ANSI code page),
// zero-terminated inside their fields. The libraries read it during the
// login call only; they keep pUserData and pfnEvent for the session.
struct DeviceLoginRecord {
  char szAddress[128];          // device address, dotted decimal
  std::int32_t nPort;           // device HTTP port
  std::int32_t nSdkLogin;       // 1 for a device SDK login, 0 for an ONVIF login
  char szUserName[32];
  char szPassword[32];
  std::uint8_t byReserved200[4];
  std::uint8_t byOption204;     // 0 in every login the program makes
  std::uint8_t byReserved205;
  std::uint8_t byOption206;     // 1 for a device SDK login, 0 for ONVIF
  std::uint8_t byLoginFlag;     // device SDK: 1 for the device family that needs it, else 0
  std::uint8_t byOption208;     // 0 in every login the program makes
  std::uint8_t byReserved209[7];
  void* pUserData;              // handed back unchanged to pfnEvent
  DeviceEventProc pfnEvent;     // receives the login result and later events
};

static_assert(sizeof(DeviceLoginRecord) == 224, "DeviceLoginRecord size");
static_assert(offsetof(DeviceLoginRecord, szAddress) == 0, "DeviceLoginRecord layout");
static_assert(offsetof(DeviceLoginRecord, nPort) == 128, "DeviceLoginRecord layout");
static_assert(offsetof(DeviceLoginRecord, nSdkLogin) == 132, "DeviceLoginRecord layout");
static_assert(offsetof(DeviceLoginRecord, szUserName) == 136, "DeviceLoginRecord layout");
static_assert(offsetof(DeviceLoginRecord, szPassword) == 168, "DeviceLoginRecord layout");
static_assert(offsetof(DeviceLoginRecord, byReserved200) == 200, "DeviceLoginRecord layout");
static_assert(offsetof(DeviceLoginRecord, byOption204) == 204, "DeviceLoginRecord layout");
static_assert(offsetof(DeviceLoginRecord, byReserved205) == 205, "DeviceLoginRecord layout");
static_assert(offsetof(DeviceLoginRecord, byOption206) == 206, "DeviceLoginRecord layout");
static_assert(offsetof(DeviceLoginRecord, byLoginFlag) == 207, "DeviceLoginRecord layout");
static_assert(offsetof(DeviceLoginRecord, byOption208) == 208, "DeviceLoginRecord layout");
static_assert(offsetof(DeviceLoginRecord, byReserved209) == 209, "DeviceLoginRecord layout");
static_assert(offsetof(DeviceLoginRecord, pUserData) == 216, "DeviceLoginRecord layout");
static_assert(offsetof(DeviceLoginRecord, pfnEvent) == 220, "DeviceLoginRecord layout");

// ONVIF device record, 1192 bytes: what the search callback delivers, and
// what TM_NET_SetNetParam reads. Integers are little-endian 32-bit; texts
// are 8-bit and zero-terminated when they fit, so a reader must stop at the
// end of the field even without a terminator. The reserved areas belong to
// the library; a caller filling the record for TM_NET_SetNetParam leaves
// them zero.
struct OnvifDeviceInfo {
  std::uint8_t byReserved0[4];
  std::int32_t nDeviceType;     // type code shown in the list's "Type" column
  char szMac[16];
  char szNetmask[16];           // dotted decimal
  char szGateway[16];           // dotted decimal
  char szDeviceName[64];
  char szIp[16];                // dotted decimal
  std::uint8_t byReserved136[1008];
  std::int32_t nPort;           // HTTP port (also shown as the RTSP port)
  char szDns[32];               // dotted decimal
  std::int32_t nChannels;
  std::uint8_t byDhcp;          // 1 = DHCP on; any other value = off
  std::uint8_t byReserved1185[7];
};

static_assert(sizeof(OnvifDeviceInfo) == 1192, "OnvifDeviceInfo size");
static_assert(offsetof(OnvifDeviceInfo, byReserved0) == 0, "OnvifDeviceInfo layout");
static_assert(offsetof(OnvifDeviceInfo, nDeviceType) == 4, "OnvifDeviceInfo layout");
static_assert(offsetof(OnvifDeviceInfo, szMac) == 8, "OnvifDeviceInfo layout");
static_assert(offsetof(OnvifDeviceInfo, szNetmask) == 24, "OnvifDeviceInfo layout");
static_assert(offsetof(OnvifDeviceInfo, szGateway) == 40, "OnvifDeviceInfo layout");
static_assert(offsetof(OnvifDeviceInfo, szDeviceName) == 56, "OnvifDeviceInfo layout");
static_assert(offsetof(OnvifDeviceInfo, szIp) == 120, "OnvifDeviceInfo layout");
static_assert(offsetof(OnvifDeviceInfo, byReserved136) == 136, "OnvifDeviceInfo layout");
static_assert(offsetof(OnvifDeviceInfo, nPort) == 1144, "OnvifDeviceInfo layout");
static_assert(offsetof(OnvifDeviceInfo, szDns) == 1148, "OnvifDeviceInfo layout");
static_assert(offsetof(OnvifDeviceInfo, nChannels) == 1180, "OnvifDeviceInfo layout");
static_assert(offsetof(OnvifDeviceInfo, byDhcp) == 1184, "OnvifDeviceInfo layout");
static_assert(offsetof(OnvifDeviceInfo, byReserved1185) == 1185, "OnvifDeviceInfo layout");

// Progress record the KEL library passes to its update callback. The program
// relies on the percent and the end flag; the leading fields tell more.
struct KelProgress {
  std::int32_t nResult;         // 0, or the kKelError... code the update ended with
  std::int32_t nPhase;          // 1 transfer, 2 installation, 3 ended
  std::uint32_t dwReserved8;    // 0
  std::int32_t nPercent;        // signed percent, 0 to 100: 100 only at a successful end
  std::int32_t nEnded;          // non-zero once the library has ended the update (last record)
};

static_assert(sizeof(KelProgress) == 20, "KelProgress size");
static_assert(offsetof(KelProgress, nResult) == 0, "KelProgress layout");
static_assert(offsetof(KelProgress, nPhase) == 4, "KelProgress layout");
static_assert(offsetof(KelProgress, dwReserved8) == 8, "KelProgress layout");
static_assert(offsetof(KelProgress, nPercent) == 12, "KelProgress layout");
static_assert(offsetof(KelProgress, nEnded) == 16, "KelProgress layout");

// Server information filled by KELNET_GetServerInfo, 156 bytes. The caller
// zero-fills it and sets nSize to 156 before the call. Texts are ANSI,
// zero-terminated, cut at whole characters.
struct KelServerInfo {
  std::int32_t nSize;           // 156, set by the caller
  char szModel[32];             // device model
  char szFirmware[32];          // firmware version as the device reports it
  char szSerial[32];            // serial number
  char szName[32];              // device name
  std::uint8_t byMac[6];        // MAC address
  std::uint8_t byReserved138[2];
  std::int32_t nState;          // 0 idle, 1 receiving a package, 2 installing, 3 restarting, -1 connection lost
  std::int32_t nChannels;       // video channels
  std::int32_t nUpdatePercent;  // percent of the running or last update (as in KelProgress), 0 before any
  std::int32_t nProtocolVersion;  // the device link protocol version spoken (1)
};

constexpr std::int32_t kKelServerInfoSize = 156;
static_assert(sizeof(KelServerInfo) == kKelServerInfoSize, "KelServerInfo size");
static_assert(offsetof(KelServerInfo, nSize) == 0, "KelServerInfo layout");
static_assert(offsetof(KelServerInfo, szModel) == 4, "KelServerInfo layout");
static_assert(offsetof(KelServerInfo, szFirmware) == 36, "KelServerInfo layout");
static_assert(offsetof(KelServerInfo, szSerial) == 68, "KelServerInfo layout");
static_assert(offsetof(KelServerInfo, szName) == 100, "KelServerInfo layout");
static_assert(offsetof(KelServerInfo, byMac) == 132, "KelServerInfo layout");
static_assert(offsetof(KelServerInfo, byReserved138) == 138, "KelServerInfo layout");
static_assert(offsetof(KelServerInfo, nState) == 140, "KelServerInfo layout");
static_assert(offsetof(KelServerInfo, nChannels) == 144, "KelServerInfo layout");
static_assert(offsetof(KelServerInfo, nUpdatePercent) == 148, "KelServerInfo layout");
static_assert(offsetof(KelServerInfo, nProtocolVersion) == 152, "KelServerInfo layout");
