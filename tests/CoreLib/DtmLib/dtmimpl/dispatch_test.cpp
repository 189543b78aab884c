// The IDispatch part of the dual interfaces: each answers from its own
// description in the program folder's type libraries, and Invoke reaches the
// same operation a call by slot reaches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/CoreLib/DtmLib/dtmimpl/DtmImplFixture.h"

namespace dtmimpl_test {
namespace {

// Checks late-bound calls into the test DTM object that the fixture builds anew for each test. The
// first test walks a table of name and IID pairs and asks each interface for its type information;
// the other two look up dispatch ids by name, pack arguments into VARIANT arrays and call Invoke.
// What arrives is seen in the recording device double: its state, its last key and its list of
// calls. Its recorded operations answer one distinctive failure code, so that code coming back
// through EXCEPINFO shows the call went all the way down.
struct DualEntry {
  const char* name;
  IID iid;
};

template <class I>
DualEntry Dual(const char* name) {
  return {name, uuidof<I>()};
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A failed lookup is
// therefore reported here and the caller goes on with the id it gets, which starts as
// DISPID_UNKNOWN.
DISPID IdOf(IDispatch* dispatch, const wchar_t* name) {
  const wchar_t* names[] = {name};
  DISPID id = DISPID_UNKNOWN;
  EXPECT_EQ(dispatch->GetIDsOfNames(GUID{}, names, 1, 0, &id), S_OK) << platform::Narrow(name);
  return id;
}

TEST_F(DtmImplTest, EveryDualInterfaceHasItsOwnTypeInformation) {
  const std::vector<DualEntry> duals{
      Dual<IDtm>("IDtm"),
      Dual<IDtm2>("IDtm2"),
      Dual<IDtmInformation>("IDtmInformation"),
      Dual<IDtmInformation2>("IDtmInformation2"),
      Dual<IDtmDocumentation>("IDtmDocumentation"),
      Dual<IDtmActiveXInformation>("IDtmActiveXInformation"),
      Dual<IDtmParameter>("IDtmParameter"),
      Dual<IDtmOnlineParameter>("IDtmOnlineParameter"),
      Dual<IDtmOnlineDiagnosis>("IDtmOnlineDiagnosis"),
      Dual<IDtmDiagnosis>("IDtmDiagnosis"),
      Dual<IDtmChannel>("IDtmChannel"),
      Dual<IDtmSingleDeviceDataAccess>("IDtmSingleDeviceDataAccess"),
      Dual<IDtmSingleInstanceDataAccess>("IDtmSingleInstanceDataAccess"),
      Dual<IFdtCommunicationEvents>("IFdtCommunicationEvents"),
      Dual<IFdtCommunicationEvents2>("IFdtCommunicationEvents2"),
      Dual<IFdtEvents>("IFdtEvents"),
      Dual<IGenericDtm>("IGenericDtm"),
      Dual<IGenericDtm1>("IGenericDtm1"),
      Dual<IGenericDtm2>("IGenericDtm2"),
      Dual<IGenericAuditTrail>("IGenericAuditTrail"),
      Dual<ITypeInfoProvider>("ITypeInfoProvider"),
      Dual<IDtmDataExchange>("IDtmDataExchange"),
      Dual<IGenericDtmExternal>("IGenericDtmExternal"),
  };
  for (const DualEntry& entry : duals) {
    SCOPED_TRACE(entry.name);
    IDispatch* dispatch = nullptr;
    // Asks by the interface's own IID, not by IDispatch's: the object has many IDispatch bases,
    // and a plain IDispatch query would give the same one for each entry.
    ASSERT_EQ(dtm_->QueryInterface(entry.iid, reinterpret_cast<void**>(&dispatch)), S_OK);
    com::ComPtr<IDispatch> owned(dispatch);
    // Gives back the reference QueryInterface handed out; the holder's own reference remains and
    // ends with the iteration.
    dispatch->Release();
    UINT count = 0;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    com::ComPtr<ITypeInfo> info;
    ASSERT_EQ(dispatch->GetTypeInfo(0, 0, info.Out()), S_OK);
    GUID described{};
    ASSERT_EQ(info->GetGuid(&described), S_OK);
    EXPECT_EQ(described, entry.iid);
    TYPEKIND kind = TKIND_RECORD;
    EXPECT_EQ(info->GetTypeKind(&kind), S_OK);
    EXPECT_EQ(kind, TKIND_DISPATCH);
    // A non-null marker that is never dereferenced: the null found afterwards proves that the
    // refused call cleared its out pointer. Index 1 is out of range because the count is 1.
    ITypeInfo* none = reinterpret_cast<ITypeInfo*>(0x1);
    EXPECT_EQ(dispatch->GetTypeInfo(1, 0, &none), DISP_E_BADINDEX);
    EXPECT_EQ(none, nullptr);
  }
}

TEST_F(DtmImplTest, EnvironmentResolvesOnIDtmAndInvokeDrivesTheDeviceDtm) {
  com::ComPtr<IDispatch> dispatch = dtm_.As<IDispatch>();
  // The first name is the method and the following ones are its parameters. The capitals check
  // that lookup ignores case.
  const wchar_t* names[] = {L"ENVIRONMENT", L"container", L"nosuchparameter"};
  DISPID ids[3] = {0, 0, 0};
  // One unknown name fails the whole call, yet the names that are known still get their ids.
  EXPECT_EQ(dispatch->GetIDsOfNames(GUID{}, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 1);  // the first method of IDtm
  EXPECT_EQ(ids[1], 1);  // the second parameter
  EXPECT_EQ(ids[2], DISPID_UNKNOWN);
  EXPECT_EQ(dispatch->GetIDsOfNames(GUID{}, names, 2, 0, ids), S_OK);
  // The first argument is reserved and must be the null GUID, so even the interface's own IID is
  // refused.
  EXPECT_EQ(dispatch->GetIDsOfNames(uuidof<IDtm>(), names, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);
  // IGenericDtm2's own IDispatch knows its own methods, not IDtm's.
  com::ComPtr<IGenericDtm2> generic2 = dtm_.As<IGenericDtm2>();
  DISPID other = 0;
  EXPECT_EQ(generic2->GetIDsOfNames(GUID{}, names, 1, 0, &other), DISP_E_UNKNOWNNAME);

  com::ComPtr<IPersistStreamInit> persist = dtm_.As<IPersistStreamInit>();
  // InitNew has to come before Environment, which takes the object from its initialised state to
  // the one checked below.
  ASSERT_EQ(persist->InitNew(), S_OK);
  // Arguments in reverse order: the container (as its IUnknown, so that the
  // call has to ask it for IFdtContainer), then the system tag.
  VARIANT args[2];
  VariantInit(&args[0]);
  args[0].vt = VT_UNKNOWN;
  args[0].punkVal = static_cast<IDtmEvents*>(frame_.get());
  VariantInit(&args[1]);
  args[1].vt = VT_BSTR;
  com::Bstr tag(L"Tag1");
  // The VARIANT only borrows the string, which tag still owns, just as the frame pointer above was
  // stored without an AddRef. Clearing args would release both a second time.
  args[1].bstrVal = tag.get();
  DISPPARAMS params{args, nullptr, 2, 0};
  VARIANT result;
  VariantInit(&result);
  // ids[0] must still be 1 here, although the refused lookup was given the same array.
  ASSERT_EQ(dispatch->Invoke(ids[0], GUID{}, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);
  EXPECT_EQ(Device().GetDtmState(), DtmLib::DtmStateEnvironmentNew);

  // A by-reference out argument and a retval: IGenericDtm::GetApplicationData.
  com::ComPtr<IGenericDtm> generic = dtm_.As<IGenericDtm>();
  VARIANT value;
  VariantInit(&value);
  // Reverse order again: slot 0 is the last parameter, the out value, and slot 1 is the key. The
  // key read back from the device below confirms this mapping.
  VARIANT outArgs[2];
  VariantInit(&outArgs[0]);
  outArgs[0].vt = VT_BYREF | VT_VARIANT;
  outArgs[0].pvarVal = &value;
  VariantInit(&outArgs[1]);
  outArgs[1].vt = VT_BSTR;
  com::Bstr key(L"SomeKey");
  outArgs[1].bstrVal = key.get();
  DISPPARAMS outParams{outArgs, nullptr, 2, 0};
  EXCEPINFO exception{};
  // A failure HRESULT from the method itself is not returned directly: Invoke answers
  // DISP_E_EXCEPTION and puts the method's code in scode.
  EXPECT_EQ(generic->Invoke(IdOf(generic.get(), L"GetApplicationData"), GUID{}, 0, DISPATCH_METHOD, &outParams,
                            &result, &exception, nullptr),
            DISP_E_EXCEPTION);
  EXPECT_EQ(exception.scode, kRecordedResult);  // the test device's answer, passed on
  EXPECT_EQ(Device().lastKey, L"SomeKey");
  VariantClear(&value);
}

TEST_F(DtmImplTest, InvokeRefusesWhatTheDescriptionDoesNotAllow) {
  com::ComPtr<IGenericDtm2> generic2 = dtm_.As<IGenericDtm2>();
  const DISPID isLanguageSupported = IdOf(generic2.get(), L"IsLanguageSupported");
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_BSTR;
  com::Bstr notANumber(L"English");
  arg.bstrVal = notANumber.get();
  DISPPARAMS one{&arg, nullptr, 1, 0};
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  DISPID named = 0;
  // Carries the same text argument as the type mismatch case, so the expected answer also shows
  // that named arguments are refused before any conversion is tried.
  DISPPARAMS withName{&arg, &named, 1, 1};
  VARIANT result;
  VariantInit(&result);
  // 99 is no possible index here, so the 0 expected after the loop must have been written by
  // Invoke.
  UINT argError = 99;
  struct Case {
    const char* what;
    DISPID id;
    WORD flags;
    DISPPARAMS* params;
    HRESULT expected;
  };
  const Case cases[] = {
      {"unknown dispatch id", 4711, DISPATCH_METHOD, &none, DISP_E_MEMBERNOTFOUND},
      {"property put", isLanguageSupported, DISPATCH_PROPERTYPUT, &one, DISP_E_MEMBERNOTFOUND},
      {"too few arguments", isLanguageSupported, DISPATCH_METHOD, &none, DISP_E_BADPARAMCOUNT},
      {"named arguments", isLanguageSupported, DISPATCH_METHOD, &withName, DISP_E_NONAMEDARGS},
      {"text for a number", isLanguageSupported, DISPATCH_METHOD, &one, DISP_E_TYPEMISMATCH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(generic2->Invoke(c.id, GUID{}, 0, c.flags, c.params, &result, nullptr, &argError), c.expected);
  }
  // The index counts within the argument array; the mismatch case, which runs last, has a single
  // argument at position 0.
  EXPECT_EQ(argError, 0u);
  // None of the refused calls may get as far as the device.
  EXPECT_TRUE(Device().Calls().empty());

  // A number given as text converts; the language check answers through the result.
  com::Bstr english(L"1033");
  // The parameter block points at arg, so replacing its string changes what the next Invoke
  // passes: "1033" becomes the number 1033, where "English" could not be converted.
  arg.bstrVal = english.get();
  EXCEPINFO exception{};
  EXPECT_EQ(generic2->Invoke(isLanguageSupported, GUID{}, 0, DISPATCH_METHOD, &one, &result, &exception, nullptr),
            DISP_E_EXCEPTION);
  EXPECT_EQ(exception.scode, kRecordedResult);
  // Exactly one entry, since only the convertible call got through.
  ASSERT_EQ(Device().Calls().size(), 1u);
  EXPECT_EQ(Device().Calls()[0].operation, std::string("IsLanguageSupported"));
}

}  // namespace
}  // namespace dtmimpl_test
