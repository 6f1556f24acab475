// CDialog: a window made from a dialog template resource, run modally with
// DoModal (our own modal loop, so PreTranslateMessage works for every window
// on the way from the message's target up to the dialog) or created modeless
// with Create. Data exchange (UpdateData) copies between controls and members.
#pragma once

#include <windows.h>

#include "framework/data_exchange.h"
#include "framework/wnd.h"

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  // Runs the dialog modally; returns the code given to EndDialog, or -1 when
  // the window could not be created.
  virtual INT_PTR DoModal();
  // Creates the dialog modeless, as a child or owned window of `parent`.
  bool Create(UINT templateId, CWnd* parent);
  // Ends a modal run with `result`. On a modeless dialog it only records the
  // result and hides the window; the owner destroys it.
  void EndDialog(INT_PTR result);
  bool UpdateData(bool saveAndValidate = true);
  // Hands `msg` on as this dialog's modal loop does: pre-translation by the
  // windows from the target up to the dialog, the dialog keys, then
  // translation and dispatch. For a message loop nested in a handler.
  void DispatchAsModal(MSG& msg);
  // The window a modal run disables and returns to.
  void SetOwner(CWnd* owner) { m_pParentWnd = owner; }

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange* dx);

  const MessageMap* GetMessageMap() const override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  INT_PTR modalResult() const { return m_nModalResult; }
  bool isModalLoopRunning() const { return m_bInModalLoop; }
  UINT templateId() const { return m_nTemplateId; }

 protected:
  UINT m_nTemplateId;
  CWnd* m_pParentWnd;

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  HWND CreateFromTemplate(HWND owner);
  void ApplyInitData();
  void CommandOk() { OnOK(); }
  void CommandCancel() { OnCancel(); }

  INT_PTR m_nModalResult = -1;
  bool m_bInModalLoop = false;
  bool m_bDefaultRequested = false;
  bool m_bInDataExchange = false;
};

// CDialogEx adds nothing the program needs beyond CDialog; it exists so that
// dialogs can name the class they derive from.
class CDialogEx : public CDialog {
 public:
  using CDialog::CDialog;
};

// Sends the message on to the default dialog processing, as the platform
// would, for messages no handler took.
HINSTANCE ResourceInstance();
