// Fuzzes the batch plan: the CSV reader and its bounds, the plan's
// columns, every row's checks against a small found site, the dry-run
// listing and the report. The report is read back with the same CSV reader,
// which must give one record of every field per row: what the writer quotes
// the reader takes apart the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cli/csv_reader.h"
#include "cli/plan_check.h"
#include "cli/plan_reader.h"
#include "cli/plan_report.h"
#include "cli/utf8_text.h"

namespace {

using namespace tessaly::cli;

void Require(bool condition) {
  if (!condition) std::abort();
}

ConsoleDevice Device(const wchar_t* ip, const wchar_t* mac, const wchar_t* type, DeviceProtocol protocol) {
  return DeviceFromRow({L"1", L"IPCAMERA", L"Cam", L"V1", ip, L"255.255.255.0", L"192.168.1.1", L"192.168.1.1", mac,
                        L"80", L"554", L"1", L"Close", type},
                       protocol, 0);
}

const std::vector<ConsoleDevice>& Site() {
  static const std::vector<ConsoleDevice> site = {
      Device(L"192.168.1.64", L"00:1A:2B:3C:4D:5E", L"300", DeviceProtocol::kNew),
      Device(L"192.168.1.70", L"00-1a-2b-3c-4d-70", L"600", DeviceProtocol::kNewExtended),
      Device(L"192.168.1.66", L"001A2B3C4D66", L"950", DeviceProtocol::kOnvif),
      DeviceFromRow({L"1", L"DVR", L"Old", L"192.168.1.5", L"255.255.255.0", L"00:1A:2B:3C:4D:05", L"80", L"554", L"4"},
                    DeviceProtocol::kOld, 0),
  };
  return site;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const PlanReadResult read = ReadPlan(text);
  if (!read.error.empty()) {
    Require(read.plan.rows.empty());
    return 0;
  }
  Require(read.plan.rows.size() <= kMaxPlanRows);
  PlanCheckOptions options;
  options.password = L"pw";
  options.yes = size > 0 && (data[0] & 1);
  const std::vector<PlanRowResult> rows = CheckPlan(read.plan, Site(), options);
  Require(rows.size() == read.plan.rows.size());
  for (const PlanRowResult& row : rows) {
    const bool refused = row.outcome == RowOutcome::kRefused;
    Require(refused == !row.message.empty());
    Require(refused || row.device.has_value());
    Require((row.outcome == RowOutcome::kPlanned) == (!refused && !row.verdict.changes.empty()));
  }
  FormatPlanResults(rows);
  BatchExitStatus(rows);

  const std::string report = FormatPlanReportCsv(rows);
  const CsvText back = ReadCsv(report, CsvLimits{SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX});
  Require(back.error.empty());
  Require(back.rows.size() == rows.size() + 1);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string>& fields = back.rows[i + 1].fields;
    Require(fields.size() == back.rows[0].fields.size());
    Require(fields[1] == WideToUtf8(rows[i].mac));
    Require(fields[fields.size() - 1] == WideToUtf8(rows[i].message));
  }
  return 0;
}
