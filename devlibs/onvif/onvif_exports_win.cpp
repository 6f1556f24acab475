// Exports of VUDozodUvezaz.dll. For now the library has no ONVIF protocol:
// a search finds nothing and ends at once with its null callback, logins
// are not started, and every other call reports failure. No device and no
// success is ever invented.
#include "devlibs/common/guarded_call.h"
#include "devlibs/onvif/search_end_win.h"
#include "devlibs/onvif_lib.h"

using tessaly::devlibs::EndSearchLater;
using tessaly::devlibs::GuardedCall;
using tessaly::devlibs::WaitForSearchEnds;

extern "C" {

std::int32_t __stdcall TM_NET_Startup(void) {
  return GuardedCall(kDevLibFailed, [] { return kDevLibFailed; });
}

std::int32_t __stdcall TM_NET_SetWaitTime(std::int32_t first, std::int32_t second, std::int32_t third) {
  return GuardedCall(kDevLibFailed, [] { return kDevLibFailed; });
}

// Nothing to search with, so the search is over as soon as it starts. There
// is nothing to stop either, hence no handle.
DevLibHandle __stdcall TM_NET_StartSearchDevice(std::int32_t multiNetmask, OnvifSearchProc callback, void* user) {
  return GuardedCall(kNoDevLibHandle, [callback, user] {
    EndSearchLater(callback, user);
    return kNoDevLibHandle;
  });
}

std::int32_t __stdcall TM_NET_StopSearchDevice(DevLibHandle search) {
  return GuardedCall(kDevLibFailed, [] { return kDevLibFailed; });
}

// No login is started, so by contract no event may follow.
DevLibHandle __stdcall TM_NET_Login(const DeviceLoginRecord* record) {
  return GuardedCall(kNoDevLibHandle, [] { return kNoDevLibHandle; });
}

std::int32_t __stdcall TM_NET_SetNetParam(DevLibHandle login, const OnvifDeviceInfo* params) {
  return GuardedCall(kDevLibFailed, [] { return kDevLibFailed; });
}

std::int32_t __stdcall TM_NET_Logout(DevLibHandle login) {
  return GuardedCall(kDevLibFailed, [] { return kDevLibFailed; });
}

std::int32_t __stdcall TM_NET_Cleanup(void) {
  return GuardedCall(kDevLibFailed, [] {
    WaitForSearchEnds();
    return kDevLibFailed;
  });
}

}  // extern "C"
