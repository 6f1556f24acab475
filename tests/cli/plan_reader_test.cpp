// The plan file's structure: RFC 4180 quoting, line ends, byte order mark,
// header columns, and the named bounds.
#include "cli/plan_reader.h"

#include <gtest/gtest.h>

#include "cli/csv_reader.h"

namespace tessaly::cli {
namespace {

// Narrow cuts each wide character down to one byte. That is enough to label a failure with the
// ASCII error texts used here.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// A row's settings are indexed by the Setting enumerator.
const std::wstring& Setting(const PlanRow& row, Setting s) { return row.settings[static_cast<std::size_t>(s)]; }

// Header names are matched without regard to case and surrounding spaces ("MAC", " ip "). Line
// numbers count every physical line, blank ones included. A blank line and a row whose fields are
// all empty yield no row, so the four data lines give two rows.
TEST(PlanReader, ReadsColumnsInAnyOrderWithEveryLineEnd) {
  for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
    const std::string text = std::string("MAC, ip ,Netmask,gateway,dns,dhcp,http_port,rtsp_port,password") + lineEnd +
                             "00:1A:2B:3C:4D:5E,10.0.0.64,255.255.255.0,10.0.0.1,8.8.8.8,off,8080,8554, pw " + lineEnd +
                             lineEnd + "001A2B3C4D5F,,,,,on,,," + lineEnd + ",,,,,,,," + lineEnd;
    const PlanReadResult read = ReadPlan(text);
    ASSERT_EQ(read.error, L"") << lineEnd;
    ASSERT_EQ(read.plan.rows.size(), 2u);
    const PlanRow& first = read.plan.rows[0];
    EXPECT_EQ(first.line, 2u);
    EXPECT_EQ(first.mac, L"00:1A:2B:3C:4D:5E");
    EXPECT_EQ(Setting(first, Setting::kIp), L"10.0.0.64");
    EXPECT_EQ(Setting(first, Setting::kNetmask), L"255.255.255.0");
    EXPECT_EQ(Setting(first, Setting::kGateway), L"10.0.0.1");
    EXPECT_EQ(Setting(first, Setting::kDns), L"8.8.8.8");
    EXPECT_EQ(Setting(first, Setting::kDhcp), L"off");
    EXPECT_EQ(Setting(first, Setting::kHttpPort), L"8080");
    EXPECT_EQ(Setting(first, Setting::kRtspPort), L"8554");
    EXPECT_EQ(first.password, L" pw ");  // passwords are kept as written
    const PlanRow& second = read.plan.rows[1];
    EXPECT_EQ(second.line, 4u);  // the blank line counts
    EXPECT_EQ(Setting(second, Setting::kDhcp), L"on");
    EXPECT_EQ(Setting(second, Setting::kIp), L"");
  }
}

// The UTF-8 byte order mark is dropped before the header. The quoted name holds a CRLF, so its
// record spans two physical lines. The quoted password holds a comma and doubled quotes. The MAC
// is kept exactly as written, because MAC forms are normalised later when the plan is checked.
TEST(PlanReader, QuotedFieldsBomAndASavedSearch) {
  // A saved search listing, edited: its extra columns are ignored.
  const std::string text =
      "\xEF\xBB\xBFindex,model,name,firmware,ip,netmask,gateway,dns,mac,http_port,rtsp_port,channels,dhcp,type_code,"
      "protocol,found_at,password\r\n"
      "1,IPCAMERA,\"Back \"\"Yard\"\",\r\nGate\",V2,10.0.0.70,255.255.255.0,10.0.0.1,8.8.8.8,00-1a-2b-3c-4d-70,8080,"
      "8080,16,off,600,new_extended,2023-11-14T22:13:21.623Z,\"p,\"\"w\"\"\"\r\n"
      "2,NVR,\xE5\x89\x8D\xE9\x97\xA8,,10.0.0.71,,,,00:1A:2B:3C:4D:71,,,,,,,,\r\n";
  const PlanReadResult read = ReadPlan(text);
  ASSERT_EQ(read.error, L"");
  ASSERT_EQ(read.plan.rows.size(), 2u);
  EXPECT_EQ(read.plan.rows[0].mac, L"00-1a-2b-3c-4d-70");
  EXPECT_EQ(read.plan.rows[0].password, L"p,\"w\"");
  EXPECT_EQ(Setting(read.plan.rows[0], Setting::kIp), L"10.0.0.70");
  EXPECT_EQ(read.plan.rows[1].line, 4u);  // the quoted line end moved it down one
  EXPECT_EQ(read.plan.rows[1].mac, L"00:1A:2B:3C:4D:71");
}

// A row with too many or too few fields stays in the plan with a structureError, for the check to
// refuse. The file as a whole is still read.
TEST(PlanReader, RowWithTheWrongFieldCountIsRefusedNotTheFile) {
  const PlanReadResult read = ReadPlan("mac,ip\n00:1A:2B:3C:4D:5E,10.0.0.64,extra\n00:1A:2B:3C:4D:5F\n");
  ASSERT_EQ(read.error, L"");
  ASSERT_EQ(read.plan.rows.size(), 2u);
  EXPECT_EQ(read.plan.rows[0].structureError, L"the row has 3 fields, the header 2");
  EXPECT_EQ(read.plan.rows[1].structureError, L"the row has 1 fields, the header 2");
}

TEST(PlanReader, FileErrorsNameTheLine) {
  const struct {
    std::string text;
    std::wstring error;
  } cases[] = {
      {"", L"line 1: the plan is empty (it needs a header row naming its columns)"},
      {"\xEF\xBB\xBF\r\n\r\n", L"line 1: the plan is empty (it needs a header row naming its columns)"},
      {"ip,netmask\n", L"line 1: the header row has no 'mac' column"},
      {"mac,gatway\n",
       L"line 1: unknown column 'gatway' (plan columns: mac, ip, netmask, gateway, dns, dhcp, "
       L"http_port, rtsp_port, password)"},
      {"mac,ip,IP\n", L"line 1: column 'ip' given twice"},
      {"mac,mask,netmask\n", L"line 1: column 'netmask' given twice"},
      {"mac,ip\nA,\"10.0.0.1\n", L"line 2: a quoted field is not closed"},
      {"mac,ip\nA,10\"0\n",
       L"line 2: a quote inside an unquoted field (enclose the field in quotes and double the quote)"},
      {"mac,ip\n\"A\"x,1\n", L"line 2: text after a closing quote"},
      {"mac,ip\nA,\"1\n2\"x\n", L"line 3: text after a closing quote"},
      {"mac,ip\n00:1A:2B:3C:4D:5E,10.0.0.\xE9\n", L"line 2: not UTF-8 text (save the plan as UTF-8)"},
      {"mac,ip\n00:1A:2B:3C:4D:5E,10.0.0.1\n00:1A:2B:3C:4D:5F,10.0.0.\xE9\n",
       L"line 3: not UTF-8 text (save the plan as UTF-8)"},
      {"mac,ip\n" + std::string(kMaxPlanLineBytes + 1, 'a') + "\n",
       L"line 2: the line is longer than " + std::to_wstring(kMaxPlanLineBytes) + L" bytes"},
      {"mac,ip\n\"" + std::string(kMaxPlanLineBytes, 'a') + "\"\n",
       L"line 2: the line is longer than " + std::to_wstring(kMaxPlanLineBytes) + L" bytes"},
      {"mac" + std::string(kMaxPlanColumns, ',') + "\n",
       L"line 1: more than " + std::to_wstring(kMaxPlanColumns) + L" fields"},
      {std::string(kMaxPlanBytes + 1, '\n'),
       L"line 1: the file is larger than " + std::to_wstring(kMaxPlanBytes) + L" bytes"},
  };
  for (const auto& c : cases) {
    const PlanReadResult read = ReadPlan(c.text);
    EXPECT_EQ(read.error, c.error) << Narrow(c.error);
    EXPECT_TRUE(read.plan.rows.empty()) << Narrow(c.error);
  }
}

TEST(PlanReader, RowBound) {
  std::string text = "mac\n";
  for (std::size_t i = 0; i < kMaxPlanRows; ++i) text += "00:1A:2B:3C:4D:5E\n";
  EXPECT_EQ(ReadPlan(text).plan.rows.size(), kMaxPlanRows);
  text += "00:1A:2B:3C:4D:5E\n";
  EXPECT_EQ(ReadPlan(text).error,
            L"line " + std::to_wstring(kMaxPlanRows + 2) + L": more than " + std::to_wstring(kMaxPlanRows) + L" rows");
}

}  // namespace
}  // namespace tessaly::cli
