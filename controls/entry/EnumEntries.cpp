/*
 * Turns the children of an enumeration element into the entries a list control shows. Each child
 * passes its condition first, then the check for code and name, and only then becomes an entry
 * with its localised text. The entries grow in a local vector, so an error raised midway leaves
 * the caller's own list alone.
 */
#include "controls/entry/EnumEntries.h"

#include "controls/common/RuntimeError.h"
#include "controls/common/DataControlBase.h"
#include "xmldocs/generic/XmlDomNode.h"

namespace controls {

namespace {

// True when the entry's condition lets it into the list.
bool EnumEntryIncluded(const xml::Node& child, IGenericDtm* dtm) {
  const std::optional<std::wstring> condition = child.getAttribute(L"includeIf");
  if (!condition) return true;
  const std::wstring expression = TrimBlanks(*condition);
  // A child with a condition cannot be judged without the DTM object, so this raises and does not
  // guess; children without a condition never get here.
  if (dtm == nullptr) throw DtmControls::RuntimeError(DtmControls::kErrObjectNotSet);
  VARIANT_BOOL result = VARIANT_TRUE;
  DtmControls::RaiseIfFailed(dtm->EvaluateExpression(com::Bstr(expression).get(), &result));
  // A blank condition admits the child whatever the result, but it is evaluated all the same, so a
  // failed call still raises.
  return expression.empty() || result != VARIANT_FALSE;
}

}  // namespace

std::optional<std::vector<DtmControls::EnumData>> ReadEnumerationEntries(IDispatch* node, IGenericDtm* dtm,
                                                                         const DtmControls::ResourceManager& strings,
                                                                         EnumPlaces places, EnumConditions conditions) {
  if (node == nullptr) return std::nullopt;
  com::ComPtr<IXMLDOMNode> dom;
  if (FAILED(node->QueryInterface(uuidof<IXMLDOMNode>(), dom.OutVoid()))) return std::nullopt;
  com::Bstr name;
  if (FAILED(dom->get_nodeName(name.Out())) || name.str() != L"enumeration") return std::nullopt;
  const xml::Node element = dom->Handle();
  if (element.isNull()) return std::nullopt;
  std::vector<DtmControls::EnumData> entries;
  std::size_t leftOut = 0;
  for (const xml::Node& child : element.childNodes()) {
    // A text or comment node has no attributes to read.
    if (child.nodeType() != xml::NodeType::Element)
      throw DtmControls::RuntimeError(DtmControls::kErrObjectNotSet, L"Object variable not set");
    // Tested before code and name, so a child excluded by its condition is not counted for an
    // empty line either.
    if (conditions == EnumConditions::Evaluate && !EnumEntryIncluded(child, dtm)) continue;
    const std::optional<std::wstring> code = child.getAttribute(L"code");
    const std::optional<std::wstring> entryName = child.getAttribute(L"name");
    if (!code || !entryName) {
      ++leftOut;
      continue;
    }
    if (entries.size() >= kMaxEnumEntries) throw DtmControls::RuntimeError(DtmControls::kErrOverflow, L"Overflow");
    DtmControls::EnumData entry;
    entry.name = com::Bstr(*entryName);
    entry.code = com::Bstr(*code);
    // Without a label the name stands in, both as Label and as the key of the localised text.
    const std::wstring label = child.getAttribute(L"label").value_or(*entryName);
    entry.Label = com::Bstr(label);
    entry.Local = com::Bstr(strings.GetResourceString(label));
    entry.FunctionId = com::Bstr(L"");
    entry.Image = com::Bstr(L"");
    entries.push_back(std::move(entry));
  }
  if (places == EnumPlaces::KeepEmpty) {
    // The empty places count towards the limit too: 32766 entries and 2 left-out children make
    // 32768 and raise.
    if (entries.size() + leftOut > kMaxEnumEntries) throw DtmControls::RuntimeError(DtmControls::kErrOverflow, L"Overflow");
    for (std::size_t i = 0; i < leftOut; ++i) {
      DtmControls::EnumData empty;
      empty.name = empty.code = empty.Label = empty.Local = empty.FunctionId = empty.Image = com::Bstr(L"");
      entries.push_back(std::move(empty));
    }
  }
  return entries;
}

void RenameEnumEntries(std::vector<DtmControls::EnumData>& entries, const std::wstring& code, const std::wstring& text) {
  for (DtmControls::EnumData& entry : entries) {
    // Changes only the shown text, for duplicates of the code as well; a list already filled from
    // these entries has to be filled again to show it.
    if (entry.code.str() == code) entry.Local = com::Bstr(text);
  }
}

HRESULT EnumNodeOut(IDispatch* kept, IDispatch** node) {
  if (node == nullptr) return E_POINTER;
  *node = kept;
  // The caller gets a reference of its own to release; with no node kept, it gets null and still
  // S_OK.
  if (kept != nullptr) kept->AddRef();
  return S_OK;
}

}  // namespace controls
