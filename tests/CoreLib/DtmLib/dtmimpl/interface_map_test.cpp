// The interface map of the DTM object: every interface of the map, its
// identity, nothing else; aggregation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/CoreLib/DtmLib/dtmimpl/DtmImplFixture.h"

namespace dtmimpl_test {
namespace {

struct MapEntry {
  const char* name;
  IID iid;
  // The object's pointer for that interface, cast independently of the map.
  void* (*expected)(CTestDtm*);
};

template <class I>
MapEntry Entry(const char* name) {
  return {name, uuidof<I>(), [](CTestDtm* object) -> void* { return static_cast<I*>(object); }};
}

const std::vector<MapEntry>& InterfaceMap() {
  static const std::vector<MapEntry> map{
      Entry<IDtm>("IDtm"),
      Entry<IDtmInformation>("IDtmInformation"),
      Entry<IDtmDocumentation>("IDtmDocumentation"),
      Entry<IGenericAuditTrail>("IGenericAuditTrail"),
      Entry<IPersistPropertyBag>("IPersistPropertyBag"),
      Entry<IPersistStreamInit>("IPersistStreamInit"),
      Entry<IDtmActiveXInformation>("IDtmActiveXInformation"),
      Entry<IDtmParameter>("IDtmParameter"),
      Entry<IFdtCommunicationEvents>("IFdtCommunicationEvents"),
      Entry<IDtmOnlineDiagnosis>("IDtmOnlineDiagnosis"),
      Entry<IFdtEvents>("IFdtEvents"),
      Entry<IGenericDtm>("IGenericDtm"),
      Entry<IGenericDtm1>("IGenericDtm1"),
      Entry<IGenericDtm2>("IGenericDtm2"),
      Entry<ITypeInfoProvider>("ITypeInfoProvider"),
      Entry<IDtmChannel>("IDtmChannel"),
      Entry<IDtmDataExchange>("IDtmDataExchange"),
      Entry<IDtm2>("IDtm2"),
      Entry<IDtmInformation2>("IDtmInformation2"),
      Entry<IDtmDiagnosis>("IDtmDiagnosis"),
      Entry<IDtmSingleInstanceDataAccess>("IDtmSingleInstanceDataAccess"),
      Entry<IFdtCommunicationEvents2>("IFdtCommunicationEvents2"),
      Entry<IDtmOnlineParameter>("IDtmOnlineParameter"),
      Entry<IDtmSingleDeviceDataAccess>("IDtmSingleDeviceDataAccess"),
      Entry<IGenericDtmExternal>("IGenericDtmExternal"),
  };
  return map;
}

TEST_F(DtmImplTest, EveryInterfaceOfTheMapIsAnsweredWithItsOwnPointerAndTheSameIdentity) {
  ASSERT_EQ(InterfaceMap().size(), 25u);
  IUnknown* identity = static_cast<IDtm*>(object_);
  for (const MapEntry& entry : InterfaceMap()) {
    SCOPED_TRACE(entry.name);
    void* answered = nullptr;
    ASSERT_EQ(dtm_->QueryInterface(entry.iid, &answered), S_OK);
    EXPECT_EQ(answered, entry.expected(object_));
    // From that interface back to IUnknown: always the identity.
    auto* unknown = static_cast<IUnknown*>(answered);
    com::ComPtr<IUnknown> back;
    ASSERT_EQ(unknown->QueryInterface(uuidof<IUnknown>(), back.OutVoid()), S_OK);
    EXPECT_EQ(back.get(), identity);
    unknown->Release();
  }
}

TEST_F(DtmImplTest, UnknownAndDispatchAreAnsweredWithIDtm) {
  com::ComPtr<IGenericDtm> generic = dtm_.As<IGenericDtm>();
  ASSERT_TRUE(generic);
  void* unknown = nullptr;
  void* dispatch = nullptr;
  ASSERT_EQ(generic->QueryInterface(uuidof<IUnknown>(), &unknown), S_OK);
  ASSERT_EQ(generic->QueryInterface(uuidof<IDispatch>(), &dispatch), S_OK);
  EXPECT_EQ(unknown, static_cast<IUnknown*>(static_cast<IDtm*>(object_)));
  EXPECT_EQ(dispatch, static_cast<IDispatch*>(static_cast<IDtm*>(object_)));
  static_cast<IUnknown*>(unknown)->Release();
  static_cast<IUnknown*>(dispatch)->Release();
}

TEST_F(DtmImplTest, IdentifiersOutsideTheMapAreRefused) {
  const GUID unrelated{0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  const std::vector<std::pair<const char*, IID>> outside{
      {"IPersist (base of both persistence interfaces)", uuidof<IPersist>()},
      {"IPersistStream", uuidof<IPersistStream>()},
      {"IClassFactory", uuidof<IClassFactory>()},
      {"IFdtContainer", uuidof<IFdtContainer>()},
      {"IDtmEvents", uuidof<IDtmEvents>()},
      {"IDtmActiveXControl", uuidof<IDtmActiveXControl>()},
      {"IStream", uuidof<IStream>()},
      {"unrelated", unrelated},
  };
  for (const auto& [name, iid] : outside) {
    SCOPED_TRACE(name);
    void* answered = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(dtm_->QueryInterface(iid, &answered), E_NOINTERFACE);
    EXPECT_EQ(answered, nullptr);
  }
  EXPECT_EQ(dtm_->QueryInterface(uuidof<IDtm>(), nullptr), E_POINTER);
}

TEST_F(DtmImplTest, ReferencesAreCountedAcrossInterfaces) {
  com::ComPtr<IGenericDtm2> second = dtm_.As<IGenericDtm2>();
  const ULONG withSecond = dtm_->AddRef();
  dtm_->Release();
  second = nullptr;
  const ULONG withoutSecond = dtm_->AddRef();
  dtm_->Release();
  EXPECT_EQ(withSecond, withoutSecond + 1);
}

// An outer object that aggregates the DTM object and answers only IUnknown itself.
class Outer : public com::ComObject<IStream> {
 public:
  // IStream is a stand-in interface of the outer; it is never called.
  HRESULT Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT Seek(LONGLONG, DWORD, ULONGLONG*) override { return E_NOTIMPL; }
  HRESULT SetSize(ULONGLONG) override { return E_NOTIMPL; }
  HRESULT CopyTo(IStream*, ULONGLONG, ULONGLONG*, ULONGLONG*) override { return E_NOTIMPL; }
  HRESULT Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT Revert() override { return E_NOTIMPL; }
  HRESULT LockRegion(ULONGLONG, ULONGLONG, DWORD) override { return E_NOTIMPL; }
  HRESULT UnlockRegion(ULONGLONG, ULONGLONG, DWORD) override { return E_NOTIMPL; }
  HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  HRESULT Clone(IStream**) override { return E_NOTIMPL; }

  com::ComPtr<IUnknown> inner;

 protected:
  bool QueryExtraInterface(REFIID riid, void** object) override {
    if (!inner) return false;
    void* found = nullptr;
    if (FAILED(inner->QueryInterface(riid, &found))) return false;
    static_cast<IUnknown*>(found)->Release();  // ComObject adds the caller's reference (to the outer)
    *object = found;
    return true;
  }
};

TEST_F(DtmImplTest, AggregatedObjectDelegatesItsInterfacesToTheOuterObject) {
  com::ComPtr<IClassFactory> factory;
  ASSERT_EQ(DtmLib::GetDtmClassObject<CTestDtm>(CLSID_TestDtm, uuidof<IClassFactory>(), factory.OutVoid()), S_OK);
  com::ComPtr<Outer> outer = com::MakeObject<Outer>();
  IUnknown* outerUnknown = static_cast<IStream*>(outer.get());
  // An aggregated object can only be asked for its inner IUnknown.
  com::ComPtr<IDtm> refused;
  EXPECT_EQ(factory->CreateInstance(outerUnknown, uuidof<IDtm>(), refused.OutVoid()), CLASS_E_NOAGGREGATION);
  ASSERT_EQ(factory->CreateInstance(outerUnknown, uuidof<IUnknown>(), outer->inner.OutVoid()), S_OK);

  // The inner object's interfaces are reached through the outer, and their
  // identity is the outer's.
  com::ComPtr<IGenericDtm> generic = com::ComPtr<IStream>(outer.get()).As<IGenericDtm>();
  ASSERT_TRUE(generic);
  com::ComPtr<IUnknown> identity;
  ASSERT_EQ(generic->QueryInterface(uuidof<IUnknown>(), identity.OutVoid()), S_OK);
  EXPECT_EQ(identity.get(), outerUnknown);
  EXPECT_EQ(generic->Info(nullptr, nullptr), S_OK);

  // Release the aggregate: the self-references of the inner object (the
  // interface table and the device DTM object's IGenericDtm) go back through
  // the release the worker would make, then the outer lets go of the inner.
  auto* inner = static_cast<CTestDtm*>(static_cast<IGenericDtm*>(generic.get()));
  identity = nullptr;
  generic = nullptr;
  inner->Device().SetState(DtmLib::Zombie);
  inner->Device().NotifyPreparedToRelease();
  outer->inner = nullptr;
}

}  // namespace
}  // namespace dtmimpl_test
