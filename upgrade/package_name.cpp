// Package names against firmware texts.
#include "upgrade/package_name.h"

namespace tessaly {

// Example: "C:\pkgs\AB12_V2.1_x.bin" gives "AB12_V2.1_x". The "/" search runs only when the path
// has no "\" at all.
std::wstring FileBaseName(std::wstring_view path) {
  std::size_t start = path.rfind(L'\\');
  if (start == std::wstring_view::npos) start = path.rfind(L'/');
  start = start == std::wstring_view::npos ? 0 : start + 1;
  const std::wstring_view name = path.substr(start);
  // With no ".", rfind gives npos and substr keeps the whole name. "a.b.bin" gives "a.b".
  return std::wstring(name.substr(0, name.rfind(L'.')));
}

bool PackageFitsFirmware(std::wstring_view path, std::wstring_view firmware) {
  const std::wstring name = FileBaseName(path);
  const std::size_t firstUnderscore = name.find(L'_');
  const std::wstring_view whole(name);
  const std::wstring_view model =
      firstUnderscore == std::wstring::npos ? std::wstring_view() : whole.substr(0, firstUnderscore);
  // Example: "AB12_V2.1_x" splits into model "AB12" and rest "V2.1_x", whose text up to the next
  // "_" is the version "V2.1". With only one "_", as in "AB12_V2", the version is empty but the
  // model is still checked.
  const std::wstring_view rest = firstUnderscore == std::wstring::npos ? whole : whole.substr(firstUnderscore + 1);
  const std::size_t versionEnd = rest.find(L'_');
  const std::wstring_view version =
      versionEnd == std::wstring_view::npos ? std::wstring_view() : rest.substr(0, versionEnd);

  // Firmware shorter than the version gives a shorter prefix, so the version cannot match.
  const std::wstring_view firmwarePrefix = firmware.substr(0, version.size());
  const std::size_t plus = firmware.find(L'+');
  // Example: firmware "V2.1.3+AB12X" gives model text "AB12X", whose first four characters "AB12"
  // match.
  const std::wstring_view firmwareModel = plus == std::wstring_view::npos ? firmware : firmware.substr(plus + 1);
  return model == firmwareModel.substr(0, model.size()) && version == firmwarePrefix;
}

}  // namespace tessaly
