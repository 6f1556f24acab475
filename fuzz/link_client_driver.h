// Shared by the two device link fuzz targets: runs the library's client
// (devlibs/link/core) on device bytes from the fuzzer, in one of three
// starting states, and checks the promises its notices keep. The first
// input byte picks the state (0 handshake, 1 logged in, 2 upgrading), the
// second the size of the pieces the rest arrives in.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "devlibs/link/core/link_client.h"

namespace link_fuzz {

using namespace tessaly::devlink;

inline void Require(bool condition) {
  if (!condition) std::abort();
}

// Any 32 bytes will do: the fuzzer plays the device, which checks nothing.
class ZeroHmac : public HmacSha256 {
 public:
  bool Compute(const std::uint8_t*, std::size_t, const std::uint8_t*, std::size_t, Proof& out) override {
    out.fill(0);
    return true;
  }
};

// Calls `onNotice` with every notice, after checking what holds of all.
inline void RunClient(const LinkDialect& dialect, const std::uint8_t* data, std::size_t size,
                      const std::function<void(const LinkNotice&)>& onNotice) {
  if (size < 2) return;
  const int mode = data[0] % 3;
  const std::size_t piece = 1 + data[1] % 97;
  data += 2;
  size -= 2;

  ZeroHmac hmac;
  LinkClient client(dialect, LinkTimes{}, hmac);
  std::uint64_t now = 1000;
  bool ended = false;
  bool loggedIn = false;
  auto drain = [&] {
    for (const LinkNotice& n : client.TakeNotices()) {
      Require(!ended);  // nothing after the end of the session
      if (n.kind == NoticeKind::kLoginAccepted) {
        Require(!loggedIn);
        loggedIn = true;
      }
      if (n.kind == NoticeKind::kLoginRefused || n.kind == NoticeKind::kLinkLost) ended = true;
      if (n.kind == NoticeKind::kTransferProgress) Require(n.done <= n.total && n.total != 0);
      if (n.kind == NoticeKind::kInstallProgress) Require(n.percent >= 0 && n.percent <= 100);
      onNotice(n);
    }
    // The output never grows much beyond its low water mark.
    Require(client.OutputSize() <= kOutputLowWater + kMaxDataPayload + 4 * kMaxControlPayload);
    client.OutputSent(client.OutputSize(), now);
  };
  auto device = [&](const std::vector<std::uint8_t>& bytes) { client.Receive(bytes.data(), bytes.size(), now); };

  client.Start("admin", "secret", kHelloInstallReports, Nonce{}, now);
  drain();
  if (mode >= 1) {
    std::vector<std::uint8_t> bytes;
    AppendChallenge(bytes, Nonce{});
    AppendLoginResult(bytes, LoginStatus::kAccepted);
    device(bytes);
    drain();
  }
  if (mode == 2) {
    client.RequestUpgrade(3 * kMaxDataPayload + 5, now);
    std::vector<std::uint8_t> bytes;
    AppendUpgradeAnswer(bytes, UpgradeAnswerStatus::kReady);
    device(bytes);
    drain();
  }
  static const std::vector<std::uint8_t> zeros(kMaxDataPayload);
  for (std::size_t at = 0; at < size; at += piece) {
    client.Receive(data + at, std::min(piece, size - at), now);
    client.AddPackageBytes(zeros.data(), client.PackageBytesWanted());
    drain();
    now += 137;
    client.Tick(now);
    drain();
    Require(client.NextDeadlineMs() >= now || client.Ended());
  }
  client.ConnectionClosed();
  drain();
  Require(ended || client.Ended());
}

}  // namespace link_fuzz
