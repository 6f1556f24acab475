// COrvikDlg: the program's only top-level window, and the front end of the
// engines: the device search (SearchEngine) and the network change
// (NetworkChangeEngine) run the jobs; the window turns their reports into
// its messages, its device list and message boxes, and moves the values of
// its fields into them. Worker threads and library callbacks never touch a
// control; they post the messages of app/window_messages.h and WindowProc
// does the work on the user-interface thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/sdk_context.h"
#include "app/search_window_sink_win.h"
#include "app/wait_dialog_win.h"
#include "app/window_messages.h"
#include "controls/color_static_win.h"
#include "controls/num_edit_win.h"
#include "controls/png_button_win.h"
#include "controls/sort_list_ctrl_win.h"
#include "discovery/interface_sockets_win.h"
#include "discovery/search_engine_win.h"
#include "framework/controls.h"
#include "framework/dialog.h"
#include "netconfig/network_change_engine_win.h"
#include "upgrade/upgrade_dialog_win.h"
#include "upgrade/upgrade_panel_host.h"

// What a library login event continues (m_nSdkOperation).
enum SdkOperation : int {
  kSdkOperationNone = -1,
  kSdkOperationModify = 1,
  kSdkOperationUpgrade = 2,
  kSdkOperationOnvifModify = 3,
};

class COrvikDlg : public CDialog, public UpgradePanelHost {
 public:
  COrvikDlg();
  ~COrvikDlg() override;

  const MessageMap* GetMessageMap() const override;
  void DoDataExchange(CDataExchange* dx) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // Ends the search engine's work once (receivers, sockets) and frees the
  // devices still queued for the window. Later calls return at once.
  void StopReceivers();
  // How many times StopReceivers did its work (0 or 1).
  int stopWorkRuns() const { return m_search ? m_search->stopWorkRuns() : 0; }
  // Devices dropped because a queue to the window was full (since the
  // window opened), and because the search found kMaxListedDevices (since
  // the last search).
  std::size_t droppedReplies() { return m_searchSink->dropped(); }
  std::size_t droppedDevices() const { return m_search ? m_search->droppedDevices() : 0; }
  bool extendedReceiverStarted() const { return m_search && m_search->extendedReceiverStarted(); }

  // Library event callbacks (four 32-bit arguments, the library's calling
  // convention); they only post messages to the window in the context.
  static void __stdcall SdkEventCallback(int unused, int eventCode, void* data, void* user);
  static void __stdcall OnvifEventCallback(int unused, int eventCode, void* data, void* user);

  // Search mode and discovery. The interface socket lists are shared by the
  // search and the network change; the engine exists from OnInitDialog on.
  int m_nSearchType = 1;
  int m_bRestarting = 0;
  std::shared_ptr<InterfaceSockets> m_sockList = std::make_shared<InterfaceSockets>();
  std::shared_ptr<InterfaceSockets> m_sockListEx = std::make_shared<InterfaceSockets>();
  std::shared_ptr<SearchWindowSink> m_searchSink = std::make_shared<SearchWindowSink>();
  std::unique_ptr<SearchEngine> m_search;
  // The number of the search the list shows; devices of earlier searches
  // still on their way are dropped.
  int m_nSearchId = 0;
  CDlgBuffer m_waitDialog;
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

  // The network change, and the device libraries' sessions and operation
  // codes. The device SDK session is the network change engine's own;
  // m_hSdkLogin is another name for it. An SDK upgrade runs a session of
  // its own on the upgrade panel's engine; it sets the operation to
  // upgrade (so late login events of a modify continue nothing) and the
  // login flag, which a later modify's SDK login carries too.
  NetworkChangeEngine m_networkChange{m_sockList, m_sockListEx};
  int& m_hSdkLogin = m_networkChange.m_hSdkLogin;
  SdkCallbackContext m_sdkContext{};
  int m_nSdkOperation = kSdkOperationNone;
  int m_nSdkLoginFlag = -1;
  CDlgUpgrade m_upgradeDialog;
  int m_bUpgrading = 0;
  int m_bUpgradeBusy = 0;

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
  // Adds the ONVIF device in `device` (a heap block this frees).
  virtual void OnOnvifDevice(tessaly::FoundDevice* device);
  virtual void SendModifyRequest();
  virtual void SetOnvifNetParam();

  // Discovery.
  // Empties the device list for a new search.
  void ClearDeviceList();
  void SetUpDeviceColumns();

  // Modify IP: the path of each search mode and type code, run by the
  // network change engine on the values of the fields; the window shows
  // its outcome. The three New-mode paths are virtual so tests can see
  // which one was taken. CheckWebAuthority serves the upgrade panel too:
  // the selected device with that account.
  virtual void ModifyOverUdp();
  virtual void ModifyOverUdpEx();
  virtual void ModifyOverOnvif();
  void ModifyOverOldBroadcast();
  int SdkLogin(const std::wstring& userName, const std::wstring& password);
  // Logs the device SDK session out, if there is one, and sets m_hSdkLogin to 0.
  void SdkLogout();
  int CheckWebAuthority(const std::wstring& userName, const std::wstring& password) override;

  // Search-mode setting and restart.
  void Restart();

  // What the upgrade panel reads and sets here (UpgradePanelHost).
  UpgradeTarget SelectedUpgradeTarget() const override;
  int UpgradeBusy() const override { return m_bUpgradeBusy; }
  void SetUpgradeBusy(int busy) override { m_bUpgradeBusy = busy; }
  int Upgrading() const override { return m_bUpgrading; }
  void SetUpgrading(int upgrading) override { m_bUpgrading = upgrading; }
  void BeginSdkUpgrade(int loginFlag) override;

 private:
  // The window's answers to a network change's questions: the segment
  // confirmation box, and the operation a login event continues.
  class ModifyPrompts : public tessaly::NetworkChangeSink {
   public:
    explicit ModifyPrompts(COrvikDlg& window) : m_window(window) {}
    bool ConfirmSegment() override;
    void ContinueOnLogin(tessaly::ModifyLogin login) override;

   private:
    COrvikDlg& m_window;
  };

  // Adds rows from `queue` for at most one time budget; devices left over
  // are taken up again through `drainTimer`.
  void AddQueuedReplies(SearchWindowSink::Queue queue, UINT_PTR drainTimer);
  // Appends a found device of the current search as the list's next row.
  void AppendFoundDevice(tessaly::FoundDevice& device);
  // The fields, the selected device and the window's login events, as the
  // network change takes them.
  tessaly::NetworkChange NetworkChangeFromFields();
  tessaly::SelectedDevice SelectedDeviceFromFields() const;
  // Shows a network change's outcome: the filled-in gateway and the IP
  // field reset, the message, then the field it empties. False when the
  // outcome carried a message (the modify stopped).
  bool ApplyModifyOutcome(const tessaly::ModifyOutcome& outcome);

  ModifyPrompts m_modifyPrompts{*this};
};
