// The three device libraries load by full path from the program's folder
// and export every function under its plain name (no "@N" decoration, no
// leading underscore): the names the program's import table and any
// GetProcAddress caller look for.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct LibraryExports {
  const wchar_t* file;
  std::vector<const char*> names;
};

// Each entry gives a library's file, loaded from the test's own folder, and every name that file
// must export.
const LibraryExports kLibraries[] = {
    {L"ZIZIDErovir.dll",
     {"QV_NET_Startup", "QV_NET_SetWaitTime", "QV_NET_Login", "QV_NET_Upgrade", "QV_NET_Logout", "QV_NET_Cleanup"}},
    {L"VUDozodUvezaz.dll",
     {"TM_NET_Startup", "TM_NET_SetWaitTime", "TM_NET_StartSearchDevice", "TM_NET_StopSearchDevice", "TM_NET_Login",
      "TM_NET_SetNetParam", "TM_NET_Logout", "TM_NET_Cleanup", "TM_NET_SetSearchAccount"}},
    {L"KELNETClient.dll",
     {"KELNET_OpenServer", "KELNET_RegServerMsgCallback", "KELNET_GetServerInfo", "KELNET_UpdateServer",
      "KELNET_CloseServer"}},
};

// Starts with a MAX_PATH buffer and doubles it whenever GetModuleFileNameW fills it completely,
// because then the path may be cut off. It returns an empty string when the call fails.
std::wstring ExeDirectory() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      return {};
    }
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  // The +1 keeps the trailing backslash so a file name can be appended directly; with no
  // backslash, npos+1 is 0 and the result is empty.
  return path.substr(0, path.find_last_of(L'\\') + 1);
}

// Owns the module handle and frees it when it goes out of scope. Copying is deleted so the handle
// is freed only once.
class LoadedModule {
 public:
  explicit LoadedModule(const std::wstring& path) : module_(LoadLibraryW(path.c_str())) {}
  ~LoadedModule() {
    if (module_ != nullptr) {
      FreeLibrary(module_);
    }
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

TEST(DeviceLibraryExports, EveryFunctionResolvesByItsPlainName) {
  const std::wstring directory = ExeDirectory();
  ASSERT_FALSE(directory.empty());
  for (const LibraryExports& library : kLibraries) {
    const std::wstring path = directory + library.file;
    // Narrows each wide character so that a failure names the library's path.
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    LoadedModule module(path);
    ASSERT_NE(module.get(), nullptr) << "LoadLibraryW error " << GetLastError();
    for (const char* name : library.names) {
      // EXPECT rather than ASSERT, so every missing name is reported and not only the first.
      EXPECT_NE(GetProcAddress(module.get(), name), nullptr) << name;
    }
  }
}

}  // namespace
