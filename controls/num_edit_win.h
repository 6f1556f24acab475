// CNumEdit: an edit box that accepts only decimal digits and backspace, and
// refuses every typed character while m_bLocked is exactly 1.
#pragma once

#include "framework/controls.h"

class CNumEdit : public CEdit {
 public:
  int m_bLocked = 0;
  const MessageMap* GetMessageMap() const override;

 private:
  LRESULT OnChar(WPARAM character, LPARAM flags);
};
