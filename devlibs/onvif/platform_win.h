// What the portable ONVIF core asks of Windows: random bytes (BCrypt), the
// UTC clock, text conversion between the program's ANSI code page and the
// devices' UTF-8, and the local IPv4 addresses with their masks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "devlibs/common/ansi_text_win.h"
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

// A password's ANSI field to UTF-8: no copy of it stays behind but the one
// returned.
SecretText AnsiFieldToSecret(const char* field, std::size_t fieldSize);
using devlibs::AnsiFieldToUtf8;
using devlibs::Utf8ToAnsiField;

// Every IPv4 address of the adapters that are up, loopback excepted, with
// the mask of its on-link prefix.
std::vector<InterfaceAddress> LocalInterfaces();

}  // namespace tessaly::onvif
