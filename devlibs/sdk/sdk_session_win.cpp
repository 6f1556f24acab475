// The login record's fields to a link session, and notices to events.
#include "devlibs/sdk/sdk_session_win.h"

#include "devlibs/common/ansi_text_win.h"

namespace tessaly::sdk {

namespace {

// The device's HTTP port when the record names none that can be.
constexpr int kDefaultPort = 80;

// sdk_events.h cannot include devlib_types.h, so this compile-time check is what keeps the two
// sets of codes equal.
static_assert(static_cast<std::int32_t>(SdkEvent::kDisconnected) ==
                  static_cast<std::int32_t>(DeviceEvent::Disconnected) &&
              static_cast<std::int32_t>(SdkEvent::kUpgradeProgress) ==
                  static_cast<std::int32_t>(DeviceEvent::UpgradeProgress) &&
              static_cast<std::int32_t>(SdkEvent::kUpgradeFinished) ==
                  static_cast<std::int32_t>(DeviceEvent::UpgradeFinished) &&
              static_cast<std::int32_t>(SdkEvent::kUpgradeFailed) ==
                  static_cast<std::int32_t>(DeviceEvent::UpgradeFailed) &&
              static_cast<std::int32_t>(SdkEvent::kLoginAccepted) ==
                  static_cast<std::int32_t>(DeviceEvent::LoginAccepted) &&
              static_cast<std::int32_t>(SdkEvent::kLoginRefused) ==
                  static_cast<std::int32_t>(DeviceEvent::LoginRefused),
              "the portable event codes are DeviceEvent's");

}  // namespace

devlink::LinkTarget SdkSession::TargetOf(const DeviceLoginRecord& record, const SdkWaitTimes& times) {
  devlink::LinkTarget target;
  // Passing the field's size bounds the read to the fixed field even when it holds no zero byte.
  target.address = devlibs::AnsiFieldToUtf8(record.szAddress, sizeof record.szAddress);
  // Ports outside 1 to 65535 fall back to 80, e.g. 0 gives 80 and 8080 is kept.
  target.port = record.nPort >= 1 && record.nPort <= 65535 ? record.nPort : kDefaultPort;
  target.connectMs = times.connectMs;
  target.connectRetries = times.connectRetries;
  return target;
}

devlink::LinkLogin SdkSession::LoginOf(const DeviceLoginRecord& record) {
  devlink::LinkLogin login;
  login.userName = devlibs::AnsiFieldToUtf8(record.szUserName, sizeof record.szUserName);
  login.password = devlibs::AnsiFieldToUtf8(record.szPassword, sizeof record.szPassword);
  // Byte 207: 1 for the devices that report their installation (type codes
  // 800 to 899 in the program); they are asked to.
  login.helloFlags = record.byLoginFlag != 0 ? devlink::kHelloInstallReports : 0;
  return login;
}

// The mapper gets the same flag as helloFlags in LoginOf, so the progress scale matches what the
// device was asked to report.
SdkSession::SdkSession(const DeviceLoginRecord& record, const SdkWaitTimes& times)
    : userData_(record.pUserData),
      event_(record.pfnEvent),
      mapper_(record.byLoginFlag != 0),
      link_(devlink::SdkDialect(), [&] {
        // Only the answer wait comes from the SDK times; the other fields of LinkTimes keep their
        // defaults.
        devlink::LinkTimes linkTimes;
        linkTimes.answerMs = times.answerMs;
        return linkTimes;
      }(), TargetOf(record, times), LoginOf(record), *this) {}

bool SdkSession::Start(const std::shared_ptr<SdkSession>& self, DevLibHandle handle) {
  // handle_ is set before the link starts so that even the first notice carries the real handle.
  handle_ = handle;
  return link_.Start(self);
}

bool SdkSession::Upgrade(const char* packagePath) {
  // Fails before the package file is opened when the login has not been accepted.
  if (!link_.LoggedIn()) return false;
  std::unique_ptr<devlink::PackageFile> package;
  // Any open result other than kOpened fails the upgrade.
  if (devlink::PackageFile::Open(packagePath, package) != devlink::PackageOpen::kOpened) return false;
  // Ownership of the open package moves to the link session; any start result other than kStarted,
  // such as an upgrade already running, returns false.
  return link_.BeginUpgrade(std::move(package)) == devlink::LinkSession::UpgradeStart::kStarted;
}

void SdkSession::Logout() { link_.Stop(); }

void SdkSession::OnNotice(const devlink::LinkNotice& notice) {
  // Without a callback the notices are dropped before mapping.
  if (event_ == nullptr) return;
  for (const SdkEventCall& call : mapper_.Map(notice)) {
    // The percent is copied into a local so that the callback gets a pointer valid for the call;
    // events other than progress get a null pointer.
    std::int32_t percent = call.percent;
    void* data = call.code == SdkEvent::kUpgradeProgress ? &percent : nullptr;
    try {
      event_(handle_, static_cast<std::int32_t>(call.code), data, userData_);
    } catch (...) {
      // Foreign code; nothing unwinds into the library.
    }
  }
}

}  // namespace tessaly::sdk
