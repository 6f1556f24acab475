// CSortListCtrl: the report list of discovered devices. It keeps a copy of
// every row's texts (RowData) so a click on a heading sorts by any column,
// toggling the direction on repeated clicks and showing it in the header
// (CSortHeaderCtrl); it can restore saved column widths.
#pragma once

#include <string>
#include <vector>

#include "framework/controls.h"

// The texts of one row, one per column; attached to the row as its data.
struct RowData {
  std::vector<std::wstring> texts;
};

class CSortHeaderCtrl : public CHeaderCtrl {
 public:
  // Remembers the values and shows the up or down mark on `column`.
  void SetSortMark(int column, int ascending);
  // Reads stored widths (count n, then n widths, 32-bit little-endian) and
  // applies them when n equals the number of columns.
  void Serialize(const std::vector<std::uint8_t>& stored, CListCtrl& list);
  int m_nSortColumn = -1;
  int m_bAscending = 1;
};

class CSortListCtrl : public CListCtrl {
 public:
  ~CSortListCtrl() override;
  const MessageMap* GetMessageMap() const override;
  void PreSubclassWindow() override;

  void SetColumnCount(int count);
  // Appends one row of exactly column-count texts; returns its index.
  int AddRow(const std::vector<std::wstring>& texts);
  void DeleteAllRows();
  int columnCount() const { return m_nColumnCount; }
  int sortColumn() const { return m_nSortColumn; }
  int sortAscending() const { return m_bAscending; }

  // The list view's sort callback: positive when row1 goes after row2.
  static int CALLBACK CompareRows(LPARAM row1, LPARAM row2, LPARAM list);

  CSortHeaderCtrl m_header;

 private:
  void OnColumnClick(NMHDR* header, LRESULT* result);
  LRESULT OnDestroy(WPARAM wParam, LPARAM lParam);
  void FreeRowData();

  int m_nColumnCount = 0;
  int m_nSortColumn = -1;
  int m_bAscending = 1;
};
