// The containers as the frame finds them: registered by libDTMVarn.so's
// DllRegisterServer and created by ProgID from the library, activated in a
// frame window and started for a function.
#include <cstdlib>
#include <filesystem>

#include "platform/com/classreg.h"
#include "platform/win/registry.h"
#include "tests/device/containers/ContainerFixture.h"

namespace container_test {
namespace {

namespace fs = std::filesystem;

class ContainerByProgIdTest : public ContainerTest {
 protected:
  void SetUp() override {
    ContainerTest::SetUp();
    if (!fs::exists(fs::path(platform::GetProgramFolder()) / "libDTMVarn.so"))
      GTEST_SKIP() << "libDTMVarn.so is not in the program folder";
    folder_ = fs::temp_directory_path() / ("containers-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    ::setenv("DTM_REGISTRY", (folder_ / "registry.ini").c_str(), 1);
    ASSERT_EQ(com::RegisterServerLibrary(L"DTMVarn"), S_OK);
  }
  void TearDown() override {
    if (control_) {
      VARIANT_BOOL released = VARIANT_FALSE;
      control_->PrepareToRelease(&released);
      if (auto ole = control_.As<IOleObject>()) ole->Close(0);
      control_.Reset();
    }
    ContainerTest::TearDown();
    ::unsetenv("DTM_REGISTRY");
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  fs::path folder_;
  com::ComPtr<IDtmActiveXControl> control_;
};

TEST_F(ContainerByProgIdTest, TheScreenContainerIsRegisteredAndCreatedByProgId) {
  if (IsSkipped()) return;
  for (const wchar_t* progId : {L"DTMVarn.DtmGuiContainer", L"DTMVarn.DtmMethod"}) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK) << platform::Narrow(progId);
    const std::wstring key = L"CLSID\\" + com::FormatGuid(clsid);
    EXPECT_EQ(platform::registry::GetString(HKEY_CLASSES_ROOT, key + L"\\MiscStatus\\1"), L"131473");
    EXPECT_EQ(platform::registry::GetString(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", L"ThreadingModel"),
              L"Apartment");
    EXPECT_TRUE(platform::registry::KeyExists(HKEY_CLASSES_ROOT, key + L"\\Control"));
  }

  ASSERT_EQ(control_.CreateInstance(L"DTMVarn.DtmGuiContainer"), S_OK);
  auto ole = control_.As<IOleObject>();
  ASSERT_TRUE(ole);
  ASSERT_EQ(ole->SetClientSite(site_.get()), S_OK);
  RECT rect{0, 0, 680, 440};
  ASSERT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_.get(), 0, host_->m_hWnd, &rect), S_OK);
  // The container window is built from the library's template 2004.
  const std::vector<HWND> windows = platform::ui::ChildWindows(host_->m_hWnd);
  ASSERT_EQ(windows.size(), 1u);
  HWND containerWindow = windows[0];
  EXPECT_NE(::GetDlgItem(containerWindow, 6010), nullptr);

  VARIANT_BOOL result = VARIANT_FALSE;
  ASSERT_EQ(control_->Init(com::Bstr(kInvokeId).get(), com::Bstr(L"7").get(),
                           reinterpret_cast<IDtm*>(static_cast<IGenericDtm*>(dtm_.get())), &result),
            S_OK);
  ASSERT_EQ(result, VARIANT_TRUE);
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, containerWindow, 0x54D, 0x54D, PM_NOREMOVE));
  Pump();
  ASSERT_EQ(dtm_->requestQueue->requests.size(), 1u);
  CompleteFromWorker(0, {{L"sensor_count", com::Variant::UI1(2)}, {L"range_hi", com::Variant::R4(100.0f)}});
  // The sheet is the one child window of the container besides its group box.
  EXPECT_EQ(platform::ui::ChildWindows(containerWindow).size(), 2u);
  const auto picture = platform::ui::RenderWindow(host_->m_hWnd);
  EXPECT_TRUE(picture.SavePng(PicturePath("container_by_progid.png")));

  VARIANT_BOOL released = VARIANT_FALSE;
  EXPECT_EQ(control_->PrepareToRelease(&released), S_OK);
  EXPECT_EQ(released, VARIANT_TRUE);
  EXPECT_EQ(dtm_->audit->ended, 1);
  EXPECT_EQ(platform::ui::ChildWindows(containerWindow).size(), 1u);
}

}  // namespace
}  // namespace container_test
