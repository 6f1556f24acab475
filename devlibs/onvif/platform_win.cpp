// BCrypt random bytes, the system clock and the adapter list.
#include "devlibs/onvif/platform_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <bcrypt.h>
#include <iphlpapi.h>

#include "devlibs/onvif/core/ipv4.h"

namespace tessaly::onvif {

namespace {

// Start size of the adapter list buffer; grown as the call asks.
constexpr ULONG kAdapterBufferBytes = 16 * 1024;
// How many times the buffer is resized when the adapter list does not fit.
constexpr int kAdapterListTries = 4;

}  // namespace

bool SystemRandom::Fill(std::uint8_t* bytes, std::size_t size) {
  return BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

std::int64_t SystemClock::NowUtcSeconds() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // The two 32-bit halves of the FILETIME are joined into one 64-bit tick count.
  const std::int64_t ticks = (static_cast<std::int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // 100 ns ticks since 1601-01-01; 11644473600 s separate that from 1970.
  return ticks / 10000000 - 11644473600LL;
}

SecretText AnsiFieldToSecret(const char* field, std::size_t fieldSize) {
  std::string utf8 = AnsiFieldToUtf8(field, fieldSize);
  SecretText secret(utf8);
  // The intermediate UTF-8 copy is wiped before it is freed.
  WipeText(utf8);
  return secret;
}

std::vector<InterfaceAddress> LocalInterfaces() {
  std::vector<InterfaceAddress> found;
  ULONG size = kAdapterBufferBytes;
  std::vector<unsigned char> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // On ERROR_BUFFER_OVERFLOW the call writes the size it needs into size, and the next pass
  // resizes to it.
  for (int attempt = 0; attempt < kAdapterListTries && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    result = GetAdaptersAddresses(AF_INET,
                                  GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                  nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  // Any other error, or a list still too large after the last try, yields an empty list.
  if (result != NO_ERROR) return found;
  for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
       adapter = adapter->Next) {
    if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
    for (IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
         unicast = unicast->Next) {
      const SOCKADDR* raw = unicast->Address.lpSockaddr;
      if (raw == nullptr || raw->sa_family != AF_INET) continue;
      const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(raw);
      InterfaceAddress local;
      local.address = ntohl(ipv4->sin_addr.s_addr);
      local.mask = MaskFromPrefix(unicast->OnLinkPrefixLength);
      if (local.address != 0 && (local.address >> 24) != 127) found.push_back(local);
    }
  }
  return found;
}

}  // namespace tessaly::onvif
