// Fuzzes the judge of the device's answer to ModifyRequestEx. Bytes 0 to 3
// are the device's current address, 4 to 7 the answer's sender (host order,
// big-endian here), the rest the answer. The judge must ignore every sender
// but the device, and read the status byte only when the answer holds it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/byte_io.h"
#include "netconfig/modify_request.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::uint32_t Address(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly;
  if (size < 8) return 0;
  ModifyParameters params;
  params.currentAddress = Address(data);
  const std::uint32_t sender = Address(data + 4);
  const std::vector<std::uint8_t> request = BuildModifyRequestEx(params);
  const std::uint8_t* reply = data + 8;
  const std::size_t length = size - 8;

  const ModifyReplyVerdict verdict = JudgeModifyReplyEx(request, sender, reply, length);
  if (length == 0 || DottedText(sender) != DottedText(params.currentAddress)) {
    Check(verdict == ModifyReplyVerdict::kIgnore);
  } else if (length <= kModifyReplyStatusOffset) {
    Check(verdict == ModifyReplyVerdict::kNoOutcome);
  } else {
    const std::uint8_t status = reply[kModifyReplyStatusOffset];
    Check(verdict == (status == 0    ? ModifyReplyVerdict::kAccepted
                      : status == 16 ? ModifyReplyVerdict::kWrongPassword
                                     : ModifyReplyVerdict::kNoOutcome));
  }
  // A request whose address field was never filled (or is cut short) names
  // no device at all.
  Check(JudgeModifyReplyEx(std::vector<std::uint8_t>(request.begin(), request.begin() + 40), sender, reply, length) ==
        ModifyReplyVerdict::kIgnore);
  return 0;
}
