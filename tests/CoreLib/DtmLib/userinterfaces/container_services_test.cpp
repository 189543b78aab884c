// The container services of the DTM object: exported functions by name (one
// fixed signature), the validators of a data item, data files through the
// cache or not, and the accessors.
#include <gtest/gtest.h>

#include "platform/win/module.h"
#include "tests/CoreLib/DtmLib/userinterfaces/UiFixture.h"

namespace ui_test {
namespace {

// Drives a configured UiDtm through its public calls and checks the effects on disk files, on the
// log and on what the UiTestExports module recorded. Export fetches the module's reader functions
// by name, from the same module the DTM is told to call into. The module's counters are static and
// keep running from test to test, so counts are compared with a reading taken beforehand.
// Configuration and data files go into the fixture's folder; the validator test replaces the
// configuration before it creates the DTM.
template <class F>
F Export(const char* name) {
  // No FreeLibrary follows, so the module stays loaded, its counters survive and the returned
  // pointer remains valid.
  HMODULE module = LoadLibraryW(L"UiTestExports");
  EXPECT_NE(module, nullptr);
  // The cast is unchecked: F has to match the signature in ui_test_exports.cpp exactly. An unknown
  // name gives null, which the callers that store the pointer assert on.
  return reinterpret_cast<F>(GetProcAddress(module, name));
}

TEST_F(UiTest, DtmFunctionCallRunsTheExportWithTheFixedArgumentsOnly) {
  UiDtm& dtm = CreateUiDtm();
  auto calls = Export<int (*)()>("RecordedCalls");
  ASSERT_NE(calls, nullptr);
  // Another test in the same process may already have called the export, so the baseline is read
  // instead of assuming 0.
  const int before = calls();
  EXPECT_EQ(dtm.DtmFunctionCall(com::Bstr(L"UiTestExports").get(), com::Bstr(L"RecordFunctionCall").get(),
                                com::Bstr(L"button data").get()),
            S_OK);
  EXPECT_EQ(calls(), before + 1);
  // The export is handed the shim's IGenericDtm, the pointer CreateUiDtm passed to SetGenericDtm,
  // and not the UiDtm itself.
  EXPECT_EQ(Export<IGenericDtm* (*)()>("RecordedGenericDtm")(), static_cast<IGenericDtm*>(shim_.get()));
  EXPECT_TRUE(Export<bool (*)()>("RecordedReservedNull")());
  // The third argument, "button data", does not reach the export: it receives a BSTR that is empty
  // but not null.
  EXPECT_TRUE(Export<bool (*)()>("RecordedTextEmptyNotNull")());
  // The result goes in as VT_EMPTY. The export then stores a string in it, which the calling side
  // has to clear.
  EXPECT_EQ(Export<VARTYPE (*)()>("RecordedResultType")(), VT_EMPTY);

  struct Case {
    const wchar_t* module;
    const wchar_t* function;
    const char* logged;
  };
  // The rows cover an unknown function, an unknown module, a module name with a path in it and an
  // export that throws. The third row's expected text ends before the names.
  const Case failures[] = {
      {L"UiTestExports", L"NoSuchFunction",
       "CDeviceDtmBase::DtmFunctionCall DtmFunction Null for ModuleName : UiTestExports FunctionName NoSuchFunction"},
      {L"NoSuchModule", L"RecordFunctionCall",
       "CDeviceDtmBase::DtmFunctionCall DtmFunction Null for ModuleName : NoSuchModule FunctionName RecordFunctionCall"},
      {L"..\\UiTestExports", L"RecordFunctionCall", "CDeviceDtmBase::DtmFunctionCall DtmFunction Null for ModuleName"},
      {L"UiTestExports", L"ThrowingFunctionCall", "Exception occured in CDeviceDtmBase::DtmFunctionCall "},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.logged);
    DtmLogCapture log;
    // Even the thrown exception comes back as S_OK, so the log entry is what tells a failed call
    // from a successful one. The text argument may be null here.
    EXPECT_EQ(dtm.DtmFunctionCall(com::Bstr(c.module).get(), com::Bstr(c.function).get(), nullptr), S_OK);
    EXPECT_EQ(log.At("ERROR", c.logged).size(), 1u);
  }
  // Two of the failing rows name RecordFunctionCall, yet neither reaches it: the count is still
  // the one from the first call.
  EXPECT_EQ(calls(), before + 1);
}

TEST_F(UiTest, DataFilesAreCachedOnceWhenAskedAndReadAgainOtherwise) {
  UiDtm& dtm = CreateUiDtm();
  const fs::path file = folder_ / "data" / "Sample.xml";
  // The temporary stream closes at the end of the statement, so the content is on disk before the
  // next read.
  std::ofstream(file) << "<first/>";
  auto read = [&](VARIANT_BOOL useCache) {
    com::Bstr text;
    EXPECT_EQ(dtm.GetFileContentAsBSTR(com::Bstr(L"Sample.xml").get(), text.Out(), useCache), S_OK);
    return text.str();
  };
  EXPECT_EQ(read(VARIANT_TRUE), L"<first/>");
  std::ofstream(file) << "<second/>";
  EXPECT_EQ(read(VARIANT_TRUE), L"<first/>");  // never refreshed
  // VARIANT_TRUE is -1, so a caller passing a plain 1 gets the uncached path.
  EXPECT_EQ(read(1), L"<second/>");            // 1 is not VARIANT_TRUE: read from disk
  EXPECT_EQ(read(VARIANT_FALSE), L"<second/>");

  // A missing file: false at the first cached read, then the cached empty text.
  com::Bstr text;
  EXPECT_FALSE(dtm.GetFileContent(L"Missing.xml", text.Out()));
  EXPECT_EQ(text.length(), 0u);
  std::ofstream(folder_ / "data" / "Missing.xml") << "<late/>";
  com::Bstr again;
  // True now means that an entry was found in the cache; the file written in between is not looked
  // at.
  EXPECT_TRUE(dtm.GetFileContent(L"Missing.xml", again.Out()));
  EXPECT_EQ(again.length(), 0u);
}

TEST_F(UiTest, AccessorsCopyWhatTheDtmHoldsAndReportMissingPieces) {
  UiDtm& dtm = CreateUiDtm();
  com::Bstr tag;
  EXPECT_EQ(dtm.GetSystemTag(tag.Out()), S_OK);
  EXPECT_EQ(tag.str(), L"Tag1");
  com::Bstr dataPath;
  EXPECT_EQ(dtm.GetAppDataPath(dataPath.Out()), S_OK);
  // rfind with position 0 can match at the start alone, so this is a prefix test: the path may
  // continue below the data folder.
  EXPECT_EQ(dataPath.str().rfind((folder_ / "data").wstring(), 0), 0u) << platform::Narrow(dataPath.str());
  com::Bstr reference;
  EXPECT_EQ(dtm.GetCommunicationReference(reference.Out()), S_OK);

  com::ComPtr<IUnknown> frame;
  EXPECT_EQ(dtm.GetFrameApplication(frame.Out()), S_OK);
  com::ComPtr<IUnknown> frameIdentity;
  // COM guarantees a stable pointer for IUnknown alone, so both sides are compared through that
  // interface.
  frame_->QueryInterface(uuidof<IUnknown>(), frameIdentity.OutVoid());
  EXPECT_EQ(frame.get(), frameIdentity.get());

  DtmLogCapture log;
  // A marker address that is never dereferenced; if it is unchanged afterwards, the call did not
  // write its out parameter.
  IUnknown* untouched = reinterpret_cast<IUnknown*>(0x1);
  EXPECT_EQ(dtm.GetDtmInstanceManager(&untouched), S_FALSE);
  EXPECT_EQ(untouched, reinterpret_cast<IUnknown*>(0x1));
  // No communication set (offline, as the frame leaves it): none is given,
  // and that is no fault to log.
  IUnknown* communication = nullptr;
  EXPECT_EQ(dtm.GetCommunicationDtm(&communication), S_FALSE);
  EXPECT_EQ(communication, nullptr);
  EXPECT_EQ(log.At("ERROR", "CDeviceDtmBase::GetCommunicationDtm"), std::vector<std::string>{});
}

// IGenericDtm::Validate: the validators an item names run in order, the first
// refusal stops the walk with its text, and a validator whose function cannot
// be bound refuses the value instead of letting it through.
inline const char kValidatingConfiguration[] = R"(<?xml version="1.0" encoding="utf-8"?>
<configuration>
  <dataItemSection>
    <dataItem name="passes_twice" type="String" access="ReadWrite" source="Device" storageType="Static" label="l">
      <validators><validator name="accept"/><validator name="accept"/></validators>
    </dataItem>
    <dataItem name="refused_first" type="String" access="ReadWrite" source="Device" storageType="Static" label="l">
      <validators><validator name="refuse"/><validator name="accept"/></validators>
    </dataItem>
    <dataItem name="missing_function" type="String" access="ReadWrite" source="Device" storageType="Static" label="l">
      <validators><validator name="accept"/><validator name="noFunction"/><validator name="accept"/></validators>
    </dataItem>
    <dataItem name="missing_module" type="String" access="ReadWrite" source="Device" storageType="Static" label="l">
      <validators><validator name="noModule"/></validators>
    </dataItem>
    <dataItem name="unchecked" type="String" access="ReadWrite" source="Device" storageType="Static" label="l"/>
  </dataItemSection>
  <validatorSection>
    <validatorModule name="accept" module="UiTestExports.AcceptingValidator"/>
    <validatorModule name="refuse" module="UiTestExports.RefusingValidator"/>
    <validatorModule name="noFunction" module="UiTestExports.NoSuchValidator"/>
    <validatorModule name="noModule" module="NoSuchModule.AcceptingValidator"/>
  </validatorSection>
</configuration>
)";

TEST_F(UiTest, ValidateRunsTheNamedValidatorsAndRefusesWhenOneCannotRun) {
  // SetUp has already written the screen configuration. This replaces it before CreateUiDtm, so
  // that the DTM is configured from the validator items.
  std::ofstream(folder_ / "data" / "DtmConfiguration.xml", std::ios::trunc) << kValidatingConfiguration;
  UiDtm& dtm = CreateUiDtm();
  auto accepted = Export<int (*)()>("AcceptingValidatorCalls");
  auto refused = Export<int (*)()>("RefusingValidatorCalls");
  ASSERT_NE(accepted, nullptr);
  ASSERT_NE(refused, nullptr);

  struct Case {
    const wchar_t* item;
    HRESULT result;
    VARIANT_BOOL ok;
    const wchar_t* errorText;  // null: none written
    int acceptCalls, refuseCalls;
    const char* logged;  // null: no error logged
  };
  // S_OK with VARIANT_FALSE means a validator ran and refused; S_FALSE means one could not be run.
  // For missing_function the first accept runs (1 call), noFunction cannot be bound and the walk
  // ends, so the second accept is not counted. An item without validators, or one that is not
  // configured, is accepted.
  const Case cases[] = {
      {L"passes_twice", S_OK, VARIANT_TRUE, nullptr, 2, 0, nullptr},
      {L"refused_first", S_OK, VARIANT_FALSE, L"refused refused_first", 0, 1, nullptr},
      {L"missing_function", S_FALSE, VARIANT_FALSE,
       L"The value cannot be checked: validator function UiTestExports.NoSuchValidator not found.", 1, 0,
       "CDeviceDtmBase::Validate Validator Function not found UiTestExports.NoSuchValidator"},
      {L"missing_module", S_FALSE, VARIANT_FALSE,
       L"The value cannot be checked: validator function NoSuchModule.AcceptingValidator not found.", 0, 0,
       "CDeviceDtmBase::Validate Validator Function not found NoSuchModule.AcceptingValidator"},
      {L"unchecked", S_OK, VARIANT_TRUE, nullptr, 0, 0, nullptr},
      {L"not_configured", S_OK, VARIANT_TRUE, nullptr, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.item);
    const int acceptBefore = accepted();
    const int refuseBefore = refused();
    DtmLogCapture log;
    com::Bstr text;
    // 7 is neither VARIANT_TRUE nor VARIANT_FALSE, so a result that was never written fails the
    // comparison.
    VARIANT_BOOL ok = 7;
    // Both validators call VariantClear on the VARIANT they get, which frees its string. Validate
    // therefore has to give each its own copy; in passes_twice a shared string would be freed
    // twice.
    com::Variant value = com::Variant::Str(L"entered");
    EXPECT_EQ(dtm.Validate(com::Bstr(c.item).get(), value.raw(), text.Out(), &ok), c.result);
    EXPECT_EQ(ok, c.ok);
    if (c.errorText == nullptr) {
      // Acceptance has to leave the text null; an allocated empty string would fail here.
      EXPECT_TRUE(text.is_null());
    } else {
      EXPECT_EQ(text.str(), c.errorText);
    }
    EXPECT_EQ(accepted() - acceptBefore, c.acceptCalls);
    EXPECT_EQ(refused() - refuseBefore, c.refuseCalls);
    if (c.logged == nullptr) {
      EXPECT_TRUE(log.At("ERROR", "CDeviceDtmBase::Validate").empty());
    } else {
      EXPECT_EQ(log.At("ERROR", c.logged).size(), 1u);
    }
    // The caller's value is left as it was.
    EXPECT_EQ(value.vt(), VT_BSTR);
  }

  // A caller that wants no error text is refused all the same.
  VARIANT_BOOL ok = VARIANT_TRUE;
  com::Variant value = com::Variant::I4(1);
  EXPECT_EQ(dtm.Validate(com::Bstr(L"missing_module").get(), value.raw(), nullptr, &ok), S_FALSE);
  // ok started as VARIANT_TRUE, so the refusal was written although there was no place for a text.
  EXPECT_EQ(ok, VARIANT_FALSE);
}

}  // namespace
}  // namespace ui_test
