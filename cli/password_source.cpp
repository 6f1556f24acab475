// Password from the argument, standard input or the environment.
#include "cli/password_source.h"

#include "cli/utf8_text.h"

namespace tessaly::cli {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

ResolvedPassword FromStandardInput(std::string_view input) {
  ResolvedPassword result;
  // A read that filled the bound without a line end may have cut the password, so it is refused
  // rather than shortened; a newline anywhere in the bytes lets the first line through.
  if (input.find('\n') == std::string_view::npos && input.size() >= kMaxPasswordInputBytes) {
    result.error = L"--password-stdin: the password on standard input is too long";
    return result;
  }
  // The byte order mark is dropped before the line is taken, so input holding only a BOM counts as
  // empty.
  if (input.substr(0, kUtf8Bom.size()) == kUtf8Bom) input.remove_prefix(kUtf8Bom.size());
  const std::size_t end = input.find('\n');
  std::string_view line = input.substr(0, end);
  // Only the first line counts; a CR before its LF is dropped, so input saved with CR LF line ends
  // gives the same password.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) {
    result.error = L"--password-stdin: standard input holds no password";
    return result;
  }
  const std::optional<std::wstring> text = Utf8ToWide(line);
  if (!text) {
    result.error = L"--password-stdin: the password is not UTF-8 text";
    return result;
  }
  result.password = *text;
  return result;
}

}  // namespace

ResolvedPassword ResolvePassword(const Credentials& credentials, std::string_view standardInput,
                                 const std::optional<std::wstring>& environmentValue) {
  switch (credentials.source) {
    case PasswordSource::kArgument: return {credentials.password, L""};
    case PasswordSource::kStandardInput: return FromStandardInput(standardInput);
    case PasswordSource::kNone: break;
  }
  return {environmentValue.value_or(L""), L""};
}

}  // namespace tessaly::cli
