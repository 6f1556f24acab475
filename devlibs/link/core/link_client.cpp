// The client's states, the checks on what the device sends, and its time
// limits. Whatever the device sends, the session ends in a known state:
// a frame that does not fit its state or its length ends the link.
#include "devlibs/link/core/link_client.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tessaly::devlink {

namespace {

// Returned by NextDeadlineMs when no timer runs, so a caller waiting until the earliest deadline
// effectively waits forever.
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

// The status is a byte cast from the wire, so values outside the listed cases reach the final
// return and count as kRefused; kAccepted is turned into kProtocolError by the caller before it
// gets here.
LoginFailure FailureOf(LoginStatus status) {
  switch (status) {
    case LoginStatus::kAccepted: break;
    case LoginStatus::kWrongCredentials: return LoginFailure::kWrongCredentials;
    case LoginStatus::kBusy: return LoginFailure::kBusy;
    case LoginStatus::kUnsupported: return LoginFailure::kUnsupported;
    case LoginStatus::kRefused: break;
  }
  return LoginFailure::kRefused;
}

// Only called for answers other than kReady; kReady and any unlisted byte map to kRefused.
UpgradeFailure FailureOf(UpgradeAnswerStatus status) {
  switch (status) {
    case UpgradeAnswerStatus::kBusy: return UpgradeFailure::kBusy;
    case UpgradeAnswerStatus::kTooLarge: return UpgradeFailure::kTooLarge;
    case UpgradeAnswerStatus::kReady:
    case UpgradeAnswerStatus::kRefused: break;
  }
  return UpgradeFailure::kRefused;
}

// For kInstalled the value is still stored in the notice, but the notice kind is then
// kUpgradeFinished, so it is not read as a failure.
UpgradeFailure FailureOf(UpgradeResultStatus status) {
  switch (status) {
    case UpgradeResultStatus::kDamaged: return UpgradeFailure::kDamaged;
    case UpgradeResultStatus::kNotForThis: return UpgradeFailure::kNotForThisDevice;
    case UpgradeResultStatus::kInstalled:
    case UpgradeResultStatus::kFailed: break;
  }
  return UpgradeFailure::kInstallFailed;
}

// A logout and any byte outside ByeReason both end as kClosed.
LinkEnd EndOf(std::uint8_t byeReason) {
  switch (static_cast<ByeReason>(byeReason)) {
    case ByeReason::kReboot: return LinkEnd::kReboot;
    case ByeReason::kShutdown: return LinkEnd::kShutdown;
    case ByeReason::kIdle: return LinkEnd::kDeviceIdle;
    case ByeReason::kProtocolError: return LinkEnd::kProtocolError;
    case ByeReason::kLogout: break;
  }
  return LinkEnd::kClosed;
}

// Every field other than kind keeps LinkNotice's defaults, so each caller sets only the field its
// kind uses.
LinkNotice NoticeOf(NoticeKind kind) {
  LinkNotice notice;
  notice.kind = kind;
  return notice;
}

// A type alternative of a variant, for the dispatch below.
template <typename T, typename Variant>
const T* As(const Variant& v) {
  // Null when the variant holds another alternative, which lets the handlers below test and bind
  // in one condition.
  return std::get_if<T>(&v);
}

}  // namespace

// dialect_ and hmac_ are references, so both objects must outlive the client; times are copied.
LinkClient::LinkClient(const LinkDialect& dialect, const LinkTimes& times, HmacSha256& hmac)
    : dialect_(dialect), times_(times), hmac_(hmac) {}

void LinkClient::Start(const std::string& userName, const std::string& password, std::uint8_t helloFlags,
                       const Nonce& clientNonce, std::uint64_t nowMs) {
  // Only the first call after construction takes effect; later calls change nothing.
  if (state_ != State::kIdle) return;
  userName_ = userName;
  password_ = password;
  clientNonce_ = clientNonce;
  output_.Append(EncodeHello(dialect_, helloFlags, clientNonce));
  state_ = State::kAwaitChallenge;
  // Example: Start at 1000 with answerMs 10000 means a Tick at 11000 or later without a Challenge
  // ends the login with kNoAnswer.
  answerDeadlineMs_ = nowMs + times_.answerMs;
  lastSentMs_ = lastReceivedMs_ = nowMs;
}

void LinkClient::ConnectFailed() {
  // Only before Start; once the Hello is queued, a broken connection is reported through
  // ConnectionClosed instead.
  if (state_ == State::kIdle) EndLogin(LoginFailure::kUnreachable);
}

void LinkClient::Receive(const std::uint8_t* data, std::size_t size, std::uint64_t nowMs) {
  // An empty read does not refresh lastReceivedMs_, so it cannot hold off the silence limit.
  if (state_ == State::kIdle || state_ == State::kEnded || size == 0) return;
  lastReceivedMs_ = nowMs;
  // Package bytes keep their own, larger, limit in the other direction only.
  reader_.Add(data, size);
  Frame frame;
  // Drains every complete frame already buffered, but stops as soon as a handler ends the session,
  // so frames after a Bye or a protocol error are never handled.
  for (;;) {
    const FrameReader::Next next = reader_.Take(frame);
    if (next == FrameReader::Next::kNeedMore) return;
    // The reader was built with kMaxControlPayload, so any frame above it ends the link before its
    // type is looked at.
    if (next == FrameReader::Next::kTooLarge) {
      Lose(LinkEnd::kProtocolError);
      return;
    }
    Handle(frame, nowMs);
    if (state_ == State::kEnded) return;
  }
}

// During the handshake this becomes a refused login (kClosed); in kIdle or kEnded it does nothing.
void LinkClient::ConnectionClosed() { Lose(LinkEnd::kClosed); }

void LinkClient::Handle(const Frame& frame, std::uint64_t nowMs) {
  DeviceMessage message = DecodeDeviceFrame(frame);
  if (As<Malformed>(message)) {
    Lose(LinkEnd::kProtocolError);
    return;
  }
  // Server messages belong to one dialect; the other treats them as
  // unknown frames, which every version skips.
  if (!dialect_.serverMessages && (As<ServerInfo>(message) || As<ServerEvent>(message))) return;
  // KeepAlives matter only through lastReceivedMs_, which Receive has already updated.
  if (As<UnknownFrame>(message) || As<KeepAliveMessage>(message)) return;
  if (state_ == State::kAwaitChallenge || state_ == State::kAwaitLoginResult) {
    HandleHandshake(message, nowMs);
  } else {
    HandleLoggedIn(message, nowMs);
  }
}

void LinkClient::HandleHandshake(const DeviceMessage& message, std::uint64_t nowMs) {
  // A Challenge is taken only while awaiting one; a second Challenge in kAwaitLoginResult matches
  // none of the branches and ends the login as a protocol error.
  if (const auto* challenge = As<ChallengeMessage>(message); challenge && state_ == State::kAwaitChallenge) {
    Answer(*challenge, nowMs);
  } else if (const auto* result = As<LoginResultMessage>(message)) {
    // A device may refuse before its challenge (busy, unsupported Hello).
    const auto status = static_cast<LoginStatus>(result->status);
    // kAccepted while still awaiting the Challenge means acceptance without any proof, which ends
    // the login as a protocol error.
    if (status == LoginStatus::kAccepted && state_ == State::kAwaitLoginResult) {
      state_ = State::kReady;
      Notify(NoticeOf(NoticeKind::kLoginAccepted));
    } else {
      EndLogin(status == LoginStatus::kAccepted ? LoginFailure::kProtocolError : FailureOf(status));
    }
  } else if (As<ByeMessage>(message)) {
    EndLogin(LoginFailure::kClosed);
  } else {
    EndLogin(LoginFailure::kProtocolError);
  }
}

void LinkClient::Answer(const ChallengeMessage& challenge, std::uint64_t nowMs) {
  // Checked before the proof is made, so a device speaking another version never receives a proof.
  if (challenge.version != kProtocolVersion) {
    EndLogin(LoginFailure::kUnsupported);
    return;
  }
  Proof proof{};
  const bool made = MakeLoginProof(hmac_, dialect_.authLabel, password_, challenge.deviceNonce, clientNonce_,
                                   userName_, proof);
  // Wiped whether or not the proof was made; clear alone leaves the characters in the string's
  // storage, so they are overwritten with zeros first.
  std::fill(password_.begin(), password_.end(), '\0');
  password_.clear();
  std::vector<std::uint8_t> login;
  // The Login frame is built in a local vector, so nothing reaches the output when the proof or
  // the frame fails.
  if (!made || !AppendLogin(login, userName_, proof)) {
    EndLogin(LoginFailure::kLocal);
    return;
  }
  output_.Append(login);
  state_ = State::kAwaitLoginResult;
  // The deadline restarts, so the device gets a full answerMs for its LoginResult.
  answerDeadlineMs_ = nowMs + times_.answerMs;
}

void LinkClient::HandleLoggedIn(const DeviceMessage& message, std::uint64_t nowMs) {
  if (const auto* bye = As<ByeMessage>(message)) {
    Lose(EndOf(bye->reason));
  } else if (const auto* info = As<ServerInfo>(message)) {
    LinkNotice notice = NoticeOf(NoticeKind::kServerInfo);
    notice.info = *info;
    Notify(std::move(notice));
  } else if (const auto* event = As<ServerEvent>(message)) {
    LinkNotice notice = NoticeOf(NoticeKind::kServerEvent);
    notice.event = *event;
    Notify(std::move(notice));
  } else if (As<ChallengeMessage>(message) || As<LoginResultMessage>(message)) {
    Lose(LinkEnd::kProtocolError);
  } else if (state_ != State::kReady) {
    HandleUpgrade(message, nowMs);
  }
  // In kReady, upgrade messages are left over from an upgrade given up here
  // (the device sent them before it read the abort): ignored.
}

void LinkClient::HandleUpgrade(const DeviceMessage& message, std::uint64_t nowMs) {
  if (const auto* answer = As<UpgradeAnswerMessage>(message)) {
    // An answer is valid only directly after RequestUpgrade. A refusal returns to kReady and the
    // session goes on.
    if (state_ != State::kAwaitUpgradeAnswer) {
      Lose(LinkEnd::kProtocolError);
    } else if (static_cast<UpgradeAnswerStatus>(answer->status) == UpgradeAnswerStatus::kReady) {
      state_ = State::kSending;
      // Starts the acknowledgement clock that Tick compares against answerMs.
      lastAdvanceMs_ = nowMs;
      Notify(NoticeOf(NoticeKind::kUpgradeAccepted));
    } else {
      state_ = State::kReady;
      LinkNotice notice = NoticeOf(NoticeKind::kUpgradeRefused);
      notice.upgradeFailure = FailureOf(static_cast<UpgradeAnswerStatus>(answer->status));
      Notify(std::move(notice));
    }
  } else if (!Transferring()) {
    // Acknowledgements or results before the device took the package.
    Lose(LinkEnd::kProtocolError);
  } else if (const auto* received = As<ReceivedMessage>(message)) {
    // Acknowledgements may only grow and never exceed what was sent. Example: with sent_ 8192 and
    // acknowledged_ 4096, 3000 or 9000 end the link, 4096 is ignored, and 6000 gives a progress
    // notice of 6000 of packageSize_.
    if (received->bytes < acknowledged_ || received->bytes > sent_) {
      Lose(LinkEnd::kProtocolError);
    } else if (received->bytes > acknowledged_) {
      acknowledged_ = received->bytes;
      lastAdvanceMs_ = nowMs;
      LinkNotice notice = NoticeOf(NoticeKind::kTransferProgress);
      notice.done = acknowledged_;
      notice.total = packageSize_;
      Notify(std::move(notice));
    }
  } else if (const auto* progress = As<InstallProgressMessage>(message)) {
    // Progress changes no state and no timer; only Received moves lastAdvanceMs_.
    LinkNotice notice = NoticeOf(NoticeKind::kInstallProgress);
    notice.percent = progress->percent;
    Notify(std::move(notice));
  } else if (const auto* result = As<UpgradeResultMessage>(message)) {
    // Accepted in kSending as well, so a device may give its result before every byte has been
    // sent; the client then returns to kReady.
    const auto status = static_cast<UpgradeResultStatus>(result->status);
    EndUpgrade(status == UpgradeResultStatus::kInstalled, FailureOf(status));
  }
}

void LinkClient::EndLogin(LoginFailure failure) {
  LinkNotice notice = NoticeOf(NoticeKind::kLoginRefused);
  notice.loginFailure = failure;
  Notify(std::move(notice));
  // The notice is queued before the state changes, and the output is cleared so a queued Hello or
  // Login is not sent.
  state_ = State::kEnded;
  output_.Clear();
}

void LinkClient::EndUpgrade(bool installed, UpgradeFailure failure) {
  // The output is left as it is, which lets PackageUnreadable queue its abort first and still have
  // it sent.
  state_ = State::kReady;
  LinkNotice notice = NoticeOf(installed ? NoticeKind::kUpgradeFinished : NoticeKind::kUpgradeFailed);
  notice.upgradeFailure = failure;
  Notify(std::move(notice));
}

void LinkClient::Lose(LinkEnd end) {
  // During the handshake only a protocol error is kept apart; every other end is reported as
  // kClosed in a refused-login notice, with no kLinkLost.
  switch (state_) {
    case State::kIdle:
    case State::kEnded: return;
    case State::kAwaitChallenge:
    case State::kAwaitLoginResult:
      EndLogin(end == LinkEnd::kProtocolError ? LoginFailure::kProtocolError : LoginFailure::kClosed);
      return;
    default: break;
  }
  // Checked before the state changes. EndUpgrade sets kReady, so the kUpgradeFailed notice comes
  // before kLinkLost, and kEnded is set last.
  if (Transferring()) {
    EndUpgrade(false, end == LinkEnd::kStalled ? UpgradeFailure::kStalled : UpgradeFailure::kLinkLost);
  }
  LinkNotice notice = NoticeOf(NoticeKind::kLinkLost);
  notice.linkEnd = end;
  Notify(std::move(notice));
  state_ = State::kEnded;
  output_.Clear();
}

void LinkClient::Tick(std::uint64_t nowMs) {
  switch (state_) {
    case State::kIdle:
    case State::kEnded: return;
    case State::kAwaitChallenge:
    case State::kAwaitLoginResult:
      if (nowMs >= answerDeadlineMs_) EndLogin(LoginFailure::kNoAnswer);
      return;
    default: break;
  }
  // Unsigned differences, so nowMs must never be smaller than the stored times; a smaller value
  // would wrap to a huge gap and end the link at once.
  if (nowMs - lastReceivedMs_ >= times_.silenceLimitMs) {
    Lose(LinkEnd::kSilent);
    return;
  }
  if (state_ == State::kAwaitUpgradeAnswer && nowMs >= answerDeadlineMs_) {
    Lose(LinkEnd::kNoAnswer);
    return;
  }
  if (Transferring()) {
    // While the client still owes bytes (acknowledged_ == sent_ < packageSize_), neither limit
    // runs. Once every byte is acknowledged, the device gets installLimitMs for its result.
    const bool waitingForBytes = acknowledged_ < sent_;
    const bool waitingForResult = acknowledged_ == packageSize_;
    if ((waitingForBytes && nowMs - lastAdvanceMs_ >= times_.answerMs) ||
        (waitingForResult && nowMs - lastAdvanceMs_ >= times_.installLimitMs)) {
      Lose(LinkEnd::kStalled);
      return;
    }
  }
  // Only with an empty output, since any queued bytes refresh lastSentMs_ when sent. Example:
  // lastSentMs_ 2000 with keepAliveMs 1000 queues a KeepAlive at a Tick at 3000.
  if (OutputSize() == 0 && nowMs - lastSentMs_ >= times_.keepAliveMs) {
    output_.Add([&](auto& frame) { AppendClientKeepAlive(frame); });
  }
}

std::uint64_t LinkClient::NextDeadlineMs() const {
  switch (state_) {
    case State::kIdle:
    case State::kEnded: return kNever;
    case State::kAwaitChallenge:
    case State::kAwaitLoginResult: return answerDeadlineMs_;
    default: break;
  }
  // Mirrors Tick's checks and returns the earliest. Example: lastReceivedMs_ 5000 with
  // silenceLimitMs 5000 gives 10000, and lastSentMs_ 9500 with keepAliveMs 1000 gives 10500, so
  // the result is 10000.
  std::uint64_t next = lastReceivedMs_ + times_.silenceLimitMs;
  if (OutputSize() == 0) next = std::min(next, lastSentMs_ + times_.keepAliveMs);
  if (state_ == State::kAwaitUpgradeAnswer) next = std::min(next, answerDeadlineMs_);
  if (Transferring() && acknowledged_ < sent_) next = std::min(next, lastAdvanceMs_ + times_.answerMs);
  if (Transferring() && acknowledged_ == packageSize_)
    next = std::min(next, lastAdvanceMs_ + times_.installLimitMs);
  return next;
}

bool LinkClient::RequestUpgrade(std::uint64_t packageSize, std::uint64_t nowMs) {
  if (state_ != State::kReady || packageSize == 0) return false;
  output_.Add([&](auto& frame) { AppendUpgradeStart(frame, packageSize); });
  packageSize_ = packageSize;
  // The counters restart for each upgrade, so the acknowledgement checks in HandleUpgrade compare
  // against this package only.
  sent_ = acknowledged_ = 0;
  state_ = State::kAwaitUpgradeAnswer;
  answerDeadlineMs_ = nowMs + times_.answerMs;
  return true;
}

std::size_t LinkClient::PackageBytesWanted() const {
  // Nothing while kOutputLowWater bytes or more wait. Otherwise the amount is one Data frame's
  // payload at most, capped by what remains of the package.
  if (state_ != State::kSending || OutputSize() >= kOutputLowWater) return 0;
  return static_cast<std::size_t>(std::min<std::uint64_t>(kMaxDataPayload, packageSize_ - sent_));
}

void LinkClient::AddPackageBytes(const std::uint8_t* bytes, std::size_t size) {
  // Bytes beyond the wanted count are not taken, so the caller must offer them again later.
  size = std::min(size, PackageBytesWanted());
  if (std::uint8_t* room = size != 0 ? ReservePackageBytes() : nullptr) {
    std::memcpy(room, bytes, size);
    CommitPackageBytes(size);
  }
}

std::uint8_t* LinkClient::ReservePackageBytes() {
  // The reservation is recorded so Commit knows how much room to give back; one Data frame header
  // is left in front of the payload.
  reserved_ = PackageBytesWanted();
  if (reserved_ == 0) return nullptr;
  return output_.Extend(kFrameHeaderSize + reserved_) + kFrameHeaderSize;
}

void LinkClient::CommitPackageBytes(std::size_t size) {
  if (reserved_ == 0) return;
  // No other bytes may be added to the output between Reserve and Commit, because Tail finds the
  // frame by counting back from the end.
  size = std::min(size, reserved_);
  if (size == 0) {
    // A count of 0 gives back the whole reservation, header included, so no empty Data frame is
    // queued.
    output_.Shrink(kFrameHeaderSize + reserved_);
    reserved_ = 0;
    return;
  }
  // Example: 4000 bytes reserved and 1500 written gives back 2500, and the header is written over
  // the kFrameHeaderSize bytes in front of those 1500.
  output_.Shrink(reserved_ - size);
  reserved_ = 0;
  // The frame's header, written now that its length is known.
  WriteFrameHeader(output_.Tail(kFrameHeaderSize + size), static_cast<std::uint16_t>(ClientFrame::kData), size);
  sent_ += size;
  // After the last byte PackageBytesWanted returns 0, and Tick waits for the acknowledgements and
  // then the result.
  if (sent_ == packageSize_) state_ = State::kConfirming;
}

void LinkClient::PackageUnreadable() {
  // Only while bytes still flow; in kConfirming every byte is already sent, so nothing is given
  // up.
  if (state_ != State::kSending) return;
  // The abort is queued behind any Data frames already waiting, so the device reads it after them.
  output_.Add([&](auto& frame) { AppendUpgradeAbort(frame); });
  EndUpgrade(false, UpgradeFailure::kPackageUnreadable);
}

void LinkClient::Logout() {
  if (state_ == State::kEnded) return;
  const bool loggedIn = LoggedIn();
  // The state is set first, so Receive, Tick and Lose ignore everything from now on and no notice
  // follows.
  state_ = State::kEnded;
  // A Bye goes out only when it would be first in the queue; with frames still waiting, or before
  // the login, the output is dropped and nothing more is sent.
  if (loggedIn && OutputSize() == 0) {
    output_.Add([&](auto& frame) { AppendClientBye(frame, ByeReason::kLogout); });
  } else {
    output_.Clear();
  }
}

void LinkClient::OutputSent(std::size_t size, std::uint64_t nowMs) {
  output_.Consume(size);
  // Only real progress counts for the keep-alive timer; Consume clamps a count larger than the
  // queue.
  if (size != 0) lastSentMs_ = nowMs;
}

std::vector<LinkNotice> LinkClient::TakeNotices() {
  std::vector<LinkNotice> taken;
  // Hands over the notices in the order they were raised and leaves the client's list empty.
  taken.swap(notices_);
  return taken;
}

}  // namespace tessaly::devlink
