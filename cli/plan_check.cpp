// Row verdicts of a batch plan.
#include "cli/plan_check.h"

#include <map>

#include "cli/value_text.h"

namespace tessaly::cli {

namespace {

std::wstring LinesText(const std::vector<std::size_t>& lines, std::size_t except) {
  std::wstring text;
  for (std::size_t line : lines) {
    if (line == except) continue;
    text += (text.empty() ? L"" : L", ") + std::to_wstring(line);
  }
  return text;
}

// Status defaults to kBadInput; refusals that come from CheckChange pass the verdict's own status
// instead.
void Refuse(PlanRowResult& r, std::wstring message, ExitStatus status = ExitStatus::kBadInput) {
  r.outcome = RowOutcome::kRefused;
  r.message = std::move(message);
  r.status = status;
}

std::wstring Quoted(const std::wstring& text) { return L"'" + text + L"'"; }

std::wstring CellName(Setting s) {
  const std::string name = SettingName(s);
  return std::wstring(name.begin(), name.end());
}

// Settings are stored in an array indexed by the Setting enumerator's value.
const std::wstring& Cell(const PlanRow& row, Setting s) { return row.settings[static_cast<std::size_t>(s)]; }

// Reads one cell with `parse`; the reason when it holds no valid value.
template <typename T, typename Parser>
std::wstring ReadCell(const PlanRow& row, Setting s, std::optional<T>& out, Parser parse, const wchar_t* expected) {
  // An empty cell leaves `out` unset, meaning the device keeps its value, and is no error.
  if (Cell(row, s).empty()) return L"";
  out = parse(Cell(row, s));
  return out ? L"" : CellName(s) + L" " + Quoted(Cell(row, s)) + L" is not " + expected;
}

// The row's cells as typed values; the reason of the first cell that is no
// valid value otherwise.
std::wstring ReadChange(const PlanRow& row, ParameterChange& c) {
  constexpr wchar_t kAddress[] = L"a dotted IPv4 address";
  constexpr wchar_t kPort[] = L"a port from 1 to 65535";
  // All seven cells are parsed in braced-list order, so `c` holds every valid cell; the loop then
  // returns the first reason in that order, ip before netmask and so on.
  const std::wstring errors[] = {
      ReadCell(row, Setting::kIp, c.ip, ParseIpv4, kAddress),
      ReadCell(row, Setting::kNetmask, c.netmask, ParseIpv4, kAddress),
      ReadCell(row, Setting::kGateway, c.gateway, ParseIpv4, kAddress),
      ReadCell(row, Setting::kDns, c.dns, ParseIpv4, kAddress),
      ReadCell(row, Setting::kDhcp, c.dhcp, ParseOnOff, L"on or off"),
      ReadCell(row, Setting::kHttpPort, c.httpPort, ParsePort, kPort),
      ReadCell(row, Setting::kRtspPort, c.rtspPort, ParsePort, kPort),
  };
  for (const std::wstring& error : errors) {
    if (!error.empty()) return error;
  }
  return L"";
}

// Everything a row needs between the passes.
struct RowWork {
  ParameterChange change;
  std::optional<MacBytes> mac;
  // Points into `found`, which must outlive both passes; null when no found device has the row's
  // MAC.
  const ConsoleDevice* device = nullptr;
  std::optional<std::uint32_t> newAddress;  // set when the row moves its device to another address
};

}  // namespace

const char* OutcomeName(RowOutcome outcome) {
  switch (outcome) {
    case RowOutcome::kPlanned: return "planned";
    case RowOutcome::kUnchanged: return "unchanged";
    case RowOutcome::kRefused: return "refused";
    case RowOutcome::kDone: return "done";
    case RowOutcome::kFailed: return "failed";
    case RowOutcome::kNotConfirmed: return "not_confirmed";
  }
  return "";
}

std::vector<PlanRowResult> CheckPlan(const Plan& plan, const std::vector<ConsoleDevice>& found,
                                     const PlanCheckOptions& options) {
  // Two passes are needed because duplicate MACs and duplicate new addresses are only known once
  // every row has been read.
  std::vector<PlanRowResult> results(plan.rows.size());
  std::vector<RowWork> work(plan.rows.size());
  std::map<MacBytes, std::vector<std::size_t>> linesByMac;
  std::map<std::uint32_t, std::vector<std::size_t>> linesByNewAddress;

  // First pass: what each row says on its own.
  for (std::size_t i = 0; i < plan.rows.size(); ++i) {
    const PlanRow& row = plan.rows[i];
    PlanRowResult& r = results[i];
    RowWork& w = work[i];
    r.line = row.line;
    r.mac = row.mac;
    r.newSettings = row.settings;
    // A row's own password wins; an empty cell falls back to the batch's.
    r.password = row.password.empty() ? options.password : row.password;
    w.mac = ParseMac(row.mac);
    if (w.mac) {
      // The map is keyed by the parsed bytes, so two spellings of one MAC count as the same; every
      // row with a readable MAC is registered, even one refused below, so the other row still
      // learns of the duplicate.
      r.mac = MacText(*w.mac);
      linesByMac[*w.mac].push_back(row.line);
    }
    if (!row.structureError.empty()) {
      Refuse(r, row.structureError);
    } else if (row.mac.empty()) {
      Refuse(r, L"no MAC address");
    } else if (!w.mac) {
      Refuse(r, L"mac " + Quoted(row.mac) + L" is not a MAC address");
    } else if (std::wstring error = ReadChange(row, w.change); !error.empty()) {
      Refuse(r, error);
    }
    // The device is looked up even for a refused row, so its report still shows the device's name
    // and current settings.
    if (!w.mac) continue;
    DeviceSelector selector;
    selector.mac = w.mac;
    w.device = FindDevice(found, selector);
    if (!w.device) continue;
    r.device = *w.device;
    r.oldSettings = CurrentSettingTexts(*w.device);
    const std::optional<std::uint32_t> current = ParseIpv4(w.device->fields.ip);
    // An ip cell equal to the device's current address is no move and takes no part in the address
    // checks.
    if (w.change.ip && w.change.ip != current) {
      w.newAddress = w.change.ip;
      linesByNewAddress[*w.change.ip].push_back(row.line);
    }
  }

  // Second pass: what rows say together, and the device's own checks.
  for (std::size_t i = 0; i < plan.rows.size(); ++i) {
    PlanRowResult& r = results[i];
    const RowWork& w = work[i];
    // Rows not refused in the first pass have a MAC, so *w.mac is set.
    if (r.outcome == RowOutcome::kRefused) continue;
    const std::vector<std::size_t>& sameMac = linesByMac[*w.mac];
    if (sameMac.size() > 1) {
      Refuse(r, L"the MAC " + r.mac + L" is also on line " + LinesText(sameMac, r.line));
      continue;
    }
    if (!w.device) {
      Refuse(r, L"no device with MAC " + r.mac + L" was found");
      continue;
    }
    if (w.newAddress) {
      const std::wstring address = Ipv4Text(*w.newAddress);
      const std::vector<std::size_t>& sameAddress = linesByNewAddress[*w.newAddress];
      if (sameAddress.size() > 1) {
        Refuse(r, L"the address " + address + L" is also planned on line " + LinesText(sameAddress, r.line));
        continue;
      }
      const ConsoleDevice* holder = nullptr;
      // Judged against the addresses the search found, not the ones other rows plan; a device
      // moving away in the same plan still holds its address here.
      for (const ConsoleDevice& other : found) {
        if (&other != w.device && ParseIpv4(other.fields.ip) == w.newAddress) holder = &other;
      }
      if (holder) {
        const DeviceFields& h = holder->fields;
        Refuse(r,
               L"the address " + address + L" is in use by " + h.mac + (h.name.empty() ? L"" : L" (" + h.name + L")"));
        continue;
      }
    }
    r.verdict = CheckChange(*w.device, w.change, options.user, r.password, options.yes);
    if (!r.verdict.Accepted()) {
      Refuse(r, r.verdict.refusal, r.verdict.status);
      continue;
    }
    // Refused rows keep the row's cells as newSettings; unchanged rows show the device's values,
    // planned rows the target's texts.
    r.outcome = r.verdict.changes.empty() ? RowOutcome::kUnchanged : RowOutcome::kPlanned;
    r.newSettings = r.outcome == RowOutcome::kUnchanged ? r.oldSettings : TextsOf(r.verdict.target);
  }
  return results;
}

void RecordSendOutcome(PlanRowResult& row, const std::wstring& text, ExitStatus status) {
  row.message = text;
  if (status == ExitStatus::kSuccess) return;
  row.outcome = RowOutcome::kFailed;
  row.status = status;
}

void ConfirmSentRows(std::vector<PlanRowResult>& rows, const std::vector<ConsoleDevice>& foundAgain) {
  for (PlanRowResult& row : rows) {
    // Unchanged, refused and failed rows are left as they are; only rows that were sent are
    // confirmed.
    if (row.outcome != RowOutcome::kPlanned) continue;
    // The row is marked not confirmed with failure first, so each early exit below keeps that
    // verdict; only a full match turns it into done.
    row.outcome = RowOutcome::kNotConfirmed;
    row.status = ExitStatus::kFailure;
    DeviceSelector selector;
    selector.mac = ParseMac(row.mac);
    // Looked up by MAC, not by address, so a device that moved is still found.
    const ConsoleDevice* device = FindDevice(foundAgain, selector);
    if (device == nullptr) {
      row.message = L"the new search did not find the device";
      continue;
    }
    const std::wstring difference = SettingsDifference(*device, row.verdict.target);
    if (!difference.empty()) {
      row.message = L"the new search found it, but its " + difference;
      continue;
    }
    row.outcome = RowOutcome::kDone;
    row.status = ExitStatus::kSuccess;
  }
}

}  // namespace tessaly::cli
