// One device SDK login session: what QV_NET_Login read from the record, the
// device link session on its library thread, and the events it makes of
// that session's notices through the record's callback.
#pragma once

#include <memory>

#include "devlibs/device_records.h"
#include "devlibs/link/link_session_win.h"
#include "devlibs/sdk/core/sdk_events.h"
#include "devlibs/sdk/core/sdk_wait_times.h"

namespace tessaly::sdk {

class SdkSession : public devlink::LinkNoticeSink {
 public:
  // Reads `record` during the call only.
  SdkSession(const DeviceLoginRecord& record, const SdkWaitTimes& times);

  // Starts the login; `self` is this session, kept alive by its thread, and
  // `handle` the one its events carry.
  bool Start(const std::shared_ptr<SdkSession>& self, DevLibHandle handle);
  // Opens the package and hands it to the session: false when the session
  // is not logged in, an upgrade runs, or the package cannot be opened.
  bool Upgrade(const char* packagePath);
  // No event of this session runs or starts once it returns.
  void Logout();

  void OnNotice(const devlink::LinkNotice& notice) override;

 private:
  static devlink::LinkTarget TargetOf(const DeviceLoginRecord& record, const SdkWaitTimes& times);
  static devlink::LinkLogin LoginOf(const DeviceLoginRecord& record);

  DevLibHandle handle_ = kNoDevLibHandle;
  void* const userData_;
  const DeviceEventProc event_;
  SdkEventMapper mapper_;
  devlink::LinkSession link_;
};

}  // namespace tessaly::sdk
