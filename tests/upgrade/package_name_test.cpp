// The KEL path's package-name check.
#include <gtest/gtest.h>

#include "upgrade/package_name.h"

namespace tessaly {
namespace {

TEST(FileBaseName, DropsFolderAndLastExtension) {
  EXPECT_EQ(FileBaseName(L"C:\\fw\\ABC_V2_x.bin"), L"ABC_V2_x");
  EXPECT_EQ(FileBaseName(L"/tmp/ABC_V2_x.tar.gz"), L"ABC_V2_x.tar");
  EXPECT_EQ(FileBaseName(L"ABC_V2_x.bin"), L"ABC_V2_x");
  EXPECT_EQ(FileBaseName(L"C:\\fw\\package"), L"package");
  // A "." in a folder name is not the name's extension.
  EXPECT_EQ(FileBaseName(L"C:\\v1.2\\package"), L"package");
  EXPECT_EQ(FileBaseName(L"C:\\a/b\\c.d"), L"c");
  EXPECT_EQ(FileBaseName(L"C:\\fw\\"), L"");
  EXPECT_EQ(FileBaseName(L".hidden"), L"");
}

TEST(PackageFitsFirmware, ModelAndVersionAgainstTheFirmwareText) {
  struct Case {
    const wchar_t* path;
    const wchar_t* firmware;
    bool fits;
  } cases[] = {
      {L"C:\\ABC_V2_x.bin", L"V2.1+ABC", true},
      {L"C:\\ABC_V2_x.bin", L"V3+ABC", false},
      {L"C:\\ABC_V2_x.bin", L"V2.1+ABCD", true},  // the firmware model starts with the model
      {L"C:\\ABC_V2_x.bin", L"V2.1+AB", false},
      {L"C:\\abc_V2_x.bin", L"V2.1+ABC", false},  // case-sensitive
      {L"C:\\ABC_V2_x.bin", L"V2", false},        // no "+": the whole text is the model
      {L"C:\\V2_V2_x.bin", L"V2.1", true},
      {L"C:\\nounderscore.bin", L"anything", true},  // empty model and version
      {L"C:\\nounderscore.bin", L"", true},
      {L"C:\\ABC_V2.bin", L"V2.1+ABC", true},  // no second "_": the version is empty
      {L"C:\\_V2_x.bin", L"V2.9+ZZZ", true},   // empty model fits every firmware model
      {L"C:\\ABC_V2_x.bin", L"V", false},      // firmware shorter than the version
  };
  for (const Case& c : cases) EXPECT_EQ(PackageFitsFirmware(c.path, c.firmware), c.fits) << c.path << " " << c.firmware;
}

}  // namespace
}  // namespace tessaly
