// The DTM object's side of outside method hosts: the registry by invoke id,
// the lookup by function id with the probing that drops hosts whose process
// has gone, the host window's settings (INI text), the function-call document,
// and the pass over the hosts when the DTM is deleted.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "tests/CoreLib/DtmLib/information/InformationFixture.h"
#include "tests/support/FakeActiveXHost.h"

namespace methodhosts_test {
namespace {

namespace fs = std::filesystem;
using information_test::InfoDtm;
using information_test::InformationTest;
using test_support::FakeActiveXHost;

fs::path MethodHostData() { return fs::path(DTM_SOURCE_DIR "/tests/CoreLib/DtmLib/methodhosts/fixtures/data"); }

// Invoke ids as the method container makes them (sorted: A < B < C).
const wchar_t kIdA[] = L"{85858585-0001-9999-0000-00000000000A}";
const wchar_t kIdB[] = L"{85858585-0002-9999-0000-00000000000B}";
const wchar_t kIdC[] = L"{85858585-0003-9999-0000-00000000000C}";

class HostDtm : public InfoDtm {
 public:
  void SetGuiLabel(const std::wstring& label) { _GuiLabel = label; }
  void SetDeviceInformationName(const std::wstring& name) { _DeviceInformationName = name; }
  const std::wstring& MutexName() const { return _MutexName; }
  bool HasHost(const std::wstring& id) const { return _DtmExternalHostMap.contains(id); }
  bool HasContainer(const std::wstring& id) const { return _ContainerMap.contains(id); }
  void SetPrivateDialog(LONG enabled) { _PrivateDialogEnabled = enabled; }

  HRESULT ShowUserDialog(BSTR, BSTR, BSTR, BSTR title, BSTR text, BSTR* pressed) override {
    dialogs.push_back(com::BstrToWString(title) + L"|" + com::BstrToWString(text));
    if (pressed) *pressed = com::AllocBstr(answer);
    return S_OK;
  }
  std::wstring answer = L"buttonNo";
  std::vector<std::wstring> dialogs;
};

// A host whose process-id query runs a call back into the DTM first, as a
// host process may while the DTM waits for its answer.
class CallingBackHost : public FakeActiveXHost {
 public:
  std::function<void()> callBack;
  HRESULT GetProcessId(LONG* processId) override {
    if (callBack) std::exchange(callBack, nullptr)();
    return FakeActiveXHost::GetProcessId(processId);
  }
};

class MethodHostTest : public InformationTest {
 protected:
  void SetUp() override {
    InformationTest::SetUp();
    fs::copy(MethodHostData(), folder_ / "data", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(DTM_SOURCE_DIR) / "data" / "FunctionCallTemplate.xml",
                  folder_ / "data" / "FunctionCallTemplate.xml", fs::copy_options::overwrite_existing);
  }

  HostDtm& Dtm() {
    DestroyDtm();
    auto shim = com::MakeObject<information_test::InfoShim>();
    shim_ = shim;
    auto dtm = std::make_unique<HostDtm>();
    HostDtm& ref = *dtm;
    dtm_ = std::move(dtm);
    shim_->dtm = dtm_.get();
    ref.SetGenericDtm(static_cast<IGenericDtm*>(shim_.get()));
    ref.DtmFinalConstruct(dtmcore_test::kSubKey);
    DriveToConfigured(ref);
    ref.SetDeviceInformationName(L"Test DTM for FDT 1.2");
    return ref;
  }

  static HRESULT Register(HostDtm& dtm, IUnknown* host, const wchar_t* id, INT functionId) {
    return dtm.RegisterMethodHost(host, com::Bstr(id).get(), functionId);
  }
  // The host the lookup answers for the function (null when none).
  static IUnknown* Lookup(HostDtm& dtm, INT functionId) {
    com::ComPtr<IUnknown> host;
    EXPECT_EQ(dtm.GetMethodHostByInvokeId(functionId, host.Out()), S_OK);
    return host.get();  // still held by the registry when found
  }
  static IUnknown* Identity(FakeActiveXHost* host) {
    com::ComPtr<IUnknown> unknown;
    host->QueryInterface(uuidof<IUnknown>(), unknown.OutVoid());
    return unknown.get();
  }
  static std::wstring Meta(HostDtm& dtm, INT functionId) {
    com::Bstr text;
    EXPECT_EQ(dtm.GetMeta(functionId, text.Out()), S_OK);
    return text.str();
  }
};

TEST_F(MethodHostTest, RegistrationKeepsTheFirstHostOfAnInvokeId) {
  HostDtm& dtm = Dtm();
  auto first = com::MakeObject<FakeActiveXHost>();
  auto second = com::MakeObject<FakeActiveXHost>();
  const ULONG secondRefs = second->RefCount();

  EXPECT_EQ(Register(dtm, first.get(), kIdA, 301), S_OK);
  EXPECT_EQ(Register(dtm, second.get(), kIdA, 302), S_FALSE);
  EXPECT_EQ(second->RefCount(), secondRefs);  // no reference taken
  EXPECT_EQ(Register(dtm, nullptr, kIdB, 301), S_FALSE);
  EXPECT_FALSE(dtm.HasHost(kIdB));
  EXPECT_EQ(Lookup(dtm, 301), Identity(first.get()));
  EXPECT_EQ(Lookup(dtm, 302), nullptr);

  const ULONG held = first->RefCount();
  EXPECT_EQ(dtm.UnRegisterMethodHost(com::Bstr(kIdA).get()), S_OK);
  EXPECT_EQ(first->RefCount(), held - 1);  // the registry's reference given back
  EXPECT_EQ(dtm.UnRegisterMethodHost(com::Bstr(kIdA).get()), S_FALSE);
  EXPECT_EQ(Lookup(dtm, 301), nullptr);
}

TEST_F(MethodHostTest, LookupByFunctionIdAnswersTheHostWithTheSmallestInvokeId) {
  HostDtm& dtm = Dtm();
  auto a = com::MakeObject<FakeActiveXHost>();
  auto b = com::MakeObject<FakeActiveXHost>();
  auto c = com::MakeObject<FakeActiveXHost>();
  ASSERT_EQ(Register(dtm, b.get(), kIdB, 301), S_OK);
  ASSERT_EQ(Register(dtm, c.get(), kIdC, 302), S_OK);
  ASSERT_EQ(Register(dtm, a.get(), kIdA, 301), S_OK);
  EXPECT_EQ(Lookup(dtm, 301), Identity(a.get()));
  EXPECT_EQ(Lookup(dtm, 302), Identity(c.get()));
  EXPECT_EQ(Lookup(dtm, 303), nullptr);
}

// What the probe of a lookup does with each kind of host.
TEST_F(MethodHostTest, LookupDropsHostsWhoseProcessHasGone) {
  struct Case {
    const char* name;
    std::function<void(FakeActiveXHost&)> setUp;
    bool kept;
  };
  const Case cases[] = {
      {"running", [](FakeActiveXHost&) {}, true},
      {"process ended", [](FakeActiveXHost& h) { h.processRunning = false; }, false},
      {"process query raises", [](FakeActiveXHost& h) { h.throwsOnProcessId = true; }, false},
      {"no host interface", [](FakeActiveXHost& h) { h.answersHostInterface = false; }, true},
      {"host interface query raises", [](FakeActiveXHost& h) { h.throwsOnQuery = true; }, true},
  };
  for (const Case& c : cases) {
    HostDtm& dtm = Dtm();
    auto host = com::MakeObject<FakeActiveXHost>();
    c.setUp(*host);
    ASSERT_EQ(Register(dtm, host.get(), kIdA, 301), S_OK) << c.name;
    for (int round = 0; round < 2; ++round) {  // a kept host is probed again
      IUnknown* found = Lookup(dtm, 301);
      EXPECT_EQ(found != nullptr, c.kept) << c.name << " round " << round;
      EXPECT_EQ(dtm.HasHost(kIdA), c.kept) << c.name << " round " << round;
    }
  }
}

TEST_F(MethodHostTest, ProbeSurvivesAHostUnregisteringAnotherMeanwhile) {
  HostDtm& dtm = Dtm();
  auto caller = com::MakeObject<CallingBackHost>();
  auto dead = com::MakeObject<FakeActiveXHost>();
  auto replaced = com::MakeObject<FakeActiveXHost>();
  auto replacement = com::MakeObject<FakeActiveXHost>();
  dead->processRunning = false;
  replaced->processRunning = false;
  ASSERT_EQ(Register(dtm, caller.get(), kIdA, 301), S_OK);
  ASSERT_EQ(Register(dtm, dead.get(), kIdB, 302), S_OK);
  ASSERT_EQ(Register(dtm, replaced.get(), kIdC, 303), S_OK);
  // While A is asked, B leaves by itself and C's invoke id is re-registered
  // with a running host: neither may be probed or removed as the old entry.
  caller->callBack = [&] {
    EXPECT_EQ(dtm.UnRegisterMethodHost(com::Bstr(kIdB).get()), S_OK);
    EXPECT_EQ(dtm.UnRegisterMethodHost(com::Bstr(kIdC).get()), S_OK);
    EXPECT_EQ(Register(dtm, replacement.get(), kIdC, 303), S_OK);
  };
  EXPECT_EQ(Lookup(dtm, 301), Identity(caller.get()));
  EXPECT_EQ(dead->processIdQueries, 0);
  EXPECT_FALSE(dtm.HasHost(kIdB));
  EXPECT_EQ(Lookup(dtm, 303), Identity(replacement.get()));
}

TEST_F(MethodHostTest, ForgettingAnInvokeIdDropsHostAndContainerEntries) {
  HostDtm& dtm = Dtm();
  auto host = com::MakeObject<FakeActiveXHost>();
  ASSERT_EQ(Register(dtm, host.get(), kIdA, 301), S_OK);
  dtm.AddContainer(kIdA, nullptr);
  dtm.AddContainer(kIdB, nullptr);
  const ULONG held = host->RefCount();
  dtm.RemoveActiveXHostReferences(com::Bstr(kIdA).get());
  EXPECT_FALSE(dtm.HasHost(kIdA));
  EXPECT_FALSE(dtm.HasContainer(kIdA));
  EXPECT_TRUE(dtm.HasContainer(kIdB));
  EXPECT_EQ(host->RefCount(), held - 1);
  dtm.RemoveActiveXHostReferences(com::Bstr(kIdC).get());  // unknown: nothing happens
  EXPECT_TRUE(dtm.HasContainer(kIdB));
}

// A delivery that failed on the transaction worker only queues the invoke id:
// the registry and the container tables belong to the frame thread, which
// drops the entries at its next method-host call.
TEST_F(MethodHostTest, ForgettingOnTheWorkerIsAppliedOnTheFrameThread) {
  HostDtm& dtm = Dtm();
  auto host = com::MakeObject<FakeActiveXHost>();
  ASSERT_EQ(Register(dtm, host.get(), kIdA, 301), S_OK);
  dtm.AddContainer(kIdA, nullptr);
  dtm.Offline()->SetValue(L"any_item", com::Variant::Str(L"1"));
  std::atomic<bool> ranOnWorker{false};
  std::atomic<bool> tablesUntouched{false};
  dtm.Offline()->SetHook([&](DtmLib::Request&) {
    dtm.RemoveActiveXHostReferences(com::Bstr(kIdA).get());
    tablesUntouched = dtm.HasHost(kIdA) && dtm.HasContainer(kIdA);
    ranOnWorker = true;
  });
  DtmLib::ItemCollection items;
  items.Add(DtmLib::Item(L"any_item"));
  dtm.ReadFeatures(items);  // served on the worker
  ASSERT_TRUE(dtmcore_test::PumpUntil([&] { return ranOnWorker.load(); }));
  dtm.Offline()->SetHook(nullptr);
  EXPECT_TRUE(tablesUntouched.load());
  EXPECT_TRUE(dtm.HasHost(kIdA));  // nothing yet on this thread either

  EXPECT_EQ(Lookup(dtm, 301), nullptr);  // the next call applies the queued removal
  EXPECT_FALSE(dtm.HasHost(kIdA));
  EXPECT_FALSE(dtm.HasContainer(kIdA));
}

// The host window's settings: one section, five keys in order, CR LF lines.
TEST_F(MethodHostTest, HostSettingsNameTheMethodAndTheWindow) {
  struct Case {
    INT functionId;
    const wchar_t* guiLabel;
    const wchar_t* deviceInformation;
    std::wstring title;
    std::wstring method;
  };
  const Case cases[] = {
      {301, L"TT-101", L"Test DTM for FDT 1.2", L"Sensor Trim-TT-101-Method", L"Sensor Trim"},
      {301, L"", L"Test DTM for FDT 1.2", L"Sensor Trim-Test Transmitter-Method", L"Sensor Trim"},
      {301, L"", L"No such device", L"Sensor Trim-Method", L"Sensor Trim"},
      {303, L"", L"No such device", L"MasterReset-Method", L"MasterReset"},          // no label: the name
      {304, L"", L"No such device", L"HotBackup-Method", L"HotBackup"},              // empty text: the name
      {999, L"TT-101", L"Test DTM for FDT 1.2", L"-TT-101-Method", L""},             // no use case
      // Outside ASCII: the text as it is, in the title and as the method name.
      {302, L"Meßstelle Ω", L"", L"Fühler kalibrieren – Ω-Meßstelle Ω-Method", L"Fühler kalibrieren – Ω"},
      // A line break in a text would end the value: it becomes a blank.
      {305, L"", L"No such device", L"Simulate values-Method", L"Simulate values"},
  };
  HostDtm& dtm = Dtm();
  com::Bstr dataPath;
  ASSERT_EQ(dtm.GetAppDataPath(dataPath.Out()), S_OK);
  ASSERT_FALSE(dtm.MutexName().empty());
  for (const Case& c : cases) {
    dtm.SetGuiLabel(c.guiLabel);
    dtm.SetDeviceInformationName(c.deviceInformation);
    const std::wstring expected = L"[DtmHostGui]\r\n"
                                  L"Version = 1\r\n"
                                  L"WindowTitle = " + c.title + L"\r\n"
                                  L"IconPath = " + dataPath.str() + L"images\\devicesmall.ico\r\n"
                                  L"DtmMutexName = " + dtm.MutexName() + L"\r\n"
                                  L"MethodName = " + c.method + L"\r\n";
    EXPECT_EQ(Meta(dtm, c.functionId), expected) << c.functionId << " " << DtmLib::Narrow(c.guiLabel);
  }
}

TEST_F(MethodHostTest, FunctionCallDocumentAndPrivateDialogFlag) {
  HostDtm& dtm = Dtm();
  com::Bstr document;
  ASSERT_EQ(dtm.GetFunctionCallDocument(301, document.Out()), S_OK);
  EXPECT_NE(document.str().find(L"functionId=\"301\""), std::wstring::npos) << DtmLib::Narrow(document.str());

  for (LONG flag : {0, 1}) {
    dtm.SetPrivateDialog(flag);
    VARIANT_BOOL enabled = 5;
    ASSERT_EQ(dtm.IsPrivateDialogEnabled(&enabled), S_OK);
    EXPECT_EQ(enabled, flag ? VARIANT_TRUE : VARIANT_FALSE);
  }
}

// Deleting the DTM asks every registered host once to close; a host that
// refuses is closed by force when the user agrees.
TEST_F(MethodHostTest, DeleteAsksEveryHostOnceAndForcesARefusingOneOnlyWithConsent) {
  struct Case {
    const wchar_t* answer;
    std::vector<LONG> refusingFlags;
    bool refusingKept;
  };
  const Case cases[] = {
      {L"buttonYes", {0, VARIANT_TRUE}, false},
      {L"buttonNo", {0}, true},
  };
  for (const Case& c : cases) {
    HostDtm& dtm = Dtm();
    dtm.answer = c.answer;
    auto refusing = com::MakeObject<FakeActiveXHost>();
    auto second = com::MakeObject<FakeActiveXHost>();
    auto third = com::MakeObject<FakeActiveXHost>();
    refusing->closesWhenAsked = false;
    ASSERT_EQ(Register(dtm, refusing.get(), kIdA, 301), S_OK);
    ASSERT_EQ(Register(dtm, second.get(), kIdB, 302), S_OK);
    ASSERT_EQ(Register(dtm, third.get(), kIdC, 303), S_OK);
    DtmLogCapture log;
    VARIANT_BOOL deleted = VARIANT_FALSE;
    ASSERT_EQ(dtm.PrepareToDelete(&deleted), S_OK);
    EXPECT_EQ(deleted, VARIANT_TRUE);
    EXPECT_EQ(refusing->closeFlags, c.refusingFlags) << DtmLib::Narrow(c.answer);
    EXPECT_EQ(second->closeFlags, std::vector<LONG>{0}) << DtmLib::Narrow(c.answer);
    EXPECT_EQ(third->closeFlags, std::vector<LONG>{0}) << DtmLib::Narrow(c.answer);
    EXPECT_EQ(dtm.dialogs,
              std::vector<std::wstring>{L"Abort method execution|Do you want to force close the method?"});
    EXPECT_EQ(dtm.HasHost(kIdA), c.refusingKept);
    EXPECT_EQ(!log.At("ERROR", "CDeviceDtmBase::PrepareToDelete DtmMethodHost refused to close").empty(),
              !c.refusingKept);
  }
}

}  // namespace
}  // namespace methodhosts_test
