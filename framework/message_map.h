// Message maps: static tables that route window messages, control commands
// and notifications to member functions. Each window class returns its table
// from GetMessageMap(); a table links to its base class's table, and the
// first matching entry from the most derived class wins.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <type_traits>

class CWnd;

using MapHandler = LRESULT (*)(CWnd* self, WPARAM wParam, LPARAM lParam);

enum class MapKind {
  Message,         // a window message, by number
  Command,         // WM_COMMAND from control `id` with notification `code`
  Notify,          // WM_NOTIFY from control `id` with code `code`
  CtlColor,        // any WM_CTLCOLOR* message sent to the parent
  ReflectMessage,  // a message the parent reflected back to this control
  ReflectNotify,   // a WM_NOTIFY code the parent reflected back to this control
  ReflectCtlColor, // a WM_CTLCOLOR* message the parent reflected back to this control
};

struct MessageMapEntry {
  MapKind kind;
  UINT message;  // Message / ReflectMessage: message number
  UINT code;     // Command / Notify / ReflectNotify: notification code
  UINT id;       // Command / Notify: control id
  MapHandler handler;
};

struct MessageMap {
  const MessageMap* base;
  const MessageMapEntry* entries;
  std::size_t count;
};

namespace message_map_detail {

template <typename T>
struct MemberOf;
template <typename C, typename R, typename... A>
struct MemberOf<R (C::*)(A...)> {
  using Class = C;
};

template <auto Fn>
using ClassOf = typename MemberOf<decltype(Fn)>::Class;

template <auto Fn>
LRESULT CallMessage(CWnd* self, WPARAM wParam, LPARAM lParam) {
  auto* object = static_cast<ClassOf<Fn>*>(self);
  using F = decltype(Fn);
  using C = ClassOf<Fn>;
  if constexpr (std::is_invocable_v<F, C*, WPARAM, LPARAM>) {
    if constexpr (std::is_void_v<std::invoke_result_t<F, C*, WPARAM, LPARAM>>) {
      (object->*Fn)(wParam, lParam);
      return 0;
    } else {
      return static_cast<LRESULT>((object->*Fn)(wParam, lParam));
    }
  } else {
    (object->*Fn)();
    return 0;
  }
}

template <auto Fn>
LRESULT CallNotify(CWnd* self, WPARAM, LPARAM lParam) {
  LRESULT result = 0;
  (static_cast<ClassOf<Fn>*>(self)->*Fn)(reinterpret_cast<NMHDR*>(lParam), &result);
  return result;
}

}  // namespace message_map_detail

// Entry builders, e.g. OnCommandEntry<&CMyDlg::OnSearch>(IDC_SEARCH).
template <auto Fn>
constexpr MessageMapEntry OnMessageEntry(UINT message) {
  return {MapKind::Message, message, 0, 0, &message_map_detail::CallMessage<Fn>};
}
template <auto Fn>
constexpr MessageMapEntry OnCommandEntry(UINT id, UINT code = BN_CLICKED) {
  return {MapKind::Command, 0, code, id, &message_map_detail::CallMessage<Fn>};
}
template <auto Fn>
constexpr MessageMapEntry OnNotifyEntry(UINT id, UINT code) {
  return {MapKind::Notify, 0, code, id, &message_map_detail::CallNotify<Fn>};
}
template <auto Fn>
constexpr MessageMapEntry OnReflectNotifyEntry(UINT code) {
  return {MapKind::ReflectNotify, 0, code, 0, &message_map_detail::CallNotify<Fn>};
}
template <auto Fn>
constexpr MessageMapEntry OnReflectMessageEntry(UINT message) {
  return {MapKind::ReflectMessage, message, 0, 0, &message_map_detail::CallMessage<Fn>};
}

// WM_CTLCOLOR* handlers have the form HBRUSH OnCtlColor(HDC, HWND, UINT type),
// where type is the CTLCOLOR_* value of the message being handled, so one
// entry serves all seven WM_CTLCOLOR* messages. The dispatcher publishes the
// type for the duration of the call.
namespace message_map_detail {
UINT CurrentCtlColorType();
template <auto Fn>
LRESULT CallCtlColorHandler(CWnd* self, WPARAM wParam, LPARAM lParam) {
  HBRUSH brush = (static_cast<ClassOf<Fn>*>(self)->*Fn)(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam),
                                                         CurrentCtlColorType());
  return reinterpret_cast<LRESULT>(brush);
}
}  // namespace message_map_detail

template <auto Fn>
constexpr MessageMapEntry OnCtlColorEntry() {
  return {MapKind::CtlColor, 0, 0, 0, &message_map_detail::CallCtlColorHandler<Fn>};
}
template <auto Fn>
constexpr MessageMapEntry OnReflectCtlColorEntry() {
  return {MapKind::ReflectCtlColor, 0, 0, 0, &message_map_detail::CallCtlColorHandler<Fn>};
}
