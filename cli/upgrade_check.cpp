// The upgrade panel's checks for a console upgrade.
#include "cli/upgrade_check.h"

namespace tessaly::cli {

namespace {

constexpr std::size_t kMaxPasswordChars = 31;

UpgradeVerdict Refused(std::wstring text) {
  UpgradeVerdict verdict;
  // The exit status is derived from the refusal text by ExitStatusOfWindowText; a caller may
  // overwrite it afterwards, as the Old-protocol refusal does.
  verdict.status = ExitStatusOfWindowText(text);
  verdict.refusal = std::move(text);
  return verdict;
}

}  // namespace

UpgradeVerdict CheckUpgrade(const ConsoleDevice& device, std::wstring_view file, bool fileOpens,
                            std::wstring_view user, std::wstring_view password) {
  if (file.empty()) return Refused(L"Please select file!");
  if (!fileOpens) return Refused(L"Invalid uploading file!");
  if (user != L"admin") return Refused(L"Please enter the administrator account!");
  // The length counts wide characters, so a 31-character password passes and a 32-character one
  // refuses.
  if (password.size() > kMaxPasswordChars) return Refused(L"Enter password no more than 31 character!");
  if (device.protocol == DeviceProtocol::kOld) {
    UpgradeVerdict verdict = Refused(L"A device found by the Old protocol cannot be upgraded: search without --old");
    verdict.status = ExitStatus::kBadInput;
    return verdict;
  }
  const UpgradeTransportKind kind = ChooseUpgradeTransport(TypeCodeOf(device));
  if (kind == UpgradeTransportKind::kOnvifRefused) return Refused(L"Onvif Device does not support to upgrade!!");
  UpgradeVerdict verdict;
  verdict.transport = kind;
  // Every transport but the device SDK one needs the web check, so only those transports refuse an
  // empty password here; on the SDK path an empty password is accepted by this function.
  verdict.needsWebCheck = kind != UpgradeTransportKind::kDeviceSdk;
  if (verdict.needsWebCheck && password.empty()) return Refused(L"Password error!");
  return verdict;
}

}  // namespace tessaly::cli
