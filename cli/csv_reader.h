// Reading CSV text (RFC 4180) within named bounds: records of fields, each
// with the line it starts on, for files a person writes or a spreadsheet
// saves. Lenient where spreadsheets differ (LF or CRLF, a byte order mark,
// a last line without line end), strict where a mistake would shift data
// between fields (stray quotes).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::cli {

struct CsvLimits {
  std::size_t maxBytes;        // the whole text
  std::size_t maxRecords;      // records read, the header included
  std::size_t maxFields;       // fields in one record
  std::size_t maxRecordBytes;  // bytes of one record, quotes and line ends included
};

struct CsvRow {
  std::size_t line = 0;             // 1-based line on which the record starts
  std::vector<std::string> fields;  // unquoted, bytes as in the file
};

struct CsvText {
  std::vector<CsvRow> rows;  // blank lines left out
  std::string error;         // empty when the whole text was read
  std::size_t errorLine = 0;
  // The reading stopped at a record beyond maxRecords (on errorLine); the
  // caller words the error, knowing what its records are.
  bool tooManyRecords = false;
};

// A leading UTF-8 byte order mark is skipped. Records end at CRLF, LF or a
// lone CR. A field that starts with a quote runs to the matching quote ("" is
// one quote inside it) and may hold commas and line ends; after the closing
// quote only a comma or the record's end may follow. A quote inside an
// unquoted field, an unclosed quote, or any bound exceeded stops the reading
// with an error naming the line.
CsvText ReadCsv(std::string_view text, const CsvLimits& limits);

}  // namespace tessaly::cli
