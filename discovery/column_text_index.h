// Which texts the rows of a list hold in a few chosen columns, so that "is
// this text listed in that column?" costs the same for the twenty-thousandth
// row as for the first. Rows are added one at a time and only ever removed
// all together, as the device list does.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tessaly {

class ColumnTextIndex {
 public:
  // Indexes `columns` from now on and forgets every row.
  void SetColumns(const std::vector<int>& columns);
  // Counts the row and keeps its texts of the indexed columns it has.
  void Add(const std::vector<std::wstring>& row);
  // True when a row added since the last Clear holds exactly `text` in
  // `column` (case-sensitive). A column that is not indexed holds nothing.
  bool Holds(int column, const std::wstring& text) const;
  void Clear();
  // Rows added since the last Clear.
  std::size_t rowCount() const { return rows_; }

 private:
  std::vector<std::pair<int, std::unordered_set<std::wstring>>> columns_;
  std::size_t rows_ = 0;
};

}  // namespace tessaly
