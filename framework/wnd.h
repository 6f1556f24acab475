// CWnd: a C++ object attached to a window handle, with message-map dispatch.
// Controls are attached by subclassing; dialogs attach in their dialog
// procedure. A window finds its object in a per-process table keyed by
// handle (a window property costs a window-server round trip under Wine);
// an object leaves the table when it detaches, at the latest at
// WM_NCDESTROY. Windows of other processes are never found.
#pragma once

#include <windows.h>

#include <string>

#include "framework/message_map.h"

class CWnd {
 public:
  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  virtual ~CWnd();

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // The object attached to `hwnd`, or null.
  static CWnd* FromHandle(HWND hwnd);

  // Attaches this object to an existing control window and routes its
  // messages through WindowProc. Calls PreSubclassWindow first.
  bool SubclassWindow(HWND hwnd);
  bool SubclassDlgItem(UINT id, CWnd* parent);
  // Detaches without destroying the window (restores the original procedure).
  HWND UnsubclassWindow();

  virtual const MessageMap* GetMessageMap() const;
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual void PreSubclassWindow();
  // A message the parent reflected back to this control (WM_DRAWITEM,
  // WM_NOTIFY, WM_CTLCOLOR*, WM_COMMAND). True when handled, with *result set.
  virtual bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  // Thin wrappers keyed by this window or by control id.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  HWND GetDlgItem(UINT id) const { return ::GetDlgItem(m_hWnd, static_cast<int>(id)); }
  std::wstring GetWindowText() const;
  void SetWindowText(const std::wstring& text) const { ::SetWindowTextW(m_hWnd, text.c_str()); }
  std::wstring GetDlgItemText(UINT id) const;
  void SetDlgItemText(UINT id, const std::wstring& text) const { ::SetDlgItemTextW(m_hWnd, static_cast<int>(id), text.c_str()); }
  void ShowWindow(int command) const { ::ShowWindow(m_hWnd, command); }
  void ShowDlgItem(UINT id, bool show) const { ::ShowWindow(GetDlgItem(id), show ? SW_SHOW : SW_HIDE); }
  void EnableWindow(bool enable) const { ::EnableWindow(m_hWnd, enable); }
  void EnableDlgItem(UINT id, bool enable) const { ::EnableWindow(GetDlgItem(id), enable); }
  bool IsWindowVisible() const { return ::IsWindowVisible(m_hWnd) != FALSE; }
  bool IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd) != FALSE; }
  void Invalidate(bool erase = true) const { ::InvalidateRect(m_hWnd, nullptr, erase); }
  void SetFont(HFONT font, bool redraw = true) const { SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw); }
  RECT GetClientRect() const;
  RECT GetWindowRect() const;
  void SetRedraw(bool redraw) const { SendMessage(WM_SETREDRAW, redraw ? TRUE : FALSE); }

 protected:
  // Looks the message up in the message map chain; true when an entry took it.
  bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Attaches the object to the handle (table entry), without subclassing.
  void Attach(HWND hwnd);
  void Detach();

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  bool ReflectToChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  const MessageMapEntry* FindEntry(MapKind kind, UINT message, UINT code, UINT id) const;
  WNDPROC m_oldProc = nullptr;
};

// The whole text of a window, of any length.
std::wstring WindowText(HWND hwnd);

// Runs `fn` and turns any C++ exception into `fallback`, so that no exception
// unwinds through Windows frames (window procedures, threads, callbacks).
template <typename Fn, typename R>
R GuardedCall(Fn&& fn, R fallback) noexcept {
  try {
    return fn();
  } catch (...) {
    return fallback;
  }
}
