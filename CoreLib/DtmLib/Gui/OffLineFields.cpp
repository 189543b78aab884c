#include "CoreLib/DtmLib/Gui/OffLineFields.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "CoreLib/DtmLib/Gui/DtmUIBase.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace DtmLib {
namespace {

struct PageRecord {
  std::optional<bool> offLine;
  std::set<std::wstring> locked;
};

// Pages live on the frame's thread; the lock only keeps the table whole
// should a page of another apartment ever bind fields.
std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

std::map<const DtmUIBase*, PageRecord>& Table() {
  static std::map<const DtmUIBase*, PageRecord> table;
  return table;
}

}  // namespace

bool PageWorksOffLine(DtmUIBase& page) {
  {
    std::lock_guard guard(TableLock());
    auto found = Table().find(&page);
    if (found != Table().end() && found->second.offLine) return *found->second.offLine;
  }
  com::Variant dataMode;
  VARIANT_BOOL found = VARIANT_FALSE;
  if (!page._GenericDtm ||
      page._GenericDtm->GetApplicationData(com::Bstr(L"DATA_MODE").get(), dataMode.Out(), &found) != S_OK ||
      found != VARIANT_TRUE || dataMode.ChangeType(VT_BOOL) != S_OK) {
    return false;  // unknown: asked again next time
  }
  const bool offLine = dataMode.get()->boolVal == VARIANT_FALSE;
  std::lock_guard guard(TableLock());
  Table()[&page].offLine = offLine;
  return offLine;
}

bool IsOffLineLocked(const DtmUIBase& page, const std::wstring& itemName) {
  std::lock_guard guard(TableLock());
  auto found = Table().find(&page);
  return found != Table().end() && found->second.locked.contains(itemName);
}

void LockOffLine(const DtmUIBase& page, const std::wstring& itemName) {
  std::lock_guard guard(TableLock());
  Table()[&page].locked.insert(itemName);
}

void ForgetOffLineFields(const DtmUIBase& page) {
  std::lock_guard guard(TableLock());
  Table().erase(&page);
}

}  // namespace DtmLib
