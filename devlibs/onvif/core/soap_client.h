// One device's SOAP calls over an HttpConnection: wraps each call in an
// envelope (with a WS-Security UsernameToken when credentials are set),
// answers an HTTP Digest challenge when the device demands one, reads the
// answer and sorts the outcome. The platform gives the connection, the
// random bytes and the clock.
#pragma once

#include <cstdint>
#include <string>

#include "devlibs/onvif/core/device_calls.h"
#include "devlibs/onvif/core/device_facts.h"
#include "devlibs/onvif/core/http_digest.h"
#include "devlibs/onvif/core/secret_text.h"
#include "devlibs/onvif/core/soap_http.h"
#include "devlibs/onvif/core/soap_message.h"
#include "http/http_exchange.h"

namespace tessaly::onvif {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Fills `size` bytes with unpredictable values; false when it cannot.
  virtual bool Fill(std::uint8_t* bytes, std::size_t size) = 0;
};

class UtcClock {
 public:
  virtual ~UtcClock() = default;
  // Seconds since 1970-01-01 UTC.
  virtual std::int64_t NowUtcSeconds() = 0;
};

enum class CallResult {
  kOk,           // a SOAP answer that is no fault
  kFault,        // a SOAP fault other than an authentication failure
  kAuthRefused,  // NotAuthorized / WS-Security fault, or HTTP 401 that credentials did not satisfy
  kUnreachable,  // the request did not go out whole: no connection (refused, no answer to the
                 // connect, past the deadline) or a send error
  kNoAnswer,     // the request went out whole, then the connection closed or stayed silent
                 // before a complete answer came (what a device that moves at once gives)
  kBadAnswer,    // an answer that is no SOAP (an HTTP error page, refused XML) or broken HTTP
};

class SoapClient {
 public:
  // `ioTimeoutMs` bounds each send and receive; `retries` is how many times
  // an unreachable call is tried again.
  SoapClient(HttpConnection& connection, RandomSource& random, UtcClock& clock, int ioTimeoutMs, int retries);

  // UTF-8 credentials for every later authenticated call. The client keeps
  // its copy of the password wiped when it goes.
  void SetCredentials(std::string_view user, std::string_view password);
  bool HasCredentials() const { return hasCredentials_; }

  // Reads the device's clock (GetSystemDateAndTime, which needs no user)
  // and keeps its difference from the local clock, so the token's Created
  // time is the device's own and a device with a wrong clock does not
  // refuse it as stale. False when the device gave no usable time.
  bool SyncClock(const ServiceAddress& device);
  // The same from the payload of a GetSystemDateAndTime answer already had.
  bool TakeDeviceClock(XmlElement payload);
  std::int64_t clockOffset() const { return clockOffset_; }

  // Makes one call. `authenticate` false sends no token even when
  // credentials are set. `answer` holds the SOAP answer for kOk and kFault.
  // Only a call whose request did not go out (kUnreachable) is tried again:
  // one that went out may have been carried out.
  CallResult Call(const ServiceAddress& service, const SoapCall& call, SoapMessage& answer, bool authenticate = true);

 private:
  enum class Exchanged { kNotSent, kNoAnswer, kBroken, kComplete };

  CallResult CallOnce(const ServiceAddress& service, const SoapCall& call, SoapMessage& answer, bool authenticate,
                      bool& retryWithDigest);
  // One request and its answer on a fresh connection, closed afterwards.
  Exchanged Exchange(const ServiceAddress& service, const std::string& request, HttpResponseReader& reader);
  Exchanged ExchangeOpen(const ServiceAddress& service, const std::string& request, HttpResponseReader& reader);
  std::string RandomText(std::size_t bytes);

  HttpConnection& connection_;
  RandomSource& random_;
  UtcClock& clock_;
  int ioTimeoutMs_;
  int retries_;
  bool hasCredentials_ = false;
  std::string user_;
  SecretText password_;
  std::int64_t clockOffset_ = 0;
  bool haveChallenge_ = false;
  DigestChallenge challenge_;
  std::uint32_t nonceCount_ = 0;
};

}  // namespace tessaly::onvif
