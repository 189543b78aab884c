// The device-library functions the sheet tests' configuration names: the
// page registry (it answers the run-time class registered under the asked
// class name, with the sheet tests' page template), feature predicates and
// write actions. Each action writes a line to a journal the tests read.
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Gui/PageExports.h"
#include "CoreLib/DtmLib/ReadWrite.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "platform/com/variant.h"
#include "platform/ui/runtime_class.h"

#define SHEET_TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::vector<std::wstring>& SheetJournal() {
  static std::vector<std::wstring> journal;
  return journal;
}
}  // namespace

SHEET_TEST_EXPORT std::vector<std::wstring>* SheetTestJournal() { return &SheetJournal(); }

// The page registry: the class of that name with the template 4000.
SHEET_TEST_EXPORT DtmLib::RuntimeClassIDInfo* SheetPageClass(std::wstring className) {
  static DtmLib::RuntimeClassIDInfo info;
  const CRuntimeClass* cls = CRuntimeClass::FromName(className.c_str());
  if (cls == nullptr) return nullptr;
  info.runtimeClass = const_cast<CRuntimeClass*>(cls);
  info.templateId = 4000;
  return &info;
}

SHEET_TEST_EXPORT int FeaturePresent(DtmLib::IReadWrite*, DtmLib::FeatureDefinition*) { return 1; }
SHEET_TEST_EXPORT int FeatureAbsent(DtmLib::IReadWrite*, DtmLib::FeatureDefinition*) { return 0; }

SHEET_TEST_EXPORT int RecordPreWrite(IGenericDtm*, DtmLib::DtmUIBase*, DtmLib::ItemValueCollection*) {
  SheetJournal().push_back(L"preWrite");
  return 1;
}
SHEET_TEST_EXPORT void RecordPostWrite(IGenericDtm*, DtmLib::DtmUIBase*) { SheetJournal().push_back(L"postWrite"); }
SHEET_TEST_EXPORT void RecordPostEdit(IGenericDtm*, DtmLib::DtmUIBase*) { SheetJournal().push_back(L"postEdit"); }

// The screen's pre-write action adds a value no control of the page shows.
SHEET_TEST_EXPORT void AddChecksum(DtmLib::ItemValueCollection* values, IGenericDtm*, DtmLib::DtmUIBase*) {
  SheetJournal().push_back(L"screenPreWrite");
  if (!values->empty()) values->Add(DtmLib::ItemValue(L"checksum", com::Variant::UI4(77).raw()));
}
