// Records what the device libraries call back, from whatever thread, and
// waits for it: device SDK events (code, percent, handle, user data, thread)
// and KEL progress records and server messages.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "devlibs/device_sdk.h"
#include "devlibs/kel_client.h"

namespace devlibs_test {

struct SdkEventSeen {
  std::int32_t handle = 0;  // the first argument
  std::int32_t code = 0;
  std::int32_t percent = -1;  // for 1280
  void* user = nullptr;
  DWORD thread = 0;
  ULONGLONG tick = 0;
};

struct KelCallSeen {
  bool progress = false;  // else a server message
  std::int32_t server = 0;
  std::int32_t percent = 0, ended = 0, result = 0, phase = 0;  // progress
  std::int32_t message = 0, param1 = 0, param2 = 0;             // message
  std::string text;
  void* user = nullptr;
  DWORD thread = 0;
  bool infoFilled = false;  // a KELNET_GetServerInfo from inside the message callback succeeded
};

class Recorder {
 public:
  // For DeviceLoginRecord::pfnEvent, with the recorder as user data.
  static void __stdcall OnSdkEvent(std::int32_t handle, std::int32_t code, void* data, void* user);
  static void __stdcall OnKelProgress(DevLibHandle server, const KelProgress* progress, void* user);
  static void __stdcall OnKelMessage(DevLibHandle server, std::int32_t message, std::int32_t param1,
                                     std::int32_t param2, void* data, void* user);

  std::vector<SdkEventSeen> Sdk();
  std::vector<std::int32_t> SdkCodes();
  std::vector<KelCallSeen> Kel();
  // Waits until `done` holds for what was recorded, or `timeoutMs` passed.
  bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs);
  bool WaitForSdkCode(std::int32_t code, DWORD timeoutMs);
  // Runs inside each SDK callback before it returns (on the library thread).
  std::function<void(const SdkEventSeen&)> duringSdkEvent;

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<SdkEventSeen> sdk_;
  std::vector<KelCallSeen> kel_;
};

}  // namespace devlibs_test
