// Row comparison for the end-to-end tests: expected device texts against the
// rows read from the program's list.
#include "tests/e2e/discovery_network.h"

namespace tessaly::e2e {

namespace {
// Turns each non-ASCII character into '?', so the difference messages stay plain ASCII; the length
// in characters is kept.
std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}
}  // namespace

std::vector<std::string> CompareRows(const std::vector<std::vector<std::wstring>>& expected,
                                     const std::vector<std::vector<std::wstring>>& actual, int keyColumn) {
  std::vector<std::string> differences;
  if (actual.size() != expected.size()) {
    differences.push_back("expected " + std::to_string(expected.size()) + " rows, the list has " +
                          std::to_string(actual.size()));
  }
  std::vector<bool> used(actual.size(), false);
  for (const std::vector<std::wstring>& want : expected) {
    // Expected rows have no Index column, so the key sits at `keyColumn - 1` there and at
    // `keyColumn` in the list's rows.
    const std::wstring& key = want[static_cast<std::size_t>(keyColumn - 1)];
    std::size_t found = actual.size();
    for (std::size_t i = 0; i < actual.size(); ++i) {
      // Rows too short to hold the key are passed over; if several rows match, a difference is
      // recorded and the last match is the one compared.
      if (actual[i].size() > static_cast<std::size_t>(keyColumn) && actual[i][static_cast<std::size_t>(keyColumn)] == key) {
        if (found != actual.size()) differences.push_back("more than one row for " + Narrow(key));
        found = i;
      }
    }
    if (found == actual.size()) {
      differences.push_back("no row for " + Narrow(key));
      continue;
    }
    used[found] = true;
    const std::vector<std::wstring>& row = actual[found];
    // A list row must have exactly one column more than the expected row, the leading Index;
    // otherwise its cells are not compared.
    if (row.size() != want.size() + 1) {
      differences.push_back(Narrow(key) + ": " + std::to_string(row.size()) + " columns");
      continue;
    }
    // Column numbers in the messages count the list's columns, Index being 0.
    for (std::size_t column = 1; column < row.size(); ++column) {
      if (row[column] != want[column - 1]) {
        differences.push_back(Narrow(key) + " column " + std::to_string(column) + ": \"" + Narrow(row[column]) +
                              "\", expected \"" + Narrow(want[column - 1]) + "\"");
      }
    }
  }
  for (std::size_t i = 0; i < actual.size(); ++i) {
    // Each list row that no expected row matched is reported, except rows too short to hold a key.
    if (!used[i] && actual[i].size() > static_cast<std::size_t>(keyColumn)) {
      differences.push_back("unexpected row for " + Narrow(actual[i][static_cast<std::size_t>(keyColumn)]));
    }
  }
  return differences;
}

}  // namespace tessaly::e2e
