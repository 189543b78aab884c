/*
 * Answers the offline question from a value cached in the page, and keeps locked item names in a
 * set, so locking one twice changes nothing.
 */
#include "CoreLib/DtmLib/Gui/OffLineFields.h"

#include "CoreLib/DtmLib/Gui/DtmUIBase.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace DtmLib {

bool PageWorksOffLine(DtmUIBase& page) {
  if (page._WorksOffLine) return *page._WorksOffLine;
  com::Variant dataMode;
  VARIANT_BOOL found = VARIANT_FALSE;
  // Only S_OK passes, so even S_FALSE leaves the mode unset.
  if (!page._GenericDtm ||
      page._GenericDtm->GetApplicationData(com::Bstr(L"DATA_MODE").get(), dataMode.Out(), &found) != S_OK ||
      found != VARIANT_TRUE || dataMode.ChangeType(VT_BOOL) != S_OK) {
    return false;  // unknown: asked again next time
  }
  // The flag is inverted: a DATA_MODE of false stores true, meaning offline.
  page._WorksOffLine = dataMode.get()->boolVal == VARIANT_FALSE;
  return *page._WorksOffLine;
}

bool IsOffLineLocked(const DtmUIBase& page, const std::wstring& itemName) {
  return page._OffLineLockedItems.contains(itemName);
}

void LockOffLine(DtmUIBase& page, const std::wstring& itemName) { page._OffLineLockedItems.insert(itemName); }

}  // namespace DtmLib
