// Progress polling over the portable HTTP client.
#include "upgrade/progress_polling.h"

#include <climits>
#include <cstdio>

#include "upgrade/stream_protocol.h"

namespace tessaly {

namespace {

constexpr std::string_view kProgressKey = "process=";
constexpr std::string_view kLineBreak = "<br>";
constexpr int kCompleted = 100;

// The same six blanks as isspace in the C locale: space, tab, line feed, vertical tab, form feed
// and carriage return.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A decimal number read like atof and truncated toward zero: blanks, a sign,
// digits, then anything (a fraction) is ignored.
int TruncatedDecimal(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  long long value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    // Accumulation stops once the value passes INT_MAX, so the long long never overflows. The
    // value is then clamped, and a large negative number becomes -INT_MAX. Example: "  -12.7"
    // reads -12.
    if (value <= INT_MAX) value = value * 10 + (text[pos] - '0');
  }
  if (value > INT_MAX) value = INT_MAX;
  // A fraction never changes the value truncated toward zero, so the
  // reading stops at the decimal point.
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

std::string ExtractAfterKey(std::string_view text, std::string_view key, char stop) {
  const std::size_t at = text.find(key);
  if (at == std::string_view::npos) return {};
  std::string_view rest = text.substr(at + key.size());
  // When neither "<br>" nor `stop` is found, end stays npos and the whole rest is returned.
  // Example: "process=42<br>ok" gives "42".
  std::size_t end = rest.find(kLineBreak);
  const std::size_t stopAt = rest.find(stop);
  if (stopAt < end) end = stopAt;
  return std::string(rest.substr(0, end));
}

std::optional<int> ReportedProgress(std::string_view body) {
  // A body with no NUL byte is kept whole.
  body = body.substr(0, body.find('\0'));
  if (body.find(kProgressKey) == std::string_view::npos) return std::nullopt;
  // An empty or non-numeric value, such as "process=<br>", reads 0 rather than no news.
  return TruncatedDecimal(ExtractAfterKey(body, kProgressKey, '\n'));
}

int ShownProgress(int reported) {
  if (reported >= kCompleted) return kCompleted;
  if (reported < 0) reported = 0;
  // Example: 37 shows 18 + 50 = 68, 99 shows 99, and -5 shows 50.
  return reported / 2 + 50;
}

std::string ProgressQueryUrl(std::string_view deviceIp, std::string_view devicePort, std::string_view userName) {
  return "http://" + std::string(deviceIp) + ":" + std::string(devicePort) +
         "/vb.htm?setuser=" + std::string(userName) + "&upgradeprocess";
}

int PollUpgradeProgress(HttpGetter& http, const std::string& url, const std::string& credentials,
                        WorkerControl& control, UpgradeSink& sink) {
  int shown = 0;
  std::optional<int> lastReported;
  // The stall timer starts before any answer arrives, so a device that never reports still hits
  // the give-up time.
  std::uint64_t lastChange = control.NowMs();
  for (;;) {
    if (!control.Running()) return kStreamStopped;
    HttpResponse response;
    if (http.HttpGet(url, credentials, response) && response.header.find("200 OK") != std::string::npos) {
      if (const std::optional<int> reported = ReportedProgress(response.body)) {
        char trace[32];
        std::snprintf(trace, sizeof trace, "UPGRADE:%d\r\n", *reported);
        control.Trace(trace);
        // The first report always counts as a change, because lastReported starts empty.
        if (reported != lastReported) {
          lastReported = reported;
          lastChange = control.NowMs();
        }
        shown = ShownProgress(*reported);
        sink.ShowProgress(shown);
      }
    }
    // The pause comes before the completion check, so a shown 100 still waits one interval. A stop
    // during that pause returns kStreamStopped, not kStreamOk.
    if (!control.Pause(control.Timing().pollIntervalMs)) return kStreamStopped;
    if (shown == kCompleted) return kStreamOk;
    if (control.NowMs() - lastChange >= static_cast<std::uint64_t>(control.Timing().giveUpMs)) {
      return kStreamProgressStalled;
    }
  }
}

}  // namespace tessaly
