// The batch plan file: a CSV keyed by MAC that gives devices their new
// network settings (docs/cli.md, "The plan file"). This reads its structure
// and keeps every cell as written; the values are judged per row by
// CheckPlan (cli/plan_check.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/change_check.h"

namespace tessaly::cli {

// Bounds of a plan file, far above any real site.
constexpr std::size_t kMaxPlanBytes = 1024 * 1024;
constexpr std::size_t kMaxPlanRows = 5000;  // data rows, the header not counted
constexpr std::size_t kMaxPlanLineBytes = 4096;
constexpr std::size_t kMaxPlanColumns = 32;

struct PlanRow {
  std::size_t line = 0;         // the file line the row starts on
  std::wstring mac;             // as written, blanks trimmed
  SettingTexts settings;        // per kSettings; empty = keep the device's value
  std::wstring password;        // empty = the batch's own password
  std::wstring structureError;  // set when the row's field count differs from the header's
};

struct Plan {
  std::vector<PlanRow> rows;
};

struct PlanReadResult {
  Plan plan;
  std::wstring error;  // "line N: ..." when the file cannot be used at all; no rows then (exit status 2)
};

// Reads `bytes`, the whole file. The header names the columns: "mac"
// (required), "ip", "netmask" (or "mask"), "gateway", "dns", "dhcp",
// "http_port", "rtsp_port", "password", in any order and case. The other
// fields of a search listing (index, model, name, firmware, channels,
// type_code, protocol, found_at) are allowed and ignored, so a saved search
// can be edited into a plan; any other column name is an error, so a
// misspelt one cannot be ignored silently. Cells are UTF-8 and trimmed of
// blanks, except the password, which is kept as written.
PlanReadResult ReadPlan(std::string_view bytes);

}  // namespace tessaly::cli
