// ONVIF device records read at their offsets: every field of a typical
// record, the MAC length rule, DHCP values and texts reaching the record end.
#include "discovery/onvif_record.h"

#include <gtest/gtest.h>

#include "discovery/device_rows.h"
#include "tests/common/golden_bytes.h"

namespace tessaly {
namespace {

using test_bytes::Bytes;
using test_bytes::Fill;
using test_bytes::PutBytes;
using test_bytes::PutText;

// The record is 1192 zero bytes, with texts at fixed offsets and little-endian 32-bit integers at
// 4, 1144 and 1180. A one-byte DHCP flag sits at 1184.
Bytes OnvifRecord() {
  Bytes b(1192, 0);
  PutBytes(b, 4, {0x84, 0x03, 0x00, 0x00});  // type code 900
  PutText(b, 8, "001A2B3C4D5E");
  PutText(b, 24, "255.255.255.0");
  PutText(b, 40, "192.168.0.1");
  PutText(b, 56, "Lobby camera");
  PutText(b, 120, "192.168.0.5");
  PutBytes(b, 1144, {0x40, 0x1F, 0x00, 0x00});  // port 8000
  PutText(b, 1148, "192.168.0.2");
  PutBytes(b, 1180, {0x02, 0x00, 0x00, 0x00});  // channels
  b[1184] = 1;
  return b;
}

// Decodes the record and lays it out as a New-layout row numbered after `rowsBefore` rows.
RowTexts RowOf(const Bytes& record, std::size_t rowsBefore = 0) {
  return BuildRowTexts(ListLayout::New, DecodeOnvifRecord(record.data(), record.size(), Latin1Decoder()), rowsBefore);
}

// The name and firmware columns stay empty. The MAC is shown as stored, without colons. The single
// port at 1144 fills both port columns, and flag 1 shows as Open.
TEST(OnvifRecord, RowOfEveryField) {
  const RowTexts expected = {L"1",           L"",        L"Lobby camera", L"",     L"192.168.0.5",
                             L"255.255.255.0", L"192.168.0.1", L"192.168.0.2", L"001A2B3C4D5E", L"8000",
                             L"8000",        L"2",       L"Open",         L"900"};
  EXPECT_EQ(RowOf(OnvifRecord()), expected);
}

// The MAC field is 16 bytes at offset 8. Up to 14 characters are shown, and 15 or more leave the
// column empty.
TEST(OnvifRecord, MacShownUpToFourteenCharacters) {
  const std::pair<std::size_t, bool> cases[] = {{12, true}, {13, true}, {14, true}, {15, false}, {16, false}};
  for (const auto& [length, shown] : cases) {
    Bytes record = OnvifRecord();
    Fill(record, 8, 16, '\0');
    Fill(record, 8, length, 'A');  // 16 characters leave no terminator and run on into the mask
    EXPECT_EQ(RowOf(record)[kNewMac], shown ? std::wstring(length, L'A') : L"") << length;
  }
}

// Only flag value 1 reads as Open; 0, 2 and 255 all read as Close.
TEST(OnvifRecord, DhcpOpenOnlyForOne) {
  const std::pair<std::uint8_t, const wchar_t*> cases[] = {{0, L"Close"}, {1, L"Open"}, {2, L"Close"}, {255, L"Close"}};
  for (const auto& [flag, text] : cases) {
    Bytes record = OnvifRecord();
    record[1184] = flag;
    EXPECT_EQ(RowOf(record)[kNewDhcp], text) << static_cast<int>(flag);
  }
}

// The integers are signed: FE FF FF FF reads as -2, all-FF as -1 in both port columns, and 00 00
// 00 80 as -2147483648.
TEST(OnvifRecord, SignedIntegers) {
  Bytes record = OnvifRecord();
  PutBytes(record, 4, {0xFE, 0xFF, 0xFF, 0xFF});
  PutBytes(record, 1144, {0xFF, 0xFF, 0xFF, 0xFF});
  PutBytes(record, 1180, {0x00, 0x00, 0x00, 0x80});
  const RowTexts row = RowOf(record);
  EXPECT_EQ(row[kNewType], L"-2");
  EXPECT_EQ(row[kNewHttpPort], L"-1");
  EXPECT_EQ(row[kNewRtspPort], L"-1");
  EXPECT_EQ(row[kNewChannels], L"-2147483648");
}

// A text ends at its first zero byte, not at its field's end, so the unterminated mask runs on
// into the gateway text at offset 40. The DNS filling 1148 to 1191 stops at the record's end.
TEST(OnvifRecord, TextsRunToTheirFirstZeroButNeverPastTheRecord) {
  Bytes record = OnvifRecord();
  Fill(record, 24, 16, 'm');  // mask without terminator runs into the gateway
  Fill(record, 1148, 44, 'd');  // DNS up to the last byte of the record
  const RowTexts row = RowOf(record);
  EXPECT_EQ(row[kNewNetmask], std::wstring(16, L'm') + L"192.168.0.1");
  EXPECT_EQ(row[kNewDns], std::wstring(44, L'd'));
}

// Cut at 132 bytes, the IP at 120 still fits with its zero at 131. The port, DNS and DHCP lie
// beyond the cut and read as zero, giving "0", "" and Close.
TEST(OnvifRecord, ShortRecordReadsAsZeroFilled) {
  const Bytes record = OnvifRecord();
  const DeviceFields f = DecodeOnvifRecord(record.data(), 132, Latin1Decoder());
  EXPECT_EQ(f.ip, L"192.168.0.5");
  EXPECT_EQ(f.httpPort, L"0");
  EXPECT_EQ(f.dns, L"");
  EXPECT_EQ(f.dhcp, L"Close");
  EXPECT_EQ(f.typeCode, L"900");
}

// An ONVIF record yields no MAC key, so only the IP column takes part in its duplicate test.
TEST(OnvifRecord, DuplicateKeyIsTheIpAddressOnly) {
  const Bytes record = OnvifRecord();
  const DuplicateKeys keys = ReadOnvifDuplicateKeys(record.data(), record.size(), Latin1Decoder());
  EXPECT_EQ(keys.ip, L"192.168.0.5");
  EXPECT_FALSE(keys.mac.has_value());
}

}  // namespace
}  // namespace tessaly
