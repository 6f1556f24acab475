// RFC 4180 reading with bounds.
#include "cli/csv_reader.h"

namespace tessaly::cli {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// A single forward pass over the text, with pos_ as the byte position and line_ as the current
// line. The first error stops it, and the rows read before that error stay in the result.
class CsvParser {
 public:
  CsvParser(std::string_view text, const CsvLimits& limits) : text_(text), limits_(limits) {}

  CsvText Run() {
    if (text_.size() > limits_.maxBytes) {
      return Fail(1, "the file is larger than " + std::to_string(limits_.maxBytes) + " bytes");
    }
    if (text_.substr(0, kUtf8Bom.size()) == kUtf8Bom) pos_ = kUtf8Bom.size();
    while (pos_ < text_.size() && result_.error.empty()) ReadRecord();
    return result_;
  }

 private:
  CsvText Fail(std::size_t line, std::string error) {
    // The first error wins: later Fail calls keep its message and line.
    if (result_.error.empty()) {
      result_.error = std::move(error);
      result_.errorLine = line;
    }
    return result_;
  }

  // A lone CR ends a record just as LF does.
  bool AtRecordEnd() const { return pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r'; }

  // Moves past one line end at pos_, counting the line.
  void SkipLineEnd() {
    // CRLF, LF and a lone CR each count as one line.
    if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    ++line_;
  }

  // Reads a field, then steps over the comma, and repeats. pos_ - start measures the record from
  // its first byte, quotes and quoted line ends included.
  void ReadRecord() {
    CsvRow row;
    row.line = line_;
    const std::size_t start = pos_;
    for (;;) {
      std::string field;
      // ReadField has already recorded its error; the partial record is dropped.
      if (!ReadField(row.line, field)) return;
      row.fields.push_back(std::move(field));
      // With maxFields 3, the fourth field makes the size 4 > 3, and the record fails.
      if (row.fields.size() > limits_.maxFields) {
        Fail(row.line, "more than " + std::to_string(limits_.maxFields) + " fields");
        return;
      }
      if (pos_ - start > limits_.maxRecordBytes) break;
      if (AtRecordEnd()) break;
      // ReadField stops only on a comma or the record's end, and the end was ruled out just above,
      // so this steps over a comma.
      ++pos_;  // the comma
    }
    if (pos_ - start > limits_.maxRecordBytes) {
      Fail(row.line, "the line is longer than " + std::to_string(limits_.maxRecordBytes) + " bytes");
      return;
    }
    SkipLineEnd();
    // An empty line reads as one empty field and is skipped; so is a line holding only "", a
    // quoted empty field.
    if (row.fields.size() == 1 && row.fields[0].empty()) return;  // a blank line
    // The count is checked before the push: with maxRecords 2, the third non-blank record fails.
    if (result_.rows.size() == limits_.maxRecords) {
      Fail(row.line, "more than " + std::to_string(limits_.maxRecords) + " records");
      result_.tooManyRecords = true;
      return;
    }
    result_.rows.push_back(std::move(row));
  }

  // One field at pos_, leaving pos_ on the comma or record end after it.
  bool ReadField(std::size_t recordLine, std::string& field) {
    // A quote is special only as a field's first byte, so a leading space makes the field
    // unquoted, and a quote after it fails.
    if (pos_ < text_.size() && text_[pos_] == '"') return ReadQuotedField(recordLine, field);
    const std::size_t start = pos_;
    while (!AtRecordEnd() && text_[pos_] != ',') {
      if (text_[pos_] == '"') {
        // line_ here, unlike recordLine, names the line where the stray quote stands, which may be
        // later than the record's first line.
        Fail(line_, "a quote inside an unquoted field (enclose the field in quotes and double the quote)");
        return false;
      }
      ++pos_;
    }
    // Unquoted bytes are kept as they are, blanks included, with no trimming.
    field.assign(text_.substr(start, pos_ - start));
    return true;
  }

  bool ReadQuotedField(std::size_t recordLine, std::string& field) {
    ++pos_;
    for (;;) {
      if (pos_ >= text_.size()) {
        Fail(recordLine, "a quoted field is not closed");
        return false;
      }
      // This bounds a long quoted field while it is still being read, before the record check in
      // ReadRecord is reached.
      if (field.size() > limits_.maxRecordBytes) {
        Fail(recordLine, "the line is longer than " + std::to_string(limits_.maxRecordBytes) + " bytes");
        return false;
      }
      const char c = text_[pos_++];
      if (c == '"') {
        if (pos_ < text_.size() && text_[pos_] == '"') {
          field += '"';
          ++pos_;
          continue;
        }
        // After a closing quote only a comma or the record's end may follow, so "ab"c fails here.
        if (!AtRecordEnd() && text_[pos_] != ',') {
          Fail(line_, "text after a closing quote");
          return false;
        }
        return true;
      }
      // Line ends inside quotes belong to the field; count them all the same.
      if (c == '\n' || (c == '\r' && (pos_ >= text_.size() || text_[pos_] != '\n'))) ++line_;
      field += c;
    }
  }

  std::string_view text_;
  const CsvLimits& limits_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  CsvText result_;
};

}  // namespace

// Each call builds its own parser, which keeps `limits` by reference only for the length of the
// call.
CsvText ReadCsv(std::string_view text, const CsvLimits& limits) { return CsvParser(text, limits).Run(); }

}  // namespace tessaly::cli
