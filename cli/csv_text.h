// CSV as RFC 4180 writes it: fields quoted where they must be, records ended
// by CRLF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaly::cli {

// `field` (UTF-8) as one CSV field: enclosed in double quotes, with inner
// quotes doubled, when it holds a comma, a quote, CR or LF, or begins or
// ends with a blank (which some readers would trim); unchanged otherwise.
std::string CsvField(std::string_view field);

// One record: the fields joined by commas, ended by CRLF.
std::string CsvRecord(const std::vector<std::string>& fields);

}  // namespace tessaly::cli
