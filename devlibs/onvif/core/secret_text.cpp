// Wiping password bytes.
#include "devlibs/onvif/core/secret_text.h"

namespace tessaly::onvif {

void WipeBytes(void* data, std::size_t size) {
  // Writes through a volatile pointer are side effects the optimiser keeps,
  // even right before the memory is freed.
  volatile char* bytes = static_cast<volatile char*>(data);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

void SecretText::Assign(std::string_view text) {
  Clear();
  // Room first, so the copy never reallocates and leaves a copy behind.
  text_.reserve(text.size());
  text_.assign(text.data(), text.size());
}

}  // namespace tessaly::onvif
