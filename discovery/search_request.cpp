// Search request builders and the per-socket address rewrite.
#include "discovery/search_request.h"

#include <algorithm>

namespace tessaly {

namespace {

// The header carries the Request command, then the family's address field gets localAddress.
// Search passes 0 here, and each interface's Broadcast callback rewrites the field with that
// interface's own address.
std::vector<std::uint8_t> BuildAddressedRequest(ProtocolFamily family, std::size_t size, std::uint32_t localAddress) {
  ByteWriter block(size);
  WritePacketHeader(block, family, static_cast<std::uint8_t>(SearchCommand::Request));
  std::vector<std::uint8_t> bytes = std::move(block.bytes());
  WriteLocalAddress(bytes, family, localAddress);
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> BuildSearchRequestOld(std::uint32_t localAddress) {
  return BuildAddressedRequest(ProtocolFamily::Old, kSearchRequestOldSize, localAddress);
}

std::vector<std::uint8_t> BuildSearchRequest(std::uint32_t localAddress) {
  return BuildAddressedRequest(ProtocolFamily::New, kSearchRequestSize, localAddress);
}

// The extended request carries fixed IP and MAC texts instead of a local address, so SendSearchEx
// broadcasts it with no per-socket rewrite.
std::vector<std::uint8_t> BuildSearchRequestEx() {
  ByteWriter block(kSearchRequestExSize);
  WritePacketHeader(block, ProtocolFamily::New, static_cast<std::uint8_t>(SearchCommand::RequestEx));
  block.text(kRequestExIpOffset, kRequestExTextSize, kRequestExIpText);
  block.text(kRequestExMacOffset, kRequestExTextSize, kRequestExMacText);
  return std::move(block.bytes());
}

// A request too short to hold the family's address field is left untouched, and false is returned.
bool WriteLocalAddress(std::vector<std::uint8_t>& request, ProtocolFamily family, std::uint32_t localAddress) {
  const bool old = family == ProtocolFamily::Old;
  const std::size_t offset = old ? kRequestOldAddressOffset : kRequestAddressOffset;
  const std::size_t size = old ? kRequestOldAddressSize : kRequestAddressSize;
  if (request.size() < offset + size) return false;
  // The dotted text is written into a fresh field-sized block and that whole block is copied over
  // the field. No byte of an earlier, longer address from the previous interface stays behind the
  // new text.
  ByteWriter field(size);
  field.text(0, size, DottedText(localAddress));
  std::copy(field.bytes().begin(), field.bytes().end(), request.begin() + static_cast<std::ptrdiff_t>(offset));
  return true;
}

}  // namespace tessaly
