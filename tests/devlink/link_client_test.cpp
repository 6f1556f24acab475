// The client's state machine against a scripted device: the login exchange,
// keep-alive and silence, an upgrade from request to result, and every way
// a device can end it early or break the protocol.
#include "devlibs/link/core/link_client.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace tessaly::devlink;

// A stand-in HMAC: the key's length and the message's bytes folded into 32
// bytes; enough to see that the client proves what it should.
class FoldingHmac : public HmacSha256 {
 public:
  // Fills the output with the key length, XORs the message bytes in cyclically, then folds in the
  // first key byte. For the 6-byte key "secret", every byte starts at 0x06. Every message byte
  // counts and the result is deterministic, so a test can compute the expected proof with the same
  // object.
  bool Compute(const std::uint8_t* key, std::size_t keySize, const std::uint8_t* message, std::size_t messageSize,
               Proof& out) override {
    out.fill(static_cast<std::uint8_t>(keySize));
    for (std::size_t i = 0; i < messageSize; ++i) out[i % out.size()] ^= message[i];
    if (keySize > 0) out[0] ^= key[0];
    return true;
  }
};

// Same counting nonce as in the crypto tests: Counting(0x20) gives 20 21 .. 3f.
Nonce Counting(std::uint8_t first) {
  Nonce n{};
  for (std::size_t i = 0; i < n.size(); ++i) n[i] = static_cast<std::uint8_t>(first + i);
  return n;
}

using Append = std::function<void(std::vector<std::uint8_t>&)>;

// A client with a scripted device and a clock of its own.
class ClientHarness {
 public:
  // The client is given references to times and hmac. Members are built in declaration order, so
  // both exist before client is constructed.
  explicit ClientHarness(const LinkDialect& dialect = SdkDialect()) : client(dialect, times, hmac) {}

  // What the client has to send, taken as if the socket took it all.
  std::vector<std::uint8_t> Sent() {
    // Copies all pending output and marks it sent at now, so the next call sees only new bytes.
    std::vector<std::uint8_t> out(client.OutputData(), client.OutputData() + client.OutputSize());
    client.OutputSent(out.size(), now);
    return out;
  }
  void Device(const Append& append) {
    std::vector<std::uint8_t> bytes;
    // Whatever the lambda appends reaches the client in a single Receive, so several frames in one
    // call arrive in one read.
    append(bytes);
    client.Receive(bytes.data(), bytes.size(), now);
  }
  void Advance(std::uint64_t ms) {
    now += ms;
    // The fake clock moves only here, and Tick lets the client act on any deadline reached.
    client.Tick(now);
  }
  std::vector<NoticeKind> Kinds() {
    std::vector<NoticeKind> kinds;
    // TakeNotices drains the queue, so each call sees only the notices raised since the last one.
    for (const LinkNotice& n : client.TakeNotices()) kinds.push_back(n.kind);
    return kinds;
  }
  // Full handshake: hello with client nonce 20..3f, challenge with device nonce 00..1f, login, and
  // then acceptance. The ASSERT ends only this helper, and the calling test continues.
  void LogIn() {
    client.Start("admin", "secret", 0, Counting(0x20), now);
    Sent();
    Device([](auto& o) { AppendChallenge(o, Counting(0x00)); });
    Sent();
    Device([](auto& o) { AppendLoginResult(o, LoginStatus::kAccepted); });
    ASSERT_EQ(Kinds(), std::vector<NoticeKind>{NoticeKind::kLoginAccepted});
  }
  // Logs in, asks for an upgrade of `size` bytes and has it accepted.
  void StartUpgrade(std::uint64_t size) {
    LogIn();
    // The Sent below drains the upgrade start. The device's ready answer then opens the transfer.
    ASSERT_TRUE(client.RequestUpgrade(size, now));
    Sent();
    Device([](auto& o) { AppendUpgradeAnswer(o, UpgradeAnswerStatus::kReady); });
    ASSERT_EQ(Kinds(), std::vector<NoticeKind>{NoticeKind::kUpgradeAccepted});
  }
  // Adds and sends package bytes until the client wants no more.
  std::vector<std::uint8_t> SendPackage(std::uint8_t fill) {
    std::vector<std::uint8_t> wire;
    // Each chunk is sent at once, so output never backs up. A wanted count of 0 then means the
    // whole declared size has been added.
    while (std::size_t wanted = client.PackageBytesWanted()) {
      const std::vector<std::uint8_t> chunk(wanted, fill);
      client.AddPackageBytes(chunk.data(), chunk.size());
      const std::vector<std::uint8_t> out = Sent();
      wire.insert(wire.end(), out.begin(), out.end());
    }
    return wire;
  }

  FoldingHmac hmac;
  LinkTimes times;
  LinkClient client;
  // Absolute milliseconds on this clock. Deadlines such as NextDeadlineMs are compared against it.
  std::uint64_t now = 100000;
};

class LinkClientTest : public ::testing::Test, protected ClientHarness {};

// The hello and login frames must match the encoders byte for byte. The proof must be computed
// over both nonces. The password bytes must appear nowhere on the wire. LoggedIn turns true only
// with the device's result.
TEST_F(LinkClientTest, HelloThenProofOverBothNoncesThenAccepted) {
  client.Start("admin", "secret", kHelloInstallReports, Counting(0x20), now);
  const std::vector<std::uint8_t> hello = Sent();
  EXPECT_EQ(hello, EncodeHello(SdkDialect(), kHelloInstallReports, Counting(0x20)));
  Device([](auto& o) { AppendChallenge(o, Counting(0x00)); });
  Proof expected{};
  ASSERT_TRUE(
      MakeLoginProof(hmac, SdkDialect().authLabel, "secret", Counting(0x00), Counting(0x20), "admin", expected));
  std::vector<std::uint8_t> login;
  AppendLogin(login, "admin", expected);
  const std::vector<std::uint8_t> sent = Sent();
  EXPECT_EQ(sent, login);
  const std::string wire = std::string(hello.begin(), hello.end()) + std::string(sent.begin(), sent.end());
  EXPECT_EQ(wire.find("secret"), std::string::npos) << "no password on the wire";
  EXPECT_FALSE(client.LoggedIn());
  Device([](auto& o) { AppendLoginResult(o, LoginStatus::kAccepted); });
  EXPECT_EQ(Kinds(), std::vector<NoticeKind>{NoticeKind::kLoginAccepted});
  EXPECT_TRUE(client.LoggedIn());
}

// Each case uses its own client. Unknown status 9 is treated as a plain refusal, and after any
// refusal the client has ended and has nothing to send.
TEST_F(LinkClientTest, EveryRefusalEndsTheSessionWithItsReason) {
  const std::pair<LoginStatus, LoginFailure> cases[] = {
      {LoginStatus::kWrongCredentials, LoginFailure::kWrongCredentials},
      {LoginStatus::kRefused, LoginFailure::kRefused},
      {LoginStatus::kBusy, LoginFailure::kBusy},
      {LoginStatus::kUnsupported, LoginFailure::kUnsupported},
      {static_cast<LoginStatus>(9), LoginFailure::kRefused},
  };
  for (const auto& [status, failure] : cases) {
    LinkClient c(SdkDialect(), times, hmac);
    c.Start("admin", "x", 0, Counting(0), now);
    std::vector<std::uint8_t> bytes;
    AppendChallenge(bytes, Counting(0));
    AppendLoginResult(bytes, status);
    c.Receive(bytes.data(), bytes.size(), now);
    const std::vector<LinkNotice> notices = c.TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, NoticeKind::kLoginRefused);
    EXPECT_EQ(notices[0].loginFailure, failure);
    EXPECT_TRUE(c.Ended());
    EXPECT_EQ(c.OutputSize(), 0u) << "nothing more goes out after a refusal";
  }
}

TEST_F(LinkClientTest, HandshakeFailures) {
  struct Case {
    const char* name;
    std::function<void(ClientHarness&)> act;
    LoginFailure failure;
  };
  // Each case acts on a fresh harness after answerMs - 1 quiet ms. The timeout case adds another
  // answerMs, so the total silence is 2 * answerMs - 1.
  const Case cases[] = {
      {"no challenge in time", [](ClientHarness& t) { t.Advance(t.times.answerMs); }, LoginFailure::kNoAnswer},
      {"closed", [](ClientHarness& t) { t.client.ConnectionClosed(); }, LoginFailure::kClosed},
      {"Bye", [](ClientHarness& t) { t.Device([](auto& o) { AppendDeviceBye(o, ByeReason::kShutdown); }); },
       LoginFailure::kClosed},
      {"accepted before the challenge",
       [](ClientHarness& t) { t.Device([](auto& o) { AppendLoginResult(o, LoginStatus::kAccepted); }); },
       LoginFailure::kProtocolError},
      {"malformed challenge",
       [](ClientHarness& t) { t.Device([](auto& o) { AppendFrame(o, 0x8001, nullptr, 0); }); },
       LoginFailure::kProtocolError},
      {"other version",
       [](ClientHarness& t) {
         t.Device([](auto& o) {
           AppendChallenge(o, Counting(0));
           // Overwrites the byte at kFrameHeaderSize + 1 of the challenge frame with 2. The client
           // reports that as kUnsupported, not as a protocol error.
           o[kFrameHeaderSize + 1] = 2;
         });
       },
       LoginFailure::kUnsupported},
  };
  for (const Case& c : cases) {
    ClientHarness t;
    t.client.Start("admin", "x", 0, Counting(0), t.now);
    t.Sent();
    // One ms short of the answer deadline nothing may be reported, so every notice below comes
    // from the action alone.
    t.Advance(t.times.answerMs - 1);
    ASSERT_TRUE(t.client.TakeNotices().empty()) << c.name;
    c.act(t);
    const std::vector<LinkNotice> notices = t.client.TakeNotices();
    ASSERT_EQ(notices.size(), 1u) << c.name;
    EXPECT_EQ(notices[0].kind, NoticeKind::kLoginRefused) << c.name;
    EXPECT_EQ(notices[0].loginFailure, c.failure) << c.name;
  }
}

TEST_F(LinkClientTest, UnreachableDeviceIsARefusedLogin) {
  // No Start is needed: a failed connect alone yields exactly one refused login with kUnreachable.
  client.ConnectFailed();
  const std::vector<LinkNotice> notices = client.TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].loginFailure, LoginFailure::kUnreachable);
}

TEST_F(LinkClientTest, KeepAliveAfterOneIdleSecondAndLossAfterFiveSilentOnes) {
  LogIn();
  // One ms short of keepAliveMs nothing is sent. At exactly keepAliveMs one client keep-alive goes
  // out.
  Advance(times.keepAliveMs - 1);
  EXPECT_TRUE(Sent().empty());
  Advance(1);
  std::vector<std::uint8_t> keepAlive;
  AppendClientKeepAlive(keepAlive);
  EXPECT_EQ(Sent(), keepAlive);
  // The device's own keep-alives hold the link up.
  for (int i = 0; i < 10; ++i) {
    Advance(1000);
    // Drains the keep-alives the client writes in the meantime, so output does not accumulate.
    Sent();
    Device([](auto& o) { AppendDeviceKeepAlive(o); });
  }
  EXPECT_TRUE(Kinds().empty());
  // With the device just heard from, the next thing due is the client's own keep-alive.
  EXPECT_EQ(client.NextDeadlineMs(), now + times.keepAliveMs);
  // Silence is counted from the last device frame. One ms short of silenceLimitMs nothing happens,
  // and at the limit the link is lost as kSilent.
  Advance(times.silenceLimitMs - 1);
  EXPECT_TRUE(Kinds().empty());
  Advance(1);
  const std::vector<LinkNotice> notices = client.TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, NoticeKind::kLinkLost);
  EXPECT_EQ(notices[0].linkEnd, LinkEnd::kSilent);
  EXPECT_TRUE(client.Ended());
}

TEST_F(LinkClientTest, UpgradeStreamsFramesAckedProgressAndChecksum) {
  // 2 * kMaxDataPayload + 1000 bytes split into three frames: two full ones and one of 1000 bytes.
  const std::uint64_t size = 2 * kMaxDataPayload + 1000;
  StartUpgrade(size);
  std::vector<std::uint8_t> data;
  std::size_t frames = 0;
  while (std::size_t wanted = client.PackageBytesWanted()) {
    EXPECT_LE(wanted, kMaxDataPayload);
    std::vector<std::uint8_t> chunk(wanted);
    // Each byte is the low byte of its position, so the frames carry distinct content.
    for (std::size_t i = 0; i < wanted; ++i) chunk[i] = static_cast<std::uint8_t>(data.size() + i);
    client.AddPackageBytes(chunk.data(), chunk.size());
    data.insert(data.end(), chunk.begin(), chunk.end());
    ++frames;
    // The output never holds much more than one frame beyond the low water.
    EXPECT_LE(client.OutputSize(), kOutputLowWater + kMaxDataPayload + 64);
    // The client stopped wanting before all data was added, so the output is above its low water.
    // Sending drains it and lets the loop go on.
    if (client.PackageBytesWanted() == 0 && data.size() < size) {
      const std::vector<std::uint8_t> out = Sent();
      EXPECT_FALSE(out.empty());
    }
  }
  EXPECT_EQ(data.size(), size);
  EXPECT_EQ(frames, 3u);
  Sent();
  EXPECT_TRUE(client.UpgradeRunning());

  std::vector<std::uint64_t> progress;
  // Each acknowledgement becomes one progress notice whose done count equals the acked bytes and
  // whose total equals the declared size.
  for (std::uint64_t acked : {std::uint64_t{kMaxDataPayload}, std::uint64_t{2 * kMaxDataPayload}, size}) {
    Device([acked](auto& o) { AppendReceived(o, acked); });
    for (const LinkNotice& n : client.TakeNotices()) {
      EXPECT_EQ(n.kind, NoticeKind::kTransferProgress);
      EXPECT_EQ(n.total, size);
      progress.push_back(n.done);
    }
  }
  EXPECT_EQ(progress, (std::vector<std::uint64_t>{kMaxDataPayload, 2 * kMaxDataPayload, size}));
  Device([](auto& o) {
    AppendInstallProgress(o, 40);
    AppendUpgradeResult(o, UpgradeResultStatus::kInstalled);
  });
  EXPECT_EQ(Kinds(), (std::vector<NoticeKind>{NoticeKind::kInstallProgress, NoticeKind::kUpgradeFinished}));
  EXPECT_FALSE(client.UpgradeRunning());
  // After the device's result the upgrade slot is free, so a new request succeeds without waiting.
  EXPECT_TRUE(client.RequestUpgrade(10, now)) << "another upgrade may follow at once";
}

TEST_F(LinkClientTest, WireOfAnUpgradeIsTheStartThenDataFrames) {
  LogIn();
  ASSERT_TRUE(client.RequestUpgrade(5, now));
  std::vector<std::uint8_t> start;
  AppendUpgradeStart(start, 5);
  EXPECT_EQ(Sent(), start);
  // Before the device says ready the client asks for no package bytes at all.
  EXPECT_EQ(client.PackageBytesWanted(), 0u) << "no data before the device said ready";
  Device([](auto& o) { AppendUpgradeAnswer(o, UpgradeAnswerStatus::kReady); });
  Kinds();
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5};
  ASSERT_EQ(client.PackageBytesWanted(), 5u);
  client.AddPackageBytes(bytes.data(), 5);
  std::vector<std::uint8_t> expected;
  AppendData(expected, bytes.data(), 5);
  EXPECT_EQ(Sent(), expected);
  EXPECT_EQ(client.PackageBytesWanted(), 0u);
  // All bytes sent does not mean finished: the upgrade runs until the device's result.
  EXPECT_TRUE(client.UpgradeRunning()) << "until the device's result";
}

TEST_F(LinkClientTest, PackageBytesReadInPlaceAreFramedWithTheCountWritten) {
  StartUpgrade(3 * kMaxDataPayload);
  ASSERT_EQ(client.PackageBytesWanted(), kMaxDataPayload);
  // Reserve hands out room in the output for reading package bytes in place. Commit frames exactly
  // the count written.
  std::uint8_t* room = client.ReservePackageBytes();
  ASSERT_NE(room, nullptr);
  room[0] = 0xAB;
  room[1] = 0xCD;
  client.CommitPackageBytes(2);  // a short read
  room = client.ReservePackageBytes();
  // A zero commit gives the room back without adding any frame, so only the 2-byte data frame goes
  // out.
  client.CommitPackageBytes(0);  // nothing read: the room is taken back
  std::vector<std::uint8_t> expected;
  AppendData(expected, std::vector<std::uint8_t>{0xAB, 0xCD}.data(), 2);
  EXPECT_EQ(Sent(), expected);
  // 3 * kMaxDataPayload - 2 bytes remain, more than one frame, so the next request is again a full
  // frame.
  EXPECT_EQ(client.PackageBytesWanted(), kMaxDataPayload) << "3 * 256 KiB - 2 still to come";
}

TEST_F(LinkClientTest, RefusedUpgradeKeepsTheSession) {
  const std::pair<UpgradeAnswerStatus, UpgradeFailure> cases[] = {
      {UpgradeAnswerStatus::kRefused, UpgradeFailure::kRefused},
      {UpgradeAnswerStatus::kBusy, UpgradeFailure::kBusy},
      {UpgradeAnswerStatus::kTooLarge, UpgradeFailure::kTooLarge},
  };
  LogIn();
  // All three cases use one client. Each refusal leaves no upgrade running, so the next
  // RequestUpgrade must succeed.
  for (const auto& [status, failure] : cases) {
    ASSERT_TRUE(client.RequestUpgrade(100, now));
    Sent();
    Device([status = status](auto& o) { AppendUpgradeAnswer(o, status); });
    const std::vector<LinkNotice> notices = client.TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, NoticeKind::kUpgradeRefused);
    EXPECT_EQ(notices[0].upgradeFailure, failure);
    EXPECT_TRUE(client.LoggedIn());
  }
}

TEST_F(LinkClientTest, DeviceResultsOtherThanInstalledFailTheUpgrade) {
  const std::pair<UpgradeResultStatus, UpgradeFailure> cases[] = {
      {UpgradeResultStatus::kDamaged, UpgradeFailure::kDamaged},
      {UpgradeResultStatus::kNotForThis, UpgradeFailure::kNotForThisDevice},
      {UpgradeResultStatus::kFailed, UpgradeFailure::kInstallFailed},
  };
  for (const auto& [status, failure] : cases) {
    ClientHarness t;
    // Ten bytes sent and acknowledged. notices[0] is the progress notice for the ack, and
    // notices[1] the failure.
    t.StartUpgrade(10);
    t.SendPackage(7);
    t.Device([status = status](auto& o) {
      AppendReceived(o, 10);
      AppendUpgradeResult(o, status);
    });
    const std::vector<LinkNotice> notices = t.client.TakeNotices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].kind, NoticeKind::kUpgradeFailed);
    EXPECT_EQ(notices[1].upgradeFailure, failure);
    EXPECT_TRUE(t.client.LoggedIn());
  }
}

// The whole package is sent with no acknowledgement and then the connection closes. The upgrade
// failure must come before the lost link.
TEST_F(LinkClientTest, LinkLostDuringTransferFailsTheUpgradeFirst) {
  StartUpgrade(3 * kMaxDataPayload);
  SendPackage(1);
  client.ConnectionClosed();
  const std::vector<LinkNotice> notices = client.TakeNotices();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].kind, NoticeKind::kUpgradeFailed);
  EXPECT_EQ(notices[0].upgradeFailure, UpgradeFailure::kLinkLost);
  EXPECT_EQ(notices[1].kind, NoticeKind::kLinkLost);
}

// Without an answer to the request no upgrade had started, so the Bye yields only the lost link,
// ended by reboot.
TEST_F(LinkClientTest, LinkLostBeforeTheDeviceAnsweredIsOnlyTheLinkLost) {
  LogIn();
  ASSERT_TRUE(client.RequestUpgrade(100, now));
  Sent();
  Device([](auto& o) { AppendDeviceBye(o, ByeReason::kReboot); });
  const std::vector<LinkNotice> notices = client.TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, NoticeKind::kLinkLost);
  EXPECT_EQ(notices[0].linkEnd, LinkEnd::kReboot);
}

TEST_F(LinkClientTest, UnansweredUpgradeRequestEndsTheLink) {
  LogIn();
  ASSERT_TRUE(client.RequestUpgrade(100, now));
  Sent();
  for (std::uint32_t spent = 0; spent + 1000 < times.answerMs; spent += 1000) {
    Advance(1000);
    Device([](auto& o) { AppendDeviceKeepAlive(o); });
  }
  EXPECT_TRUE(Kinds().empty());
  Advance(times.answerMs % 1000 == 0 ? 1000 : times.answerMs % 1000);
  const std::vector<LinkNotice> notices = client.TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].linkEnd, LinkEnd::kNoAnswer);
}

// The device stays alive but its acknowledgement stops at the first frame. Once answerMs passes
// without movement, the upgrade fails as stalled and the link ends as stalled.
TEST_F(LinkClientTest, DeviceThatStopsAcknowledgingStallsTheUpgrade) {
  StartUpgrade(3 * kMaxDataPayload);
  SendPackage(1);
  Device([](auto& o) { AppendReceived(o, kMaxDataPayload); });
  Kinds();
  // Alive, but the acknowledgements no longer move.
  for (std::uint32_t spent = 0; spent + 1000 < times.answerMs; spent += 1000) {
    Advance(1000);
    Device([](auto& o) { AppendDeviceKeepAlive(o); });
  }
  EXPECT_TRUE(Kinds().empty());
  Advance(1000);
  const std::vector<LinkNotice> notices = client.TakeNotices();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].upgradeFailure, UpgradeFailure::kStalled);
  EXPECT_EQ(notices[1].linkEnd, LinkEnd::kStalled);
}

TEST_F(LinkClientTest, ProtocolErrorsAfterTheLoginEndTheLink) {
  const std::vector<std::pair<const char*, Append>> cases = {
      {"acknowledges more than was sent", [](auto& o) { AppendReceived(o, 11); }},
      {"a second challenge", [](auto& o) { AppendChallenge(o, Counting(0)); }},
      {"a second login result", [](auto& o) { AppendLoginResult(o, LoginStatus::kAccepted); }},
      {"a frame over the limit",
       [](auto& o) {
         // One byte over kMaxControlPayload in the payload of a frame of type 0x8003.
         const std::vector<std::uint8_t> big(kMaxControlPayload + 1);
         AppendFrame(o, 0x8003, big.data(), big.size());
       }},
      {"install percent over 100",
       [](auto& o) { AppendFrame(o, 0x8012, std::vector<std::uint8_t>{101, 0, 0, 0}.data(), 4); }},
  };
  // Each case follows a 10-byte package that was sent but not yet acknowledged, so an ack of 11 is
  // more than was sent. Only the second notice is checked: the lost link with kProtocolError.
  for (const auto& [name, append] : cases) {
    ClientHarness t;
    t.StartUpgrade(10);
    t.SendPackage(1);
    t.Device(append);
    const std::vector<LinkNotice> notices = t.client.TakeNotices();
    ASSERT_EQ(notices.size(), 2u) << name;
    EXPECT_EQ(notices[1].kind, NoticeKind::kLinkLost) << name;
    EXPECT_EQ(notices[1].linkEnd, LinkEnd::kProtocolError) << name;
  }
}

TEST_F(LinkClientTest, UnknownFramesAreSkippedAndServerMessagesBelongToKel) {
  LogIn();
  // A frame of unknown type with a 10-byte payload is skipped. A server event, which the SDK
  // dialect does not turn into a notice, is ignored as well. The session goes on.
  Device([](auto& o) {
    AppendFrame(o, 0x8fff, std::vector<std::uint8_t>(10).data(), 10);
    AppendServerEvent(o, ServerEvent{1, 2, 3, "x"});
  });
  EXPECT_TRUE(Kinds().empty());
  EXPECT_TRUE(client.LoggedIn());
}

class KelClientTest : public ::testing::Test, protected ClientHarness {
 protected:
  // The same harness, but the client speaks the KEL dialect.
  KelClientTest() : ClientHarness(KelDialect()) {}
};

// In the KEL dialect a server info and a server event each become a notice, in arrival order, with
// their fields carried over.
TEST_F(KelClientTest, ServerInfoAndEventsBecomeNotices) {
  LogIn();
  ServerInfo info;
  info.model = "M";
  info.state = 1;
  Device([&](auto& o) {
    AppendServerInfo(o, info);
    AppendServerEvent(o, ServerEvent{1, 1, 0, ""});
  });
  const std::vector<LinkNotice> notices = client.TakeNotices();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].kind, NoticeKind::kServerInfo);
  EXPECT_EQ(notices[0].info.model, "M");
  EXPECT_EQ(notices[1].kind, NoticeKind::kServerEvent);
  EXPECT_EQ(notices[1].event.param1, 1);
}

// Logout while idle writes exactly the client's Bye and ends the client. A device Bye, a close and
// 60 s of silence afterwards raise no notices.
TEST_F(LinkClientTest, LogoutSaysByeWhenIdleAndReportsNothingAfter) {
  LogIn();
  client.Logout();
  std::vector<std::uint8_t> bye;
  AppendClientBye(bye, ByeReason::kLogout);
  EXPECT_EQ(Sent(), bye);
  EXPECT_TRUE(client.Ended());
  Device([](auto& o) { AppendDeviceBye(o, ByeReason::kReboot); });
  client.ConnectionClosed();
  Advance(60000);
  EXPECT_TRUE(Kinds().empty());
}

// Logout before the queued data frame was sent drops all output, and no upgrade failure is
// reported.
TEST_F(LinkClientTest, LogoutMidStreamSendsNothingMore) {
  StartUpgrade(3 * kMaxDataPayload);
  const std::vector<std::uint8_t> chunk(client.PackageBytesWanted(), 1);
  client.AddPackageBytes(chunk.data(), chunk.size());
  client.Logout();
  EXPECT_EQ(client.OutputSize(), 0u);
  EXPECT_TRUE(Kinds().empty());
}

// An unreadable package after one sent frame produces an abort frame and one failure notice. A
// late acknowledgement afterwards is ignored and the session stays logged in.
TEST_F(LinkClientTest, UnreadablePackageAbortsAndLateAcknowledgementsAreIgnored) {
  StartUpgrade(3 * kMaxDataPayload);
  const std::vector<std::uint8_t> chunk(client.PackageBytesWanted(), 1);
  client.AddPackageBytes(chunk.data(), chunk.size());
  Sent();
  client.PackageUnreadable();
  std::vector<std::uint8_t> abort;
  AppendUpgradeAbort(abort);
  EXPECT_EQ(Sent(), abort);
  const std::vector<LinkNotice> notices = client.TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].upgradeFailure, UpgradeFailure::kPackageUnreadable);
  Device([](auto& o) { AppendReceived(o, kMaxDataPayload); });
  EXPECT_TRUE(Kinds().empty());
  EXPECT_TRUE(client.LoggedIn());
}

}  // namespace
