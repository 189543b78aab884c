// DtmUIWriteBase: the write side of the page engine (DtmUIBase), from the
// user's Apply (screen page) or OK (method page) to the page showing the
// outcome: collect the values of the edited ("hot") controls, refuse empty
// values where the item's type needs one, judge the values as one change
// with the DTM's value check (a refused change is written not at all, its
// refused fields marked with why), run the screen's and the items'
// pre-write actions, write synchronously through the container, have every
// open user interface re-read the related items, then handle each item's
// result: the write-error mode (103) and one "Write Error" box for failures,
// a warning box for warnings, post-write actions, the dynamic mark, and one
// audit-trail document per write sent to the DTM object.
//
// Results are classed by status: success (bits 31 and 26 clear), warning
// (bit 26 set), failure (bit 31 set, bit 26 clear).
//
// Several values a page writes together (an Apply's change, a method page's
// group) are judged as one change before anything is written (WriteItems).
//
// Hot marks: cleared when a value's write succeeded or ended with a warning;
// a refused value (an empty one too) and a failed write leave it set so that
// the next Apply checks and writes the value again.
//
// Per written item one audit event is recorded, from the control that was
// edited (the first hot control of the item, else its first control), and
// the item's post-write actions run once. A failed result for an item that
// no control of the page shows (a value a pre-write action added) still
// counts toward the failure box and is logged.
//
// Home thread: the frame's user-interface thread. The container's write
// pumps messages while it waits, so the page window may be gone when the
// results come back: then nothing more is done.
#pragma once

#include <list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CoreLib/DtmLib/Gui/DtmUIBase.h"

struct _AuditTrial;

namespace DtmLib {
class DataItemDefinition;
}

namespace DtmLib {

class DtmUIWriteBase : public DtmUIBase {
 public:
  // The whole Apply: WriteHotItems, then ProcessWriteResult.
  void WriteHotItemsAndProcessResult();
  // Collects, runs the pre-write actions and writes; 0 when nothing was to be written.
  virtual StatusCode WriteHotItems(ItemResultCollection& results);
  virtual void CollectionHotItems(ItemValueCollection& values);
  // Hook for each collected value before it is added; nothing here.
  virtual void PrepareHotValue(VARIANT* value, std::wstring itemName) {}
  // A box that is one of a parameter's choices, ticked: the parameter and
  // the whole value the tick makes of it (a block's target mode is one mode:
  // its Out of Service box ticked makes the target Out of Service alone,
  // whatever mode no box shows). Nothing for any other item or value (a box
  // of a set of modes sets its own bit only); nothing here.
  virtual std::optional<std::pair<std::wstring, com::Variant>> TickedChoice(const std::wstring& itemName,
                                                                            const VARIANT& value) {
    return std::nullopt;
  }
  // Before an Apply; nothing here: the Apply checks every value it collects.
  virtual void ValidateHotItems();
  // Checks every data control, then the edited values as one change; FALSE
  // at the first refusal. A page whose edited value is written as part of a
  // larger change of its own checks that change instead.
  virtual BOOL ValidateAllDataControls();
  // An empty value for an item whose type needs one: 1 accepted; 0 refused
  // (the control keeps the empty text and its hot mark, shows the invalid
  // mark with the reason, and a box says why).
  int ValidateEmptyDataAndShowWarning(IDTMDataControl* control);
  // The DTM's value check of the edited values as one change (every value
  // against the state the change leaves: the device's or the data set's
  // values overlaid with every value of the change): true when taken.
  // Refused: each field of a refused value keeps the user's text, its hot
  // mark and shows the invalid mark with the reason, one box says why (each
  // refused field by its label when the change holds several values), and
  // nothing of the change is written.
  bool ValidateChangeAndShowWarning(const ItemValueCollection& change);
  // The DTM's verdict on the values as one change: one result per refused
  // value (kValueRefused, its reason as the message, a field's label where
  // the check gave none); empty when the change is taken, or when the check
  // cannot be asked (a DTM object without type information), as a value
  // whose check did not answer always was.
  ItemResultCollection ChangeRefusals(const ItemValueCollection& change);
  virtual StatusCode WriteItems(ItemValueCollection& values, ItemResultCollection& results);
  StatusCode WriteItem(std::wstring itemName, VARIANT value, ItemResult& result);
  virtual void RefreshRelationItems(ItemCollection& items);
  void ProcessWriteResult(ItemResultCollection& results) override;
  virtual void ShowWriteWarning(ItemResult result);
  void AuditWrittenValue(IDTMDataControl* control, const std::wstring& itemName, _AuditTrial* document);

  // True for the item types that need a value (an empty text is refused).
  static bool TypeNeedsValue(int dataType);

 private:
  // A message box of the container with the "buttonsOk"/"buttonOk" keys.
  void ShowOkBox(const wchar_t* icon, const std::wstring& title, const std::wstring& message);
  // The text of a failed result: the description of its status in the DTM's
  // language, then the result's own message (the device's words) when it
  // has one; its message alone for a status without a description.
  std::wstring FailureText(const ItemResult& result);
  std::wstring ControlName(IDTMDataControl* control);
  // The values of the page's edited controls, as they are written (a whole
  // number as the device holds it), each checked for an empty value first;
  // false, with nothing collected, when an empty value refused stays edited
  // (it refuses the change it belongs to).
  bool CollectHotValues(ItemValueCollection& values);
  // The field's name as the user reads it: the item's label in the DTM's
  // language; a bit of a parameter (a block's mode box) with the parameter's
  // label, as the DTM names it ("Auto (Mode blk target)"), never a mode alone.
  std::wstring FieldLabel(const DataItemDefinition* definition);
  // The parameter a bit item is a bit of, as the DTM object answers it
  // (application data kBitParameterPrefix); empty for any other item.
  std::wstring ParameterOfBit(const std::wstring& itemName);

  // The parameters of the change last collected that a ticked choice writes
  // whole (TickedChoice), each with the boxes that stand for it.
  std::map<std::wstring, std::vector<std::wstring>> _ChoiceBoxes;
  // The controls that show the item, or the boxes that stand for it.
  std::list<IDTMDataControl*> ControlsShowing(const std::wstring& itemName);
  // The names of the change CollectionHotItems last judged and took: its
  // write is not judged again.
  std::set<std::wstring> _JudgedChange;
  // The device's value of each collected item before its write, by item name.
  std::map<std::wstring, com::Variant> _ChangedFrom;
};

}  // namespace DtmLib
