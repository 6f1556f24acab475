// The column text index of the device list.
#include "discovery/column_text_index.h"

namespace tessaly {

// Resetting the columns also forgets every row.
void ColumnTextIndex::SetColumns(const std::vector<int>& columns) {
  columns_.clear();
  for (int column : columns) columns_.emplace_back(column, std::unordered_set<std::wstring>());
  rows_ = 0;
}

void ColumnTextIndex::Add(const std::vector<std::wstring>& row) {
  ++rows_;
  for (auto& [column, texts] : columns_) {
    // The row is counted even when it lacks some indexed columns; negative or missing columns add
    // nothing.
    if (column >= 0 && static_cast<std::size_t>(column) < row.size()) texts.insert(row[static_cast<std::size_t>(column)]);
  }
}

bool ColumnTextIndex::Holds(int column, const std::wstring& text) const {
  for (const auto& [indexed, texts] : columns_) {
    if (indexed == column) return texts.count(text) != 0;
  }
  return false;
}

void ColumnTextIndex::Clear() {
  // The indexed columns are kept and only their texts are dropped.
  for (auto& entry : columns_) entry.second.clear();
  rows_ = 0;
}

}  // namespace tessaly
