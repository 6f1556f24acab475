// The main window's own messages and the device libraries' event callbacks.
// Callbacks run on library threads and only post; WindowProc does the work
// on the user-interface thread.
#include <cstdlib>

#include "app/orvik_app_win.h"
#include "app/orvik_dlg_win.h"
#include "devlibs/device_sdk.h"
#include "framework/message_box.h"

namespace {

void PostToOwner(void* user, UINT message, void* data) {
  auto* context = static_cast<SdkCallbackContext*>(user);
  if (context == nullptr) return;
  ::PostMessageW(context->ownerWindow, message, reinterpret_cast<WPARAM>(user), reinterpret_cast<LPARAM>(data));
}

}  // namespace

void __stdcall COrvikDlg::SdkEventCallback(int, int eventCode, void* data, void* user) {
  try {
    switch (static_cast<DeviceEvent>(eventCode)) {
      case DeviceEvent::Disconnected:
        PostToOwner(user, WM_SDK_DISCONNECTED, data);
        break;
      case DeviceEvent::UpgradeProgress:
        // The value is read on the user-interface thread after the post.
        if (user != nullptr && data != nullptr) {
          static_cast<SdkCallbackContext*>(user)->progressValue = *static_cast<const std::int32_t*>(data);
        }
        PostToOwner(user, WM_SDK_UPGRADE_STAGE0, data);
        break;
      case DeviceEvent::UpgradeFinished:
        PostToOwner(user, WM_SDK_UPGRADE_STAGE1, data);
        break;
      case DeviceEvent::UpgradeFailed:
        PostToOwner(user, WM_SDK_UPGRADE_STAGE2, data);
        break;
      case DeviceEvent::LoginAccepted:
        PostToOwner(user, WM_SDK_LOGIN_OK, data);
        break;
      case DeviceEvent::LoginRefused:
        PostToOwner(user, WM_SDK_LOGIN_FAILED, data);
        break;
      default:
        break;
    }
  } catch (...) {
  }
}

void __stdcall COrvikDlg::OnvifEventCallback(int, int eventCode, void* data, void* user) {
  try {
    if (eventCode == static_cast<int>(DeviceEvent::LoginAccepted)) PostToOwner(user, WM_SDK_LOGIN_OK, data);
    if (eventCode == static_cast<int>(DeviceEvent::LoginRefused)) PostToOwner(user, WM_SDK_LOGIN_FAILED, data);
  } catch (...) {
  }
}

LRESULT COrvikDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SEARCH_REPLY:
      if (m_nSearchType == 0) {
        OnSearchReplyOld();
      } else {
        OnSearchReply();
      }
      return 1;
    case WM_SEARCH_REPLY_EX:
      if (wParam != 0) OnSearchReplyEx();
      return 1;
    case WM_ONVIF_DEVICE:
      if (lParam == kOnvifSearchEnded) {
        if (m_waitDialog.m_hWnd != nullptr && ::IsWindow(m_waitDialog.m_hWnd)) m_waitDialog.EndDialog(m_nWaitResult);
      } else {
        OnOnvifDevice(reinterpret_cast<tessaly::FoundDevice*>(wParam));
      }
      return 1;
    case WM_EXTERNAL_CLOSE:
      if (TheApp() != nullptr && TheApp()->m_bSoftStart == 1) EndDialog(IDCANCEL);
      return 1;
    case WM_SDK_LOGIN_OK:
      switch (m_nSdkOperation) {
        case kSdkOperationModify:
          SendModifyRequest();
          break;
        case kSdkOperationOnvifModify:
          SetOnvifNetParam();
          break;
        default:
          break;
      }
      return 1;
    case WM_SDK_LOGIN_FAILED:
      switch (m_nSdkOperation) {
        case kSdkOperationModify:
          AppMessageBox(L"Password error!");
          break;
        case kSdkOperationOnvifModify:
          AppMessageBox(L"Modify Failed");
          break;
        default:
          break;
      }
      return 1;
    case WM_SDK_UPGRADE_STAGE0:
    case WM_SDK_UPGRADE_STAGE1:
    case WM_SDK_UPGRADE_STAGE2:
      // Only the window's own sessions report here, and they never upgrade:
      // an SDK upgrade's session reports to the upgrade engine.
      return 1;
    case WM_SDK_DISCONNECTED:
      // The window's session only proved a password for a modify; the
      // device moving to its new address ends it, and it goes quietly.
      SdkLogout();
      return 1;
    default:
      return CDialog::WindowProc(message, wParam, lParam);
  }
}
