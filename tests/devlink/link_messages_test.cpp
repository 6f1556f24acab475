// Every message of the device link, both directions: golden bytes written
// from the message tables, decoding of those bytes, and frames whose length
// does not fit their type.
#include "devlibs/link/core/link_messages.h"

#include <gtest/gtest.h>

#include "tests/devlink/hex.h"

namespace {

using namespace tessaly::devlink;
using devlink_test::Hex;

// Builds a Frame view over a whole frame, as a reader would hand it to a decoder. The type is the
// first two bytes, big-endian. The payload points into `bytes`, so the vector must outlive the
// frame. The size is whatever follows the header, not the header's own length field. That lets a
// test force a size, as `big` does below. `bytes` must hold at least the header.
Frame FrameOf(const std::vector<std::uint8_t>& bytes) {
  // bytes: a whole frame with its header.
  Frame f;
  f.type = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
  f.payload = bytes.data() + kFrameHeaderSize;
  f.size = bytes.size() - kFrameHeaderSize;
  return f;
}

// `append` writes exactly the golden bytes.
template <typename Append>
void ExpectGolden(const char* name, Append append, const std::string& golden) {
  // The lambda appends to an empty vector, so the comparison covers the header as well as the
  // payload and catches any extra bytes.
  std::vector<std::uint8_t> out;
  append(out);
  EXPECT_EQ(out, Hex(golden)) << name;
}

// A proof with every byte set to `b`. The 64 hex digits 'a' in the golden Login are the bytes of
// Filled(0xAA).
Proof Filled(std::uint8_t b) {
  Proof p;
  p.fill(b);
  return p;
}

TEST(ClientMessages, GoldenBytes) {
  const std::string proof(64, 'a');
  // The payload length is 0x26 = 38: one length byte, the five name bytes, and the 32 proof bytes
  // written as 64 hex digits.
  ExpectGolden("Login", [](auto& o) { AppendLogin(o, "admin", Filled(0xAA)); },
               "0001 0000 00000026  05 61646d696e" + proof);
  ExpectGolden("KeepAlive", [](auto& o) { AppendClientKeepAlive(o); }, "0002 0000 00000000");
  // Bye carries its reason in one byte, padded with three zero bytes to a four-byte payload.
  // kLogout is written as 00.
  ExpectGolden("Bye", [](auto& o) { AppendClientBye(o, ByeReason::kLogout); }, "0003 0000 00000004  00 000000");
  // The package size 0x104000000 needs more than 32 bits, so this value checks that all eight
  // bytes of the field are written.
  ExpectGolden("UpgradeStart", [](auto& o) { AppendUpgradeStart(o, 0x104000000ull); },
               "0010 0000 00000008  0000000104000000");
  ExpectGolden("Data", [](auto& o) { AppendData(o, Hex("0102").data(), 2); }, "0011 0000 00000002  0102");
  ExpectGolden("UpgradeAbort", [](auto& o) { AppendUpgradeAbort(o); }, "0013 0000 00000000");
}

TEST(ClientMessages, DecodeWhatTheGoldenBytesSay) {
  const std::vector<std::uint8_t> login = Hex("0001 0000 00000026  05 61646d696e" + std::string(64, 'b'));
  auto decoded = DecodeClientFrame(FrameOf(login));
  ASSERT_TRUE(std::holds_alternative<LoginMessage>(decoded));
  EXPECT_EQ(std::get<LoginMessage>(decoded).userName, "admin");
  EXPECT_EQ(std::get<LoginMessage>(decoded).proof, Filled(0xBB));

  const std::vector<std::uint8_t> start = Hex("0010 0000 00000008  0000000104000000");
  decoded = DecodeClientFrame(FrameOf(start));
  ASSERT_TRUE(std::holds_alternative<UpgradeStartMessage>(decoded));
  EXPECT_EQ(std::get<UpgradeStartMessage>(decoded).packageSize, 0x104000000ull);

  // A type the decoder does not know comes back as UnknownFrame with its type, not as Malformed.
  const std::vector<std::uint8_t> unknown = Hex("0077 0000 00000001 ff");
  decoded = DecodeClientFrame(FrameOf(unknown));
  ASSERT_TRUE(std::holds_alternative<UnknownFrame>(decoded));
  EXPECT_EQ(std::get<UnknownFrame>(decoded).type, 0x77);
}

TEST(ClientMessages, LengthsThatDoNotFitAreMalformed) {
  // Each entry's declared length matches its payload, so only the layout rules can reject it. The
  // proof entry declares 0x25 = 37 and holds 31 proof bytes. The name entry declares 0x62 = 98 = 1
  // + 65 + 32, so its only fault is the name length byte 0x41 = 65.
  const std::vector<std::string> malformed = {
      "0001 0000 00000025  05 61646d696e" + std::string(62, 'a'),  // proof one byte short
      "0001 0000 00000000",                                         // no length byte
      "0001 0000 00000062  41" + std::string(130, '6') + std::string(64, 'a'),  // user name of 65 bytes
      "0003 0000 00000000",                                         // Bye without its reason
      "0010 0000 00000007  00000001040000",                         // size one byte short
      "0011 0000 00000000",                                         // empty Data
  };
  for (const std::string& hex : malformed) {
    const std::vector<std::uint8_t> bytes = Hex(hex);
    EXPECT_TRUE(std::holds_alternative<Malformed>(DecodeClientFrame(FrameOf(bytes)))) << hex;
  }
}

TEST(DeviceMessages, GoldenBytes) {
  Nonce nonce{};
  // The nonce counts from 00 to 1f, which makes every one of its bytes visible in the Challenge
  // golden string.
  for (std::size_t i = 0; i < nonce.size(); ++i) nonce[i] = static_cast<std::uint8_t>(i);
  ServerInfo info;
  info.model = "NVR";
  info.firmware = "V2.1+ABC";
  info.serial = "SN1";
  info.name = "";
  info.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  info.state = 2;
  info.channels = 16;
  ServerEvent event;
  event.code = 2;
  event.param1 = 30;
  event.param2 = -1;
  event.text = "bye";
  // The length is 0x24 = 36: version 0001, two zero bytes, then the 32 nonce bytes.
  ExpectGolden("Challenge", [&](auto& o) { AppendChallenge(o, nonce); },
               "8001 0000 00000024  0001 0000 000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  ExpectGolden("LoginResult", [](auto& o) { AppendLoginResult(o, LoginStatus::kWrongCredentials); },
               "8002 0000 00000004  01 000000");
  ExpectGolden("KeepAlive", [](auto& o) { AppendDeviceKeepAlive(o); }, "8003 0000 00000000");
  ExpectGolden("Bye", [](auto& o) { AppendDeviceBye(o, ByeReason::kReboot); }, "8004 0000 00000004  01 000000");
  ExpectGolden("UpgradeAnswer", [](auto& o) { AppendUpgradeAnswer(o, UpgradeAnswerStatus::kBusy); },
               "8010 0000 00000004  02 000000");
  ExpectGolden("Received", [](auto& o) { AppendReceived(o, 0x40000); }, "8011 0000 00000008  0000000000040000");
  // 70 percent is the single byte 0x46, padded like the one-byte statuses.
  ExpectGolden("InstallProgress", [](auto& o) { AppendInstallProgress(o, 70); }, "8012 0000 00000004  46 000000");
  ExpectGolden("UpgradeResult", [](auto& o) { AppendUpgradeResult(o, UpgradeResultStatus::kDamaged); },
               "8013 0000 00000004  01 000000");
  // The length is 0x22 = 34. Each string is a one-byte length followed by its bytes: 3+1, 8+1,
  // 3+1, and the empty name as a lone 00. Then come the six MAC bytes, two zero bytes, and state
  // and channels as four-byte big-endian words.
  ExpectGolden("ServerInfo", [&](auto& o) { AppendServerInfo(o, info); },
               "8020 0000 00000022  03 4e5652  08 56322e312b414243  03 534e31  00  001a2b3c4d5e 0000"
               "  00000002 00000010");
  // The length is 0x11 = 17: the code and both params as four-byte words, with -1 written as
  // ffffffff, then the text behind a two-byte length. ServerInfo uses one-byte lengths instead.
  ExpectGolden("ServerEvent", [&](auto& o) { AppendServerEvent(o, event); },
               "8021 0000 00000011  00000002 0000001e ffffffff  0003 627965");
}

TEST(DeviceMessages, DecodeWhatTheGoldenBytesSay) {
  auto decode = [](const std::string& hex) {
    static std::vector<std::uint8_t> keep;  // the frame must outlive the decoded views
    keep = Hex(hex);
    return DecodeDeviceFrame(FrameOf(keep));
  };
  // The 64 hex digits 'c' give a nonce of 32 bytes of 0xCC, so checking its last byte shows the
  // nonce is read whole.
  DeviceMessage m = decode("8001 0000 00000024  0001 0000 " + std::string(64, 'c'));
  ASSERT_TRUE(std::holds_alternative<ChallengeMessage>(m));
  EXPECT_EQ(std::get<ChallengeMessage>(m).version, 1);
  EXPECT_EQ(std::get<ChallengeMessage>(m).deviceNonce[31], 0xCC);

  m = decode("8011 0000 00000008  0000000000040000");
  ASSERT_TRUE(std::holds_alternative<ReceivedMessage>(m));
  EXPECT_EQ(std::get<ReceivedMessage>(m).bytes, 0x40000u);

  // A later version may append fields; this one reads what it knows.
  m = decode("8013 0000 00000008  03 000000 12345678");
  ASSERT_TRUE(std::holds_alternative<UpgradeResultMessage>(m));
  EXPECT_EQ(std::get<UpgradeResultMessage>(m).status, 3);

  // These are the bytes AppendServerInfo wrote above, so decoding them must give back every field,
  // the empty name included.
  m = decode("8020 0000 00000022  03 4e5652  08 56322e312b414243  03 534e31  00  001a2b3c4d5e 0000  00000002 00000010");
  ASSERT_TRUE(std::holds_alternative<ServerInfo>(m));
  const ServerInfo& info = std::get<ServerInfo>(m);
  EXPECT_EQ(info.model, "NVR");
  EXPECT_EQ(info.firmware, "V2.1+ABC");
  EXPECT_EQ(info.serial, "SN1");
  EXPECT_EQ(info.name, "");
  EXPECT_EQ(info.mac[5], 0x5E);
  EXPECT_EQ(info.state, 2u);
  EXPECT_EQ(info.channels, 16u);

  m = decode("8021 0000 00000011  00000002 0000001e ffffffff  0003 627965");
  ASSERT_TRUE(std::holds_alternative<ServerEvent>(m));
  EXPECT_EQ(std::get<ServerEvent>(m).code, 2u);
  EXPECT_EQ(std::get<ServerEvent>(m).param1, 30);
  EXPECT_EQ(std::get<ServerEvent>(m).param2, -1);
  EXPECT_EQ(std::get<ServerEvent>(m).text, "bye");
}

TEST(DeviceMessages, LengthsThatDoNotFitAreMalformed) {
  // The ServerInfo declaring 0x21 = 33 lacks the last byte of channels. The one declaring 0x55 =
  // 85 = 1 + 65 + 1 + 1 + 1 + 6 + 2 + 4 + 4 fails only because its model is 65 bytes. The last
  // ServerEvent, 0x0d = 13, ends inside its two-byte text length.
  const std::vector<std::string> malformed = {
      "8001 0000 00000023  0001 0000 " + std::string(62, 'c'),  // nonce one byte short
      "8002 0000 00000000",
      "8004 0000 00000000",
      "8010 0000 00000000",
      "8011 0000 00000007  00000000000400",
      "8012 0000 00000004  65 000000",                            // 101 percent
      "8013 0000 00000000",
      "8020 0000 00000021  03 4e5652  08 56322e312b414243  03 534e31  00  001a2b3c4d5e 0000  00000002 000000",
      "8020 0000 00000004  ff 4e5652",                            // text longer than the frame
      "8020 0000 00000055  41" + std::string(130, '6') + " 00 00 00 001a2b3c4d5e 0000 00000000 00000000",  // 65 bytes
      "8021 0000 00000010  00000002 0000001e ffffffff  0003 6279",  // text one byte short
      "8021 0000 0000000d  00000002 0000001e ffffffff  00",
  };
  for (const std::string& hex : malformed) {
    const std::vector<std::uint8_t> bytes = Hex(hex);
    EXPECT_TRUE(std::holds_alternative<Malformed>(DecodeDeviceFrame(FrameOf(bytes)))) << hex;
  }
  // Device frames are small; a big one is malformed whatever its type.
  std::vector<std::uint8_t> big = Hex("8003 0000 00001001");
  big.resize(kFrameHeaderSize + kMaxControlPayload + 1);
  EXPECT_TRUE(std::holds_alternative<Malformed>(DecodeDeviceFrame(FrameOf(big))));
}

}  // namespace
