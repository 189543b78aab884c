// The forwarders: each method reaches the device DTM object's operation with
// the caller's arguments, returns its result unchanged, switches the module
// context where its row says so, and writes its trace name; the methods the
// template answers by itself.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/ModuleContext.h"
#include "tests/CoreLib/DtmLib/dtmimpl/DtmImplFixture.h"

namespace dtmimpl_test {
namespace {

// Calls the method in `slot` of an interface's table, as the other
// deliverables do (they bind by slot, not by name).
template <class I, class... Args>
HRESULT CallSlot(I* object, int slot, Args... args) {
  using Method = HRESULT (*)(I*, Args...);
  void** table = *reinterpret_cast<void***>(object);
  // The function type is built from the deduced argument types, so each caller must pass exactly
  // the types the method declares. This is why the rows write INT{3}, LONG{5} or BSTR{}: a bare
  // nullptr would deduce std::nullptr_t and produce a different signature.
  return reinterpret_cast<Method>(table[slot])(object, args...);
}

// One row of the slot table: how to make the call, and what the device object must have recorded
// afterwards.
struct SlotCase {
  const char* name;
  // Calls the method; returns its HRESULT and the pointer it passed first.
  std::function<HRESULT(CTestDtm*, const void** firstArgument)> call;
  // Operation name the device object records. It can differ from the interface method's name:
  // GetMethodHostByFunctionId arrives as GetMethodHostByInvokeId.
  const char* reaches;
  // Whether the module context was current while the device operation ran. A false row is checked
  // just as strictly: there the forwarder must not have switched it.
  bool moduleContext;
};

// Calling by slot number catches a reordered or inserted interface method, which a call by name
// would still compile against and pass. Slots count from zero over the whole table, inherited
// methods included.
TEST_F(DtmImplTest, InHouseMethodsReachTheDeviceDtmBySlotWithTheirArgumentsAndResult) {
  // Static storage lets the captureless lambdas below use the string, and its pointer stays valid
  // for the comparison after each call returns.
  static com::Bstr text(L"argument");
  const std::vector<SlotCase> cases{
      {"IGenericDtm 24 SaveRequest",
       [](CTestDtm* o, const void** first) {
         // Static because its address is handed back through `first` and compared after the lambda
         // has returned. Locals are enough for out-parameters whose address is not handed back.
         static VARIANT_BOOL result;
         *first = &result;
         return CallSlot<IGenericDtm>(o, 24, &result);
       },
       "SaveRequest", true},
      {"IGenericDtm 28 WriteSync",
       [](CTestDtm* o, const void** first) {
         auto* items = reinterpret_cast<SAFEARRAY*>(0x1234);  // never dereferenced by the forwarder
         SAFEARRAY* results = nullptr;
         ULONG status = 0;
         *first = items;
         return CallSlot<IGenericDtm>(o, 28, items, &results, &status);
       },
       "WriteSync", true},
      {"IGenericDtm 32 SetOffLineFile",
       [](CTestDtm* o, const void** first) {
         *first = text.get();
         return CallSlot<IGenericDtm>(o, 32, text.get());
       },
       "SetOffLineFile", true},
      {"IGenericDtm 39 NotifyPage",
       [](CTestDtm* o, const void** first) {
         *first = text.get();
         // `first` is the first pointer among the arguments, not the first argument: here two INT
         // values come before the text.
         return CallSlot<IGenericDtm>(o, 39, INT{1}, INT{2}, text.get(), INT{3});
       },
       "NotifyPage", true},
      {"IGenericDtm 40 GetApplicationData",
       [](CTestDtm* o, const void** first) {
         static VARIANT value;
         VARIANT_BOOL found = VARIANT_FALSE;
         *first = &value;
         // The recorded pointer is the VARIANT, although the key is passed ahead of it. The key
         // itself is checked through lastKey after the loop.
         return CallSlot<IGenericDtm>(o, 40, text.get(), &value, &found);
       },
       "HandleGetApplicationData", false},
      {"IGenericDtm 43 SetChannelData",
       [](CTestDtm* o, const void** first) {
         VARIANT_BOOL result = VARIANT_FALSE;
         *first = text.get();
         return CallSlot<IGenericDtm>(o, 43, text.get(), BSTR{}, BSTR{}, BSTR{}, &result);
       },
       "HandleSetChannelData", false},
      {"IGenericDtm 44 GetMenuItem",
       [](CTestDtm* o, const void** first) {
         VARIANT item{};
         *first = text.get();
         return CallSlot<IGenericDtm>(o, 44, text.get(), &item);
       },
       "GetMenuItem", true},
      {"IGenericDtm 47 ShowUserDialog",
       [](CTestDtm* o, const void** first) {
         BSTR pressed = nullptr;
         *first = text.get();
         return CallSlot<IGenericDtm>(o, 47, text.get(), BSTR{}, BSTR{}, BSTR{}, BSTR{}, &pressed);
       },
       "ShowUserDialog", true},
      {"IGenericDtm 60 GetProtocolErrorDescription",
       [](CTestDtm* o, const void** first) {
         static BSTR description;
         *first = &description;
         return CallSlot<IGenericDtm>(o, 60, LONG{5}, &description);
       },
       "GetProtocolErrorDescription", false},
      {"IGenericDtm2 8 ReportErrorMessageToFrame",
       [](CTestDtm* o, const void** first) {
         *first = text.get();
         return CallSlot<IGenericDtm2>(o, 8, text.get());
       },
       "ReportErrorMessageToFrame", true},
      {"IGenericDtm2 10 IsLanguageSupported",
       [](CTestDtm* o, const void** first) {
         static VARIANT_BOOL result;
         *first = &result;
         return CallSlot<IGenericDtm2>(o, 10, LONG{1031}, &result);
       },
       "IsLanguageSupported", true},
      {"ITypeInfoProvider 7 GetRecordInfo",
       [](CTestDtm* o, const void** first) {
         IRecordInfo* info = nullptr;
         *first = text.get();
         return CallSlot<ITypeInfoProvider>(o, 7, text.get(), &info);
       },
       "GetRecordInfo", true},
      {"IGenericDtmExternal 8 GetMeta",
       [](CTestDtm* o, const void** first) {
         static BSTR meta;
         *first = &meta;
         return CallSlot<IGenericDtmExternal>(o, 8, INT{3}, &meta);
       },
       "GetMeta", true},
      {"IGenericDtmExternal 11 GetMethodHostByFunctionId",
       [](CTestDtm* o, const void** first) {
         static IUnknown* host;
         *first = &host;
         return CallSlot<IGenericDtmExternal>(o, 11, INT{3}, &host);
       },
       "GetMethodHostByInvokeId", true},
      {"IDtmDocumentation 7 GetDocumentation",
       [](CTestDtm* o, const void** first) {
         BSTR documentation = nullptr;
         *first = text.get();
         return CallSlot<IDtmDocumentation>(o, 7, text.get(), &documentation);
       },
       "GetDocumentation", true},
      {"IFdtCommunicationEvents 10 OnTransactionResponse",
       [](CTestDtm* o, const void** first) {
         *first = text.get();
         return CallSlot<IFdtCommunicationEvents>(o, 10, text.get(), BSTR{});
       },
       "OnTransactionResponse", true},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one device object, so its record is emptied first; otherwise the count of one
    // below would fail from the second row on.
    Device().ClearCalls();
    const void* passed = nullptr;
    EXPECT_EQ(c.call(object_, &passed), kRecordedResult);
    const auto calls = Device().Calls();
    // ASSERT, because the lines below index calls[0]. A failure here leaves the whole test, so the
    // later rows do not run either.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, c.reaches);
    EXPECT_EQ(calls[0].moduleContext, c.moduleContext);
    EXPECT_EQ(calls[0].firstArgument, passed);  // the caller's own pointer, no copy
    EXPECT_FALSE(DtmLib::IsThisModuleContextCurrent());  // restored on the way out
  }
  // The GetApplicationData row is the fifth, so this value also has to survive the ClearCalls of
  // the rows after it.
  EXPECT_EQ(Device().lastKey, L"argument");  // GetApplicationData's key as a wide-string value
}

TEST_F(DtmImplTest, ImportAndExportAreReachedOnlyOnTheClassUnderTheModuleContext) {
  com::ComPtr<IStream> stream = com::CreateMemoryStream();
  VARIANT_BOOL result = VARIANT_FALSE;
  // Called on the class pointer rather than through an interface obtained from the object, unlike
  // the persistence methods Load and IsDirty.
  EXPECT_EQ(object_->Import(stream.get(), &result), kRecordedResult);
  EXPECT_EQ(object_->Export(stream.get(), &result), kRecordedResult);
  const auto calls = Device().Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].operation, "Import");
  EXPECT_EQ(calls[1].operation, "Export");
  EXPECT_TRUE(calls[0].moduleContext);
  EXPECT_EQ(calls[0].firstArgument, stream.get());
}

TEST_F(DtmImplTest, ExceptionLeavesTheMethodAndTheModuleContextIsRestored) {
  // The flag stays set for both calls below, so the device operation throws each time.
  Device().throwFromDeviceValidity = true;
  com::ComPtr<IGenericDtm> generic = dtm_.As<IGenericDtm>();
  // The exception must come out as itself, not as a failure HRESULT, and the module context has to
  // be restored during stack unwinding.
  EXPECT_THROW(generic->DeviceValidityCallBack(nullptr, 0), std::runtime_error);
  EXPECT_FALSE(DtmLib::IsThisModuleContextCurrent());
  // A context that was current before the call is the one restored.
  {
    // With a context already current, restoring must bring back the previous state. A forwarder
    // that merely cleared the context on exit would pass the check above but fail the one inside
    // this block.
    DtmLib::ModuleContextScope outer;
    EXPECT_THROW(generic->DeviceValidityCallBack(nullptr, 0), std::runtime_error);
    EXPECT_TRUE(DtmLib::IsThisModuleContextCurrent());
  }
  EXPECT_FALSE(DtmLib::IsThisModuleContextCurrent());
}

TEST_F(DtmImplTest, FrameMethodsWriteTheirTraceNames) {
  struct TraceCase {
    const char* trace;
    std::function<void(CTestDtm*)> call;
  };
  // The expected names are the literal log text and do not always match the interface called:
  // WriteRequest of IDtmSingleDeviceDataAccess is logged as
  // IDtmSingleInstanceDataAccess::DtmWriteRequest, and IsPrivateDialogEnabled under DtmImpl.
  const std::vector<TraceCase> cases{
      {"IDtm::SetLanguage", [](CTestDtm* o) { VARIANT_BOOL r; static_cast<IDtm*>(o)->SetLanguage(1033, &r); }},
      {"IPersistStreamInit::Load", [](CTestDtm* o) { static_cast<IPersistStreamInit*>(o)->Load(nullptr); }},
      {"IPersistStreamInit::IsDirty", [](CTestDtm* o) { static_cast<IPersistStreamInit*>(o)->IsDirty(); }},
      {"IFdtCommunicationEvents::OnConnectResponse2",
       [](CTestDtm* o) { static_cast<IFdtCommunicationEvents2*>(o)->OnConnectResponse2(nullptr, nullptr, nullptr); }},
      {"IDtmSingleInstanceDataAccess::DtmWriteRequest",
       [](CTestDtm* o) { VARIANT_BOOL r; static_cast<IDtmSingleDeviceDataAccess*>(o)->WriteRequest(nullptr, nullptr, &r); }},
      {"IDtmSingleInstanceDataAccess::ItemListRequest",
       [](CTestDtm* o) { VARIANT_BOOL r; static_cast<IDtmSingleDeviceDataAccess*>(o)->ItemListRequest(nullptr, &r); }},
      {"IDtmDiagnosis::Verify", [](CTestDtm* o) { VARIANT_BOOL r; static_cast<IDtmDiagnosis*>(o)->Verify(&r); }},
      {"IGenericDtm::GetApplicationData",
       [](CTestDtm* o) { VARIANT v{}; VARIANT_BOOL f; static_cast<IGenericDtm*>(o)->GetApplicationData(nullptr, &v, &f); }},
      {"DtmImpl::IsPrivateDialogEnabled",
       [](CTestDtm* o) { VARIANT_BOOL r; static_cast<IGenericDtmExternal*>(o)->IsPrivateDialogEnabled(&r); }},
  };
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.trace);
    // A new capture for each row, so the counts of one cover this call alone.
    DtmLogCapture log;
    c.call(object_);
    EXPECT_EQ(log.At("DEBUG", std::string(c.trace) + " Entering ").size(), 1u);
    EXPECT_EQ(log.At("DEBUG", std::string(c.trace) + " Leaving ").size(), 1u);
  }
}

TEST_F(DtmImplTest, GetClassIdThroughEitherPersistenceInterfaceIsTheClassIdentifier) {
  DtmLogCapture log;
  CLSID viaBag{};
  CLSID viaStream{};
  EXPECT_EQ(dtm_.As<IPersistPropertyBag>()->GetClassID(&viaBag), S_OK);
  EXPECT_EQ(dtm_.As<IPersistStreamInit>()->GetClassID(&viaStream), S_OK);
  EXPECT_EQ(viaBag, CLSID_TestDtm);
  EXPECT_EQ(viaStream, CLSID_TestDtm);
  // Both calls are logged under the property bag's name, including the one made through
  // IPersistStreamInit, hence two entries rather than one.
  EXPECT_EQ(log.At("DEBUG", "IPersistPropertyBag::GetClassID Entering ").size(), 2u);
}

TEST_F(DtmImplTest, InfoReturnsOkAndLogsNothing) {
  // Obtained before the capture starts, so that only the Info call itself could add a line.
  com::ComPtr<IGenericDtm> generic = dtm_.As<IGenericDtm>();
  DtmLogCapture log;  // every level on
  EXPECT_EQ(generic->Info(com::Bstr(L"zq.fieldbus.dtmvarn").get(), com::Bstr(L"an informational line").get()), S_OK);
  EXPECT_TRUE(log.Lines().empty());
  // The same logger does write the other levels of the interface.
  EXPECT_EQ(generic->Error(com::Bstr(L"zq.fieldbus.dtmvarn").get(), com::Bstr(L"an error line").get()), S_OK);
  EXPECT_FALSE(log.Lines().empty());
}

TEST_F(DtmImplTest, SingleInstanceDataAccessOffersNoItemsInEveryState) {
  com::ComPtr<IDtmSingleInstanceDataAccess> access = dtm_.As<IDtmSingleInstanceDataAccess>();
  const std::wstring expected =
      L"<?xml version='1.0'?><FDT xmlns='x-schema:DTMItemListSchema.xml' "
      L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'> <DtmItemInfoList>  </DtmItemInfoList></FDT>";
  // The answer must not depend on the state: even a Zombie object returns S_OK with the same empty
  // list.
  for (DtmLib::DtmState state : {DtmLib::DtmStateCreated, DtmLib::DtmStateConfigured, DtmLib::Zombie}) {
    SCOPED_TRACE(state);
    Device().SetState(state);
    com::Bstr list;
    ASSERT_EQ(access->GetItemList(list.Out()), S_OK);
    // An exact text comparison, so the two spaces inside the empty DtmItemInfoList element count
    // as well.
    EXPECT_EQ(list.str(), expected);
  }
  Device().SetState(DtmLib::DtmStateCreated);
  // Read and Write do nothing and leave the out-parameters alone.
  BSTR untouched = reinterpret_cast<BSTR>(0x10);
  // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a write of either answer would show.
  // The marker pointer is kept in a raw BSTR because an owning string would try to free it.
  VARIANT_BOOL result = 7;
  EXPECT_EQ(access->Read(com::Bstr(L"<sel/>").get(), &untouched), S_OK);
  EXPECT_EQ(access->Write(com::Bstr(L"<items/>").get(), &result), S_OK);
  EXPECT_EQ(untouched, reinterpret_cast<BSTR>(0x10));
  EXPECT_EQ(result, 7);
}

TEST_F(DtmImplTest, FixedAnswersOfTheTemplate) {
  com::ComPtr<IDtmDataExchange> exchange = dtm_.As<IDtmDataExchange>();
  EXPECT_EQ(exchange->WriteAsyncCallback(nullptr, com::Bstr(L"r1").get(), 0), S_FALSE);
  // S_FALSE comes from the template itself; the device object is not asked.
  EXPECT_TRUE(Device().Calls().empty());

  // The comparison steps answer S_OK also while the device DTM object refuses
  // them (a new object has no comparison partner); the answer is in `result`.
  com::ComPtr<IDtmDiagnosis> diagnosis = dtm_.As<IDtmDiagnosis>();
  // Preset to the opposite of the expected answer, so the check fails if the method returns S_OK
  // without writing it. The same is done before Compare and for `enabled` below.
  VARIANT_BOOL result = VARIANT_TRUE;
  EXPECT_EQ(diagnosis->InitCompare(com::Bstr(L"NoSuchTag").get(), &result), S_OK);
  EXPECT_EQ(result, VARIANT_FALSE);
  result = VARIANT_TRUE;
  EXPECT_EQ(diagnosis->Compare(&result), S_OK);
  EXPECT_EQ(result, VARIANT_FALSE);
  EXPECT_EQ(diagnosis->ReleaseCompare(&result), S_OK);

  // The menu has no items and a use case is not found: base answers pass through.
  com::ComPtr<IGenericDtm> generic = dtm_.As<IGenericDtm>();
  com::Bstr useCase;
  // An unknown identifier is not an error: the call succeeds and yields an empty name.
  EXPECT_EQ(generic->GetUseCaseNameByID(com::Bstr(L"4711").get(), useCase.Out()), S_OK);
  EXPECT_EQ(useCase.str(), L"");
  com::ComPtr<IGenericDtmExternal> external = dtm_.As<IGenericDtmExternal>();
  VARIANT_BOOL enabled = VARIANT_TRUE;
  EXPECT_EQ(external->IsPrivateDialogEnabled(&enabled), S_OK);
  EXPECT_EQ(enabled, VARIANT_FALSE);
}

TEST_F(DtmImplTest, DataSetLockBeforeAndAfterTheFrameEnvironment) {
  com::ComPtr<IGenericDtm2> generic = dtm_.As<IGenericDtm2>();
  // Before IDtm::Environment there is no data-set handler.
  VARIANT_BOOL locked = VARIANT_TRUE;
  VARIANT_BOOL result = VARIANT_TRUE;
  // A missing handler is reported through the out-parameter, not the HRESULT, so a caller that
  // looks only at S_OK would take the data set for locked.
  EXPECT_EQ(generic->LockDataSet(&result), S_OK);
  EXPECT_EQ(result, VARIANT_FALSE);
  result = VARIANT_TRUE;
  EXPECT_EQ(generic->UnlockDataSet(&result), S_OK);
  EXPECT_EQ(result, VARIANT_FALSE);
  EXPECT_EQ(generic->IsDataSetLocked(&locked), S_OK);
  EXPECT_EQ(locked, VARIANT_FALSE);
  // None of the calls so far got as far as the frame.
  EXPECT_EQ(frame_->locks, 0);

  // From here on the lock requests reach the frame, whose grantLock decides the answer.
  DriveToEnvironment();
  // The frame refuses: not locked.
  frame_->grantLock = VARIANT_FALSE;
  EXPECT_EQ(generic->LockDataSet(&result), S_OK);
  EXPECT_EQ(result, VARIANT_FALSE);
  EXPECT_EQ(generic->IsDataSetLocked(&locked), S_OK);
  EXPECT_EQ(locked, VARIANT_FALSE);
  // The frame grants: locked by this DTM until unlocked.
  frame_->grantLock = VARIANT_TRUE;
  EXPECT_EQ(generic->LockDataSet(&result), S_OK);
  EXPECT_EQ(result, VARIANT_TRUE);
  EXPECT_EQ(generic->IsDataSetLocked(&locked), S_OK);
  EXPECT_EQ(locked, VARIANT_TRUE);
  EXPECT_EQ(generic->UnlockDataSet(&result), S_OK);
  EXPECT_EQ(result, VARIANT_TRUE);
  EXPECT_EQ(generic->IsDataSetLocked(&locked), S_OK);
  EXPECT_EQ(locked, VARIANT_FALSE);
  // The refused request counts as well: one refused plus one granted makes two. The single unlock
  // is the one after the grant; the attempt before the environment was set did not reach the
  // frame.
  EXPECT_EQ(frame_->locks, 2);
  EXPECT_EQ(frame_->unlocks, 1);
  EXPECT_EQ(generic->LockDataSet(nullptr), E_POINTER);
}

}  // namespace
}  // namespace dtmimpl_test
