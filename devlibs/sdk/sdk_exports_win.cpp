// Exports of ZIZIDErovir.dll: each checks its arguments, works through the
// library's sessions and catches everything, so no exception crosses into
// the caller.
#include "devlibs/common/guarded_call.h"
#include "devlibs/device_sdk.h"
#include "devlibs/sdk/sdk_library_win.h"

using tessaly::devlibs::GuardedCall;
namespace sdk = tessaly::sdk;

extern "C" {

std::int32_t __stdcall QV_NET_Startup(void) {
  // kDevLibFailed is what each export returns on failure, including when Winsock could not be
  // started.
  return GuardedCall(kDevLibFailed, [] { return sdk::StartLibrary() ? 1 : kDevLibFailed; });
}

std::int32_t __stdcall QV_NET_SetWaitTime(std::int32_t first, std::int32_t second, std::int32_t third) {
  return GuardedCall(kDevLibFailed, [=] {
    // The stored times apply only to logins started afterwards, because each session copies the
    // times when it is created.
    sdk::SetWaitTimes(sdk::MakeSdkWaitTimes(first, second, third));
    return 1;
  });
}

DevLibHandle __stdcall QV_NET_Login(const DeviceLoginRecord* record) {
  return GuardedCall(kNoDevLibHandle, [=]() -> DevLibHandle {
    // A null record or an empty address is refused before any session is created, so no handle is
    // used up.
    if (record == nullptr || record->szAddress[0] == '\0') return kNoDevLibHandle;
    return sdk::Login(*record);
  });
}

std::int32_t __stdcall QV_NET_Upgrade(DevLibHandle login, const char* packagePath) {
  return GuardedCall(kDevLibFailed, [=] {
    // FindSession gives null for an unknown or logged-out handle; holding the shared pointer keeps
    // the session alive for this call even if a logout takes it from the table meanwhile.
    std::shared_ptr<sdk::SdkSession> session = sdk::FindSession(login);
    return session != nullptr && session->Upgrade(packagePath) ? 1 : kDevLibFailed;
  });
}

std::int32_t __stdcall QV_NET_Logout(DevLibHandle login) {
  return GuardedCall(kDevLibFailed, [=] {
    // Reports success for every handle, including 0 and unknown handles.
    sdk::Logout(login);
    return 1;
  });
}

std::int32_t __stdcall QV_NET_Cleanup(void) {
  return GuardedCall(kDevLibFailed, [] {
    sdk::StopLibrary();
    return 1;
  });
}

}  // extern "C"
