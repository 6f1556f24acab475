// CSV fields and records (RFC 4180 section 2).
#include "cli/csv_text.h"

namespace tessaly::cli {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool NeedsQuotes(std::string_view field) {
  if (field.find_first_of(",\"\r\n") != std::string_view::npos) return true;
  // A field with a blank at either end is quoted; an empty field stays empty and unquoted.
  return !field.empty() && (IsBlank(field.front()) || IsBlank(field.back()));
}

}  // namespace

std::string CsvField(std::string_view field) {
  if (!NeedsQuotes(field)) return std::string(field);
  std::string out = "\"";
  for (char c : field) {
    // Each inner quote is doubled, so a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string CsvRecord(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    out += CsvField(fields[i]);
  }
  // Every record, the last included, ends with CRLF.
  out += "\r\n";
  return out;
}

}  // namespace tessaly::cli
