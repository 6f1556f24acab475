// Exports of KELNETClient.dll: each checks its arguments, works through the
// table of open servers and catches everything, so no exception crosses
// into the caller.
#include <cstring>

#include "devlibs/common/ansi_text_win.h"
#include "devlibs/common/guarded_call.h"
#include "devlibs/kel/kel_server_win.h"
#include "devlibs/kel_client.h"
#include "devlibs/link/handle_table.h"

using tessaly::devlibs::GuardedCall;
namespace devlink = tessaly::devlink;
namespace kel = tessaly::kel;

namespace {

// Open servers by handle: Add gives a new handle, Find returns the server, and Take removes it
// from the table.
devlink::HandleTable<kel::KelServer> g_servers;

// KelResult values are kel_client.h's codes (static_asserts in kel_server_win.cpp), so a cast
// suffices.
std::int32_t Result(kel::KelResult result) { return static_cast<std::int32_t>(result); }

// A text argument: zero-terminated within kKelTextSize bytes.
bool TextArgument(const char* text) { return text != nullptr && std::memchr(text, 0, kKelTextSize) != nullptr; }


}  // namespace

extern "C" {

std::int32_t __stdcall KELNET_OpenServer(const char* name, const char* address, std::int32_t port,
                                         const char* userName, const char* password, DevLibHandle* server,
                                         std::int32_t reserved1, std::int32_t reserved2) {
  return GuardedCall(kKelErrorUnavailable, [=]() -> std::int32_t {
    if (server == nullptr) return kKelErrorArgument;
    // Written at once, so a failed open never leaves a stale handle to close.
    *server = kNoDevLibHandle;
    // Each text needs its terminator within kKelTextSize bytes; `name` is not checked because it
    // is not used.
    if (!TextArgument(address) || !TextArgument(userName) || !TextArgument(password) || port < 1 || port > 65535)
      return kKelErrorArgument;
    devlink::LinkTarget target;
    target.address = tessaly::devlibs::AnsiFieldToUtf8(address, kKelTextSize);
    target.port = port;
    target.connectMs = kel::kKelConnectMs;
    devlink::LinkLogin login;
    login.userName = tessaly::devlibs::AnsiFieldToUtf8(userName, kKelTextSize);
    login.password = tessaly::devlibs::AnsiFieldToUtf8(password, kKelTextSize);
    login.helloFlags = devlink::kHelloInstallReports;
    // Shared: the table holds one reference, and Open hands `open` to the session as `self`.
    auto open = std::make_shared<kel::KelServer>(std::move(target), std::move(login));
    // Added before Open so the server knows its handle, which every callback it makes passes to
    // the program.
    const DevLibHandle handle = g_servers.Add(open);
    const kel::KelResult result = open->Open(open, handle);
    if (result != kel::KelResult::kOk) {
      // Taken out before closing, so no other call finds a server whose open failed, and *server
      // keeps 0.
      g_servers.Take(handle);
      open->Close();
      return Result(result);
    }
    *server = handle;
    return kKelOk;
  });
}

std::int32_t __stdcall KELNET_RegServerMsgCallback(DevLibHandle server, KelServerMessageProc callback, void* user) {
  return GuardedCall(kKelErrorUnavailable, [=] {
    std::shared_ptr<kel::KelServer> open = g_servers.Find(server);
    // A handle not in the table, including 0 or one already closed, gives kKelErrorNoServer.
    return open == nullptr ? kKelErrorNoServer : Result(open->RegisterMessages(callback, user));
  });
}

std::int32_t __stdcall KELNET_GetServerInfo(DevLibHandle server, KelServerInfo* info) {
  return GuardedCall(kKelErrorUnavailable, [=] {
    // The record size is checked before the handle, so a wrong nSize gives kKelErrorArgument even
    // for an unknown handle.
    if (info == nullptr || info->nSize != kKelServerInfoSize) return kKelErrorArgument;
    std::shared_ptr<kel::KelServer> open = g_servers.Find(server);
    return open == nullptr ? kKelErrorNoServer : Result(open->FillInfo(*info));
  });
}

std::int32_t __stdcall KELNET_UpdateServer(DevLibHandle server, const char* packagePath,
                                           KelUpdateProgressProc callback, void* user) {
  return GuardedCall(kKelErrorUnavailable, [=] {
    std::shared_ptr<kel::KelServer> open = g_servers.Find(server);
    return open == nullptr ? kKelErrorNoServer : Result(open->Update(packagePath, callback, user));
  });
}

std::int32_t __stdcall KELNET_CloseServer(DevLibHandle server) {
  return GuardedCall(kKelErrorUnavailable, [=] {
    // A handle of 0 is success without a lookup.
    if (server == kNoDevLibHandle) return kKelOk;
    // Removed first, so calls racing with this one get kKelErrorNoServer; Close then stops the
    // session, and the server is freed when its last reference goes.
    std::shared_ptr<kel::KelServer> open = g_servers.Take(server);
    if (open == nullptr) return kKelErrorNoServer;
    open->Close();
    return kKelOk;
  });
}

}  // extern "C"
