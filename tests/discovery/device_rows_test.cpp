// Replies and ONVIF records against the listed rows: the row texts of each
// layout, the duplicate rule, the decoding order and the Old-mode gateway.
#include "discovery/device_rows.h"

#include <gtest/gtest.h>

#include "tests/common/golden_bytes.h"
#include "tests/discovery/reply_blocks.h"

namespace tessaly {
namespace {

using test_bytes::Bytes;
using namespace reply_blocks;

// A list fed in arrival order, as the reply handlers feed the device list:
// the rows, and the index of their duplicate keys that the list keeps.
struct List {
  // The layout's duplicate-key columns are set before any row, so every pushed row is indexed
  // under them.
  explicit List(ListLayout layout = ListLayout::New) { index.SetColumns(DuplicateKeyColumns(layout)); }
  std::vector<RowTexts> rows;
  ColumnTextIndex index;
  Latin1Decoder latin1;

  // Appends to both the rows and the index, keeping them in step. Tests that need listed rows
  // without reply bytes call this directly.
  void Push(const RowTexts& row) {
    rows.push_back(row);
    index.Add(row);
  }
  // Only a NewRow verdict is listed. Duplicate, unknown-type and full-list verdicts leave both the
  // rows and the index unchanged.
  RowVerdict Add(ReplyKind kind, const Bytes& block) {
    RowTexts row;
    const RowVerdict verdict = RowFromReply(ReplyBlock(kind, block.data(), block.size()), index, latin1, row);
    if (verdict == RowVerdict::NewRow) Push(row);
    return verdict;
  }
  RowVerdict AddOnvif(const Bytes& record) {
    RowTexts row;
    const RowVerdict verdict = RowFromOnvifRecord(record.data(), record.size(), index, latin1, row);
    if (verdict == RowVerdict::NewRow) Push(row);
    return verdict;
  }
};

// The row number is "1" because the list was empty. The MAC's last byte comes from the third
// argument, so 0x5E shows as "...:4D:5E" in upper-case hex.
TEST(DeviceRows, NewLayoutRowFromPrimaryReply) {
  List list;
  ASSERT_EQ(list.Add(ReplyKind::Primary, Primary("IPCAMERA", "192.168.1.64", 0x5E)), RowVerdict::NewRow);
  const RowTexts expected = {L"1",           L"IPCAMERA",    L"Cam",         L"5.1.4.2",           L"192.168.1.64",
                             L"255.255.255.0", L"192.168.1.1", L"192.168.1.2", L"00:1A:2B:3C:4D:5E", L"80",
                             L"554",         L"1",           L"Close",       L"500"};
  EXPECT_EQ(list.rows.at(0), expected);
}

// Two empty placeholder rows make this the third row, numbered "3". Their empty key texts do not
// match the reply's IP.
TEST(DeviceRows, OldLayoutRowHasNineColumns) {
  List list(ListLayout::Old);
  list.Push(RowTexts(9));
  list.Push(RowTexts(9));
  ASSERT_EQ(list.Add(ReplyKind::Old, Old("DVR", "10.1.2.77", 0x01)), RowVerdict::NewRow);
  const RowTexts expected = {L"3", L"DVR", L"Old cam", L"10.1.2.77", L"255.255.255.0", L"00:1A:2B:3C:4D:01",
                             L"80", L"554", L"4"};
  EXPECT_EQ(list.rows.at(2), expected);
}

// Each case starts a fresh list and checks each step's verdict in order. New-layout rows match on
// IP or on exact, case-sensitive MAC text. Old-layout rows match on IP only. ONVIF records bring
// only an IP, and an empty IP is a key like any other.
TEST(DeviceRows, DuplicateRules) {
  struct Step {
    ReplyKind kind;  // not used for ONVIF steps
    Bytes block;
    bool onvif;
    RowVerdict verdict;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const auto P = ReplyKind::Primary;
  const auto X = ReplyKind::Extended;
  const auto O = ReplyKind::Old;
  const Case cases[] = {
      {"same MAC, other IP: the first row stays",
       {{P, Primary("IPCAMERA", "192.168.1.10", 1), false, RowVerdict::NewRow},
        {P, Primary("IPCAMERA", "192.168.1.11", 1), false, RowVerdict::Duplicate}}},
      {"same IP, other MAC",
       {{P, Primary("IPCAMERA", "192.168.1.10", 1), false, RowVerdict::NewRow},
        {P, Primary("NVR", "192.168.1.10", 2), false, RowVerdict::Duplicate}}},
      {"extended reply with the primary's MAC text",
       {{P, Primary("IPCAMERA", "192.168.1.10", 0x5E), false, RowVerdict::NewRow},
        {X, Extended("10.0.0.1", "00:1A:2B:3C:4D:5E"), false, RowVerdict::Duplicate}}},
      {"extended reply with a lower-case MAC text is another device",
       {{P, Primary("IPCAMERA", "192.168.1.10", 0x5E), false, RowVerdict::NewRow},
        {X, Extended("10.0.0.1", "00:1a:2b:3c:4d:5e"), false, RowVerdict::NewRow}}},
      {"old layout: same MAC, other IP gives two rows",
       {{O, Old("DVR", "10.0.0.1", 1), false, RowVerdict::NewRow},
        {O, Old("DVR", "10.0.0.2", 1), false, RowVerdict::NewRow}}},
      {"old layout: same IP",
       {{O, Old("DVR", "10.0.0.1", 1), false, RowVerdict::NewRow},
        {O, Old("NVR", "10.0.0.1", 2), false, RowVerdict::Duplicate}}},
      {"ONVIF device already listed from a reply",
       {{P, Primary("IPCAMERA", "192.168.1.10", 1), false, RowVerdict::NewRow},
        {P, Onvif("192.168.1.10"), true, RowVerdict::Duplicate}}},
      {"ONVIF row blocks a later reply with its IP",
       {{P, Onvif("192.168.1.10"), true, RowVerdict::NewRow},
        {P, Primary("IPCAMERA", "192.168.1.10", 1), false, RowVerdict::Duplicate}}},
      {"any listed row counts, not only the first",
       {{P, Primary("IPCAMERA", "192.168.1.10", 1), false, RowVerdict::NewRow},
        {P, Primary("IPCAMERA", "192.168.1.11", 2), false, RowVerdict::NewRow},
        {P, Primary("IPCAMERA", "192.168.1.11", 3), false, RowVerdict::Duplicate}}},
      {"duplicate test runs before the device-type test",
       {{P, Primary("IPCAMERA", "192.168.1.10", 1), false, RowVerdict::NewRow},
        {P, Primary("dvr", "192.168.1.10", 1), false, RowVerdict::Duplicate},
        {P, Primary("dvr", "192.168.1.12", 4), false, RowVerdict::UnknownDeviceType}}},
      {"ONVIF records have no device-type test",
       {{P, Onvif("192.168.1.10"), true, RowVerdict::NewRow}, {P, Onvif(""), true, RowVerdict::NewRow},
        {P, Onvif(""), true, RowVerdict::Duplicate}}},
  };
  for (const Case& c : cases) {
    // A case whose first step is an Old reply gets an Old list. ONVIF steps carry P, so their
    // cases get a New list.
    List list(c.steps[0].kind == O ? ListLayout::Old : ListLayout::New);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      const RowVerdict verdict = s.onvif ? list.AddOnvif(s.block) : list.Add(s.kind, s.block);
      EXPECT_EQ(verdict, s.verdict) << c.what << ", step " << i;
    }
  }
}

// Each new row is numbered from the count of indexed rows before it, plus one. ONVIF rows share
// that count with replies.
TEST(DeviceRows, RowsAreNumberedFromTheCountBefore) {
  List list;
  list.Add(ReplyKind::Primary, Primary("NVR", "10.0.0.1", 1));
  list.Add(ReplyKind::Primary, Primary("NVR", "10.0.0.2", 2));
  list.AddOnvif(Onvif("10.0.0.3"));
  ASSERT_EQ(list.rows.size(), 3u);
  EXPECT_EQ(list.rows[0][kNewIndex], L"1");
  EXPECT_EQ(list.rows[1][kNewIndex], L"2");
  EXPECT_EQ(list.rows[2][kNewIndex], L"3");
}

TEST(DeviceRows, ColumnSetsMatchTheirCounts) {
  EXPECT_EQ(ColumnsOf(ListLayout::New).size(), kNewColumnCount);
  EXPECT_EQ(ColumnsOf(ListLayout::Old).size(), kOldColumnCount);
  // Default fields with no rows before still give a row with every column of the layout.
  EXPECT_EQ(BuildRowTexts(ListLayout::New, DeviceFields(), 0).size(), kNewColumnCount);
  EXPECT_EQ(BuildRowTexts(ListLayout::Old, DeviceFields(), 0).size(), kOldColumnCount);
  EXPECT_STREQ(ColumnsOf(ListLayout::New)[kNewFirmware].heading, L"Firmware Version");
  EXPECT_STREQ(ColumnsOf(ListLayout::Old)[kOldIp].heading, L"IP address");
}

// The index answers the duplicate question exactly as the rule does when
// every listed row is compared, whatever the rows hold: texts that repeat,
// empty texts, short rows, the other layout's key columns.
TEST(DeviceRows, IndexAgreesWithTheRowByRowRule) {
  // The texts include an empty text and two MACs that differ only in case, so exact matching is
  // exercised.
  const std::wstring texts[] = {L"", L"10.0.0.1", L"10.0.0.2", L"00:1A:2B:3C:4D:5E", L"00:1a:2b:3c:4d:5e"};
  std::uint32_t seed = 12345;
  // A fixed seed makes every run check the same rounds. next(n) gives 0 to n-1 from the bits above
  // the low 16.
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (ListLayout layout : {ListLayout::New, ListLayout::Old}) {
    for (int round = 0; round < 200; ++round) {
      ColumnTextIndex index;
      index.SetColumns(DuplicateKeyColumns(layout));
      std::vector<RowTexts> rows;
      const std::uint32_t rowCount = next(6);
      for (std::uint32_t r = 0; r < rowCount; ++r) {
        // Half the rows have the layout's full width and the rest a random width from 0 to
        // kNewColumnCount. This yields rows missing the key columns and Old-layout rows of New
        // width.
        RowTexts row(next(2) == 0 ? ColumnCountOf(layout) : next(kNewColumnCount + 1));
        for (std::wstring& text : row) text = texts[next(5)];
        rows.push_back(row);
        index.Add(row);
      }
      // The IP key is always present and the MAC only half the time. An absent MAC, as ONVIF
      // records give, leaves only the IP compared.
      DuplicateKeys keys{texts[next(5)], std::nullopt};
      if (next(2) == 0) keys.mac = texts[next(5)];
      bool anyRow = false;
      // The reference answer applies the row rule to each listed row.
      for (const RowTexts& row : rows) anyRow = anyRow || IsDuplicateRow(layout, keys, row);
      ASSERT_EQ(IsListed(layout, keys, index), anyRow) << "round " << round;
    }
  }
}

TEST(DeviceRows, ListStopsAtItsBoundAfterTheDuplicateAndTypeTests) {
  List list;
  // IPs 10.9.a.b with a = i/250 and b = i%250 stay distinct and below 250. This fills the index,
  // but not the rows, to one short of the bound.
  for (std::size_t i = 0; i + 1 < kMaxListedDevices; ++i) {
    RowTexts row(kNewColumnCount);
    row[kNewIp] = L"10.9." + std::to_wstring(i / 250) + L"." + std::to_wstring(i % 250);
    list.index.Add(row);
  }
  ASSERT_EQ(list.Add(ReplyKind::Primary, Primary("NVR", "192.168.1.10", 1)), RowVerdict::NewRow);
  // The new row's number is (kMaxListedDevices - 1) + 1, taken from the index's count.
  EXPECT_EQ(list.rows.back()[kNewIndex], std::to_wstring(kMaxListedDevices));
  // From here on, a new device is refused with ListFull whether it comes from a reply or a record.
  // A listed IP still answers Duplicate and an unknown type still answers UnknownDeviceType, so
  // both tests run before the bound check.
  EXPECT_EQ(list.Add(ReplyKind::Primary, Primary("NVR", "192.168.1.11", 2)), RowVerdict::ListFull);
  EXPECT_EQ(list.AddOnvif(Onvif("192.168.1.12")), RowVerdict::ListFull);
  EXPECT_EQ(list.Add(ReplyKind::Primary, Primary("NVR", "192.168.1.10", 3)), RowVerdict::Duplicate);
  EXPECT_EQ(list.Add(ReplyKind::Primary, Primary("PRINTER", "192.168.1.13", 4)), RowVerdict::UnknownDeviceType);
  // None of the refused steps added a row.
  EXPECT_EQ(list.index.rowCount(), kMaxListedDevices);
}

// Even empty keys do not match rows of 3 or 2 columns, because those rows lack the key columns.
TEST(DeviceRows, ShortRowsNeverMatchMissingColumns) {
  const DuplicateKeys keys{L"", std::wstring()};
  EXPECT_FALSE(IsDuplicateRow(ListLayout::New, keys, RowTexts(3)));
  EXPECT_FALSE(IsDuplicateRow(ListLayout::Old, keys, RowTexts(2)));
}

TEST(OldModeGateway, LastNumberBecomesOne) {
  const std::pair<const wchar_t*, std::uint32_t> cases[] = {
      {L"10.1.2.77", 0x0A010201},  {L"192.168.1.1", 0xC0A80101}, {L"192.168.1.300", 0xC0A80101},
      {L"10.1.258.7", 0x0A010201}, {L"", 0x00000001},            {L"10.1.2", 0x0A010001},
  };
  for (const auto& [ip, gateway] : cases) EXPECT_EQ(OldModeGateway(ip), gateway) << ip;
}

}  // namespace
}  // namespace tessaly
