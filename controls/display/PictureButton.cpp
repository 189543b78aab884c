/*
 * Turns a data item's value into a picture and a function to launch. ReadEnumeration fills the
 * entry list and the default image; a later put of the value reaches ShowEntryImage, which looks
 * up the value's text in that list, shows the image through ShowImage and takes over the entry's
 * function for ClickPicture to launch. Init belongs first because it sets the image folder, then
 * the enumeration, then the value, since reading the enumeration does not redraw the picture. The
 * member table and the persisted list expose this state by name.
 */
#include "controls/display/PictureButton.h"

#include "controls/display/LaunchButton.h"
#include "controls/library/ControlClasses.h"
#include "platform/log.h"
#include "xmldocs/generic/XmlDomNode.h"

namespace controls {

using DtmControls::Variant;

DTMDataPictureButton::DTMDataPictureButton() : PictureDataControl(DtmControls::CLSID_DTMDataPictureButton, kEventsIID) {}

DTMDataPictureButton::~DTMDataPictureButton() = default;

// The remembered image name is dropped because the folder may change here. Otherwise ShowImage
// would take the same name in a new folder for the picture already shown and return early.
void DTMDataPictureButton::InitControl(IGenericDtm* dtm) {
  lastImagePath_.clear();
  lastImage_.reset();
  TakeDtm(dtm);
}

void DTMDataPictureButton::PutFunctionId(LONG id) {
  functionId_ = id;
  NotifyProperty(L"IDTMControl_FunctionID");
}

void DTMDataPictureButton::PutLaunchType(LONG type) {
  launchType_ = type;
  NotifyProperty(L"IDtmControl_LaunchType");
}

void DTMDataPictureButton::PutOpenPopup(bool open) {
  openPopup_ = open;
  NotifyProperty(L"IDtmControl_OpenPopup");
}

// Without an enumeration, or for a null value, picture and function stay as they are. Codes are
// compared as text, so the text "1" does not find an entry with code "01".
void DTMDataPictureButton::ShowEntryImage() {
  if (!entries_ || value_.IsNull()) return;
  const std::wstring text = value_.ToText();
  bool matched = false;
  for (const DtmControls::EnumData& entry : *entries_) {
    if (entry.code.str() != text) continue;
    matched = true;
    // The loop does not stop at a match: if two entries share a code, both are shown in turn and
    // the later one stays.
    ShowImage(entry.Image.str());
    // An entry that names no function leaves the control's own (a status
    // picture's list only says which light to show).
    if (!entry.FunctionId.str().empty()) PutFunctionId(Variant::Text(entry.FunctionId.str()).ToLong());
  }
  // Only the image falls back. If value 1 set function 7 and value 9 has no entry, the default
  // image appears while functionId_ is still 7.
  if (!matched) ShowImage(defaultImage_);
}

void DTMDataPictureButton::ShowImage(const std::wstring& image) {
  // The data folder only changes with Init, which forgets the last name: the
  // same name is the same file.
  if (lastImage_ == image) return;
  // This has to precede PathOf and Load: if either raises, the name is already on record.
  lastImage_ = image;
  lastImagePath_.clear();
  if (imgIcon_) imgIcon_->SetPicture(nullptr);
  lastImagePath_ = images_.PathOf(image);
  auto picture = images_.Load(image);
  if (imgIcon_) imgIcon_->SetPicture(std::move(picture));
}

// An id of 0, which is the start value, or below means there is nothing to launch. The launch runs
// inside the trap, so its errors are handled under the given name.
void DTMDataPictureButton::ClickPicture() {
  DtmControls::TrapErrorsOn(logger_, L"Command1_Click", [&] {
    if (functionId_ <= 0) return;
    LaunchDtmFunction(launchType_, functionId_, dtm_.get(), container_.get());
  });
}

// The check runs before the node is stored, so a check that raises leaves the former node in
// place.
void DTMDataPictureButton::PutDataItemDef(IDispatch* node) {
  CheckNodeObject(node);
  itemNode_ = node;
  ReadDataItem();
  NotifyProperty(L"IDTMDataControl_DataItemDef");
}

IDispatch* DTMDataPictureButton::ReadDataItemDef() {
  UpdateTooltip();
  return itemNode_.get();
}

void DTMDataPictureButton::UpdateTooltip() {
  tooltipText_ = LocalString(item_.Description.str());
  DestroyTooltip();
  BuildTooltip();
}

void DTMDataPictureButton::BuildTooltip() { CreateTooltip(OwnWindow(), nullptr, 10000, 500); }

// A null node, or one that is no XML DOM node, changes nothing. The default image is taken from an
// element of whatever name, the entries only from one named enumeration.
void DTMDataPictureButton::ReadEnumeration(IDispatch* node) {
  if (node == nullptr) return;
  com::ComPtr<IXMLDOMNode> dom;
  if (FAILED(node->QueryInterface(uuidof<IXMLDOMNode>(), dom.OutVoid()))) return;
  const xml::Node element = dom->Handle();
  if (element.isNull()) return;
  if (element.attributes().length() == 0) {
    logger_.DebugL(L"Failed to find defaultImage attribute;Assigning null to defaultImage");
  }
  defaultImage_ = element.getAttribute(L"defaultImage").value_or(L"");
  if (element.nodeName() != L"enumeration") return;
  // Entries gather in a local list that replaces the old one only at the end. The error raised for
  // a text or comment child therefore leaves the former entries in use, although the default image
  // has already changed.
  std::vector<DtmControls::EnumData> entries;
  for (const xml::Node& child : element.childNodes()) {
    if (child.nodeType() != xml::NodeType::Element)
      throw DtmControls::RuntimeError(DtmControls::kErrObjectNotSet, L"Object variable not set");
    DtmControls::EnumData entry;
    const auto code = child.getAttribute(L"code");
    const auto name = child.getAttribute(L"name");
    // Name and code count only as a pair: a child with just one of them gets neither, yet it still
    // becomes an entry and counts for HasEnumData.
    entry.name = com::Bstr(code && name ? *name : L"");
    entry.code = com::Bstr(code && name ? *code : L"");
    entry.FunctionId = com::Bstr(child.getAttribute(L"functionId").value_or(L""));
    entry.Image = com::Bstr(child.getAttribute(L"image").value_or(L""));
    entry.Label = entry.Local = com::Bstr(L"");
    entries.push_back(std::move(entry));
  }
  entries_ = std::move(entries);
}

const DtmControls::MemberTable<DTMDataPictureButton>& DTMDataPictureButton::Table() {
  using C = DTMDataPictureButton;
  using V = Variant;
  static const DtmControls::MemberTable<C> table = [] {
    DtmControls::MemberTable<C> t = DataControlMembers<C>();
    t.Property(L"IDTMControl_FunctionID", [](C& c) { return V::Long(c.FunctionId()); },
               [](C& c, const V& v) { c.PutFunctionId(v.ToLong()); })
        .Property(L"IDtmControl_LaunchType", [](C& c) { return V::Long(c.LaunchType()); },
                  [](C& c, const V& v) { c.PutLaunchType(v.ToLong()); })
        .Property(L"IDtmControl_OpenPopup", [](C& c) { return V::Boolean(c.OpenPopup()); },
                  [](C& c, const V& v) { c.PutOpenPopup(v.ToBool()); })
        .Property(L"IDTMEnumeration_EnumDataDef", [](C& c) { return DataControlObjectValue(c.EnumDataDef()); },
                  [](C& c, const V& v) { c.PutEnumDataDef(DataControlDispatchOf(v).get()); })
        .Property(L"IDTMEnumeration_HasEnumData", [](C& c) { return V::Boolean(c.HasEnumData()); });
    return t;
  }();
  return table;
}

const std::vector<PersistedProperty>& DTMDataPictureButton::Persisted() const {
  using CV = com::Variant;
  // The positions in this list matter, because WriteOrder refers to them by number. The values are
  // not the constructor's start values: that sets value 0 and access 0, where this list has 101
  // and 2.
  static const std::vector<PersistedProperty> list =
      PersistedList()
          .Add(L"IDTMControl_FunctionID", CV::I4(0))
          .Add(L"IDtmControl_OpenPopup", CV::Bool(false))
          .Add(L"IDtmControl_LaunchType", CV::I4(0))
          .Add(L"IDTMDataControl_Active", CV::Bool(true))
          .Add(L"IDtmControl_Enable", CV::Bool(true))
          .Add(L"IDTMDataControl_Hot", CV::Bool(false))
          .Add(L"IDtmControl_Visible", CV::Bool(true))
          .Add(L"IDTMDataControl_Name", CV::Str(L""))
          .Add(L"IDtmControl_Name", [](DataControlCore& c) { return CV::Str(c.Name()); })
          .Add(L"IDTMDataControl_Value", CV::Str(L"101"))
          .Add(L"IDTMDataControl_PreviousValue", CV::Str(L""))
          .Add(L"IDTMDataControl_Access", CV::I4(2))
          .Add(L"IDtmControl_DataMode", CV::I4(2))
          .Add(L"IDTMDataControl_Source", CV::I4(0))
          .Add(L"IDTMDataControl_CanSubscribe", CV::Bool(true))
          .Take();
  return list;
}

// The numbers are positions in Persisted(), each of 0 to 14 once. Position 2, the launch type,
// comes after 8 and before 9. Adding, removing or moving an entry there means renumbering here.
std::vector<std::size_t> DTMDataPictureButton::WriteOrder() const {
  // The launch type is written after the names.
  return {0, 1, 3, 4, 5, 6, 7, 8, 2, 9, 10, 11, 12, 13, 14};
}

}  // namespace controls
