// What the main window shows after a search, checked on a screenshot in both
// modes: the background bitmap is drawn (the dark top band over the light
// body), each skin button is as large as one frame of its image, and the
// labels are black on the light brush. With TESSALY_E2E_SCREENSHOTS set to
// a folder (a Linux path), the pictures are saved there as main-old.png and
// main-new.png.
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "tests/e2e/discovery_network.h"
#include "tests/e2e/driver/screenshot_win.h"
#include "tests/e2e/e2e_fixture_win.h"

namespace tessaly::e2e {
namespace {

constexpr COLORREF kBand = RGB(30, 41, 59);
constexpr COLORREF kBody = RGB(248, 248, 248);
constexpr DWORD kPaintTimeoutMs = 10000;
constexpr DWORD kSettleMs = 300;
constexpr DWORD kQuietMs = 500;

// Width and height from a PNG file's header; zero when unreadable.
SIZE PngSize(const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  unsigned char header[24] = {};
  if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return SIZE{0, 0};
  auto be32 = [&](int at) {
    return static_cast<LONG>((header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3]);
  };
  return SIZE{be32(16), be32(20)};
}

constexpr int kGreyTolerance = 8;

bool IsDark(COLORREF c) { return GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96; }

struct ModeCase {
  const char* name;
  std::optional<std::string> accountIni;
  int rows;  // listed once the search is over
  std::vector<UINT> skinButtons;  // visible in this mode
  const wchar_t* file;
};

class ScreenshotTest : public E2eTest, public ::testing::WithParamInterface<ModeCase> {
 protected:
  // Client rectangle of the main window within the picture.
  RECT ClientInPicture() const {
    RECT client{};
    ::GetClientRect(window->handle(), &client);
    POINT origin{0, 0};
    ::ClientToScreen(window->handle(), &origin);
    RECT frame{};
    ::GetWindowRect(window->handle(), &frame);
    ::OffsetRect(&client, origin.x - frame.left, origin.y - frame.top);
    return client;
  }
  RECT ControlInPicture(UINT id) const {
    RECT rect = window->ScreenRect(id);
    RECT frame{};
    ::GetWindowRect(window->handle(), &frame);
    ::OffsetRect(&rect, -frame.left, -frame.top);
    return rect;
  }
};

TEST_P(ScreenshotTest, MainWindowDrawsItsSkin) {
  const ModeCase& mode = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(mode.accountIni));
  // With the devices of a search listed, as a user sees it.
  PressSearch();
  ASSERT_TRUE(WaitForRows(mode.rows));
  ASSERT_TRUE(WaitForSearchEnd());
  WaitForQuietList(kQuietMs);
  Picture picture;
  const RECT client = [&] {
    RECT r{};
    ::GetClientRect(window->handle(), &r);
    return r;
  }();
  const RECT area = ClientInPicture();
  // The window and its controls paint after it shows: wait until the band
  // is there and two pictures a moment apart are the same.
  ASSERT_TRUE(CaptureSettled(window->handle(), kPaintTimeoutMs, kSettleMs, picture, [&](const Picture& p) {
    return p.At(area.left + client.right * 85 / 100, area.top + 8) == kBand;
  })) << "the window did not finish painting";
  const std::wstring folder = ScreenshotFolder();
  if (!folder.empty()) {
    EXPECT_TRUE(SavePng(picture, folder + mode.file));
  }

  // The dark band on top, the accent line under it, the light body below
  // (between the list and the detail fields, where no control sits).
  EXPECT_EQ(picture.At(area.left + client.right * 70 / 100, area.top + client.bottom * 2 / 100), kBand);
  const RECT list = ControlInPicture(IDC_LIST_DEVICES);
  const RECT label = ControlInPicture(IDC_LABEL_IP);
  EXPECT_EQ(picture.At((list.right + label.left) / 2, (list.top + list.bottom) / 2), kBody);

  // Each skin button is one frame of its image: a quarter of the width.
  const struct {
    UINT id;
    const wchar_t* image;
  } skins[] = {{IDC_SEARCH, L"search.png"},     {IDC_CLOSE, L"close.png"},       {IDC_MINIMIZE, L"minimize.png"},
               {IDC_NEW, L"new_old.png"},       {IDC_TAB_MODIFY, L"Tip.png"},    {IDC_TAB_UPGRADE, L"Tip1.png"},
               {IDC_MODIFY_IP, L"modify.png"},  {IDC_OLD_MODIFY, L"modify_old.png"}};
  for (UINT id : mode.skinButtons) {
    for (const auto& skin : skins) {
      if (skin.id != id) continue;
      SCOPED_TRACE(std::string(skin.image, skin.image + wcslen(skin.image)));
      const SIZE image = PngSize(workspace.FilePath(L"Skin\\") + skin.image);
      ASSERT_GT(image.cx, 0);
      const RECT rect = window->ScreenRect(id);
      EXPECT_TRUE(window->Visible(id));
      EXPECT_EQ(rect.right - rect.left, image.cx / 4);
      EXPECT_EQ(rect.bottom - rect.top, image.cy);
    }
  }

  // The IP label: dark text on the light brush. Every pixel is a grey
  // between the text's black and the brush (smoothing), the brush is the
  // most common colour, and some pixels are dark.
  int dark = 0;
  int body = 0;
  int coloured = 0;
  for (int y = label.top; y < label.bottom; ++y) {
    for (int x = label.left; x < label.right; ++x) {
      const COLORREF c = picture.At(x, y);
      const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
      if (c == kBody) ++body;
      if (IsDark(c)) ++dark;
      if (std::abs(r - g) > kGreyTolerance || std::abs(g - b) > kGreyTolerance || r > GetRValue(kBody)) ++coloured;
    }
  }
  const int pixels = (label.right - label.left) * (label.bottom - label.top);
  EXPECT_GT(dark, 10) << "no text in the IP label";
  EXPECT_GT(body * 2, pixels) << "the label is not on the light brush";
  EXPECT_EQ(coloured, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ScreenshotTest,
    ::testing::Values(ModeCase{"Old", std::nullopt, static_cast<int>(kOldRows.size()),
                               {IDC_SEARCH, IDC_CLOSE, IDC_MINIMIZE, IDC_NEW, IDC_MODIFY_IP, IDC_OLD_MODIFY},
                               L"main-old.png"},
                      ModeCase{"New", kNewModeIni, static_cast<int>(kNewRows.size()),
                               {IDC_SEARCH, IDC_CLOSE, IDC_MINIMIZE, IDC_NEW, IDC_MODIFY_IP, IDC_TAB_MODIFY,
                                IDC_TAB_UPGRADE},
                               L"main-new.png"}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaly::e2e
