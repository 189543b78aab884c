#include "device/rules/PostWriteActions.h"

#include <array>
#include <string>

#include "CoreLib/DtmLib/Gui/DtmUIBase.h"
#include "CoreLib/DtmLib/StatusCode.h"

namespace dtmvarn {

// Reads the block type again and re-assigns the list's enumeration definition.
static void RefreshBlockParameterList(DtmLib::DtmUIBase* page, const wchar_t* blockTypeItem, int controlId) {
  if (page == nullptr) return;
  std::wstring item = blockTypeItem;
  DtmLib::ItemValueResult result;
  const DtmLib::StatusCode status = page->ReadItem(item, result);
  if (!DtmLib::IsGoodStatus(status) || !DtmLib::IsGoodStatus(result.GetStatus())) return;
  com::ComPtr<IDtmControl> control = page->GetDtmControlFromID(controlId);
  if (!control) return;
  com::ComPtr<IDTMEnumeration> enumeration;
  // Any failure to reach the enumeration face ends the action: a page's write
  // handling must not be broken by one list.
  if (FAILED(control->QueryInterface(uuidof<IDTMEnumeration>(), enumeration.OutVoid())) || !enumeration) return;
  com::ComPtr<IDispatch> definition;
  if (FAILED(enumeration->get_EnumDataDef(definition.Out())) || !definition) return;
  enumeration->putref_EnumDataDef(definition.get());
}

std::span<const PostWriteActionRule> PostWriteActionExports() {
#define DTMVARN_POST_WRITE_ACTION_ENTRY(NAME, ITEM, ID) {L## #NAME, &NAME, ITEM, ID},
  static const std::array<PostWriteActionRule, 8> exports{{DTMVARN_POST_WRITE_ACTIONS(DTMVARN_POST_WRITE_ACTION_ENTRY)}};
#undef DTMVARN_POST_WRITE_ACTION_ENTRY
  return exports;
}

}  // namespace dtmvarn

#define DTMVARN_DEFINE_POST_WRITE_ACTION(NAME, ITEM, ID) \
  void NAME(IGenericDtm*, DtmLib::DtmUIBase* page) { dtmvarn::RefreshBlockParameterList(page, ITEM, ID); }
DTMVARN_POST_WRITE_ACTIONS(DTMVARN_DEFINE_POST_WRITE_ACTION)
#undef DTMVARN_DEFINE_POST_WRITE_ACTION
