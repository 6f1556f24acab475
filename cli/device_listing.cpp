// JSON and CSV listings of found devices.
#include "cli/device_listing.h"

#include "cli/csv_text.h"
#include "cli/json_text.h"
#include "cli/utf8_text.h"

namespace tessaly::cli {

namespace {

// The text as a JSON number when it is an optional minus sign and 1 to 10
// decimal digits (every value the decoders write).
bool IsDecimalInteger(const std::wstring& text) {
  std::size_t start = (!text.empty() && text[0] == L'-') ? 1 : 0;
  // A lone "-" fails, and so does an 11-digit text such as "12345678901", which becomes null.
  if (text.size() == start || text.size() - start > 10) return false;
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] < L'0' || text[i] > L'9') return false;
  }
  return true;
}

std::string JsonValue(const ConsoleDevice& device, const FieldInfo& info) {
  if (!HasField(device, info.field)) return "null";
  const std::wstring text = FieldText(device, info.field);
  switch (info.kind) {
    // A number field whose text is not a decimal integer is written as null, not as a string.
    case FieldKind::kNumber: return IsDecimalInteger(text) ? WideToUtf8(text) : "null";
    // Every flag field is written from DhcpOn, as true or false.
    case FieldKind::kFlag: return *DhcpOn(device) ? "true" : "false";
    case FieldKind::kText:
    case FieldKind::kTime: break;
  }
  return JsonString(text);
}

std::string CsvValue(const ConsoleDevice& device, const FieldInfo& info) {
  // A missing field is an empty CSV cell, where the JSON listing writes null.
  if (!HasField(device, info.field)) return "";
  if (info.kind == FieldKind::kFlag) return WideToUtf8(OnOffText(*DhcpOn(device)));
  return WideToUtf8(FieldText(device, info.field));
}

}  // namespace

std::string FormatDevicesJson(const std::vector<ConsoleDevice>& devices) {
  // An empty list is written on a single line.
  if (devices.empty()) return "{\"devices\": []}\n";
  std::string out = "{\"devices\": [\n";
  for (std::size_t i = 0; i < devices.size(); ++i) {
    out += "  {";
    bool first = true;
    for (const FieldInfo& info : ListingFields()) {
      if (!first) out += ", ";
      first = false;
      out += '"';
      out += info.name;
      out += "\": ";
      out += JsonValue(devices[i], info);
    }
    // A comma follows every object except the last.
    out += i + 1 < devices.size() ? "},\n" : "}\n";
  }
  out += "]}\n";
  return out;
}

std::string FormatDevicesCsv(const std::vector<ConsoleDevice>& devices) {
  std::vector<std::string> fields;
  // The header comes from ListingFields in the same order as each row's values, and it is written
  // even when no device was found.
  for (const FieldInfo& info : ListingFields()) fields.emplace_back(info.name);
  std::string out = CsvRecord(fields);
  for (const ConsoleDevice& device : devices) {
    fields.clear();
    for (const FieldInfo& info : ListingFields()) fields.push_back(CsvValue(device, info));
    out += CsvRecord(fields);
  }
  return out;
}

}  // namespace tessaly::cli
