// Skin folder lookup beside the executable.
#include "controls/skin_path_win.h"

#include <windows.h>

std::wstring ExecutableDirectory() {
  wchar_t module[1024] = {};
  ::GetModuleFileNameW(nullptr, module, 1024);
  wchar_t shortPath[MAX_PATH] = {};
  wchar_t longPath[MAX_PATH] = {};
  std::wstring path = module;
  // If either conversion fails, the module path is kept as returned.
  if (::GetShortPathNameW(module, shortPath, MAX_PATH) != 0 && ::GetLongPathNameW(shortPath, longPath, MAX_PATH) != 0) {
    path = longPath;
  }
  std::size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring SkinFile(const std::wstring& fileName) { return ExecutableDirectory() + L"Skin\\" + fileName; }
