// What the upgrade panel needs of the window that holds it (the main
// window implements it): the device selected in its list, the two upgrade
// flags it shares with the panel, its web authority check, and the hand-over
// of the device SDK library before an SDK upgrade logs in.
#pragma once

#include <cstdint>
#include <string>

// The selected device, as the main window's fields hold it.
struct UpgradeTarget {
  std::uint32_t origIp = 0;  // its address (host order); the lowest byte 0 or 255: none selected
  std::wstring ip;           // address text
  std::wstring port;         // HTTP port text
  std::wstring type;         // the type code kept at the row click
  std::wstring firmware;     // firmware version text
};

class UpgradePanelHost {
 public:
  virtual ~UpgradePanelHost() = default;

  virtual UpgradeTarget SelectedUpgradeTarget() const = 0;
  // m_bUpgradeBusy: an upgrade has been requested and has not finished.
  virtual int UpgradeBusy() const = 0;
  virtual void SetUpgradeBusy(int busy) = 0;
  // m_bUpgrading: an upgrade is running on the device.
  virtual int Upgrading() const = 0;
  virtual void SetUpgrading(int upgrading) = 0;
  // The selected device's web interface accepts the account: 1, else 0.
  virtual int CheckWebAuthority(const std::wstring& userName, const std::wstring& password) = 0;
  // An SDK upgrade is about to log in with `loginFlag` (1 for type codes 800
  // to 899): the host ends its own device SDK session, and library events
  // still on their way to it no longer continue a modify.
  virtual void BeginSdkUpgrade(int loginFlag) = 0;
};
