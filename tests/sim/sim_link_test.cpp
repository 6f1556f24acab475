// The simulated device's side of the device link protocols, in memory: the
// library's client state machine (devlibs/link/core) talks to it through a
// virtual wire and clock, with OpenSSL doing both sides' HMAC. Logins,
// upgrades, install reports, the restart, and each session misbehaviour.
#include "sim/link_device.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "devlibs/link/core/link_client.h"
#include "sim/device.h"
#include "sim/openssl_crypto.h"

namespace tessaly::sim {
namespace {

using namespace devlink;

// ORs each flag into one mask for LinkDeviceProfile::misbehaviours; an empty list gives 0, a
// device with no misbehaviour. A single flag cast straight to std::uint32_t, as the later tests
// do, gives the same mask as Bits with that one flag.
std::uint32_t Bits(std::initializer_list<SessionMisbehaviour> list) {
  std::uint32_t bits = 0;
  for (SessionMisbehaviour m : list) bits |= static_cast<std::uint32_t>(m);
  return bits;
}

// The account admin/secret is what AccountDecidesTheLogin checks each case against. installMs 1000
// is the install time that the 900 ms and 200 ms advances in the upgrade test straddle. The model
// and firmware come back in the KEL server-info notice.
LinkDeviceProfile Profile(const LinkDialect& dialect, std::uint32_t misbehaviours = 0) {
  LinkDeviceProfile p;
  p.dialect = &dialect;
  p.userName = "admin";
  p.password = "secret";
  p.misbehaviours = misbehaviours;
  p.installMs = 1000;
  p.info.model = "DVR";
  p.info.firmware = "V2.1+ABC";
  return p;
}

// One client and one device joined by a wire that moves every byte at once,
// until the device stalls or resets.
class Wire {
 public:
  // client and device are declared after now, hmac_, random_ and shared_, so they are built after
  // them; moving those members below client or device would hand the device an unset pointer.
  // Passing `shared` lets two wires act as two sessions on one device.
  explicit Wire(const LinkDeviceProfile& profile, LinkDeviceShared* shared = nullptr)
      : shared_(shared ? shared : &ownShared_),
        client(*profile.dialect, LinkTimes{}, hmac_),
        device(profile, *shared_, hmac_, random_, now) {}

  // Repeats until a round moves nothing or the link is cut. One call therefore carries a whole
  // exchange, even a full package transfer, without the clock moving.
  void Pump() {
    for (bool moved = true; moved && !cut;) {
      moved = false;
      // A reset is checked before any bytes move, so nothing more is delivered in either
      // direction.
      if (device.Action() == LinkAction::kReset) {
        Cut();
        return;
      }
      if (client.OutputSize() > 0) {
        std::vector<std::uint8_t> bytes(client.OutputData(), client.OutputData() + client.OutputSize());
        client.OutputSent(bytes.size(), now);
        // While the device stalls, the client still counts its bytes as sent, but they are dropped
        // here. The client only notices through its own silence limit.
        if (device.Action() != LinkAction::kStall) device.Receive(bytes.data(), bytes.size(), now);
        moved = true;
      }
      if (device.OutputSize() > 0) {
        std::vector<std::uint8_t> bytes(device.OutputData(), device.OutputData() + device.OutputSize());
        device.OutputSent(bytes.size(), now);
        client.Receive(bytes.data(), bytes.size(), now);
        moved = true;
      }
      // Feeds package bytes while the client asks for them. Each byte is the running package count
      // times 7, truncated to 8 bits (byte 37 is 259 & 0xFF = 3), and the count carries over
      // between chunks.
      while (std::size_t wanted = client.PackageBytesWanted()) {
        std::vector<std::uint8_t> chunk(wanted);
        for (std::size_t i = 0; i < wanted; ++i) chunk[i] = static_cast<std::uint8_t>(packageSent_++ * 7);
        client.AddPackageBytes(chunk.data(), chunk.size());
        moved = true;
        // Stops feeding once the client has a frame to send. That frame then crosses the wire in
        // the next round before more package is added.
        if (client.OutputSize() > 0) break;
      }
      // A closing device is cut only after both sides' output has drained, so a final bye reaches
      // the client first.
      if (device.Action() == LinkAction::kClose && device.OutputSize() == 0 && client.OutputSize() == 0) {
        Cut();
        return;
      }
    }
  }
  // Setting `cut` stops Pump and Advance. ConnectionClosed is what yields the client's kLinkLost
  // notice in the tests.
  void Cut() {
    cut = true;
    client.ConnectionClosed();
  }
  // Lets `ms` pass in steps of 100 ms, as the simulator's tick does.
  void Advance(std::uint64_t ms) {
    // Rounds up to whole 100 ms steps: Advance(150) runs two steps and moves `now` by 200. In each
    // step the client ticks before the device, then the wire pumps.
    for (std::uint64_t spent = 0; spent < ms && !cut; spent += 100) {
      now += 100;
      client.Tick(now);
      device.Tick(now);
      Pump();
    }
  }
  // The nonce comes from OpenSslRandom. `flags` go into the hello, for example
  // kHelloInstallReports, and the pump completes the handshake at once.
  void LogIn(const std::string& user, const std::string& password, std::uint8_t flags = 0) {
    Nonce nonce{};
    random_.Fill(nonce.data(), nonce.size());
    client.Start(user, password, flags, nonce, now);
    Pump();
  }
  // Consumes the pending notices, so tests call it only to discard the login notices.
  std::vector<NoticeKind> Kinds() {
    std::vector<NoticeKind> kinds;
    for (const LinkNotice& n : Notices()) kinds.push_back(n.kind);
    return kinds;
  }
  // Also appends each notice to `all`, so the full history survives calls that discard notices.
  std::vector<LinkNotice> Notices() {
    std::vector<LinkNotice> taken = client.TakeNotices();
    all.insert(all.end(), taken.begin(), taken.end());
    return taken;
  }

  // Every time passed to the client and device is read from here. Only Advance and tests that set
  // it directly move it.
  std::uint64_t now = 5000;
  bool cut = false;
  std::vector<LinkNotice> all;

 private:
  OpenSslHmacSha256 hmac_;
  OpenSslRandom random_;
  LinkDeviceShared ownShared_;
  LinkDeviceShared* shared_;
  // Total package bytes fed so far; it drives the byte pattern in Pump.
  std::uint64_t packageSent_ = 0;

 public:
  LinkClient client;
  LinkDevice device;
};

// Both dialects must decide alike. The password is case-sensitive, and RefuseLogin with the right
// account reports kRefused, not kWrongCredentials. Every refusal leaves the device closing.
TEST(SimLinkDevice, AccountDecidesTheLogin) {
  struct Case {
    const char* user;
    const char* password;
    std::uint32_t misbehaviours;
    bool accepted;
    LoginFailure failure;
  };
  const Case cases[] = {
      {"admin", "secret", 0, true, {}},
      {"admin", "Secret", 0, false, LoginFailure::kWrongCredentials},
      {"root", "secret", 0, false, LoginFailure::kWrongCredentials},
      {"admin", "", 0, false, LoginFailure::kWrongCredentials},
      {"admin", "secret", Bits({SessionMisbehaviour::RefuseLogin}), false, LoginFailure::kRefused},
  };
  for (const LinkDialect* dialect : {&SdkDialect(), &KelDialect()}) {
    for (const Case& c : cases) {
      // A fresh wire for each case, so no state from an earlier login carries over.
      Wire wire(Profile(*dialect, c.misbehaviours));
      wire.LogIn(c.user, c.password);
      const std::vector<LinkNotice> notices = wire.Notices();
      ASSERT_FALSE(notices.empty()) << c.user << "/" << c.password;
      if (c.accepted) {
        EXPECT_EQ(notices[0].kind, NoticeKind::kLoginAccepted);
      } else {
        EXPECT_EQ(notices[0].kind, NoticeKind::kLoginRefused) << c.user << "/" << c.password;
        EXPECT_EQ(notices[0].loginFailure, c.failure) << c.user << "/" << c.password;
        EXPECT_EQ(wire.device.Action(), LinkAction::kClose);
      }
    }
  }
}

// The KEL hello is fed straight to an SDK device, bypassing the client. The device must close
// without writing a byte.
TEST(SimLinkDevice, OtherProtocolsHelloIsClosedUnanswered) {
  Wire wire(Profile(SdkDialect()));
  const std::vector<std::uint8_t> hello = EncodeHello(KelDialect(), 0, Nonce{});
  wire.device.Receive(hello.data(), hello.size(), wire.now);
  EXPECT_EQ(wire.device.Action(), LinkAction::kClose);
  EXPECT_EQ(wire.device.OutputSize(), 0u);
}

TEST(SimLinkDevice, KeepsTheLinkAliveAndClosesASilentClient) {
  Wire wire(Profile(SdkDialect()));
  wire.LogIn("admin", "secret");
  ASSERT_EQ(wire.Kinds(), std::vector<NoticeKind>{NoticeKind::kLoginAccepted});
  // 60 s of 100 ms steps, each with both sides' keep-alives pumped, must raise no notice.
  wire.Advance(60000);
  EXPECT_TRUE(wire.Kinds().empty()) << "both sides' keep-alives hold the session";
  EXPECT_EQ(wire.device.Action(), LinkAction::kNone);

  // A client that goes quiet: its keep-alives no longer arrive.
  for (std::uint32_t spent = 100; spent < kDeviceSilenceLimitMs; spent += 100) {
    wire.now += 100;
    wire.device.Tick(wire.now);
  }
  EXPECT_EQ(wire.device.Action(), LinkAction::kNone);
  // One more 100 ms step reaches the limit exactly. `wire.now` is not moved here.
  wire.device.Tick(wire.now + 100);
  EXPECT_EQ(wire.device.Action(), LinkAction::kClose);
  std::vector<std::uint8_t> bye;
  AppendDeviceBye(bye, ByeReason::kIdle);
  const std::vector<std::uint8_t> out(wire.device.OutputData(), wire.device.OutputData() + wire.device.OutputSize());
  ASSERT_GE(out.size(), bye.size());
  // Only the tail is compared, because the device's output may still hold earlier frames in front
  // of the idle bye.
  EXPECT_EQ(std::vector<std::uint8_t>(out.end() - static_cast<std::ptrdiff_t>(bye.size()), out.end()), bye);
}

// Runs a device with no Wire. Its clock starts at 0 with a hello but never a login. It stays open
// at kDeviceHandshakeLimitMs - 100 and closes at exactly the limit.
TEST(SimLinkDevice, ALoginThatNeverComesEndsTheSession) {
  LinkDeviceShared shared;
  OpenSslHmacSha256 hmac;
  OpenSslRandom random;
  LinkDevice device(Profile(SdkDialect()), shared, hmac, random, 0);
  const std::vector<std::uint8_t> hello = EncodeHello(SdkDialect(), 0, Nonce{});
  device.Receive(hello.data(), hello.size(), 0);
  for (std::uint64_t t = 100; t < kDeviceHandshakeLimitMs; t += 100) device.Tick(t);
  EXPECT_EQ(device.Action(), LinkAction::kNone);
  device.Tick(kDeviceHandshakeLimitMs);
  EXPECT_EQ(device.Action(), LinkAction::kClose);
}

TEST(SimLinkDevice, UpgradeIsAcknowledgedInstalledAndTheDeviceRestarts) {
  Wire wire(Profile(SdkDialect()));
  wire.LogIn("admin", "secret");
  wire.Kinds();
  // 3 MiB + 17 bytes, so the final acknowledgement covers a partial MiB. One Pump carries the
  // whole package.
  const std::uint64_t size = 3 * 1024 * 1024 + 17;
  ASSERT_TRUE(wire.client.RequestUpgrade(size, wire.now));
  wire.Pump();
  std::uint64_t lastDone = 0;
  int progressNotices = 0;
  for (const LinkNotice& n : wire.Notices()) {
    if (n.kind != NoticeKind::kTransferProgress) continue;
    // Progress must rise strictly and end at the full size.
    EXPECT_GT(n.done, lastDone);
    lastDone = n.done;
    ++progressNotices;
  }
  EXPECT_EQ(lastDone, size);
  EXPECT_GE(progressNotices, 3) << "an acknowledgement at least every MiB";
  EXPECT_EQ(wire.device.Action(), LinkAction::kNone);
  // 900 ms is short of installMs 1000. The next 200 ms passes it, giving kUpgradeFinished and a
  // reboot request.
  wire.Advance(900);
  EXPECT_TRUE(wire.Kinds().empty()) << "installing takes install_time";
  wire.Advance(200);
  EXPECT_EQ(wire.Kinds(), std::vector<NoticeKind>{NoticeKind::kUpgradeFinished});
  EXPECT_EQ(wire.device.Action(), LinkAction::kReboot);
  // Reboot and a pump yield exactly one notice, the link end with kReboot.
  wire.device.Reboot();
  wire.Pump();
  const std::vector<LinkNotice> notices = wire.Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].linkEnd, LinkEnd::kReboot);
}

TEST(SimLinkDevice, InstallReportsOnlyWhenTheHelloAsks) {
  // Runs once without flags and once asking for install reports in the hello.
  for (std::uint8_t flags : {std::uint8_t{0}, kHelloInstallReports}) {
    Wire wire(Profile(SdkDialect()));
    wire.LogIn("admin", "secret", flags);
    ASSERT_TRUE(wire.client.RequestUpgrade(1000, wire.now));
    wire.Pump();
    wire.Advance(1100);
    // Moves the last notices into `all`, which is where the reports are collected from.
    wire.Notices();
    std::vector<int> reports;
    for (const LinkNotice& n : wire.all) {
      if (n.kind == NoticeKind::kInstallProgress) reports.push_back(n.percent);
    }
    if (flags == 0) {
      EXPECT_TRUE(reports.empty());
    } else {
      // At least five reports, in non-decreasing order, none above 100 percent.
      ASSERT_GE(reports.size(), 5u);
      EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
      EXPECT_LE(reports.back(), 100);
    }
  }
}

TEST(SimLinkDevice, UpgradeMisbehaviours) {
  struct Case {
    const char* name;
    SessionMisbehaviour misbehaviour;
    std::vector<NoticeKind> kinds;  // after the upgrade request, over 20 s
  };
  const Case cases[] = {
      {"refuse-upgrade", SessionMisbehaviour::RefuseUpgrade, {NoticeKind::kUpgradeRefused}},
      {"fail-upgrade",
       SessionMisbehaviour::FailUpgrade,
       {NoticeKind::kUpgradeAccepted, NoticeKind::kTransferProgress, NoticeKind::kTransferProgress,
        NoticeKind::kUpgradeFailed}},
      {"drop-on-upgrade", SessionMisbehaviour::DropOnUpgrade, {NoticeKind::kLinkLost}},
      {"drop-upgrade",
       SessionMisbehaviour::DropUpgrade,
       {NoticeKind::kUpgradeAccepted, NoticeKind::kUpgradeFailed, NoticeKind::kLinkLost}},
      {"stall-upgrade",
       SessionMisbehaviour::StallUpgrade,
       {NoticeKind::kUpgradeAccepted, NoticeKind::kUpgradeFailed, NoticeKind::kLinkLost}},
  };
  for (const Case& c : cases) {
    // Each misbehaviour gets a 2 MiB upgrade and 20 s. The notice kinds must match the listed
    // order exactly, and none of these may lead to a reboot.
    Wire wire(Profile(SdkDialect(), static_cast<std::uint32_t>(c.misbehaviour)));
    wire.LogIn("admin", "secret");
    wire.Kinds();
    ASSERT_TRUE(wire.client.RequestUpgrade(2 * 1024 * 1024, wire.now)) << c.name;
    wire.Pump();
    wire.Advance(20000);
    EXPECT_EQ(wire.Kinds(), c.kinds) << c.name;
    EXPECT_NE(wire.device.Action(), LinkAction::kReboot) << c.name;
  }
}

TEST(SimLinkDevice, OneUpgradeAtATimePerDevice) {
  LinkDeviceShared shared;
  // Both wires share one LinkDeviceShared, so they are two sessions on the same device.
  Wire first(Profile(SdkDialect()), &shared);
  Wire second(Profile(SdkDialect()), &shared);
  first.LogIn("admin", "secret");
  second.LogIn("admin", "secret");
  ASSERT_TRUE(first.client.RequestUpgrade(10 * 1024 * 1024, first.now));
  first.device.Receive(nullptr, 0, first.now);
  // Only the request goes over: the first session's package is not sent yet.
  std::vector<std::uint8_t> request(first.client.OutputData(), first.client.OutputData() + first.client.OutputSize());
  // The request is copied by hand and no package bytes are fed, so the first upgrade is left
  // holding the shared flag.
  first.client.OutputSent(request.size(), first.now);
  first.device.Receive(request.data(), request.size(), first.now);
  EXPECT_TRUE(shared.upgrading);
  // The second session's request must be refused with kBusy while `shared.upgrading` is set.
  ASSERT_TRUE(second.client.RequestUpgrade(100, second.now));
  second.Pump();
  const std::vector<LinkNotice> notices = second.Notices();
  ASSERT_EQ(notices.back().kind, NoticeKind::kUpgradeRefused);
  EXPECT_EQ(notices.back().upgradeFailure, UpgradeFailure::kBusy);
}

TEST(SimLinkDevice, StallAndDropAfterTheLogin) {
  {
    Wire wire(Profile(SdkDialect(), static_cast<std::uint32_t>(SessionMisbehaviour::Stall)));
    wire.LogIn("admin", "secret");
    EXPECT_EQ(wire.Kinds(), std::vector<NoticeKind>{NoticeKind::kLoginAccepted});
    EXPECT_EQ(wire.device.Action(), LinkAction::kStall);
    // After a Stall login the device sends nothing and the wire drops the client's bytes. 4900 ms
    // stays quiet, and the next 200 ms crosses the client's silence limit.
    wire.Advance(4900);
    EXPECT_TRUE(wire.Kinds().empty());
    wire.Advance(200);
    EXPECT_EQ(wire.Kinds(), std::vector<NoticeKind>{NoticeKind::kLinkLost}) << "the client's silence limit";
  }
  {
    Wire wire(Profile(SdkDialect(), static_cast<std::uint32_t>(SessionMisbehaviour::Drop)));
    wire.LogIn("admin", "secret");
    EXPECT_EQ(wire.Kinds(), std::vector<NoticeKind>{NoticeKind::kLoginAccepted});
    // Drop must cut the wire within 100 ms past kDropAfterLoginMs.
    wire.Advance(kDropAfterLoginMs + 100);
    EXPECT_TRUE(wire.cut);
    EXPECT_EQ(wire.Kinds(), std::vector<NoticeKind>{NoticeKind::kLinkLost});
  }
  {
    Wire wire(Profile(SdkDialect(), static_cast<std::uint32_t>(SessionMisbehaviour::StallLogin)));
    wire.LogIn("admin", "secret");
    // A login that is never answered ends within 10 s as one notice with kNoAnswer.
    wire.Advance(10000);
    const std::vector<LinkNotice> notices = wire.Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].loginFailure, LoginFailure::kNoAnswer);
  }
}

TEST(SimLinkDevice, AbortedUpgradeFreesTheDeviceAndExtraBytesEndTheSession) {
  // A scripted client.
  LinkDeviceShared shared;
  // The bytes below are built by hand and fed straight to the device, without going through the
  // client.
  Wire wire(Profile(SdkDialect()), &shared);
  wire.LogIn("admin", "secret");
  std::vector<std::uint8_t> bytes;
  // Announces 10 bytes, sends 4, then aborts. The abort must clear `shared.upgrading` and leave
  // the session open.
  AppendUpgradeStart(bytes, 10);
  AppendData(bytes, std::vector<std::uint8_t>{1, 2, 3, 4}.data(), 4);
  AppendUpgradeAbort(bytes);
  AppendData(bytes, std::vector<std::uint8_t>{5, 6}.data(), 2);  // left over: dropped
  wire.device.Receive(bytes.data(), bytes.size(), wire.now);
  EXPECT_FALSE(shared.upgrading);
  EXPECT_EQ(wire.device.Action(), LinkAction::kNone);

  bytes.clear();
  // Announces 2 bytes and then sends 3. The surplus must close the session and still free the
  // shared flag.
  AppendUpgradeStart(bytes, 2);
  AppendData(bytes, std::vector<std::uint8_t>{1, 2, 3}.data(), 3);
  wire.device.Receive(bytes.data(), bytes.size(), wire.now);
  EXPECT_EQ(wire.device.Action(), LinkAction::kClose);
  EXPECT_FALSE(shared.upgrading);
}

TEST(SimLinkDevice, KelDeviceReportsItsStateAndItsRestart) {
  Wire wire(Profile(KelDialect()));
  wire.LogIn("admin", "secret");
  std::vector<LinkNotice> notices = wire.Notices();
  ASSERT_GE(notices.size(), 2u);
  // notices[0] is the login acceptance; the KEL device follows it with its server info.
  EXPECT_EQ(notices[1].kind, NoticeKind::kServerInfo);
  EXPECT_EQ(notices[1].info.model, "DVR");
  EXPECT_EQ(notices[1].info.firmware, "V2.1+ABC");
  EXPECT_EQ(notices[1].info.state, static_cast<std::uint32_t>(ServerState::kIdle));
  ASSERT_TRUE(wire.client.RequestUpgrade(1000, wire.now));
  wire.Pump();
  wire.Advance(1100);
  std::vector<std::int32_t> states;
  for (const LinkNotice& n : wire.Notices()) {
    if (n.kind == NoticeKind::kServerEvent && n.event.code == 1) states.push_back(n.event.param1);
  }
  // Only events with code 1 are collected, and param1 must run 1, 2, 0 across transfer and
  // install.
  EXPECT_EQ(states, (std::vector<std::int32_t>{1, 2, 0})) << "receiving, installing, idle";
  wire.device.Reboot();
  wire.Pump();
  notices = wire.Notices();
  ASSERT_FALSE(notices.empty());
  bool announced = false;
  // Before the link ends, the restart must be announced as an event with code 2.
  for (const LinkNotice& n : notices) announced |= n.kind == NoticeKind::kServerEvent && n.event.code == 2;
  EXPECT_TRUE(announced);
  EXPECT_EQ(notices.back().kind, NoticeKind::kLinkLost);
  EXPECT_EQ(notices.back().linkEnd, LinkEnd::kReboot);
}

}  // namespace
}  // namespace tessaly::sim
