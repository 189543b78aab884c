// Schema collection: XSD files by namespace, validation with libxml2 and the
// data types the schemas declare for attributes and elements.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <unordered_map>

#include <libxml/parser.h>
#include <libxml/schemasInternals.h>
#include <libxml/uri.h>
#include <libxml/xmlschemas.h>

#include "platform/log.h"
#include "platform/xml/dom_internal.h"
#include "platform/xml/libxml_env.h"

namespace xml {
using namespace detail;

namespace {

constexpr const char* kXsdNs = "http://www.w3.org/2001/XMLSchema";

// Folds a libxml2 error number into the low twelve bits under XML_E_VALIDATION_BASE. Zero is
// replaced by 1, so a failure without a number of its own still contributes a nonzero part; 1845
// goes in as 0x735 and -1 as 0xFFF.
HRESULT ValidationCode(int libxmlCode) {
  return static_cast<HRESULT>(static_cast<std::uint32_t>(XML_E_VALIDATION_BASE) |
                              static_cast<std::uint32_t>((libxmlCode ? libxmlCode : 1) & 0xFFF));
}

// xmlGetProp hands back a copy that has to be freed here. An absent attribute and an empty one
// both come out as an empty string, so callers cannot tell them apart.
std::string Attr(xmlNodePtr n, const char* name) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  std::string r = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return r;
}

// Compares the namespace address and not the prefix, so xs:element, xsd:element and an unprefixed
// element under a default namespace can all match. Null is accepted, which lets build() pass on
// the root of an empty document.
bool IsXsd(xmlNodePtr n, const char* local) {
  return n && n->type == XML_ELEMENT_NODE && n->ns && xmlStrEqual(n->ns->href, reinterpret_cast<const xmlChar*>(kXsdNs)) &&
         xmlStrEqual(n->name, reinterpret_cast<const xmlChar*>(local));
}

std::string LocalOf(const std::string& qname) {
  auto colon = qname.find(':');
  return colon == std::string::npos ? qname : qname.substr(colon + 1);
}

// Several XSD types share one data type: long and integer both give i8, double and decimal both
// give r8. Types missing from the table, such as string, end up as text.
const std::unordered_map<std::string, std::string>& BuiltinTypes() {
  static const std::unordered_map<std::string, std::string> map = {
      {"hexBinary", "bin.hex"},   {"base64Binary", "bin.base64"}, {"boolean", "boolean"},
      {"byte", "i1"},             {"short", "i2"},                {"int", "i4"},
      {"long", "i8"},             {"integer", "i8"},              {"unsignedByte", "ui1"},
      {"unsignedShort", "ui2"},   {"unsignedInt", "ui4"},         {"unsignedLong", "ui8"},
      {"nonNegativeInteger", "ui8"}, {"positiveInteger", "ui8"},  {"float", "r4"},
      {"double", "r8"},           {"decimal", "r8"},              {"date", "date"},
      {"dateTime", "dateTime"},   {"time", "time"},
  };
  return map;
}

// Data types declared by one XSD, by name. "" means a text (untyped) value.
struct TypeIndex {
  std::unordered_map<std::string, std::string> globalAttrs;
  // Element name to attribute name to type. Declarations of the same element name share one inner
  // map, and the first type stored for an attribute stays.
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> elementAttrs;
  std::unordered_map<std::string, std::string> anyAttr;  // same name, same type everywhere
  // Names that anyAttr met with two different types; attributeType() gives no type for them
  // instead of the first one seen.
  std::unordered_set<std::string> conflicting;
  // Type of the element's own text, taken from the first declaration of that name in document
  // order.
  std::unordered_map<std::string, std::string> elementText;

  // Works in passes because a schema may refer to types declared further down: named types and
  // groups are indexed first, global attributes are typed next, and walk() then visits the
  // declarations. The indexed node pointers belong to doc and are dropped on return; only strings
  // are kept. A root other than an XSD schema element leaves the index empty.
  void build(xmlDocPtr doc) {
    xmlNodePtr schema = xmlDocGetRootElement(doc);
    if (!IsXsd(schema, "schema")) return;
    std::string tns = Attr(schema, "targetNamespace");
    std::unordered_map<std::string, xmlNodePtr> simpleTypes, complexTypes, attrGroups;
    for (xmlNodePtr c = schema->children; c; c = c->next) {
      if (IsXsd(c, "simpleType")) simpleTypes[Attr(c, "name")] = c;
      if (IsXsd(c, "complexType")) complexTypes[Attr(c, "name")] = c;
      if (IsXsd(c, "attributeGroup")) attrGroups[Attr(c, "name")] = c;
    }
    // Declared ahead of its body because simpleOf and resolveQName call each other.
    std::function<std::string(xmlNodePtr, const std::string&, int)> resolveQName;
    std::function<std::string(xmlNodePtr, int)> simpleOf = [&](xmlNodePtr st, int depth) -> std::string {
      // Ends circular definitions. Each named step adds two, so a chain entered from a type
      // attribute can pass through eight simple types (depths 1, 3 up to 15) before the result
      // falls back to text.
      if (depth > 16) return "";
      for (xmlNodePtr c = st->children; c; c = c->next) {
        if (IsXsd(c, "restriction")) {
          std::string base = Attr(c, "base");
          if (!base.empty()) return resolveQName(c, base, depth + 1);
          for (xmlNodePtr d = c->children; d; d = d->next) {
            if (IsXsd(d, "simpleType")) return simpleOf(d, depth + 1);
          }
        }
      }
      return "";  // list, union: text
    };
    // With the usual prefix, xs:int finds the XSD namespace and the table gives i4. A name in the
    // target namespace that restricts xs:int goes through simpleOf, comes back here as xs:int and
    // also gives i4. Names from other namespaces count as text.
    resolveQName = [&](xmlNodePtr at, const std::string& qname, int depth) -> std::string {
      auto colon = qname.find(':');
      std::string prefix = colon == std::string::npos ? "" : qname.substr(0, colon);
      std::string local = LocalOf(qname);
      // The search starts at the node that wrote the name, since any ancestor may declare the
      // prefix. Null asks for the default namespace; without one, href stays empty and matches a
      // schema that has no target namespace.
      xmlNsPtr ns = xmlSearchNs(at->doc, at, prefix.empty() ? nullptr : X(prefix));
      std::string href = ns && ns->href ? reinterpret_cast<const char*>(ns->href) : "";
      if (href == kXsdNs) {
        auto it = BuiltinTypes().find(local);
        return it == BuiltinTypes().end() ? "" : it->second;
      }
      if (href == tns) {
        auto it = simpleTypes.find(local);
        if (it != simpleTypes.end()) return simpleOf(it->second, depth + 1);
      }
      return "";
    };
    auto declaredType = [&](xmlNodePtr decl) -> std::string {
      // A type attribute in the kDatatypesNs namespace outranks the XSD type and is returned as
      // written, without going through BuiltinTypes().
      xmlChar* dt = xmlGetNsProp(decl, reinterpret_cast<const xmlChar*>("type"), reinterpret_cast<const xmlChar*>(kDatatypesNs));
      if (dt) {
        std::string r = reinterpret_cast<const char*>(dt);
        xmlFree(dt);
        return r;
      }
      std::string type = Attr(decl, "type");
      if (!type.empty()) return resolveQName(decl, type, 0);
      for (xmlNodePtr c = decl->children; c; c = c->next) {
        if (IsXsd(c, "simpleType")) return simpleOf(c, 0);
      }
      return "";
    };
    // Has to run before walk(): collect() answers attribute references from globalAttrs and skips
    // those it does not find there.
    for (xmlNodePtr c = schema->children; c; c = c->next) {
      if (IsXsd(c, "attribute")) globalAttrs[Attr(c, "name")] = declaredType(c);
    }
    // Attributes of a complex type (with its base types and attribute groups).
    std::function<void(xmlNodePtr, std::unordered_map<std::string, std::string>&, int)> collect =
        [&](xmlNodePtr ct, std::unordered_map<std::string, std::string>& out, int depth) {
          // Stops circular bases and group references. One level of inheritance costs two steps:
          // into the content element, then on to the base type.
          if (depth > 16) return;
          // Model groups such as sequence are not entered, so the attributes of child elements do
          // not end up on their parent.
          for (xmlNodePtr c = ct->children; c; c = c->next) {
            if (IsXsd(c, "attribute")) {
              std::string name = Attr(c, "name");
              if (!name.empty()) {
                out.emplace(name, declaredType(c));
              } else {
                std::string ref = LocalOf(Attr(c, "ref"));
                auto it = globalAttrs.find(ref);
                if (it != globalAttrs.end()) out.emplace(ref, it->second);
              }
            } else if (IsXsd(c, "attributeGroup")) {
              auto it = attrGroups.find(LocalOf(Attr(c, "ref")));
              if (it != attrGroups.end()) collect(it->second, out, depth + 1);
            } else if (IsXsd(c, "simpleContent") || IsXsd(c, "complexContent") || IsXsd(c, "extension") ||
                       IsXsd(c, "restriction")) {
              // The named base is followed to its declaration, and the extension or restriction is
              // then entered for the attributes written inside it. A base outside complexTypes,
              // such as a built-in type, adds none.
              if (IsXsd(c, "extension") || IsXsd(c, "restriction")) {
                auto it = complexTypes.find(LocalOf(Attr(c, "base")));
                if (it != complexTypes.end()) collect(it->second, out, depth + 1);
              }
              collect(c, out, depth + 1);
            }
          }
        };
    // Typed text in a complex type comes from simpleContent: an extension of xs:decimal yields r8.
    // Any other content model counts as text.
    auto textOfComplex = [&](xmlNodePtr ct) -> std::string {
      for (xmlNodePtr c = ct->children; c; c = c->next) {
        if (!IsXsd(c, "simpleContent")) continue;
        for (xmlNodePtr d = c->children; d; d = d->next) {
          if (IsXsd(d, "extension") || IsXsd(d, "restriction")) return resolveQName(d, Attr(d, "base"), 0);
        }
      }
      return "";
    };
    // Every named element declaration, global or local.
    std::function<void(xmlNodePtr)> walk = [&](xmlNodePtr n) {
      for (xmlNodePtr c = n->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (IsXsd(c, "element") && !Attr(c, "name").empty()) {
          std::string name = Attr(c, "name");
          auto& attrs = elementAttrs[name];
          std::string type = Attr(c, "type");
          xmlNodePtr ct = nullptr;
          if (!type.empty()) {
            // A type without an entry here is taken as simple or built-in; ct then stays null,
            // unless a complexType child is found, and declaredType() supplies the text type.
            auto it = complexTypes.find(LocalOf(type));
            if (it != complexTypes.end()) ct = it->second;
          }
          for (xmlNodePtr d = c->children; d && !ct; d = d->next) {
            if (IsXsd(d, "complexType")) ct = d;
          }
          if (ct) {
            collect(ct, attrs, 0);
            elementText.emplace(name, textOfComplex(ct));
          } else {
            elementText.emplace(name, declaredType(c));
          }
        }
        if (IsXsd(c, "attribute") && !Attr(c, "name").empty()) {
          std::string name = Attr(c, "name");
          std::string type = declaredType(c);
          // An attribute declared as i4 on one element and as text on another becomes conflicting,
          // while two i4 declarations do not.
          auto [it, inserted] = anyAttr.emplace(name, type);
          if (!inserted && it->second != type) conflicting.insert(name);
        }
        // Goes below every element, whether or not it was a declaration, so elements nested in
        // types and groups are found too.
        walk(c);
      }
    };
    walk(schema);
  }
};

// Turns the index's empty type into no value, so the public lookups answer the same for a text
// value as for an undeclared name.
std::optional<std::wstring> Typed(const std::string& t) {
  if (t.empty()) return std::nullopt;
  return Wide(t);
}

}  // namespace

// The mutex guards the entries, the version and the combined schema. find() expects it to be held
// already, while compiled() takes it itself and must not be called under it.
struct SchemaCache::Impl {
  struct Entry {
    std::wstring ns;
    std::string path;  // absolute, UTF-8
    TypeIndex types;
  };
  mutable std::mutex mutex;
  std::vector<Entry> entries;
  // Tells this cache's content apart from every other content of any cache
  // in the process: a new number at creation and at every change.
  std::uint64_t version = NextVersion();
  // Atomic because caches share the counter without sharing a mutex. The first number given out is
  // 1.
  static std::uint64_t NextVersion() {
    static std::atomic<std::uint64_t> next{0};
    return ++next;
  }
  std::shared_ptr<xmlSchema> combined;  // compiled on first validation after a change
  // Kept so that later validations report the same failure without compiling again.
  std::string combinedError;
  bool combinedBuilt = false;

  // The content changed (mutex held): a new version, the combined schema to
  // build again. Returns the version of the content that went.
  std::uint64_t ChangedLocked() {
    const std::uint64_t before = version;
    version = NextVersion();
    combinedBuilt = false;
    // Drops just the cache's reference: a validation under way holds its own shared_ptr and
    // finishes on the old schema.
    combined.reset();
    return before;
  }

  const Entry* find(std::wstring_view ns) const {
    for (const auto& e : entries) {
      if (e.ns == ns) return &e;
    }
    return nullptr;
  }

  // One schema importing every schema of the collection, so that documents
  // mixing namespaces validate against all of them.
  std::shared_ptr<xmlSchema> compiled(std::string* error) {
    // Held through the whole compilation, so threads that validate at the same time build the
    // schema once, and entries cannot change while they are being read.
    std::lock_guard<std::mutex> lock(mutex);
    if (combinedBuilt) {
      *error = combinedError;
      return combined;
    }
    std::string text = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">";
    // Both values go into double-quoted attributes, where a raw ampersand, less-than sign or
    // double quote would break the generated schema. A path part a&b becomes a&amp;b.
    auto escape = [](const std::string& s) {
      std::string r;
      for (char c : s) {
        if (c == '&') r += "&amp;";
        else if (c == '<') r += "&lt;";
        else if (c == '"') r += "&quot;";
        else r += c;
      }
      return r;
    };
    for (const auto& e : entries) {
      xmlChar* uri = xmlPathToURI(X(e.path));
      std::string location = uri ? reinterpret_cast<const char*>(uri) : e.path;
      xmlFree(uri);
      // The wrapper schema has no target namespace, and XSD does not let such a schema import the
      // no-namespace components, so these are included instead.
      if (e.ns.empty()) {
        text += "<xs:include schemaLocation=\"" + escape(location) + "\"/>";
      } else {
        text += "<xs:import namespace=\"" + escape(Utf8(e.ns)) + "\" schemaLocation=\"" + escape(location) + "\"/>";
      }
    }
    text += "</xs:schema>";
    // Both objects have to last until parsing ends: the referenced files are read while
    // LocalFileAccess is in scope, and the parser context holds a pointer to the collector.
    LocalFileAccess files;
    ErrorCollector errors;
    // The context refers to the text without copying it, so the string must stay unchanged until
    // xmlSchemaParse returns.
    xmlSchemaParserCtxtPtr pctxt = xmlSchemaNewMemParserCtxt(text.data(), static_cast<int>(text.size()));
    xmlSchemaPtr schema = nullptr;
    if (pctxt) {
      xmlSchemaSetParserStructuredErrors(pctxt, &ErrorCollector::OnStructuredError, &errors);
      schema = xmlSchemaParse(pctxt);
      xmlSchemaFreeParserCtxt(pctxt);
    }
    // Set on failure as well: a collection that does not compile is not tried again until add() or
    // remove() changes it.
    combinedBuilt = true;
    // libxml2 may report errors and still return a schema; that one is freed and not used.
    if (schema && !errors.hasError()) {
      combined = std::shared_ptr<xmlSchema>(schema, xmlSchemaFree);
      combinedError.clear();
    } else {
      if (schema) xmlSchemaFree(schema);
      combined.reset();
      combinedError = errors.hasError() ? errors.message() : "The schema collection could not be compiled";
    }
    *error = combinedError;
    return combined;
  }
};

SchemaCache::SchemaCache() : impl_(std::make_unique<Impl>()) { EnsureLibxml(); }
// The trees kept for texts loaded under this cache's content can serve no
// load any more once the content goes.
SchemaCache::~SchemaCache() { detail::ForgetLoadedTexts(impl_->version); }

// Every check comes before the collection is touched, so a failed add leaves the entries, the
// version and the combined schema as they were. The reason is written on failure only and may be
// null.
HRESULT SchemaCache::add(std::wstring_view namespaceURI, std::wstring_view path, std::wstring* reason) {
  auto fail = [&](HRESULT hr, const std::string& why) {
    if (reason) *reason = Wide(why);
    return hr;
  };
  std::error_code ec;
  std::filesystem::path p(Utf8(path));
  if (!std::filesystem::is_regular_file(p, ec)) return fail(HRESULT_FROM_WIN32(2), "The system cannot locate the object specified.");
  std::string absolute = std::filesystem::absolute(p, ec).lexically_normal().string();
  if (ec) return fail(E_INVALIDARG, "The schema path is not valid.");

  LocalFileAccess files;
  ErrorCollector errors;
  xmlSchemaParserCtxtPtr pctxt = xmlSchemaNewParserCtxt(absolute.c_str());
  if (!pctxt) return fail(E_OUTOFMEMORY, "Out of memory");
  xmlSchemaSetParserStructuredErrors(pctxt, &ErrorCollector::OnStructuredError, &errors);
  // Compiled alone just to check the file and learn its target namespace, then freed. The combined
  // schema reads the file again from its stored path, so the file has to remain there after add()
  // returns.
  xmlSchemaPtr schema = xmlSchemaParse(pctxt);
  xmlSchemaFreeParserCtxt(pctxt);
  if (!schema || errors.hasError()) {
    if (schema) xmlSchemaFree(schema);
    return fail(ValidationCode(errors.code()), errors.hasError() ? errors.message() : "The file is not an XML schema.");
  }
  std::string target = schema->targetNamespace ? reinterpret_cast<const char*>(schema->targetNamespace) : "";
  xmlSchemaFree(schema);
  // An exact comparison; a schema without a target namespace can be added only under the empty
  // namespace.
  if (Wide(target) != namespaceURI) {
    return fail(E_INVALIDARG, "The schema's target namespace '" + target + "' differs from the namespace '" +
                                  Utf8(namespaceURI) + "' it is added under.");
  }
  Impl::Entry entry{std::wstring(namespaceURI), absolute, {}};
  // A separate plain parse supplies the tree for the type index. If it yields no document the
  // entry is still added, with no types to look up.
  if (xmlDocPtr doc = xmlReadFile(absolute.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR)) {
    entry.types.build(doc);
    xmlFreeDoc(doc);
  }
  std::uint64_t before = 0;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    bool replaced = false;
    // Replacing in place keeps one entry per namespace, which find() relies on, and keeps its
    // position in namespaces().
    for (auto& e : impl_->entries) {
      if (e.ns == namespaceURI) {
        e = std::move(entry);
        replaced = true;
        break;
      }
    }
    if (!replaced) impl_->entries.push_back(std::move(entry));
    before = impl_->ChangedLocked();
  }
  // Runs after the mutex is released, with the number of the content just replaced, not the new
  // one.
  detail::ForgetLoadedTexts(before);
  return S_OK;
}

HRESULT SchemaCache::remove(std::wstring_view namespaceURI) {
  std::uint64_t before = 0;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto it = std::find_if(impl_->entries.begin(), impl_->entries.end(),
                           [&](const Impl::Entry& e) { return e.ns == namespaceURI; });
    // An unknown namespace returns before ChangedLocked(), so the version and the compiled schema
    // stay valid.
    if (it == impl_->entries.end()) return E_INVALIDARG;
    impl_->entries.erase(it);
    before = impl_->ChangedLocked();
  }
  detail::ForgetLoadedTexts(before);
  return S_OK;
}

long SchemaCache::length() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return static_cast<long>(impl_->entries.size());
}

std::vector<std::wstring> SchemaCache::namespaces() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::vector<std::wstring> r;
  for (const auto& e : impl_->entries) r.push_back(e.ns);
  return r;
}

bool SchemaCache::contains(std::wstring_view namespaceURI) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->find(namespaceURI) != nullptr;
}

// A qualified attribute is looked up in its own namespace's schema, first on the owner element if
// both share that namespace, then among the global attributes. An unqualified one uses the owner's
// schema: the owner's declaration first, then the type the name has throughout that schema.
std::optional<std::wstring> SchemaCache::attributeType(std::wstring_view attrNamespace, std::wstring_view attrLocalName,
                                                       std::wstring_view ownerNamespace,
                                                       std::wstring_view ownerLocalName) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::string attr = Utf8(attrLocalName);
  std::string owner = Utf8(ownerLocalName);
  if (!attrNamespace.empty()) {
    const auto* e = impl_->find(attrNamespace);
    if (!e) return std::nullopt;
    if (attrNamespace == ownerNamespace) {
      auto el = e->types.elementAttrs.find(owner);
      if (el != e->types.elementAttrs.end()) {
        auto it = el->second.find(attr);
        if (it != el->second.end()) return Typed(it->second);
      }
    }
    auto it = e->types.globalAttrs.find(attr);
    if (it != e->types.globalAttrs.end()) return Typed(it->second);
    return std::nullopt;
  }
  const auto* e = impl_->find(ownerNamespace);
  if (!e) return std::nullopt;
  auto el = e->types.elementAttrs.find(owner);
  if (el != e->types.elementAttrs.end()) {
    auto it = el->second.find(attr);
    // A declaration found on the owner ends the search even when its type is text, so an i4
    // elsewhere under the same name is not applied.
    if (it != el->second.end()) return Typed(it->second);
  }
  // Checked before anyAttr, which still holds the first type seen for a conflicting name.
  if (e->types.conflicting.count(attr)) return std::nullopt;
  auto it = e->types.anyAttr.find(attr);
  if (it != e->types.anyAttr.end()) return Typed(it->second);
  return std::nullopt;
}

std::optional<std::wstring> SchemaCache::elementType(std::wstring_view elemNamespace, std::wstring_view elemLocalName) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const auto* e = impl_->find(elemNamespace);
  if (!e) return std::nullopt;
  auto it = e->types.elementText.find(Utf8(elemLocalName));
  if (it == e->types.elementText.end()) return std::nullopt;
  return Typed(it->second);
}

namespace detail {

std::uint64_t SchemaCacheVersion(const SchemaCache& cache) {
  std::lock_guard<std::mutex> lock(cache.impl().mutex);
  return cache.impl().version;
}

// The mutex is held only inside compiled(); validation itself runs on the returned shared_ptr, so
// other threads can change the cache meanwhile.
HRESULT ValidateTree(SchemaCache& cache, xmlDocPtr doc, ParseError* error) {
  *error = ParseError();
  std::string why;
  std::shared_ptr<xmlSchema> schema = cache.impl().compiled(&why);
  if (!schema) {
    error->errorCode = ValidationCode(0);
    error->reason = Wide(why);
    return error->errorCode;
  }
  ErrorCollector errors;  // schema location hints in the document stay unread (no LocalFileAccess)
  xmlSchemaValidCtxtPtr vctxt = xmlSchemaNewValidCtxt(schema.get());
  if (!vctxt) {
    error->errorCode = E_OUTOFMEMORY;
    error->reason = L"Out of memory";
    return error->errorCode;
  }
  xmlSchemaSetValidStructuredErrors(vctxt, &ErrorCollector::OnStructuredError, &errors);
  int rc = xmlSchemaValidateDoc(vctxt, doc);
  xmlSchemaFreeValidCtxt(vctxt);
  // Both signs have to agree: a zero result with a collected error still counts as a failure.
  if (rc == 0 && !errors.hasError()) return S_OK;
  // The collected error supplies the code when there is one. Otherwise the return value does, for
  // example -1, libxml2's internal failure, which ends in 0xFFF.
  error->errorCode = ValidationCode(errors.hasError() ? errors.code() : rc);
  error->reason = errors.hasError() ? Wide(errors.message()) : L"The document does not conform to its schema.";
  error->line = errors.line();
  error->linePos = errors.column();
  return error->errorCode;
}

}  // namespace detail
}  // namespace xml
