// Aligned device table, fitted to a terminal width.
#include "cli/device_table.h"

#include <algorithm>

#include "cli/utf8_text.h"

namespace tessaly::cli {

namespace {

// kGap is the number of blanks between columns. kNarrowestName is the floor below which the Device
// Name column is never cut.
constexpr std::size_t kGap = 2;
constexpr std::size_t kNarrowestName = 8;
// A single ellipsis character that ends a cut cell, taking one display column.
constexpr wchar_t kCutMark[] = L"\u2026";

// Fields are dropped in this order, first to last. Index, Device Name, IP address and MAC are not
// listed, so they are never dropped.
constexpr DeviceField kDropOrder[] = {
    DeviceField::kFirmware, DeviceField::kDns,      DeviceField::kGateway,  DeviceField::kChannels,
    DeviceField::kProtocol, DeviceField::kRtspPort, DeviceField::kTypeCode, DeviceField::kNetmask,
    DeviceField::kDhcp,     DeviceField::kModel,    DeviceField::kHttpPort,
};

struct TableColumn {
  DeviceField field;
  std::size_t width;
  bool rightAligned;
};

// Each column is as wide as the widest of its heading and every cell. For example, "HTTP Port" is
// 9 wide against cells like "80", giving 9. found_at is never shown, and number fields are
// right-aligned.
std::vector<TableColumn> ColumnsFor(const std::vector<ConsoleDevice>& devices, ListLayout layout) {
  std::vector<TableColumn> columns;
  for (const FieldInfo& info : ListingFields()) {
    if (info.field == DeviceField::kFoundAt) continue;
    if (layout == ListLayout::Old && !info.inOldLayout) continue;
    TableColumn column{info.field, DisplayWidth(info.heading), info.kind == FieldKind::kNumber};
    for (const ConsoleDevice& device : devices) {
      column.width = std::max(column.width, DisplayWidth(FieldText(device, info.field)));
    }
    columns.push_back(column);
  }
  return columns;
}

// The column widths plus one gap between each pair of neighbours: widths 5, 15 and 17 give 37 +
// 2·2 = 41.
std::size_t TotalWidth(const std::vector<TableColumn>& columns) {
  std::size_t total = 0;
  for (const TableColumn& c : columns) total += c.width;
  return total + kGap * (columns.empty() ? 0 : columns.size() - 1);
}

// An overlong cell keeps width-1 columns and adds the mark, so a 20-wide name fitted to 8 becomes
// 7 columns plus "…".
std::wstring FitCell(const std::wstring& text, std::size_t width) {
  if (DisplayWidth(text) <= width) return text;
  return std::wstring(CutToWidth(text, width - 1)) + kCutMark;
}

std::string Line(const std::vector<TableColumn>& columns, const std::vector<std::wstring>& cells) {
  std::wstring line;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::wstring cell = FitCell(cells[i], columns[i].width);
    // Padding is computed from the fitted cell, so a cut cell fills its column exactly.
    const std::wstring pad(columns[i].width - DisplayWidth(cell), L' ');
    if (i > 0) line.append(kGap, L' ');
    line += columns[i].rightAligned ? pad + cell : cell + pad;
  }
  while (!line.empty() && line.back() == L' ') line.pop_back();
  return WideToUtf8(line) + "\n";
}

}  // namespace

std::string FormatDeviceTable(const std::vector<ConsoleDevice>& devices, ListLayout layout, std::size_t width) {
  std::vector<TableColumn> columns = ColumnsFor(devices, layout);
  std::size_t dropped = 0;
  // A width of 0 skips all fitting. Any narrower width is raised to kNarrowestTable.
  if (width > 0) {
    width = std::max(width, kNarrowestTable);
    for (DeviceField field : kDropOrder) {
      // Dropping stops as soon as the table fits. Fields absent from the columns, such as Firmware
      // Version in the Old layout, are skipped without counting as dropped.
      if (TotalWidth(columns) <= width) break;
      const auto it =
          std::find_if(columns.begin(), columns.end(), [&](const TableColumn& c) { return c.field == field; });
      if (it == columns.end()) continue;
      ++dropped;
      columns.erase(it);
    }
    const std::size_t total = TotalWidth(columns);
    for (TableColumn& c : columns) {
      if (c.field != DeviceField::kName || total <= width) continue;
      // The name shrinks by the overshoot, but never below 8 columns. For total 50, width 40 and
      // name 20, the name becomes 10. For a name of 15, it becomes 8, the table stays 2 columns
      // over, and its lines wrap.
      c.width = std::max(kNarrowestName, c.width - std::min(c.width, total - width));
    }
  }

  std::vector<std::wstring> cells;
  // The heading row, followed by a rule of dashes as wide as each column.
  for (const TableColumn& c : columns) cells.push_back(InfoOf(c.field).heading);
  std::string out = Line(columns, cells);
  cells.clear();
  for (const TableColumn& c : columns) cells.emplace_back(c.width, L'-');
  out += Line(columns, cells);
  for (const ConsoleDevice& device : devices) {
    cells.clear();
    for (const TableColumn& c : columns) cells.push_back(FieldText(device, c.field));
    out += Line(columns, cells);
  }
  // The device count uses the singular only for exactly one device.
  out += std::to_string(devices.size()) + (devices.size() == 1 ? " device found\n" : " devices found\n");
  if (dropped > 0) {
    out += "(" + std::to_string(dropped) + (dropped == 1 ? " column" : " columns") +
           " hidden to fit the terminal; --format json or csv shows all)\n";
  }
  return out;
}

}  // namespace tessaly::cli
