// Installation progress read from a device's web interface after its package
// has streamed: the query, the cutting of "process=NN<br>" out of the answer,
// the value shown, and the polling loop that moves the bar from 50 to 100.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "http/http_exchange.h"
#include "upgrade/upgrade_sink.h"
#include "upgrade/worker_control.h"

namespace tessaly {

// The text after the first `key` in `text`, up to the first "<br>", `stop`
// or the end, whichever comes first; empty when `key` is missing.
std::string ExtractAfterKey(std::string_view text, std::string_view key, char stop);

// The percentage a device reports in a response body: the text after
// "process=" up to "<br>", a line feed or the end, read as a decimal number
// (a fraction allowed) and truncated toward zero; 0 when it is no number.
// Nothing when the body holds no "process=" (no news). Only the body up to
// its first NUL byte counts.
std::optional<int> ReportedProgress(std::string_view body);

// The bar's value for a reported percentage: n / 2 + 50, so 0 to 100 shows
// as 50 to 100. 100 or more is completion and shows 100; below 0 counts as 0.
int ShownProgress(int reported);

// "http://<ip>:<port>/vb.htm?setuser=<user>&upgradeprocess".
std::string ProgressQueryUrl(std::string_view deviceIp, std::string_view devicePort, std::string_view userName);

// Asks `url` once every poll interval with the Basic `credentials`. An
// answer whose header says "200 OK" and whose body holds "process=" is
// traced ("UPGRADE:%d\r\n") and shown; anything else (a failed request,
// another status, no "process=") is no news. Ends after the pause that
// follows a shown 100: kStreamOk. Ends with kStreamProgressStalled once the
// reported value has not changed for the give-up time (no news does not
// change it), and with kStreamStopped on a stop request.
int PollUpgradeProgress(HttpGetter& http, const std::string& url, const std::string& credentials,
                        WorkerControl& control, UpgradeSink& sink);

}  // namespace tessaly
