// Document objects: loading with parse errors, properties, node factories, validation, saving.
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unordered_map>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include "platform/files/atomic_file.h"
#include "platform/log.h"
#include "platform/xml/dom_internal.h"
#include "platform/xml/libxml_env.h"

namespace xml {
using namespace detail;

namespace {

constexpr DWORD kErrorFileNotFound = 2;
constexpr DWORD kErrorAccessDenied = 5;

bool IsBlank(const xmlChar* s) {
  if (!s) return true;
  for (; *s; ++s) {
    if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') return false;
  }
  return true;
}

// Drops the whitespace-only text children (not CDATA) of parent, except under
// xml:space="preserve". Only the children: the element's own subtree below them
// has been stripped already when it ended.
void StripBlankChildren(xmlNodePtr parent) {
  // Whether the parent preserves white space, looked up once (on its first blank child).
  enum { kUnknown, kPreserve, kStrip } space = kUnknown;
  auto strips = [&] {
    if (space == kUnknown) {
      space = parent->type != XML_ELEMENT_NODE || xmlNodeGetSpacePreserve(parent) != 1 ? kStrip : kPreserve;
    }
    return space == kStrip;
  };
  for (xmlNodePtr c = parent->children; c;) {
    xmlNodePtr next = c->next;
    if (c->type == XML_TEXT_NODE && IsBlank(c->content) && strips()) {
      xmlUnlinkNode(c);
      xmlFreeNode(c);
    }
    c = next;
  }
}

// Blank text is dropped as each element of the document ends, while its
// children are fresh, instead of in a second walk over the finished tree. The
// outcome is the same: whether a text node goes depends only on its text and on
// the xml:space of its element and the ancestors, all known by then. Elements of
// entity replacement text are parsed by other parser contexts: they are left as
// they are, as the walk over the tree (which does not enter entity references) did.
struct Stripping {
  xmlParserCtxtPtr context = nullptr;  // the document's own parser context
  bool ran = false;                    // the parser called the hook
};
thread_local Stripping* t_stripping = nullptr;

void EndElementStrippingBlanks(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  xmlNodePtr element = ctxt->node;
  xmlSAX2EndElementNs(ctx, localname, prefix, uri);
  if (t_stripping != nullptr && ctxt == t_stripping->context && element != nullptr &&
      element->type == XML_ELEMENT_NODE) {
    t_stripping->ran = true;
    StripBlankChildren(element);
  }
}

// The same in one walk over a finished tree.
void StripBlankTree(xmlNodePtr parent) {
  StripBlankChildren(parent);
  for (xmlNodePtr c = parent->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) StripBlankTree(c);
  }
}

bool StartsWithDeclaration(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return bytes.size() > 5 && bytes.substr(0, 5) == "<?xml" &&
         (bytes[5] == ' ' || bytes[5] == '\t' || bytes[5] == '\r' || bytes[5] == '\n');
}

std::string LineOf(std::string_view bytes, long line) {
  if (line <= 0) return {};
  std::size_t pos = 0;
  for (long l = 1; l < line; ++l) {
    pos = bytes.find('\n', pos);
    if (pos == std::string_view::npos) return {};
    ++pos;
  }
  std::size_t end = bytes.find('\n', pos);
  std::string r(bytes.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
  if (!r.empty() && r.back() == '\r') r.pop_back();
  return r;
}

// The rest of the stream, read in large blocks; the file's size, when known,
// only sizes the buffer (a directory or a pipe simply reads what it gives).
std::string ReadAll(std::ifstream& in, const std::string& native) {
  std::string bytes;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(native, ec);
  if (!ec && size <= static_cast<std::uintmax_t>(INT_MAX)) bytes.reserve(static_cast<std::size_t>(size));
  std::filebuf* buf = in.rdbuf();
  char block[64 * 1024];
  for (std::streamsize n; (n = buf->sgetn(block, sizeof block)) > 0;) bytes.append(block, static_cast<std::size_t>(n));
  return bytes;
}

HRESULT ParseCode(int libxmlCode) {
  return static_cast<HRESULT>(static_cast<std::uint32_t>(XML_E_PARSE_BASE) | static_cast<std::uint32_t>((libxmlCode ? libxmlCode : 1) & 0xFFF));
}

// Hands libxml2 the bytes of a text block by block, as it asks for them.
struct XmlByteReader {
  std::string_view bytes;
  std::size_t at = 0;
  static int Read(void* context, char* buffer, int length) {
    auto* self = static_cast<XmlByteReader*>(context);
    if (length <= 0) return 0;
    const std::size_t n = std::min(static_cast<std::size_t>(length), self->bytes.size() - self->at);
    std::memcpy(buffer, self->bytes.data() + self->at, n);
    self->at += n;
    return static_cast<int>(n);
  }
};

// Parses bytes into a tree; on failure fills *error and returns null.
std::shared_ptr<Tree> ParseBytes(std::string_view bytes, const std::string& url, bool fromText,
                                 bool preserveWhiteSpace, ParseError* error) {
  EnsureLibxml();
  *error = ParseError();
  error->url = Wide(url);
  auto fail = [&](int code, const std::string& reason, long line, long column) {
    error->errorCode = ParseCode(code);
    error->reason = Wide(reason);
    error->line = line;
    error->linePos = column;
    error->srcText = Wide(LineOf(bytes, line));
    return nullptr;
  };
  if (bytes.empty()) return fail(XML_ERR_DOCUMENT_EMPTY, "Document is empty", 1, 1);
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return fail(XML_ERR_NO_MEMORY, "Document is too large", 0, 0);

  ErrorCollector errors;
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) return fail(XML_ERR_NO_MEMORY, "Out of memory", 0, 0);
  // No network, no entity substitution, no DTD loading or DTD defaults, no XInclude:
  // the parser reads the given bytes and nothing else.
  int options = XML_PARSE_NONET | XML_PARSE_NOWARNING;
  const char* encoding = nullptr;
  if (fromText) {
    options |= XML_PARSE_IGNORE_ENC;  // the text is already decoded; a declared encoding is moot
    encoding = "UTF-8";
  }
  Stripping stripping;
  Stripping* outerStripping = t_stripping;
  if (!preserveWhiteSpace && ctxt->sax != nullptr && ctxt->sax->endElementNs == xmlSAX2EndElementNs) {
    ctxt->sax->endElementNs = EndElementStrippingBlanks;
    stripping.context = ctxt;
    t_stripping = &stripping;
  }
  // The parser reads the bytes in small blocks: a whole-text copy into its own
  // buffer would cost as much as the parse of a large file.
  XmlByteReader reader{bytes};
  xmlDocPtr doc = xmlCtxtReadIO(ctxt, &XmlByteReader::Read, nullptr, &reader, url.empty() ? nullptr : url.c_str(),
                                encoding, options);
  t_stripping = outerStripping;
  bool ok = doc != nullptr && ctxt->wellFormed && ctxt->nsWellFormed && !errors.hasError();
  xmlFreeParserCtxt(ctxt);
  if (!ok) {
    if (doc) xmlFreeDoc(doc);
    if (errors.hasError()) return fail(errors.code(), errors.message(), errors.line(), errors.column());
    return fail(XML_ERR_INTERNAL_ERROR, "The document could not be parsed", 0, 0);
  }
  if (xmlDocGetRootElement(doc) == nullptr) {
    xmlFreeDoc(doc);
    return fail(XML_ERR_DOCUMENT_EMPTY, "Document has no root element", 0, 0);
  }
  if (!preserveWhiteSpace) {
    // The elements were stripped as they ended (when the parser called the hook);
    // the document's own children remain.
    if (stripping.ran) StripBlankChildren(reinterpret_cast<xmlNodePtr>(doc));
    else StripBlankTree(reinterpret_cast<xmlNodePtr>(doc));
  }
  return std::make_shared<Tree>(doc, StartsWithDeclaration(bytes));
}

// Parses a SelectionNamespaces text: xmlns:p='uri' (or "uri"), separated by white space.
bool ParseSelectionNamespaces(std::string_view text, std::vector<std::pair<std::string, std::string>>* out) {
  out->clear();
  std::size_t i = 0;
  auto skipBlank = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  };
  for (skipBlank(); i < text.size(); skipBlank()) {
    if (text.substr(i, 5) != "xmlns") return false;
    i += 5;
    std::string prefix;
    if (i < text.size() && text[i] == ':') {
      ++i;
      std::size_t start = i;
      while (i < text.size() && text[i] != '=' && text[i] != ' ' && text[i] != '\t') ++i;
      prefix = std::string(text.substr(start, i - start));
      if (prefix.empty() || xmlValidateNCName(X(prefix), 0) != 0) return false;
    }
    skipBlank();
    if (i >= text.size() || text[i] != '=') return false;
    ++i;
    skipBlank();
    if (i >= text.size() || (text[i] != '\'' && text[i] != '"')) return false;
    char quote = text[i++];
    std::size_t end = text.find(quote, i);
    if (end == std::string_view::npos) return false;
    out->emplace_back(prefix, std::string(text.substr(i, end - i)));
    i = end + 1;
  }
  return true;
}

// Texts loaded again and again (the request templates every document object
// of a kind starts from) are parsed and validated once: from the second
// successful load of a text on, a copy of the tree is kept, and later loads
// of the same text with the same settings get a copy of that copy. The
// outcome is the one a parse would give: only successful loads are kept, and
// the key holds everything the outcome depends on - the text, white-space
// handling and, when validating, the exact schema content.
//
// A frame runs all day and every DTM object has its own schema cache: the
// copies kept for a cache's content are let go when that content goes (the
// cache changes or is destroyed), and at most kMaxLoadedTextsKept copies are
// kept, the least recently used one making room for a new one.
class LoadedTexts {
 public:
  struct Key {
    std::string bytes;
    bool preserveWhiteSpace = false;
    std::uint64_t schemas = 0;  // SchemaCacheVersion when validating, else 0
    bool operator==(const Key&) const = default;
  };

  static LoadedTexts& Instance() {
    static LoadedTexts* texts = new LoadedTexts();  // lives for the process; used from static destructors too
    return *texts;
  }

  // A fresh tree for a text kept before, or null.
  std::shared_ptr<Tree> Find(const Key& key, std::size_t hash) {
    std::lock_guard lock(mutex_);
    auto it = FindKept(key, hash);
    if (it == kept_.end()) return nullptr;
    it->second.used = ++uses_;
    xmlDocPtr copy = xmlCopyDoc(it->second.doc, 1);
    if (!copy) return nullptr;
    return std::make_shared<Tree>(copy, it->second.hasDeclaration);
  }

  // A text loaded successfully into `tree` (not yet handed out): kept when
  // the same text was loaded shortly before.
  void Loaded(Key key, std::size_t hash, const Tree& tree) {
    std::lock_guard lock(mutex_);
    auto seen = std::find(recent_.begin(), recent_.end(), hash);
    if (seen == recent_.end()) {
      recent_[next_] = hash;
      next_ = (next_ + 1) % recent_.size();
      return;
    }
    if (FindKept(key, hash) != kept_.end()) return;  // kept meanwhile by a load on another thread
    xmlDocPtr copy = xmlCopyDoc(tree.doc, 1);
    if (!copy) return;
    if (kept_.size() >= kMaxLoadedTextsKept) DropLeastRecentlyUsed();
    kept_.emplace(hash, Entry{std::move(key), copy, tree.hasDeclaration, ++uses_});
  }

  // Lets go of the copies kept for loads validated against `schemas`.
  void Forget(std::uint64_t schemas) {
    if (schemas == 0) return;
    std::lock_guard lock(mutex_);
    for (auto it = kept_.begin(); it != kept_.end();) {
      if (it->second.key.schemas == schemas) {
        xmlFreeDoc(it->second.doc);
        it = kept_.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::size_t Count() {
    std::lock_guard lock(mutex_);
    return kept_.size();
  }

 private:
  struct Entry {
    Key key;
    xmlDocPtr doc;
    bool hasDeclaration;
    std::uint64_t used;  // the value of uses_ at its last use
  };
  using Kept = std::unordered_multimap<std::size_t, Entry>;

  Kept::iterator FindKept(const Key& key, std::size_t hash) {
    auto range = kept_.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second.key == key) return it;
    }
    return kept_.end();
  }
  void DropLeastRecentlyUsed() {
    auto oldest = std::min_element(kept_.begin(), kept_.end(),
                                   [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
    if (oldest == kept_.end()) return;
    xmlFreeDoc(oldest->second.doc);
    kept_.erase(oldest);
  }

  std::mutex mutex_;
  std::array<std::size_t, 64> recent_{};  // hashes of the last texts loaded once
  std::size_t next_ = 0;
  std::uint64_t uses_ = 0;
  Kept kept_;
};

}  // namespace

namespace detail {

void ForgetLoadedTexts(std::uint64_t schemasVersion) { LoadedTexts::Instance().Forget(schemasVersion); }

std::size_t LoadedTextsKept() { return LoadedTexts::Instance().Count(); }

}  // namespace detail

Document::Document() : Document(std::make_shared<DocState>()) {}

Document::Document(std::shared_ptr<DocState> state) {
  doc_ = std::move(state);
  docHandle_ = true;
}

bool Document::load(std::wstring_view path) {
  std::string native = Utf8(path);
  std::ifstream in(native, std::ios::binary);
  if (!in) {
    int err = errno;
    doc_->tree = std::make_shared<Tree>();
    doc_->error = ParseError();
    doc_->error.url = std::wstring(path);
    doc_->error.errorCode = HRESULT_FROM_WIN32(err == EACCES ? kErrorAccessDenied : kErrorFileNotFound);
    doc_->error.reason = err == EACCES ? L"Access is denied." : L"The system cannot locate the object specified.";
    return false;
  }
  std::string bytes = ReadAll(in, native);
  ParseError error;
  auto tree = ParseBytes(bytes, native, false, doc_->preserveWhiteSpace, &error);
  if (tree && doc_->validateOnParse && doc_->schemas) {
    xmlNodePtr root = xmlDocGetRootElement(tree->doc);
    if (doc_->schemas->contains(Wide(NamespaceOf(root)))) {
      if (FAILED(ValidateTree(*doc_->schemas, tree->doc, &error))) {
        error.url = std::wstring(path);
        tree.reset();
      }
    }
  }
  doc_->error = error;
  doc_->tree = tree ? tree : std::make_shared<Tree>();
  return tree != nullptr;
}

bool Document::loadXML(std::wstring_view text) {
  const bool validating = doc_->validateOnParse && doc_->schemas;
  LoadedTexts::Key key{Utf8(text), doc_->preserveWhiteSpace, validating ? SchemaCacheVersion(*doc_->schemas) : 0};
  const std::size_t hash = std::hash<std::string>()(key.bytes);
  LoadedTexts& texts = LoadedTexts::Instance();
  if (auto kept = texts.Find(key, hash)) {
    doc_->error = ParseError();
    doc_->tree = std::move(kept);
    return true;
  }
  ParseError error;
  auto tree = ParseBytes(key.bytes, "", true, doc_->preserveWhiteSpace, &error);
  if (tree && validating) {
    xmlNodePtr root = xmlDocGetRootElement(tree->doc);
    if (doc_->schemas->contains(Wide(NamespaceOf(root)))) {
      if (FAILED(ValidateTree(*doc_->schemas, tree->doc, &error))) tree.reset();
    }
  }
  if (tree) texts.Loaded(std::move(key), hash, *tree);
  doc_->error = error;
  doc_->tree = tree ? tree : std::make_shared<Tree>();
  return tree != nullptr;
}

const ParseError& Document::parseError() const { return doc_->error; }

Node Document::documentElement() const { return wrap(xmlDocGetRootElement(doc_->tree->doc)); }

HRESULT Document::setDocumentElement(const Node& element) {
  if (element.nodeType() != NodeType::Element) return XML_E_WRONG_NODE_TYPE;
  HRESULT hr = S_OK;
  Node root = documentElement();
  if (root) replaceChild(element, root, &hr);
  else appendChild(element, &hr);
  return hr;
}

Node Document::createElement(std::wstring_view qualifiedName) {
  std::string name = Utf8(qualifiedName);
  if (name.empty() || xmlValidateQName(X(name), 0) != 0) return Node();
  auto tree = doc_->tree;
  xmlNodePtr n = xmlNewDocNode(tree->doc, nullptr, X(name), nullptr);
  if (!n) return Node();
  tree->adoptDetached(n);
  return wrap(n);
}

Node Document::createAttribute(std::wstring_view qualifiedName) {
  std::string name = Utf8(qualifiedName);
  if (name.empty() || xmlValidateQName(X(name), 0) != 0) return Node();
  auto tree = doc_->tree;
  xmlAttrPtr a = xmlNewDocProp(tree->doc, X(name), nullptr);
  if (!a) return Node();
  tree->adoptDetached(reinterpret_cast<xmlNodePtr>(a));
  return wrap(a);
}

Node Document::createNode(NodeType type, std::wstring_view qualifiedName, std::wstring_view namespaceURI) {
  if (type != NodeType::Element && type != NodeType::Attribute) {
    switch (type) {
      case NodeType::Text: return createTextNode(qualifiedName);
      case NodeType::Comment: return createComment(qualifiedName);
      case NodeType::CData: return createCDATASection(qualifiedName);
      case NodeType::ProcessingInstruction: return createProcessingInstruction(qualifiedName, L"");
      default: return Node();
    }
  }
  std::string name = Utf8(qualifiedName);
  std::string href = Utf8(namespaceURI);
  if (name.empty() || xmlValidateQName(X(name), 0) != 0) return Node();
  auto colon = name.find(':');
  std::string prefix = colon == std::string::npos ? "" : name.substr(0, colon);
  std::string local = colon == std::string::npos ? name : name.substr(colon + 1);
  if (href.empty()) return type == NodeType::Element ? createElement(qualifiedName) : createAttribute(qualifiedName);
  auto tree = doc_->tree;
  if (type == NodeType::Element) {
    xmlNodePtr n = xmlNewDocNode(tree->doc, nullptr, X(local), nullptr);
    if (!n) return Node();
    xmlNsPtr ns = xmlNewNs(n, X(href), prefix.empty() ? nullptr : X(prefix));
    xmlSetNs(n, ns);
    if (ns) tree->implicitDecls.insert(ns);
    tree->adoptDetached(n);
    return wrap(n);
  }
  if (prefix.empty()) return Node();  // an attribute in a namespace needs a prefix
  xmlAttrPtr a = xmlNewDocProp(tree->doc, X(local), nullptr);
  if (!a) return Node();
  a->ns = tree->looseNamespace(href, prefix);
  tree->adoptDetached(reinterpret_cast<xmlNodePtr>(a));
  return wrap(a);
}

Node Document::createTextNode(std::wstring_view text) {
  auto tree = doc_->tree;
  xmlNodePtr n = xmlNewDocText(tree->doc, X(Utf8(text)));
  if (!n) return Node();
  tree->adoptDetached(n);
  return wrap(n);
}

Node Document::createComment(std::wstring_view text) {
  auto tree = doc_->tree;
  xmlNodePtr n = xmlNewDocComment(tree->doc, X(Utf8(text)));
  if (!n) return Node();
  tree->adoptDetached(n);
  return wrap(n);
}

Node Document::createCDATASection(std::wstring_view text) {
  auto tree = doc_->tree;
  std::string t = Utf8(text);
  xmlNodePtr n = xmlNewCDataBlock(tree->doc, X(t), static_cast<int>(t.size()));
  if (!n) return Node();
  tree->adoptDetached(n);
  return wrap(n);
}

Node Document::createProcessingInstruction(std::wstring_view target, std::wstring_view data) {
  std::string t = Utf8(target);
  if (t.empty() || xmlValidateNCName(X(t), 0) != 0) return Node();
  auto tree = doc_->tree;
  xmlNodePtr n = xmlNewDocPI(tree->doc, X(t), X(Utf8(data)));
  if (!n) return Node();
  tree->adoptDetached(n);
  return wrap(n);
}

HRESULT Document::setProperty(std::wstring_view name, std::wstring_view value) {
  if (name == L"SelectionNamespaces") {
    std::vector<std::pair<std::string, std::string>> parsed;
    if (!ParseSelectionNamespaces(Utf8(value), &parsed)) return E_INVALIDARG;
    doc_->selectionNamespaces = std::move(parsed);
    doc_->selectionNamespacesText = std::wstring(value);
    return S_OK;
  }
  if (name == L"SelectionLanguage") {
    if (value != L"XPath" && value != L"XSLPattern") return E_INVALIDARG;
    doc_->selectionLanguage = std::wstring(value);
    return S_OK;
  }
  return E_INVALIDARG;
}

std::optional<std::wstring> Document::getProperty(std::wstring_view name) const {
  if (name == L"SelectionNamespaces") return doc_->selectionNamespacesText;
  if (name == L"SelectionLanguage") return doc_->selectionLanguage;
  return std::nullopt;
}

void Document::setSchemas(std::shared_ptr<SchemaCache> schemas) { doc_->schemas = std::move(schemas); }
std::shared_ptr<SchemaCache> Document::schemas() const { return doc_->schemas; }
void Document::setValidateOnParse(bool on) { doc_->validateOnParse = on; }
bool Document::validateOnParse() const { return doc_->validateOnParse; }
void Document::setPreserveWhiteSpace(bool on) { doc_->preserveWhiteSpace = on; }
bool Document::preserveWhiteSpace() const { return doc_->preserveWhiteSpace; }

HRESULT Document::validate() {
  ParseError error;
  xmlNodePtr root = xmlDocGetRootElement(doc_->tree->doc);
  std::wstring ns = root ? Wide(NamespaceOf(root)) : L"";
  if (!root || !doc_->schemas || !doc_->schemas->contains(ns)) {
    error.errorCode = static_cast<HRESULT>(static_cast<std::uint32_t>(XML_E_VALIDATION_BASE) | 1u);
    error.reason = root ? L"No schema is available for the namespace '" + ns + L"'." : L"The document has no root element.";
    doc_->error = error;
    return error.errorCode;
  }
  HRESULT hr = ValidateTree(*doc_->schemas, doc_->tree->doc, &error);
  doc_->error = error;
  return hr;
}

HRESULT Document::save(std::wstring_view path) const {
  std::wstring body = xml();
  std::string text = Utf8(body);
  if (doc_->tree->hasDeclaration) {
    // Replace the declaration by one naming the encoding actually written.
    auto end = text.find("?>\r\n");
    if (end != std::string::npos) text = text.substr(end + 4);
  }
  auto* d = doc_->tree->doc;
  std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"";
  if (d->standalone == 1) decl += " standalone=\"yes\"";
  if (d->standalone == 0) decl += " standalone=\"no\"";
  decl += "?>\r\n";
  // Through the one writer of kept files: never half a document at the path.
  const std::filesystem::path file = Utf8(path);
  std::string error;
  if (platform::files::WriteFileAtomically(file, decl + text, &error)) return S_OK;
  PLATFORM_LOG_ERROR("cannot save the document: " << error);
  // No folder to hold the file: not found; anything else refused the write.
  std::filesystem::path folder = platform::files::FinalLinkTarget(file).parent_path();
  if (folder.empty()) folder = ".";
  std::error_code missing;
  if (!std::filesystem::is_directory(folder, missing)) return HRESULT_FROM_WIN32(kErrorFileNotFound);
  return HRESULT_FROM_WIN32(kErrorAccessDenied);
}

}  // namespace xml
