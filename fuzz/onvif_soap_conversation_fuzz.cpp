// Fuzzes a whole conversation with a device, played back from a recording:
// a login check (with the 401 and HTTP Digest retry), the search's
// questions with the account, and a network apply with its look for the
// device at its new address. The first byte is the size of the pieces the
// connection hands over; the rest is the device's answers, one per
// exchange, separated by NUL bytes (an empty answer is a connection that
// closes unanswered; once they run out, connects are refused). Nothing may
// crash or hang, and what is learnt must keep its forms.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "devlibs/onvif/core/device_sessions.h"
#include "http/http_exchange.h"

namespace {

using namespace tessaly::onvif;

void Check(bool condition) {
  if (!condition) std::abort();
}

class PlaybackConnection : public tessaly::HttpConnection {
 public:
  PlaybackConnection(std::string_view recording, std::size_t piece) : piece_(piece) {
    for (std::size_t start = 0;;) {
      const std::size_t end = recording.find('\0', start);
      answers_.push_back(recording.substr(start, end == std::string_view::npos ? end : end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  bool Open(const std::string&, int, int) override {
    if (next_ >= answers_.size()) return false;
    current_ = answers_[next_++];
    return true;
  }
  bool Send(const char*, std::size_t) override { return true; }
  std::size_t Receive(char* buffer, std::size_t size) override {
    const std::size_t n = std::min({size, piece_, current_.size()});
    std::memcpy(buffer, current_.data(), n);
    current_.remove_prefix(n);
    return n;
  }
  void Close() override { current_ = {}; }

 private:
  std::vector<std::string_view> answers_;
  std::size_t next_ = 0;
  std::string_view current_;
  std::size_t piece_;
};

class CountingRandom : public RandomSource {
 public:
  bool Fill(std::uint8_t* bytes, std::size_t size) override {
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(next_++);
    return true;
  }

 private:
  unsigned next_ = 7;
};

class FixedClock : public UtcClock {
 public:
  std::int64_t NowUtcSeconds() override { return 1700000000; }
};

class NeverCancelled : public CancelCheck {
 public:
  bool Cancelled() const override { return false; }
};

class TwoLooks : public PollPause {
 public:
  bool Next() override { return left_-- > 0; }

 private:
  int left_ = 1;
};

// Looks for the moved device on the same recording, as the library's
// watch does on a connection of its own.
class PlaybackWatch : public DeviceWatch {
 public:
  explicit PlaybackWatch(SoapClient& client) : client_(client) {}
  bool AnswersAt(const ServiceAddress& where) override {
    TwoLooks pause;
    return DeviceAnswersAt(client_, where, pause);
  }

 private:
  SoapClient& client_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] + 1u;
  PlaybackConnection connection(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), piece);
  CountingRandom random;
  FixedClock clock;
  SoapClient client(connection, random, clock, 1000, 0);
  client.SetCredentials("admin", "secret");
  const ServiceAddress device{"10.0.0.7", 80, "/onvif/device_service"};

  CheckLogin(client, device);

  DeviceFacts facts;
  facts.ip = device.host;
  facts.port = device.port;
  QueryDevice(client, device, facts, NeverCancelled());
  Check(facts.mac.empty() || facts.mac.size() == 12);
  Check(facts.channels >= 0);
  Check(facts.port >= 0 && facts.port <= 65535);

  NetworkSettings settings;
  Check(MakeNetworkSettings("10.0.0.9", "0.0.0.0", "10.0.0.1", 8080, false, facts.mac, settings));
  PlaybackWatch watch(client);
  const ApplyResult result = ApplyNetworkSettings(client, device, settings, watch);
  Check(result == ApplyResult::kApplied || result == ApplyResult::kRefused || result == ApplyResult::kFailed);
  return 0;
}
