// The login check of a session: does the device accept these credentials?
#include "devlibs/onvif/core/device_answers.h"
#include "devlibs/onvif/core/device_sessions.h"

namespace tessaly::onvif {

LoginVerdict CheckLogin(SoapClient& client, const ServiceAddress& device) {
  // A device without a usable clock answer is still asked; its token then
  // carries this computer's time.
  client.SyncClock(device);
  SoapMessage answer;
  const CallResult users = client.Call(device, GetUsersCall(), answer);
  if (users == CallResult::kOk) return ReadUsers(answer.Payload()) ? LoginVerdict::kAccepted : LoginVerdict::kRefused;
  if (users != CallResult::kFault && users != CallResult::kBadAnswer) return LoginVerdict::kRefused;
  const CallResult interfaces = client.Call(device, GetNetworkInterfacesCall(), answer);
  return interfaces == CallResult::kOk && IsDeviceResponse(answer.Payload(), "GetNetworkInterfacesResponse")
             ? LoginVerdict::kAccepted
             : LoginVerdict::kRefused;
}

}  // namespace tessaly::onvif
