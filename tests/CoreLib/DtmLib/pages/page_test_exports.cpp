// The device-library functions the page tests' configuration names: feature
// predicates, screen and item actions, post-processors, formatters and a
// wave-form initialisation. Each writes a line to one journal that the tests
// read through PageTestJournal.
#include <functional>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Gui/PageExports.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/ReadWrite.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"

#define PAGE_TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::vector<std::wstring>& Journal() {
  static std::vector<std::wstring> journal;
  return journal;
}

std::wstring ValueText(const VARIANT& value) {
  com::Variant copy(value);
  if (FAILED(copy.ChangeType(VT_BSTR))) return L"?";
  return com::BstrToWString(copy.get()->bstrVal);
}

}  // namespace

PAGE_TEST_EXPORT std::vector<std::wstring>* PageTestJournal() { return &Journal(); }

// Present when the cached "sensor_count" is 2 or more.
PAGE_TEST_EXPORT int HasSecondSensor(DtmLib::IReadWrite* readWrite, DtmLib::FeatureDefinition* feature) {
  Journal().push_back(L"feature " + feature->GetName());
  DtmLib::ItemValueResult count;
  if (readWrite->ReadItemFromCache(L"sensor_count", count) != 0) return 0;
  com::Variant value = count.GetValue();
  return SUCCEEDED(value.ChangeType(VT_I4)) && value.get()->lVal >= 2 ? 1 : 0;
}

PAGE_TEST_EXPORT int NeverPresent(DtmLib::IReadWrite*, DtmLib::FeatureDefinition* feature) {
  Journal().push_back(L"feature " + feature->GetName());
  return 0;
}

PAGE_TEST_EXPORT void RecordPostProcessor(DtmLib::ItemValueResultCollection* results, DtmLib::DtmUIBase*) {
  Journal().push_back(L"postProcessor " + std::to_wstring(results->size()));
}

PAGE_TEST_EXPORT void PostReadPrimary(IGenericDtm*, DtmLib::DtmUIBase*) { Journal().push_back(L"postRead pv_primary"); }
PAGE_TEST_EXPORT void PostEditDamping(IGenericDtm*, DtmLib::DtmUIBase*) { Journal().push_back(L"postEdit damping"); }
// Runs inside the post-write action of "damping" (an action may pump and close the page).
PAGE_TEST_EXPORT std::function<void()>* PageTestPostWriteHook() {
  static std::function<void()> hook;
  return &hook;
}
PAGE_TEST_EXPORT void PostWriteDamping(IGenericDtm*, DtmLib::DtmUIBase*) {
  Journal().push_back(L"postWrite damping");
  if (*PageTestPostWriteHook()) (*PageTestPostWriteHook())();
}

PAGE_TEST_EXPORT int RefuseValue(IGenericDtm*, DtmLib::DtmUIBase*, DtmLib::ItemValueCollection*) {
  Journal().push_back(L"refuse");
  return 0;
}
PAGE_TEST_EXPORT int AcceptValue(IGenericDtm*, DtmLib::DtmUIBase*, DtmLib::ItemValueCollection*) {
  Journal().push_back(L"accept");
  return 1;
}

// Adds a value of "tag_desc" to the write.
PAGE_TEST_EXPORT void ScreenPreWriteAddTag(DtmLib::ItemValueCollection* values, IGenericDtm*, DtmLib::DtmUIBase*) {
  Journal().push_back(L"screenPreWrite addTag");
  values->Add(DtmLib::ItemValue(L"tag_desc", com::Variant::Str(L"added").raw()));
}
// Records how many values it sees (after the first action).
PAGE_TEST_EXPORT void ScreenPreWriteRecordCount(DtmLib::ItemValueCollection* values, IGenericDtm*,
                                                DtmLib::DtmUIBase*) {
  std::wstring names;
  for (const DtmLib::ItemValue& value : *values) names += L" " + value.GetName();
  Journal().push_back(L"screenPreWrite sees" + names);
}

PAGE_TEST_EXPORT BSTR DisplayWithPrefix(DtmLib::ItemValueResultCollection* lastRead, DtmLib::DataItemDefinition*,
                                        VARIANT value, std::wstring format) {
  Journal().push_back(L"display " + std::to_wstring(lastRead->size()));
  return com::AllocBstr(format + L":" + ValueText(value));
}

// Bound by its unmangled name and called through EditFormatterFunction, a
// C++ function type: the text returned by value never crosses into C, so
// clang's warning about a C++ return type under C linkage says nothing here.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
PAGE_TEST_EXPORT std::wstring EditFormatFromValues(DtmLib::ItemValueResultCollection* lastRead) {
  return L"edit" + std::to_wstring(lastRead->size());
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// Three samples: x 0, 1, 2 and y the values' count, 10, 20.
PAGE_TEST_EXPORT void FillWave(IGenericDtm*, DtmLib::WaveFormData* data, DtmLib::ItemValueResultCollection* results) {
  Journal().push_back(L"wave " + std::to_wstring(results->size()));
  data->xLower = 0;
  data->xUpper = 2;
  SAFEARRAYBOUND bound{3, 0};
  data->xValues = SafeArrayCreate(VT_VARIANT, 1, &bound);
  data->yValues = SafeArrayCreate(VT_VARIANT, 1, &bound);
  const double ys[3] = {static_cast<double>(results->size()), 10.0, 20.0};
  for (LONG i = 0; i < 3; ++i) {
    com::Variant x = com::Variant::R8(i);
    com::Variant y = com::Variant::R8(ys[i]);
    SafeArrayPutElement(data->xValues, &i, x.get());
    SafeArrayPutElement(data->yValues, &i, y.get());
  }
}
