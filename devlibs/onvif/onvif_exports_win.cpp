// Exports of VUDozodUvezaz.dll: each one checks its arguments, does its
// work through the library's objects and catches everything, so no
// exception crosses into the caller.
#include <memory>

#include "devlibs/common/guarded_call.h"
#include "devlibs/onvif/core/discovery_collector.h"
#include "devlibs/onvif/library_state_win.h"
#include "devlibs/onvif/library_threads_win.h"
#include "devlibs/onvif/platform_win.h"
#include "devlibs/onvif_lib.h"

using tessaly::devlibs::GuardedCall;
namespace onvif = tessaly::onvif;

extern "C" {

// The search and login exports call StartLibrary themselves, so they also work without this call.
std::int32_t __stdcall TM_NET_Startup(void) {
  return GuardedCall(kDevLibFailed, [] { return onvif::StartLibrary() ? 1 : kDevLibFailed; });
}

// The new times apply only to searches and sessions started afterwards, because each copies
// CurrentWaitTimes when it starts.
std::int32_t __stdcall TM_NET_SetWaitTime(std::int32_t first, std::int32_t second, std::int32_t third) {
  return GuardedCall(kDevLibFailed, [=] {
    onvif::SetWaitTimes(onvif::MakeWaitTimes(first, second, third));
    return 1;
  });
}

// A nonzero multiNetmask turns on both multiNetmask and listenOnGroup; zero turns both off.
DevLibHandle __stdcall TM_NET_StartSearchDevice(std::int32_t multiNetmask, OnvifSearchProc callback, void* user) {
  return GuardedCall(kNoDevLibHandle, [=]() -> DevLibHandle {
    if (callback == nullptr) return kNoDevLibHandle;
    onvif::SearchOptions options;
    options.multiNetmask = multiNetmask != 0;
    options.listenOnGroup = multiNetmask != 0;
    options.times = onvif::CurrentWaitTimes();
    onvif::CopySearchAccount(options.accountUser, options.accountPassword);
    std::shared_ptr<onvif::OnvifSearch> search;
    try {
      onvif::StartLibrary();
      options.interfaces = onvif::LocalInterfaces();
      search = std::make_shared<onvif::OnvifSearch>(options, callback, user);
    } catch (...) {
      // The search must still end with its one null call.
      callback(nullptr, user);
      return kNoDevLibHandle;
    }
    const DevLibHandle handle = onvif::AddSearch(search);
    // The handle is added before the thread starts, so the thread's RemoveSearch after Run never
    // precedes AddSearch.
    if (onvif::StartLibraryThread([search, handle] {
          search->Run();
          onvif::RemoveSearch(handle);
        })) {
      return handle;
    }
    // Without a thread Run never happens, so the search is ended here and its handle dropped
    // before failure is returned.
    search->EndAtOnce();
    onvif::RemoveSearch(handle);
    return kNoDevLibHandle;
  });
}

// A null pointer reads as empty text, and an empty password clears the search account.
std::int32_t __stdcall TM_NET_SetSearchAccount(const char* userName, const char* password) {
  return GuardedCall(kDevLibFailed, [=] {
    // Read as TM_NET_Login reads the same texts from its record's fields.
    const onvif::SecretText secret =
        password == nullptr ? onvif::SecretText() : onvif::AnsiFieldToSecret(password, kSearchAccountTextBytes);
    const std::string user =
        userName == nullptr ? std::string() : onvif::AnsiFieldToUtf8(userName, kSearchAccountTextBytes);
    onvif::SetSearchAccount(user, secret);
    return 1;
  });
}

// An unknown handle still returns 1. The search stays in the table until its own thread removes
// it.
std::int32_t __stdcall TM_NET_StopSearchDevice(DevLibHandle search) {
  return GuardedCall(kDevLibFailed, [=] {
    if (std::shared_ptr<onvif::OnvifSearch> running = onvif::FindSearch(search)) running->Stop();
    return 1;
  });
}

// The session is in the table before its check thread starts, so the returned handle already names
// it.
DevLibHandle __stdcall TM_NET_Login(const DeviceLoginRecord* record) {
  return GuardedCall(kNoDevLibHandle, [=]() -> DevLibHandle {
    if (record == nullptr || record->szAddress[0] == '\0') return kNoDevLibHandle;
    onvif::StartLibrary();
    auto session = std::make_shared<onvif::OnvifSession>(*record, onvif::LoginServiceAddress(*record),
                                                         onvif::CurrentWaitTimes());
    const DevLibHandle handle = onvif::AddSession(session);
    if (!onvif::StartLibraryThread([session] { session->CheckCredentials(); })) {
      // No login started, so by contract no event follows.
      session->Abandon();
      onvif::TakeSession(handle);
      return kNoDevLibHandle;
    }
    return handle;
  });
}

// This runs on the caller's thread and returns only once SetNetParam does.
std::int32_t __stdcall TM_NET_SetNetParam(DevLibHandle login, const OnvifDeviceInfo* params) {
  return GuardedCall(kDevLibFailed, [=] {
    std::shared_ptr<onvif::OnvifSession> session = onvif::FindSession(login);
    if (session == nullptr || params == nullptr) return kDevLibFailed;
    return session->SetNetParam(*params) ? 1 : kDevLibFailed;
  });
}

// TakeSession removes the handle first, so a second Logout with the same handle finds nothing and
// still returns 1.
std::int32_t __stdcall TM_NET_Logout(DevLibHandle login) {
  return GuardedCall(kDevLibFailed, [=] {
    if (std::shared_ptr<onvif::OnvifSession> session = onvif::TakeSession(login)) session->Logout();
    return 1;
  });
}

std::int32_t __stdcall TM_NET_Cleanup(void) {
  return GuardedCall(kDevLibFailed, [] {
    onvif::StopLibrary();
    return 1;
  });
}

}  // extern "C"
