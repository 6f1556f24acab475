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

std::uint64_t NowMs() { return GetTickCount64(); }

}  // namespace

LinkSession::LinkSession(const LinkDialect& dialect, const LinkTimes& times, LinkTarget target, LinkLogin login,
                         LinkNoticeSink& sink)
    : dialect_(dialect), times_(times), target_(std::move(target)), login_(std::move(login)), sink_(sink) {}

LinkSession::~LinkSession() { Stop(); }

bool LinkSession::Start(std::shared_ptr<void> keepAlive) {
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
  thread_.Join();
}

LinkSession::UpgradeStart LinkSession::BeginUpgrade(std::unique_ptr<PackageFile> package) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!loggedIn_.load() || ended_.load() || stop_.load()) return UpgradeStart::kNoSession;
  if (upgradeBusy_) return UpgradeStart::kBusy;
  upgradeBusy_ = true;
  request_ = std::move(package);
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
    connected = socket.Connect(target_.address, target_.port, target_.connectMs, stop_);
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
    const std::uint64_t deadline = client.NextDeadlineMs();
    const int waitMs = deadline <= now ? 0 : static_cast<int>(std::min<std::uint64_t>(deadline - now, kStopSliceMs));
    const LinkSocket::Ready ready = socket.Wait(client.OutputSize() > 0, waitMs);
    now = NowMs();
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
    if (ready.writable && client.OutputSize() > 0) {
      const int n = socket.Send(client.OutputData(), client.OutputSize());
      if (n < 0) {
        client.ConnectionClosed();
        continue;
      }
      client.OutputSent(static_cast<std::size_t>(n), now);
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
  while (const std::size_t wanted = client.PackageBytesWanted()) {
    chunk_.resize(kMaxDataPayload);
    const std::size_t read = package_->Read(chunk_.data(), wanted);
    if (read == 0) {
      // Shorter than it was at the start, or a read error.
      client.PackageUnreadable();
      break;
    }
    client.AddPackageBytes(chunk_.data(), read);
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
