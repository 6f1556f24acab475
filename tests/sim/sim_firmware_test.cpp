// The simulator's side of the firmware stream without sockets: the command
// it recognises, the receiver's stages, count and hash, the port's
// first-bytes classification, installation progress, the defaults by type
// code, the configuration keys and the progress query of the web interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/base64.h"
#include "sim/config.h"
#include "sim/firmware_stream.h"
#include "sim/http_server.h"
#include "sim/web_interface.h"

namespace tessaly::sim {
namespace {

// SHA-256 of "abc" (FIPS 180-2, appendix B.1).
constexpr char kAbcSha256[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// SHA-256 of no bytes.
constexpr char kEmptySha256[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// The command is three lines: a header naming MCTP/1.0, the length between @ signs, and END.
// consumed stops after END's line feed, so the package bytes that follow are left unread.
TEST(ParseUpgradeCommand, TakesTheThreeLinesAndTheLength) {
  UpgradeCommand command;
  std::size_t consumed = 0;
  const std::string text = "CMD:UPGRADE MCTP/1.0 CS\n@1000@\nEND\n";
  EXPECT_EQ(ParseUpgradeCommand(text + "\xE8\x03", command, consumed), CommandParse::Complete);
  EXPECT_EQ(consumed, text.size());
  // text keeps the command exactly as received, all three lines included.
  EXPECT_EQ(command.text, text);
  EXPECT_EQ(command.announced, 1000u);
  // The largest 32-bit unsigned length, 4294967295, is accepted; one more is refused below.
  EXPECT_EQ(ParseUpgradeCommand("CMD:UPGRADE MCTP/1.0 CS\n@4294967295@\nEND\n", command, consumed),
            CommandParse::Complete);
  EXPECT_EQ(command.announced, 4294967295u);
}

// Every proper prefix of a good command, the empty one included, asks for more bytes. A line that
// is already wrong is refused at once.
TEST(ParseUpgradeCommand, WaitsForMoreAndRefusesWhatCannotBeACommand) {
  UpgradeCommand command;
  std::size_t consumed = 0;
  for (const char* part : {"", "CMD:UPG", "CMD:UPGRADE MCTP/1.0 CS\n", "CMD:UPGRADE MCTP/1.0 CS\n@10",
                           "CMD:UPGRADE MCTP/1.0 CS\n@10@\nEN"}) {
    EXPECT_EQ(ParseUpgradeCommand(part, command, consumed), CommandParse::NeedMore) << part;
  }
  // The cases fail, in order, on another version, a length line without @, no digits, a length
  // past 32 bits, a non-digit, and a last line other than END.
  for (const char* bad : {"CMD:UPGRADE MCTP/2.0 CS\n", "CMD:UPGRADE MCTP/1.0 CS\n1000\n",
                          "CMD:UPGRADE MCTP/1.0 CS\n@@\n", "CMD:UPGRADE MCTP/1.0 CS\n@4294967296@\nEND\n",
                          "CMD:UPGRADE MCTP/1.0 CS\n@12a@\nEND\n", "CMD:UPGRADE MCTP/1.0 CS\n@1@\nSTOP\n"}) {
    EXPECT_EQ(ParseUpgradeCommand(bad, command, consumed), CommandParse::Bad) << bad;
  }
  // No line feed within the bound.
  EXPECT_EQ(ParseUpgradeCommand(std::string(kMaxUpgradeCommandBytes, 'C'), command, consumed), CommandParse::Bad);
}

// Three bytes are announced, so only "abc" is counted and hashed. The XY past the package is
// counted in extra instead.
TEST(FirmwareReceiver, PlainStreamCountsAndHashesThePackage) {
  FirmwareReceiver receiver(false);
  const std::string stream = "CMD:UPGRADE MCTP/1.0 CS\n@3@\nEND\nabcXY";
  // Byte by byte: the stages do not depend on how the bytes arrive.
  for (char c : stream) receiver.Feed(&c, 1);
  EXPECT_EQ(receiver.stage(), FirmwareReceiver::Stage::Done);
  EXPECT_FALSE(receiver.hasLengthField());
  EXPECT_EQ(receiver.received(), 3u);
  EXPECT_EQ(receiver.extra(), 2u);
  EXPECT_EQ(receiver.Sha256Hex(), kAbcSha256);
}

// The sized stream puts four length bytes between the command and the package. They are kept apart
// and counted in neither received nor the hash.
TEST(FirmwareReceiver, SizedStreamTakesTheLengthFieldFirst) {
  FirmwareReceiver receiver(true);
  const std::string stream =
      std::string("CMD:UPGRADE MCTP/1.0 CS\n@3@\nEND\n") + std::string("\x03\x00\x00\x00", 4) + "ab";
  receiver.Feed(stream.data(), stream.size());
  // Two of the three package bytes have arrived, so the receiver stays in Package until the third.
  EXPECT_EQ(receiver.stage(), FirmwareReceiver::Stage::Package);
  EXPECT_TRUE(receiver.hasLengthField());
  EXPECT_EQ(HexBytes(receiver.lengthField().data(), 4), "03000000");
  EXPECT_EQ(receiver.received(), 2u);
  receiver.Feed("c", 1);
  EXPECT_EQ(receiver.stage(), FirmwareReceiver::Stage::Done);
  EXPECT_EQ(receiver.Sha256Hex(), kAbcSha256);
}

TEST(FirmwareReceiver, RefusesABadCommandAndFinishesAnEmptyPackage) {
  FirmwareReceiver refused(false);
  // The header line lacks the MCTP version, so the receiver stops in Refused.
  refused.Feed("CMD:UPGRADE now\n", 16);
  EXPECT_EQ(refused.stage(), FirmwareReceiver::Stage::Refused);

  FirmwareReceiver empty(false);
  const std::string command = "CMD:UPGRADE MCTP/1.0 CS\n@0@\nEND\n";
  // With zero bytes announced, the receiver is Done as soon as the command ends, and the hash is
  // that of no bytes.
  empty.Feed(command.data(), command.size());
  EXPECT_EQ(empty.stage(), FirmwareReceiver::Stage::Done);
  EXPECT_EQ(empty.Sha256Hex(), kEmptySha256);
}

// Input that is a proper prefix of some magic waits for more. Input holding a whole magic matches
// and sets which to that magic's index. Anything else is HTTP.
TEST(ClassifyFirstBytes, WaitsOnAPrefixAndRoutesOnTheWholeMagic) {
  const std::vector<std::string> magics{"CMD:UPGRADE", "SDK!"};
  std::size_t which = 99;
  EXPECT_EQ(ClassifyFirstBytes("", magics, which), FirstBytes::NeedMore);
  EXPECT_EQ(ClassifyFirstBytes("CMD:UP", magics, which), FirstBytes::NeedMore);
  EXPECT_EQ(ClassifyFirstBytes("CMD:UPGRADE MCTP", magics, which), FirstBytes::Match);
  EXPECT_EQ(which, 0u);
  EXPECT_EQ(ClassifyFirstBytes("SDK!\x01", magics, which), FirstBytes::Match);
  EXPECT_EQ(which, 1u);
  EXPECT_EQ(ClassifyFirstBytes("GET / HTTP/1.1\r\n", magics, which), FirstBytes::Http);
  // CONNECT shares only its first letter with CMD:UPGRADE, so it goes to HTTP once the second
  // letter differs.
  EXPECT_EQ(ClassifyFirstBytes("CONNECT", magics, which), FirstBytes::Http);
  // With no magics there is nothing to wait for, so even empty input is HTTP.
  EXPECT_EQ(ClassifyFirstBytes("GET", {}, which), FirstBytes::Http);
  EXPECT_EQ(ClassifyFirstBytes("", {}, which), FirstBytes::Http);
}

// Progress is elapsed × 100 / installMs, rounded down and capped at 100. 1000 of 2000 ms gives 50,
// and 1990 gives 99, not 100.
TEST(InstallProgress, RisesOverTheInstallTimeWithItsMisbehaviours) {
  FirmwareSettings f;
  f.installMs = 2000;
  EXPECT_EQ(InstallProgress(f, 0), 0);
  EXPECT_EQ(InstallProgress(f, 1000), 50);
  EXPECT_EQ(InstallProgress(f, 1990), 99);
  EXPECT_EQ(InstallProgress(f, 5000), 100);
  f.misbehaviours = static_cast<std::uint32_t>(UpgradeMisbehaviour::Stuck);
  // Stuck holds progress at 60 however long the install runs.
  EXPECT_EQ(InstallProgress(f, 5000), 60);
  f.misbehaviours = static_cast<std::uint32_t>(UpgradeMisbehaviour::Overshoot);
  EXPECT_EQ(InstallProgress(f, 1900), 95);
  // Overshoot follows the plain curve at 1900 ms (95). At 1960 ms, where the plain rule gives 98,
  // it reports 102 and stays there.
  EXPECT_EQ(InstallProgress(f, 1960), 102);
  EXPECT_EQ(InstallProgress(f, 5000), 102);
  f.misbehaviours = 0;
  f.installMs = 0;
  // A zero install time reports 100 at once rather than dividing by zero.
  EXPECT_EQ(InstallProgress(f, 0), 100);
}

// Samples the type-code bands at their edges. 0 and 99 send a plain stream and reboot after a
// delay, while 300 and 499 send one and reboot at once. 200–249 send a sized stream with progress
// and 250–299 one without. The None rows have no stream at all.
TEST(DefaultFirmware, ByTypeCode) {
  struct Case {
    std::int32_t type;
    FirmwareStream stream;
    bool progress;
    RebootTiming reboot;
  } cases[] = {
      {0, FirmwareStream::Plain, false, RebootTiming::AfterDelay},
      {99, FirmwareStream::Plain, false, RebootTiming::AfterDelay},
      {300, FirmwareStream::Plain, false, RebootTiming::AtOnce},
      {499, FirmwareStream::Plain, false, RebootTiming::AtOnce},
      {200, FirmwareStream::Sized, true, RebootTiming::AfterInstall},
      {249, FirmwareStream::Sized, true, RebootTiming::AfterInstall},
      {250, FirmwareStream::Sized, false, RebootTiming::AfterDelay},
      {299, FirmwareStream::Sized, false, RebootTiming::AfterDelay},
      {700, FirmwareStream::Sized, true, RebootTiming::AfterInstall},
      {1000, FirmwareStream::Sized, true, RebootTiming::AfterInstall},
      {150, FirmwareStream::None, false, RebootTiming::AtOnce},
      {-1, FirmwareStream::None, false, RebootTiming::AtOnce},
      {600, FirmwareStream::None, false, RebootTiming::AtOnce},
      {950, FirmwareStream::None, false, RebootTiming::AtOnce},
  };
  for (const Case& c : cases) {
    const FirmwareSettings f = DefaultFirmware(c.type);
    EXPECT_EQ(f.stream, c.stream) << c.type;
    EXPECT_EQ(f.progress, c.progress) << c.type;
    EXPECT_EQ(f.reboot, c.reboot) << c.type;
  }
}

TEST(PlainFinalReply, CarriesTheCodeUnlessItHasNoAt) {
  FirmwareSettings f;
  // The final reply is the code between @ signs followed by a line feed; the code defaults to 0.
  EXPECT_EQ(PlainFinalReply(f), "@0@\n");
  f.finalCode = 7;
  EXPECT_EQ(PlainFinalReply(f), "@7@\n");
  f.misbehaviours = static_cast<std::uint32_t>(UpgradeMisbehaviour::NoAt);
  EXPECT_EQ(PlainFinalReply(f).find('@'), std::string::npos);
}

TEST(FirmwareConfig, KeysDefaultsAndErrors) {
  NetworkConfig config;
  std::string error;
  // type_code 220 falls in the 200–249 band, so this device gets a sized stream with progress and
  // reboots after install without any further key.
  ASSERT_TRUE(AddDeviceOption("ip=192.168.1.20,type_code=220", config, error)) << error;
  ASSERT_TRUE(
      AddDeviceOption("ip=192.168.1.21,type_code=300,stream=sized,progress=true,reboot=after-delay,"
                      "reboot_delay=700,off_time=1500,install_time=2500,final_code=-4,read_rate=1000,"
                      "upgrade_misbehave=cut+never-back",
                      config, error))
      << error;
  ASSERT_TRUE(FinishConfig(config, error)) << error;
  const FirmwareSettings& byType = config.devices[0].upgrade;
  EXPECT_EQ(byType.stream, FirmwareStream::Sized);
  EXPECT_TRUE(byType.progress);
  EXPECT_EQ(byType.reboot, RebootTiming::AfterInstall);
  // Type code 300 alone would give a plain stream that reboots at once; each given key overrides
  // that.
  const FirmwareSettings& given = config.devices[1].upgrade;
  EXPECT_EQ(given.stream, FirmwareStream::Sized);
  EXPECT_TRUE(given.progress);
  EXPECT_EQ(given.reboot, RebootTiming::AfterDelay);
  EXPECT_EQ(given.rebootDelayMs, 700u);
  EXPECT_EQ(given.offMs, 1500u);
  EXPECT_EQ(given.installMs, 2500u);
  EXPECT_EQ(given.finalCode, -4);
  EXPECT_EQ(given.readRate, 1000u);
  EXPECT_TRUE(config.devices[1].Has(UpgradeMisbehaviour::Cut));
  EXPECT_TRUE(config.devices[1].Has(UpgradeMisbehaviour::NeverBack));
  EXPECT_FALSE(config.devices[1].Has(UpgradeMisbehaviour::NoAt));

  // AddDeviceOption itself refuses each of these, before FinishConfig runs. They are an unknown
  // stream, misbehaviour or reboot name, and a read rate of 0.
  for (const char* bad : {"ip=192.168.1.22,stream=fast", "ip=192.168.1.22,upgrade_misbehave=explode",
                          "ip=192.168.1.22,reboot=later", "ip=192.168.1.22,read_rate=0"}) {
    NetworkConfig other;
    EXPECT_FALSE(AddDeviceOption(bad, other, error)) << bad;
  }
}

// IsProgressQuery needs upgradeprocess after the setuser pair, whose value may be empty. setuser
// alone or another query does not count.
TEST(ProgressQuery, AnsweredWithTheDeviceAccountOnly) {
  EXPECT_TRUE(IsProgressQuery("setuser=admin&upgradeprocess"));
  EXPECT_TRUE(IsProgressQuery("setuser=&upgradeprocess"));
  EXPECT_FALSE(IsProgressQuery("setuser=admin"));
  EXPECT_FALSE(IsProgressQuery("paratest=authority"));

  Device device;
  device.upgrade.progress = true;
  auto request = [](const std::string& auth) {
    HttpRequest r;
    r.method = "GET";
    r.target = "/vb.htm?setuser=admin&upgradeprocess";
    if (!auth.empty()) r.headers.emplace_back("Authorization", "Basic " + auth);
    return r;
  };
  // The route callback supplies the current percentage, which the reply body reports as
  // process=37<br>.
  const ProgressRoute at37 = [] { return 37; };
  const HttpReply ok = AnswerWeb(device, request(Base64Encode("admin:admin")), {}, at37);
  EXPECT_NE(ok.bytes.find("200 OK"), std::string::npos);
  EXPECT_NE(ok.bytes.find("\r\n\r\nprocess=37<br>"), std::string::npos);
  EXPECT_NE(AnswerWeb(device, request(Base64Encode("admin:wrong")), {}, at37).bytes.find("401"), std::string::npos);
  device.upgrade.progress = false;
  // With progress off, the query gets 404 even with the right account.
  EXPECT_NE(AnswerWeb(device, request(Base64Encode("admin:admin")), {}, at37).bytes.find("404"), std::string::npos);
}

// The demo network must hold one device for each of the four stream, progress and reboot
// combinations the defaults produce.
TEST(FirmwareConfig, TheDemoNetworkHasADeviceOfEachStreamKind) {
  NetworkConfig config;
  std::string error;
  ASSERT_TRUE(LoadConfigFile(TESSALY_SOURCE_DIR "/sim/networks/default.json", config, error)) << error;
  ASSERT_TRUE(FinishConfig(config, error)) << error;
  auto has = [&](FirmwareStream stream, bool progress, RebootTiming reboot) {
    return std::any_of(config.devices.begin(), config.devices.end(), [&](const Device& d) {
      return d.upgrade.stream == stream && d.upgrade.progress == progress && d.upgrade.reboot == reboot;
    });
  };
  EXPECT_TRUE(has(FirmwareStream::Plain, false, RebootTiming::AtOnce));
  EXPECT_TRUE(has(FirmwareStream::Plain, false, RebootTiming::AfterDelay));
  EXPECT_TRUE(has(FirmwareStream::Sized, false, RebootTiming::AfterDelay));
  EXPECT_TRUE(has(FirmwareStream::Sized, true, RebootTiming::AfterInstall));
}

}  // namespace
}  // namespace tessaly::sim
