// SOAP calls with WS-Security and HTTP Digest over an HttpConnection.
#include "devlibs/onvif/core/soap_client.h"

#include <vector>

#include "core/base64.h"
#include "devlibs/onvif/core/device_answers.h"
#include "devlibs/onvif/core/digests.h"
#include "devlibs/onvif/core/soap_http.h"
#include "devlibs/onvif/core/ws_security.h"

namespace tessaly::onvif {

SoapClient::SoapClient(HttpConnection& connection, RandomSource& random, UtcClock& clock, int ioTimeoutMs, int retries)
    : connection_(connection), random_(random), clock_(clock), ioTimeoutMs_(ioTimeoutMs), retries_(retries) {}

// Assigning through SecretText wipes any earlier password first. Credentials count as set even
// when both texts are empty.
void SoapClient::SetCredentials(std::string_view user, std::string_view password) {
  user_ = std::string(user);
  password_.Assign(password);
  hasCredentials_ = true;
}

// Raw random bytes, not printable text. The result is empty when the source fails.
std::string SoapClient::RandomText(std::size_t bytes) {
  std::vector<std::uint8_t> data(bytes);
  if (!random_.Fill(data.data(), data.size())) return {};
  return std::string(data.begin(), data.end());
}

bool SoapClient::SyncClock(const ServiceAddress& device) {
  SoapMessage answer;
  // Sent without a token, since the offset is needed before a token's Created time can be right.
  return Call(device, GetSystemDateAndTimeCall(), answer, false) == CallResult::kOk &&
         TakeDeviceClock(answer.Payload());
}

bool SoapClient::TakeDeviceClock(XmlElement payload) {
  std::int64_t deviceTime = 0;
  if (!ReadSystemDateAndTime(payload, deviceTime)) return false;
  // Device minus local time: a device reading 1000 while the local clock reads 940 gives +60,
  // added to every later token time.
  clockOffset_ = deviceTime - clock_.NowUtcSeconds();
  return true;
}

SoapClient::Exchanged SoapClient::Exchange(const ServiceAddress& service, const std::string& request,
                                           HttpResponseReader& reader) {
  const Exchanged outcome = ExchangeOpen(service, request, reader);
  // Closed on every outcome, so each exchange opens its own connection.
  connection_.Close();
  return outcome;
}

SoapClient::Exchanged SoapClient::ExchangeOpen(const ServiceAddress& service, const std::string& request,
                                               HttpResponseReader& reader) {
  if (!connection_.Open(service.host, service.port, ioTimeoutMs_)) return Exchanged::kNotSent;
  if (!connection_.Send(request.data(), request.size())) return Exchanged::kNotSent;
  // Closed, silent until the time-out, or a receive error: an answer framed
  // by the close is complete then, anything else never came whole.
  const bool endedByConnection = ReceiveHttpResponse(connection_, reader);
  if (reader.Complete()) return Exchanged::kComplete;
  // A reply that did not end whole is kNoAnswer when the connection ended it, and kBroken when the
  // reader saw a malformed reply.
  return endedByConnection ? Exchanged::kNoAnswer : Exchanged::kBroken;
}

CallResult SoapClient::CallOnce(const ServiceAddress& service, const SoapCall& call, SoapMessage& answer,
                                bool authenticate, bool& retryWithDigest) {
  retryWithDigest = false;
  const bool secure = authenticate && hasCredentials_;
  std::string header;
  if (secure) {
    const std::string nonce = RandomText(kNonceBytes);
    // Without random bytes no token can be made, and the call is reported as kUnreachable, which
    // Call tries again.
    if (nonce.empty()) return CallResult::kUnreachable;
    header = SecurityHeader(user_, password_.view(), nonce, FormatUtc(clock_.NowUtcSeconds() + clockOffset_));
  }
  SoapPost post;
  post.host = service.host;
  post.port = service.port;
  post.path = service.path;
  post.action = call.action;
  post.body = BuildSoapEnvelope(header, call.body);
  // The Authorization header goes out only after a 401 stored a challenge. nonceCount_ is
  // incremented before use, so the first request on a nonce sends 1.
  if (secure && haveChallenge_) {
    const std::string cnonce = RandomText(8);
    post.authorization = DigestAuthorization(challenge_, user_, password_.view(), "POST", post.path,
                                             HexLower(reinterpret_cast<const std::uint8_t*>(cnonce.data()),
                                                      cnonce.size()),
                                             ++nonceCount_);
  }

  HttpResponseReader reader(HttpFraming::kByHeaders);
  switch (Exchange(service, BuildSoapPost(post), reader)) {
    case Exchanged::kNotSent:
      return CallResult::kUnreachable;
    case Exchanged::kNoAnswer:
      return CallResult::kNoAnswer;
    case Exchanged::kBroken:
      return CallResult::kBadAnswer;
    case Exchanged::kComplete:
      break;
  }

  if (reader.status() == 401) {
    DigestChallenge challenge;
    if (secure && PickDigestChallenge(reader.Headers("WWW-Authenticate"), challenge)) {
      // A first challenge, or a new nonce for a stale one, is worth one more
      // try; the same nonce refused again means the password is wrong.
      const bool fresh = !haveChallenge_ || challenge.nonce != challenge_.nonce;
      challenge_ = challenge;
      haveChallenge_ = true;
      // A new challenge starts its nonce count again.
      nonceCount_ = 0;
      retryWithDigest = fresh;
    }
    // A 401 whose body is a SOAP fault about something other than authentication is reported as
    // that fault.
    if (answer.Parse(reader.body()) == SoapStatus::kFault && !IsAuthenticationFault(answer.fault())) {
      return CallResult::kFault;
    }
    return CallResult::kAuthRefused;
  }
  switch (answer.Parse(reader.body())) {
    case SoapStatus::kFault:
      return IsAuthenticationFault(answer.fault()) ? CallResult::kAuthRefused : CallResult::kFault;
    case SoapStatus::kOk:
      // A SOAP answer under a non-2xx status counts as a bad answer.
      return reader.status() >= 200 && reader.status() < 300 ? CallResult::kOk : CallResult::kBadAnswer;
    case SoapStatus::kNotSoap:
      break;
  }
  return CallResult::kBadAnswer;
}

CallResult SoapClient::Call(const ServiceAddress& service, const SoapCall& call, SoapMessage& answer,
                            bool authenticate) {
  CallResult result = CallResult::kUnreachable;
  // With retries_ 2 there are up to three attempts. Only kUnreachable loops, since a request that
  // went out may have been carried out.
  for (int attempt = 0; attempt <= retries_; ++attempt) {
    bool retryWithDigest = false;
    result = CallOnce(service, call, answer, authenticate, retryWithDigest);
    // At most one Digest retry per attempt, carrying the challenge that the first CallOnce stored.
    // If it is refused again, the loop does not retry.
    if (retryWithDigest) result = CallOnce(service, call, answer, authenticate, retryWithDigest);
    if (result != CallResult::kUnreachable) break;
  }
  return result;
}

}  // namespace tessaly::onvif
