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

}  // namespace
}  // namespace page_test
