// The end-to-end fixture of the upgrade suites: the program started in New
// mode with its devices listed and the Upgrade tab open, and the panel as a
// user works it from outside (package files beside the program, a selected
// row, the fields, the Upgrade button, the bar's position and look).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture_win.h"

namespace tessaly::e2e {

constexpr DWORD kPanelFieldTimeoutMs = 5000;

// Writes a package of `size` bytes named `name` beside the program; its path.
std::wstring WritePackage(const Workspace& workspace, const std::wstring& name, std::size_t size);
// Types the package path and the password into the upgrade panel `panel`.
void FillPanel(HWND panel, const std::wstring& path, const std::wstring& password);
// Presses the panel's Upgrade button.
void PressPanelUpgrade(HWND panel);

class PanelE2eTest : public E2eTest {
 protected:
  // Starts the program, searches, and opens the Upgrade tab.
  void SetUp() override;

  // Writes a package of `size` bytes beside the program; its path.
  std::wstring Package(const std::wstring& name, std::size_t size) const;
  // Clicks the row listing `ip` (the device list's IP column) and waits
  // until the detail fields show it.
  void Select(const std::wstring& ip);
  // Selects the device at `ip` and shows the panel again.
  void SelectForUpgrade(const std::wstring& ip);
  HWND PanelControl(UINT id) const { return ::GetDlgItem(panel, static_cast<int>(id)); }
  std::wstring PanelText(UINT id) const;
  // Types the package path and the password.
  void Fill(const std::wstring& path, const std::wstring& password = L"admin") const;
  void PressUpgrade() const;
  int Bar() const;
  // True while the bar shows its idle look: pale all along, no green or blue.
  bool BarLooksIdle() const;
  // Presses Upgrade and follows the bar until `ended` holds; the bar's
  // values in order.
  std::vector<int> UpgradeAndWatch(const std::function<bool()>& ended, DWORD timeoutMs) const;
  // The texts of the program's message boxes until none shows for
  // `quietMs`, each dismissed with OK.
  std::vector<std::wstring> BoxesUntilQuiet(DWORD firstTimeoutMs, DWORD quietMs) const;

  HWND panel = nullptr;
};

}  // namespace tessaly::e2e
