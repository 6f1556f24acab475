// What the engine tests drive the engines with, in the test program itself
// against the simulator: the device libraries started for the whole
// program, as a console front end starts them, and a search sink that
// records what the search engine reports and lets the test wait for it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "devlibs/device_sdk.h"
#include "devlibs/onvif_lib.h"
#include "discovery/search_sink.h"

namespace tessaly::e2e {

class DeviceLibrariesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    QV_NET_Startup();
    QV_NET_SetWaitTime(5, 0, 10);
    TM_NET_Startup();
    TM_NET_SetWaitTime(5, 0, 10);
  }
  void TearDown() override {
    QV_NET_Cleanup();
    TM_NET_Cleanup();
  }
};

class RecordingSearchSink : public SearchSink {
 public:
  void DeviceFound(FoundDevice device) override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_found.push_back(std::move(device));
    m_changed.notify_all();
  }
  void SearchEnded(int search) override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_ended.push_back(search);
    m_changed.notify_all();
  }

  std::vector<FoundDevice> Found() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_found;
  }
  // The rows found for search `search`, in the order found.
  std::vector<RowTexts> Rows(int search) {
    std::vector<RowTexts> rows;
    for (const FoundDevice& device : Found()) {
      if (device.search == search) rows.push_back(device.row);
    }
    return rows;
  }
  std::vector<int> Ended() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_ended;
  }
  // Waits until `done()` holds (asked under no lock) or `ms` pass.
  template <typename Done>
  bool WaitFor(Done done, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
      lock.unlock();
      const bool met = done();
      lock.lock();
      if (met) return true;
      if (m_changed.wait_until(lock, until) == std::cv_status::timeout) {
        lock.unlock();
        return done();
      }
    }
  }
  // The row found for the device at `ip` (column `ipColumn`) in `search`, or
  // an empty row once `ms` passed without it.
  RowTexts WaitForDevice(int search, const std::wstring& ip, int ipColumn, int ms) {
    RowTexts found;
    WaitFor(
        [&] {
          for (const RowTexts& row : Rows(search)) {
            if (row.size() > static_cast<std::size_t>(ipColumn) && row[static_cast<std::size_t>(ipColumn)] == ip) {
              found = row;
              return true;
            }
          }
          return false;
        },
        ms);
    return found;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<FoundDevice> m_found;
  std::vector<int> m_ended;
};

}  // namespace tessaly::e2e
