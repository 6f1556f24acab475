// An HttpConnection that hands each request to a FakeOnvifDevice listening
// on one host and on its current HTTP port, and returns the answer in small
// pieces. The device moves to a new address when it applies one without
// needing a reboot, as real devices do, and is then gone from the old one.
// A connection can also be told to fail the way networks fail: a refused
// connect or a send error at the n-th exchange, and connects refused for a
// while after the device moved (it takes a moment to answer there).
#pragma once

#include <algorithm>
#include <string>

#include "devlibs/onvif/core/soap_client.h"
#include "http/http_exchange.h"
#include "tests/onvif/fake_onvif_device.h"

namespace tessaly::onvif::testing {

class FakeConnection : public HttpConnection {
 public:
  FakeConnection(FakeOnvifDevice& device, std::string host) : device_(device), host_(std::move(host)) {}

  bool Open(const std::string& host, int port, int) override {
    ++opens;
    request_.clear();
    answer_.clear();
    at_ = 0;
    open_ = host == host_ && port == device_.state.httpPort && opens != refuseOpen;
    if (open_ && refusalsLeft_ > 0) {
      --refusalsLeft_;
      open_ = false;
    }
    return open_;
  }
  bool Send(const char* data, std::size_t size) override {
    if (!open_ || opens == failSend) return false;
    request_.append(data, size);
    answer_ = device_.Answer(request_);
    const std::string before = host_;
    if (!device_.rebootNeeded) host_ = device_.state.address;
    if (host_ != before) refusalsLeft_ = refuseAfterMove;
    return true;
  }
  std::size_t Receive(char* buffer, std::size_t size) override {
    const std::size_t n = std::min({size, answer_.size() - at_, std::size_t{7}});
    answer_.copy(buffer, n, at_);
    at_ += n;
    return n;
  }
  void Close() override { open_ = false; }

  const std::string& host() const { return host_; }
  int opens = 0;
  // The ordinal (from 1) of the Open that is refused, and of the exchange
  // whose Send fails; 0 for none.
  int refuseOpen = 0;
  int failSend = 0;
  // Connects refused at the device's new address right after it moved.
  int refuseAfterMove = 0;

 private:
  FakeOnvifDevice& device_;
  std::string host_;
  bool open_ = false;
  int refusalsLeft_ = 0;
  std::string request_;
  std::string answer_;
  std::size_t at_ = 0;
};

class CountingRandom : public RandomSource {
 public:
  bool Fill(std::uint8_t* bytes, std::size_t size) override {
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(next_++);
    return true;
  }

 private:
  unsigned next_ = 1;
};

class FixedClock : public UtcClock {
 public:
  explicit FixedClock(std::int64_t now) : now_(now) {}
  std::int64_t NowUtcSeconds() override { return now_; }

 private:
  std::int64_t now_;
};

}  // namespace tessaly::onvif::testing
