// Digits-only edit: filters WM_CHAR before the edit control sees it.
#include "controls/num_edit_win.h"

#include "controls/png_frames.h"

const MessageMap* CNumEdit::GetMessageMap() const {
  static const MessageMapEntry entries[] = {OnMessageEntry<&CNumEdit::OnChar>(WM_CHAR)};
  static const MessageMap map = {CEdit::GetMessageMap(), entries, 1};
  return &map;
}

LRESULT CNumEdit::OnChar(WPARAM character, LPARAM flags) {
  if (!tessaly::NumEditAccepts(m_bLocked, static_cast<unsigned>(character))) return 0;
  return DefWindowProc(WM_CHAR, character, flags);
}
