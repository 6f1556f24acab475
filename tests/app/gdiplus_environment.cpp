// GDI+ is up for the whole test program, as the application object keeps it
// up for the whole run, so skin buttons load and shape their images.
#include <gtest/gtest.h>

#include "framework/gdiplus_include.h"

namespace {
class GdiplusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token_, &input, nullptr);
  }
  void TearDown() override { Gdiplus::GdiplusShutdown(token_); }

 private:
  ULONG_PTR token_ = 0;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);
}  // namespace
