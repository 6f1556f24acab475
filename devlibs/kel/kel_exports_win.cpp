// Exports of KELNETClient.dll. For now the library has no server protocol:
// no connection opens, so every call reports failure, no handle is handed
// out and no callback is ever made.
#include "devlibs/common/guarded_call.h"
#include "devlibs/kel_client.h"

using tessaly::devlibs::GuardedCall;

extern "C" {

// The handle is written even on failure, so the caller never keeps a stale
// value and later closes something that was not opened.
std::int32_t __stdcall KELNET_OpenServer(const char* name, const char* address, std::int32_t port,
                                         const char* userName, const char* password, DevLibHandle* server,
                                         std::int32_t reserved1, std::int32_t reserved2) {
  return GuardedCall(kKelErrorUnavailable, [server] {
    if (server != nullptr) {
      *server = 0;
    }
    return kKelErrorUnavailable;
  });
}

std::int32_t __stdcall KELNET_RegServerMsgCallback(DevLibHandle server, KelServerMessageProc callback, void* user) {
  return GuardedCall(kKelErrorUnavailable, [] { return kKelErrorUnavailable; });
}

std::int32_t __stdcall KELNET_GetServerInfo(DevLibHandle server, KelServerInfo* info) {
  return GuardedCall(kKelErrorUnavailable, [] { return kKelErrorUnavailable; });
}

std::int32_t __stdcall KELNET_UpdateServer(DevLibHandle server, const char* packagePath,
                                           KelUpdateProgressProc callback, void* user) {
  return GuardedCall(kKelErrorUnavailable, [] { return kKelErrorUnavailable; });
}

std::int32_t __stdcall KELNET_CloseServer(DevLibHandle server) {
  return GuardedCall(kKelErrorUnavailable, [] { return kKelErrorUnavailable; });
}

}  // extern "C"
