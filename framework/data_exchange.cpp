// Control <-> member copies for the dialog framework.
#include "framework/data_exchange.h"

#include <commctrl.h>

#include "framework/wnd.h"

HWND CDataExchange::PrepareCtrl(UINT id) {
  HWND control = m_pDlgWnd->GetDlgItem(id);
  if (control == nullptr) Fail();
  return control;
}

void DDX_Text(CDataExchange* dx, UINT id, std::wstring& value) {
  HWND control = dx->PrepareCtrl(id);
  if (control == nullptr) return;
  if (dx->m_bSaveAndValidate) {
    value = WindowText(control);
  } else if (WindowText(control) != value) {
    // Only a real change is written. Setting an edit's text moves its caret
    // to the start and makes it report a change; a change handler that
    // pushes the fields back (the HTTP port's) would otherwise send every
    // typed character to the front of the field.
    ::SetWindowTextW(control, value.c_str());
  }
}

void DDX_IPAddress(CDataExchange* dx, UINT id, DWORD& value) {
  HWND control = dx->PrepareCtrl(id);
  if (control == nullptr) return;
  if (dx->m_bSaveAndValidate) {
    DWORD address = 0;
    ::SendMessageW(control, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
    value = address;
  } else {
    ::SendMessageW(control, IPM_SETADDRESS, 0, static_cast<LPARAM>(value));
  }
}

void DDX_Check(CDataExchange* dx, UINT id, int& value) {
  HWND control = dx->PrepareCtrl(id);
  if (control == nullptr) return;
  if (dx->m_bSaveAndValidate) {
    value = static_cast<int>(::SendMessageW(control, BM_GETCHECK, 0, 0));
  } else {
    ::SendMessageW(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
}

void DDX_Control(CDataExchange* dx, UINT id, CWnd& control) {
  if (control.m_hWnd != nullptr) return;
  HWND window = dx->PrepareCtrl(id);
  if (window == nullptr || !control.SubclassWindow(window)) dx->Fail();
}
