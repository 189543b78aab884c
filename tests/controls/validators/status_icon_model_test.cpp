// The status icon's logic: picture and localised tooltip text per mode, the
// modes that fail, and how texts and modes replace each other.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "controls/common/StatusIconModel.h"

namespace {

using controls::RuntimeError;
using controls::StatusIconModel;
using controls::StatusPicture;

// A string service with a few localised entries; other keys come back as
// themselves.
class StatusIconTest : public ::testing::Test {
 protected:
  StatusIconModel MakeIcon() {
    return StatusIconModel([this](const std::wstring& key) {
      ++lookups_;
      auto found = strings_.find(key);
      return found != strings_.end() ? found->second : key;
    });
  }

  std::map<std::wstring, std::wstring> strings_{{L"Read Error", L"Lesefehler"},
                                                {L"Value Changed", L"Wert geaendert"},
                                                {L"Write Error", L"Schreibfehler"},
                                                {L"InValide Value", L"Ungueltiger Wert"},
                                                {L"DataNot Loaded", L"Daten nicht geladen"},
                                                {L"Dynamic Value", L"Dynamischer Wert"},
                                                {L"Insecure Value", L"Unsicherer Wert"}};
  int lookups_ = 0;
};

TEST_F(StatusIconTest, ModesWithResourcesShowTheirPictureAndLocalisedText) {
  struct Case {
    LONG mode;
    StatusPicture picture;
    const wchar_t* text;
  };
  const Case cases[] = {
      {101, StatusPicture::Cross, L"Lesefehler"},          {102, StatusPicture::Pen, L"Wert geaendert"},
      {103, StatusPicture::Cross, L"Schreibfehler"},       {104, StatusPicture::Exclamation, L"Ungueltiger Wert"},
      {105, StatusPicture::Question, L"Daten nicht geladen"}, {106, StatusPicture::Arrows, L"Dynamischer Wert"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    StatusIconModel icon = MakeIcon();
    icon.PutMode(c.mode);
    EXPECT_EQ(icon.Mode(), c.mode);
    EXPECT_EQ(icon.Picture(), c.picture);
    EXPECT_EQ(icon.Text(), c.text);
    EXPECT_TRUE(icon.HasTooltip());
  }
}

TEST_F(StatusIconTest, ModesWithoutResourcesKeepTheTextOrFail) {
  struct Case {
    LONG mode;
    LONG error;  // 0: none
  };
  const Case cases[] = {{1, 0}, {100, 0}, {-5, 0}, {-32768, 0}, {107, 326}, {32767, 326}, {40000, 6}, {-40000, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    StatusIconModel icon = MakeIcon();
    icon.PutMode(104);
    try {
      icon.PutMode(c.mode);
      EXPECT_EQ(c.error, 0);
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.number, c.error);
    }
    // Stored, picture gone, text and tooltip as they were.
    EXPECT_EQ(icon.Mode(), c.mode);
    EXPECT_EQ(icon.Picture(), StatusPicture::None);
    EXPECT_EQ(icon.Text(), L"Ungueltiger Wert");
    EXPECT_TRUE(icon.HasTooltip());
  }
}

TEST_F(StatusIconTest, TextsAndModesReplaceEachOther) {
  StatusIconModel icon = MakeIcon();
  EXPECT_EQ(icon.Mode(), 0);
  EXPECT_EQ(icon.Text(), L"");
  EXPECT_FALSE(icon.HasTooltip());
  EXPECT_EQ(icon.Picture(), StatusPicture::None);

  // A data control's SetMode: the mode, then its message.
  icon.PutMode(105);
  icon.PutText(L"Insecure Value");
  EXPECT_EQ(icon.Picture(), StatusPicture::Question);
  EXPECT_EQ(icon.Text(), L"Unsicherer Wert");

  // The hot state alone: pen on, then off (text stays), then cleared.
  icon.PutMode(102);
  EXPECT_EQ(icon.Text(), L"Wert geaendert");
  icon.PutMode(100);
  EXPECT_EQ(icon.Picture(), StatusPicture::None);
  EXPECT_EQ(icon.Text(), L"Wert geaendert");
  EXPECT_TRUE(icon.HasTooltip());
  icon.PutMode(0);
  EXPECT_EQ(icon.Text(), L"");
  EXPECT_FALSE(icon.HasTooltip());

  // An empty text removes the tooltip and keeps the picture, without a lookup.
  icon.PutMode(101);
  const int lookups = lookups_;
  icon.PutText(L"");
  EXPECT_EQ(lookups_, lookups);
  EXPECT_EQ(icon.Picture(), StatusPicture::Cross);
  EXPECT_FALSE(icon.HasTooltip());

  // A key without entry is shown as itself.
  icon.PutText(L"No such key");
  EXPECT_EQ(icon.Text(), L"No such key");
  EXPECT_TRUE(icon.HasTooltip());
}

TEST_F(StatusIconTest, StretchFollowsTheVisibleSettingAsTheImageIsScaled) {
  StatusIconModel icon = MakeIcon();
  EXPECT_FALSE(icon.ImageScales());
  icon.PutStretch(false);  // while visible: scaled all the same
  EXPECT_TRUE(icon.ImageScales());
  EXPECT_TRUE(icon.Stretch());
  icon.PutVisible(false);
  icon.PutStretch(true);  // while hidden: not scaled
  icon.PutVisible(true);
  EXPECT_FALSE(icon.ImageScales());
  EXPECT_FALSE(icon.Stretch());
}

}  // namespace
