// The session thread: connect (with the retries asked for), then one loop
// that reads, writes, feeds package bytes and keeps time until the session
// ends or is stopped.
#include "devlibs/link/link_session_win.h"

#include <windows.h>

#include <algorithm>

#include "devlibs/link/bcrypt_crypto_win.h"

namespace tessaly::devlink {

namespace {

constexpr std::size_t kReceiveBytes = 64 * 1024;
// While package bytes flow, how often the loop looks for the device's frames.
constexpr std::uint64_t kLookEveryMs = 10;
// A wait with no deadline in sight still ends this soon (a safety net).
constexpr std::uint64_t kLongestWaitMs = 60000;

std::uint64_t NowMs() { return GetTickCount64(); }

}  // namespace

LinkSession::LinkSession(const LinkDialect& dialect, const LinkTimes& times, LinkTarget target, LinkLogin login,
                         LinkNoticeSink& sink)
    : dialect_(dialect),
      times_(times),
      target_(std::move(target)),
      login_(std::move(login)),
      sink_(sink),
      wake_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

LinkSession::~LinkSession() {
  Stop();
  if (wake_ != nullptr) CloseHandle(wake_);
}

bool LinkSession::Start(std::shared_ptr<void> keepAlive) {
  if (wake_ == nullptr) return false;
  return thread_.Start([this, keepAlive] {
    try {
      Run();
    } catch (...) {
      // Nothing more can be reported; the session simply ends.
    }
    ended_ = true;
    loggedIn_ = false;
  });
}

void LinkSession::Stop() {
  stop_ = true;
  if (wake_ != nullptr) SetEvent(wake_);
  thread_.Join();
}

LinkSession::UpgradeStart LinkSession::BeginUpgrade(std::unique_ptr<PackageFile> package) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!loggedIn_.load() || ended_.load() || stop_.load()) return UpgradeStart::kNoSession;
  if (upgradeBusy_) return UpgradeStart::kBusy;
  upgradeBusy_ = true;
  request_ = std::move(package);
  SetEvent(wake_);
  return UpgradeStart::kStarted;
}

void LinkSession::Run() {
  BcryptHmacSha256 hmac;
  LinkClient client(dialect_, times_, hmac);
  LinkSocket socket;
  if (ConnectAndStart(client, socket)) Exchange(client, socket);
  Deliver(client);
}

bool LinkSession::ConnectAndStart(LinkClient& client, LinkSocket& socket) {
  bool connected = false;
  for (std::uint32_t attempt = 0; attempt <= target_.connectRetries && !connected && !stop_.load(); ++attempt)
    connected = socket.Connect(target_.address, target_.port, target_.connectMs, wake_);
  Nonce nonce{};
  BcryptRandom random;
  if (!connected || !random.Fill(nonce.data(), nonce.size())) {
    client.ConnectFailed();
    return false;
  }
  client.Start(login_.userName, login_.password, login_.helloFlags, nonce, NowMs());
  std::fill(login_.password.begin(), login_.password.end(), '\0');
  login_.password.clear();
  return true;
}

void LinkSession::Exchange(LinkClient& client, LinkSocket& socket) {
  std::vector<std::uint8_t> received(kReceiveBytes);
  std::uint64_t lastLookMs = 0;
  for (;;) {
    if (stop_.load()) {
      client.Logout();
      // One try only: a Bye that does not fit now is not waited for.
      if (client.OutputSize() > 0) socket.Send(client.OutputData(), client.OutputSize());
      return;
    }
    std::uint64_t now = NowMs();
    TakeRequests(client, now);
    FeedPackage(client);
    Deliver(client);
    if (client.Ended()) {
      if (client.OutputSize() > 0) socket.Send(client.OutputData(), client.OutputSize());
      return;
    }
    // While the socket takes bytes, the loop goes straight on feeding it and
    // looks for the device's frames only every kLookEveryMs: a wait per
    // piece would cost more than the piece.
    bool sent = false;
    if (client.OutputSize() > 0) {
      const int n = socket.Send(client.OutputData(), client.OutputSize());
      if (n < 0) {
        client.ConnectionClosed();
        continue;
      }
      if (n > 0) {
        client.OutputSent(static_cast<std::size_t>(n), now);
        sent = true;
      }
    }
    const std::uint64_t deadline = client.NextDeadlineMs();
    if (sent && now - lastLookMs < kLookEveryMs && deadline > now) continue;
    const std::uint32_t waitMs =
        sent || deadline <= now ? 0
                                : static_cast<std::uint32_t>(std::min<std::uint64_t>(deadline - now, kLongestWaitMs));
    const LinkSocket::Ready ready = socket.Wait(!sent && client.OutputSize() > 0, waitMs, wake_);
    // Reset before the requests are looked at again (at the loop's top): one
    // made meanwhile sets it anew.
    if (ready.woken) ResetEvent(wake_);
    now = lastLookMs = NowMs();
    if (ready.failed) {
      client.ConnectionClosed();
      continue;
    }
    if (ready.readable) {
      const int n = socket.Receive(received.data(), received.size());
      if (n < 0) {
        client.ConnectionClosed();
        continue;
      }
      client.Receive(received.data(), static_cast<std::size_t>(n), now);
    }
    client.Tick(now);
  }
}

void LinkSession::TakeRequests(LinkClient& client, std::uint64_t nowMs) {
  std::unique_ptr<PackageFile> request;
  {
    std::lock_guard<std::mutex> guard(lock_);
    request = std::move(request_);
  }
  if (request == nullptr) return;
  if (client.RequestUpgrade(request->Size(), nowMs)) {
    package_ = std::move(request);
  } else {
    // The session ended meanwhile; its notices say so.
    std::lock_guard<std::mutex> guard(lock_);
    upgradeBusy_ = false;
  }
}

void LinkSession::FeedPackage(LinkClient& client) {
  if (package_ == nullptr) return;
  // The file is read straight into the output, so every package byte is
  // copied once on its way to the socket.
  while (const std::size_t wanted = client.PackageBytesWanted()) {
    const std::size_t read = package_->Read(client.ReservePackageBytes(), wanted);
    client.CommitPackageBytes(read);
    if (read == 0) {
      // Shorter than it was at the start, or a read error.
      client.PackageUnreadable();
      break;
    }
  }
  if (!client.UpgradeRunning()) package_.reset();
}

void LinkSession::Deliver(LinkClient& client) {
  for (const LinkNotice& notice : client.TakeNotices()) {
    // The flags tell the new state before the sink hears of it, so a new
    // upgrade may be asked for from the notice of the last one's end.
    switch (notice.kind) {
      case NoticeKind::kLoginAccepted: loggedIn_ = true; break;
      case NoticeKind::kLoginRefused:
      case NoticeKind::kLinkLost:
        loggedIn_ = false;
        ended_ = true;
        [[fallthrough]];
      case NoticeKind::kUpgradeRefused:
      case NoticeKind::kUpgradeFinished:
      case NoticeKind::kUpgradeFailed: {
        std::lock_guard<std::mutex> guard(lock_);
        upgradeBusy_ = false;
        break;
      }
      default: break;
    }
    // A stopped session reports nothing more.
    if (!stop_.load()) sink_.OnNotice(notice);
  }
}

}  // namespace tessaly::devlink
