// Modify requests on the shared event loop.
#include "sim/modify_service.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "core/byte_io.h"
#include "sim/log.h"

namespace tessaly::sim {

// Every datagram handed over through OnOtherDatagram goes to Handle, and Handle's bool result is
// returned to the discovery service unchanged.
void ModifyService::Attach() {
  discovery_.OnOtherDatagram([this](int index, const std::uint8_t* data, std::size_t size, std::uint32_t fromIp,
                                    std::uint16_t fromPort) { return Handle(index, data, size, fromIp, fromPort); });
}

bool ModifyService::Handle(int index, const std::uint8_t* data, std::size_t size, std::uint32_t fromIp,
                           std::uint16_t fromPort) {
  ModifyRequestFields request;
  // False only when the bytes are not a modify request at all. Every parsed request returns true
  // below, even one that is not for this device or is ignored.
  if (!ParseModifyRequest(data, size, request)) return false;
  // The index is used unchecked, so it must be a valid position in devices_.
  const Device& device = devices_[static_cast<std::size_t>(index)];
  ModifyPlan plan = PlanModify(device, request);
  std::string head = DeviceLabel(device) + " <- " + ModifyKindRequestName(request.kind) + " from " +
                     DottedText(fromIp) + ":" + std::to_string(fromPort);
  // NotForMe and Invalid return before any reply or state change. Only WrongPassword and Accepted
  // go on to the reply or the move.
  switch (plan.verdict) {
    case ModifyVerdict::NotForMe:
      LogVerbose(head + ": not for this device (" + plan.reason + ")");
      return true;
    case ModifyVerdict::Invalid:
      LogLine(head + ": ignored, " + plan.reason);
      return true;
    case ModifyVerdict::WrongPassword:
      LogLine(head + ": " + plan.reason);
      break;
    case ModifyVerdict::Accepted:
      LogLine(head + ": accepted");
      break;
  }
  // Only ModifyRequestEx is answered. The other kinds take the planned state at once and send
  // nothing back.
  if (request.kind == ModifyKind::Ex) {
    // The request is copied because the reply may be built later on a timer, after Handle has
    // returned.
    AnswerEx(index, plan, std::vector<std::uint8_t>(data, data + size), fromIp, fromPort);
  } else {
    Take(index, plan.next);
  }
  return true;
}

void ModifyService::AnswerEx(int index, const ModifyPlan& plan, std::vector<std::uint8_t> request, std::uint32_t toIp,
                             std::uint16_t toPort) {
  // Only delayMs is read here. The lambda reads modifyReply again when it runs, so a delayed reply
  // uses the settings in force at that moment.
  const ModifyReplyBehaviour& how = devices_[static_cast<std::size_t>(index)].modifyReply;
  bool accepted = plan.verdict == ModifyVerdict::Accepted;
  auto answer = [this, index, accepted, next = plan.next, request = std::move(request), toIp, toPort] {
    const Device& device = devices_[static_cast<std::size_t>(index)];
    const ModifyReplyBehaviour& b = device.modifyReply;
    // An accepted request gives status 0 and a rejected one gives 16. A configured status of 0 or
    // more replaces either, so status 5 is sent even for an accepted request. A negative value
    // keeps the computed status.
    std::uint8_t status = accepted ? kModifyStatusAccepted : kModifyStatusWrongPassword;
    if (b.status >= 0) status = static_cast<std::uint8_t>(b.status);
    if (b.silent) {
      LogLine(DeviceLabel(device) + " leaves ModifyRequestEx unanswered");
    } else {
      // From the address the request named (or the configured second one),
      // before the device moves away from it.
      std::uint32_t source = b.fromIp != 0 ? b.fromIp : device.net.ip;
      std::vector<std::uint8_t> reply = BuildModifyReplyEx(request.data(), request.size(), status);
      if (discovery_.SendFrom(index, reply, source, toIp, toPort)) {
        LogLine(DeviceLabel(device) + " -> ModifyReplyEx status " + std::to_string(status) + " from " +
                DottedText(source) + " to " + DottedText(toIp) + ":" + std::to_string(toPort));
      } else {
        LogLine(DeviceLabel(device) + " -> ModifyReplyEx failed: " + std::strerror(errno));
      }
    }
    // The move comes after the reply has gone, so the reply leaves from the old address. A silent
    // device still moves, but a rejected request never does.
    if (accepted) Take(index, next);
  };
  // A zero delay answers inline, inside Handle. Otherwise the lambda, holding its own copies of
  // the request and the next state, is queued on the loop.
  if (how.delayMs == 0) {
    answer();
  } else {
    loop_.After(how.delayMs, std::move(answer));
  }
}

void ModifyService::Take(int index, const DeviceNetState& next) {
  std::string error;
  // A failure is only logged. The request has already been claimed, and any reply has already been
  // sent.
  if (!applier_.Apply(index, next, error)) {
    LogLine(DeviceLabel(devices_[static_cast<std::size_t>(index)]) + ": cannot take the new parameters: " + error);
  }
}

}  // namespace tessaly::sim
