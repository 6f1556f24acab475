// Thin wrappers of the standard and common controls the program uses. Each
// is a CWnd bound to an existing control (by DDX_Control or subclassing),
// plus one-line helpers for the messages the program sends.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "framework/wnd.h"

class CButton : public CWnd {
 public:
  // BM_GETCHECK answers BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE, that is 0, 1 or 2.
  int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
  void SetCheck(int state) const { SendMessage(BM_SETCHECK, static_cast<WPARAM>(state)); }
  // Owner-drawn buttons draw themselves when the parent reflects WM_DRAWITEM.
  virtual void DrawItem(DRAWITEMSTRUCT* item);
  // Sends reflected WM_DRAWITEM to DrawItem; other notifications go to CWnd.
  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CEdit : public CWnd {};

class CStatic : public CWnd {};

class CComboBox : public CWnd {
 public:
  int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
  // An index of -1 clears the selection, and the call then returns CB_ERR.
  int SetCurSel(int index) const { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
  int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
  // Returns the new item's index, which in a sorted combo box need not be the last; CB_ERR or
  // CB_ERRSPACE on failure.
  int AddString(const std::wstring& text) const {
    return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
  }
};

class CIPAddressCtrl : public CWnd {
 public:
  DWORD GetAddress() const {
    DWORD value = 0;
    SendMessage(IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&value));
    return value;
  }
  void SetAddress(DWORD value) const { SendMessage(IPM_SETADDRESS, 0, static_cast<LPARAM>(value)); }
};

class CProgressCtrl : public CWnd {
 public:
  // PBM_SETRANGE32 takes the low end in wParam and the high end in lParam, so the range may use
  // full int values rather than 16-bit ones.
  void SetRange32(int low, int high) const { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(low), high); }
  int SetPos(int position) const { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(position))); }
  int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
};

class CHeaderCtrl : public CWnd {
 public:
  int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
  // The caller's item->mask chooses which fields the header fills or changes.
  bool GetItem(int index, HDITEMW* item) const {
    return SendMessage(HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)) != 0;
  }
  bool SetItem(int index, HDITEMW* item) const {
    return SendMessage(HDM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)) != 0;
  }
};

class CListCtrl : public CWnd {
 public:
  int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
  HWND GetHeaderCtrl() const { return reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER)); }
  // A zero mask in wParam makes `style` replace every extended style instead of adding to them.
  void SetExtendedStyle(DWORD style) const { SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style); }
  int InsertColumn(int index, const std::wstring& heading, int format, int width) const;
  int InsertItem(int index, const std::wstring& text) const;
  bool SetItemText(int item, int subItem, const std::wstring& text) const;
  std::wstring GetItemText(int item, int subItem) const;
  bool SetItemData(int item, LPARAM data) const;
  LPARAM GetItemData(int item) const;
  bool DeleteAllItems() const { return SendMessage(LVM_DELETEALLITEMS) != 0; }
  bool SetColumnWidth(int column, int width) const {
    // The width goes in the low word of lParam; the high word must be 0.
    return SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(width, 0)) != 0;
  }
  int GetColumnWidth(int column) const { return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column))); }
  // Row at a point in the list's client coordinates, or -1.
  int HitTest(POINT point) const;
  bool SortItems(PFNLVCOMPARE compare, LPARAM data) const {
    // The list calls `compare` with the two rows' item data values (SetItemData) and `data`, so
    // rows need their data set before sorting.
    return SendMessage(LVM_SORTITEMS, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(compare)) != 0;
  }
};

class CToolTipCtrl : public CWnd {
 public:
  // Creates the tool-tip window owned by `owner`.
  bool Create(CWnd* owner);
  // Deactivating hides tips without removing the tools.
  void Activate(bool active) const { SendMessage(TTM_ACTIVATE, active ? TRUE : FALSE); }
  int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
  bool AddTool(CWnd* tool, const std::wstring& text, const RECT& rect, UINT_PTR toolId) const;
  void UpdateTipText(const std::wstring& text, CWnd* tool, UINT_PTR toolId) const;
  // The tool window must pass its mouse messages here, since AddTool registers tools without
  // TTF_SUBCLASS.
  void RelayEvent(MSG* msg) const { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
  ~CToolTipCtrl() override;
};
