// UsernameToken and HTTP Digest checks; hashes from OpenSSL.
#include "sim/onvif_auth.h"

#include <openssl/evp.h>

#include <cstdio>
#include <map>

#include "core/base64.h"
#include "sim/event_loop.h"
#include "sim/soap.h"

namespace tessaly::sim {

namespace {

// CheckUsernameToken compares the Password element's Type attribute with these two URIs exactly. A
// token with no Type attribute is checked as a digest, and any other Type is refused.
constexpr char kPasswordDigestType[] =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
constexpr char kPasswordTextType[] =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordText";
// A nonce longer than this is no nonce a client sends (they use 16 bytes).
constexpr std::size_t kMaxNonceText = 256;
// ParseDigestHeader rejects an Authorization value longer than this before parsing, which bounds
// the work and the size of the map it builds.
constexpr std::size_t kMaxDigestHeader = 2048;

// Hashes `data` in one call with the given OpenSSL algorithm and returns the raw digest bytes: 20
// for SHA-1, 16 for MD5. If OpenSSL reports failure, the result is an empty string.
std::string Digest(const EVP_MD* md, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), out, &len, md, nullptr) != 1) return {};
  return std::string(reinterpret_cast<char*>(out), len);
}

// Writes two lower-case hex digits per byte, high nibble first, so byte 0x3f gives "3f" and a
// 16-byte MD5 digest becomes 32 characters.
std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Maps a character of the standard Base64 alphabet to its 6-bit value, e.g. 'a' gives 26 and '/'
// gives 63. Any other character, including the URL-safe '-' and '_', gives -1.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// "Digest k=v, k="v", ..." into a map; quoted values may hold commas.
bool ParseDigestHeader(std::string_view value, std::map<std::string, std::string>& out) {
  // The scheme is matched case-insensitively together with its trailing space, so "digest
  // username=..." passes, while the bare word "Digest" (shorter than 7 characters) fails.
  if (value.size() > kMaxDigestHeader || value.size() < 7 || !EqualsNoCase(value.substr(0, 7), "Digest "))
    return false;
  std::size_t i = 7;
  while (i < value.size()) {
    while (i < value.size() && (value[i] == ' ' || value[i] == ',')) ++i;
    std::size_t eq = value.find('=', i);
    // Trailing text that holds no '=' ends parsing and is ignored, not rejected.
    if (eq == std::string_view::npos) break;
    std::string key(value.substr(i, eq - i));
    while (!key.empty() && key.back() == ' ') key.pop_back();
    i = eq + 1;
    std::string v;
    // A quoted value runs to the next quote, so a comma inside it, as in uri="/a,b", stays part of
    // the value.
    if (i < value.size() && value[i] == '"') {
      std::size_t end = value.find('"', i + 1);
      // An unterminated quote makes the whole header invalid.
      if (end == std::string_view::npos) return false;
      v = std::string(value.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      // An unquoted value ends at the next comma or at the end of the text. Trailing spaces are
      // trimmed from it.
      std::size_t end = value.find(',', i);
      if (end == std::string_view::npos) end = value.size();
      v = std::string(value.substr(i, end - i));
      while (!v.empty() && v.back() == ' ') v.pop_back();
      i = end;
    }
    // Keys are stored as written and matched case-sensitively by Get. A key given twice keeps its
    // last value.
    out[key] = v;
  }
  return true;
}

// A parameter that is absent reads as an empty string; Accepts treats an empty qop or algorithm as
// not given.
std::string Get(const std::map<std::string, std::string>& m, const char* key) {
  auto it = m.find(key);
  return it == m.end() ? std::string() : it->second;
}

}  // namespace

std::string Sha1(std::string_view data) { return Digest(EVP_sha1(), data); }
std::string Md5Hex(std::string_view data) { return Hex(Digest(EVP_md5(), data)); }

// Collects 6 bits per character and emits a byte whenever 8 or more are pending. For "TWE=", 'M'
// comes out after the second character and 'a' after the third, and the '=' is only counted as
// padding.
bool Base64Decode(std::string_view text, std::string& out) {
  out.clear();
  std::uint32_t acc = 0;
  int bits = 0;
  int padding = 0;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    int v = Base64Value(c);
    // Any alphabet character after an '=' fails, so padding may appear only at the end. More than
    // two '=' also fail.
    if (v < 0 || padding > 0) return false;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return padding <= 2;
}

// The nonce must already be decoded to raw bytes. The nonce, the Created text and the password are
// joined in that order, hashed with SHA-1, and the 20-byte result is Base64-encoded for comparison
// with what the client sent.
std::string PasswordDigest(std::string_view nonce, std::string_view created, std::string_view password) {
  std::string input;
  input.append(nonce).append(created).append(password);
  return Base64Encode(Sha1(input));
}

// Walks Header, then Security, then UsernameToken in the wsse namespace. Only an absent token
// gives Missing; a token with a wrong or absent user, or a bad password, gives Refused.
WsAuth CheckUsernameToken(const XmlElement* header, const std::string& user, const std::string& password) {
  const XmlElement* security = header ? header->Child(ns::kWsse, "Security") : nullptr;
  const XmlElement* token = security ? security->Child(ns::kWsse, "UsernameToken") : nullptr;
  if (!token) return WsAuth::Missing;
  const XmlElement* name = token->Child(ns::kWsse, "Username");
  const XmlElement* pass = token->Child(ns::kWsse, "Password");
  if (!name || !pass || name->TrimmedText() != user) return WsAuth::Refused;
  const std::string* type = pass->Attribute("Type");
  if (type && *type == kPasswordTextType) return pass->TrimmedText() == password ? WsAuth::Accepted : WsAuth::Refused;
  if (type && *type != kPasswordDigestType) return WsAuth::Refused;
  const XmlElement* nonce = token->Child(ns::kWsse, "Nonce");
  const XmlElement* created = token->Child(ns::kWsu, "Created");
  std::string nonceBytes;
  // The nonce text is size-checked before decoding. A missing Nonce or Created element, or a nonce
  // that fails to decode, refuses the token.
  if (!nonce || !created || nonce->text.size() > kMaxNonceText || !Base64Decode(nonce->text, nonceBytes))
    return WsAuth::Refused;
  return PasswordDigest(nonceBytes, created->TrimmedText(), password) == pass->TrimmedText() ? WsAuth::Accepted
                                                                                             : WsAuth::Refused;
}

// Each nonce hashes the realm, a per-guard counter and the current event-loop time, so two
// challenges in the same microsecond still differ. At most kMaxNonces are remembered, and the
// oldest is dropped first.
std::string HttpDigestGuard::Challenge() {
  std::string nonce = Md5Hex(realm_ + ":" + std::to_string(++counter_) + ":" + std::to_string(EventLoop::NowUs()));
  nonces_.push_back(nonce);
  if (nonces_.size() > kMaxNonces) nonces_.pop_front();
  return "Digest realm=\"" + realm_ + "\", qop=\"auth\", nonce=\"" + nonce + "\", algorithm=MD5";
}

// Recomputes the expected response from the stored password. HA1 = MD5(user:realm:password) and
// HA2 = MD5(method:target). With qop "auth" the response is MD5(HA1:nonce:nc:cnonce:qop:HA2);
// without qop it is MD5(HA1:nonce:HA2). Any other qop fails.
bool HttpDigestGuard::Accepts(const HttpRequest& request, const std::string& user, const std::string& password) const {
  const std::string* header = request.Header("Authorization");
  std::map<std::string, std::string> p;
  if (!header || !ParseDigestHeader(*header, p)) return false;
  std::string nonce = Get(p, "nonce");
  bool known = false;
  // The nonce must be one this guard issued and still remembers. Nonces are not removed when used.
  for (const std::string& n : nonces_) known |= (n == nonce);
  std::string algorithm = Get(p, "algorithm");
  // The uri parameter must equal the request target exactly. An algorithm other than MD5 (compared
  // ignoring case) fails; an absent algorithm counts as MD5.
  if (!known || Get(p, "username") != user || Get(p, "realm") != realm_ || Get(p, "uri") != request.target ||
      (!algorithm.empty() && !EqualsNoCase(algorithm, "MD5")))
    return false;
  std::string ha1 = Md5Hex(user + ":" + realm_ + ":" + password);
  std::string ha2 = Md5Hex(request.method + ":" + request.target);
  std::string qop = Get(p, "qop");
  std::string expected = qop.empty() ? Md5Hex(ha1 + ":" + nonce + ":" + ha2)
                                     : Md5Hex(ha1 + ":" + nonce + ":" + Get(p, "nc") + ":" + Get(p, "cnonce") + ":" +
                                              qop + ":" + ha2);
  // The client's response must be lower-case hex, since Md5Hex yields lower case and the
  // comparison is exact.
  return qop.empty() || qop == "auth" ? expected == Get(p, "response") : false;
}

}  // namespace tessaly::sim
