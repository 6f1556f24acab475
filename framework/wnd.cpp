// Window objects, subclassing and message-map dispatch with reflection.
#include "framework/wnd.h"

#include <unordered_map>
#include <vector>

namespace {
// Set just before a colour handler runs and read through CurrentCtlColorType during the call;
// being per thread, dispatch on one thread cannot change the value another thread's handler sees.
thread_local UINT g_ctlColorType = 0;

// The objects attached to windows of this process, by handle. A window is
// looked up for nearly every message (dispatch, reflection of child
// notifications, the modal loop). A window property did this before, but
// under Wine every property read is a round trip to the window server: a
// search listing a thousand devices spent most of its time there.
class WindowObjects {
 public:
  // Readers share the lock, so many lookups can run at once; only Set takes it exclusively.
  CWnd* Find(HWND hwnd) {
    ::AcquireSRWLockShared(&m_lock);
    auto it = m_objects.find(hwnd);
    CWnd* object = it == m_objects.end() ? nullptr : it->second;
    ::ReleaseSRWLockShared(&m_lock);
    return object;
  }
  // A null object removes the entry.
  void Set(HWND hwnd, CWnd* object) {
    ::AcquireSRWLockExclusive(&m_lock);
    if (object != nullptr) {
      m_objects[hwnd] = object;
    } else {
      m_objects.erase(hwnd);
    }
    ::ReleaseSRWLockExclusive(&m_lock);
  }

 private:
  SRWLOCK m_lock = SRWLOCK_INIT;
  std::unordered_map<HWND, CWnd*> m_objects;
};

// Never destroyed: the program may end (std::exit) while windows and their
// objects still exist, and their destructors detach.
WindowObjects& Objects() {
  // Allocated once and never deleted, so destructors that run during exit still find a live table.
  static WindowObjects* objects = new WindowObjects;
  return *objects;
}
}  // namespace

namespace message_map_detail {
UINT CurrentCtlColorType() { return g_ctlColorType; }
}  // namespace message_map_detail

// A subclassed window gets its original procedure back; a window attached without subclassing only
// loses its table entry.
CWnd::~CWnd() {
  if (m_hWnd != nullptr) {
    if (m_oldProc != nullptr) {
      UnsubclassWindow();
    } else {
      Detach();
    }
  }
}

CWnd* CWnd::FromHandle(HWND hwnd) { return hwnd ? Objects().Find(hwnd) : nullptr; }

void CWnd::Attach(HWND hwnd) {
  m_hWnd = hwnd;
  Objects().Set(hwnd, this);
}

void CWnd::Detach() {
  if (m_hWnd != nullptr) Objects().Set(m_hWnd, nullptr);
  m_hWnd = nullptr;
}

bool CWnd::SubclassWindow(HWND hwnd) {
  // Refuses a null handle, an object already attached to a window, and a window that already has
  // an object.
  if (hwnd == nullptr || m_hWnd != nullptr || FromHandle(hwnd) != nullptr) return false;
  // The handle is set before PreSubclassWindow so that the hook can already send messages to the
  // control.
  m_hWnd = hwnd;
  PreSubclassWindow();
  Attach(hwnd);
  // The table entry exists before the procedure is swapped, so the first message through
  // SubclassProc finds this object.
  m_oldProc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::SubclassProc)));
  return true;
}

bool CWnd::SubclassDlgItem(UINT id, CWnd* parent) { return SubclassWindow(parent->GetDlgItem(id)); }

HWND CWnd::UnsubclassWindow() {
  HWND hwnd = m_hWnd;
  if (hwnd != nullptr && m_oldProc != nullptr) {
    ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_oldProc));
  }
  m_oldProc = nullptr;
  Detach();
  return hwnd;
}

LRESULT CALLBACK CWnd::SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* self = FromHandle(hwnd);
  // A window whose object has already detached still gets default processing.
  if (self == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    WNDPROC old = self->m_oldProc;
    // An exception from a handler becomes the result 0 instead of unwinding into the system.
    LRESULT r = GuardedCall([&] { return self->WindowProc(message, wParam, lParam); }, LRESULT{0});
    // The window is gone: hand the last message to the original procedure
    // only if WindowProc did not already, then forget the handle.
    if (self->m_hWnd == hwnd) {
      ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
      // If a handler already unsubclassed or detached, m_hWnd no longer equals hwnd and this
      // cleanup is skipped, so the procedure is not restored twice.
      self->m_oldProc = nullptr;
      self->Detach();
    }
    return r;
  }
  return GuardedCall([&] { return self->WindowProc(message, wParam, lParam); }, LRESULT{0});
}

const MessageMap* CWnd::GetMessageMap() const {
  // The root table is empty and has no base, so every chain ends here.
  static const MessageMap map = {nullptr, nullptr, 0};
  return &map;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (OnWndMsg(message, wParam, lParam, &result)) return result;
  return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Subclassed controls pass unhandled messages to their original procedure; other windows get the
  // system default.
  if (m_oldProc != nullptr) return ::CallWindowProcW(m_oldProc, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }
void CWnd::PreSubclassWindow() {}

const MessageMapEntry* CWnd::FindEntry(MapKind kind, UINT message, UINT code, UINT id) const {
  // Tables are walked from the most derived class to its bases, and the first match returns, so a
  // derived entry hides a base entry for the same message.
  for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
    for (std::size_t i = 0; i < map->count; ++i) {
      const MessageMapEntry& e = map->entries[i];
      if (e.kind != kind) continue;
      switch (kind) {
        case MapKind::Message:
        case MapKind::ReflectMessage:
          if (e.message == message) return &e;
          break;
        case MapKind::Command:
        case MapKind::Notify:
          if (e.id == id && e.code == code) return &e;
          break;
        case MapKind::ReflectNotify:
          if (e.code == code) return &e;
          break;
        // Colour entries carry no message number, so the first one found serves all seven
        // WM_CTLCOLOR* messages.
        case MapKind::CtlColor:
        case MapKind::ReflectCtlColor:
          return &e;
      }
    }
  }
  return nullptr;
}

namespace {
// The seven colour messages are consecutive, so the type is an offset: WM_CTLCOLORSTATIC minus
// WM_CTLCOLORMSGBOX gives 6, which is CTLCOLOR_STATIC.
bool IsCtlColor(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }
}  // namespace

bool CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const MessageMapEntry* entry = nullptr;
  if (message == WM_NOTIFY) {
    entry = FindEntry(MapKind::ReflectNotify, 0, reinterpret_cast<NMHDR*>(lParam)->code, 0);
  } else if (IsCtlColor(message)) {
    entry = FindEntry(MapKind::ReflectCtlColor, 0, 0, 0);
    g_ctlColorType = message - WM_CTLCOLORMSGBOX;
  } else {
    entry = FindEntry(MapKind::ReflectMessage, message, 0, 0);
  }
  if (entry == nullptr) return false;
  *result = entry->handler(this, wParam, lParam);
  return true;
}

bool CWnd::ReflectToChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  CWnd* object = FromHandle(child);
  // A control with no object, or a window that is its own sender, gets no reflection, so the
  // parent's own map handles the message.
  if (object == nullptr || object == this) return false;
  return object->OnChildNotify(message, wParam, lParam, result);
}

bool CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const MessageMapEntry* entry = nullptr;
  if (message == WM_COMMAND) {
    HWND control = reinterpret_cast<HWND>(lParam);
    // Menu and accelerator commands carry a null lParam and go straight to the map.
    if (control != nullptr && ReflectToChild(control, message, wParam, lParam, result)) return true;
    // The high word of wParam is the notification code and the low word is the control id; for
    // example, BN_CLICKED from control 1001 looks up the Command entry with code 0 and id 1001.
    entry = FindEntry(MapKind::Command, 0, HIWORD(wParam), LOWORD(wParam));
  } else if (message == WM_NOTIFY) {
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (ReflectToChild(header->hwndFrom, message, wParam, lParam, result)) return true;
    entry = FindEntry(MapKind::Notify, 0, header->code, static_cast<UINT>(header->idFrom));
  } else if (message == WM_DRAWITEM) {
    const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // Owner-drawn menu items have no control window, so only control items are reflected.
    if (item->CtlType != ODT_MENU && ReflectToChild(item->hwndItem, message, wParam, lParam, result)) return true;
    entry = FindEntry(MapKind::Message, message, 0, 0);
  } else if (IsCtlColor(message)) {
    if (ReflectToChild(reinterpret_cast<HWND>(lParam), message, wParam, lParam, result)) return true;
    entry = FindEntry(MapKind::CtlColor, 0, 0, 0);
    g_ctlColorType = message - WM_CTLCOLORMSGBOX;
  } else {
    entry = FindEntry(MapKind::Message, message, 0, 0);
  }
  if (entry == nullptr) return false;
  *result = entry->handler(this, wParam, lParam);
  return true;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

std::wstring WindowText(HWND hwnd) {
  int length = ::GetWindowTextLengthW(hwnd);
  // One extra element for the terminator; the reported length may exceed the real text, so the
  // result uses the count actually copied.
  std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1, L'\0');
  int copied = ::GetWindowTextW(hwnd, buffer.data(), length + 1);
  // A failed or empty read gives an empty string.
  return std::wstring(buffer.data(), copied > 0 ? static_cast<std::size_t>(copied) : 0);
}

std::wstring CWnd::GetWindowText() const { return WindowText(m_hWnd); }
std::wstring CWnd::GetDlgItemText(UINT id) const { return WindowText(GetDlgItem(id)); }

RECT CWnd::GetClientRect() const {
  RECT r{};
  ::GetClientRect(m_hWnd, &r);
  return r;
}

RECT CWnd::GetWindowRect() const {
  RECT r{};
  ::GetWindowRect(m_hWnd, &r);
  return r;
}
