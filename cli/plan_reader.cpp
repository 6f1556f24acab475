// Plan file structure: header, columns, rows.
#include "cli/plan_reader.h"

#include "cli/csv_reader.h"
#include "cli/utf8_text.h"
#include "cli/value_text.h"

namespace tessaly::cli {

namespace {

// What a header column feeds.
enum class PlanColumn { kMac, kSetting, kPassword, kIgnored };

struct ColumnRole {
  PlanColumn column = PlanColumn::kIgnored;
  // The setting only matters when column is kSetting.
  Setting setting = Setting::kIp;
};

// Fields of a search listing, accepted in a plan header but never read.
constexpr const char* kIgnoredColumns[] = {"index",    "model",     "name",     "firmware",
                                           "channels", "type_code", "protocol", "found_at"};

// Only A to Z are lowered; other bytes, UTF-8 included, stay as they are.
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Strips spaces and tabs only, from both ends.
std::string Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

// A spreadsheet saves emptied rows as bare commas.
bool IsBlankRow(const CsvRow& row) {
  // A row with no fields at all also counts as blank.
  for (const std::string& field : row.fields) {
    if (!Trimmed(field).empty()) return false;
  }
  return true;
}

// Checked in order: mac, password, the alias mask for netmask, the setting names, then the ignored
// listing fields; each hit sets `role` and returns true through the comma operator.
bool RoleOf(const std::string& name, ColumnRole& role) {
  if (name == "mac") return role = {PlanColumn::kMac}, true;
  if (name == "password") return role = {PlanColumn::kPassword}, true;
  if (name == "mask") return role = {PlanColumn::kSetting, Setting::kNetmask}, true;
  for (Setting s : kSettings) {
    if (name == SettingName(s)) return role = {PlanColumn::kSetting, s}, true;
  }
  for (const char* ignored : kIgnoredColumns) {
    if (name == ignored) return role = {PlanColumn::kIgnored}, true;
  }
  return false;
}

std::wstring LineError(std::size_t line, const std::string& what) {
  // A header name that is not UTF-8 shows as ? in the message.
  return L"line " + std::to_wstring(line) + L": " + Utf8ToWide(what).value_or(L"?");
}

bool ReadHeader(const CsvRow& header, std::vector<ColumnRole>& roles, std::wstring& error) {
  bool hasMac = false;
  for (const std::string& raw : header.fields) {
    const std::string name = LowerAscii(Trimmed(raw));
    ColumnRole role;
    if (!RoleOf(name, role)) {
      error = LineError(header.line, "unknown column '" + name +
                                         "' (plan columns: mac, ip, netmask, gateway, dns, dhcp, http_port, "
                                         "rtsp_port, password)");
      return false;
    }
    for (std::size_t i = 0; i < roles.size(); ++i) {
      // Two columns clash when they feed the same field: mask and netmask together count as given
      // twice, while an ignored column may repeat.
      const bool same = role.column != PlanColumn::kIgnored && roles[i].column == role.column &&
                        (role.column != PlanColumn::kSetting || roles[i].setting == role.setting);
      if (same) {
        error = LineError(header.line, "column '" + name + "' given twice");
        return false;
      }
    }
    hasMac = hasMac || role.column == PlanColumn::kMac;
    roles.push_back(role);
  }
  // Without a mac column no row could be matched to a device, so the whole header is refused.
  if (!hasMac) error = LineError(header.line, "the header row has no 'mac' column");
  return hasMac;
}

bool ReadRow(const CsvRow& csv, const std::vector<ColumnRole>& roles, PlanRow& row, std::wstring& error) {
  row.line = csv.line;
  // A wrong field count is not fatal here: the row keeps its error and the overlapping fields, and
  // CheckPlan refuses it later.
  if (csv.fields.size() != roles.size()) {
    row.structureError =
        L"the row has " + std::to_wstring(csv.fields.size()) + L" fields, the header " + std::to_wstring(roles.size());
  }
  for (std::size_t i = 0; i < csv.fields.size() && i < roles.size(); ++i) {
    const ColumnRole& role = roles[i];
    if (role.column == PlanColumn::kIgnored) continue;
    // Blanks may belong to a password, so only that column is kept untrimmed.
    const std::string raw = role.column == PlanColumn::kPassword ? csv.fields[i] : Trimmed(csv.fields[i]);
    const std::optional<std::wstring> text = Utf8ToWide(raw);
    if (!text) {
      // Unlike a bad cell value, bytes that are not UTF-8 stop the whole file.
      error = LineError(csv.line, "not UTF-8 text (save the plan as UTF-8)");
      return false;
    }
    switch (role.column) {
      case PlanColumn::kMac: row.mac = *text; break;
      case PlanColumn::kSetting: row.settings[static_cast<std::size_t>(role.setting)] = *text; break;
      case PlanColumn::kPassword: row.password = *text; break;
      case PlanColumn::kIgnored: break;
    }
  }
  return true;
}

}  // namespace

PlanReadResult ReadPlan(std::string_view bytes) {
  PlanReadResult result;
  // One record more than kMaxPlanRows is allowed, so 5000 data rows plus the header fit the limit.
  const CsvLimits limits{kMaxPlanBytes, kMaxPlanRows + 1, kMaxPlanColumns, kMaxPlanLineBytes};
  const CsvText csv = ReadCsv(bytes, limits);
  if (csv.tooManyRecords) {
    result.error = LineError(csv.errorLine, "more than " + std::to_string(kMaxPlanRows) + " rows");
    return result;
  }
  if (!csv.error.empty()) {
    result.error = LineError(csv.errorLine, csv.error);
    return result;
  }
  if (csv.rows.empty()) {
    result.error = L"line 1: the plan is empty (it needs a header row naming its columns)";
    return result;
  }
  std::vector<ColumnRole> roles;
  // The header is always the first record; a bad header ends the read with no rows.
  if (!ReadHeader(csv.rows[0], roles, result.error)) return result;
  for (std::size_t i = 1; i < csv.rows.size(); ++i) {
    // Blank rows are skipped without a PlanRow, so they never reach CheckPlan.
    if (IsBlankRow(csv.rows[i])) continue;
    PlanRow row;
    if (!ReadRow(csv.rows[i], roles, row, result.error)) {
      result.plan.rows.clear();  // a file with an error is used not at all
      return result;
    }
    result.plan.rows.push_back(std::move(row));
  }
  return result;
}

}  // namespace tessaly::cli
