// Data exchange between dialog controls and members. A pull
// (saveAndValidate) copies control contents into members and can fail; a
// push copies members back into the controls. Each DDX_ call handles one
// control; DoDataExchange lists them once for both directions.
#pragma once

#include <windows.h>

#include <string>

class CWnd;

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, bool saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
  CWnd* m_pDlgWnd;
  bool m_bSaveAndValidate;
  bool m_bFailed = false;
  // The control's handle; a missing control fails the exchange.
  HWND PrepareCtrl(UINT id);
  void Fail() { m_bFailed = true; }
};

void DDX_Text(CDataExchange* dx, UINT id, std::wstring& value);
// IP address controls report host-order values, first octet most significant.
void DDX_IPAddress(CDataExchange* dx, UINT id, DWORD& value);
void DDX_Check(CDataExchange* dx, UINT id, int& value);
// Binds `control` to the dialog's control `id` the first time; later calls
// only check the binding.
void DDX_Control(CDataExchange* dx, UINT id, CWnd& control);
