// JSON string literals (RFC 8259 section 7) from wide texts.
#pragma once

#include <string>
#include <string_view>

namespace tessaly::cli {

// `text` as a quoted JSON string in UTF-8: quote, backslash and every
// control character below U+0020 escaped (the short forms where JSON has
// them, \u00XX otherwise), DEL and the line separators U+2028 and U+2029
// escaped too, so the output is safe in JavaScript as well; everything else,
// non-ASCII included, as UTF-8. A lone surrogate becomes U+FFFD.
std::string JsonString(std::wstring_view text);

}  // namespace tessaly::cli
