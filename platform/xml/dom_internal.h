// Internal state of the DOM (shared by the DOM's .cpp files only).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <libxml/tree.h>

#include "platform/xml/dom.h"

namespace xml::detail {

// The namespace of the typed-value attribute "dt:dt" and of schema data types.
inline constexpr const char* kDatatypesNs = "urn:schemas-microsoft-com:datatypes";

// One libxml2 tree. Nodes created for it or removed from it stay here until the
// tree dies, so that handles to them never dangle.
struct Tree {
  Tree();
  explicit Tree(xmlDocPtr adopted, bool declaration);
  ~Tree();
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  void adoptDetached(xmlNodePtr node);  // node (or xmlAttr) now has no parent
  void attached(xmlNodePtr node);       // node got a parent
  xmlNsPtr looseNamespace(std::string_view href, std::string_view prefix);

  xmlDocPtr doc = nullptr;
  bool hasDeclaration = false;
  std::unordered_set<xmlNodePtr> detached;
  std::vector<xmlNsPtr> loose;                    // namespaces of created attributes not yet placed
  std::unordered_set<xmlNsPtr> implicitDecls;     // declarations the DOM made for createNode
  std::unordered_map<const void*, std::wstring> dataTypes;  // set with setDataType
};

struct DocState {
  std::shared_ptr<Tree> tree = std::make_shared<Tree>();
  ParseError error;
  std::wstring selectionNamespacesText;
  std::vector<std::pair<std::string, std::string>> selectionNamespaces;  // prefix, uri (UTF-8)
  std::wstring selectionLanguage = L"XPath";
  std::shared_ptr<SchemaCache> schemas;
  bool validateOnParse = true;
  bool preserveWhiteSpace = false;
};

// Access to Node internals for the DOM's code.
struct NodeAccess {
  static Node Make(const std::shared_ptr<DocState>& doc, const std::shared_ptr<Tree>& tree, xmlNodePtr node) {
    if (node == nullptr) return Node();
    return Node(doc, tree, node);
  }
  static Document MakeDocument(std::shared_ptr<DocState> doc) { return Document(std::move(doc)); }
  static const std::shared_ptr<DocState>& Doc(const Node& n) { return n.doc_; }
};

std::string Utf8(std::wstring_view text);
std::wstring Wide(const xmlChar* text);
std::wstring Wide(std::string_view text);
inline const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// Qualified name as written / local part / prefix of an element or attribute.
std::string QualifiedName(xmlNodePtr node);

// s (NUL-terminated; null reads as "") equals text exactly. A NUL in text never
// matches: s ends at its first NUL.
inline bool SameText(const xmlChar* s, std::string_view text) {
  if (s == nullptr) return text.empty();
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    if (s[i] == 0 || static_cast<char>(s[i]) != text[i]) return false;
  }
  return s[i] == 0;
}

// True when QualifiedName(node) == qname, without building the name.
inline bool HasQualifiedName(xmlNodePtr node, std::string_view qname) {
  if (node->ns && node->ns->prefix) {
    // prefix ":" name; the prefix has no colon, so it ends at the first one.
    auto colon = qname.find(':');
    if (colon == std::string_view::npos) return false;
    return SameText(node->ns->prefix, qname.substr(0, colon)) && SameText(node->name, qname.substr(colon + 1));
  }
  return SameText(node->name, qname);
}
std::string LocalName(xmlNodePtr node);
std::string PrefixOf(xmlNodePtr node);
std::string NamespaceOf(xmlNodePtr node);

// Validation of a tree against a schema cache (schema_cache.cpp).
// Fills *error and returns its code (S_OK when valid).
HRESULT ValidateTree(SchemaCache& cache, xmlDocPtr doc, ParseError* error);
// A number that differs for every content a schema cache has had (any cache
// of the process): equal numbers mean the same schemas.
std::uint64_t SchemaCacheVersion(const SchemaCache& cache);
// Lets go of the trees kept for texts loaded under the schemas numbered
// `schemasVersion` (document.cpp): no cache has that content any more.
void ForgetLoadedTexts(std::uint64_t schemasVersion);
// How many trees of texts loaded before are kept: at most kMaxLoadedTextsKept.
std::size_t LoadedTextsKept();
inline constexpr std::size_t kMaxLoadedTextsKept = 64;

// Typed values (typed_value.cpp).
bool IsKnownDataType(std::wstring_view type);
HRESULT TextToTyped(std::wstring_view type, std::wstring_view text, com::Variant* out);
HRESULT TypedToText(std::wstring_view type, const VARIANT& value, std::wstring* out);

}  // namespace xml::detail
