// Fuzzes what a device can send the device SDK library: the device link
// client in the SDK dialect, and the events the library makes of it (one
// login outcome, progress 0 to 100 rising within each upgrade).
#include "devlibs/sdk/core/sdk_events.h"
#include "fuzz/link_client_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly::sdk;
  SdkEventMapper mapper(size > 0 && (data[0] & 0x80) != 0);
  int lastPercent = -1;
  int loginEvents = 0;
  link_fuzz::RunClient(tessaly::devlink::SdkDialect(), data, size, [&](const tessaly::devlink::LinkNotice& notice) {
    for (const SdkEventCall& call : mapper.Map(notice)) {
      if (call.code == SdkEvent::kUpgradeProgress) {
        link_fuzz::Require(call.percent >= 0 && call.percent <= 100);
        link_fuzz::Require(call.percent == 0 || call.percent > lastPercent);
        lastPercent = call.percent;
      }
      if (call.code == SdkEvent::kLoginAccepted || call.code == SdkEvent::kLoginRefused) ++loginEvents;
    }
  });
  link_fuzz::Require(loginEvents <= 1);
  return 0;
}
