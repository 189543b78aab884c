// IGenericDtm::Validate: the validators an item names run in order, the first
// refusal stops the walk with its text, and a validator whose function cannot
// be bound refuses the value instead of letting it through.
#include <gtest/gtest.h>

#include "platform/win/module.h"
#include "tests/CoreLib/DtmLib/userinterfaces/UiFixture.h"

namespace ui_test {
namespace {

// Every data item here leads Validate down a different path. passes_twice names one validator
// twice, so a call count of 2 shows that a repeated name is run again. missing_function puts an
// accepting validator on both sides of the one that cannot be bound, so the count tells whether
// the walk went on past the failure. noFunction names a function absent from a module that loads,
// noModule a module that does not.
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

// F is taken on trust: the cast cannot check the signature, so the caller has to name the exact
// type of the export. EXPECT_NE lets the function run on after a failed load, which leaves the
// null check of the result to the caller. The module reference is not given back, so the pointer
// stays usable for the whole test.
template <class F>
F ValidatorExport(const char* name) {
  HMODULE module = LoadLibraryW(L"UiTestExports");
  EXPECT_NE(module, nullptr);
  return reinterpret_cast<F>(GetProcAddress(module, name));
}

TEST_F(UiTest, ValidateRunsTheNamedValidatorsAndRefusesWhenOneCannotRun) {
  // The temporary stream is destroyed at the end of this statement, so the configuration is
  // flushed and closed before the DTM is created on the next line.
  std::ofstream(folder_ / "data" / "DtmConfiguration.xml", std::ios::trunc) << kValidatingConfiguration;
  UiDtm& dtm = CreateUiDtm();
  auto accepted = ValidatorExport<int (*)()>("AcceptingValidatorCalls");
  auto refused = ValidatorExport<int (*)()>("RefusingValidatorCalls");
  ASSERT_NE(accepted, nullptr);
  ASSERT_NE(refused, nullptr);

  // The two kinds of refusal differ in the result: S_OK with VARIANT_FALSE means a validator ran
  // and said no, S_FALSE with VARIANT_FALSE that a validator could not be run.
  struct Case {
    const wchar_t* item;
    HRESULT result;
    VARIANT_BOOL ok;
    const wchar_t* errorText;  // null: none written
    int acceptCalls, refuseCalls;
    const char* logged;  // null: no error logged
  };
  // For missing_function the first accept runs, the second name cannot be bound and the third is
  // not reached, hence 1 call and not 2. not_configured has no dataItem at all and passes just as
  // unchecked does.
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
    // The counters run on from case to case, so the calls of one case are the difference from the
    // reading taken before it.
    const int acceptBefore = accepted();
    const int refuseBefore = refused();
    // A new capture for each case: the last two expect no Validate error although the two before
    // them log one.
    DtmLogCapture log;
    com::Bstr text;
    // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a Validate that leaves the flag
    // unwritten fails in either direction.
    VARIANT_BOOL ok = 7;
    com::Variant value = com::Variant::Str(L"entered");
    EXPECT_EQ(dtm.Validate(com::Bstr(c.item).get(), value.raw(), text.Out(), &ok), c.result);
    EXPECT_EQ(ok, c.ok);
    if (c.errorText == nullptr) {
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
  // The flag started as VARIANT_TRUE, so this value can only come from the call.
  EXPECT_EQ(ok, VARIANT_FALSE);
}

}  // namespace
}  // namespace ui_test
