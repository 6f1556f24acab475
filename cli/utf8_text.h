// UTF-8 to and from the program's wide texts (UTF-16 on Windows, UTF-32
// natively), for the console's output and the files it reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaly::cli {

// Every code point of `text` as UTF-8. An unpaired surrogate (or a value
// that is no code point) becomes U+FFFD, so the output is always valid.
std::string WideToUtf8(std::wstring_view text);

// Strict RFC 3629 decoding: nothing when `text` holds an overlong form, a
// surrogate, a value above U+10FFFF or a cut sequence.
std::optional<std::wstring> Utf8ToWide(std::string_view text);

// Columns a terminal gives `text`: two for East Asian wide and full-width
// characters, none for combining marks, one otherwise.
std::size_t DisplayWidth(std::wstring_view text);

// The longest start of `text` that fits `columns` terminal columns.
std::wstring_view CutToWidth(std::wstring_view text, std::size_t columns);

}  // namespace tessaly::cli
