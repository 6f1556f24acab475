// What a network change asks its front end while it runs, on the caller's
// thread: the segment confirmation, and the moment from which a library
// login event continues this modify.
#pragma once

namespace tessaly {

// The library whose login event a modify waits for.
enum class ModifyLogin { kDeviceSdk, kOnvif };

class NetworkChangeSink {
 public:
  virtual ~NetworkChangeSink() = default;
  // "IP address and gate way are not in the same network segment! are you
  // sure modify?": true goes on (OK), false ends the modify with no further
  // message and nothing sent (Cancel).
  virtual bool ConfirmSegment() = 0;
  // From now on a login event of `login`'s library continues this modify,
  // whichever operation started the login (the window's m_nSdkOperation).
  virtual void ContinueOnLogin(ModifyLogin login) {}
};

}  // namespace tessaly
