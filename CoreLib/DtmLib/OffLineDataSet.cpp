#include "CoreLib/DtmLib/OffLineDataSet.h"

#include <unordered_set>

#include "platform/com/unknown.h"

namespace DtmLib {

namespace {

constexpr std::wstring_view kItemsPath = L"configuration/dataSection/dataItem";
constexpr std::wstring_view kSectionPath = L"configuration/dataSection";

// A text that no XML attribute can hold (the null character is not an XML
// character), so no element can carry it as its name.
bool IsStorableName(const std::wstring& name) { return name.find(L'\0') == std::wstring::npos; }

void Check(HRESULT hr) {
  if (FAILED(hr)) throw com::ComError(hr);
}

}  // namespace

OffLineDataSet::OffLineDataSet() { document_.setPreserveWhiteSpace(true); }

std::wstring OffLineDataSet::XPathStringLiteral(std::wstring_view text) {
  if (text.find(L'"') == std::wstring_view::npos) return L"\"" + std::wstring(text) + L"\"";
  if (text.find(L'\'') == std::wstring_view::npos) return L"'" + std::wstring(text) + L"'";
  // Both quote characters: a concat of runs, each run quoted with the
  // character it does not contain.
  std::wstring result = L"concat(";
  std::size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    const wchar_t quote = text[start] == L'"' ? L'\'' : L'"';
    std::size_t end = text.find(quote, start);
    if (end == std::wstring_view::npos) end = text.size();
    if (!first) result += L',';
    first = false;
    result += quote;
    result.append(text.substr(start, end - start));
    result += quote;
    start = end;
  }
  result += L')';
  return result;
}

bool OffLineDataSet::LoadXML(std::wstring_view text, xml::ParseError* error) {
  // An empty text is no data set (a stored entry that lost its data set):
  // taking it as one would leave whatever the set holds now in its place.
  if (text.find_first_not_of(L" \t\r\n") == std::wstring_view::npos) {
    if (error != nullptr) {
      *error = xml::ParseError{};
      error->errorCode = E_FAIL;
      error->reason = L"it is empty";
    }
    return false;
  }
  // A fresh document, so that a text that does not load leaves the current
  // set as it was.
  xml::Document loaded;
  loaded.setPreserveWhiteSpace(true);
  const bool ok = loaded.loadXML(text);
  if (error != nullptr) *error = loaded.parseError();
  if (!ok) return false;
  // One value per item: with two, which one a read, a write or a download
  // takes would depend on the path it finds the item by.
  HRESULT hr = S_OK;
  const xml::NodeList items = loaded.selectNodes(kItemsPath, &hr);
  Check(hr);
  std::unordered_set<std::wstring> seen;
  for (const xml::Node& item : items) {
    const std::wstring name = item.getAttribute(L"name").value_or(std::wstring());
    if (name == kReservedName || seen.insert(name).second) continue;
    if (error != nullptr) {
      *error = xml::ParseError{};
      error->errorCode = E_FAIL;
      error->reason = L"the item \"" + name + L"\" is held more than once";
    }
    return false;
  }
  std::lock_guard guard(lock_);
  document_ = loaded;
  index_.reset();
  return true;
}

std::wstring OffLineDataSet::GetXML() const {
  std::lock_guard guard(lock_);
  return document_.xml();
}

std::vector<std::wstring> OffLineDataSet::GetItemNames() const {
  std::lock_guard guard(lock_);
  HRESULT hr = S_OK;
  const xml::NodeList items = document_.selectNodes(kItemsPath, &hr);
  Check(hr);
  std::vector<std::wstring> names;
  names.reserve(static_cast<std::size_t>(items.length()));
  for (const xml::Node& item : items) {
    std::wstring name = item.getAttribute(L"name").value_or(std::wstring());
    if (name != kReservedName) names.push_back(std::move(name));
  }
  return names;
}

const std::unordered_map<std::wstring, xml::Node>& OffLineDataSet::ItemIndex() const {
  if (index_) return *index_;
  // The elements kItemsPath selects, in document order; the first of a name wins.
  std::unordered_map<std::wstring, xml::Node> index;
  HRESULT hr = S_OK;
  for (const xml::Node& item : document_.selectNodes(kItemsPath, &hr)) {
    std::optional<std::wstring> name = item.getAttribute(L"name");
    if (name) index.emplace(std::move(*name), item);
  }
  Check(hr);
  index_ = std::move(index);
  return *index_;
}

xml::Node OffLineDataSet::FindItemNode(const std::wstring& name) const {
  if (!IsStorableName(name)) return {};
  const auto& index = ItemIndex();
  auto found = index.find(name);
  return found != index.end() ? found->second : xml::Node();
}

std::optional<std::wstring> OffLineDataSet::GetValueText(const std::wstring& name) const {
  std::lock_guard guard(lock_);
  const xml::Node node = FindItemNode(name);
  if (node.isNull()) return std::nullopt;
  return node.text();
}

bool OffLineDataSet::HoldsNoValue(const std::wstring& name) const {
  std::lock_guard guard(lock_);
  const xml::Node node = FindItemNode(name);
  return !node.isNull() && node.getAttribute(L"noValue") == std::wstring(L"true") &&
         node.getAttribute(L"isValueModified") == std::wstring(L"false");
}

bool OffLineDataSet::IsChanged(const std::wstring& name) const {
  std::lock_guard guard(lock_);
  const xml::Node node = FindItemNode(name);
  return !node.isNull() && node.getAttribute(L"isValueModified") != std::wstring(L"false");
}

void OffLineDataSet::MarkAsDeviceValues(const std::vector<std::wstring>& names) {
  std::lock_guard guard(lock_);
  for (const std::wstring& name : names) {
    xml::Node node = FindItemNode(name);
    if (node.isNull()) continue;
    Check(node.setAttribute(L"isValueModified", L"false"));
    if (node.getAttribute(L"noValue").has_value()) Check(node.removeAttribute(L"noValue"));
  }
}

bool OffLineDataSet::SetValueText(const std::wstring& name, const std::wstring& text) {
  if (!IsStorableName(name)) return false;
  std::lock_guard guard(lock_);
  xml::Node node = FindItemNode(name);
  if (!node.isNull()) {
    // A value that replaces a value: the element's one text node takes the
    // new text. Replacing the node would keep the old one in the document
    // until it is reloaded, every upload adding a set of them.
    xml::Node child = node.firstChild();
    if (!text.empty() && child && child.nodeType() == xml::NodeType::Text && child.nextSibling().isNull()) {
      Check(child.setNodeValue(text));
    } else {
      Check(node.setText(text));
    }
    if (node.getAttribute(L"isValueModified").has_value()) Check(node.setAttribute(L"isValueModified", L"true"));
    return true;
  }
  HRESULT hr = S_OK;
  xml::Node section = document_.selectSingleNode(kSectionPath, &hr);
  Check(hr);
  if (section.isNull()) return false;
  xml::Node element = document_.createElement(L"dataItem");
  if (element.isNull()) throw com::ComError(E_FAIL);
  Check(element.setAttribute(L"name", name));
  Check(element.setAttribute(L"isValueModified", L"false"));
  Check(element.setText(text));
  xml::Node appended = section.appendChild(element, &hr);
  Check(hr);
  if (appended.isNull()) throw com::ComError(E_FAIL);
  // The name had no element anywhere, so the new one is its first.
  if (index_) index_->emplace(name, appended);
  return true;
}

std::vector<std::wstring> OffLineDataSet::RemoveItemsExcept(const std::function<bool(const std::wstring&)>& keep) {
  std::vector<std::wstring> removed;
  std::lock_guard guard(lock_);
  HRESULT hr = S_OK;
  const xml::NodeList items = document_.selectNodes(kItemsPath, &hr);
  Check(hr);
  for (const xml::Node& item : items) {
    std::wstring name = item.getAttribute(L"name").value_or(std::wstring());
    if (name == kReservedName || keep(name)) continue;
    xml::Node parent = item.parentNode();
    if (parent.isNull()) continue;
    parent.removeChild(item, &hr);
    Check(hr);
    removed.push_back(std::move(name));
  }
  if (!removed.empty()) index_.reset();
  return removed;
}

xml::Node OffLineDataSet::GetItemNode(const std::wstring& name) const {
  std::wstring text;
  {
    std::lock_guard guard(lock_);
    const xml::Node node = FindItemNode(name);
    if (node.isNull()) return {};
    text = node.xml();
  }
  xml::Document copy;
  copy.setPreserveWhiteSpace(true);
  if (!copy.loadXML(text)) throw com::ComError(E_FAIL);
  return copy.documentElement();
}

}  // namespace DtmLib
