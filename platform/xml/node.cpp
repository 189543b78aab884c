// Node handles: names, values, navigation, attributes, search, tree changes and typed values.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_map>

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "platform/log.h"
#include "platform/xml/dom_internal.h"
#include "platform/xml/libxml_env.h"

namespace xml {
using namespace detail;

namespace {

// Documents pass through this cast too: xmlDoc begins with the same fields as xmlNode, so type,
// children, last, parent and the sibling links can be read on either. Fields such as content, ns
// and nsDef need a check of the type first.
xmlNodePtr N(void* p) { return static_cast<xmlNodePtr>(p); }
bool IsElement(xmlNodePtr n) { return n != nullptr && n->type == XML_ELEMENT_NODE; }
bool IsAttr(xmlNodePtr n) { return n != nullptr && n->type == XML_ATTRIBUTE_NODE; }
bool IsDocNode(xmlNodePtr n) {
  return n != nullptr && (n->type == XML_DOCUMENT_NODE || n->type == XML_HTML_DOCUMENT_NODE);
}
// Attributes are left out although libxml2 keeps their value in child text nodes; the navigation
// methods hide those nodes as well.
bool CanHoldChildren(xmlNodePtr n) {
  return n != nullptr &&
         (n->type == XML_ELEMENT_NODE || IsDocNode(n) || n->type == XML_DOCUMENT_FRAG_NODE);
}

// Splits at the first colon: "a:b" gives {"a", "b"} and "b" gives {"", "b"}, so an empty first
// part means the name has no prefix.
std::pair<std::string, std::string> SplitQName(const std::string& q) {
  auto colon = q.find(':');
  if (colon == std::string::npos) return {"", q};
  return {q.substr(0, colon), q.substr(colon + 1)};
}

std::string AttrValue(xmlNodePtr attr) {
  // xmlNodeGetContent returns a new string that the caller must free. It joins the value's child
  // nodes and expands entity references among them; null reads as "".
  xmlChar* v = xmlNodeGetContent(attr);
  std::string r = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return r;
}

// Sets an attribute's value as plain text (no entity interpretation).
void SetAttrValue(xmlNodePtr attr, const std::string& value) {
  // The old value's nodes are freed at once instead of being kept in the tree like removed nodes,
  // because the navigation methods hand out no handles to an attribute's children. An empty value
  // still gets one text node, with empty content.
  if (attr->children) xmlFreeNodeList(attr->children);
  attr->children = attr->last = nullptr;
  xmlNodePtr text = xmlNewDocText(attr->doc, X(value));
  if (text) {
    attr->children = attr->last = text;
    text->parent = attr;
  }
}

xmlNodePtr FindAttr(xmlNodePtr element, std::string_view qname) {
  // A null or non-element node gives null, so callers may pass cur() without checking it.
  if (!IsElement(element)) return nullptr;
  for (xmlAttrPtr a = element->properties; a; a = a->next) {
    if (HasQualifiedName(reinterpret_cast<xmlNodePtr>(a), qname)) return reinterpret_cast<xmlNodePtr>(a);
  }
  return nullptr;
}

// The same search for a name given as wide text. An ASCII name (the usual
// case) is its own UTF-8 form: it is compared with the UTF-8 names directly.
xmlNodePtr FindAttr(xmlNodePtr element, std::wstring_view qname) {
  if (!IsElement(element)) return nullptr;
  std::size_t colon = std::wstring_view::npos;
  // One pass proves the name is ASCII and finds its first colon. For "dt:type" colon is 2, so the
  // prefix has 2 characters and the local part 7 - 2 - 1 = 4.
  for (std::size_t i = 0; i < qname.size(); ++i) {
    const auto c = static_cast<std::uint32_t>(qname[i]);
    if (c >= 0x80) return FindAttr(element, std::string_view(Utf8(qname)));
    if (c == 0) return nullptr;  // no name holds a NUL
    if (c == ':' && colon == std::wstring_view::npos) colon = i;
  }
  // s (NUL-terminated, null as "") equals the ASCII text q of length n.
  auto same = [](const xmlChar* s, const wchar_t* q, std::size_t n) {
    if (s == nullptr) return n == 0;
    // q holds no NUL, as checked above, so the loop cannot run past the end of s: for s "ab" and q
    // "abc" it stops at i = 2, where the NUL differs from 'c'.
    std::size_t i = 0;
    while (i < n && static_cast<wchar_t>(s[i]) == q[i]) ++i;
    return i == n && s[i] == 0;
  };
  const wchar_t* q = qname.data();
  for (xmlAttrPtr a = element->properties; a; a = a->next) {
    if (a->ns && a->ns->prefix) {
      // prefix ":" name; the prefix has no colon, so it ends at the first one.
      if (colon != std::wstring_view::npos && same(a->ns->prefix, q, colon) &&
          same(a->name, q + colon + 1, qname.size() - colon - 1)) {
        return reinterpret_cast<xmlNodePtr>(a);
      }
    } else if (same(a->name, q, qname.size())) {
      return reinterpret_cast<xmlNodePtr>(a);
    }
  }
  return nullptr;
}

// Qualified name as written of an element or attribute, wide.
std::wstring nodeNameOf(xmlNodePtr n) {
  if (n->ns && n->ns->prefix) return Wide(QualifiedName(n));
  return Wide(n->name);
}

// An attribute's value as wide text: AttrValue without the copies when the
// value is one text node (as a parsed attribute's is).
std::wstring AttrValueWide(xmlNodePtr attr) {
  xmlNodePtr c = attr->children;
  // An attribute with no child, several children or an entity reference goes the longer way
  // through AttrValue, which joins and expands the pieces.
  if (c != nullptr && c->next == nullptr && (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)) {
    return Wide(c->content);
  }
  return Wide(AttrValue(attr));
}

// Links child under parent before ref (at the end when ref is null). Unlike
// xmlAddChild this never merges text nodes, so handles stay valid.
void Link(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr ref) {
  // Only the links are written. The child must already be cut from its old siblings and belong to
  // the parent's document, and ref must be a child of parent; insertBefore checks or arranges this
  // before it calls.
  child->parent = parent;
  if (ref == nullptr) {
    child->next = nullptr;
    child->prev = parent->last;
    if (parent->last) parent->last->next = child; else parent->children = child;
    parent->last = child;
  } else {
    child->next = ref;
    child->prev = ref->prev;
    // When ref is the first child it has no predecessor, so the parent's children pointer moves to
    // the new node. The last pointer needs no change, since ref still follows the child.
    if (ref->prev) ref->prev->next = child; else parent->children = child;
    ref->prev = child;
  }
}

void LinkAttr(xmlNodePtr element, xmlNodePtr attr) {
  // Appends at the end, so attributes keep the order in which they were added. Duplicate names are
  // not checked here: setAttributeNode takes out an attribute of the same name first.
  auto* a = reinterpret_cast<xmlAttrPtr>(attr);
  a->parent = element;
  a->next = nullptr;
  a->prev = nullptr;
  if (element->properties == nullptr) {
    element->properties = a;
    return;
  }
  xmlAttrPtr last = element->properties;
  while (last->next) last = last->next;
  last->next = a;
  a->prev = last;
}

// insertBefore asks this with the new child as candidate and the future parent as node. True means
// the parent lies inside the child, or is the child, and linking them would close a cycle.
bool IsAncestorOrSelf(xmlNodePtr candidate, xmlNodePtr node) {
  for (xmlNodePtr p = node; p; p = p->parent) {
    if (p == candidate) return true;
  }
  return false;
}

// The status pointer is optional in the public methods, so results are reported through this null
// check.
void SetHr(HRESULT* hr, HRESULT value) {
  if (hr) *hr = value;
}

// Gives names written with a bound prefix their namespace, drops declarations
// the DOM made itself where the same one is already in scope, and places the
// namespaces of created attributes.
void ReconcileNamespaces(Tree& tree, xmlNodePtr root) {
  // Maps each dropped declaration to the equal one that replaces it. A node is handled before its
  // children, so by the time a descendant is visited the map already holds what its ns pointer may
  // need. Example: a created p:b that declares p as "u", put under an element that also binds p to
  // "u", loses its own declaration and points at the outer one.
  std::unordered_map<xmlNsPtr, xmlNsPtr> replaced;
  std::function<void(xmlNodePtr)> visit = [&](xmlNodePtr node) {
    if (!IsElement(node)) return;
    xmlNsPtr prev = nullptr;
    for (xmlNsPtr d = node->nsDef; d;) {
      // Saved first because dropping d clears its next pointer.
      xmlNsPtr next = d->next;
      // Only declarations the DOM added are candidates; those that were parsed or set through
      // setAttribute stay where they are. The search starts at the parent, as a search from the
      // node itself would find d again.
      if (tree.implicitDecls.count(d) && node->parent && node->parent->type == XML_ELEMENT_NODE) {
        xmlNsPtr found = xmlSearchNs(node->doc, node->parent, d->prefix);
        if (found && xmlStrEqual(found->href, d->href)) {
          if (prev) prev->next = next; else node->nsDef = next;
          d->next = nullptr;
          // Nodes below may still point at d until fix reaches them, so it goes to the tree's list
          // instead of being freed here.
          tree.loose.push_back(d);
          tree.implicitDecls.erase(d);
          replaced[d] = found;
          d = next;
          continue;
        }
      }
      prev = d;
      d = next;
    }
    auto fix = [&](xmlNodePtr n, xmlNsPtr& ns, bool isAttr) {
      if (ns) {
        // The replacement comes before the test for loose namespaces. A dropped declaration is in
        // tree.loose by now, and an attribute using it must first be moved to the one in scope.
        auto it = replaced.find(ns);
        if (it != replaced.end()) ns = it->second;
        // A loose namespace is declared on no element, so writing the attribute out would give a
        // prefix without its declaration. An equal declaration in scope is used if there is one;
        // otherwise this element gets a new one.
        if (isAttr && std::find(tree.loose.begin(), tree.loose.end(), ns) != tree.loose.end()) {
          xmlNsPtr found = xmlSearchNs(node->doc, node, ns->prefix);
          if (found && xmlStrEqual(found->href, ns->href)) {
            ns = found;
          } else {
            xmlNsPtr decl = xmlNewNs(node, ns->href, ns->prefix);
            if (decl) ns = decl;
          }
        }
        return;
      }
      std::string name = reinterpret_cast<const char*>(n->name);
      auto [prefix, local] = SplitQName(name);
      // Names without a prefix are left in no namespace: a default declaration in scope is not
      // applied to them.
      if (prefix.empty() || prefix == "xmlns") return;
      xmlNsPtr found = xmlSearchNs(node->doc, node, X(prefix));
      // A node created as "p:item" without a namespace becomes "item" in p's namespace once p is
      // declared above it. If p is unbound the full name stays, and a later insertion can still
      // resolve it. The qualified name reads the same either way.
      if (found) {
        ns = found;
        xmlNodeSetName(n, X(local));
      }
    };
    fix(node, node->ns, false);
    for (xmlAttrPtr a = node->properties; a; a = a->next) fix(reinterpret_cast<xmlNodePtr>(a), a->ns, true);
    for (xmlNodePtr c = node->children; c; c = c->next) visit(c);
  };
  visit(root);
}

// Declarations a copy got on its root that the original node did not have are
// the DOM's own; they disappear again where the same declaration is in scope.
void MarkCopiedDecls(Tree& tree, xmlNodePtr original, xmlNodePtr copy) {
  if (!IsElement(copy)) return;
  // When libxml2 copies a node it declares on the copy the namespaces the original inherited from
  // its ancestors. Comparing prefix and URI with the original's own list separates the two kinds.
  // xmlStrEqual treats two nulls as equal, so default declarations, whose prefix is null, are
  // matched too.
  for (xmlNsPtr d = copy->nsDef; d; d = d->next) {
    bool own = false;
    if (IsElement(original)) {
      for (xmlNsPtr o = original->nsDef; o; o = o->next) {
        if (xmlStrEqual(o->prefix, d->prefix) && xmlStrEqual(o->href, d->href)) own = true;
      }
    }
    if (!own) tree.implicitDecls.insert(d);
  }
}

xmlNodePtr CopyAttrDetached(Tree& tree, xmlNodePtr attr) {
  std::string name = reinterpret_cast<const char*>(attr->name);
  xmlAttrPtr copy = xmlNewDocProp(tree.doc, X(name), nullptr);
  if (!copy) return nullptr;
  auto* c = reinterpret_cast<xmlNodePtr>(copy);
  SetAttrValue(c, AttrValue(attr));
  // The original's namespace belongs to an element that may be in another tree with its own
  // lifetime, so the copy gets one held by this tree. ReconcileNamespaces ties it to a real
  // declaration once the attribute is placed on an element.
  if (attr->ns) {
    copy->ns = tree.looseNamespace(reinterpret_cast<const char*>(attr->ns->href),
                                   attr->ns->prefix ? reinterpret_cast<const char*>(attr->ns->prefix) : "");
  }
  // The copy has no parent that would own it, so the tree takes it over.
  tree.adoptDetached(c);
  return c;
}

std::string Dump(xmlNodePtr node) {
  xmlBufferPtr buf = xmlBufferCreate();
  if (!buf) return {};
  // Level 0 and format 0 add no indentation, so the text has just the white space the tree holds.
  // The bytes are UTF-8, which Wide expects.
  xmlNodeDump(buf, node->doc, node, 0, 0);
  std::string r(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
  xmlBufferFree(buf);
  return r;
}

std::string EscapeAttr(const std::string& v) {
  std::string r;
  // Going byte by byte is fine for UTF-8, as the bytes of multi-byte characters are all 0x80 or
  // above and match no case. Line breaks and tabs become character references because a parser
  // turns raw ones in an attribute into spaces. A value of a, tab, b is written as a&#x9;b.
  for (char c : v) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      case '\r': r += "&#xD;"; break;
      case '\n': r += "&#xA;"; break;
      case '\t': r += "&#x9;"; break;
      default: r += c;
    }
  }
  return r;
}

using SelectionNamespaces = std::vector<std::pair<std::string, std::string>>;

// The XPath context of this thread's queries. Making a context registers
// every XPath function again, which costs more than most queries; so each
// thread keeps one and points it at the document of each query, registering
// the selection namespaces again only when they differ from the last query's.
// A query made while the thread's context is in use (not expected: no XPath
// callbacks reach the DOM) gets a context of its own.
class ThreadXPathContext {
 public:
  ~ThreadXPathContext() {
    if (context_) xmlXPathFreeContext(context_);
  }

  // The context of one query, set up as a fresh context for `doc` with
  // `namespaces` would be.
  class Use {
   public:
    Use(xmlDocPtr doc, const SelectionNamespaces& namespaces) {
      ThreadXPathContext& mine = Instance();
      // While a query holds the shared context this branch is skipped, and context_ stays null for
      // the fallback below.
      if (!mine.busy_) {
        if (!mine.context_) {
          mine.context_ = xmlXPathNewContext(doc);
          // A new context has no registrations. A list left over from before would compare equal
          // below and leave the prefixes unregistered.
          mine.namespaces_.clear();
        }
        if (mine.context_) {
          mine.busy_ = true;
          owner_ = &mine;
          context_ = mine.context_;
          // Three queries with {a: u}, {a: u} and {b: v} register on the first and third only. The
          // cleanup removes old prefixes, so one that is no longer set cannot resolve in a later
          // query.
          if (mine.namespaces_ != namespaces) {
            xmlXPathRegisteredNsCleanup(context_);
            Register(context_, namespaces);
            mine.namespaces_ = namespaces;
          }
        }
      }
      // Reached when the shared context is busy or could not be made. owner_ stays null here,
      // which tells the destructor to free this context instead of giving it back.
      if (!context_) {
        context_ = xmlXPathNewContext(doc);
        if (context_) Register(context_, namespaces);
      }
      if (context_) {
        // The previous query left its own document and position behind. The value -1 is what a new
        // context holds for size and position, meaning that no evaluation is under way.
        context_->doc = doc;
        context_->node = nullptr;
        context_->contextSize = -1;
        context_->proximityPosition = -1;
      }
    }
    ~Use() {
      if (owner_) {
        owner_->context_->node = nullptr;
        owner_->context_->doc = nullptr;  // kept no longer than the query: the document may go
        // Cleared last, once the shared context no longer points into the tree.
        owner_->busy_ = false;
      } else if (context_) {
        xmlXPathFreeContext(context_);
      }
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    xmlXPathContextPtr context() const { return context_; }

   private:
    ThreadXPathContext* owner_ = nullptr;
    xmlXPathContextPtr context_ = nullptr;
  };

 private:
  static ThreadXPathContext& Instance() {
    thread_local ThreadXPathContext context;
    return context;
  }
  static void Register(xmlXPathContextPtr context, const SelectionNamespaces& namespaces) {
    for (const auto& [prefix, uri] : namespaces) {
      // XPath 1.0 reads an unprefixed name as being in no namespace, so an entry with an empty
      // prefix has nothing to register.
      if (!prefix.empty()) xmlXPathRegisterNs(context, X(prefix), X(uri));
    }
  }

  xmlXPathContextPtr context_ = nullptr;
  SelectionNamespaces namespaces_;  // registered in context_
  bool busy_ = false;
};

}  // namespace

// ---- handle plumbing ----

void* Node::cur() const {
  // A document handle looks up the tree of its DocState on each call, so it follows the state when
  // that gets another tree. A node handle stays with the node it was made for.
  if (docHandle_) return doc_ ? static_cast<void*>(doc_->tree->doc) : nullptr;
  return node_;
}

// Returned by value, so the tree stays alive for as long as the caller holds the result. A
// document handle needs doc_ here; the methods call this only after cur() gave a node, which
// implies it.
std::shared_ptr<Tree> Node::curTree() const { return docHandle_ ? doc_->tree : tree_; }

void* Node::raw() const { return cur(); }

Node Node::wrap(void* p) const {
  xmlNodePtr n = N(p);
  if (n == nullptr) return Node();
  // Only the document node of the current tree becomes a Document. One from a tree that DocState
  // no longer holds stays a plain Node, tied to its own tree; as a Document it would show the
  // newer tree instead.
  if (IsDocNode(n) && doc_ && reinterpret_cast<xmlDocPtr>(n) == doc_->tree->doc) return NodeAccess::MakeDocument(doc_);
  return NodeAccess::Make(doc_, docHandle_ ? doc_->tree : tree_, n);
}

// ---- names and values ----

NodeType Node::nodeType() const {
  xmlNodePtr n = N(cur());
  if (!n) return NodeType::Invalid;
  switch (n->type) {
    case XML_ELEMENT_NODE: return NodeType::Element;
    case XML_ATTRIBUTE_NODE: return NodeType::Attribute;
    case XML_TEXT_NODE: return NodeType::Text;
    case XML_CDATA_SECTION_NODE: return NodeType::CData;
    case XML_ENTITY_REF_NODE: return NodeType::EntityReference;
    case XML_ENTITY_NODE:
    case XML_ENTITY_DECL: return NodeType::Entity;
    case XML_PI_NODE: return NodeType::ProcessingInstruction;
    case XML_COMMENT_NODE: return NodeType::Comment;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return NodeType::Document;
    case XML_DOCUMENT_TYPE_NODE:
    case XML_DTD_NODE: return NodeType::DocumentType;
    case XML_DOCUMENT_FRAG_NODE: return NodeType::DocumentFragment;
    case XML_NOTATION_NODE: return NodeType::Notation;
    default: return NodeType::Invalid;
  }
}

std::wstring Node::nodeName() const {
  xmlNodePtr n = N(cur());
  if (!n) return {};
  switch (n->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE: return nodeNameOf(n);
    case XML_TEXT_NODE: return L"#text";
    case XML_CDATA_SECTION_NODE: return L"#cdata-section";
    case XML_COMMENT_NODE: return L"#comment";
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return L"#document";
    case XML_DOCUMENT_FRAG_NODE: return L"#document-fragment";
    // Covers, for example, a processing instruction, whose target libxml2 stores as its name.
    default: return Wide(n->name);
  }
}

std::wstring Node::baseName() const {
  xmlNodePtr n = N(cur());
  if (!IsElement(n) && !IsAttr(n)) {
    // These two kinds have a name but no prefix, so the name is returned whole. Text, comments and
    // documents give an empty string.
    if (n && (n->type == XML_PI_NODE || n->type == XML_ENTITY_REF_NODE)) return Wide(n->name);
    return {};
  }
  return Wide(LocalName(n));
}

std::wstring Node::prefix() const {
  xmlNodePtr n = N(cur());
  if (!IsElement(n) && !IsAttr(n)) return {};
  return Wide(PrefixOf(n));
}

std::wstring Node::namespaceURI() const {
  xmlNodePtr n = N(cur());
  if (!IsElement(n) && !IsAttr(n)) return {};
  return Wide(NamespaceOf(n));
}

std::optional<std::wstring> Node::nodeValue() const {
  xmlNodePtr n = N(cur());
  if (!n) return std::nullopt;
  switch (n->type) {
    case XML_ATTRIBUTE_NODE: return AttrValueWide(n);
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: return Wide(n->content);
    // No value differs from an empty one: an element gives nullopt, while an empty comment gives
    // "".
    default: return std::nullopt;
  }
}

HRESULT Node::setNodeValue(std::wstring_view value) {
  xmlNodePtr n = N(cur());
  if (!n) return XML_E_NULL_NODE;
  switch (n->type) {
    case XML_ATTRIBUTE_NODE: SetAttrValue(n, Utf8(value)); return S_OK;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    // The UTF-8 temporary lives to the end of the statement, which suffices because libxml2 copies
    // the content. Elements are refused below; their content is replaced through setText.
    case XML_PI_NODE: xmlNodeSetContent(n, X(Utf8(value))); return S_OK;
    default: return XML_E_WRONG_NODE_TYPE;
  }
}

std::wstring Node::text() const {
  xmlNodePtr n = N(cur());
  if (!n) return {};
  // Joins the text of all descendants in document order: an element holding "x" and a child with
  // "y" gives "xy". The string is a copy that must be freed.
  xmlChar* c = xmlNodeGetContent(n);
  std::wstring r = Wide(c);
  xmlFree(c);
  return r;
}

HRESULT Node::setText(std::wstring_view text) {
  xmlNodePtr n = N(cur());
  if (!n) return XML_E_NULL_NODE;
  if (IsElement(n)) {
    auto tree = curTree();
    // Unlinking the first child makes its successor the first, so the loop ends when none are
    // left. The children go to the tree and are not freed, so handles to them keep working.
    while (xmlNodePtr c = n->children) {
      xmlUnlinkNode(c);
      tree->adoptDetached(c);
    }
    // Empty text adds no node, so the element ends up without children and hasChildNodes() is
    // false.
    if (!text.empty()) {
      xmlNodePtr t = xmlNewDocText(n->doc, X(Utf8(text)));
      if (!t) return E_OUTOFMEMORY;
      Link(n, t, nullptr);
    }
    return S_OK;
  }
  return setNodeValue(text);
}

std::wstring Node::xml() const {
  xmlNodePtr n = N(cur());
  if (!n) return {};
  if (IsDocNode(n)) {
    auto tree = curTree();
    auto* d = reinterpret_cast<xmlDocPtr>(n);
    std::string out;
    if (tree->hasDeclaration) {
      out = "<?xml version=\"";
      out += d->version ? reinterpret_cast<const char*>(d->version) : "1.0";
      out += "\"";
      // libxml2 uses negative values when the source gave no standalone setting; then neither line
      // applies and the attribute is left out. No encoding is written, as the result is wide text
      // and not bytes.
      if (d->standalone == 1) out += " standalone=\"yes\"";
      if (d->standalone == 0) out += " standalone=\"no\"";
      out += "?>\r\n";
    }
    // Each top-level node, the root element as well as comments beside it, ends with its own line
    // break.
    for (xmlNodePtr c = n->children; c; c = c->next) out += Dump(c) + "\r\n";
    return Wide(out);
  }
  if (IsAttr(n)) return Wide(QualifiedName(n) + "=\"" + EscapeAttr(AttrValue(n)) + "\"");
  // Applies to elements below another element, which may use prefixes declared further up. With p
  // bound to "u" on the parent, a child p:b is written with its own xmlns:p="u". A root element or
  // a detached one has no element above it and is dumped as it is.
  if (IsElement(n) && n->parent && n->parent->type == XML_ELEMENT_NODE) {
    // A copy without parent carries the declarations it needs from above.
    xmlNodePtr copy = xmlDocCopyNode(n, n->doc, 1);
    if (!copy) return {};
    std::string out = Dump(copy);
    // The copy was never linked or given to the tree, so it is freed here.
    xmlFreeNode(copy);
    return Wide(out);
  }
  return Wide(Dump(n));
}

// ---- navigation ----

Node Node::parentNode() const {
  xmlNodePtr n = N(cur());
  // In libxml2 an attribute's parent is its element, but in the DOM an attribute is no child of
  // it, so the result is empty.
  if (!n || IsAttr(n) || IsDocNode(n)) return Node();
  return wrap(n->parent);
}

Node Node::firstChild() const {
  xmlNodePtr n = N(cur());
  if (!n || IsAttr(n)) return Node();
  return wrap(n->children);
}

Node Node::lastChild() const {
  xmlNodePtr n = N(cur());
  if (!n || IsAttr(n)) return Node();
  return wrap(n->last);
}

Node Node::nextSibling() const {
  xmlNodePtr n = N(cur());
  // An attribute's next pointer leads to the next attribute of the element; without this check
  // attributes would appear as siblings.
  if (!n || IsAttr(n) || IsDocNode(n)) return Node();
  return wrap(n->next);
}

Node Node::previousSibling() const {
  xmlNodePtr n = N(cur());
  if (!n || IsAttr(n) || IsDocNode(n)) return Node();
  return wrap(n->prev);
}

NodeList Node::childNodes() const {
  xmlNodePtr n = N(cur());
  // The list is a snapshot: nodes added or removed later do not change it, unlike a live DOM list.
  std::vector<Node> out;
  if (n && !IsAttr(n)) {
    std::size_t count = 0;
    for (xmlNodePtr c = n->children; c; c = c->next) ++count;
    out.reserve(count);
    for (xmlNodePtr c = n->children; c; c = c->next) out.push_back(wrap(c));
  }
  return NodeList(std::move(out));
}

bool Node::hasChildNodes() const {
  xmlNodePtr n = N(cur());
  return n && !IsAttr(n) && n->children != nullptr;
}

Document Node::ownerDocument() const {
  // A handle without a document gives a new empty one, and a different one on each call.
  if (!doc_) return NodeAccess::MakeDocument(std::make_shared<DocState>());
  return NodeAccess::MakeDocument(doc_);
}

// ---- attributes ----

NodeList Node::attributes() const {
  xmlNodePtr n = N(cur());
  std::vector<Node> out;
  if (IsElement(n)) {
    // Namespace declarations are kept in nsDef, not among the properties, so an xmlns attribute is
    // not listed here, and getAttribute does not find it either.
    for (xmlAttrPtr a = n->properties; a; a = a->next) out.push_back(wrap(a));
  }
  return NodeList(std::move(out));
}

Node Node::getAttributeNode(std::wstring_view qualifiedName) const {
  return wrap(FindAttr(N(cur()), qualifiedName));
}

std::optional<std::wstring> Node::getAttribute(std::wstring_view qualifiedName) const {
  xmlNodePtr a = FindAttr(N(cur()), qualifiedName);
  // A missing attribute gives nullopt, an attribute with an empty value "".
  if (!a) return std::nullopt;
  return AttrValueWide(a);
}

AttributeSet Node::attributeSet() const {
  AttributeSet set;
  xmlNodePtr n = N(cur());
  if (!IsElement(n)) return set;
  std::size_t count = 0;
  for (xmlAttrPtr a = n->properties; a; a = a->next) ++count;
  set.spans_.reserve(count);
  set.text_.reserve(count * 24);
  // Names and values go one after another into a single buffer, and a span stores offsets, since
  // pointers would break when the buffer grows. The offset is taken before appending. For id="7"
  // name="x" the buffer is "id7namex": name at 0 length 2, value at 2 length 1, then name at 3
  // length 4, value at 7 length 1.
  auto append = [&set](std::string_view text, std::uint32_t* at, std::uint32_t* length) {
    *at = static_cast<std::uint32_t>(set.text_.size());
    *length = static_cast<std::uint32_t>(text.size());
    set.text_.append(text);
  };
  auto view = [](const xmlChar* text) {
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
  };
  for (xmlAttrPtr a = n->properties; a; a = a->next) {
    auto* attr = reinterpret_cast<xmlNodePtr>(a);
    AttributeSet::Span span{};
    if (attr->ns && attr->ns->prefix) append(QualifiedName(attr), &span.name, &span.nameLength);
    else append(view(attr->name), &span.name, &span.nameLength);
    // Only names are checked, not values. One byte beyond ASCII in any name makes find() run its
    // second, converting pass.
    for (std::uint32_t k = 0; k < span.nameLength; ++k) {
      if (static_cast<unsigned char>(set.text_[span.name + k]) >= 0x80) set.asciiNames_ = false;
    }
    xmlNodePtr c = attr->children;
    if (c != nullptr && c->next == nullptr && (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)) {
      append(view(c->content), &span.value, &span.valueLength);
    } else {
      append(AttrValue(attr), &span.value, &span.valueLength);
    }
    set.spans_.push_back(span);
  }
  return set;
}

std::wstring AttributeSet::name(std::size_t i) const {
  // i must be below the number of attributes collected: spans_ is indexed without a check.
  return Wide(std::string_view(text_).substr(spans_[i].name, spans_[i].nameLength));
}

std::wstring AttributeSet::value(std::size_t i) const {
  return Wide(std::string_view(text_).substr(spans_[i].value, spans_[i].valueLength));
}

std::size_t AttributeSet::find(std::wstring_view qualifiedName) const {
  // Compared in UTF-8, as getAttribute does. An ASCII name is its own UTF-8
  // form: it is compared byte by byte without converting it; a name with other
  // characters can only match a name that has bytes beyond ASCII.
  const char* text = text_.data();
  for (std::size_t i = 0; i < spans_.size(); ++i) {
    const Span& span = spans_[i];
    // ASCII has one byte per character, so unequal lengths rule a match out. L"é" is one character
    // but two bytes in UTF-8, and is left to the second pass.
    if (span.nameLength != qualifiedName.size()) continue;
    const char* name = text + span.name;
    std::size_t k = 0;
    while (k < qualifiedName.size() && static_cast<unsigned char>(name[k]) < 0x80 &&
           static_cast<wchar_t>(name[k]) == qualifiedName[k]) {
      ++k;
    }
    if (k == qualifiedName.size()) return i;
  }
  if (asciiNames_) return npos;
  const std::string converted = Utf8(qualifiedName);
  for (std::size_t i = 0; i < spans_.size(); ++i) {
    if (std::string_view(text + spans_[i].name, spans_[i].nameLength) == converted) return i;
  }
  return npos;
}

std::optional<std::wstring> AttributeSet::get(std::wstring_view qualifiedName) const {
  const std::size_t i = find(qualifiedName);
  if (i == npos) return std::nullopt;
  return value(i);
}

HRESULT Node::setAttribute(std::wstring_view qualifiedName, std::wstring_view value) {
  xmlNodePtr n = N(cur());
  if (!n) return XML_E_NULL_NODE;
  if (!IsElement(n)) return XML_E_WRONG_NODE_TYPE;
  std::string qname = Utf8(qualifiedName);
  std::string v = Utf8(value);
  // The second argument 0 allows no surrounding blanks. Names such as "1a" or "a:" are refused
  // before the element is touched.
  if (qname.empty() || xmlValidateQName(X(qname), 0) != 0) return E_INVALIDARG;
  if (xmlNodePtr a = FindAttr(n, qname)) {
    SetAttrValue(a, v);
    return S_OK;
  }
  auto [prefix, local] = SplitQName(qname);
  if (qname == "xmlns" || prefix == "xmlns") {
    // A namespace declaration: declared on the element unless it already has one.
    const xmlChar* p = prefix.empty() ? nullptr : X(local);
    for (xmlNsPtr d = n->nsDef; d; d = d->next) {
      // Nodes refer to the declaration itself, so another URI would move all of them to a
      // different namespace. Repeating the same URI succeeds without a change; a different one
      // fails.
      if (xmlStrEqual(d->prefix, p)) return xmlStrEqual(d->href, X(v)) ? S_OK : E_FAIL;
    }
    return xmlNewNs(n, X(v), p) ? S_OK : E_FAIL;
  }
  xmlAttrPtr created = nullptr;
  // If the prefix is not declared in scope, the attribute is stored under its full name without a
  // namespace. Lookup by qualified name still finds it, and ReconcileNamespaces can bind it later.
  xmlNsPtr ns = prefix.empty() ? nullptr : xmlSearchNs(n->doc, n, X(prefix));
  if (ns) created = xmlNewNsProp(n, ns, X(local), nullptr);
  else created = xmlNewProp(n, X(qname), nullptr);
  if (!created) return E_OUTOFMEMORY;
  // Created without a value first, so that the text goes through SetAttrValue and an "&" in it
  // stays a plain character.
  SetAttrValue(reinterpret_cast<xmlNodePtr>(created), v);
  return S_OK;
}

HRESULT Node::setAttributeNode(const Node& attribute, Node* replaced) {
  // Cleared before any check, so a failed call leaves the caller with an empty handle and not an
  // old one.
  if (replaced) *replaced = Node();
  xmlNodePtr n = N(cur());
  xmlNodePtr a = N(attribute.cur());
  if (!n || !a) return XML_E_NULL_NODE;
  if (!IsElement(n) || !IsAttr(a)) return XML_E_WRONG_NODE_TYPE;
  auto tree = curTree();
  // An attribute of another document is copied and the original stays where it is. The caller's
  // handle keeps pointing at the original, not at the copy that is linked here.
  if (a->doc != n->doc) {
    a = CopyAttrDetached(*tree, a);
    if (!a) return E_OUTOFMEMORY;
  } else if (a->parent != nullptr) {
    return a->parent == n ? S_OK : XML_E_HIERARCHY;  // in use by another element
  }
  // An element must not hold two attributes of one name. The old one moves to the tree's detached
  // nodes, so the handle in replaced remains usable.
  if (xmlNodePtr old = FindAttr(n, QualifiedName(a))) {
    xmlUnlinkNode(old);
    tree->adoptDetached(old);
    if (replaced) *replaced = wrap(old);
  }
  LinkAttr(n, a);
  tree->attached(a);
  // Must follow LinkAttr: it walks the element's attributes, and would miss one that is not linked
  // yet.
  ReconcileNamespaces(*tree, n);
  return S_OK;
}

HRESULT Node::removeAttribute(std::wstring_view qualifiedName) {
  xmlNodePtr n = N(cur());
  if (!n) return XML_E_NULL_NODE;
  if (!IsElement(n)) return XML_E_WRONG_NODE_TYPE;
  xmlNodePtr a = FindAttr(n, qualifiedName);
  // S_FALSE is a success code, so FAILED() does not catch a missing attribute.
  if (!a) return S_FALSE;
  xmlUnlinkNode(a);
  curTree()->adoptDetached(a);
  return S_OK;
}

// ---- search ----

NodeList Node::getElementsByTagName(std::wstring_view qualifiedName) const {
  xmlNodePtr n = N(cur());
  std::vector<Node> out;
  if (!n || IsAttr(n)) return NodeList();
  std::string name = Utf8(qualifiedName);
  bool all = name == "*";
  std::function<void(xmlNodePtr)> walk = [&](xmlNodePtr parent) {
    // Elements are added before their descendants, which gives document order; the starting node
    // itself is not part of the result. Names are compared with their prefix, so "b" does not
    // match p:b.
    for (xmlNodePtr c = parent->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      if (all || HasQualifiedName(c, name)) out.push_back(wrap(c));
      walk(c);
    }
  };
  walk(n);
  return NodeList(std::move(out));
}

bool Node::hasDescendantElement(const std::vector<std::wstring>& qualifiedNames) const {
  xmlNodePtr n = N(cur());
  if (!n || IsAttr(n) || qualifiedNames.empty()) return false;
  std::vector<std::string> names;
  names.reserve(qualifiedNames.size());
  for (const std::wstring& name : qualifiedNames) names.push_back(Utf8(name));
  // Depth first without recursion: down to the first child, else on to the
  // next sibling of the nearest ancestor below n that has one.
  for (xmlNodePtr c = n->children; c != nullptr;) {
    if (c->type == XML_ELEMENT_NODE) {
      for (const std::string& name : names) {
        if (HasQualifiedName(c, name)) return true;
      }
      if (c->children != nullptr) {
        c = c->children;
        continue;
      }
    }
    // Climbs until a node with a next sibling is found. With n holding a and c, and a holding b:
    // after b the loop climbs to a, whose next sibling is c; after c it climbs to n and ends.
    // Stopping at n keeps the search from leaving the subtree.
    while (c != nullptr && c->next == nullptr) {
      c = c->parent;
      if (c == n) return false;
    }
    if (c != nullptr) c = c->next;
  }
  return false;
}

NodeList Node::selectNodes(std::wstring_view xpath, HRESULT* hr) const {
  xmlNodePtr n = N(cur());
  if (!n) {
    SetHr(hr, XML_E_NULL_NODE);
    return NodeList();
  }
  // Lives through the evaluation, so libxml2's message is caught and can go into the log line
  // below.
  ErrorCollector errors;
  xmlDocPtr target = n->doc ? n->doc : reinterpret_cast<xmlDocPtr>(n);
  static const SelectionNamespaces kNoNamespaces;
  ThreadXPathContext::Use use(target, doc_ ? doc_->selectionNamespaces : kNoNamespaces);
  xmlXPathContextPtr ctx = use.context();
  if (!ctx) {
    SetHr(hr, E_OUTOFMEMORY);
    return NodeList();
  }
  // Relative paths start at this node, while a path beginning with "/" starts at the document.
  ctx->node = n;
  std::string expr = Utf8(xpath);
  xmlXPathObjectPtr result = xmlXPathEvalExpression(X(expr), ctx);
  std::vector<Node> out;
  HRESULT status = S_OK;
  // An expression such as count(//a) evaluates without error but gives a number, which cannot
  // become a list of nodes, so it is reported like a syntax error. A query that matches nothing is
  // a success with an empty list.
  if (!result || result->type != XPATH_NODESET) {
    status = XML_E_XPATH;
    PLATFORM_LOG_DEBUG("XPath \"" << expr << "\" failed: " << (errors.hasError() ? errors.message() : "not a node set"));
  } else if (result->nodesetval) {
    for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
      xmlNodePtr m = result->nodesetval->nodeTab[i];
      // Namespace nodes are xmlNs records and not xmlNode, and libxml2 frees them with the result.
      // A handle to one would dangle.
      if (m && m->type != XML_NAMESPACE_DECL) out.push_back(wrap(m));
    }
  }
  // Frees the result and its set; the nodes in it belong to the tree and remain.
  if (result) xmlXPathFreeObject(result);
  SetHr(hr, status);
  return NodeList(std::move(out));
}

Node Node::selectSingleNode(std::wstring_view xpath, HRESULT* hr) const {
  HRESULT status = S_OK;
  // Evaluates the whole query and takes the first node. No match gives S_FALSE and an empty
  // handle, while a failed query keeps its error code.
  NodeList list = selectNodes(xpath, &status);
  if (FAILED(status)) {
    SetHr(hr, status);
    return Node();
  }
  SetHr(hr, list.empty() ? S_FALSE : S_OK);
  return list.item(0);
}

// ---- tree changes ----

Node Node::insertBefore(const Node& newChild, const Node& refChild, HRESULT* hr) {
  xmlNodePtr parent = N(cur());
  xmlNodePtr child = N(newChild.cur());
  // An empty refChild gives null here, which Link takes as "append at the end".
  xmlNodePtr ref = N(refChild.cur());
  if (!parent || !child) {
    SetHr(hr, XML_E_NULL_NODE);
    return Node();
  }
  if (!CanHoldChildren(parent)) {
    SetHr(hr, XML_E_WRONG_NODE_TYPE);
    return Node();
  }
  // Attributes are placed with setAttributeNode. A fragment is refused as a whole; its children
  // are not moved one by one.
  if (IsAttr(child) || IsDocNode(child) || child->type == XML_DOCUMENT_FRAG_NODE) {
    SetHr(hr, XML_E_HIERARCHY);
    return Node();
  }
  if (ref && ref->parent != parent) {
    SetHr(hr, E_INVALIDARG);
    return Node();
  }
  auto tree = curTree();
  xmlDocPtr doc = IsDocNode(parent) ? reinterpret_cast<xmlDocPtr>(parent) : parent->doc;
  // A node of another document is copied with its subtree and the original stays in its place. The
  // caller must go on with the returned handle, as newChild still refers to the original.
  if (child->doc != doc) {
    xmlNodePtr copy = xmlDocCopyNode(child, doc, 1);
    if (!copy) {
      SetHr(hr, E_OUTOFMEMORY);
      return Node();
    }
    MarkCopiedDecls(*tree, child, copy);
    // Done before the remaining checks: if one of them refuses the copy, the tree still owns it.
    // attached() takes it off that list once it is linked.
    tree->adoptDetached(copy);
    child = copy;
  } else if (IsAncestorOrSelf(child, parent)) {
    SetHr(hr, XML_E_HIERARCHY);
    return Node();
  }
  // Inserting a node before itself changes nothing. Going on would unlink it and then use its
  // cleared links as the position.
  if (child == ref) {
    SetHr(hr, S_OK);
    return wrap(child);
  }
  if (IsDocNode(parent)) {
    if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE ||
        child->type == XML_ENTITY_REF_NODE) {
      SetHr(hr, XML_E_HIERARCHY);
      return Node();
    }
    if (child->type == XML_ELEMENT_NODE) {
      xmlNodePtr root = xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(parent));
      // A document holds one root element. The second condition lets the present root be moved,
      // for example in front of a comment.
      if (root && root != child) {
        SetHr(hr, XML_E_HIERARCHY);
        return Node();
      }
    }
  }
  // All checks are done by now, so a refused call leaves the child in its old place.
  if (child->parent) {
    xmlUnlinkNode(child);
  }
  // Linked first, since the namespace search climbs the parent chain and must see the new
  // ancestors.
  Link(parent, child, ref);
  tree->attached(child);
  if (IsElement(child)) ReconcileNamespaces(*tree, child);
  SetHr(hr, S_OK);
  return wrap(child);
}

Node Node::appendChild(const Node& newChild, HRESULT* hr) { return insertBefore(newChild, Node(), hr); }

Node Node::removeChild(const Node& oldChild, HRESULT* hr) {
  xmlNodePtr parent = N(cur());
  xmlNodePtr child = N(oldChild.cur());
  if (!parent || !child) {
    SetHr(hr, XML_E_NULL_NODE);
    return Node();
  }
  // An attribute also has the element as its parent and would pass the first test; removeAttribute
  // is the way to take one out.
  if (child->parent != parent || IsAttr(child)) {
    SetHr(hr, E_INVALIDARG);
    return Node();
  }
  xmlUnlinkNode(child);
  // The removed subtree stays owned by the tree, so the returned handle is valid and the node can
  // be inserted again.
  curTree()->adoptDetached(child);
  SetHr(hr, S_OK);
  return wrap(child);
}

Node Node::replaceChild(const Node& newChild, const Node& oldChild, HRESULT* hr) {
  xmlNodePtr parent = N(cur());
  xmlNodePtr oldNode = N(oldChild.cur());
  xmlNodePtr newNode = N(newChild.cur());
  if (!parent || !oldNode || !newNode) {
    SetHr(hr, XML_E_NULL_NODE);
    return Node();
  }
  if (oldNode->parent != parent || IsAttr(oldNode)) {
    SetHr(hr, E_INVALIDARG);
    return Node();
  }
  if (oldNode == newNode) {
    SetHr(hr, S_OK);
    return oldChild;
  }
  // The old root element may be replaced by another element.
  bool swapRoot = IsDocNode(parent) && IsElement(oldNode) && IsElement(newNode);
  // insertBefore refuses a second root element, so here the old root has to leave before the new
  // one goes in. Its next sibling is noted first because unlinking clears it, and it then marks
  // the place; null means the end.
  if (swapRoot) {
    xmlNodePtr next = oldNode->next;
    xmlUnlinkNode(oldNode);
    curTree()->adoptDetached(oldNode);
    HRESULT status = S_OK;
    Node placed = insertBefore(newChild, wrap(next), &status);
    if (FAILED(status)) {  // put the old root back
      // A refused insertion has not changed the document's children, so next still marks the old
      // place.
      Link(parent, oldNode, next);
      curTree()->attached(oldNode);
      SetHr(hr, status);
      return Node();
    }
    SetHr(hr, S_OK);
    return wrap(oldNode);
  }
  HRESULT status = S_OK;
  // The old node stays in place as the position mark until the new one is in. If the insertion
  // fails, nothing has been removed.
  insertBefore(newChild, oldChild, &status);
  if (FAILED(status)) {
    SetHr(hr, status);
    return Node();
  }
  xmlUnlinkNode(oldNode);
  curTree()->adoptDetached(oldNode);
  SetHr(hr, S_OK);
  return wrap(oldNode);
}

Node Node::cloneNode(bool deep) const {
  xmlNodePtr n = N(cur());
  if (!n || IsDocNode(n)) return Node();
  auto tree = curTree();
  if (IsAttr(n)) return wrap(CopyAttrDetached(*tree, n));
  // Mode 1 copies the whole subtree; mode 2 copies the node with its attributes and namespaces but
  // without children.
  xmlNodePtr copy = xmlDocCopyNode(n, n->doc, deep ? 1 : 2);
  if (!copy) return Node();
  // A type set through setDataType is stored under the node's address, so the copy does not take
  // it over.
  MarkCopiedDecls(*tree, n, copy);
  tree->adoptDetached(copy);
  return wrap(copy);
}

// ---- typed values ----

std::optional<std::wstring> Node::dataType() const {
  xmlNodePtr n = N(cur());
  if (!IsElement(n) && !IsAttr(n)) return std::nullopt;
  auto tree = curTree();
  // The first source that has a type wins: one set on this node, then the element's own dt:dt
  // attribute, then the document's schemas.
  auto it = tree->dataTypes.find(n);
  if (it != tree->dataTypes.end()) return it->second;
  if (IsElement(n)) {
    // Looked up by namespace URI, so the prefix used in the document does not matter. The value is
    // a copy that must be freed.
    xmlChar* dt = xmlGetNsProp(n, reinterpret_cast<const xmlChar*>("dt"), reinterpret_cast<const xmlChar*>(kDatatypesNs));
    if (dt) {
      std::wstring t = Wide(dt);
      xmlFree(dt);
      return t;
    }
  }
  if (!doc_ || !doc_->schemas) return std::nullopt;
  if (IsAttr(n)) {
    // The owning element goes into the lookup along with the attribute's name. A detached
    // attribute has no owner, and empty strings are passed for it.
    xmlNodePtr owner = n->parent;
    std::wstring ownerNs = owner ? Wide(NamespaceOf(owner)) : L"";
    std::wstring ownerLocal = owner ? Wide(LocalName(owner)) : L"";
    return doc_->schemas->attributeType(Wide(NamespaceOf(n)), Wide(LocalName(n)), ownerNs, ownerLocal);
  }
  return doc_->schemas->elementType(Wide(NamespaceOf(n)), Wide(LocalName(n)));
}

HRESULT Node::setDataType(std::wstring_view typeName) {
  xmlNodePtr n = N(cur());
  if (!n) return XML_E_NULL_NODE;
  if (!IsElement(n) && !IsAttr(n)) return XML_E_WRONG_NODE_TYPE;
  auto tree = curTree();
  if (typeName.empty()) {
    // Removes only the type set here; dataType() then falls back to dt:dt or the schemas.
    tree->dataTypes.erase(n);
    return S_OK;
  }
  if (!IsKnownDataType(typeName)) return E_INVALIDARG;
  tree->dataTypes[n] = std::wstring(typeName);
  return S_OK;
}

HRESULT Node::getTypedValue(com::Variant* out) const {
  if (!out) return E_POINTER;
  xmlNodePtr n = N(cur());
  if (!n) return XML_E_NULL_NODE;
  std::wstring text = this->text();
  auto type = dataType();
  // Without a type the text is returned as a string. This covers text nodes and comments too, for
  // which dataType() gives nothing.
  if (!type || (!IsElement(n) && !IsAttr(n))) {
    *out = com::Variant::Str(text);
    return S_OK;
  }
  return TextToTyped(*type, text, out);
}

HRESULT Node::putTypedValue(const VARIANT& value) {
  xmlNodePtr n = N(cur());
  if (!n) return XML_E_NULL_NODE;
  auto type = dataType();
  std::wstring text;
  // Converted before the node is touched, so a value that does not fit the type leaves the old
  // content in place. A node without a type takes the value as a string.
  HRESULT hr = TypedToText(type ? *type : L"string", value, &text);
  if (FAILED(hr)) return hr;
  return setText(text);
}

// ---- NodeList ----

Node NodeList::item(long index) const {
  // An index outside the list gives an empty handle; selectSingleNode relies on this when nothing
  // matched.
  if (index < 0 || index >= length()) return Node();
  return nodes_[static_cast<std::size_t>(index)];
}

Node NodeList::getNamedItem(std::wstring_view qualifiedName) const {
  // Compares qualified names one by one and returns the first match, so of several nodes with one
  // name only the first can be reached this way.
  for (const Node& n : nodes_) {
    if (n.nodeName() == qualifiedName) return n;
  }
  return Node();
}

}  // namespace xml
