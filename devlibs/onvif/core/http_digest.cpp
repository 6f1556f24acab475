// Digest challenge reading and response computation.
#include "devlibs/onvif/core/http_digest.h"

#include <cstdio>

#include "devlibs/onvif/core/digests.h"
#include "devlibs/onvif/core/secret_text.h"
#include "devlibs/onvif/core/xml_document.h"

namespace tessaly::onvif {

namespace {

// Folds only A to Z, so bytes of UTF-8 text pass through unchanged.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

// Lowercase hex of the MD5 digest, 32 characters: the form in which the Digest hashes are joined
// with colons and hashed again.
std::string Md5Hex(std::string_view text) {
  const Md5Digest digest = Md5(text);
  return HexLower(digest.data(), digest.size());
}

// Reads "name=value" or name="quoted value" pairs separated by commas
// (RFC 7235 section 2.1 auth-param).
class ParamReader {
 public:
  explicit ParamReader(std::string_view text) : text_(text) {}

  // Skips whitespace and commas, reads a name up to '=', ',' or whitespace and lowercases it, then
  // reads the value. For realm="a\"b", qop=auth it gives realm with a"b, then qop with auth, then
  // false at the end of the text.
  bool Next(std::string& name, std::string& value) {
    while (pos_ < text_.size() && (IsXmlSpace(text_[pos_]) || text_[pos_] == ',')) ++pos_;
    if (pos_ >= text_.size()) return false;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != '=' && text_[pos_] != ',' && !IsXmlSpace(text_[pos_])) ++pos_;
    name = Lower(text_.substr(start, pos_ - start));
    while (pos_ < text_.size() && IsXmlSpace(text_[pos_])) ++pos_;
    value.clear();
    // A bare token with no '=' still counts as a parameter, with an empty value.
    if (pos_ >= text_.size() || text_[pos_] != '=') return true;
    ++pos_;
    while (pos_ < text_.size() && IsXmlSpace(text_[pos_])) ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '"') {
      ++pos_;
      while (pos_ < text_.size() && text_[pos_] != '"') {
        // A backslash takes the next character as it is, so \" stays inside the value.
        if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) ++pos_;
        value.push_back(text_[pos_++]);
      }
      // Steps past the closing quote. An unterminated quote keeps what was read, and pos_ then
      // lies past the end, which ends the next call.
      ++pos_;
    } else {
      const std::size_t valueStart = pos_;
      while (pos_ < text_.size() && text_[pos_] != ',') ++pos_;
      value = std::string(TrimXml(text_.substr(valueStart, pos_ - valueStart)));
    }
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

// The challenge is reset before reading, so a header that fails can still leave partly filled
// fields behind.
bool ParseDigestChallenge(std::string_view header, DigestChallenge& challenge) {
  header = TrimXml(header);
  // "Digest" is six letters and must be followed by whitespace, so "Digest" alone or "DigestX" is
  // not taken.
  if (header.size() < 7 || Lower(header.substr(0, 6)) != "digest" || !IsXmlSpace(header[6])) return false;
  challenge = DigestChallenge();
  bool hasNonce = false;
  bool qopOffered = false;
  ParamReader reader(header.substr(7));
  std::string name;
  std::string value;
  while (reader.Next(name, value)) {
    if (name == "realm") {
      challenge.realm = value;
    } else if (name == "nonce") {
      challenge.nonce = value;
      hasNonce = true;
    } else if (name == "opaque") {
      challenge.opaque = value;
      challenge.hasOpaque = true;
    } else if (name == "stale") {
      challenge.stale = Lower(value) == "true";
    } else if (name == "algorithm") {
      const std::string algorithm = Lower(value);
      // An absent algorithm means MD5. Any algorithm other than MD5 or MD5-sess rejects the whole
      // header.
      if (algorithm == "md5-sess") {
        challenge.session = true;
      } else if (algorithm != "md5") {
        return false;
      }
    } else if (name == "qop") {
      qopOffered = true;
      // A list such as "auth,auth-int" or "auth, auth-int".
      std::string list = Lower(value);
      // Commas become spaces so that both "auth,auth-int" and "auth, auth-int" split into the same
      // options.
      for (char& c : list) {
        if (c == ',') c = ' ';
      }
      for (std::string_view option : SplitXmlList(list)) {
        if (option == "auth") challenge.qopAuth = true;
      }
    }
  }
  // A qop list without "auth" (only auth-int, say) cannot be answered. No qop at all leaves the
  // RFC 2069 form.
  if (qopOffered && !challenge.qopAuth) return false;
  return hasNonce;
}

// Returns on the first header that parses. When none does, `challenge` holds whatever the last
// header left.
bool PickDigestChallenge(const std::vector<std::string>& headers, DigestChallenge& challenge) {
  for (const std::string& header : headers) {
    if (ParseDigestChallenge(header, challenge)) return true;
  }
  return false;
}

std::string DigestAuthorization(const DigestChallenge& challenge, std::string_view user, std::string_view password,
                                std::string_view method, std::string_view uri, std::string_view cnonce,
                                std::uint32_t count) {
  // Eight lowercase hex digits plus the terminator: a count of 1 gives 00000001, and 255 gives
  // 000000ff.
  char nc[9];
  std::snprintf(nc, sizeof nc, "%08x", static_cast<unsigned>(count));
  // RFC 7616 section 3.4.2: A1 and A2.
  // A1 holds the password: built in one buffer, wiped after use.
  std::string a1;
  // Room for both colons up front, so the appends never reallocate and leave an unwiped copy of
  // the password behind.
  a1.reserve(user.size() + challenge.realm.size() + password.size() + 2);
  a1.append(user).append(":").append(challenge.realm).append(":").append(password);
  std::string ha1 = Md5Hex(a1);
  WipeText(a1);
  // MD5-sess: HA1 becomes MD5(MD5(user:realm:password):nonce:cnonce).
  if (challenge.session) ha1 = Md5Hex(ha1 + ":" + challenge.nonce + ":" + std::string(cnonce));
  const std::string ha2 = Md5Hex(std::string(method) + ":" + std::string(uri));
  // With qop auth the response is MD5(HA1:nonce:nc:cnonce:auth:HA2); without it,
  // MD5(HA1:nonce:HA2).
  const std::string response =
      challenge.qopAuth ? Md5Hex(ha1 + ":" + challenge.nonce + ":" + nc + ":" + std::string(cnonce) + ":auth:" + ha2)
                        : Md5Hex(ha1 + ":" + challenge.nonce + ":" + ha2);

  // Escapes a quote or a backslash with a backslash, the form ParamReader reads back.
  auto quoted = [](std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
      if (c == '"' || c == '\\') out.push_back('\\');
      out.push_back(c);
    }
    return out + "\"";
  };
  std::string header = "Digest username=" + quoted(user) + ", realm=" + quoted(challenge.realm) +
                       ", nonce=" + quoted(challenge.nonce) + ", uri=" + quoted(uri) + ", response=\"" + response + "\"";
  if (challenge.session) header += ", algorithm=MD5-sess";
  // qop, nc and cnonce go out only when the response was computed with them.
  if (challenge.qopAuth) header += ", qop=auth, nc=" + std::string(nc) + ", cnonce=" + quoted(cnonce);
  if (challenge.hasOpaque) header += ", opaque=" + quoted(challenge.opaque);
  return header;
}

}  // namespace tessaly::onvif
