// Reads and points at the device list of another process: row and heading
// texts, sort marks, and the screen positions of rows and headings. List view
// and header messages take pointers, so their records live in the program's
// own memory (RemoteMemory).
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::e2e {

enum class SortMark { None, Up, Down };

class RemoteListView {
 public:
  // `process` is the owner's handle with the memory rights of RemoteMemory.
  RemoteListView(HWND list, HANDLE process);

  HWND handle() const { return m_list; }
  int RowCount() const;
  int ColumnCount() const;
  std::wstring Text(int row, int column) const;
  std::vector<std::wstring> Row(int row) const;
  std::vector<std::vector<std::wstring>> Rows() const;
  std::vector<std::wstring> Headings() const;
  SortMark Mark(int column) const;
  std::vector<SortMark> Marks() const;
  int ColumnWidth(int column) const;
  // Width of `text` in the list's own font (LVM_GETSTRINGWIDTH), 0 on failure.
  int StringWidth(const std::wstring& text) const;
  // A screen point inside row `row` (scrolled into view first), or none.
  std::optional<POINT> RowPoint(int row) const;
  // A screen point inside the heading of `column`, or none.
  std::optional<POINT> HeadingPoint(int column) const;

 private:
  HWND Header() const;
  // Scrolls the list sideways when the point `locate` finds lies outside
  // its visible width, and locates it again.
  std::optional<POINT> ScrolledIntoView(const std::function<std::optional<POINT>()>& locate) const;
  HWND m_list;
  HANDLE m_process;
};

}  // namespace tessaly::e2e
