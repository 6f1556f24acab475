// Dialogs from templates: creation, our modal loop, data exchange, and the
// dialog procedure that feeds the message maps.
#include "framework/dialog.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Type of the dialog initialisation resource: records of
// { WORD controlId; WORD message; DWORD byteLength; bytes }, ended by WORD 0.
// Used for combo box items that a template cannot hold.
constexpr WORD kDialogInitResourceType = 240;

bool ReturnsValueDirectly(UINT message) {
  // These dialog messages return their value from the dialog procedure
  // itself rather than through DWLP_MSGRESULT.
  return (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) || message == WM_INITDIALOG ||
         message == WM_QUERYDRAGICON || message == WM_COMPAREITEM || message == WM_VKEYTOITEM ||
         message == WM_CHARTOITEM;
}

}  // namespace

HINSTANCE ResourceInstance() { return ::GetModuleHandleW(nullptr); }

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nTemplateId(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() {
  if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

const MessageMap* CDialog::GetMessageMap() const {
  static const MessageMapEntry entries[] = {
      OnCommandEntry<&CDialog::CommandOk>(IDOK),
      OnCommandEntry<&CDialog::CommandCancel>(IDCANCEL),
  };
  static const MessageMap map = {CWnd::GetMessageMap(), entries, sizeof entries / sizeof entries[0]};
  return &map;
}

HWND CDialog::CreateFromTemplate(HWND owner) {
  HINSTANCE instance = ResourceInstance();
  HRSRC resource = ::FindResourceW(instance, MAKEINTRESOURCEW(m_nTemplateId), reinterpret_cast<LPCWSTR>(RT_DIALOG));
  if (resource == nullptr) return nullptr;
  HGLOBAL loaded = ::LoadResource(instance, resource);
  auto* dialogTemplate = static_cast<const DLGTEMPLATE*>(::LockResource(loaded));
  if (dialogTemplate == nullptr) return nullptr;
  return ::CreateDialogIndirectParamW(instance, dialogTemplate, owner, &CDialog::DialogProc,
                                      reinterpret_cast<LPARAM>(this));
}

bool CDialog::Create(UINT templateId, CWnd* parent) {
  m_nTemplateId = templateId;
  m_pParentWnd = parent;
  return CreateFromTemplate(parent ? parent->m_hWnd : nullptr) != nullptr;
}

INT_PTR CDialog::DoModal() {
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  m_nModalResult = -1;
  m_bInModalLoop = true;
  if (CreateFromTemplate(owner) == nullptr) {
    m_bInModalLoop = false;
    return -1;
  }
  bool ownerWasEnabled = owner != nullptr && ::IsWindowEnabled(owner);
  if (ownerWasEnabled) ::EnableWindow(owner, FALSE);
  // EndDialog may already have run inside OnInitDialog.
  if (m_bInModalLoop) ::ShowWindow(m_hWnd, SW_SHOW);

  MSG msg;
  while (m_bInModalLoop) {
    BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      // WM_QUIT ends the loop; repost it so outer loops end too.
      if (got == 0) ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    DispatchAsModal(msg);
  }
  m_bInModalLoop = false;
  if (ownerWasEnabled) {
    ::EnableWindow(owner, TRUE);
    ::SetActiveWindow(owner);
  }
  // The result is the one the run ended with; an EndDialog made while the
  // window is being destroyed does not change it.
  INT_PTR result = m_nModalResult;
  if (m_hWnd != nullptr) ::DestroyWindow(m_hWnd);
  m_nModalResult = result;
  return result;
}

void CDialog::DispatchAsModal(MSG& msg) {
  for (HWND h = msg.hwnd; h != nullptr; h = ::GetParent(h)) {
    CWnd* object = CWnd::FromHandle(h);
    if (object != nullptr && object->PreTranslateMessage(&msg)) return;
    if (h == m_hWnd) break;
  }
  if (m_hWnd != nullptr && ::IsDialogMessageW(m_hWnd, &msg)) return;
  ::TranslateMessage(&msg);
  ::DispatchMessageW(&msg);
}

void CDialog::EndDialog(INT_PTR result) {
  m_nModalResult = result;
  if (m_bInModalLoop) {
    m_bInModalLoop = false;
    if (m_hWnd != nullptr) ::PostMessageW(m_hWnd, WM_NULL, 0, 0);  // wake the loop
  } else if (m_hWnd != nullptr) {
    ::ShowWindow(m_hWnd, SW_HIDE);
  }
}

bool CDialog::UpdateData(bool saveAndValidate) {
  // Setting a control's text during a push makes the control notify its
  // parent (an edit sends EN_CHANGE), and a handler that exchanges data in
  // turn would pull half-pushed controls back into the members. An exchange
  // started inside another one is therefore skipped: the handler then works
  // on the members, which already hold the values being pushed.
  if (m_bInDataExchange) return true;
  struct Busy {
    bool& flag;
    explicit Busy(bool& f) : flag(f) { flag = true; }
    ~Busy() { flag = false; }
  } busy(m_bInDataExchange);
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  return !dx.m_bFailed;
}

BOOL CDialog::OnInitDialog() {
  ApplyInitData();
  UpdateData(false);
  return TRUE;
}

void CDialog::OnOK() {
  if (UpdateData(true)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }
void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CDialog::DefWindowProc(UINT, WPARAM, LPARAM) {
  m_bDefaultRequested = true;
  return 0;
}

void CDialog::ApplyInitData() {
  HINSTANCE instance = ResourceInstance();
  HRSRC resource = ::FindResourceW(instance, MAKEINTRESOURCEW(m_nTemplateId), MAKEINTRESOURCEW(kDialogInitResourceType));
  if (resource == nullptr) return;
  DWORD size = ::SizeofResource(instance, resource);
  const auto* data = static_cast<const std::uint8_t*>(::LockResource(::LoadResource(instance, resource)));
  if (data == nullptr) return;
  std::size_t pos = 0;
  while (pos + 2 <= size) {
    WORD id = static_cast<WORD>(data[pos] | (data[pos + 1] << 8));
    if (id == 0 || pos + 8 > size) break;
    WORD message = static_cast<WORD>(data[pos + 2] | (data[pos + 3] << 8));
    DWORD length = data[pos + 4] | (data[pos + 5] << 8) | (data[pos + 6] << 16) | (static_cast<DWORD>(data[pos + 7]) << 24);
    pos += 8;
    if (length > size - pos) break;
    std::string text(reinterpret_cast<const char*>(data + pos), length);
    pos += length;
    if (!text.empty() && text.back() == '\0') text.pop_back();
    ::SendDlgItemMessageA(m_hWnd, id, message, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CDialog* self = nullptr;
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<CDialog*>(lParam);
    self->Attach(hwnd);
  } else {
    self = static_cast<CDialog*>(CWnd::FromHandle(hwnd));
  }
  // Messages that arrive before WM_INITDIALOG (WM_SETFONT and the like) get
  // the default dialog processing: no object is attached yet.
  if (self == nullptr) return FALSE;

  bool savedDefault = self->m_bDefaultRequested;
  self->m_bDefaultRequested = false;
  LRESULT result = GuardedCall(
      [&]() -> LRESULT {
        if (message == WM_INITDIALOG) return self->OnInitDialog();
        return self->WindowProc(message, wParam, lParam);
      },
      LRESULT{0});
  bool useDefault = self->m_bDefaultRequested && message != WM_INITDIALOG;
  self->m_bDefaultRequested = savedDefault;

  if (message == WM_NCDESTROY) self->Detach();
  if (useDefault) return FALSE;
  if (ReturnsValueDirectly(message)) return static_cast<INT_PTR>(result);
  ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
  return TRUE;
}
