// Decoders of the three search replies. A reply is handled in a fixed
// order: its duplicate keys and its device-type test read the raw block,
// and only then are the forced terminators written and the fields converted
// to the wide texts of the device list.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "discovery/ansi_decoder.h"
#include "discovery/reply_acceptance.h"

namespace tessaly {

constexpr std::size_t kRawMacSize = 6;
constexpr wchar_t kDhcpOpenText[] = L"Open";
constexpr wchar_t kDhcpCloseText[] = L"Close";

// The device's fields as the list shows them. Fields a reply kind does not
// carry stay empty (the Old reply has no gateway, DNS, firmware, DHCP state
// or type code).
struct DeviceFields {
  std::wstring typeText;
  std::wstring name;
  std::wstring firmware;
  std::wstring ip;
  std::wstring netmask;
  std::wstring gateway;
  std::wstring dns;
  std::wstring mac;
  std::wstring httpPort;  // big-endian on the wire, shown signed ("%ld")
  std::wstring rtspPort;
  std::wstring channels;
  std::wstring dhcp;  // kDhcpOpenText when the flag byte is 1, else kDhcpCloseText
  std::wstring typeCode;
};

// What the duplicate test compares with the rows already listed. `mac` is
// absent where the rule looks at the IP address only.
struct DuplicateKeys {
  std::wstring ip;
  std::optional<std::wstring> mac;
};

// The raw IP text (up to its first zero byte, which may lie past its field
// since no terminator has been forced yet) in the thread code page, and for
// the New family the MAC text: built from the six bytes of SearchReply, the
// raw text of SearchReplyEx.
DuplicateKeys ReadDuplicateKeys(const ReplyBlock& reply, const AnsiDecoder& decoder);

// The raw type text, up to its first zero byte, possibly running past its
// field but never past the block.
std::string RawTypeText(const ReplyBlock& reply);

// True when `rawTypeText` contains "DVR", "IPCAMERA", "DECODER" or "NVR"
// (case-sensitive substring).
bool IsKnownDeviceType(std::string_view rawTypeText);

// Forces the kind's terminators into a copy of the block and converts every
// field the kind carries. Names and firmware versions that would need more
// than kMaxNameWideChars with their terminator decode to the empty text.
DeviceFields DecodeReplyFields(const ReplyBlock& reply, const AnsiDecoder& decoder);

// "%02X:%02X:%02X:%02X:%02X:%02X" of six raw bytes.
std::wstring MacText(std::string_view sixBytes);

}  // namespace tessaly
