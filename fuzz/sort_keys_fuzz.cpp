// Fuzzes DottedToNumber and the column-click sort. The first byte picks the
// clicked column; the rest is rows separated by '\n' with columns separated
// by '|', each byte one wide character. Checks the order, the stability and
// the renumbering after a click, and the value of well-formed dotted text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/sort_keys.h"
#include "core/dotted_address.h"
#include "discovery/device_rows.h"

namespace {

using namespace tessaly;

constexpr std::size_t kColumns = 14;
constexpr std::size_t kIdColumn = kColumns - 1;

void Require(bool condition) {
  if (!condition) std::abort();
}

// Each byte becomes one wide character as it is. There is always at least one row with one empty
// cell; for example "a|b\nc" gives {{"a","b"},{"c"}}, and a trailing '\n' adds an empty row.
std::vector<RowTexts> ParseRows(const std::uint8_t* data, std::size_t size) {
  std::vector<RowTexts> rows(1, RowTexts(1));
  for (std::size_t i = 0; i < size; ++i) {
    const wchar_t c = static_cast<wchar_t>(data[i]);
    if (c == L'\n') {
      rows.emplace_back(1);
    } else if (c == L'|') {
      rows.back().emplace_back();
    } else {
      rows.back().back().push_back(c);
    }
  }
  return rows;
}

void CheckDottedValue(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return;
  const std::wstring text = std::to_wstring(data[0]) + L"." + std::to_wstring(data[1]) + L"." +
                            std::to_wstring(data[2]) + L"." + std::to_wstring(data[3]);
  const std::uint32_t value = (std::uint32_t{data[0]} << 24) | (std::uint32_t{data[1]} << 16) |
                              (std::uint32_t{data[2]} << 8) | data[3];
  Require(DottedToNumber(text) == value);
  Require(OldModeGateway(text) == ((value & 0xFFFFFF00u) | 1u));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The result can be 0 to 14, so the refused columns 0 and kColumns are reached too; for example,
  // 29 % 15 gives 14.
  const int column = data[0] % (kColumns + 1);
  CheckDottedValue(data + 1, size - 1);

  SortableRows list(kColumns);
  const std::vector<RowTexts> parsed = ParseRows(data + 1, size - 1);
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    // Results are discarded; this only runs the parser on arbitrary cell text.
    for (const std::wstring& text : parsed[i]) DottedToNumber(text);
    RowTexts row = parsed[i];
    // Pads short rows with empty cells and drops extra ones, so every row has exactly kColumns
    // cells.
    row.resize(kColumns);
    row[kIdColumn] = std::to_wstring(i);  // original position, to check stability
    list.AddRow(row);
  }
  const bool sorted = list.OnColumnClick(column);
  Require(sorted == (column > 0 && column < static_cast<int>(kColumns)));
  if (!sorted) return 0;
  const std::vector<RowTexts>& rows = list.rows();
  Require(rows.size() == parsed.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Require(rows[i][0] == RowNumberText(i));
    if (i == 0) continue;
    const RowTexts& before = rows[i - 1];
    const RowTexts& after = rows[i];
    Require(CompareRows(before, after, column, true) <= 0);
    // Two rows count as equal when neither compares above the other. Equal rows must keep their
    // original order; the id column itself is exempt.
    const bool equal = CompareRows(after, before, column, true) <= 0;
    if (equal && column != static_cast<int>(kIdColumn)) {
      Require(std::stoul(before[kIdColumn]) < std::stoul(after[kIdColumn]));
    }
  }
  // A second click on the same column; its outcome is not checked.
  list.OnColumnClick(column);
  return 0;
}
