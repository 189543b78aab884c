// A DOM over libxml2 with the behaviour the system's XML code relies on:
// documents loaded from a file or a text with a parse error (reason, code, line),
// whitespace-only text dropped on load, tag search by qualified name, XPath
// selection with namespace prefixes bound by a "SelectionNamespaces" text,
// attributes, typed values (bin.hex, boolean, integers, dates) as VARIANTs,
// serialisation (`xml` text, save) and a schema cache that validates with XSD.
//
// Ownership: Document and Node are cheap handles with shared ownership. A Node
// keeps the tree it belongs to alive, so a node stays valid after the last
// Document handle is gone, after the document loaded other content, and after it
// was removed from the tree. Nodes created or removed stay owned by their
// document until it is destroyed.
//
// Text is std::wstring at the API and UTF-8 inside libxml2.
//
// Safety: parsing never reads anything but the text or file it is given: no
// network, no external entities, no external DTD subset, no XInclude, and the
// schema hints in instance documents (xsi:schemaLocation) are not followed.
// libxml2 never prints; its messages are collected into ParseError.
//
// Threads: one Document (with its nodes) is used by one thread at a time;
// different documents may be used on different threads concurrently. A
// SchemaCache may be shared by documents on several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/com/variant.h"

namespace xml {

namespace detail {
struct DocState;  // one document object: its properties and current tree
struct Tree;      // one libxml2 document tree with the nodes created for it
struct NodeAccess;
}  // namespace detail

class Document;
class NodeList;
class AttributeSet;
class SchemaCache;

// DOM node types with their standard numbers.
enum class NodeType : int {
  Invalid = 0,
  Element = 1,
  Attribute = 2,
  Text = 3,
  CData = 4,
  EntityReference = 5,
  Entity = 6,
  ProcessingInstruction = 7,
  Comment = 8,
  Document = 9,
  DocumentType = 10,
  DocumentFragment = 11,
  Notation = 12,
};

// Error codes the DOM returns (besides E_INVALIDARG, E_FAIL, S_FALSE).
// Parse and validation failures carry codes of the form 0xC00CExxx in
// ParseError::errorCode; the low bits are the libxml2 error number.
constexpr HRESULT XML_E_PARSE_BASE = MakeHresult(0xC00CE000u);
constexpr HRESULT XML_E_VALIDATION_BASE = MakeHresult(0xC00CF000u);
// The XPath text is not valid, or uses a prefix the selection namespaces do not bind.
constexpr HRESULT XML_E_XPATH = MakeHresult(0xC00CE5FFu);
// The operation does not apply to this kind of node (e.g. attributes of a text node).
constexpr HRESULT XML_E_WRONG_NODE_TYPE = MakeHresult(0xC00CE5FEu);
// A node cannot go there (a node into its own subtree, a second root element ...).
constexpr HRESULT XML_E_HIERARCHY = MakeHresult(0xC00CE5FDu);
// A text does not convert to the node's data type.
constexpr HRESULT XML_E_BAD_TYPED_VALUE = MakeHresult(0xC00CE5FCu);
// A null node handle was used.
constexpr HRESULT XML_E_NULL_NODE = E_POINTER;

// The outcome of the last load or validation of a document.
struct ParseError {
  HRESULT errorCode = S_OK;  // S_OK when the last load/validation succeeded
  std::wstring reason;       // libxml2's message, without trailing newline
  std::wstring url;          // the file that was loaded ("" for a text)
  long line = 0;             // 1-based; 0 when unknown
  long linePos = 0;          // 1-based column; 0 when unknown
  std::wstring srcText;      // the text of the failing line, when known
  bool ok() const { return errorCode == S_OK; }
};

// Handle to one node of a document (element, attribute, text, comment, ...,
// and the document node itself). A default-constructed handle is null; every
// member of a null handle returns the empty result (or XML_E_NULL_NODE).
class Node {
 public:
  Node() = default;

  explicit operator bool() const { return node_ != nullptr || docHandle_; }
  bool isNull() const { return !static_cast<bool>(*this); }
  // Same underlying node.
  friend bool operator==(const Node& a, const Node& b) { return a.raw() == b.raw(); }

  NodeType nodeType() const;
  // Qualified name as written ("fdt:Variant"); "#text", "#comment",
  // "#cdata-section", "#document" for the nameless kinds; the target for a PI.
  std::wstring nodeName() const;
  // Local part of the name (no prefix); "" for nameless kinds.
  std::wstring baseName() const;
  // Prefix as written ("" when none).
  std::wstring prefix() const;
  // Namespace URI the node's name resolves to ("" when none).
  std::wstring namespaceURI() const;

  // Value of an attribute, text, CDATA, comment or PI; nullopt for elements and
  // the document (as the DOM's null nodeValue).
  std::optional<std::wstring> nodeValue() const;
  HRESULT setNodeValue(std::wstring_view value);
  // Text content: the concatenated text of the subtree (attribute: its value).
  std::wstring text() const;
  // Element: replaces the children by one text node; attribute/text: sets the value.
  HRESULT setText(std::wstring_view text);
  // The node serialised as XML (element with its subtree; document with its
  // declaration when it had one; attribute as name="value"; text escaped).
  std::wstring xml() const;

  Node parentNode() const;  // null for the document, attributes and detached nodes
  Node firstChild() const;
  Node lastChild() const;
  Node nextSibling() const;
  Node previousSibling() const;
  NodeList childNodes() const;  // snapshot in document order (no attributes)
  bool hasChildNodes() const;
  Document ownerDocument() const;  // for the document node: itself

  // ---- attributes (elements only) ----
  // The element's attributes in document order (namespace declarations are not
  // attributes here). Empty for other kinds.
  NodeList attributes() const;
  // Attribute by qualified name as written ("fdt:id", "label"): the DOM's
  // attributes.getNamedItem(name). Null when absent or not an element.
  Node getAttributeNode(std::wstring_view qualifiedName) const;
  // Value of the attribute with that qualified name; nullopt when absent.
  std::optional<std::wstring> getAttribute(std::wstring_view qualifiedName) const;
  // Every attribute's name and value read in one pass, for a caller that asks
  // for many of them while the element does not change. Empty when not an element.
  AttributeSet attributeSet() const;
  // Sets (creating when absent) the attribute; a prefix bound in scope gives the
  // attribute that namespace.
  HRESULT setAttribute(std::wstring_view qualifiedName, std::wstring_view value);
  // Adds an attribute node (from createAttribute); replaces one of the same name.
  // The replaced node (or null) in *replaced when given.
  HRESULT setAttributeNode(const Node& attribute, Node* replaced = nullptr);
  // S_OK when removed, S_FALSE when there was none.
  HRESULT removeAttribute(std::wstring_view qualifiedName);

  // ---- search ----
  // Descendant elements (the document's: all elements) whose qualified name as
  // written equals name; "*" matches every element. Document order.
  NodeList getElementsByTagName(std::wstring_view qualifiedName) const;
  // Whether a descendant element's qualified name as written is one of these
  // names (a walk that makes no handles).
  bool hasDescendantElement(const std::vector<std::wstring>& qualifiedNames) const;
  // XPath 1.0 relative to this node, prefixes bound by the owner document's
  // SelectionNamespaces. *hr: S_OK when found, S_FALSE when nothing matched,
  // XML_E_XPATH when the expression is invalid or uses an unbound prefix.
  Node selectSingleNode(std::wstring_view xpath, HRESULT* hr = nullptr) const;
  NodeList selectNodes(std::wstring_view xpath, HRESULT* hr = nullptr) const;

  // ---- tree changes ----
  // Each returns the node now in the tree (null on failure, *hr says why).
  // A node of another document is copied (deep) into this one; a node of this
  // document is moved. Names written with a prefix that is bound in the new
  // place take that namespace.
  Node appendChild(const Node& newChild, HRESULT* hr = nullptr);
  // refChild null: append.
  Node insertBefore(const Node& newChild, const Node& refChild, HRESULT* hr = nullptr);
  // Returns the removed node (still valid, detached, owned by the document).
  Node removeChild(const Node& oldChild, HRESULT* hr = nullptr);
  // Returns the replaced (now detached) old child.
  Node replaceChild(const Node& newChild, const Node& oldChild, HRESULT* hr = nullptr);
  // Detached copy in the same document.
  Node cloneNode(bool deep) const;

  // ---- typed values ----
  // Data type name of an element or attribute: the type set with setDataType,
  // else a "dt:dt" attribute (namespace urn:schemas-microsoft-com:datatypes) on
  // the element, else the type the document's schema cache declares for it
  // (xs:hexBinary -> "bin.hex", xs:boolean -> "boolean", xs:short -> "i2",
  // xs:int -> "i4", xs:unsignedInt -> "ui4", xs:date -> "date", ...);
  // nullopt when untyped.
  std::optional<std::wstring> dataType() const;
  // Types the node (no change to the text); "" or "string" removes typing.
  // E_INVALIDARG for an unknown type name.
  HRESULT setDataType(std::wstring_view typeName);
  // The value converted from the text by the data type: bin.hex ->
  // VT_ARRAY|VT_UI1, boolean -> VT_BOOL, i1/i2/i4/i8/ui1/ui2/ui4/ui8/int ->
  // the integer VT, r4/r8/float/number -> VT_R4/VT_R8, date/dateTime/time ->
  // VT_DATE, untyped or string -> VT_BSTR. XML_E_BAD_TYPED_VALUE when the text
  // does not convert.
  HRESULT getTypedValue(com::Variant* out) const;
  // Stores value as the text of the data type (bin.hex: two lower-case hex
  // digits per byte; boolean: "1"/"0"; dates "YYYY-MM-DD", dateTime
  // "YYYY-MM-DDThh:mm:ss"). A VT_BSTR is parsed by the type first.
  HRESULT putTypedValue(const VARIANT& value);

  // Internal: the libxml2 node (xmlNode*, or xmlAttr*/xmlDoc* cast); for the DOM's own code.
  void* raw() const;

 protected:
  friend class Document;
  friend class NodeList;
  friend struct detail::NodeAccess;
  Node(std::shared_ptr<detail::DocState> doc, std::shared_ptr<detail::Tree> tree, void* node)
      : doc_(std::move(doc)), tree_(std::move(tree)), node_(node) {}

  // The libxml2 node and its tree now (a Document handle follows reloads).
  void* cur() const;
  std::shared_ptr<detail::Tree> curTree() const;
  Node wrap(void* node) const;

  std::shared_ptr<detail::DocState> doc_;
  std::shared_ptr<detail::Tree> tree_;
  void* node_ = nullptr;
  bool docHandle_ = false;  // the document node of doc_, whatever tree it holds now
};

// A snapshot list of nodes (the DOM's lists are live; no caller here relies on that).
class NodeList {
 public:
  NodeList() = default;
  explicit NodeList(std::vector<Node> nodes) : nodes_(std::move(nodes)) {}
  long length() const { return static_cast<long>(nodes_.size()); }
  bool empty() const { return nodes_.empty(); }
  // Null node when index is out of range.
  Node item(long index) const;
  // Attribute lists: the node whose qualified name as written equals name.
  Node getNamedItem(std::wstring_view qualifiedName) const;
  std::vector<Node>::const_iterator begin() const { return nodes_.begin(); }
  std::vector<Node>::const_iterator end() const { return nodes_.end(); }

 private:
  std::vector<Node> nodes_;
};

// A copy of an element's attributes (qualified name as written, value) taken at
// one moment; later changes to the element do not show in it.
class AttributeSet {
 public:
  std::size_t size() const { return spans_.size(); }
  std::wstring name(std::size_t i) const;
  std::wstring value(std::size_t i) const;
  // What Node::getAttribute answered when the copy was taken: the value of the
  // first attribute with that qualified name; nullopt when there is none.
  std::optional<std::wstring> get(std::wstring_view qualifiedName) const;
  // The index of the first attribute with that qualified name; npos when none.
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t find(std::wstring_view qualifiedName) const;

 private:
  friend class Node;
  struct Span {
    std::uint32_t name, nameLength, value, valueLength;
  };
  std::string text_;  // names and values back to back, UTF-8 as in the document
  std::vector<Span> spans_;
  bool asciiNames_ = true;  // no name has a character beyond ASCII
};

// A document object. Copies of a Document handle share the same document.
// The Document is itself a Node (the document node).
class Document : public Node {
 public:
  // A new, empty document.
  Document();

  // Loads a file (native path). On failure the document is empty and
  // parseError() says why; the previous content is gone in either case.
  bool load(std::wstring_view path);
  // Loads a text. An empty text fails ("document is empty").
  bool loadXML(std::wstring_view text);
  // Result of the last load/validate.
  const ParseError& parseError() const;

  // The root element (null when none).
  Node documentElement() const;
  // Replaces (or sets) the root element.
  HRESULT setDocumentElement(const Node& element);

  // Node factories; the new node is detached and owned by this document.
  // A qualified name with a prefix keeps the prefix literally until the node is
  // placed where the prefix is bound (or namespaceURI is given).
  Node createElement(std::wstring_view qualifiedName);
  // Element (Element) or attribute (Attribute) in namespace namespaceURI
  // (the prefix of qualifiedName is kept; "" = no namespace); other types:
  // as the matching create... call.
  Node createNode(NodeType type, std::wstring_view qualifiedName, std::wstring_view namespaceURI);
  Node createAttribute(std::wstring_view qualifiedName);
  Node createTextNode(std::wstring_view text);
  Node createComment(std::wstring_view text);
  Node createCDATASection(std::wstring_view text);
  Node createProcessingInstruction(std::wstring_view target, std::wstring_view data);

  // Properties by name as the DOM's setProperty: "SelectionNamespaces" (a list
  // of xmlns:prefix='uri' declarations separated by white space; E_INVALIDARG
  // when malformed), "SelectionLanguage" ("XPath" or "XSLPattern", both select
  // with XPath). Other names: E_INVALIDARG.
  HRESULT setProperty(std::wstring_view name, std::wstring_view value);
  std::optional<std::wstring> getProperty(std::wstring_view name) const;

  // The schema collection used to validate and to type values (may be null).
  void setSchemas(std::shared_ptr<SchemaCache> schemas);
  std::shared_ptr<SchemaCache> schemas() const;
  // When true (the default) a load validates the document against the schema
  // of its root element's namespace, when the schema cache holds one; a
  // document that does not validate fails to load. Documents whose namespaces
  // the cache does not hold load unvalidated.
  void setValidateOnParse(bool on);
  bool validateOnParse() const;
  // When false (the default) whitespace-only text nodes are dropped on load
  // (except under xml:space="preserve").
  void setPreserveWhiteSpace(bool on);
  bool preserveWhiteSpace() const;
  // Accepted for compatibility; loading is always synchronous.
  void setAsync(bool) {}

  // Validates the current content against the schema cache (every namespace
  // the cache holds). S_OK when valid; otherwise the failure code, and
  // parseError() holds the reason. E_FAIL/reason when there is no schema for
  // the root element's namespace.
  HRESULT validate();

  // Writes the document as UTF-8 (with an XML declaration naming UTF-8).
  HRESULT save(std::wstring_view path) const;

 private:
  friend class Node;
  friend struct detail::NodeAccess;
  explicit Document(std::shared_ptr<detail::DocState> state);
};

// A collection of XML schemas (XSD), each under its target namespace URI.
// Shared between documents (std::shared_ptr); safe to use from several threads.
class SchemaCache {
 public:
  SchemaCache();
  ~SchemaCache();
  SchemaCache(const SchemaCache&) = delete;
  SchemaCache& operator=(const SchemaCache&) = delete;

  // Reads and compiles the XSD file at path (native) and files it under
  // namespaceURI, replacing a schema already there. The schema's
  // targetNamespace must equal namespaceURI. On failure (missing file, not a
  // schema, other namespace) returns an error code and, when given, the reason.
  // Imports/includes of the schema may read local files; never the network.
  HRESULT add(std::wstring_view namespaceURI, std::wstring_view path, std::wstring* reason = nullptr);
  // S_OK when removed, E_INVALIDARG when the namespace is not in the cache.
  HRESULT remove(std::wstring_view namespaceURI);
  long length() const;
  // Namespace URIs in the order they were first added.
  std::vector<std::wstring> namespaces() const;
  bool contains(std::wstring_view namespaceURI) const;

  // Data type of an attribute or element as the schema of its namespace
  // declares it, in the DOM's type names ("bin.hex", "i4", ...); nullopt when
  // not declared or a plain string. ownerElement/ownerNamespace: the element
  // that holds the attribute (for attributes declared inside an element).
  std::optional<std::wstring> attributeType(std::wstring_view attrNamespace, std::wstring_view attrLocalName,
                                            std::wstring_view ownerNamespace,
                                            std::wstring_view ownerLocalName) const;
  std::optional<std::wstring> elementType(std::wstring_view elemNamespace, std::wstring_view elemLocalName) const;

  struct Impl;
  // Internal: for the DOM's validation code.
  Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace xml
