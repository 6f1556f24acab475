// One KEL server connection: the device link session (KEL dialect) on its
// library thread, the device's last reported information, and the two
// callbacks the program registers. Opening and starting an update wait for
// the device's answer; everything after comes through the callbacks.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>

#include "devlibs/devlib_types.h"
#include "devlibs/kel/core/kel_reports.h"
#include "devlibs/kel_client.h"
#include "devlibs/link/link_session_win.h"
#include "devlibs/link/winsock_use_win.h"

namespace tessaly::kel {

// KELNET_OpenServer's whole wait: connect, login and first server
// information.
constexpr DWORD kKelOpenLimitMs = 10000;
constexpr std::uint32_t kKelConnectMs = 4000;
// For each answer the device owes during a session.
constexpr std::uint32_t kKelAnswerMs = 5000;

class KelServer : public devlink::LinkNoticeSink {
 public:
  KelServer(devlink::LinkTarget target, devlink::LinkLogin login);
  ~KelServer() override;
  KelServer(const KelServer&) = delete;
  KelServer& operator=(const KelServer&) = delete;

  // Connects and logs in; kOk once the device accepted the login and sent
  // its information. `self` is this server, kept alive by its thread.
  KelResult Open(const std::shared_ptr<KelServer>& self, DevLibHandle handle);
  KelResult RegisterMessages(KelServerMessageProc callback, void* user);
  KelResult FillInfo(KelServerInfo& info);
  KelResult Update(const char* packagePath, KelUpdateProgressProc callback, void* user);
  // No callback runs or starts once it returns.
  void Close();

  void OnNotice(const devlink::LinkNotice& notice) override;

 private:
  enum class Answer { kNone, kYes, kNo, kLost };

  // A manual-reset event, closed with its owner.
  class Event {
   public:
    Event() : handle_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Event() {
      if (handle_ != nullptr) CloseHandle(handle_);
    }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    HANDLE get() const { return handle_; }

   private:
    HANDLE handle_;
  };

  void Progress(const KelProgressCall& call);
  void Message(const KelMessageCall& call);

  devlink::WinsockUse winsock_;  // first in, last out: after the session
  DevLibHandle handle_ = kNoDevLibHandle;
  devlink::LinkSession link_;
  KelProgressMapper mapper_;  // session thread only

  std::mutex lock_;  // guards everything below
  Answer login_ = Answer::kNone;
  devlink::LoginFailure loginFailure_ = devlink::LoginFailure::kClosed;
  bool hasInfo_ = false;
  devlink::ServerInfo info_;
  std::int32_t state_ = 0;
  std::int32_t updatePercent_ = 0;
  bool updating_ = false;  // from KELNET_UpdateServer until the update's end
  Answer update_ = Answer::kNone;
  devlink::UpgradeFailure updateFailure_ = devlink::UpgradeFailure::kRefused;
  KelServerMessageProc messages_ = nullptr;
  void* messagesUser_ = nullptr;
  KelUpdateProgressProc progress_ = nullptr;
  void* progressUser_ = nullptr;
  Event opened_;
  Event answered_;
};

}  // namespace tessaly::kel
