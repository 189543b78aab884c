// Handling the results of a write when the page goes meanwhile: a warning
// box and a post-write action both pump messages, and the page's window may
// be gone when they return.
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Gui/WriteFromPages.h"
#include "tests/CoreLib/DtmLib/pages/PageFixture.h"

namespace page_test {
namespace {

// A page with the write side, its dialog hosting the test's controls.
class WritingPage : public CDialog, public DtmLib::DtmUIWriteBase {
 public:
  ~WritingPage() override {
    if (m_hWnd != nullptr) CDialog::DestroyWindow();
  }
  void StartSubscription() override {}
  void StopSubscription() override {}
  std::map<int, com::ComPtr<FakePageControl>> places;

 protected:
  IUnknown* GetWindowControl(HWND window) override {
    auto place = places.find(::GetDlgCtrlID(window));
    return place == places.end() ? nullptr : static_cast<IDtmControl*>(place->second.get());
  }
};

TEST_F(PageTest, AWriteResultTouchesNoControlOnceThePageWentDuringABoxOrAnAction) {
  auto hook = reinterpret_cast<std::function<void()>* (*)()>(
      DtmLib::GetCallbackFunction(platform::GetProgramFolder(), L"PageTestExports.PageTestPostWriteHook"));
  ASSERT_NE(hook, nullptr);
  struct Case {
    const char* pumping;
    DtmLib::StatusCode status;  // of the first result (damping)
    bool inBox;                 // the page goes in the warning box, else in the post-write action
  };
  const Case cases[] = {
      {"warning box", static_cast<DtmLib::StatusCode>(0x04000010u), true},
      {"post-write action", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pumping);
    WritingPage page;
    page._ConfigurationHelper = &helper_;
    page._DtmGui = &gui_;
    page._UserLevel = L"maintenance";
    page._ScreenDefinition = helper_.GetScreenDefinition(L"Overview");
    page.SetGenericDtm(dtm_.get());
    auto damping = FakePageControl::Make(L"damping", FakePageControl::kDataControl);
    auto tag = FakePageControl::Make(L"tag_desc", FakePageControl::kDataControl);
    page.places[kFirstPlace] = damping;
    page.places[kFirstPlace + 1] = tag;
    ASSERT_TRUE(page.Create(kPageTemplate, nullptr));
    page._WndHandle = page.m_hWnd;
    page.InitializeScreenSubscription();
    ASSERT_EQ(page._DataControls.size(), 2u);
    damping->hot = VARIANT_TRUE;
    tag->hot = VARIANT_TRUE;
    gui_.dialogs.clear();
    auto closePage = [&page] { page.DestroyWindow(); };
    if (c.inBox) {
      gui_.onDialog = closePage;
    } else {
      *hook() = closePage;
    }
    DtmLib::ItemResultCollection results;
    results.Add(DtmLib::ItemResult(L"damping", c.status));
    results.Add(DtmLib::ItemResult(L"tag_desc", DtmLib::Status::kGeneralFailure));
    damping->calls.clear();
    tag->calls.clear();
    page.ProcessWriteResult(results);
    gui_.onDialog = nullptr;
    *hook() = nullptr;

    EXPECT_FALSE(::IsWindow(page._WndHandle));
    // Nothing after the pumping call: no audit of the value (its hot mark
    // stays), nothing for the next result, no failure box.
    EXPECT_EQ(damping->Count(L"put_Hot"), 0);
    EXPECT_EQ(tag->Count(L"SetMode"), 0);
    EXPECT_EQ(gui_.dialogs.size(), c.inBox ? 1u : 0u);
  }
}

// A failed value that no control of the page shows: the log names it; the
// failure box is shown only while the page is open.
TEST_F(PageTest, AFailedValueWithoutAControlShowsNoBoxOnceThePageClosed) {
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "page closed" : "page open");
    WritingPage page;
    page._ConfigurationHelper = &helper_;
    page._DtmGui = &gui_;
    page._UserLevel = L"maintenance";
    page._ScreenDefinition = helper_.GetScreenDefinition(L"Overview");
    page.SetGenericDtm(dtm_.get());
    ASSERT_TRUE(page.Create(kPageTemplate, nullptr));
    page._WndHandle = page.m_hWnd;
    page.InitializeScreenSubscription();
    if (closed) page.DestroyWindow();
    gui_.dialogs.clear();
    DtmLogCapture log;
    DtmLib::ItemResultCollection results;
    results.Add(DtmLib::ItemResult(L"checksum_of_block", DtmLib::Status::kGeneralFailure));
    page.ProcessWriteResult(results);
    EXPECT_EQ(log.At("ERROR", "DtmUIBase::ProcessWriteResult write failed for an item the page does not show").size(),
              1u);
    EXPECT_EQ(gui_.dialogs.size(), closed ? 0u : 1u);
  }
}

// The DTM object's value check as a test sets it: the call's result, the
// verdict and the records of refused values.
class JudgingDtm : public FakePageDtm {
 public:
  using FakePageDtm::FakePageDtm;
  HRESULT call = S_OK;
  VARIANT_BOOL verdict = VARIANT_TRUE;
  bool leaveVerdict = false;  // the call sets no verdict
  std::vector<std::wstring> refused;
  int asked = 0;
  HRESULT ValidateChange(SAFEARRAY*, SAFEARRAY** answer, VARIANT_BOOL* ok) override {
    ++asked;
    if (answer != nullptr) *answer = nullptr;
    if (!leaveVerdict && ok != nullptr) *ok = verdict;
    if (!refused.empty() && answer != nullptr) {
      DtmLib::ItemResultCollection records;
      for (const std::wstring& name : refused)
        records.Add(DtmLib::ItemResult(name, DtmLib::Status::kValueRefused, com::Bstr(L"refused here").get()));
      com::ComPtr<IRecordInfo> record;
      provider->GetRecordInfo(com::Bstr(L"DataItemResult").get(), record.Out());
      *answer = DtmLib::ItemResultCollection::ToSafeArray(records, record.get());
    }
    return call;
  }
};

// A page's write fails closed: a change reaches the device only when the
// DTM object's check ran and took it, one value as well as several, on an
// Apply and on a page's own write; otherwise nothing is written and each
// value's result says it was refused.
TEST_F(PageTest, AChangeReachesTheDeviceOnlyWhenTheCheckRanAndTookIt) {
  struct Case {
    const char* name;
    HRESULT call;
    VARIANT_BOOL verdict;
    bool leaveVerdict;
    std::vector<std::wstring> refused;
    bool written;
  };
  const Case cases[] = {
      {"taken", S_OK, VARIANT_TRUE, false, {}, true},
      {"the check is not offered", E_NOTIMPL, VARIANT_TRUE, true, {}, false},
      {"the check failed after a verdict of taken", E_FAIL, VARIANT_TRUE, false, {}, false},
      {"refused without a record", S_OK, VARIANT_FALSE, false, {}, false},
      {"refused with a record", S_OK, VARIANT_FALSE, false, {L"damping"}, false},
      {"a record of refusal with a verdict of taken", S_OK, VARIANT_TRUE, false, {L"damping"}, false},
  };
  for (const Case& c : cases) {
    for (const bool apply : {true, false}) {
      for (const std::size_t count : {std::size_t{1}, std::size_t{2}}) {
        SCOPED_TRACE(std::string(c.name) + (apply ? ", Apply" : ", the page's own write") + ", " +
                     std::to_string(count) + " value(s)");
        auto judge = com::MakeObject<JudgingDtm>(configuration_);
        judge->call = c.call;
        judge->verdict = c.verdict;
        judge->leaveVerdict = c.leaveVerdict;
        judge->refused = c.refused;
        WritingPage page;
        page._ConfigurationHelper = &helper_;
        page._DtmGui = &gui_;
        page._UserLevel = L"maintenance";
        page._ScreenDefinition = helper_.GetScreenDefinition(L"Overview");
        page.SetGenericDtm(judge.get());
        auto damping = FakePageControl::Make(L"damping", FakePageControl::kDataControl);
        auto tag = FakePageControl::Make(L"tag_desc", FakePageControl::kDataControl);
        page.places[kFirstPlace] = damping;
        page.places[kFirstPlace + 1] = tag;
        ASSERT_TRUE(page.Create(kPageTemplate, nullptr));
        page._WndHandle = page.m_hWnd;
        page.InitializeScreenSubscription();
        damping->value = com::Variant::Str(L"2.5");
        tag->value = com::Variant::Str(L"NEW");
        gui_.writes.clear();
        gui_.dialogs.clear();
        DtmLib::ItemResultCollection results;
        std::vector<std::wstring> names = {L"damping", L"tag_desc"};
        names.resize(count);
        if (apply) {
          damping->hot = VARIANT_TRUE;
          tag->hot = count == 2 ? VARIANT_TRUE : VARIANT_FALSE;
          page.WriteHotItems(results);
        } else {
          DtmLib::ItemValueCollection values;
          values.Add(DtmLib::ItemValue(L"damping", com::Variant::Str(L"2.5").raw()));
          if (count == 2) values.Add(DtmLib::ItemValue(L"tag_desc", com::Variant::Str(L"NEW").raw()));
          page.WriteItems(values, results);
        }
        // Asked before anything is written (an Apply asks again where the
        // screen's own actions added a value to what it judged).
        EXPECT_GE(judge->asked, 1);
        if (c.written) {
          // The values applied, with what the screen's actions add after them.
          ASSERT_EQ(gui_.writes.size(), 1u);
          ASSERT_GE(gui_.writes[0].size(), names.size());
          EXPECT_EQ(std::vector<std::wstring>(gui_.writes[0].begin(), gui_.writes[0].begin() + names.size()), names);
          continue;
        }
        EXPECT_TRUE(gui_.writes.empty());
        if (apply) {
          // The refusal is shown, once; the fields stay edited.
          EXPECT_EQ(gui_.dialogs, std::vector<std::wstring>{L"Warning"});
          EXPECT_EQ(damping->hot, VARIANT_TRUE);
        } else {
          ASSERT_EQ(results.size(), count);
          for (const DtmLib::ItemResult& result : results)
            EXPECT_EQ(result.GetStatus(), DtmLib::Status::kValueRefused) << platform::Narrow(result.GetName());
        }
      }
    }
  }
}

}  // namespace
}  // namespace page_test
