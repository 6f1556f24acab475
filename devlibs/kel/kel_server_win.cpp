// The KEL server's waits and callbacks over its link session. Callbacks are
// called with no lock held, so they may call KELNET_GetServerInfo.
#include "devlibs/kel/kel_server_win.h"

#include <algorithm>
#include <cstring>

#include "devlibs/common/ansi_text_win.h"
#include "devlibs/link/session_thread_win.h"

namespace tessaly::kel {

namespace {

// KelResult is cast straight to the exported codes, so each value must match kel_client.h.
static_assert(static_cast<std::int32_t>(KelResult::kUnavailable) == kKelErrorUnavailable &&
                  static_cast<std::int32_t>(KelResult::kBadArgument) == kKelErrorArgument &&
                  static_cast<std::int32_t>(KelResult::kUnreachable) == kKelErrorUnreachable &&
                  static_cast<std::int32_t>(KelResult::kLoginRefused) == kKelErrorLogin &&
                  static_cast<std::int32_t>(KelResult::kNoServer) == kKelErrorNoServer &&
                  static_cast<std::int32_t>(KelResult::kBadPackage) == kKelErrorPackage &&
                  static_cast<std::int32_t>(KelResult::kPathTooLong) == kKelErrorPathTooLong &&
                  static_cast<std::int32_t>(KelResult::kBusy) == kKelErrorBusy &&
                  static_cast<std::int32_t>(KelResult::kRefused) == kKelErrorRefused &&
                  static_cast<std::int32_t>(KelResult::kNoAnswer) == kKelErrorNoAnswer &&
                  static_cast<std::int32_t>(KelResult::kProtocol) == kKelErrorProtocol &&
                  static_cast<std::int32_t>(KelResult::kUpdateFailed) == kKelErrorUpdateFailed,
              "the portable result codes are kel_client.h's");
// KelMessageFor passes the device's event codes through as message numbers, so they must equal the
// exported ones.
static_assert(::kKelMessageConnectionLost == kKelMessageConnectionLost &&
                  kKelMessageStateChanged == static_cast<std::int32_t>(devlink::ServerEventCode::kStateChanged) &&
                  kKelMessageRestarting == static_cast<std::int32_t>(devlink::ServerEventCode::kRebooting) &&
                  kKelMessageNotice == static_cast<std::int32_t>(devlink::ServerEventCode::kNotice),
              "the message numbers are the device's event codes and the library's own");
static_assert(devlink::kMaxPackagePathChars == kKelMaxPackagePath, "the package path limit");

// nState when the connection is gone.
constexpr std::int32_t kStateLost = -1;
// Room for an event text in ANSI: at most two bytes per UTF-8 byte's
// character, plus the terminator.
constexpr std::size_t kEventTextBytes = 2 * devlink::kMaxEventText + 1;

// How a refused login ends Open: wrong credentials and refusal are both kLoginRefused, a local
// failure is kBadArgument, and any failure not listed is kProtocol.
KelResult LoginResult(devlink::LoginFailure failure) {
  switch (failure) {
    case devlink::LoginFailure::kUnreachable: return KelResult::kUnreachable;
    case devlink::LoginFailure::kWrongCredentials:
    case devlink::LoginFailure::kRefused: return KelResult::kLoginRefused;
    case devlink::LoginFailure::kNoAnswer: return KelResult::kNoAnswer;
    case devlink::LoginFailure::kLocal: return KelResult::kBadArgument;
    default: return KelResult::kProtocol;
  }
}

}  // namespace

// The session uses the KEL dialect, waits kKelAnswerMs for each answer and reports to this
// object's OnNotice.
KelServer::KelServer(devlink::LinkTarget target, devlink::LinkLogin login)
    : link_(devlink::KelDialect(), [] {
        devlink::LinkTimes times;
        times.answerMs = kKelAnswerMs;
        return times;
      }(), std::move(target), std::move(login), *this) {}

// Stopped in the body, before any member is destroyed, because the session's notices reach the
// members through OnNotice.
KelServer::~KelServer() { link_.Stop(); }

KelResult KelServer::Open(const std::shared_ptr<KelServer>& self, DevLibHandle handle) {
  // Set before the session starts, so every callback carries it.
  handle_ = handle;
  if (!winsock_.started() || opened_.get() == nullptr || answered_.get() == nullptr || !link_.Start(self))
    return KelResult::kUnavailable;
  // OnNotice sets opened_ on a refused login, on the first server information and on losing the
  // link; otherwise the wait ends after kKelOpenLimitMs.
  const bool answered = devlink::WaitServingSentMessages(opened_.get(), kKelOpenLimitMs);
  std::lock_guard<std::mutex> guard(lock_);
  if (!answered) return KelResult::kNoAnswer;
  if (login_ == Answer::kYes) return KelResult::kOk;
  // A link lost before any login answer is kProtocol; a refusal maps through LoginResult.
  return login_ == Answer::kLost ? KelResult::kProtocol : LoginResult(loginFailure_);
}

KelResult KelServer::RegisterMessages(KelServerMessageProc callback, void* user) {
  // Only once logged in; Message reads the pair under the lock, so a change applies from the next
  // message on.
  if (!link_.LoggedIn()) return KelResult::kNoServer;
  std::lock_guard<std::mutex> guard(lock_);
  messages_ = callback;
  messagesUser_ = user;
  return KelResult::kOk;
}

KelResult KelServer::FillInfo(KelServerInfo& info) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!hasInfo_) return KelResult::kNoServer;
  // Built in a local record and copied out at the end, so a failure leaves the caller's record as
  // it was.
  KelServerInfo filled{};
  filled.nSize = kKelServerInfoSize;
  // Each UTF-8 text is converted to ANSI and fitted into its fixed field.
  devlibs::Utf8ToAnsiField(info_.model, filled.szModel, sizeof filled.szModel);
  devlibs::Utf8ToAnsiField(info_.firmware, filled.szFirmware, sizeof filled.szFirmware);
  devlibs::Utf8ToAnsiField(info_.serial, filled.szSerial, sizeof filled.szSerial);
  devlibs::Utf8ToAnsiField(info_.name, filled.szName, sizeof filled.szName);
  std::memcpy(filled.byMac, info_.mac.data(), sizeof filled.byMac);
  filled.nState = state_;
  filled.nChannels = static_cast<std::int32_t>(info_.channels);
  // The last percent mapped, kept after the update ends.
  filled.nUpdatePercent = updatePercent_;
  filled.nProtocolVersion = devlink::kProtocolVersion;
  info = filled;
  return KelResult::kOk;
}

KelResult KelServer::Update(const char* packagePath, KelUpdateProgressProc callback, void* user) {
  std::unique_ptr<devlink::PackageFile> package;
  // The package is opened and read before taking the lock; path and file problems start no update.
  switch (devlink::PackageFile::Open(packagePath, package)) {
    case devlink::PackageOpen::kOpened: break;
    case devlink::PackageOpen::kBadPath: return KelResult::kBadArgument;
    case devlink::PackageOpen::kTooLong: return KelResult::kPathTooLong;
    case devlink::PackageOpen::kUnreadable:
    case devlink::PackageOpen::kEmpty: return KelResult::kBadPackage;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    // One update at a time: updating_ is set here, before BeginUpgrade, so a second caller gets
    // kBusy at once.
    if (updating_) return KelResult::kBusy;
    // The callback is in place before the session can report anything.
    updating_ = true;
    progress_ = callback;
    progressUser_ = user;
    // An earlier update's answer must not end this wait, so both the answer and its event start
    // over.
    update_ = Answer::kNone;
    ResetEvent(answered_.get());
  }
  const devlink::LinkSession::UpgradeStart start = link_.BeginUpgrade(std::move(package));
  if (start != devlink::LinkSession::UpgradeStart::kStarted) {
    std::lock_guard<std::mutex> guard(lock_);
    // Not started, so the next update may be tried; the session's own kBusy stays kBusy, and
    // anything else is kNoServer.
    updating_ = false;
    return start == devlink::LinkSession::UpgradeStart::kBusy ? KelResult::kBusy : KelResult::kNoServer;
  }
  // The session itself gives up after kKelAnswerMs; the extra second lets
  // its notice arrive.
  const bool answered = devlink::WaitServingSentMessages(answered_.get(), kKelAnswerMs + 1000);
  std::lock_guard<std::mutex> guard(lock_);
  if (!answered) {
    // Reported as not started, so a late answer must report nothing.
    progress_ = nullptr;
    return KelResult::kNoAnswer;
  }
  // The link was lost before the device answered.
  if (update_ == Answer::kLost) return KelResult::kNoAnswer;
  return update_ == Answer::kYes ? KelResult::kOk : RefusalResult(updateFailure_);
}

void KelServer::Close() { link_.Stop(); }

// State changes under the lock first; callbacks run afterwards, with the lock released.
void KelServer::OnNotice(const devlink::LinkNotice& notice) {
  using devlink::NoticeKind;
  {
    std::lock_guard<std::mutex> guard(lock_);
    switch (notice.kind) {
      case NoticeKind::kLoginRefused:
        login_ = Answer::kNo;
        loginFailure_ = notice.loginFailure;
        // Refusal decides the login and wakes Open.
        SetEvent(opened_.get());
        break;
      case NoticeKind::kServerInfo:
        info_ = notice.info;
        state_ = static_cast<std::int32_t>(notice.info.state);
        // The login counts once the device has told who it is.
        if (!hasInfo_ && login_ == Answer::kNone) login_ = Answer::kYes;
        // From here on FillInfo answers with this information.
        hasInfo_ = true;
        SetEvent(opened_.get());
        break;
      // Wakes Update with kOk; the percent starts over for KELNET_GetServerInfo.
      case NoticeKind::kUpgradeAccepted:
        update_ = Answer::kYes;
        updatePercent_ = 0;
        SetEvent(answered_.get());
        break;
      case NoticeKind::kUpgradeRefused:
        update_ = Answer::kNo;
        updateFailure_ = notice.upgradeFailure;
        // A refused update frees the slot for the next one.
        updating_ = false;
        SetEvent(answered_.get());
        break;
      case NoticeKind::kUpgradeFinished:
      // Either end lets a new update start.
      case NoticeKind::kUpgradeFailed: updating_ = false; break;
      case NoticeKind::kLinkLost:
        state_ = kStateLost;
        updating_ = false;
        // Loss settles whichever wait is still undecided, so Open and Update return at once
        // instead of at their time limit; answers already given stay.
        if (login_ == Answer::kNone) login_ = Answer::kLost;
        if (update_ == Answer::kNone) update_ = Answer::kLost;
        SetEvent(opened_.get());
        SetEvent(answered_.get());
        break;
      default: break;
    }
  }
  // mapper_ is used only here, on the session thread, so it needs no lock.
  for (const KelProgressCall& call : mapper_.Map(notice)) Progress(call);
  if (const std::optional<KelMessageCall> message = KelMessageFor(notice)) Message(*message);
}

void KelServer::Progress(const KelProgressCall& call) {
  KelUpdateProgressProc callback;
  void* user;
  {
    // Callback and user are copied under the lock and called after it is released, so the callback
    // may call KELNET_GetServerInfo, which takes the same lock.
    std::lock_guard<std::mutex> guard(lock_);
    // Updated even with no callback, so KELNET_GetServerInfo shows the percent.
    updatePercent_ = call.percent;
    callback = progress_;
    user = progressUser_;
  }
  // Null before any update, or after Update gave up waiting, so a late acceptance reports nothing.
  if (callback == nullptr) return;
  KelProgress progress{};
  progress.nResult = call.result;
  progress.nPhase = static_cast<std::int32_t>(call.phase);
  progress.nPercent = call.percent;
  progress.nEnded = call.ended ? 1 : 0;
  try {
    callback(handle_, &progress, user);
  } catch (...) {
    // Foreign code; nothing unwinds into the library.
  }
}

void KelServer::Message(const KelMessageCall& call) {
  KelServerMessageProc callback;
  void* user;
  {
    // Copied under the lock for the same reason as in Progress.
    std::lock_guard<std::mutex> guard(lock_);
    callback = messages_;
    user = messagesUser_;
  }
  if (callback == nullptr) return;
  char text[kEventTextBytes];
  devlibs::Utf8ToAnsiField(call.text, text, sizeof text);
  try {
    // An empty text reaches the program as a null `data`, not as an empty string.
    callback(handle_, call.message, call.param1, call.param2, call.text.empty() ? nullptr : text, user);
  } catch (...) {
    // Foreign code; nothing unwinds into the library.
  }
}

}  // namespace tessaly::kel
