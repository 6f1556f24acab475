// The device's states and its misbehaviours. A session that breaks the
// protocol is told so (Bye, protocol error) and closed.
#include "sim/link_device.h"

#include <algorithm>
#include <cstring>
#include <variant>

#include "core/byte_io.h"
#include "sim/device.h"

namespace tessaly::sim {

using namespace devlink;

namespace {

std::uint32_t Bit(SessionMisbehaviour m) { return static_cast<std::uint32_t>(m); }

const char* DialectName(const LinkDialect& dialect) { return dialect.serverMessages ? "KEL" : "SDK"; }

}  // namespace

// All three clocks start at creation, so the handshake limit, the silence limit and the first
// keep-alive count from here.
LinkDevice::LinkDevice(const LinkDeviceProfile& profile, LinkDeviceShared& shared, HmacSha256& hmac,
                       RandomBytes& random, std::uint64_t nowMs)
    : profile_(profile),
      shared_(shared),
      hmac_(hmac),
      random_(random),
      startMs_(nowMs),
      lastSentMs_(nowMs),
      lastReceivedMs_(nowMs) {}

// Gives up this session's claim on the shared flag, so a session destroyed mid-upgrade does not
// leave the device busy for the others.
LinkDevice::~LinkDevice() { ReleaseUpgrade(); }

std::vector<std::string> LinkDevice::TakeLog() {
  std::vector<std::string> taken;
  taken.swap(log_);
  return taken;
}

void LinkDevice::End(LinkAction action) {
  state_ = State::kEnded;
  action_ = action;
  ReleaseUpgrade();
}

// The Bye is queued before End, and kClose closes only once that output is out.
void LinkDevice::ProtocolError(const std::string& what) {
  log_.push_back(std::string(DialectName(*profile_.dialect)) + " session: " + what + ", closing");
  output_.Add([&](auto& frame) { AppendDeviceBye(frame, ByeReason::kProtocolError); });
  End(LinkAction::kClose);
}

// Clears the shared flag only if this session set it, so a session answered Busy cannot free
// another session's upgrade.
void LinkDevice::ReleaseUpgrade() {
  if (ownsUpgrade_) shared_.upgrading = false;
  ownsUpgrade_ = false;
}

// Nothing is read after the end or while stalled. Any received bytes restart the silence clock
// that Tick checks.
void LinkDevice::Receive(const std::uint8_t* data, std::size_t size, std::uint64_t nowMs) {
  if (state_ == State::kEnded || action_ == LinkAction::kStall || size == 0) return;
  lastReceivedMs_ = nowMs;
  if (state_ == State::kAwaitHello) {
    // The Hello is read whole before any frame; what follows it in the same
    // bytes goes on to the frame reader.
    helloBytes_.insert(helloBytes_.end(), data, data + size);
    ReadHello(nowMs);
    return;
  }
  ReadFrames(data, size, nowMs);
}

// Each frame goes through up to three phases: the header is filled first. Then Data payload bytes
// pass straight to TakeData, while another frame's payload is gathered in payload_. The loop stops
// once the session ends or an action is set, and the remaining bytes are dropped.
void LinkDevice::ReadFrames(const std::uint8_t* data, std::size_t size, std::uint64_t nowMs) {
  const auto dataType = static_cast<std::uint16_t>(ClientFrame::kData);
  while (size > 0 && state_ != State::kEnded && action_ == LinkAction::kNone) {
    if (headerBytes_ < kFrameHeaderSize) {
      const std::size_t n = std::min(kFrameHeaderSize - headerBytes_, size);
      std::memcpy(header_ + headerBytes_, data, n);
      headerBytes_ += n;
      data += n;
      size -= n;
      if (headerBytes_ < kFrameHeaderSize) return;
      ByteReader header(header_, kFrameHeaderSize);
      const std::uint16_t type = header.u16be(0);
      const std::size_t length = header.u32be(4);
      // Data frames must carry 1 to kMaxDataPayload bytes; other frames may carry up to
      // kMaxControlPayload, zero included.
      if (type == dataType ? length == 0 || length > kMaxDataPayload : length > kMaxControlPayload) {
        ProtocolError("frame of type " + std::to_string(type) + " with " + std::to_string(length) + " bytes");
        return;
      }
      // Only one counter is non-zero: dataLeft_ for Data, payloadSize_ for the rest. A zero-length
      // control frame is complete at once and is handled by the check below in this same pass.
      dataLeft_ = type == dataType ? length : 0;
      payloadSize_ = type == dataType ? 0 : length;
      payload_.clear();
    } else if (dataLeft_ > 0) {
      const std::size_t n = std::min(dataLeft_, size);
      dataLeft_ -= n;
      data += n;
      size -= n;
      // Data after an abort or a result is left over: dropped.
      if (state_ == State::kReceiving) TakeData(n, nowMs);
      if (dataLeft_ == 0) headerBytes_ = 0;
      continue;
    } else {
      const std::size_t n = std::min(payloadSize_ - payload_.size(), size);
      payload_.insert(payload_.end(), data, data + n);
      data += n;
      size -= n;
    }
    // A frame is whole when its header is complete, no Data bytes are pending and the payload has
    // its announced size. headerBytes_ is reset before Handle, so the next byte starts a new
    // header.
    if (dataLeft_ == 0 && payload_.size() == payloadSize_ && headerBytes_ == kFrameHeaderSize) {
      ByteReader header(header_, kFrameHeaderSize);
      Frame frame;
      frame.type = header.u16be(0);
      frame.payload = payload_.data();
      frame.size = payload_.size();
      headerBytes_ = 0;
      if (frame.type != dataType) Handle(frame, nowMs);
    }
  }
}

// Hello bytes gather until the library reads a whole Hello. Stall-login sets kStall without
// ending, so Receive and Tick both return early and even the handshake limit never closes the
// session.
void LinkDevice::ReadHello(std::uint64_t nowMs) {
  std::size_t consumed = 0;
  switch (devlink::ReadHello(*profile_.dialect, helloBytes_.data(), helloBytes_.size(), hello_, consumed)) {
    case HelloRead::kNeedMore: return;
    case HelloRead::kNotThisProtocol:
      log_.push_back(std::string("not a ") + DialectName(*profile_.dialect) + " Hello, closing");
      End(LinkAction::kClose);
      return;
    case HelloRead::kComplete: break;
  }
  if (Misbehaves(Bit(SessionMisbehaviour::StallLogin))) {
    log_.push_back("stall-login: the Hello stays unanswered");
    action_ = LinkAction::kStall;
    return;
  }
  // A wrong version or a failing random source gets a LoginResult and a close, with no Challenge.
  if (hello_.version != kProtocolVersion) {
    output_.Add([&](auto& frame) { AppendLoginResult(frame, LoginStatus::kUnsupported); });
    End(LinkAction::kClose);
    return;
  }
  if (!random_.Fill(deviceNonce_.data(), deviceNonce_.size())) {
    output_.Add([&](auto& frame) { AppendLoginResult(frame, LoginStatus::kBusy); });
    End(LinkAction::kClose);
    return;
  }
  output_.Add([&](auto& frame) { AppendChallenge(frame, deviceNonce_); });
  // The state changes before the leftover bytes go back through Receive; otherwise Receive would
  // append them to helloBytes_ again. They are copied out first because helloBytes_ is cleared.
  state_ = State::kAwaitLogin;
  std::vector<std::uint8_t> rest(helloBytes_.begin() + static_cast<std::ptrdiff_t>(consumed), helloBytes_.end());
  helloBytes_.clear();
  if (!rest.empty()) Receive(rest.data(), rest.size(), nowMs);
}

// Malformed frames end the session, unknown frames and keep-alives are ignored, and Bye closes,
// all in any state. Before the login only a Login is allowed. After it, a second Login or any
// message not named below is a protocol error.
void LinkDevice::Handle(const Frame& frame, std::uint64_t nowMs) {
  const ClientMessage message = DecodeClientFrame(frame);
  if (std::holds_alternative<Malformed>(message)) {
    ProtocolError("malformed frame type " + std::to_string(frame.type));
  } else if (std::holds_alternative<UnknownFrame>(message) || std::holds_alternative<KeepAliveMessage>(message)) {
    return;
  } else if (std::holds_alternative<ByeMessage>(message)) {
    log_.push_back("client said goodbye");
    End(LinkAction::kClose);
  } else if (state_ == State::kAwaitLogin) {
    if (const auto* login = std::get_if<LoginMessage>(&message)) {
      CheckLogin(*login, nowMs);
    } else {
      ProtocolError("frame before the login");
    }
  } else if (const auto* start = std::get_if<UpgradeStartMessage>(&message)) {
    if (state_ != State::kReady) {
      ProtocolError("upgrade request during an upgrade");
    } else {
      StartUpgrade(start->packageSize, nowMs);
    }
  } else if (std::holds_alternative<UpgradeAbortMessage>(message)) {
    // An abort while ready or installing is ignored. After an abort, the rest of the current Data
    // frame is still read but dropped, as the state is no longer kReceiving.
    if (state_ == State::kReceiving) {
      log_.push_back("upgrade aborted by the client after " + std::to_string(received_) + " bytes");
      state_ = State::kReady;
      ReleaseUpgrade();
      SetServerState(ServerState::kIdle);
    }
  } else {
    ProtocolError("login frame after the login");
  }
}

// The expected proof is built from both nonces and the client's claimed name, and the name must
// also match the profile. RefuseLogin changes only a correct login, so wrong credentials stay
// kWrongCredentials.
void LinkDevice::CheckLogin(const LoginMessage& login, std::uint64_t nowMs) {
  Proof expected{};
  const bool made = MakeLoginProof(hmac_, profile_.dialect->authLabel, profile_.password, deviceNonce_,
                                   hello_.clientNonce, login.userName, expected);
  const bool matches = made && login.userName == profile_.userName && ProofsEqual(expected, login.proof);
  LoginStatus status = matches ? LoginStatus::kAccepted : LoginStatus::kWrongCredentials;
  if (matches && Misbehaves(Bit(SessionMisbehaviour::RefuseLogin))) status = LoginStatus::kRefused;
  output_.Add([&](auto& frame) { AppendLoginResult(frame, status); });
  if (status != LoginStatus::kAccepted) {
    log_.push_back(std::string(DialectName(*profile_.dialect)) + " login of \"" + login.userName + "\" refused" +
                   (matches ? " (refuse-login)" : ""));
    End(LinkAction::kClose);
    return;
  }
  log_.push_back(std::string(DialectName(*profile_.dialect)) + " login of \"" + login.userName + "\" accepted");
  state_ = State::kReady;
  // Who the device is, at once after the login (no event: nothing changed).
  if (profile_.dialect->serverMessages) {
    output_.Add([&](auto& frame) { AppendServerInfo(frame, profile_.info); });
  }
  // Stall wins over Drop. Drop only sets a time, and Tick resets the connection kDropAfterLoginMs
  // later, after the client has read its result.
  if (Misbehaves(Bit(SessionMisbehaviour::Stall))) {
    log_.push_back("stall: silent from now on");
    action_ = LinkAction::kStall;
  } else if (Misbehaves(Bit(SessionMisbehaviour::Drop))) {
    dropAtMs_ = nowMs + kDropAfterLoginMs;
  }
}

// DropOnUpgrade resets before any answer. Otherwise the first matching refusal wins:
// RefuseUpgrade, then Busy while another session holds the upgrade, then TooLarge. A size of
// exactly 1 << 32 is still taken, and a refused session stays ready.
void LinkDevice::StartUpgrade(std::uint64_t size, std::uint64_t nowMs) {
  if (Misbehaves(Bit(SessionMisbehaviour::DropOnUpgrade))) {
    log_.push_back("drop-on-upgrade: resetting the connection");
    End(LinkAction::kReset);
    return;
  }
  UpgradeAnswerStatus status = UpgradeAnswerStatus::kReady;
  if (Misbehaves(Bit(SessionMisbehaviour::RefuseUpgrade))) {
    status = UpgradeAnswerStatus::kRefused;
  } else if (shared_.upgrading) {
    status = UpgradeAnswerStatus::kBusy;
  } else if (size > kMaxPackageBytes) {
    status = UpgradeAnswerStatus::kTooLarge;
  }
  output_.Add([&](auto& frame) { AppendUpgradeAnswer(frame, status); });
  if (status != UpgradeAnswerStatus::kReady) {
    log_.push_back("upgrade of " + std::to_string(size) + " bytes refused (status " +
                   std::to_string(static_cast<int>(status)) + ")");
    return;
  }
  log_.push_back("upgrade of " + std::to_string(size) + " bytes started");
  shared_.upgrading = ownsUpgrade_ = true;
  state_ = State::kReceiving;
  packageSize_ = size;
  received_ = acknowledged_ = 0;
  lastAckMs_ = nowMs;
  SetServerState(ServerState::kReceiving);
}

void LinkDevice::TakeData(std::size_t size, std::uint64_t nowMs) {
  if (size > packageSize_ - received_) {
    ProtocolError("more package bytes than announced");
    return;
  }
  // Only the one chunk that reaches the halfway mark triggers these checks. For 1000 bytes in
  // chunks of 400 and 200, half is 500, and only the second chunk, from 400 to 600, crosses it.
  const std::uint64_t half = packageSize_ / 2;
  const bool crossesHalf = received_ < half && received_ + size >= half;
  received_ += size;
  if (crossesHalf && Misbehaves(Bit(SessionMisbehaviour::DropUpgrade))) {
    log_.push_back("drop-upgrade: resetting the connection at " + std::to_string(received_) + " bytes");
    End(LinkAction::kReset);
    return;
  }
  if (crossesHalf && Misbehaves(Bit(SessionMisbehaviour::StallUpgrade))) {
    log_.push_back("stall-upgrade: silent from " + std::to_string(received_) + " bytes on");
    action_ = LinkAction::kStall;
    return;
  }
  // Received goes out at completion, after 1 MiB since the previous one, or 250 ms after it. For 3
  // MiB in 64 KiB chunks with no 250 ms gap, it goes out at 1, 2 and 3 MiB. Each one carries the
  // running total.
  if (received_ == packageSize_ || received_ - acknowledged_ >= kAckEveryBytes || nowMs - lastAckMs_ >= kAckEveryMs)
    Acknowledge(nowMs);
  if (received_ == packageSize_) {
    // The whole package: the installation begins.
    state_ = State::kInstalling;
    installStartMs_ = nowMs;
    installReportsSent_ = 0;
    SetServerState(ServerState::kInstalling);
  }
}

void LinkDevice::Acknowledge(std::uint64_t nowMs) {
  output_.Add([&](auto& frame) { AppendReceived(frame, received_); });
  acknowledged_ = received_;
  lastAckMs_ = nowMs;
}

// The upgrade claim is freed and the session is ready again before the action is set. kReboot
// follows only a successful install without NoReboot.
void LinkDevice::FinishInstall() {
  const bool fail = Misbehaves(Bit(SessionMisbehaviour::FailUpgrade));
  const UpgradeResultStatus status = fail ? UpgradeResultStatus::kFailed : UpgradeResultStatus::kInstalled;
  output_.Add([&](auto& frame) { AppendUpgradeResult(frame, status); });
  log_.push_back(fail ? "upgrade failed (fail-upgrade)" : "upgrade of " + std::to_string(packageSize_) +
                                                              " bytes installed");
  state_ = State::kReady;
  ReleaseUpgrade();
  SetServerState(ServerState::kIdle);
  if (!fail && !Misbehaves(Bit(SessionMisbehaviour::NoReboot))) action_ = LinkAction::kReboot;
}

// Only KEL hears of state changes: a ServerInfo carrying the new state, then a StateChanged event.
// The info is a copy, so profile_.info keeps its own state.
void LinkDevice::SetServerState(ServerState state) {
  if (!profile_.dialect->serverMessages) return;
  ServerInfo info = profile_.info;
  info.state = static_cast<std::uint32_t>(state);
  output_.Add([&](auto& frame) { AppendServerInfo(frame, info); });
  ServerEvent event;
  event.code = static_cast<std::uint32_t>(ServerEventCode::kStateChanged);
  event.param1 = static_cast<std::int32_t>(state);
  output_.Add([&](auto& frame) { AppendServerEvent(frame, event); });
}

// Ignored once the session has ended, unless it ended with kReboot. KEL announces the restart only
// after the handshake. Every other path ends with a reboot Bye and kClose, which replaces kReboot.
void LinkDevice::Reboot() {
  if (state_ == State::kEnded && action_ != LinkAction::kReboot) return;
  if (profile_.dialect->serverMessages && state_ != State::kAwaitHello && state_ != State::kAwaitLogin) {
    SetServerState(ServerState::kRebooting);
    ServerEvent event;
    event.code = static_cast<std::uint32_t>(ServerEventCode::kRebooting);
    event.param1 = profile_.rebootSeconds;
    output_.Add([&](auto& frame) { AppendServerEvent(frame, event); });
  }
  output_.Add([&](auto& frame) { AppendDeviceBye(frame, ByeReason::kReboot); });
  End(LinkAction::kClose);
}

// The order matters: first the drop timer, then the handshake limit (which closes without a Bye),
// the silence limit, the time-based Received, install progress, and last the keep-alive.
void LinkDevice::Tick(std::uint64_t nowMs) {
  if (state_ == State::kEnded || action_ != LinkAction::kNone) return;
  if (dropAtMs_ != 0 && nowMs >= dropAtMs_) {
    log_.push_back("drop: resetting the connection");
    End(LinkAction::kReset);
    return;
  }
  const bool handshake = state_ == State::kAwaitHello || state_ == State::kAwaitLogin;
  if (handshake && nowMs - startMs_ >= kDeviceHandshakeLimitMs) {
    End(LinkAction::kClose);
    return;
  }
  if (handshake) return;
  if (nowMs - lastReceivedMs_ >= kDeviceSilenceLimitMs) {
    log_.push_back("client silent, closing");
    output_.Add([&](auto& frame) { AppendDeviceBye(frame, ByeReason::kIdle); });
    End(LinkAction::kClose);
    return;
  }
  if (state_ == State::kReceiving && received_ > acknowledged_ && nowMs - lastAckMs_ >= kAckEveryMs)
    Acknowledge(nowMs);
  if (state_ == State::kInstalling) {
    const std::uint64_t spent = nowMs - installStartMs_;
    if (spent >= profile_.installMs) {
      FinishInstall();
    } else if ((hello_.flags & kHelloInstallReports) != 0) {
      // The number of reports due grows with time spent. With installMs 1000 and 10 reports, a
      // tick at 350 ms makes 3 due and sends one report of 30 percent; reports skipped between
      // ticks are never sent.
      const std::uint32_t due = static_cast<std::uint32_t>(spent * kInstallReports / std::max(1u, profile_.installMs));
      if (due > installReportsSent_) {
        installReportsSent_ = due;
        const auto percent = static_cast<std::uint8_t>(due * 100 / kInstallReports);
        output_.Add([&](auto& frame) { AppendInstallProgress(frame, percent); });
      }
    }
  }
  if (OutputSize() == 0 && nowMs - lastSentMs_ >= kDeviceKeepAliveMs) {
    output_.Add([&](auto& frame) { AppendDeviceKeepAlive(frame); });
  }
}

// Only bytes that actually left move lastSentMs_, so a zero-byte send does not postpone the
// keep-alive.
void LinkDevice::OutputSent(std::size_t size, std::uint64_t nowMs) {
  output_.Consume(size);
  if (size != 0) lastSentMs_ = nowMs;
}

}  // namespace tessaly::sim
