// Search requests in, search replies out: field by field at their offsets.
#include "sim/discovery_protocol.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/byte_io.h"

namespace tessaly::sim {

namespace {

// The index of the magic field's last byte. BadMagic overwrites that one byte with '.'.
constexpr std::size_t kMagicLength = kMagicField - 1;

// Fixed texts that BuildRequest writes into SearchRequestEx's IP and MAC fields. ClassifyRequest
// never checks them.
constexpr char kExIpText[] = "Fuck_Ip";
constexpr char kExMacText[] = "Fuck_Mac";

// One row per request kind. It gives what identifies the request (magic, command, exact size),
// what the reply carries (command, size) and the names used in logs.
struct KindInfo {
  RequestKind kind;
  const char* magic;
  std::uint8_t requestCommand;
  std::size_t requestSize;
  std::uint8_t replyCommand;
  std::size_t replySize;
  const char* requestName;
  const char* replyName;
};

// Search and SearchEx share the same magic and are told apart by their command byte and size.
constexpr KindInfo kKinds[] = {
    {RequestKind::SearchOld, kMagicOld, kCommandSearch, kSearchRequestOldSize, kCommandReply, kSearchReplyOldSize,
     "SearchRequestOld", "SearchReplyOld"},
    {RequestKind::Search, kMagicNew, kCommandSearch, kSearchRequestSize, kCommandReply, kSearchReplySize,
     "SearchRequest", "SearchReply"},
    {RequestKind::SearchEx, kMagicNew, kCommandSearchEx, kSearchRequestExSize, kCommandReplyEx, kSearchReplyExSize,
     "SearchRequestEx", "SearchReplyEx"},
};

// Linear search of kKinds. RequestKind::None has no row and yields nullptr, which callers turn
// into an empty result or an "unknown" name.
const KindInfo* Info(RequestKind kind) {
  for (const KindInfo& k : kKinds) {
    if (k.kind == kind) return &k;
  }
  return nullptr;
}

// Request field: local-address text of Old (48 bytes) and primary (16 bytes).
constexpr std::size_t kRequestLocalAddressOffset = 13;
constexpr std::size_t kRequestOldLocalAddressSize = 48;
constexpr std::size_t kRequestLocalAddressSize = 16;
// SearchRequestEx fixed texts.
constexpr std::size_t kRequestExIpOffset = 16;
constexpr std::size_t kRequestExMacOffset = 32;
constexpr std::size_t kRequestExTextSize = 16;

// Writes a text field. A well-behaved device zero-terminates inside the
// field; an "unterminated" one fills the whole field, padding with '#'.
void PutText(ByteWriter& w, const Device& d, std::size_t offset, std::size_t size, const std::string& text) {
  if (!d.Has(Misbehaviour::Unterminated)) {
    w.text(offset, size, text);
    return;
  }
  // The text is cut to the field size, then padded with '#'. For example, "IPCAMERA" in a 10-byte
  // field becomes "IPCAMERA##", with no zero byte anywhere.
  std::string filled = text.substr(0, size);
  filled.resize(size, '#');
  w.raw(offset, filled.data(), filled.size());
}

void PutHeader(ByteWriter& w, const Device& d, RequestKind kind) {
  const KindInfo* info = Info(kind);
  const char* magic = info->magic;
  // Compares pointers: the row's magic is the kMagicOld object itself, so an old reply gets the
  // new magic and the other kinds get the old one.
  if (d.Has(Misbehaviour::WrongFamily)) magic = (magic == kMagicOld) ? kMagicNew : kMagicOld;
  w.raw(0, magic, kMagicField);
  // Written after the full magic, so it overwrites only the final byte.
  if (d.Has(Misbehaviour::BadMagic)) w.u8(kMagicLength, '.');
  std::uint8_t command = info->replyCommand;
  // WrongCommand swaps the reply commands: an extended reply carries the primary reply command,
  // and the other kinds carry the extended one.
  if (d.Has(Misbehaviour::WrongCommand)) command = (kind == RequestKind::SearchEx) ? kCommandReply : kCommandReplyEx;
  w.u8(kCommandOffset, command);
}

// The two flags act independently. With both set, the text comes out as lower-case hex separated
// by dashes. Only FillReplyEx uses this text.
std::string ExMacText(const Device& d) {
  std::string text = MacText(d.mac);
  if (d.Has(Misbehaviour::MacLowercase)) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (d.Has(Misbehaviour::MacDashes)) {
    for (char& c : text) {
      if (c == ':') c = '-';
    }
  }
  return text;
}

// SearchReplyOld, 280 bytes.
void FillReplyOld(ByteWriter& w, const Device& d) {
  // The MAC goes in as six raw bytes at 23..28. Unlike FillReply, the mask field comes before the
  // address field.
  PutText(w, d, 13, 10, d.typeText);
  w.raw(23, d.mac.data(), d.mac.size());
  PutText(w, d, 30, 30, DottedText(d.net.mask));
  PutText(w, d, 60, 30, DottedText(d.net.ip));
  PutText(w, d, 90, 64, d.name);
  w.u32be(156, d.net.httpPort);
  w.u32be(160, d.net.rtspPort);
  w.u8(164, d.channels);
}

// SearchReply, 348 bytes.
void FillReply(ByteWriter& w, const Device& d) {
  PutText(w, d, 13, 10, d.typeText);
  w.raw(23, d.mac.data(), d.mac.size());
  PutText(w, d, 30, 16, DottedText(d.net.ip));
  PutText(w, d, 46, 16, DottedText(d.net.mask));
  PutText(w, d, 62, 16, DottedText(d.net.gateway));
  PutText(w, d, 78, 16, DottedText(d.net.dns));
  PutText(w, d, 94, 64, d.name);
  PutText(w, d, 158, 66, d.firmware);
  // The type code is little-endian, while both ports are big-endian.
  w.i32le(224, d.typeCode);
  w.u32be(228, d.net.httpPort);
  w.u32be(232, d.net.rtspPort);
  w.u8(248, d.net.dhcp ? 1 : 0);
  w.u8(249, d.channels);
}

// SearchReplyEx, 544 bytes.
void FillReplyEx(ByteWriter& w, const Device& d) {
  // The MAC is written as text here, not raw bytes, so the MAC misbehaviours affect only this
  // reply.
  w.u8(20, d.net.dhcp ? 1 : 0);
  PutText(w, d, 24, 16, DottedText(d.net.ip));
  PutText(w, d, 40, 16, DottedText(d.net.mask));
  PutText(w, d, 56, 16, DottedText(d.net.gateway));
  PutText(w, d, 72, 16, DottedText(d.net.dns));
  PutText(w, d, 104, 40, ExMacText(d));
  PutText(w, d, 144, 64, d.name);
  w.u32be(240, d.net.httpPort);
  w.u32be(244, d.net.rtspPort);
  w.u8(296, d.channels);
  w.i32le(300, d.typeCode);
  PutText(w, d, 304, 10, d.typeText);
  PutText(w, d, 384, 128, d.firmware);
}

}  // namespace

const char* RequestName(RequestKind kind) {
  const KindInfo* info = Info(kind);
  return info ? info->requestName : "unknown datagram";
}

const char* ReplyName(RequestKind kind) {
  const KindInfo* info = Info(kind);
  return info ? info->replyName : "unknown reply";
}

RequestKind ClassifyRequest(const std::uint8_t* data, std::size_t size) {
  // Rejects anything shorter than the magic plus one byte before comparing. After that, a match
  // needs the exact request size, the full magic and the command, so a padded or truncated request
  // is None.
  if (size < kMagicField + 1) return RequestKind::None;
  for (const KindInfo& k : kKinds) {
    if (size == k.requestSize && std::memcmp(data, k.magic, kMagicField) == 0 &&
        data[kCommandOffset] == k.requestCommand) {
      return k.kind;
    }
  }
  return RequestKind::None;
}

std::string RequestLocalAddress(RequestKind kind, const std::uint8_t* data, std::size_t size) {
  // Only Old and primary requests carry a local-address field. SearchEx, None, and a buffer too
  // short for the field all give an empty string.
  std::size_t field = kind == RequestKind::SearchOld ? kRequestOldLocalAddressSize
                      : kind == RequestKind::Search  ? kRequestLocalAddressSize
                                                     : 0;
  if (field == 0 || size < kRequestLocalAddressOffset + field) return {};
  // The field's own bytes only: a sender that fills it without a zero byte
  // must not make us read the reserved bytes behind it.
  ByteReader r(data + kRequestLocalAddressOffset, field);
  return r.cstring(0);
}

bool DeviceAnswers(const Device& device, RequestKind kind) {
  switch (kind) {
    case RequestKind::SearchOld: return device.AnswersOld();
    case RequestKind::Search: return device.AnswersPrimary();
    case RequestKind::SearchEx: return device.AnswersEx();
    case RequestKind::None: return false;
  }
  // Reached only for a value outside the enumeration.
  return false;
}

std::vector<std::uint8_t> BuildReply(RequestKind kind, const Device& device) {
  const KindInfo* info = Info(kind);
  if (!info) return {};
  ByteWriter w(info->replySize);
  PutHeader(w, device, kind);
  switch (kind) {
    case RequestKind::SearchOld: FillReplyOld(w, device); break;
    case RequestKind::Search: FillReply(w, device); break;
    case RequestKind::SearchEx: FillReplyEx(w, device); break;
    case RequestKind::None: break;
  }
  // Oversize is applied before Short. With both set, the reply is half of kOversizeReplySize. With
  // Short alone, a 348-byte SearchReply is cut to 174 bytes.
  std::vector<std::uint8_t> bytes = std::move(w.bytes());
  if (device.Has(Misbehaviour::Oversize)) bytes.resize(kOversizeReplySize, 0);
  if (device.Has(Misbehaviour::Short)) bytes.resize(bytes.size() / 2);
  return bytes;
}

// Builds a request that ClassifyRequest accepts: the row's size, magic and command. `localAddress`
// is used only by Old and primary requests, and SearchEx ignores it.
std::vector<std::uint8_t> BuildRequest(RequestKind kind, std::uint32_t localAddress) {
  const KindInfo* info = Info(kind);
  if (!info) return {};
  ByteWriter w(info->requestSize);
  w.raw(0, info->magic, kMagicField);
  w.u8(kCommandOffset, info->requestCommand);
  switch (kind) {
    case RequestKind::SearchOld:
      w.text(kRequestLocalAddressOffset, kRequestOldLocalAddressSize, DottedText(localAddress));
      break;
    case RequestKind::Search:
      w.text(kRequestLocalAddressOffset, kRequestLocalAddressSize, DottedText(localAddress));
      break;
    case RequestKind::SearchEx:
      w.text(kRequestExIpOffset, kRequestExTextSize, kExIpText);
      w.text(kRequestExMacOffset, kRequestExTextSize, kExMacText);
      break;
    case RequestKind::None: break;
  }
  return std::move(w.bytes());
}

}  // namespace tessaly::sim
