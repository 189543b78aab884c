// Tree ownership and the name/text helpers shared by the DOM's files.
#include <algorithm>

#include "platform/log.h"
#include "platform/xml/dom_internal.h"
#include "platform/xml/libxml_env.h"

namespace xml::detail {

Tree::Tree() {
  EnsureLibxml();
  doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
}

Tree::Tree(xmlDocPtr adopted, bool declaration) : doc(adopted), hasDeclaration(declaration) {}

// Frees in dependency order: detached nodes, then the loose namespaces those nodes may point to,
// and the document last.
Tree::~Tree() {
  // Detached subtrees first: their names may live in the document's dictionary.
  for (xmlNodePtr n : detached) {
    // A node that has a parent again is freed along with that parent; freeing it here too would
    // free it twice.
    if (n->parent != nullptr) continue;
    // libxml2 attributes are a different struct from xmlNode and need their own free function.
    if (n->type == XML_ATTRIBUTE_NODE) xmlFreeProp(reinterpret_cast<xmlAttrPtr>(n));
    else xmlFreeNode(n);
  }
  for (xmlNsPtr ns : loose) xmlFreeNs(ns);
  if (doc) xmlFreeDoc(doc);
}

void Tree::adoptDetached(xmlNodePtr node) {
  if (node) detached.insert(node);
}

// Counterpart of adoptDetached, for a node that has been linked back into a tree.
void Tree::attached(xmlNodePtr node) { detached.erase(node); }

xmlNsPtr Tree::looseNamespace(std::string_view href, std::string_view prefix) {
  std::string h(href), p(prefix);
  // Created on no node, so neither xmlFreeNode nor xmlFreeDoc would reach it; the loose list owns
  // it. An empty prefix becomes null, libxml2's form of a default namespace.
  xmlNsPtr ns = xmlNewNs(nullptr, X(h), p.empty() ? nullptr : X(p));
  if (ns) loose.push_back(ns);
  return ns;
}

std::string Utf8(std::wstring_view text) { return platform::Narrow(text); }
std::wstring Wide(const xmlChar* text) {
  return text ? platform::Widen(reinterpret_cast<const char*>(text)) : std::wstring();
}
std::wstring Wide(std::string_view text) { return platform::Widen(text); }

std::string QualifiedName(xmlNodePtr node) {
  std::string name = node->name ? reinterpret_cast<const char*>(node->name) : "";
  if (node->ns && node->ns->prefix) return std::string(reinterpret_cast<const char*>(node->ns->prefix)) + ":" + name;
  return name;
}

// Without a namespace pointer the stored name may still hold a prefix: "a:b" yields "b" here, and
// PrefixOf yields "a" for the same node.
std::string LocalName(xmlNodePtr node) {
  std::string name = node->name ? reinterpret_cast<const char*>(node->name) : "";
  if (node->ns) return name;
  auto colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

std::string PrefixOf(xmlNodePtr node) {
  if (node->ns) return node->ns->prefix ? reinterpret_cast<const char*>(node->ns->prefix) : "";
  std::string name = node->name ? reinterpret_cast<const char*>(node->name) : "";
  auto colon = name.find(':');
  return colon == std::string::npos ? "" : name.substr(0, colon);
}

std::string NamespaceOf(xmlNodePtr node) {
  return node->ns && node->ns->href ? reinterpret_cast<const char*>(node->ns->href) : "";
}

}  // namespace xml::detail
