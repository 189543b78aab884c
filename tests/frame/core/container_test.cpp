// The frame's container and event sink: the configured answers to lock,
// unlock and save requests, the lock table and the queue of save requests,
// and every DTM event recorded as it came.
#include <gtest/gtest.h>

#include <functional>

#include "frame/core/FrameContainer.h"
#include "frame/core/ScriptedUser.h"

namespace {

using frame::Answer;
using frame::FrameContainer;
using frame::FrameEventKind;

// Each row gets a fresh container, since locks, queued saves and recorded events would otherwise
// carry over. The three calls run in a fixed order because each check builds on the state the one
// before left: lock, then unlock, then save.
TEST(FrameContainerTest, AnswersFollowTheSettingsAndKeepTheLockTable) {
  struct Case {
    frame::ContainerAnswers answers;
    bool lockAnswer, lockedAfterLock, unlockAnswer, lockedAfterUnlock, saveAnswer;
  };
  // Columns are the answers to lock, unlock and save, then the expected results. In the third row
  // the lock is granted and the unlock refused, so the data set is still locked afterwards. In the
  // second the lock was refused, yet the unlock request is still granted: the answer follows the
  // setting, not the lock table.
  const Case cases[] = {
      {{Answer::Grant, Answer::Grant, Answer::Grant}, true, true, true, false, true},
      {{Answer::Refuse, Answer::Grant, Answer::Grant}, false, false, true, false, true},
      {{Answer::Grant, Answer::Refuse, Answer::Grant}, true, true, false, true, true},
      {{Answer::Grant, Answer::Grant, Answer::Refuse}, true, true, true, false, false},
  };
  for (const Case& c : cases) {
    auto container = com::MakeObject<FrameContainer>(L"/schemas");
    container->SetAnswers(c.answers);
    com::Bstr tag(L"TT-1");
    // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a call that returned S_OK without
    // writing its answer would fail the check below. It is set again before each request for the
    // same reason.
    VARIANT_BOOL answer = 7;
    ASSERT_EQ(container->LockDataSet(tag.get(), &answer), S_OK);
    EXPECT_EQ(answer, c.lockAnswer ? VARIANT_TRUE : VARIANT_FALSE);
    EXPECT_EQ(container->IsDataSetLocked(L"TT-1"), c.lockedAfterLock);
    // A lock belongs to one tag; granting TT-1 must not make other data sets look locked.
    EXPECT_FALSE(container->IsDataSetLocked(L"TT-2"));
    answer = 7;
    ASSERT_EQ(container->UnlockDataSet(tag.get(), &answer), S_OK);
    EXPECT_EQ(answer, c.unlockAnswer ? VARIANT_TRUE : VARIANT_FALSE);
    EXPECT_EQ(container->IsDataSetLocked(L"TT-1"), c.lockedAfterUnlock);
    answer = 7;
    ASSERT_EQ(container->SaveRequest(tag.get(), &answer), S_OK);
    EXPECT_EQ(answer, c.saveAnswer ? VARIANT_TRUE : VARIANT_FALSE);
    // Only a granted save is queued. A refused one leaves the queue empty, though it is still
    // recorded as an event.
    EXPECT_EQ(container->TakeSaveRequests(), c.saveAnswer ? std::vector<std::wstring>{L"TT-1"} : std::vector<std::wstring>{});

    // Each request is recorded with the answer given.
    const auto events = container->Events().Events();
    // Exactly three: the lock queries and TakeSaveRequests add no events of their own. The size is
    // asserted first because the lines below index into the result.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, FrameEventKind::LockDataSet);
    EXPECT_EQ(events[0].flag, c.lockAnswer);
    EXPECT_EQ(events[1].kind, FrameEventKind::UnlockDataSet);
    EXPECT_EQ(events[1].flag, c.unlockAnswer);
    EXPECT_EQ(events[2].kind, FrameEventKind::SaveRequest);
    EXPECT_EQ(events[2].flag, c.saveAnswer);
    EXPECT_EQ(events[2].source, L"TT-1");
  }
}

TEST(FrameContainerTest, SaveRequestsQueueEachTagOnceUntilTaken) {
  auto container = com::MakeObject<FrameContainer>(L"/schemas");
  VARIANT_BOOL answer = VARIANT_FALSE;
  // No answers are set here, so this relies on the container granting saves by default. The second
  // B joins the entry already waiting, which leaves B, A in the order of first request.
  for (const wchar_t* tag : {L"B", L"A", L"B"}) container->SaveRequest(com::Bstr(tag).get(), &answer);
  EXPECT_EQ(container->TakeSaveRequests(), (std::vector<std::wstring>{L"B", L"A"}));
  // Taking the requests also empties the queue, so a save is not handed out twice.
  EXPECT_TRUE(container->TakeSaveRequests().empty());
}

TEST(FrameContainerTest, SchemaPathAndNullOutArguments) {
  auto container = com::MakeObject<FrameContainer>(L"/data/schemas");
  BSTR path = nullptr;
  ASSERT_EQ(container->GetXmlSchemaPath(&path), S_OK);
  EXPECT_EQ(com::BstrToWString(path), L"/data/schemas");
  // The caller owns the returned BSTR and frees it once its text has been copied.
  SysFreeString(path);
  com::Bstr tag(L"T");
  EXPECT_EQ(container->GetXmlSchemaPath(nullptr), E_POINTER);
  EXPECT_EQ(container->LockDataSet(tag.get(), nullptr), E_POINTER);
  EXPECT_EQ(container->UnlockDataSet(tag.get(), nullptr), E_POINTER);
  EXPECT_EQ(container->SaveRequest(tag.get(), nullptr), E_POINTER);
  // A call rejected for its null out argument leaves no event behind, and asking for the schema
  // path is not recorded either.
  EXPECT_TRUE(container->Events().Events().empty());
  // The container is reachable as the FDT interfaces a DTM queries.
  IFdtContainer* asContainer = container.get();
  EXPECT_TRUE(com::ComPtr<IFdtContainer>(asContainer).As<IDtmEvents>());
}

TEST(FrameContainerTest, EveryDtmEventIsRecordedWithItsArguments) {
  auto container = com::MakeObject<FrameContainer>(L"");
  std::vector<frame::FrameEvent> observed;
  // The observer is told of each event as it is added, in parallel with the log, so both lists are
  // compared with the table below.
  container->Events().SetObserver([&](const frame::FrameEvent& e) { observed.push_back(e); });
  com::Bstr tag(L"TT-7"), text(L"text"), invoke(L"{1-2}");
  struct Case {
    std::function<HRESULT()> call;
    FrameEventKind kind;
    std::wstring source, text;
    int number;
    bool flag;
  };
  // The rows only store the calls; nothing runs until the loop below, so row i produces event i.
  // Null strings, as in the second OnProgress row and the last row, are recorded as empty text.
  // Arguments an event does not have stay at 0, false or empty.
  const Case cases[] = {
      {[&] { return container->OnParameterChanged(tag.get(), text.get()); }, FrameEventKind::ParameterChanged, L"TT-7", L"text", 0, false},
      {[&] { return container->OnErrorMessage(tag.get(), text.get()); }, FrameEventKind::ErrorMessage, L"TT-7", L"text", 0, false},
      {[&] { return container->OnProgress(tag.get(), text.get(), 42, VARIANT_TRUE); }, FrameEventKind::Progress, L"TT-7", L"text", 42, true},
      {[&] { return container->OnProgress(tag.get(), nullptr, 100, VARIANT_FALSE); }, FrameEventKind::Progress, L"TT-7", L"", 100, false},
      {[&] { return container->OnUploadFinished(invoke.get(), VARIANT_TRUE); }, FrameEventKind::UploadFinished, L"{1-2}", L"", 0, true},
      {[&] { return container->OnDownloadFinished(invoke.get(), VARIANT_FALSE); }, FrameEventKind::DownloadFinished, L"{1-2}", L"", 0, false},
      {[&] { return container->OnFunctionChanged(tag.get()); }, FrameEventKind::FunctionChanged, L"TT-7", L"", 0, false},
      {[&] { return container->OnOnlineStateChanged(tag.get(), VARIANT_TRUE); }, FrameEventKind::OnlineStateChanged, L"TT-7", L"", 0, true},
      {[&] { return container->OnApplicationClosed(invoke.get()); }, FrameEventKind::ApplicationClosed, L"{1-2}", L"", 0, false},
      {[&] { return container->OnInvokedFunctionFinished(invoke.get(), VARIANT_TRUE); }, FrameEventKind::InvokedFunctionFinished, L"{1-2}", L"", 0, true},
      {[&] { return container->OnPreparedToRelease(tag.get()); }, FrameEventKind::PreparedToRelease, L"TT-7", L"", 0, false},
      {[&] { return container->OnPreparedToReleaseCommunication(nullptr); }, FrameEventKind::PreparedToReleaseCommunication, L"", L"", 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), S_OK);
  const auto events = container->Events().Events();
  // Both sizes must match before the loop indexes the lists by row number.
  ASSERT_EQ(events.size(), std::size(cases));
  ASSERT_EQ(observed.size(), std::size(cases));
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(frame::FrameEventName(cases[i].kind));
    EXPECT_EQ(events[i].kind, cases[i].kind);
    EXPECT_EQ(events[i].source, cases[i].source);
    EXPECT_EQ(events[i].text, cases[i].text);
    EXPECT_EQ(events[i].number, cases[i].number);
    EXPECT_EQ(events[i].flag, cases[i].flag);
    EXPECT_EQ(observed[i].kind, cases[i].kind);
  }
  // Two rows report progress for TT-7, at 42 and at 100 percent. The count needs both kind and
  // source to match.
  EXPECT_EQ(container->Events().Count(FrameEventKind::Progress, L"TT-7"), 2u);
  EXPECT_EQ(container->Events().Count(FrameEventKind::Progress, L"other"), 0u);
  EXPECT_EQ(frame::DescribeFrameEvent(events[2]), "OnProgress TT-7: 42% text (shown)");
}

// A frame that runs all day keeps only its latest events, by number and by
// the size of their texts, while a wait for what arrives after a mark still
// sees each new event once the log is full.
TEST(FrameContainerTest, TheEventLogKeepsTheLatestAndMarksSeeNewEventsWhenFull) {
  frame::FrameEventLog log;
  // With 50 events more than the log holds, texts 0 to 49 are dropped and 50 becomes the oldest
  // kept.
  for (std::size_t i = 0; i < frame::FrameEventLog::kMaxEvents + 50; ++i)
    log.Add({FrameEventKind::OnlineStateChanged, L"TT-1", std::to_wstring(i), 0, i % 2 == 0});
  auto kept = log.Events();
  ASSERT_EQ(kept.size(), frame::FrameEventLog::kMaxEvents);
  EXPECT_EQ(kept.front().text, L"50");
  EXPECT_EQ(kept.back().text, std::to_wstring(frame::FrameEventLog::kMaxEvents + 49));

  // Full: a new event of the same kind and source replaces an old one, so a
  // count taken before and after stays the same; the mark still sees it.
  const std::size_t before = log.Count(FrameEventKind::OnlineStateChanged, L"TT-1");
  const std::uint64_t mark = log.Mark();
  EXPECT_EQ(log.CountSince(mark, FrameEventKind::OnlineStateChanged, L"TT-1"), 0u);
  log.Add({FrameEventKind::OnlineStateChanged, L"TT-1", L"new", 0, true});
  log.Add({FrameEventKind::ErrorMessage, L"TT-2", L"message", 0, false});
  // The two additions push out the two oldest events, both of this kind and source, and only one
  // of the additions is of that kind: minus two plus one gives before - 1.
  EXPECT_EQ(log.Count(FrameEventKind::OnlineStateChanged, L"TT-1"), before - 1);
  EXPECT_EQ(log.CountSince(mark, FrameEventKind::OnlineStateChanged, L"TT-1"), 1u);
  EXPECT_EQ(log.CountSince(mark, FrameEventKind::OnlineStateChanged, L"TT-2"), 0u);
  const auto since = log.Since(mark, FrameEventKind::ErrorMessage);
  ASSERT_EQ(since.size(), 1u);
  EXPECT_EQ(since.front().text, L"message");

  // Large texts: the newest kMinKept stay, the older ones go once the texts
  // pass the byte bound.
  const std::wstring large(frame::FrameEventLog::kMaxTextBytes / sizeof(wchar_t) / 10, L'x');
  // Each text takes about a tenth of the byte bound, so the bound alone would keep about ten. The
  // texts are identical, so the number tells the events apart: after kMinKept + 5 additions, 0 to
  // 4 are gone and 5 is the oldest.
  for (std::size_t i = 0; i < frame::FrameEventLog::kMinKept + 5; ++i)
    log.Add({FrameEventKind::ReadResponse, L"{read}", large, static_cast<int>(i), true});
  kept = log.Events();
  EXPECT_EQ(kept.size(), frame::FrameEventLog::kMinKept);
  EXPECT_EQ(kept.front().number, 5);
  // A mark does not hold events back from being dropped: the message added after it has been
  // pushed out by the large texts.
  EXPECT_EQ(log.Since(mark, FrameEventKind::ErrorMessage).size(), 0u);

  // Cleared, the numbers go on: an earlier mark sees what comes next.
  log.Clear();
  EXPECT_TRUE(log.Events().empty());
  log.Add({FrameEventKind::OnlineStateChanged, L"TT-1", L"", 0, false});
  // If numbering restarted on Clear, this event would fall at or below the old mark and a waiting
  // caller would miss it.
  EXPECT_EQ(log.CountSince(mark, FrameEventKind::OnlineStateChanged, L"TT-1"), 1u);
  EXPECT_GT(log.Mark(), mark);
}

TEST(ScriptedUserTest, ScriptLinesAnswerInOrderAndTheRestTakeTheDefault) {
  frame::ScriptedUser user;
  user.Script(L"Abort method", L"buttonYes");
  ASSERT_TRUE(user.ScriptFromText(L"*=buttonNo"));
  // A line without an equals sign, or with nothing before it, is refused and adds nothing to the
  // script; the pending count of 0 at the end depends on that.
  EXPECT_FALSE(user.ScriptFromText(L"no button"));
  EXPECT_FALSE(user.ScriptFromText(L"=buttonNo"));
  // A button name is not checked when the line is added, because the buttons are known only once a
  // dialog is asked.
  user.Script(L"force close", L"buttonMaybe");

  // The default is buttonYes while the cautious choice is buttonNo, so the answers below show
  // which of the two fallbacks was used.
  auto ask = [&](std::wstring title, std::wstring message) {
    return user.Answer({L"T", L"messageQuestion", std::move(title), std::move(message), {L"buttonYes", L"buttonNo"},
                        L"buttonYes"});
  };
  EXPECT_EQ(ask(L"Other", L"Anything"), L"buttonNo");  // "*" is the first fitting line
  EXPECT_EQ(ask(L"Abort method execution", L"?"), L"buttonYes");  // title match
  // The third line matches the message but names a button not offered: the
  // most cautious button, and the line is kept as a mistake of the script.
  EXPECT_EQ(ask(L"Abort", L"Do you want to force close the method?"), L"buttonNo");
  // Nothing left: the default.
  EXPECT_EQ(ask(L"Abort method execution", L"?"), L"buttonYes");
  // Each line is spent by the dialog it fits, including the one whose button was not offered.
  EXPECT_EQ(user.PendingScripts(), 0u);

  const auto history = user.History();
  ASSERT_EQ(history.size(), 4u);
  EXPECT_TRUE(history[0].scripted);
  EXPECT_TRUE(history[1].scripted);
  // The misfit counts as unscripted, since the answer given did not come from the line.
  EXPECT_FALSE(history[2].scripted);
  EXPECT_FALSE(history[3].scripted);
  EXPECT_EQ(history[2].request.message, L"Do you want to force close the method?");
  const auto misfits = user.TakeMisfits();
  ASSERT_EQ(misfits.size(), 1u);
  EXPECT_EQ(frame::ScriptedUser::DescribeMisfit(misfits[0]),
            "the answer force close=buttonMaybe names no button of the dialog \"Abort\"; its buttons are buttonYes, "
            "buttonNo (it got buttonNo)");
  EXPECT_TRUE(user.TakeMisfits().empty()) << "each is reported once";
}

}  // namespace
