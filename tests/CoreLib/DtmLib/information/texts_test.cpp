// Localised strings and the texts of item values.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "CoreLib/DtmLib/Binder.h"
#include "tests/CoreLib/DtmLib/information/InformationFixture.h"

namespace information_test {
namespace {

std::wstring Lookup(InfoDtm& dtm, const std::wstring& key) {
  com::Bstr text;
  EXPECT_EQ(dtm.GetString(com::Bstr(key).get(), text.Out()), S_OK);
  EXPECT_FALSE(text.is_null());
  return text.str();
}

TEST_F(InformationTest, GetStringAnswersTheFileTextOrTheKeyAndCachesBoth) {
  InfoDtm& dtm = EnvironmentDtm();
  struct Case {
    const wchar_t* key;
    const wchar_t* text;
    size_t warnings;  // WARN lines of the first lookup
  };
  const Case cases[] = {
      {L"GREETING", L"Hello", 0},                            // the first of two same-named entries
      {L"TWO_LINES", L"First line\nSecond line\n", 0},       // backslash-n becomes a line feed
      {L"greeting", L"greeting", 2},                         // keys are case-sensitive
      {L"MISSING_KEY", L"MISSING_KEY", 2},                   // absent: the key itself
      {L"OUTSIDE", L"OUTSIDE", 2},                           // only stringSection is looked at
      {L"GREETING\" or \"1\"=\"1", L"GREETING\" or \"1\"=\"1", 1},  // a quote never reaches the query
  };
  for (const Case& c : cases) {
    DtmLogCapture log;
    EXPECT_EQ(Lookup(dtm, c.key), c.text) << Narrow(c.key);
    EXPECT_EQ(log.At("WARN").size(), c.warnings) << Narrow(c.key);
    if (c.warnings > 0) {
      EXPECT_EQ(log.At("WARN").back(), "GetString entry " + Narrow(c.key) + " not found in localization file");
    }
    log.Clear();
    EXPECT_EQ(Lookup(dtm, c.key), c.text) << Narrow(c.key);
    EXPECT_TRUE(log.At("WARN").empty()) << "second lookup of " << Narrow(c.key) << " is answered from the cache";
  }
  DtmLogCapture log;
  EXPECT_EQ(Lookup(dtm, L""), L"");
  com::Bstr text;
  EXPECT_EQ(dtm.GetString(nullptr, text.Out()), S_OK);
  EXPECT_EQ(text.str(), L"");
  EXPECT_EQ(log.At("WARN", "CDeviceDtmBase::GetString inputString is either NULL of empty").size(), 2u);
  EXPECT_EQ(dtm.GetLocalizedString(L"GREETING"), L"Hello");
  EXPECT_EQ(dtm.GetLocalizedString(L"NOT_THERE"), L"NOT_THERE");
}

TEST_F(InformationTest, WideGetStringCachesOnlyFoundTexts) {
  InfoDtm& dtm = EnvironmentDtm();
  DtmLogCapture log;
  EXPECT_EQ(dtm.GetString(std::wstring(L"TWO_LINES")), L"First line\nSecond line\n");
  for (int i = 0; i < 2; ++i) EXPECT_EQ(dtm.GetString(std::wstring(L"ABSENT")), L"ABSENT");
  // A miss is not cached: one line per lookup.
  EXPECT_EQ(log.At("WARN", "CDeviceDtmBase::GetString entry _DomLocalization Null").size(), 2u);
  EXPECT_EQ(dtm.GetString(std::wstring(L"")), L"");
  EXPECT_EQ(log.At("WARN").size(), 3u);  // the empty key is looked up like any other
}

TEST_F(InformationTest, LookupsBeforeTheFirstLoadAnswerTheKey) {
  InfoDtm& dtm = CreateInfoDtm();
  DtmLogCapture log;
  EXPECT_EQ(dtm.GetString(std::wstring(L"GREETING")), L"GREETING");
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(Lookup(dtm, L"GREETING"), L"GREETING");
  EXPECT_EQ(log.At("WARN").size(), 1u);
}

TEST_F(InformationTest, LanguageSwitchReplacesTextsAndFallsBackTo1033) {
  InfoDtm& dtm = EnvironmentDtm();
  EXPECT_EQ(Lookup(dtm, L"GREETING"), L"Hello");
  ASSERT_EQ(dtm.LanguageIds(), (std::vector<LONG>{1033, 1031, 0}));

  VARIANT_BOOL ok = VARIANT_FALSE;
  EXPECT_EQ(dtm.SetLanguage(1031, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(dtm.GetLanguageId(), 1031);
  EXPECT_EQ(Lookup(dtm, L"GREETING"), L"Hallo");  // the cache of 1033 is gone
  EXPECT_EQ(Lookup(dtm, L"TWO_LINES"), L"TWO_LINES");  // no fallback to 1033

  {
    DtmLogCapture log;
    EXPECT_EQ(dtm.SetLanguage(3082, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(dtm.GetLanguageId(), 1033);
    EXPECT_EQ(Lookup(dtm, L"GREETING"), L"Hello");
    EXPECT_EQ(log.At("ERROR"), std::vector<std::string>{"CDeviceDtmBase::SetLanguage DTM not support language 3082. "
                                                         "loading default language strings"});
  }
  {
    // A supported language without a file: every text answers its key.
    DtmLogCapture log;
    EXPECT_EQ(dtm.SetLanguage(0, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    ASSERT_EQ(log.At("ERROR", "CDeviceDtmBase::LoadLocalizationStrings failed to load xml, path = ").size(), 1u);
    EXPECT_EQ(Lookup(dtm, L"GREETING"), L"GREETING");
    EXPECT_EQ(log.At("WARN").size(), 2u);
  }
  VARIANT_BOOL supported = VARIANT_TRUE;
  EXPECT_EQ(dtm.IsLanguageSupported(1036, &supported), S_OK);
  EXPECT_EQ(supported, VARIANT_FALSE);
  EXPECT_EQ(dtm.IsLanguageSupported(1031, &supported), S_OK);
  EXPECT_EQ(supported, VARIANT_TRUE);
}

// The instances of a process share what they read of a language file, but a
// load always answers the file as it is then.
TEST_F(InformationTest, ALanguageLoadReadsTheFileAsItIsNow) {
  const fs::path file = DataFile("Languages/1031/string.xml");
  const auto write = [&](const std::string& greeting) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << "<configuration><stringSection><string name=\"GREETING\">" << greeting
        << "</string></stringSection></configuration>";
  };
  struct Step {
    const char* greeting;  // "" keeps the fixture's file
    const wchar_t* text;
  };
  const Step steps[] = {{"", L"Hallo"}, {"", L"Hallo"}, {"Guten Tag", L"Guten Tag"}, {"<unclosed>", L"GREETING"},
                        {"Servus", L"Servus"}};
  for (const Step& step : steps) {
    if (*step.greeting != '\0') write(step.greeting);
    InfoDtm& dtm = EnvironmentDtm();
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(dtm.SetLanguage(1031, &ok), S_OK);
    EXPECT_EQ(Lookup(dtm, L"GREETING"), step.text) << step.greeting;
  }
}

TEST_F(InformationTest, SetLanguageOutsideItsStatesChangesNothing) {
  InfoDtm& dtm = EnvironmentDtm();
  for (DtmLib::DtmState state : {DtmLib::DtmStateLoaded, DtmLib::DtmStatePreparedToDelete}) {
    dtm.SetState(state);
    DtmLogCapture log;
    VARIANT_BOOL ok = VARIANT_TRUE;
    EXPECT_EQ(dtm.SetLanguage(1031, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(dtm.GetLanguageId(), 1033);
    EXPECT_EQ(log.At("ERROR"), std::vector<std::string>{"CDeviceDtmBase::SetLanguage state machine failed, current "
                                                         "state = " +
                                                         std::to_string(state)});
    EXPECT_EQ(Lookup(dtm, L"GREETING"), L"Hello");
  }
}

// ---------------------------------------------------------------------------
// Item value texts
// ---------------------------------------------------------------------------

com::Variant Text(const wchar_t* text) { return com::Variant::Str(text); }

TEST_F(InformationTest, ItemValueTextsFollowEnumerationsAndDataTypes) {
  InfoDtm& dtm = EnvironmentDtm();
  dtm.SetItem(L"mode", Text(L"1"));
  dtm.SetItem(L"write_lock", Text(L"1"));
  dtm.SetItem(L"orphan", Text(L"7"));
  dtm.SetItem(L"pv", com::Variant::R4(1.23456f));
  dtm.SetItem(L"temperature", com::Variant::R4(21.5f));
  dtm.SetItem(L"direct_format", com::Variant::R4(3.25f));
  dtm.SetItem(L"unsafe_format", com::Variant::R4(2.0f));
  dtm.SetItem(L"unknown_item", Text(L"as read"));
  struct Case {
    const wchar_t* item;
    const wchar_t* formatted;  // GetItemValue
    const wchar_t* plain;      // GetItemValueText
  };
  const Case cases[] = {
      {L"mode", L"On", L"On"},
      {L"write_lock", L"1", L"On"},                    // "Bit": the value, not the label
      {L"orphan", L"7[Undefined]", L"7[Undefined]"},   // enumeration the configuration lacks
      {L"pv", L"1.235", L"1.23456[Undefined]"},        // "Float": the number replaces the label
      {L"temperature", L"21.50", L"21.5"},              // no formatString: DEFAULT_DISPLAY_FORMAT
      {L"direct_format", L"3.2 degrees", L"3.25"},     // formatString holding a format directly
      {L"unsafe_format", L"%s%n%f", L"2"},              // not a one-real format: shown as written
      {L"unknown_item", L"as read", L"as read"},       // no definition: the value as read
  };
  for (const Case& c : cases) {
    DtmLib::FeatureTable features;
    DtmLib::StatusCode status = -1;
    EXPECT_EQ(dtm.GetItemValue(c.item, features, status), c.formatted) << Narrow(c.item);
    EXPECT_EQ(status, 0) << Narrow(c.item);
    EXPECT_EQ(dtm.GetItemValueText(c.item, features, status), c.plain) << Narrow(c.item);
  }
  DtmLib::FeatureTable features;
  DtmLib::StatusCode status = 0;
  dtm.items.erase(L"mode");
  EXPECT_EQ(dtm.GetItemValue(L"mode", features, status), L"");
  EXPECT_EQ(status, DtmLib::Status::kGeneralFailure);
  dtm.SetItem(L"mode", Text(L"0"), 0x44000000);  // a warning status still gives a text
  EXPECT_EQ(dtm.GetItemValueText(L"mode", features, status), L"Off");
  EXPECT_EQ(status, 0x44000000);
}

TEST_F(InformationTest, FloatTextsThatAreNotNumbersGiveNaN) {
  InfoDtm& dtm = EnvironmentDtm();
  DtmLib::FeatureTable features;
  DtmLib::StatusCode status = 0;
  for (const wchar_t* rendered : {L"1.#INF", L"-1.#IND", L"nan", L"NaN"}) {
    dtm.SetItem(L"temperature", Text(rendered));
    EXPECT_EQ(dtm.GetItemValue(L"temperature", features, status), L"NaN") << Narrow(rendered);
  }
  dtm.SetItem(L"temperature", com::Variant::R4(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(dtm.GetItemValue(L"temperature", features, status), L"NaN");
}

TEST_F(InformationTest, DefaultFormatKeyMissingFromTheLanguageFileComesOutAsWritten) {
  InfoDtm& dtm = EnvironmentDtm();
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(dtm.SetLanguage(1031, &ok), S_OK);  // 1031 has no DEFAULT_DISPLAY_FORMAT
  dtm.SetItem(L"temperature", com::Variant::R4(21.5f));
  DtmLib::FeatureTable features;
  DtmLib::StatusCode status = 0;
  EXPECT_EQ(dtm.GetItemValue(L"temperature", features, status), L"DEFAULT_DISPLAY_FORMAT");
}

TEST_F(InformationTest, EnumerationEntriesWithConditionsAskEachFeatureOncePerRun) {
  InfoDtm& dtm = EnvironmentDtm();
  auto resetCalls = reinterpret_cast<void (*)()>(
      DtmLib::GetCallbackFunction(platform::GetProgramFolder(), L"InformationTestExports.ResetAbsentCalls"));
  auto absentCalls = reinterpret_cast<std::int32_t (*)()>(
      DtmLib::GetCallbackFunction(platform::GetProgramFolder(), L"InformationTestExports.AbsentCalls"));
  ASSERT_NE(resetCalls, nullptr);
  ASSERT_NE(absentCalls, nullptr);
  resetCalls();

  DtmLib::FeatureTable features;
  struct Case {
    const wchar_t* value;
    const wchar_t* text;
  };
  const Case cases[] = {
      {L"2", L"2-wire"},
      {L"3", L"3-wire"},            // the ohmic entry's feature is absent
      {L"4", L"4-wire plain"},      // an unknown feature skips its entry
      {L"03", L"03[Undefined]"},    // codes compare as text
      {L"5", L"5[Undefined]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dtm.GetEnumerationString(L"Connection", c.value, features), c.text) << Narrow(c.value);
  }
  EXPECT_EQ(absentCalls(), 1);
  EXPECT_EQ(features, (DtmLib::FeatureTable{{L"IsOhmic", false}, {L"IsPresent", true}}));

  // A table that already knows the feature is trusted.
  DtmLib::FeatureTable known{{L"IsOhmic", true}};
  EXPECT_EQ(dtm.GetEnumerationString(L"Connection", L"3", known), L"3-wire ohmic");
  EXPECT_EQ(absentCalls(), 1);

  DtmLogCapture log;
  EXPECT_EQ(dtm.GetEnumerationString(L"NoSuchEnumeration", L"1", features), L"1[Undefined]");
  EXPECT_TRUE(log.At("ERROR", "CDeviceDtmBase").empty());
}

// A block's modes held as one number: a set the list names by its own code
// shows that entry's label; any other set whose every bit is one listed mode
// shows its modes' names joined by "/", the highest bit first; anything else
// (a bit no entry has, a mode whose condition is absent, no mode at all, a
// number not written as digits only) stays undefined.
TEST_F(InformationTest, SetsOfBlockModesShowTheirModesNames) {
  InfoDtm& dtm = EnvironmentDtm();
  DtmLib::FeatureTable features;
  struct Case {
    const wchar_t* value;
    const wchar_t* text;
  };
  const Case cases[] = {
      {L"16", L"Manual"},
      {L"136", L"OOS and Auto"},
      {L"144", L"Out of Service/Manual"},
      {L"152", L"Out of Service/Manual/Auto"},
      {L"24", L"Manual/Auto"},
      {L"132", L"132[Undefined]"},   // Cascade's condition is absent
      {L"130", L"130[Undefined]"},   // bit 2: no entry
      {L"0", L"0[Undefined]"},
      {L"0144", L"0144[Undefined]"},
      {L" 144", L" 144[Undefined]"},
      {L"400", L"400[Undefined]"},   // more than a block's modes hold
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dtm.GetEnumerationString(L"BlockMode", c.value, features), c.text) << Narrow(c.value);
  }
  // The same sets in another list of codes are no modes.
  EXPECT_EQ(dtm.GetEnumerationString(L"Connection", L"6", features), L"6[Undefined]");
}

TEST_F(InformationTest, UnitItemNameComesFromTheItemDefinition) {
  InfoDtm& dtm = EnvironmentDtm();
  EXPECT_EQ(dtm.GetUnitItemName(L"pv"), L"pv_unit");
  EXPECT_EQ(dtm.GetUnitItemName(L"temperature"), L"");
  EXPECT_EQ(dtm.GetUnitItemName(L"no_such_item"), L"");
}

TEST(NotANumberTextTest, RecognisesRuntimeRenderingsOfNonNumbers) {
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"1.#INF", true}, {L"-1.#QNAN", true}, {L"nan", true}, {L"NAN", true}, {L"-nan(ind)", true},
      {L"12.5", false},  {L"", false},        {L"inf", false}, {L"N/A", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(DtmLib::IsNotANumberText(text), expected) << Narrow(text);
}

}  // namespace
}  // namespace information_test
