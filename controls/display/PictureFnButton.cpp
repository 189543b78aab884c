/*
 * Shows the picture that an enumeration assigns to the current value, and calls a DTM function by
 * module and function name on a click. ReadEnumeration builds the entry table; a put of the value
 * then runs ShowEntryImage, which loads the image and, if the entry names a function, stores both
 * names for ClickPicture. The names outlast the value that set them, so a click uses the latest
 * pair stored. Init must supply the DTM object before images can be found or a click can succeed,
 * and the enumeration must be read before the first value is shown.
 */
#include "controls/display/PictureFnButton.h"

#include "controls/entry/EnumEntries.h"
#include "controls/library/ControlClasses.h"
#include "xmldocs/generic/XmlDomNode.h"

namespace controls {

using DtmControls::Variant;

DTMDataPictureFnButton::DTMDataPictureFnButton()
    : PictureDataControl(DtmControls::CLSID_DTMDataPictureFnButton, kEventsIID) {}

DTMDataPictureFnButton::~DTMDataPictureFnButton() = default;

// These are the same values that Persisted() lists for source and data mode.
void DTMDataPictureFnButton::StartUp() {
  PutSource(0);
  PutDataMode(2);
}

void DTMDataPictureFnButton::InitControl(IGenericDtm* dtm) {
  // The DTM is taken over before the null test, so a failed Init has still cleared the earlier DTM
  // object and image folder.
  TakeDtm(dtm);
  // Without a DTM object there is no image folder: Init fails.
  if (dtm == nullptr) throw DtmControls::RuntimeError(DtmControls::kErrObjectNotSet);
}

void DTMDataPictureFnButton::PutModuleName(const std::wstring& name) {
  moduleName_ = name;
  NotifyProperty(L"IDTMControl_ModuleName");
}

void DTMDataPictureFnButton::PutFunctionName(const std::wstring& name) {
  functionName_ = name;
  NotifyProperty(L"IDTMControl_FunctionName");
}

void DTMDataPictureFnButton::ShowEntryImage() {
  if (value_.IsNull()) return;
  // PutValue traps this error. The new value stays stored, but the change notification that
  // follows ShowEntryImage there is skipped.
  if (!entries_) throw DtmControls::RuntimeError(DtmControls::kErrSubscriptOutOfRange, L"Subscript out of range");
  const std::wstring text = value_.ToText();
  bool matched = false;
  // Every matching entry is taken in turn: the last one wins.
  for (const DtmControls::EnumDataPicFnBtn& entry : *entries_) {
    if (entry.code.str() != text) continue;
    matched = true;
    // The old picture goes before the new one is loaded, so if Load raises, no picture of an
    // earlier value is left standing for this one.
    if (imgIcon_) imgIcon_->SetPicture(nullptr);
    auto picture = images_.Load(entry.Image.str());
    if (imgIcon_) imgIcon_->SetPicture(std::move(picture));
    // A function needs both names. An entry with only one of them, or none, changes just the
    // image, and a click still calls the function stored before.
    if (!entry.ModuleName.str().empty() && !entry.FunctionName.str().empty()) {
      PutFunctionName(entry.FunctionName.str());
      PutModuleName(entry.ModuleName.str());
    }
  }
  if (!matched) {
    // Here the load comes first, so the picture on show is replaced only once Load has returned.
    // The stored function names are not touched.
    auto picture = images_.Load(defaultImage_);
    if (imgIcon_) imgIcon_->SetPicture(std::move(picture));
  }
}

void DTMDataPictureFnButton::ClickPicture() {
  // Every click calls, whatever the enable flag, the access and the names.
  DtmControls::TrapErrorsOn(logger_, L"Image_Click", [&] {
    // Raised inside the trap, so a click without a DTM object ends there and does not reach the
    // image's event.
    if (!dtm_) throw DtmControls::RuntimeError(DtmControls::kErrObjectNotSet);
    // The temporary strings live until the whole statement ends, so the pointers passed stay valid
    // during the call. A failure code is turned into an error for the trap.
    DtmControls::RaiseIfFailed(dtm_->DtmFunctionCall(com::Bstr(moduleName_).get(), com::Bstr(functionName_).get(),
                                                     com::Bstr(L"").get()));
  });
}

void DTMDataPictureFnButton::PutDataItemDef(IDispatch* node) {
  // The check precedes the assignment, so a check that raises leaves the former node and its
  // tooltip text as they were.
  CheckNodeObject(node);
  itemNode_ = node;
  ReadDataItem();
  NotifyProperty(L"IDTMDataControl_DataItemDef");
}

IDispatch* DTMDataPictureFnButton::ReadDataItemDef() {
  UpdateTooltip();
  return itemNode_.get();
}

HRESULT DTMDataPictureFnButton::get_DataItemDef(IDispatch** node) {
  if (node == nullptr) return E_POINTER;
  return DtmControls::ReturnErrors([&] {
    *node = ReadDataItemDef();
    // The caller receives a reference of its own, as COM requires of an out pointer;
    // ReadDataItemDef returns the held pointer without adding one.
    if (*node != nullptr) (*node)->AddRef();
  });
}

void DTMDataPictureFnButton::UpdateTooltip() {
  tooltipText_ = LocalString(item_.Description.str());
  // One tooltip window at a time: the earlier one goes.
  DestroyTooltip();
  BuildTooltip();
}

void DTMDataPictureFnButton::BuildTooltip() { CreateTooltip(OwnWindow(), OwnWindow(), 10000, 500); }

// A null node, or one that is no XML DOM node, leaves the earlier table and default image in
// force, even though PutEnumDataDef has already stored the new node.
void DTMDataPictureFnButton::ReadEnumeration(IDispatch* node) {
  if (node == nullptr) return;
  com::ComPtr<IXMLDOMNode> dom;
  if (FAILED(node->QueryInterface(uuidof<IXMLDOMNode>(), dom.OutVoid()))) return;
  const xml::Node element = dom->Handle();
  if (element.isNull()) return;
  try {
    defaultImage_ = element.getAttribute(L"defaultImage").value_or(L"");
  } catch (...) {
    logger_.DebugL(L"Failed to find defaultImage attribute;Assigning null to defaultImage");
    defaultImage_.clear();
  }
  if (element.nodeName() != L"enumeration") return;
  // The old table is emptied at once, not swapped at the end: if the loop raises, the entries read
  // so far remain. From here on HasEnumData answers instead of raising, even if no child gives an
  // entry.
  entries_.emplace();
  for (const xml::Node& child : element.childNodes()) {
    // A comment or text child, or one without both name and code, gives no
    // entry: the table holds only entries that can match a value.
    if (child.nodeType() != xml::NodeType::Element) continue;
    const std::optional<std::wstring> name = child.getAttribute(L"name");
    const std::optional<std::wstring> code = child.getAttribute(L"code");
    if (!name || !code) continue;
    // Tested before the entry is added, so the table holds at most kMaxEnumEntries. Children
    // skipped above do not count towards the limit.
    if (entries_->size() >= kMaxEnumEntries) throw DtmControls::RuntimeError(DtmControls::kErrOverflow, L"Overflow");
    DtmControls::EnumDataPicFnBtn entry;
    entry.name = com::Bstr(*name);
    entry.code = com::Bstr(*code);
    // ShowEntryImage reads none of these three; this control picks its function by module and
    // function name, not by id.
    entry.Label = entry.Local = entry.FunctionId = com::Bstr(L"");
    entry.Image = com::Bstr(child.getAttribute(L"image").value_or(L""));
    entry.FunctionName = com::Bstr(child.getAttribute(L"functionName").value_or(L""));
    entry.ModuleName = com::Bstr(child.getAttribute(L"moduleName").value_or(L""));
    entries_->push_back(std::move(entry));
  }
}

bool DTMDataPictureFnButton::HasEnumData() const {
  if (!entries_) throw DtmControls::RuntimeError(DtmControls::kErrSubscriptOutOfRange, L"Subscript out of range");
  return !entries_->empty();
}

const DtmControls::MemberTable<DTMDataPictureFnButton>& DTMDataPictureFnButton::Table() {
  using C = DTMDataPictureFnButton;
  using V = Variant;
  // Built once, on the first call, and shared by all instances; the control is passed to each
  // accessor. Reading DataItemDef goes through ReadDataItemDef and so rebuilds the tooltip, and
  // HasEnumData has no setter.
  static const DtmControls::MemberTable<C> table = [] {
    DtmControls::MemberTable<C> t = DataControlMembers<C>();
    t.Property(L"IDTMControl_ModuleName", [](C& c) { return V::Text(c.ModuleName()); },
               [](C& c, const V& v) { c.PutModuleName(v.ToText()); })
        .Property(L"IDTMControl_FunctionName", [](C& c) { return V::Text(c.FunctionName()); },
                  [](C& c, const V& v) { c.PutFunctionName(v.ToText()); })
        .Property(L"IDTMDataControl_DataItemDef", [](C& c) { return DataControlObjectValue(c.ReadDataItemDef()); },
                  [](C& c, const V& v) { c.PutDataItemDef(DataControlDispatchOf(v).get()); })
        .Property(L"IDTMEnumeration_EnumDataDef", [](C& c) { return DataControlObjectValue(c.EnumDataDef()); },
                  [](C& c, const V& v) { c.PutEnumDataDef(DataControlDispatchOf(v).get()); })
        .Property(L"IDTMEnumeration_HasEnumData", [](C& c) { return V::Boolean(c.HasEnumData()); });
    return t;
  }();
  return table;
}

const std::vector<PersistedProperty>& DTMDataPictureFnButton::Persisted() const {
  using CV = com::Variant;
  // Module and function name are listed as well. ShowEntryImage overwrites both, so they hold
  // whichever came last, a matched entry's pair or a direct put.
  static const std::vector<PersistedProperty> list =
      PersistedList()
          .AddFlagsAndNames()
          .Add(L"IDTMDataControl_Value", CV::Str(L"101"))
          .Add(L"IDTMDataControl_PreviousValue", CV::Str(L""))
          .Add(L"IDTMDataControl_Access", CV::I4(2))
          .Add(L"IDtmControl_DataMode", CV::I4(2))
          .Add(L"IDTMDataControl_Source", CV::I4(0))
          .Add(L"IDTMDataControl_CanSubscribe", CV::Bool(true))
          .Add(L"IDTMControl_ModuleName", CV::Str(L""))
          .Add(L"IDTMControl_FunctionName", CV::Str(L""))
          .Take();
  return list;
}

}  // namespace controls
