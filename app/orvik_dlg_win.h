// COrvikDlg: the program's only top-level window. It owns every long-lived
// object of a run: the device list and detail fields, the interface sockets,
// the receiver threads and reply queues, the wait dialog, the upgrade panel
// and the device-library login handles. Worker threads and library
// callbacks never touch a control; they post the messages below and
// WindowProc does the work on the user-interface thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "app/sdk_context.h"
#include "controls/color_static_win.h"
#include "controls/num_edit_win.h"
#include "controls/png_button_win.h"
#include "controls/sort_list_ctrl_win.h"
#include "discovery/interface_socket_win.h"
#include "discovery/reply_queue.h"
#include "discovery/wait_dialog_win.h"
#include "framework/controls.h"
#include "framework/dialog.h"
#include "framework/sync.h"
#include "netconfig/login_records_win.h"
#include "netconfig/modify_request.h"
#include "netconfig/modify_seams_win.h"
#include "netconfig/validation.h"
#include "upgrade/upgrade_dialog_win.h"

// The program's own window messages.
constexpr UINT WM_SEARCH_REPLY = 1025;
constexpr UINT WM_SEARCH_REPLY_EX = 1027;
constexpr UINT WM_ONVIF_DEVICE = 1028;
constexpr UINT WM_EXTERNAL_CLOSE = 6024;
constexpr UINT WM_SDK_LOGIN_OK = 16024;
constexpr UINT WM_SDK_LOGIN_FAILED = 16025;
constexpr UINT WM_SDK_UPGRADE_STAGE0 = 16026;
constexpr UINT WM_SDK_UPGRADE_STAGE1 = 16027;
constexpr UINT WM_SDK_UPGRADE_STAGE2 = 16028;
constexpr UINT WM_SDK_DISCONNECTED = 16029;

// What a library login event continues (m_nSdkOperation).
enum SdkOperation : int {
  kSdkOperationNone = -1,
  kSdkOperationModify = 1,
  kSdkOperationUpgrade = 2,
  kSdkOperationOnvifModify = 3,
};

using tessaly::QueuedReply;
using tessaly::ReplyQueue;

// Timers through which the reply handlers come back for the replies left
// queued when a flood outlasts one handler's time budget. A timer message
// comes after input and painting, so the window keeps answering meanwhile.
constexpr UINT_PTR kReplyDrainTimer = 1025;
constexpr UINT_PTR kReplyDrainTimerEx = 1027;

class COrvikDlg : public CDialog {
 public:
  COrvikDlg();
  ~COrvikDlg() override;

  const MessageMap* GetMessageMap() const override;
  void DoDataExchange(CDataExchange* dx) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // Ends the discovery machinery once: receivers, sockets, queued replies,
  // locks. Later calls return at once.
  void StopReceivers();
  // How many times StopReceivers did its work (0 or 1).
  int stopWorkRuns() const { return m_nStopWorkRuns; }
  // Replies dropped because a reply queue was full (since the window
  // opened), and devices dropped because the list held kMaxListedDevices
  // rows (since the last search).
  std::size_t droppedReplies();
  std::size_t droppedDevices() const { return m_nDroppedDevices; }
  bool extendedReceiverStarted() const { return m_bReceiverExStarted; }

  // Library event callbacks (four 32-bit arguments, the library's calling
  // convention); they only post messages to the window in the context.
  static void __stdcall SdkEventCallback(int unused, int eventCode, void* data, void* user);
  static void __stdcall OnvifEventCallback(int unused, int eventCode, void* data, void* user);

  // Search mode and discovery.
  int m_nSearchType = 1;
  int m_bRestarting = 0;
  std::list<InterfaceSocket> m_sockList;
  std::list<InterfaceSocket> m_sockListEx;
  CriticalSection m_csSockets;
  CriticalSection m_csReplies;
  ReplyQueue m_replyQueue;
  ReplyQueue m_replyQueueOld;
  ReplyQueue m_replyQueueEx;
  std::atomic<int> m_bStopReceiver{0};
  std::atomic<int> m_bStopReceiverEx{0};
  std::atomic<int> m_bReceiverDone{0};
  std::atomic<int> m_bReceiverExDone{0};
  CDlgBuffer m_waitDialog;
  int m_hOnvifSearch = 0;
  int m_nWaitResult = 0;

  // Device list and detail fields.
  CSortListCtrl m_listDevices;
  int m_nSelectedRow = 0;
  DWORD m_dwOrigIp = 0;
  DWORD m_dwIp = 0;
  DWORD m_dwNetmask = 0;
  DWORD m_dwGateway = 0;
  DWORD m_dwDns = 0;
  int m_bDhcp = 0;
  std::wstring m_strHttpPort;
  std::wstring m_strRtspPort;
  std::wstring m_strMobilePort;
  std::wstring m_strPassword;
  std::wstring m_strUserName = L"admin";
  std::wstring m_strMac;
  std::wstring m_strDevIp = L"172.18.194.26";
  std::wstring m_strDevPort = L"80";
  std::wstring m_strDevMac;
  std::wstring m_strDevModel = L"IPCAMERA";
  std::wstring m_strDevType = L"300";
  std::wstring m_strDevFirmware;

  // Device libraries and upgrade.
  int m_hSdkLogin = 0;
  int m_hOnvifLogin = 0;
  SdkCallbackContext m_sdkContext{};
  int m_nSdkOperation = kSdkOperationNone;
  int m_nSdkUpgradeStage = 0;
  int m_nSdkLoginFlag = -1;
  CDlgUpgrade m_upgradeDialog;
  int m_bUpgrading = 0;
  int m_bUpgradeBusy = 0;
  int m_nAuthResult = 0;
  std::string m_strBasicAuth;

  // User-interface objects.
  CColorStatic m_title;
  CPngButton m_btnClose;
  CPngButton m_btnMinimize;
  CPngButton m_btnModifyTab;
  CPngButton m_btnUpgradeTab;
  CPngButton m_btnSearch;
  CPngButton m_btnModifyIp;
  CPngButton m_btnNew;
  CPngButton m_btnOldModify;
  CNumEdit m_editHttpPort;
  CNumEdit m_editRtspPort;
  CNumEdit m_editMobilePort;
  CIPAddressCtrl m_ipAddress;
  CIPAddressCtrl m_ipNetmask;
  CComboBox m_comboSearchType;
  HFONT m_hControlFont = nullptr;
  HBRUSH m_hBackBrush = nullptr;
  HICON m_hIcon = nullptr;

  // Handlers (message map); several are built out by their own features.
  void OnSearch();
  void OnModifyIp();
  void OnDeviceClick(NMHDR* header, LRESULT* result);
  void OnDeviceDoubleClick(NMHDR* header, LRESULT* result);
  void OnDhcpClicked();
  void OnModifyTab();
  void OnUpgradeTab();
  void OnHttpPortChanged();
  void OnSearchTypeChanged();
  void OnNewButton();
  void OnOldButton();
  void OnCloseButton();
  void OnMinimizeButton();
  void OnNothing() {}
  LRESULT OnPaint(WPARAM, LPARAM);
  LRESULT OnEraseBkgnd(WPARAM, LPARAM);
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT controlType);
  LRESULT OnQueryDragIcon(WPARAM, LPARAM);
  LRESULT OnLButtonDown(WPARAM, LPARAM);
  LRESULT OnTimer(WPARAM timerId, LPARAM);
  void OnClose();
  void OnDestroy();

  // Work the window procedure hands program messages to. Virtual so tests
  // can observe the routing.
  virtual void OnSearchReply();
  virtual void OnSearchReplyOld();
  virtual void OnSearchReplyEx();
  virtual void OnOnvifDevice(std::uint8_t* record);
  virtual void SendModifyRequest();
  virtual void SetOnvifNetParam();

  // Discovery.
  void RefreshSockets(std::list<InterfaceSocket>& list);
  // Empties the device list for a new search and starts the drop counts afresh.
  void ClearDeviceList();
  bool HasSocketFor(std::list<InterfaceSocket>& list, std::uint32_t address);
  void SetUpDeviceColumns();
  void SendSearchPrimary();
  void SendSearchEx();
  static UINT ReceiverThread(void* window);
  static UINT ReceiverThreadEx(void* window);
  static int __stdcall OnvifSearchCallback(void* device, void* user);

  // Modify IP: the path of each search mode and type code, the checks as the
  // window applies them (field reset, one message), the datagram transport,
  // and the device SDK login and web check shared with the upgrade. The
  // three New-mode paths are virtual so tests can see which one was taken.
  virtual void ModifyOverUdp();
  virtual void ModifyOverUdpEx();
  virtual void ModifyOverOnvif();
  void ModifyOverOldBroadcast();
  int SdkLogin(const std::wstring& userName, const std::wstring& password);
  // Logs the device SDK session out, if there is one, and sets m_hSdkLogin to 0.
  void SdkLogout();
  // The selected device's address and port with this account and callback.
  LoginRecordSource LoginSourceFor(const std::wstring& userName, const std::wstring& password, DeviceEventProc callback);
  int CheckWebAuthority(const std::wstring& userName, const std::wstring& password);
  int CheckPorts();
  bool PassModifyCheck(const tessaly::ModifyCheck& check);
  bool PassAddressRule(DWORD address, tessaly::IpFieldOnFailure onFailure);
  bool PassNetmask();
  bool PassSameSegment(const std::string& addressText);
  bool PassGatewayRule();
  bool ConfirmSegment();
  void ShowModifyMessage(tessaly::ModifyMessage message);
  tessaly::ModifyParameters ModifyParametersFromFields();
  // Sends `request` on every live primary socket; returns how many
  // datagrams went out whole.
  int BroadcastModify(const std::vector<std::uint8_t>& request);
  // BroadcastModify, then "Modify Success", or "Modify Failed" when not a
  // single datagram went out.
  void BroadcastModifyAndReport(const std::vector<std::uint8_t>& request);
  void ExchangeModifyEx();
  DeviceLibraryCalls m_libraryCalls;
  ModifyTransport m_modifyTransport;

  // Search-mode setting and restart.
  void Restart();

 protected:
  // A receiver's heap copy of an accepted reply of `size` bytes; null when
  // memory is short. Virtual so tests can make a receiver fail right there.
  virtual QueuedReply CopyReply(const std::uint8_t* buffer, std::size_t size);

 private:
  void StartReceivers();
  struct ReceiverBranch;
  void ReceiveLoop(const ReceiverBranch& branch);
  void ReceiveOnReadySockets(const ReceiverBranch& branch, fd_set& ready, int readyCount, std::uint8_t* buffer);
  void ReceiveOne(const ReceiverBranch& branch, InterfaceSocket& entry, std::uint8_t* buffer);
  void QueueReply(const ReceiverBranch& branch, const std::uint8_t* buffer);
  // Waits a bounded time for a receiver to mark itself done (or its thread
  // to end); false when it did not.
  bool AwaitReceiverEnd(HANDLE thread, const std::atomic<int>& done);
  // Adds rows from `queue` for at most one time budget; replies left over
  // are taken up again through `drainTimer`.
  void AddQueuedReplies(ReplyQueue& queue, tessaly::ReplyKind kind, UINT_PTR drainTimer);
  void BroadcastOnList(std::list<InterfaceSocket>& list, std::vector<std::uint8_t>& request, bool writeLocalAddress);
  HANDLE m_hReceiver = nullptr;
  HANDLE m_hReceiverEx = nullptr;
  bool m_bReceiverExStarted = false;
  int m_nStopWorkRuns = 0;
  std::size_t m_nDroppedDevices = 0;
};
