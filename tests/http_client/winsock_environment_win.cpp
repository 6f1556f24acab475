// Winsock 2.2 is up for the whole test program, as the application object
// keeps it up for the whole run.
#include <winsock2.h>

#include <gtest/gtest.h>

namespace {
class WinsockEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
  }
  void TearDown() override { ::WSACleanup(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WinsockEnvironment);
}  // namespace
