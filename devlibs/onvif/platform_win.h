// What the portable ONVIF core asks of Windows: random bytes (BCrypt), the
// UTC clock, text conversion between the program's ANSI code page and the
// devices' UTF-8, and the local IPv4 addresses with their masks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "devlibs/onvif/core/discovery_collector.h"
#include "devlibs/onvif/core/secret_text.h"
#include "devlibs/onvif/core/soap_client.h"

namespace tessaly::onvif {

class SystemRandom : public RandomSource {
 public:
  bool Fill(std::uint8_t* bytes, std::size_t size) override;
};

class SystemClock : public UtcClock {
 public:
  std::int64_t NowUtcSeconds() override;
};

// ANSI text of at most `fieldSize` bytes (stopping at the first zero) to UTF-8.
std::string AnsiFieldToUtf8(const char* field, std::size_t fieldSize);
// The same for a password: no copy of it stays behind but the one returned.
SecretText AnsiFieldToSecret(const char* field, std::size_t fieldSize);
// UTF-8 to ANSI, written zero-terminated into a field of `fieldSize` bytes;
// a text too long keeps its first whole characters (FitToField), in time
// that grows with the field, not with the text.
void Utf8ToAnsiField(const std::string& text, char* field, std::size_t fieldSize);

// Every IPv4 address of the adapters that are up, loopback excepted, with
// the mask of its on-link prefix.
std::vector<InterfaceAddress> LocalInterfaces();

}  // namespace tessaly::onvif
