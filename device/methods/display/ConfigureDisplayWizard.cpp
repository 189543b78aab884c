#include "device/methods/display/ConfigureDisplayWizard.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Log.h"
#include "device/methods/display/DisplaySteps.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace blockchoice;

IMPLEMENT_DYNCREATE(ConfigureDisplayWizard, DtmLib::DtmMethodWizard)

// The wizard's own template is the one the page table names for it.
DTMVARN_REGISTER_PAGE(ConfigureDisplayWizard, 9608)

BOOL ConfigureDisplayWizard::OnInitDialog() {
  DtmLib::BlockEntryLog trace("ConfigureDisplayWizard::OnInitDialog");
  DtmLib::DtmMethodWizard::OnInitDialog();
  // The write lock on: the method ends on its lock page with the device as found, as every method does on
  // the lock (its record says the check ended it, never that it is complete).
  if (ShowWriteLockPage(*this, L"DtmMethodMessageWriteLock")) return 1;
  ActivatePage(L"ReadBlockTags");
  return 0;
}

void ConfigureDisplayWizard::UndoHeldChanges() { _Found.PutBack(*this, "ConfigureDisplayWizard::UndoHeldChanges"); }

void ConfigureDisplayWizard::AbortWithEntryAsFound(DtmLib::StatusCode status) {
  UndoHeldChanges();
  ShowAbortErrorCode(status);
}

int ConfigureDisplayWizard::EnableDisplay() {
  DtmLib::BlockEntryLog trace("ConfigureDisplayWizard::EnableDisplay");
  if (_DtmGui == nullptr) return 0;
  DtmLib::ItemCollection items;
  items.Add(DtmLib::Item(display::kSelectionItem));
  DtmLib::ItemValueResultCollection read;
  const long readAnswer = _DtmGui->ReadItems(items, read);
  const DtmLib::ItemValueResult* old = read.Find(display::kSelectionItem);
  DtmLib::StatusCode status = readAnswer < 0 ? static_cast<DtmLib::StatusCode>(readAnswer)
                                             : (old != nullptr ? old->GetStatus() : DtmLib::Status::kGeneralFailure);
  LONG selection = 0;
  if (status >= 0 && !IntOfValue(*old, selection)) status = DtmLib::Status::kGeneralFailure;
  if (status < 0) {
    DTM_LOG_ERROR("ConfigureDisplayWizard::EnableDisplay ReadItem Failed StatusCode : " << status);
    AbortWithEntryAsFound(status);
    return 0;
  }
  LONG entry = 0;
  IntOfValue(GetWizardVariable(kChannel), entry);
  DtmLib::ItemValueCollection values;
  values.Add(DtmLib::ItemValue(display::kSelectionItem, com::Variant::Int(selection | display::BitOf(entry)).raw()));
  DtmLib::ItemResultCollection written;
  const long writeAnswer = _DtmGui->WriteItems(values, written);
  const DtmLib::ItemResult* result = written.Find(display::kSelectionItem);
  status = writeAnswer < 0 ? static_cast<DtmLib::StatusCode>(writeAnswer)
                           : (result != nullptr ? result->GetStatus() : DtmLib::Status::kGeneralFailure);
  if (!DtmLib::IsWrittenStatus(status)) {
    DTM_LOG_ERROR("ConfigureDisplayWizard::EnableDisplay WriteItem Failed StatusCode : " << status);
    AbortWithEntryAsFound(status);
    return 0;
  }
  // The entry is switched on: it is the user's.
  _Found.Forget();
  RemoveAbortMethod(display::kPutBackPage);
  ActivatePage(DtmLib::kMethodCompletePageName);
  return 0;
}

}  // namespace dtmvarn
