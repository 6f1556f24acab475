// Fuzzes what a device can send the KEL library: the device link client in
// the KEL dialect (server information and events), and the progress records
// and messages the library makes of it (percent 0 to 100, 100 only with the
// end flag, nothing between an end and the next update).
#include "devlibs/kel/core/kel_reports.h"
#include "fuzz/link_client_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly::kel;
  KelProgressMapper mapper;
  bool ended = true;
  link_fuzz::RunClient(tessaly::devlink::KelDialect(), data, size, [&](const tessaly::devlink::LinkNotice& notice) {
    if (notice.kind == tessaly::devlink::NoticeKind::kServerInfo) {
      link_fuzz::Require(notice.info.model.size() <= tessaly::devlink::kMaxInfoText);
    }
    if (const std::optional<KelMessageCall> message = KelMessageFor(notice)) {
      link_fuzz::Require(message->text.size() <= tessaly::devlink::kMaxEventText);
    }
    for (const KelProgressCall& call : mapper.Map(notice)) {
      link_fuzz::Require(call.percent >= 0 && call.percent <= 100);
      link_fuzz::Require(call.percent < 100 || call.ended);
      if (call.percent == 0 && !call.ended) ended = false;
      link_fuzz::Require(!ended);
      if (call.ended) ended = true;
    }
  });
  return 0;
}
