/*
 * Implements the life of one DOM document: Init creates it, Parse fills it and prepares it for
 * XPath queries, Build returns its text. The look-ups, typed reads and writes and tree edits all
 * reach the tree through nodes of that document and report failure by throwing DocError. The guard
 * templates in the header catch it at the member's edge and either return its HRESULT or log it.
 * Doc() raises until Init has run, which enforces the order of calls.
 */
#include "xmldocs/common/DocumentCore.h"

#include <new>

#include "xmldocs/common/ServerModule.h"
#include "xmldocs/common/XmlSchemaCollection.h"

namespace xmldocs {

// Paired with the call in the destructor; since copying is deleted, each constructed object is
// reported once and withdrawn once.
DocumentCore::DocumentCore(DocumentTraits traits) : traits_(std::move(traits)) { ServerObjectCreated(); }

DocumentCore::~DocumentCore() { ServerObjectDestroyed(); }

// ---- the contract's operations ----

HRESULT DocumentCore::InitDocument(IGenericDtm* dtmLog, IUnknown* schemaCollection) {
  logger_ = dtmLog;
  document_ = xml::Document();
  // Set before the schema look-up, so Doc() stops raising even when that look-up fails and Init
  // returns its HRESULT.
  initialised_ = true;
  HRESULT hr = S_OK;
  std::shared_ptr<xml::SchemaCache> cache = SchemaCacheOf(schemaCollection, &hr);
  if (FAILED(hr)) return hr;
  document_.setSchemas(std::move(cache));
  document_.setAsync(false);
  if (traits_.validateOnParse) document_.setValidateOnParse(true);
  return S_OK;
}

HRESULT DocumentCore::ParseDocument(BSTR xmlData) {
  std::wstring text = com::BstrToWString(xmlData);
  if (traits_.form != ParseForm::kFixedListTrapped) return Untrapped([&] { RunParseSteps(text); });
  // A trapped Parse can thus log under two names: this one for failures of the steps, LoadLabel()
  // for a text that does not load.
  std::wstring label = traits_.parseTrapLabel.empty() ? traits_.label : traits_.parseTrapLabel;
  return TrappedWith([&] { RunParseSteps(text); },
                     [&](const DocError& error) { LogError(label, ParseTrapText(error)); });
}

// Apart from kPreparedAfterLoad, the forms ignore LoadText's result. After a failed load
// kRootNamespace then fails in BindRootNamespace if there is no root element, while the fixed-list
// forms carry on to OnParsed.
void DocumentCore::RunParseSteps(std::wstring_view xmlData) {
  switch (traits_.form) {
    case ParseForm::kRootNamespace:
      LoadText(xmlData);
      SetSelectionLanguage();
      BindRootNamespace();
      break;
    case ParseForm::kFixedList:
    case ParseForm::kFixedListTrapped:
      LoadText(xmlData);
      SetSelectionLanguage();
      SetSelectionNamespaces(traits_.selectionNamespaces);
      break;
    case ParseForm::kPreparedAfterLoad:
      // Leaves before OnParsed as well, so a class using this form can rely on a loaded document
      // there.
      if (!LoadText(xmlData)) return;
      SetSelectionLanguage();
      BindRootNamespace();
      break;
    case ParseForm::kFixedListSetFirst:
      SetSelectionLanguage();
      SetSelectionNamespaces(traits_.selectionNamespaces);
      LoadText(xmlData);
      break;
    case ParseForm::kNoSelectionLanguage:
      LoadText(xmlData);
      SetSelectionNamespaces(traits_.selectionNamespaces);
      break;
  }
  OnParsed();
}

HRESULT DocumentCore::BuildDocument(BSTR* xml) {
  // The result is cleared before Doc() can raise, so a call before Init returns 0x800A005B with a
  // null string rather than an untouched pointer.
  if (!xml) return E_POINTER;
  *xml = nullptr;
  return Untrapped([&] { *xml = com::AllocBstr(Doc().xml()); });
}

xml::Document& DocumentCore::Doc() {
  if (!initialised_) Raise(kErrObjectRequired);
  return document_;
}

// ---- Parse building blocks ----

std::wstring DocumentCore::LoadLabel() const {
  return traits_.loadFailureLabel.empty() ? traits_.label : traits_.loadFailureLabel;
}

// False means that the failure was logged. If the logging itself fails, for example without a
// logger, LogError throws and no result is returned.
bool DocumentCore::LoadText(std::wstring_view xmlData) {
  xml::Document& doc = Doc();
  if (doc.loadXML(xmlData)) return true;
  LogError(LoadLabel(), traits_.loadFailurePrefix + doc.parseError().reason);
  return false;
}

void DocumentCore::SetSelectionLanguage() { Check(Doc().setProperty(L"SelectionLanguage", L"XPath")); }

// A root in x-schema:FDTDataTypesSchema.xml yields xmlns:fdt='x-schema:FDTDataTypesSchema.xml'.
// Paths written with fdt then match whatever prefix the document itself uses.
void DocumentCore::BindRootNamespace() {
  xml::Node root = Required(Doc().documentElement());
  SetSelectionNamespaces(L"xmlns:fdt='" + root.namespaceURI() + L"'");
}

void DocumentCore::SetSelectionNamespaces(std::wstring_view declarations) {
  Check(Doc().setProperty(L"SelectionNamespaces", declarations));
}

// ---- look-ups ----

xml::Node DocumentCore::FirstElementByName(std::wstring_view qualifiedName) {
  return Doc().getElementsByTagName(qualifiedName).item(0);
}

xml::Node DocumentCore::SelectNode(std::wstring_view xpath) { return SelectNode(Doc(), xpath); }

// Keeps two outcomes apart: a path without a match returns a null node, while a path that cannot
// be evaluated sets hr and throws.
xml::Node DocumentCore::SelectNode(const xml::Node& from, std::wstring_view xpath) {
  HRESULT hr = S_OK;
  xml::Node found = Required(from).selectSingleNode(xpath, &hr);
  Check(hr);
  return found;
}

// Compares the full nodeName, prefix included, and walks the elements until one matches, so a miss
// costs a pass over the whole document.
xml::Node DocumentCore::FindElementByName(std::wstring_view name) {
  for (const xml::Node& element : Doc().getElementsByTagName(L"*")) {
    if (element.nodeName() == name) return element;
  }
  return xml::Node();
}

xml::Node DocumentCore::AttributeByName(const xml::Node& element, std::wstring_view qualifiedName) {
  return Required(element).attributes().getNamedItem(qualifiedName);
}

// Returns a reference to its argument. When that is a temporary, as in BindRootNamespace, the
// result must be copied within the same statement; a stored reference would dangle.
const xml::Node& DocumentCore::Required(const xml::Node& node) {
  if (node.isNull()) Raise(kErrObjectRequired);
  return node;
}

// ---- typed values ----

com::Variant DocumentCore::TypedValue(const xml::Node& node) {
  com::Variant value;
  Check(Required(node).getTypedValue(&value));
  return value;
}

// Maps the two conversion errors to automation errors, so that a log shows 6 or 13 instead of a
// large negative number. Other failures keep their HRESULT.
void DocumentCore::ConvertValue(com::Variant& value, VARTYPE vt) {
  HRESULT hr = value.ChangeType(vt);
  if (hr == DISP_E_OVERFLOW) Raise(kErrOverflow);
  if (hr == DISP_E_TYPEMISMATCH) Raise(kErrTypeMismatch);
  Check(hr);
}

std::wstring DocumentCore::TextValue(const xml::Node& node) {
  com::Variant value = TypedValue(node);
  ConvertValue(value, VT_BSTR);
  // Copied out while value still owns the string.
  return com::BstrToWString(value.raw().bstrVal);
}

SHORT DocumentCore::ShortValue(const xml::Node& node) {
  com::Variant value = TypedValue(node);
  // The range check lies in this conversion: 40000 exceeds 32767 and raises overflow.
  ConvertValue(value, VT_I2);
  return value.raw().iVal;
}

LONG DocumentCore::LongValue(const xml::Node& node) {
  com::Variant value = TypedValue(node);
  ConvertValue(value, VT_I4);
  return value.raw().lVal;
}

bool DocumentCore::BoolValue(const xml::Node& node) {
  com::Variant value = TypedValue(node);
  ConvertValue(value, VT_BOOL);
  // VARIANT_TRUE is -1, so the test is against VARIANT_FALSE rather than for 1.
  return value.raw().boolVal != VARIANT_FALSE;
}

com::SafeArray DocumentCore::BytesValue(const xml::Node& node) {
  com::Variant value = TypedValue(node);
  // No conversion is tried here: a node whose typed value is not already a byte array is a type
  // mismatch.
  if (value.vt() != (VT_ARRAY | VT_UI1)) Raise(kErrTypeMismatch);
  // Detach gives up the variant's ownership, so the returned SafeArray is the array's one owner.
  VARIANT raw = value.Detach();
  return com::SafeArray(raw.parray);
}

void DocumentCore::PutTypedValue(const xml::Node& node, const VARIANT& value) {
  xml::Node target = Required(node);
  Check(target.putTypedValue(value));
}

void DocumentCore::PutText(const xml::Node& node, std::wstring_view text) {
  // The temporary variant lives until the end of the statement, which keeps the raw value valid
  // for the call.
  PutTypedValue(node, com::Variant::Str(text).raw());
}

void DocumentCore::PutLong(const xml::Node& node, LONG value) { PutTypedValue(node, com::Variant::I4(value).raw()); }

void DocumentCore::PutBytes(const xml::Node& node, SAFEARRAY* bytes) {
  if (!bytes) Raise(kErrObjectRequired);
  // A plain VARIANT without VariantClear, because clearing it would destroy the caller's array.
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_ARRAY | VT_UI1;
  value.parray = bytes;  // borrowed for the call
  PutTypedValue(node, value);
}

// ---- tree building ----

xml::Node DocumentCore::CreateElementNS(std::wstring_view name, std::wstring_view namespaceURI) {
  xml::Node element = Doc().createNode(xml::NodeType::Element, name, namespaceURI);
  if (element.isNull()) Raise(E_INVALIDARG);
  return element;
}

xml::Node DocumentCore::AppendChild(const xml::Node& parent, const xml::Node& child) {
  Required(parent);
  Required(child);
  HRESULT hr = S_OK;
  xml::Node placed = xml::Node(parent).appendChild(child, &hr);
  Check(hr);
  return placed;
}

xml::Node DocumentCore::AppendElementNS(const xml::Node& parent, std::wstring_view name,
                                        std::wstring_view namespaceURI) {
  // Checked before the element is created: a null parent raises 91 even if the name is invalid
  // too.
  Required(parent);
  return AppendChild(parent, CreateElementNS(name, namespaceURI));
}

xml::Node DocumentCore::AppendElement(const xml::Node& parent, std::wstring_view qualifiedName) {
  Required(parent);
  xml::Node element = Doc().createElement(qualifiedName);
  if (element.isNull()) Raise(E_INVALIDARG);
  HRESULT hr = S_OK;
  xml::Node placed = xml::Node(parent).appendChild(element, &hr);
  Check(hr);
  return placed;
}

void DocumentCore::AddAttributeText(const xml::Node& element, std::wstring_view qualifiedName,
                                    std::wstring_view value) {
  Required(element);
  xml::Node attribute = Doc().createAttribute(qualifiedName);
  if (attribute.isNull()) Raise(E_INVALIDARG);
  // The value is set while the attribute is still detached, so a failure here leaves the element
  // unchanged.
  Check(attribute.setNodeValue(value));
  Check(xml::Node(element).setAttributeNode(attribute));
}

void DocumentCore::RemoveNode(const xml::Node& node) {
  xml::Node parent = Required(node).parentNode();
  HRESULT hr = S_OK;
  // A detached node has no parent and fails here, before the removal.
  Required(parent);
  parent.removeChild(node, &hr);
  Check(hr);
}

// ---- logging ----

void DocumentCore::LogError(std::wstring_view label, std::wstring_view text) {
  // Raised inside a trapped member's handler, this becomes the member's answer in place of S_OK.
  if (!logger_) Raise(kErrObjectRequired);
  com::Bstr name(label), line(text);
  Check(logger_->Error(name.get(), line.get()));
}

void DocumentCore::LogDebug(std::wstring_view label, std::wstring_view text) {
  if (!logger_) Raise(kErrObjectRequired);
  com::Bstr name(label), line(text);
  Check(logger_->Debug(name.get(), line.get()));
}

// Must be called from within a catch block, since the bare throw rethrows the current exception
// and would terminate the program without one. Guard catches DocError first, so this handles the
// rest: a ComError keeps its code and description, exhausted memory becomes E_OUTOFMEMORY, and
// anything else E_FAIL.
DocError DocumentCore::TranslateCurrentException() {
  try {
    throw;
  } catch (const com::ComError& error) {
    return DocError(error.Error(), error.Description());
  } catch (const std::bad_alloc&) {
    return DocError(E_OUTOFMEMORY);
  } catch (...) {
    return DocError(E_FAIL);
  }
}

}  // namespace xmldocs
