// What a change's item holds after the run, and the words that tell it: the
// outcome of each write judgement, and every status word said once however
// the result's message begins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreLib/DtmLib/ChangeOutcome.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "tests/support/WriteJudgements.h"

namespace {

using namespace DtmLib;

// How often `word` stands in `text`.
std::size_t Count(const std::wstring& text, const std::wstring& word) {
  std::size_t count = 0;
  // The search goes on behind the whole match, so overlapping matches count once: "aa" stands once
  // in "aaa". The word must not be empty, or the position would never advance.
  for (std::size_t at = text.find(word); at != std::wstring::npos; at = text.find(word, at + word.size())) ++count;
  return count;
}

TEST(ChangeOutcomeTest, EveryJudgedWriteIsToldByWhatTheDeviceHolds) {
  struct Case {
    StatusCode status;
    ItemOutcome outcome;
  };
  // The statuses written out here are joined by the rows of the shared judgement tables, so a row
  // added there is checked here without a change to this test.
  std::vector<Case> cases = {
      {Status::kPutBack, ItemOutcome::kAsFound},
      {Status::kGroupNotSent, ItemOutcome::kAsFound},
      {Status::kValueRefused, ItemOutcome::kAsFound},
      {Status::kNotPutBack, ItemOutcome::kLeftChanged},
      // A status no one knows yet that is neither written nor kept: changed.
      {Status::Make(0x80000040u), ItemOutcome::kLeftChanged},
  };
  for (const write_judgements::WriteJudgement& row : write_judgements::kWriteJudgements)
    cases.push_back({row.status, row.written ? ItemOutcome::kAsChosen : ItemOutcome::kAsFound});
  // A write in this table counts as changed whatever its status, unlike the rows above, where the
  // written flag decides between as chosen and as found.
  for (const write_judgements::WriteJudgement& row : write_judgements::kUnansweredWrites)
    cases.push_back({row.status, ItemOutcome::kLeftChanged});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << static_cast<std::uint32_t>(c.status));
    EXPECT_EQ(OutcomeOf(c.status), c.outcome);
  }
}

TEST(ChangeOutcomeTest, TheStatusWordIsSaidOnceThenTheReason) {
  struct Case {
    StatusCode status;
    std::wstring message;
    std::wstring text;
  };
  // The cases cover a message that already opens with its status word and is kept, one whose
  // opening "written, then" is dropped, ones that get the word and a colon put in front, and empty
  // messages, where the word stands alone without a colon.
  const Case cases[] = {
      {Status::kGroupNotSent, L"not sent: the device refused Tag desc (value out of range)",
       L"not sent: the device refused Tag desc (value out of range)"},
      {Status::kPutBack, L"written, then put back as the device held it: the device refused Tag desc",
       L"put back as the device held it: the device refused Tag desc"},
      {Status::kNotPutBack,
       L"written, and not put back as the device held it (the device refused it): the device holds the value "
       L"written, while the device refused Tag desc",
       L"left changed: written, and not put back as the device held it (the device refused it): the device holds "
       L"the value written, while the device refused Tag desc"},
      {Status::Make(0x80000064u), L"value out of range", L"refused by the device: value out of range"},
      {Status::kWriteConversionFailed, L"", L"not sent"},
      {Status::kSuccess, L"", L"written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.message.begin(), c.message.end()));
    const std::wstring text = OutcomeText(c.status, c.message);
    EXPECT_EQ(text, c.text);
    // Each text is held against the words of all outcomes, not just its own, so the bound is at
    // most one rather than exactly one.
    for (const std::wstring& word : OutcomeWords()) EXPECT_LE(Count(text, word), 1u);
  }
}

TEST(ChangeOutcomeTest, ABlockIsNamedByItsBlockOnlyWhereTheLanguageNamesIt) {
  // Stands in for the language lookup: a key without a text comes back as itself, which must count
  // as no name. The key asked for is the target with "_block_label" behind it, and the blanks
  // around the text are expected to be trimmed.
  const auto text = [](const std::wstring& key) {
    return key == L"tb1_mode_blk_target_block_label" ? std::wstring(L" the sensor transducer block ") : key;
  };
  EXPECT_EQ(BlockNameOfTarget(text, L"tb1_mode_blk_target"), L"the sensor transducer block");
  EXPECT_EQ(BlockNameOfTarget(text, L"rb_write_lock"), L"");
  EXPECT_EQ(BlockNameOfTarget([](const std::wstring&) { return std::wstring(); }, L"tb1_mode_blk_target"), L"");
}

}  // namespace
