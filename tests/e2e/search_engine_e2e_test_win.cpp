// The search engine in this process against the device simulator
// (networks/discovery.json), driven as a console front end would drive it:
// no window, a recording sink. Each mode reports exactly the rows the
// program must list (discovery_network.h), each device once and numbered
// in the order found, with the protocol that found it; a second search
// finds the devices again; a held answer arriving later counts for the
// search it answers; the ONVIF search ends by itself and can be stopped;
// the stop ends the receivers and closes the sockets.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <memory>

#include "discovery/search_engine_win.h"
#include "tests/e2e/discovery_network.h"
#include "tests/e2e/driver/sim_device_win.h"
#include "tests/e2e/engine_recorders_win.h"

namespace tessaly::e2e {
namespace {

const auto* const kLibraries = ::testing::AddGlobalTestEnvironment(new DeviceLibrariesEnvironment);

// Late Camera answers 2.5 s after a search.
constexpr int kAllAnswersMs = 10000;
// Long enough for a device that would wrongly be reported twice to show.
constexpr int kQuietMs = 1000;
// The ONVIF search of a network without ONVIF devices ends on its own.
constexpr int kOnvifEndMs = 30000;

class SearchEngineTest : public ::testing::Test {
 protected:
  void StartEngine(ProtocolFamily mode) {
    engine = std::make_unique<SearchEngine>(mode, sink);
    ASSERT_TRUE(engine->StartReceivers());
  }
  // Searches and waits until `count` devices were reported for the search,
  // and a moment longer.
  int SearchFor(std::size_t count) {
    const int search = engine->Search();
    EXPECT_TRUE(sink->WaitFor([&] { return sink->Rows(search).size() >= count; }, kAllAnswersMs));
    ::Sleep(kQuietMs);
    return search;
  }
  FoundBy FoundByOf(int search, const std::wstring& ip) {
    for (const FoundDevice& device : sink->Found()) {
      if (device.search == search && device.row[kIp] == ip) return device.foundBy;
    }
    ADD_FAILURE() << "no device at " << std::string(ip.begin(), ip.end());
    return FoundBy::kOnvif;
  }

  std::shared_ptr<RecordingSearchSink> sink = std::make_shared<RecordingSearchSink>();
  std::unique_ptr<SearchEngine> engine;
};

TEST_F(SearchEngineTest, NewModeReportsTheRowsTheListShows) {
  ASSERT_NO_FATAL_FAILURE(StartEngine(ProtocolFamily::New));
  const int search = SearchFor(kNewRows.size());
  const std::vector<RowTexts> rows = sink->Rows(search);
  for (const std::string& difference : CompareRows(kNewRows, rows, kIp)) ADD_FAILURE() << difference;
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][kIndex], std::to_wstring(i + 1));
  EXPECT_EQ(FoundByOf(search, L"192.168.1.108"), FoundBy::kPrimary) << "answers SearchRequest only";
  EXPECT_EQ(FoundByOf(search, L"192.168.1.200"), FoundBy::kExtended) << "answers SearchRequestEx only";
  EXPECT_EQ(sink->Found().size(), rows.size()) << "nothing of another search";
}

TEST_F(SearchEngineTest, OldModeReportsTheOldRows) {
  ASSERT_NO_FATAL_FAILURE(StartEngine(ProtocolFamily::Old));
  const int search = SearchFor(kOldRows.size());
  for (const std::string& difference : CompareRows(kOldRows, sink->Rows(search), kOldIp)) {
    ADD_FAILURE() << difference;
  }
  for (const FoundDevice& device : sink->Found()) EXPECT_EQ(device.foundBy, FoundBy::kOld);
}

TEST_F(SearchEngineTest, EachSearchFindsTheDevicesAfreshAndAHeldAnswerCountsForItsSearch) {
  ASSERT_NO_FATAL_FAILURE(StartEngine(ProtocolFamily::New));
  const int first = SearchFor(kNewRows.size());
  const int second = SearchFor(kNewRows.size());
  EXPECT_NE(first, second);
  EXPECT_EQ(sink->Rows(second).size(), kNewRows.size());
  ASSERT_TRUE(CueDevice(kCuedDeviceIp));
  const RowTexts cued = sink->WaitForDevice(second, kCuedDeviceIp, kIp, 5000);
  ASSERT_FALSE(cued.empty()) << "the held answer was not reported";
  EXPECT_EQ(cued[kIndex], std::to_wstring(kNewRows.size() + 1));
}

TEST_F(SearchEngineTest, OnvifSearchEndsByItselfAndCanBeStopped) {
  ASSERT_NO_FATAL_FAILURE(StartEngine(ProtocolFamily::New));
  const int search = engine->Search();
  engine->StartOnvifSearch(false, "admin", "admin");
  ASSERT_TRUE(sink->WaitFor([&] { return !sink->Ended().empty(); }, kOnvifEndMs));
  EXPECT_EQ(sink->Ended(), std::vector<int>{search});

  const int next = engine->Search();
  engine->StartOnvifSearch(true, "admin", "");
  engine->StopOnvifSearch();
  EXPECT_TRUE(sink->WaitFor([&] { return sink->Ended().size() == 2; }, 5000));
  EXPECT_EQ(sink->Ended(), (std::vector<int>{search, next}));
  EXPECT_FALSE(sink->WaitForDevice(next, L"10.0.0.10", kIp, kAllAnswersMs).empty())
      << "the answers of the program's own protocol still count";
}

TEST_F(SearchEngineTest, StopEndsBothReceiversAndClosesTheSockets) {
  ASSERT_NO_FATAL_FAILURE(StartEngine(ProtocolFamily::New));
  SearchFor(1);
  ASSERT_FALSE(engine->primarySockets()->Entries().empty());
  const DWORD start = ::GetTickCount();
  engine->StopReceivers();
  EXPECT_LT(::GetTickCount() - start, 2000u);
  EXPECT_TRUE(engine->receiverDone(false));
  EXPECT_TRUE(engine->receiverDone(true));
  for (const std::shared_ptr<InterfaceSockets>& list : {engine->primarySockets(), engine->extendedSockets()}) {
    for (const InterfaceSockets::EntryState& entry : list->Entries()) EXPECT_FALSE(entry.live);
  }
  engine->StopReceivers();
  EXPECT_EQ(engine->stopWorkRuns(), 1);
}

}  // namespace
}  // namespace tessaly::e2e
