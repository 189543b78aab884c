// The shared state and routines of every document object: the logger and the
// one DOM document, Init/Parse/Build in their forms, the node look-ups, typed
// value reads and writes, tree building, logging and the two error answers
// (untrapped and trapped). XmlDocumentObject (XmlDocumentObject.h) puts the COM
// interfaces on top; classes call these routines from their members.
//
// Every routine that can fail throws DocError (DocError.h); a member runs its
// body inside Untrapped(...) or Trapped(...), which turn the exception into the
// member's answer.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "platform/xml/dom.h"
#include "xmldocs/common/DocError.h"

namespace xmldocs {

// How Parse prepares the document for queries.
enum class ParseForm {
  // Load; log a failed load; SelectionLanguage XPath; bind fdt to the root
  // element's namespace (fails with 0x800A005B without a root element).
  kRootNamespace,
  // Load; log a failed load; SelectionLanguage XPath; the class's fixed
  // SelectionNamespaces. A failed load still answers S_OK.
  kFixedList,
  // As kFixedList, every failure trapped (logged under parseTrapLabel with
  // ParseTrapText) and S_OK answered.
  kFixedListTrapped,
  // Root namespace, but after a failed load Parse logs and answers S_OK
  // without setting the query properties or running OnParsed.
  kPreparedAfterLoad,
  // The fixed SelectionLanguage and SelectionNamespaces first, then the load.
  kFixedListSetFirst,
  // Load; log a failed load; the fixed SelectionNamespaces; no SelectionLanguage.
  kNoSelectionLanguage,
};

struct DocumentTraits {
  // The class label: the logger name of Parse's load-failure line and of the
  // class's logs unless a member says otherwise.
  std::wstring label;
  ParseForm form = ParseForm::kRootNamespace;
  // The fixed-list forms' SelectionNamespaces text.
  std::wstring selectionNamespaces;
  // Text of the load-failure line before the parser's reason.
  std::wstring loadFailurePrefix = L"IXmlParser_Parse::";
  // Logger name of the load-failure line when it differs from label.
  std::wstring loadFailureLabel;
  // Logger name of a trapped Parse failure (kFixedListTrapped) when it differs from label.
  std::wstring parseTrapLabel;
  // Init also sets validateOnParse true (after async).
  bool validateOnParse = false;
};

class DocumentCore {
 public:
  explicit DocumentCore(DocumentTraits traits);
  virtual ~DocumentCore();
  DocumentCore(const DocumentCore&) = delete;
  DocumentCore& operator=(const DocumentCore&) = delete;

  const DocumentTraits& Traits() const { return traits_; }
  const std::wstring& Label() const { return traits_.label; }

  // ---- the contract's three operations (XmlDocumentObject forwards to them) ----
  // Stores the logger, creates a fresh document, sets its schema collection,
  // async false (and validateOnParse when the traits say so). A second call
  // replaces both.
  virtual HRESULT InitDocument(IGenericDtm* dtmLog, IUnknown* schemaCollection);
  // Loads the text and prepares the document in the traits' form, then runs OnParsed.
  virtual HRESULT ParseDocument(BSTR xmlData);
  // The document's XML text ("" for an empty document). 0x800A005B before Init.
  virtual HRESULT BuildDocument(BSTR* xml);

  // ---- state ----
  bool Initialised() const { return initialised_; }
  // The document; throws 0x800A005B before Init.
  xml::Document& Doc();
  // The logger (null before Init).
  IGenericDtm* Logger() const { return logger_.get(); }

 protected:
  // The class's own preparation at the end of a Parse whose contract steps
  // succeeded (all forms; kPreparedAfterLoad only after a successful load).
  // Throwing DocError fails Parse (trapped in kFixedListTrapped).
  virtual void OnParsed() {}
  // The text a trapped Parse logs for a failure; TrapText by default.
  virtual std::wstring ParseTrapText(const DocError& error) { return TrapText(error); }

  // ---- Parse building blocks (for classes that write their own Parse) ----
  // loadXML; on failure logs `loadFailurePrefix + reason` under the load label.
  // True when the text loaded.
  bool LoadText(std::wstring_view xmlData);
  void SetSelectionLanguage();
  // "xmlns:fdt='<namespace of the root element>'"; 0x800A005B without a root.
  void BindRootNamespace();
  void SetSelectionNamespaces(std::wstring_view declarations);

  // ---- look-ups (Doc() throws before Init) ----
  // getElementsByTagName(qualifiedName).item(0): the prefix as written must match.
  xml::Node FirstElementByName(std::wstring_view qualifiedName);
  // selectSingleNode on the document / on `from`; null when nothing matches;
  // an invalid path (or unbound prefix) throws its DOM error. `from` null: 0x800A005B.
  xml::Node SelectNode(std::wstring_view xpath);
  static xml::Node SelectNode(const xml::Node& from, std::wstring_view xpath);
  // The first element in document order whose nodeName equals name exactly.
  xml::Node FindElementByName(std::wstring_view name);
  // attributes.getNamedItem(qualifiedName); null when absent; `element` null: 0x800A005B.
  static xml::Node AttributeByName(const xml::Node& element, std::wstring_view qualifiedName);
  // The node itself; throws 0x800A005B when it is null.
  static const xml::Node& Required(const xml::Node& node);

  // ---- typed values (node null: 0x800A005B) ----
  static com::Variant TypedValue(const xml::Node& node);
  // The typed value converted by the automation rules (overflow 0x800A0006,
  // type mismatch 0x800A000D).
  static std::wstring TextValue(const xml::Node& node);
  static SHORT ShortValue(const xml::Node& node);
  static LONG LongValue(const xml::Node& node);
  static bool BoolValue(const xml::Node& node);
  // A byte array (VT_ARRAY|VT_UI1) from a bin.hex-typed node; the caller owns it.
  static com::SafeArray BytesValue(const xml::Node& node);
  // Assigns nodeTypedValue.
  static void PutTypedValue(const xml::Node& node, const VARIANT& value);
  static void PutText(const xml::Node& node, std::wstring_view text);
  static void PutLong(const xml::Node& node, LONG value);
  // A byte array (VT_ARRAY|VT_UI1); null array: 0x800A005B.
  static void PutBytes(const xml::Node& node, SAFEARRAY* bytes);
  // VariantChangeType in place with the automation error numbers.
  static void ConvertValue(com::Variant& value, VARTYPE vt);

  // ---- tree building ----
  // createNode(element, name, namespaceURI): a detached element of the document.
  xml::Node CreateElementNS(std::wstring_view name, std::wstring_view namespaceURI);
  // Appends child as parent's last child and returns it (parent null: 0x800A005B).
  static xml::Node AppendChild(const xml::Node& parent, const xml::Node& child);
  // createNode(element, name, namespaceURI), appended as parent's last child.
  xml::Node AppendElementNS(const xml::Node& parent, std::wstring_view name, std::wstring_view namespaceURI);
  // createElement(qualifiedName), appended as parent's last child.
  xml::Node AppendElement(const xml::Node& parent, std::wstring_view qualifiedName);
  // createAttribute(qualifiedName), value set as text, setAttributeNode.
  void AddAttributeText(const xml::Node& element, std::wstring_view qualifiedName, std::wstring_view value);
  // Removes node from its parent (0x800A005B for a null node or one without parent).
  static void RemoveNode(const xml::Node& node);

  // ---- logging ----
  // IGenericDtm::Error / Debug; a failure of the call itself throws it; no
  // logger (used without Init): 0x800A005B.
  void LogError(std::wstring_view label, std::wstring_view text);
  void LogDebug(std::wstring_view label, std::wstring_view text);

  // ---- the two error answers ----
  // Runs body; a failure becomes the member's HRESULT.
  template <class Body>
  HRESULT Untrapped(Body&& body) {
    return Guard([&] {
      body();
      return S_OK;
    });
  }
  // Runs body; a failure is logged under label as prefix + TrapText(error)
  // and the member answers S_OK.
  template <class Body>
  HRESULT Trapped(std::wstring_view label, std::wstring_view prefix, Body&& body) {
    return TrappedWith(std::forward<Body>(body),
                       [&](const DocError& error) { LogError(label, std::wstring(prefix) + TrapText(error)); });
  }
  // Runs body; a failure goes to handler(const DocError&), which logs in the
  // member's own way; the member answers S_OK (or the failure of the handler's logging).
  template <class Body, class Handler>
  HRESULT TrappedWith(Body&& body, Handler&& handler) {
    HRESULT hr = Guard([&] {
      body();
      return S_OK;
    });
    if (SUCCEEDED(hr)) return hr;
    return Guard([&] {
      handler(lastError_);
      return S_OK;
    });
  }

 private:
  template <class Body>
  HRESULT Guard(Body&& body) {
    try {
      return body();
    } catch (const DocError& error) {
      lastError_ = error;
      return error.Hr();
    } catch (...) {
      lastError_ = TranslateCurrentException();
      return lastError_.Hr();
    }
  }
  static DocError TranslateCurrentException();
  std::wstring LoadLabel() const;
  void RunParseSteps(std::wstring_view xmlData);

  DocumentTraits traits_;
  com::ComPtr<IGenericDtm> logger_;
  xml::Document document_;
  bool initialised_ = false;
  DocError lastError_{S_OK, L" "};
};

}  // namespace xmldocs
