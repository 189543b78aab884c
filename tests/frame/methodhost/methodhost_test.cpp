// The frame's method host: created by its ProgID, it shows the method in a
// top-level window of its own under the host invoke id it was given, comes to
// the front when activated, closes when the DTM asks (forced when the method
// refuses) and then answers as a host whose process has ended. A launch from
// a container goes all the way through it.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "CoreLib/DtmLib/Gui/MethodLaunch.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "frame/core/ActiveXHost.h"
#include "frame/core/FrameActiveX.h"
#include "platform/ui/render.h"
#include "platform/win/detail/named_lock.h"
#include "platform/win/clock.h"
#include "platform/win/window.h"
#include "tests/frame/open/OpenFixture.h"
#include "tests/support/FakeDtmExternal.h"

namespace {

using open_test::ContainerRecord;
using open_test::ContainerSettings;

// The DTM's services as a launch and the host see them: the system tag, the
// user level, texts, and its method services and FDT interface.
class LaunchingDtm : public open_test::DialogDtm {
 public:
  HRESULT GetSystemTag(BSTR* tag) override {
    *tag = com::AllocBstr(L"TT-101");
    return S_OK;
  }
  HRESULT GetUserLevel(BSTR* level) override {
    *level = com::AllocBstr(L"maintenance");
    return S_OK;
  }
  HRESULT GetString(BSTR key, BSTR* text) override {
    *text = com::AllocBstr(com::BstrToWString(key));
    return S_OK;
  }
  com::ComPtr<test_support::FakeDtmExternal> external = com::MakeObject<test_support::FakeDtmExternal>();
  IDtm* fdt = nullptr;  // the DTM object's FDT side (it holds this object)

 protected:
  bool QueryExtraInterface(REFIID riid, void** object) override {
    if (riid == uuidof<IGenericDtmExternal>()) {
      *object = static_cast<IGenericDtmExternal*>(external.get());
      return true;
    }
    if (riid == uuidof<IDtm>() && fdt) {
      *object = fdt;
      return true;
    }
    return false;
  }
};

class MethodHostTest : public open_test::UserInterfaceTest {
 protected:
  void SetUp() override {
    UserInterfaceTest::SetUp();
    services_->fdt = dtm_.get();
    services_->user = &frame_->User();
    dtm_->services = services_;
    hosts_ = std::make_unique<frame::MethodHosts>(Events());
    std::string error;
    ASSERT_TRUE(hosts_->Register(&error)) << error;
  }
  void TearDown() override {
    hosts_.reset();
    services_->fdt = nullptr;
    UserInterfaceTest::TearDown();
  }

  // A host made by its ProgID, as a launch makes it.
  com::ComPtr<IActiveXHost> CreateHost() {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(L"DTM.ActiveXHost", &clsid), S_OK);
    com::ComPtr<IActiveXHost> host;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, uuidof<IActiveXHost>(), host.OutVoid()), S_OK);
    return host;
  }
  HRESULT InitHost(IActiveXHost* host, const std::wstring& invokeId, int functionId = 302) {
    VARIANT_BOOL result = VARIANT_FALSE;
    const HRESULT hr = host->Init(com::Bstr(invokeId).get(), com::Bstr(frame::FunctionCallDocument(functionId)).get(),
                                  com::Bstr(L"[DtmHostGui]\n").get(), dtm_.get(), &result);
    EXPECT_EQ(result, SUCCEEDED(hr) ? VARIANT_TRUE : VARIANT_FALSE);
    frame_->Settle();
    return hr;
  }

  com::ComPtr<LaunchingDtm> services_ = com::MakeObject<LaunchingDtm>();
  std::unique_ptr<frame::MethodHosts> hosts_;
};

TEST_F(MethodHostTest, TheHostShowsTheMethodInAWindowOfItsOwnUnderTheHostInvokeId) {
  com::ComPtr<IActiveXHost> host = CreateHost();
  ASSERT_TRUE(host);
  const std::wstring invokeId = DtmLib::NewMethodHostInvokeId();
  ASSERT_EQ(InitHost(host.get(), invokeId), S_OK);

  // The method's control got the host invoke id, which tells it that it runs in a host.
  EXPECT_EQ(ContainerRecord().invokeId, invokeId);
  EXPECT_TRUE(DtmLib::IsDtmOwnHostInvokeId(ContainerRecord().invokeId));
  EXPECT_TRUE(ContainerRecord().startedUp);
  ASSERT_EQ(hosts_->Hosts().size(), 1u);
  frame::ActiveXHost* served = hosts_->Find(invokeId);
  ASSERT_NE(served, nullptr);
  ASSERT_NE(served->Method(), nullptr);
  const HWND window = served->Method()->window;
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(GetParent(window), nullptr);
  EXPECT_TRUE(Host().Hosted().empty());  // not one of the frame's own user interfaces

  LONG processId = 0;
  EXPECT_EQ(host->GetProcessId(&processId), S_OK);
  EXPECT_EQ(processId, static_cast<LONG>(::getpid()));
  EXPECT_EQ(host->Activate(), S_OK);
  EXPECT_EQ(served->Activations(), 1);
  EXPECT_TRUE(IsWindowVisible(window));

  served->FitToContent();
  frame_->Settle();
  EXPECT_TRUE(platform::ui::RenderWindow(window).SavePng(open_test::PicturePath("method-host.png")));

  VARIANT_BOOL closed = VARIANT_FALSE;
  EXPECT_EQ(host->CloseActiveXHostWindow(0, &closed), S_OK);
  EXPECT_EQ(closed, VARIANT_TRUE);
  EXPECT_TRUE(ContainerRecord().released);
  EXPECT_FALSE(IsWindow(window));
  // Gone for the DTM: it drops the host, and a new launch starts another.
  EXPECT_EQ(host->GetProcessId(&processId), frame::kMethodHostGone);
  EXPECT_EQ(host->Activate(), frame::kMethodHostGone);
}

TEST_F(MethodHostTest, AMethodThatRefusesToCloseIsClosedOnlyWhenForced) {
  ContainerSettings().refuseReleases = 10;
  com::ComPtr<IActiveXHost> host = CreateHost();
  ASSERT_EQ(InitHost(host.get(), DtmLib::NewMethodHostInvokeId()), S_OK);
  VARIANT_BOOL closed = VARIANT_TRUE;
  EXPECT_EQ(host->CloseActiveXHostWindow(0, &closed), S_OK);
  EXPECT_EQ(closed, VARIANT_FALSE);
  LONG processId = 0;
  EXPECT_EQ(host->GetProcessId(&processId), S_OK);
  EXPECT_EQ(host->CloseActiveXHostWindow(1, &closed), S_OK);
  EXPECT_EQ(closed, VARIANT_TRUE);
  EXPECT_EQ(host->GetProcessId(&processId), frame::kMethodHostGone);
}

// The method's container posts the close request to its parent window when
// it has closed itself: the host closes the method (orderly: a method that
// refuses stays) and its window.
TEST_F(MethodHostTest, TheContainersCloseRequestClosesTheMethodAndTheWindow) {
  struct Case {
    const char* what;
    int refusals;
    bool closed;
  };
  for (const Case& c : {Case{"accepted", 0, true}, Case{"refused", 10, false}}) {
    SCOPED_TRACE(c.what);
    ContainerSettings().refuseReleases = c.refusals;
    com::ComPtr<IActiveXHost> host = CreateHost();
    const std::wstring invokeId = DtmLib::NewMethodHostInvokeId();
    ASSERT_EQ(InitHost(host.get(), invokeId), S_OK);
    frame::ActiveXHost* served = hosts_->Find(invokeId);
    ASSERT_NE(served, nullptr);
    const HWND window = served->Method()->window;
    const HWND control = served->Method()->host;
    // Other messages still reach the control's window.
    EXPECT_TRUE(PostMessageW(control, WM_USER + 1, 0, 0));
    frame_->Settle();
    EXPECT_EQ(served->CloseRequests(), 0);

    EXPECT_TRUE(PostMessageW(control, frame::kMethodHostCloseRequest, 0, 0));
    frame_->Settle();
    EXPECT_EQ(served->CloseRequests(), 1);
    EXPECT_EQ(IsWindow(window) == FALSE, c.closed);
    EXPECT_EQ(ContainerRecord().released, c.closed);
    LONG processId = 0;
    EXPECT_EQ(host->GetProcessId(&processId), c.closed ? frame::kMethodHostGone : S_OK);
    ContainerSettings().refuseReleases = 0;
    VARIANT_BOOL closed = VARIANT_FALSE;
    EXPECT_EQ(host->CloseActiveXHostWindow(1, &closed), S_OK);
    EXPECT_EQ(closed, VARIANT_TRUE);
    ContainerRecord() = FakeContainerRecord{};
  }
}

TEST_F(MethodHostTest, InitRefusesWhatItCannotShow) {
  com::ComPtr<IActiveXHost> host = CreateHost();
  VARIANT_BOOL result = VARIANT_TRUE;
  const com::Bstr id(DtmLib::NewMethodHostInvokeId());
  const com::Bstr settings(L"");
  EXPECT_EQ(host->Init(id.get(), com::Bstr(frame::FunctionCallDocument(302)).get(), settings.get(), nullptr, &result),
            E_POINTER);
  EXPECT_EQ(result, VARIANT_FALSE);
  EXPECT_EQ(host->Init(id.get(), com::Bstr(L"<FDT/>").get(), settings.get(), dtm_.get(), &result), E_INVALIDARG);
  ContainerSettings().refuseInit = true;
  EXPECT_EQ(InitHost(host.get(), DtmLib::NewMethodHostInvokeId()), E_FAIL);
  LONG processId = 0;
  EXPECT_EQ(host->GetProcessId(&processId), frame::kMethodHostGone);
  ContainerSettings().refuseInit = false;
  // A method whose lock of its tag other processes would not see (a file
  // where the store's folder of named objects belongs) is not shown.
  const std::filesystem::path objects = platform::win::detail::NamedObjectFolder();
  std::filesystem::remove_all(objects);
  { std::ofstream(objects) << "not a folder"; }
  EXPECT_EQ(InitHost(host.get(), DtmLib::NewMethodHostInvokeId()), E_FAIL);
  EXPECT_EQ(hosts_->Hosts().back()->InitFailure().rfind("its lock, which keeps other processes from running a "
                                                        "method on TT-101 at the same time, cannot be shared (",
                                                        0),
            0u)
      << hosts_->Hosts().back()->InitFailure();
  EXPECT_EQ(host->GetProcessId(&processId), frame::kMethodHostGone);
  std::filesystem::remove(objects);
  ASSERT_EQ(InitHost(host.get(), DtmLib::NewMethodHostInvokeId()), S_OK);
  EXPECT_EQ(InitHost(host.get(), DtmLib::NewMethodHostInvokeId()), E_UNEXPECTED);  // one method per host
}

TEST_F(MethodHostTest, ALaunchRunsTheMethodInTheHostAndTheSameFunctionOnlyComesToTheFront) {
  DtmLib::MethodLaunchContainer container;
  container.userLevel = L"maintenance";
  container.invokeId = L"{0F0F0F0F-1111-2222-3333-444444444444}";
  container.systemTag = L"TT-101";
  container.genericDtm = services_.get();

  EXPECT_EQ(DtmLib::LaunchMethod(container, 302), S_OK);
  frame_->Settle();
  ASSERT_EQ(hosts_->Hosts().size(), 1u);
  const auto& host = hosts_->Hosts()[0];
  EXPECT_TRUE(DtmLib::IsDtmOwnHostInvokeId(host->InvokeId()));
  EXPECT_EQ(ContainerRecord().invokeId, host->InvokeId());
  EXPECT_EQ(host->Settings(), L"[DtmHostGui]\nFunction=302\n");
  ASSERT_EQ(services_->external->registrations.size(), 1u);
  EXPECT_EQ(services_->external->registrations[0].invokeId, host->InvokeId());
  EXPECT_EQ(host->Activations(), 1);

  EXPECT_EQ(DtmLib::LaunchMethod(container, 302), S_OK);
  EXPECT_EQ(hosts_->Hosts().size(), 1u);
  EXPECT_EQ(host->Activations(), 2);
}

TEST_F(MethodHostTest, WithoutTheFramesHostClassNoMethodStarts) {
  hosts_->Revoke();
  const double rate = platform::Clock::Rate();
  platform::Clock::SetRate(1000);  // the launch's second attempt waits two seconds
  DtmLib::MethodLaunchContainer container;
  container.userLevel = L"maintenance";
  container.systemTag = L"TT-101";
  container.genericDtm = services_.get();
  EXPECT_EQ(DtmLib::LaunchMethod(container, 302), S_OK);
  platform::Clock::SetRate(rate);
  EXPECT_TRUE(hosts_->Hosts().empty());
  EXPECT_TRUE(services_->external->registrations.empty());
  std::string error;
  EXPECT_TRUE(hosts_->Register(&error)) << error;
  EXPECT_EQ(DtmLib::LaunchMethod(container, 302), S_OK);
  EXPECT_EQ(hosts_->Hosts().size(), 1u);
}

}  // namespace
