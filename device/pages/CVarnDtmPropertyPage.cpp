/*
 * Extends the framework's screen page with a subscription to the blocks' static revisions, the
 * rebuilding of dependent lists after an edit, and the translation of a ticked target mode box
 * into a value for the whole target. The framework's own handling runs first on an edit, and the
 * lists are rebuilt after it.
 */
#include "device/pages/CVarnDtmPropertyPage.h"

#include <cwctype>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/ValueRules.h"
#include "device/pages/PageRegistry.h"
#include "device/rules/BlockModes.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(CVarnDtmPropertyPage, DtmLib::DtmPropertyPage)
DTMVARN_REGISTER_PAGE(CVarnDtmPropertyPage, -1)

BOOL CVarnDtmPropertyPage::OnInitDialog() {
  DtmLib::BlockEntryLog trace("CVarnDtmPropertyPage::OnInitDialog");
  for (const wchar_t* item : kStaticRevisionItems) _ScreenSubscriptionItems.Add(DtmLib::Item(item));
  DtmLib::DtmPropertyPage::OnInitDialog();
  return TRUE;
}

BOOL CVarnDtmPropertyPage::OnApply() { return DtmLib::DtmPropertyPage::OnApply(); }

void CVarnDtmPropertyPage::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  DtmLib::DtmUIBase::ProcessReadResponse(results);
}

void CVarnDtmPropertyPage::UserValueChanged(IDtmControl* control) {
  DtmLib::DtmPropertyPage::UserValueChanged(control);
  // Checked after the base has handled the edit, because the rebuild needs both a named control
  // and a window that still exists.
  if (control == nullptr || !::IsWindow(_WndHandle)) return;
  com::Bstr name;
  if (FAILED(control->get_Name(name.Out()))) return;
  RebuildChoicesFollowing(name.str());
}

// For "tb1_mode_blk_target_oos_bit" the target item "tb1_mode_blk_target" has 19 characters, so
// the mode name starts at 20 and "_bit" at 23. The part between, "oos", is raised to "OOS" and
// looked up in kNames; its bit is returned as decimal text, paired with the target item. An
// unticked box, another mode member or an unknown name gives nullopt.
std::optional<std::pair<std::wstring, com::Variant>> CVarnDtmPropertyPage::TickedChoice(const std::wstring& itemName,
                                                                                      const VARIANT& value) {
  const std::optional<ModeItem> mode = ModeItemOf(itemName);
  if (!mode || !mode->bit || mode->member != ModeMember::kTarget || !DtmLib::SetsBit(value)) return std::nullopt;
  // "<block>_mode_blk_target_<mode>_bit": the mode by its name.
  const std::wstring target = ModeMemberItem(mode->block, ModeMember::kTarget);
  const std::size_t from = target.size() + 1;
  const std::size_t to = itemName.rfind(L"_bit");
  if (to == std::wstring::npos || to <= from) return std::nullopt;
  std::wstring name = itemName.substr(from, to - from);
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
  for (const DtmLib::ModeBits::Named& named : DtmLib::ModeBits::kNames) {
    if (name == named.name) return std::pair{target, com::Variant::Str(std::to_wstring(named.bit))};
  }
  return std::nullopt;
}

}  // namespace dtmvarn
