// A password held in memory: its bytes are overwritten before the memory is
// emptied, given back or reused, so a password the user cleared (or a
// library that was cleaned up) leaves no copy behind in the heap.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaly::onvif {

// Overwrites `size` bytes with zeros in a way the compiler may not drop.
void WipeBytes(void* data, std::size_t size);

// Overwrites the whole buffer of `text` (its spare capacity too), then
// empties it. Widening to the capacity never reallocates.
template <typename Char>
void WipeText(std::basic_string<Char>& text) {
  text.resize(text.capacity());
  WipeBytes(text.data(), text.size() * sizeof(Char));
  text.clear();
}

class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string_view text) { Assign(text); }
  // Copies only: a moved-from string could keep the bytes in its own buffer.
  SecretText(const SecretText& other) { Assign(other.view()); }
  SecretText& operator=(const SecretText& other) {
    if (this != &other) Assign(other.view());
    return *this;
  }
  ~SecretText() { Clear(); }

  // Wipes what was held, then holds a copy of `text`.
  void Assign(std::string_view text);
  void Clear() { WipeText(text_); }

  std::string_view view() const { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  std::string text_;
};

}  // namespace tessaly::onvif
