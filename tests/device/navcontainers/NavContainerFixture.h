// Set-up of the navigation container tests: a fake DTM object over the tests'
// configuration (data/DtmConfiguration.xml), a fake frame, the tests' screen
// window (the use cases' class, created by the tests' page registry), and a
// frame window that the container is activated in. The control library is
// registered in a fresh registry store, so the template's navigation control
// is the real one.
#pragma once

#include <gtest/gtest.h>

#include <cwchar>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Gui/CDtmWindow.h"
#include "device/containers/NavigationContainers.h"
#include "frame/core/Registration.h"
#include "interfaces/DtmNavigationEvents.h"
#include "interfaces/XmlObject.h"
#include "platform/fdt/Dtm.h"
#include "platform/ui/control_host.h"
#include "platform/ui/render.h"
#include "platform/win/message.h"
#include "tests/platform/registry/registry_fixture.h"
#include "tests/support/DtmLogCapture.h"
#include "tests/support/FakeFdtContainer.h"
#include "tests/support/FakeFunctionCall.h"
#include "tests/support/FakePageHost.h"
#include "tests/support/UnusedDtm.h"
#include "xmldocs/generic/DTMFunctionCall.h"

namespace navcontainer_test {

// What the tests' screens did, in order ("create Overview", "release Overview", "apply Overview").
std::vector<std::wstring>& ScreenJournal();
// Whether the next screens made hold unapplied edits.
bool& ScreensAreHot();

// The window of every use case: a plain child window that shows its use
// case's name in a static text.
class NavTestScreen : public CWnd, public DtmLib::CDtmWindow {
  DECLARE_DYNCREATE(NavTestScreen)

 public:
  using CWnd::Create;
  BOOL Create(CWnd* parent) override;
  bool PrepareToRelease() override;
  BOOL DestroyWindow() override { return CWnd::DestroyWindow(); }
  bool HasHotPage() override { return hot_; }
  void ApplyAll() override;
  std::wstring Name() const;

 private:
  bool hot_ = false;
};

using test_support::FakeFunctionCall;

class NavFakeDtm : public page_test::FakePageDtm {
 public:
  struct Dialog {
    std::wstring title, message;
  };
  using page_test::FakePageDtm::FakePageDtm;

  HRESULT GetAppDataPath(BSTR* path) override {
    if (appDataAnswers == 0) return E_FAIL;
    if (appDataAnswers > 0) --appDataAnswers;
    *path = com::AllocBstr(platform::Widen(DTM_NAV_DATA_DIR));
    return S_OK;
  }
  HRESULT GetUseCaseNameByID(BSTR id, BSTR* name) override {
    auto found = useCases.find(com::BstrToWString(id));
    if (found == useCases.end()) return E_FAIL;
    *name = com::AllocBstr(found->second);
    return S_OK;
  }
  HRESULT GetUserLevel(BSTR* level) override {
    *level = com::AllocBstr(L"engineer");
    return S_OK;
  }
  HRESULT GetSystemTag(BSTR* tag) override {
    *tag = com::AllocBstr(L"TT-101");
    return S_OK;
  }
  HRESULT RegisterActiveX(IDispatch*, BSTR) override { return S_OK; }
  HRESULT ReleaseActiveX(BSTR) override { return S_OK; }
  HRESULT SetApplicationData(BSTR, VARIANT, VARIANT_BOOL* stored) override {
    if (stored) *stored = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT GetFrameApplication(IUnknown** frame) override {
    *frame = static_cast<IFdtContainer*>(frameObject.get());
    (*frame)->AddRef();
    return S_OK;
  }
  HRESULT Parse(BSTR progId, BSTR text, IXmlObject** object) override {
    if (com::BstrToWString(progId) != L"GenericVarnP.DTMFunctionCall") return E_FAIL;
    auto call = com::MakeObject<FakeFunctionCall>(static_cast<SHORT>(std::wcstol(com::Bstr(text).c_str(), nullptr, 10)));
    *object = static_cast<IXmlObject*>(call.get());
    (*object)->AddRef();
    return S_OK;
  }
  // Records the dialog, runs `duringDialog` and answers with the next scripted button ("buttonOk" when none).
  HRESULT ShowUserDialog(BSTR, BSTR, BSTR, BSTR title, BSTR message, BSTR* pressed) override {
    dialogs.push_back({com::BstrToWString(title), com::BstrToWString(message)});
    std::wstring answer = L"buttonOk";
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    if (duringDialog) {
      auto once = std::move(duringDialog);
      duringDialog = nullptr;
      once();
    }
    if (pressed) *pressed = com::AllocBstr(answer);
    return S_OK;
  }

  std::map<std::wstring, std::wstring> useCases{
      {L"101", L"Overview"}, {L"102", L"Sensor1"}, {L"103", L"Trend"}, {L"110", L"Stored"}};
  com::ComPtr<FakeFdtContainer> frameObject = com::MakeObject<FakeFdtContainer>();
  std::vector<Dialog> dialogs;
  std::deque<std::wstring> answers;
  // How many more times the data folder is given (-1: always).
  int appDataAnswers = -1;
  std::function<void()> duringDialog;
};

// The IDtm the frame hands the container: it answers the DTM object's interfaces.
class NavFakeDtmObject : public test_support::UnusedDtm<> {
 public:
  explicit NavFakeDtmObject(NavFakeDtm* dtm) : dtm_(dtm) {}

 protected:
  bool QueryExtraInterface(REFIID riid, void** object) override {
    if (riid == uuidof<IGenericDtm>()) {
      *object = static_cast<IGenericDtm*>(dtm_.get());
      return true;
    }
    if (riid == uuidof<IGenericDtm2>()) {
      *object = static_cast<IGenericDtm2*>(dtm_->queue.get());
      return true;
    }
    return false;
  }

 private:
  com::ComPtr<NavFakeDtm> dtm_;
};

class NavContainerTest : public registry_test::RegistryFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A container of class T activated in the frame window and started for
  // function `functionId` (the deferred start-up has run).
  template <class T>
  com::ComPtr<T> Open(int functionId) {
    com::ComPtr<T> container = com::MakeObject<T>();
    const RECT position{0, 0, 900, 700};
    EXPECT_EQ(container->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, frame_, &position), S_OK);
    VARIANT_BOOL started = VARIANT_FALSE;
    EXPECT_EQ(container->Init(com::Bstr(L"invoke-1").get(), com::Bstr(std::to_wstring(functionId)).get(),
                              dtmObject_.get(), &started),
              S_OK);
    EXPECT_EQ(started, VARIANT_TRUE);
    platform::win::PumpPendingMessages();
    opened_.push_back(com::ComPtr<IUnknown>(static_cast<IDtmActiveXControl*>(container.get())));
    return container;
  }

  // The navigation control's hosting window, its default interface and its
  // shortcut bar's window (the bar is the control window's first child).
  static HWND NavigationHost(DtmLib::DtmGuiContainerBase& container);
  static com::ComPtr<IDispatch> NavigationDispatch(DtmLib::DtmGuiContainerBase& container);
  static HWND NavigationBarWindow(DtmLib::DtmGuiContainerBase& container);
  // The user clicks the first bar's header, or the last one's (while an
  // earlier bar is open, the last header is at the bottom of the pane).
  static void ClickBarHeaderAt(DtmLib::DtmGuiContainerBase& container, bool lastHeader);
  // The control raises LoadDialog(key), as for a picked entry.
  static void RaiseLoadDialog(DtmLib::DtmGuiContainerBase& container, const std::wstring& key);
  // The pane marks `key` as the user's selection would (through the control's own interface).
  static bool SelectInPane(DtmLib::DtmGuiContainerBase& container, const std::wstring& key);

  // Texts the navigation control draws, and those drawn as the selection.
  struct PaneTexts {
    std::vector<std::wstring> shown;
    std::vector<std::wstring> selected;
  };
  PaneTexts DrawnPane(DtmLib::DtmGuiContainerBase& container);
  std::string PicturePath(const std::string& name);

  DtmLib::DtmConfigurationPtr configuration_;
  com::ComPtr<NavFakeDtm> dtm_;
  com::ComPtr<NavFakeDtmObject> dtmObject_;
  CWnd frame_;
  std::vector<com::ComPtr<IUnknown>> opened_;
  DtmLogCapture log_;
};

}  // namespace navcontainer_test
