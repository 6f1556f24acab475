// The fake library entry points and their shared record.
#include "tests/upgrade/fake_upgrade_libraries_win.h"

namespace upgrade_panel_test {

namespace {

// How long a held open waits at most.
constexpr DWORD kHoldLimitMs = 30000;

}  // namespace

// Static __stdcall functions whose addresses Calls() hands to the engine; each reports to the one
// Fakes() instance and answers from its state.
struct FakeEntryPoints {
  static FakeLibraries& f() { return Fakes(); }
  // Takes the lock itself, so callers record before taking theirs: lock_ is a plain std::mutex,
  // and locking it twice on one thread would deadlock.
  static void Record(const std::string& call) {
    std::lock_guard<std::mutex> guard(f().lock_);
    f().state_.calls.push_back(call);
  }

  // Copies the login record into sdkLogins and answers sdkHandle; the pointer is dereferenced, so
  // it must not be null.
  static DevLibHandle __stdcall SdkLogin(const DeviceLoginRecord* record) {
    Record("sdkLogin");
    std::lock_guard<std::mutex> guard(f().lock_);
    f().state_.sdkLogins.push_back(*record);
    return f().state_.sdkHandle;
  }
  static std::int32_t __stdcall SdkLogout(DevLibHandle login) {
    Record("sdkLogout " + std::to_string(login));
    return 1;
  }
  static std::int32_t __stdcall Info(DevLibHandle server, KelServerInfo* info) {
    // Records the size field the caller put in `info`, and leaves the struct otherwise untouched.
    Record("info " + std::to_string(server) + " " + std::to_string(info->nSize));
    return kKelOk;
  }
  static std::int32_t __stdcall SdkUpgrade(DevLibHandle login, const char* path) {
    Record("sdkUpgrade " + std::to_string(login) + " " + path);
    std::lock_guard<std::mutex> guard(f().lock_);
    return f().state_.sdkUpgradeResult;
  }
  static std::int32_t __stdcall Open(const char* name, const char* address, std::int32_t port, const char* userName,
                                     const char* password, DevLibHandle* server, std::int32_t, std::int32_t) {
    bool hold = false;
    {
      std::lock_guard<std::mutex> guard(f().lock_);
      // The calling thread and the call are recorded under one lock, so a test can check which
      // thread the open ran on.
      f().state_.openThread = ::GetCurrentThreadId();
      f().state_.calls.push_back(std::string("open ") + name + address + " " + std::to_string(port) + " " + userName +
                                 " " + password);
      hold = f().state_.holdOpen;
    }
    ::SetEvent(f().openStarted_);
    // The lock is not held here, so the test can Set a new openHandle or read State meanwhile; the
    // wait gives up after kHoldLimitMs.
    if (hold) ::WaitForSingleObject(f().released_, kHoldLimitMs);
    std::lock_guard<std::mutex> guard(f().lock_);
    *server = f().state_.openHandle;
    return *server != 0 ? kKelOk : kKelErrorUnreachable;
  }
  static std::int32_t __stdcall Register(DevLibHandle server, KelServerMessageProc callback, void* user) {
    Record("register " + std::to_string(server));
    std::lock_guard<std::mutex> guard(f().lock_);
    // Kept with its user pointer so a test can call it later as the library would.
    f().state_.messageCallback = callback;
    f().state_.messageUser = user;
    return f().state_.registerResult;
  }
  static std::int32_t __stdcall Update(DevLibHandle server, const char* path, KelUpdateProgressProc callback,
                                       void* user) {
    Record("update " + std::to_string(server) + " " + path);
    std::lock_guard<std::mutex> guard(f().lock_);
    f().state_.progressCallback = callback;
    f().state_.progressUser = user;
    return f().state_.updateResult;
  }
  static std::int32_t __stdcall Close(DevLibHandle server) {
    Record("close " + std::to_string(server));
    return kKelOk;
  }
};

// Both events are manual-reset and start unsignalled; once set they stay set until Reset.
FakeLibraries::FakeLibraries()
    : released_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      openStarted_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

FakeLibraries::~FakeLibraries() {
  ::CloseHandle(released_);
  ::CloseHandle(openStarted_);
}

UpgradeLibraryCalls FakeLibraries::Calls() const {
  UpgradeLibraryCalls calls;
  calls.sdkLogin = &FakeEntryPoints::SdkLogin;
  calls.sdkUpgrade = &FakeEntryPoints::SdkUpgrade;
  calls.sdkLogout = &FakeEntryPoints::SdkLogout;
  calls.kelGetServerInfo = &FakeEntryPoints::Info;
  calls.kelOpenServer = &FakeEntryPoints::Open;
  calls.kelRegServerMsgCallback = &FakeEntryPoints::Register;
  calls.kelUpdateServer = &FakeEntryPoints::Update;
  calls.kelCloseServer = &FakeEntryPoints::Close;
  return calls;
}

void FakeLibraries::Reset() {
  std::lock_guard<std::mutex> guard(lock_);
  // Defaults back and both events cleared, so a Release or open from the previous test can neither
  // let this test's held open through nor satisfy WaitForOpen.
  state_ = FakeLibraryState{};
  ::ResetEvent(released_);
  ::ResetEvent(openStarted_);
}

// Needs no lock: the event alone wakes a held Open.
void FakeLibraries::Release() { ::SetEvent(released_); }

bool FakeLibraries::WaitForOpen(DWORD timeoutMs) {
  return ::WaitForSingleObject(openStarted_, timeoutMs) == WAIT_OBJECT_0;
}

FakeLibraryState FakeLibraries::State() {
  std::lock_guard<std::mutex> guard(lock_);
  // A copy, so the test reads it without racing the transport threads.
  return state_;
}

FakeLibraries& Fakes() {
  // A function-local static, made on first use and shared by every entry point and test.
  static FakeLibraries fakes;
  return fakes;
}

}  // namespace upgrade_panel_test
