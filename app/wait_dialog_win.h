// CDlgBuffer: the modal "Search..." wait dialog that runs while the ONVIF
// search goes on. It ends with 2 on Cancel, or when the search reports its end.
#pragma once

#include "controls/picture_ex_win.h"
#include "controls/png_button_win.h"
#include "framework/dialog.h"

class CDlgBuffer : public CDialogEx {
 public:
  CDlgBuffer();
  const MessageMap* GetMessageMap() const override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnInitDialog() override;

  CPictureEx m_picture;
  CPngButton m_btnCancel;

 private:
  void OnCancelButton();
  LRESULT OnPaint(WPARAM wParam, LPARAM lParam);
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT type);
};
