#include "platform/win/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "platform/log.h"

namespace platform::registry {
namespace {

// ---------------------------------------------------------------------------
// Names

// Key and value names compare without regard to ASCII letter case (the names
// the system stores - ProgIDs, GUIDs, setting names - are ASCII).
std::wstring Fold(std::wstring_view text) {
  std::wstring out(text);
  for (auto& c : out)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return out;
}

bool HasControlCharacter(std::wstring_view text) {
  for (wchar_t c : text)
    if (static_cast<std::uint32_t>(c) < 0x20) return true;
  return false;
}

// Longest key name (one part of a path), as on the original platform.
constexpr std::size_t kMaxKeyNameLength = 255;

// Splits "A\B\C" into its parts; empty parts (doubled or trailing separators) are skipped.
// Returns false for a part with a control character (it could not be stored) or one
// longer than kMaxKeyNameLength.
bool SplitPath(std::wstring_view path, std::vector<std::wstring>* parts) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(L'\\', start);
    if (end == std::wstring_view::npos) end = path.size();
    std::wstring_view part = path.substr(start, end - start);
    if (!part.empty()) {
      if (HasControlCharacter(part) || part.size() > kMaxKeyNameLength) return false;
      parts->emplace_back(part);
    }
    start = end + 1;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The tree

struct Value {
  std::wstring name;  // as created
  DWORD type = REG_SZ;
  std::wstring text;          // REG_SZ, REG_EXPAND_SZ
  DWORD number = 0;           // REG_DWORD
  std::vector<BYTE> bytes;    // REG_BINARY
};

struct Node {
  std::wstring name;  // as created
  std::map<std::wstring, std::unique_ptr<Node>> children;  // by folded name
  std::map<std::wstring, Value> values;                     // by folded name

  Node* Child(const std::wstring& part) const {
    auto it = children.find(Fold(part));
    return it == children.end() ? nullptr : it->second.get();
  }
  Node* AddChild(const std::wstring& part, bool* created) {
    auto& slot = children[Fold(part)];
    *created = !slot;
    if (!slot) {
      slot = std::make_unique<Node>();
      slot->name = part;
    }
    return slot.get();
  }
};

constexpr int kRootCount = 3;
constexpr const wchar_t* kRootNames[kRootCount] = {L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER",
                                                     L"HKEY_LOCAL_MACHINE"};

int RootIndexOfName(std::wstring_view name) {
  for (int i = 0; i < kRootCount; ++i)
    if (Fold(name) == Fold(kRootNames[i])) return i;
  return -1;
}

// ---------------------------------------------------------------------------
// Text form of the store
//
//   ; comment
//   [HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32]
//   @=sz:"libDTMVarn.so"
//   "ThreadingModel"=sz:"Apartment"
//   "Count"=dword:0000002a
//   "Blob"=hex:01,ff
//
// Every key has a section (so keys without values persist). Quoted texts
// escape backslash, quote and control characters.

void AppendQuoted(std::string* out, std::wstring_view text) {
  *out += '"';
  std::string utf8 = Narrow(text);
  for (char c : utf8) {
    auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': *out += "\\\\"; break;
      case '"': *out += "\\\""; break;
      case '\n': *out += "\\n"; break;
      case '\r': *out += "\\r"; break;
      case '\t': *out += "\\t"; break;
      default:
        if (u < 0x20) {
          static const char* kHex = "0123456789abcdef";
          *out += "\\x";
          *out += kHex[u >> 4];
          *out += kHex[u & 15];
        } else {
          *out += c;
        }
    }
  }
  *out += '"';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text starting at line[*pos] == '"'; leaves *pos after the closing quote.
bool ReadQuoted(std::string_view line, std::size_t* pos, std::wstring* text) {
  if (*pos >= line.size() || line[*pos] != '"') return false;
  std::string utf8;
  std::size_t i = *pos + 1;
  for (; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      *pos = i + 1;
      *text = Widen(utf8);
      return true;
    }
    if (c != '\\') {
      utf8 += c;
      continue;
    }
    if (++i >= line.size()) return false;
    switch (line[i]) {
      case '\\': utf8 += '\\'; break;
      case '"': utf8 += '"'; break;
      case 'n': utf8 += '\n'; break;
      case 'r': utf8 += '\r'; break;
      case 't': utf8 += '\t'; break;
      case 'x': {
        if (i + 2 >= line.size()) return false;
        int hi = HexDigit(line[i + 1]), lo = HexDigit(line[i + 2]);
        if (hi < 0 || lo < 0) return false;
        utf8 += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return false;  // no closing quote
}

void WriteNode(std::string* out, const Node& node, const std::wstring& path) {
  *out += '[';
  *out += Narrow(path);
  *out += "]\n";
  for (const auto& [folded, value] : node.values) {
    if (value.name.empty()) {
      *out += '@';
    } else {
      AppendQuoted(out, value.name);
    }
    *out += '=';
    switch (value.type) {
      case REG_SZ:
        *out += "sz:";
        AppendQuoted(out, value.text);
        break;
      case REG_EXPAND_SZ:
        *out += "expand_sz:";
        AppendQuoted(out, value.text);
        break;
      case REG_DWORD: {
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", value.number);
        *out += buf;
        break;
      }
      default: {
        *out += "hex:";
        char buf[4];
        for (std::size_t i = 0; i < value.bytes.size(); ++i) {
          std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", value.bytes[i]);
          *out += buf;
        }
        break;
      }
    }
    *out += '\n';
  }
  *out += '\n';
  for (const auto& [folded, child] : node.children) WriteNode(out, *child, path + L'\\' + child->name);
}

std::string Serialize(const Node (&roots)[kRootCount]) {
  std::string out = "; Registry store of the DTM platform layer. UTF-8; edit only while no program uses it.\n\n";
  for (int i = 0; i < kRootCount; ++i)
    for (const auto& [folded, child] : roots[i].children)
      WriteNode(&out, *child, std::wstring(kRootNames[i]) + L'\\' + child->name);
  return out;
}

// Parses one value line into `node`. Returns false when the line is malformed.
bool ParseValueLine(std::string_view line, Node* node) {
  Value value;
  std::size_t pos = 0;
  if (line[0] == '@') {
    pos = 1;
  } else if (!ReadQuoted(line, &pos, &value.name) || value.name.empty()) {
    return false;
  }
  if (pos >= line.size() || line[pos] != '=') return false;
  std::string_view rest = line.substr(pos + 1);
  auto starts = [&](std::string_view prefix) {
    if (rest.substr(0, prefix.size()) != prefix) return false;
    rest.remove_prefix(prefix.size());
    return true;
  };
  bool isText = starts("sz:");
  if (!isText && starts("expand_sz:")) {
    value.type = REG_EXPAND_SZ;
    isText = true;
  }
  if (isText) {
    std::size_t p = 0;
    if (!ReadQuoted(rest, &p, &value.text) || p != rest.size()) return false;
  } else if (starts("dword:")) {
    value.type = REG_DWORD;
    if (rest.empty() || rest.size() > 8) return false;
    for (char c : rest) {
      int d = HexDigit(c);
      if (d < 0) return false;
      value.number = value.number * 16 + static_cast<DWORD>(d);
    }
  } else if (starts("hex:")) {
    value.type = REG_BINARY;
    while (!rest.empty()) {
      if (rest.size() < 2) return false;
      int hi = HexDigit(rest[0]), lo = HexDigit(rest[1]);
      if (hi < 0 || lo < 0) return false;
      value.bytes.push_back(static_cast<BYTE>(hi * 16 + lo));
      rest.remove_prefix(2);
      if (!rest.empty()) {
        if (rest[0] != ',' || rest.size() == 1) return false;
        rest.remove_prefix(1);
      }
    }
  } else {
    return false;
  }
  node->values[Fold(value.name)] = std::move(value);
  return true;
}

// Parses the whole text; on failure `error` names the line and the tree is left partly filled.
bool Parse(std::string_view text, Node (&roots)[kRootCount], std::string* error) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Node* current = nullptr;
  int number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';') continue;
    bool ok = false;
    if (line[0] == '[' && line.back() == ']') {
      std::vector<std::wstring> parts;
      std::wstring path = Widen(line.substr(1, line.size() - 2));
      if (SplitPath(path, &parts) && parts.size() >= 2) {
        int root = RootIndexOfName(parts[0]);
        if (root >= 0) {
          current = &roots[root];
          bool created = false;
          for (std::size_t i = 1; i < parts.size(); ++i) current = current->AddChild(parts[i], &created);
          ok = true;
        }
      }
    } else if (current && (line[0] == '@' || line[0] == '"')) {
      ok = ParseValueLine(line, current);
    }
    if (!ok) {
      *error = "line " + std::to_string(number) + ": " + std::string(line.substr(0, 80));
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// The store

struct FileSignature {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t mtimeNs = 0;
  std::int64_t ctimeNs = 0;
  bool operator==(const FileSignature&) const = default;
};

FileSignature SignatureOf(const std::filesystem::path& path) {
  FileSignature sig;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return sig;
  sig.exists = true;
  sig.device = st.st_dev;
  sig.inode = st.st_ino;
  sig.size = st.st_size;
  sig.mtimeNs = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  sig.ctimeNs = std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  return sig;
}

struct Handle {
  int root = 0;
  std::vector<std::wstring> path;
};

class Store {
 public:
  static Store& Instance() {
    static Store* store = new Store();  // lives for the process; used from static destructors too
    return *store;
  }

  std::mutex mu;

  // Brings the tree up to date with the file. Call with `mu` held.
  void Sync() {
    const std::filesystem::path& path = CurrentPath();
    FileSignature sig = SignatureOf(path);
    if (loaded_ && pathLoaded_ == pathGeneration_ && sig == signature_) return;
    Load(path, sig);
    pathLoaded_ = pathGeneration_;
  }

  // Rises whenever the tree may differ from what a caller saw before: a
  // re-read (another process changed the file, another file was named) or a
  // change written by this process. Call with `mu` held, after Sync.
  std::uint64_t ChangeCount() const { return changes_; }
  // Whether the file read last could not be parsed. Call with `mu` held, after Sync.
  bool Corrupt() const { return corrupt_; }

  // Writes the tree to the file. Call with `mu` held. On failure the change
  // is dropped: the next call re-reads the file.
  LSTATUS Save() {
    std::string text = Serialize(roots_);
    std::string error;
    if (!WriteAtomically(text, &error)) {
      PLATFORM_LOG_ERROR("Registry store: cannot write " << path_.string() << ": " << error);
      loaded_ = false;
      return ERROR_WRITE_FAULT;
    }
    corrupt_ = false;
    signature_ = SignatureOf(path_);
    ++changes_;
    return ERROR_SUCCESS;
  }

  Node* Root(int index) { return &roots_[index]; }

  // Handle table.
  HKEY NewHandle(int root, std::vector<std::wstring> path) {
    std::uintptr_t id = nextHandle_;
    nextHandle_ += 4;
    handles_[id] = Handle{root, std::move(path)};
    return reinterpret_cast<HKEY>(id);
  }
  bool CloseHandle(HKEY key) { return handles_.erase(reinterpret_cast<std::uintptr_t>(key)) == 1; }
  // The root index and folded path that `key` names; false for an unknown handle.
  bool Resolve(HKEY key, Handle* out) const {
    for (int i = 0; i < kRootCount; ++i) {
      if (key == RootHandle(i)) {
        *out = Handle{i, {}};
        return true;
      }
    }
    auto it = handles_.find(reinterpret_cast<std::uintptr_t>(key));
    if (it == handles_.end()) return false;
    *out = it->second;
    return true;
  }

  static HKEY RootHandle(int index) {
    static const HKEY kRoots[kRootCount] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
    return kRoots[index];
  }

 private:
  // The store's file, worked out again only when one of the variables that
  // name it has changed since the last call (they are still read every call,
  // so a test may point the store elsewhere at any time).
  const std::filesystem::path& CurrentPath() {
    const char* variables[kPathVariables] = {std::getenv("DTM_REGISTRY"), std::getenv("XDG_CONFIG_HOME"),
                                             std::getenv("HOME")};
    bool same = pathKnown_;
    for (int i = 0; same && i < kPathVariables; ++i)
      same = (variables[i] == nullptr) == !pathVariables_[i].has_value() &&
             (variables[i] == nullptr || *pathVariables_[i] == variables[i]);
    if (same) return currentPath_;
    for (int i = 0; i < kPathVariables; ++i)
      pathVariables_[i] = variables[i] ? std::optional<std::string>(variables[i]) : std::nullopt;
    std::filesystem::path path = StorePath();
    if (!pathKnown_ || path != currentPath_) {
      currentPath_ = std::move(path);
      ++pathGeneration_;
    }
    pathKnown_ = true;
    return currentPath_;
  }

  void Load(const std::filesystem::path& path, const FileSignature& sig) {
    ++changes_;
    for (auto& root : roots_) root = Node{};
    path_ = path;
    signature_ = sig;
    loaded_ = true;
    corrupt_ = false;
    if (!sig.exists) return;
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string error;
    if (!in.good() && !in.eof()) {
      error = "cannot read the file";
    } else if (Parse(buffer.str(), roots_, &error)) {
      return;
    }
    PLATFORM_LOG_ERROR("Registry store " << path.string() << " is corrupt (" << error
                                         << "); it is taken as empty and kept as "
                                         << path.string() << ".corrupt when next written");
    for (auto& root : roots_) root = Node{};
    corrupt_ = true;
  }

  bool WriteAtomically(const std::string& text, std::string* error) {
    std::error_code ec;
    std::filesystem::path folder = path_.parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (ec) {
      *error = ec.message();
      return false;
    }
    if (corrupt_ && std::filesystem::exists(path_, ec)) {
      std::filesystem::path keep = path_;
      keep += ".corrupt";
      std::filesystem::rename(path_, keep, ec);
      if (ec) {
        *error = "cannot keep the corrupt store: " + ec.message();
        return false;
      }
    }
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = path_;
    temp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      *error = std::strerror(errno);
      return false;
    }
    const char* data = text.data();
    std::size_t left = text.size();
    bool ok = true;
    while (left > 0) {
      ssize_t n = ::write(fd, data, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = false;
        break;
      }
      data += n;
      left -= static_cast<std::size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (!ok) *error = std::strerror(errno);
    ::close(fd);
    if (ok && ::rename(temp.c_str(), path_.c_str()) != 0) {
      ok = false;
      *error = std::strerror(errno);
    }
    if (!ok) {
      ::unlink(temp.c_str());
      return false;
    }
    // Make the rename itself durable.
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return true;
  }

  static constexpr int kPathVariables = 3;  // DTM_REGISTRY, XDG_CONFIG_HOME, HOME

  Node roots_[kRootCount];
  std::optional<std::string> pathVariables_[kPathVariables];
  bool pathKnown_ = false;
  std::filesystem::path currentPath_;  // what the variables name now
  std::uint64_t pathGeneration_ = 0;   // rises when currentPath_ changes
  std::uint64_t pathLoaded_ = 0;       // the generation of the path the tree was read from
  std::uint64_t changes_ = 0;
  std::filesystem::path path_;
  FileSignature signature_;
  bool loaded_ = false;
  bool corrupt_ = false;
  std::unordered_map<std::uintptr_t, Handle> handles_;
  std::uintptr_t nextHandle_ = 0x1000;
};

// The node at root/path, or null.
Node* Find(Store& store, const Handle& at) {
  Node* node = store.Root(at.root);
  for (const auto& part : at.path) {
    node = node->Child(part);
    if (!node) return nullptr;
  }
  return node;
}

// Resolves `key` and appends `subKey`. Returns an error code or ERROR_SUCCESS.
LSTATUS Locate(Store& store, HKEY key, LPCWSTR subKey, Handle* out) {
  if (!store.Resolve(key, out)) return ERROR_INVALID_HANDLE;
  if (subKey && !SplitPath(subKey, &out->path)) return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

std::wstring NameOrEmpty(LPCWSTR name) { return name ? std::wstring(name) : std::wstring(); }

LSTATUS CopyValueOut(const Value& value, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (type) *type = value.type;
  std::vector<BYTE> bytes;
  switch (value.type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      auto p = reinterpret_cast<const BYTE*>(value.text.c_str());
      bytes.assign(p, p + (value.text.size() + 1) * sizeof(wchar_t));
      break;
    }
    case REG_DWORD: {
      auto p = reinterpret_cast<const BYTE*>(&value.number);
      bytes.assign(p, p + sizeof(DWORD));
      break;
    }
    default: bytes = value.bytes;
  }
  if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  DWORD needed = static_cast<DWORD>(bytes.size());
  if (!data) {
    *size = needed;
    return ERROR_SUCCESS;
  }
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  *size = needed;
  return ERROR_SUCCESS;
}

LSTATUS CopyNameOut(const std::wstring& text, LPWSTR name, LPDWORD length) {
  if (!name || !length) return ERROR_INVALID_PARAMETER;
  if (*length < text.size() + 1) {
    return ERROR_MORE_DATA;
  }
  std::memcpy(name, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  *length = static_cast<DWORD>(text.size());
  return ERROR_SUCCESS;
}

}  // namespace

std::filesystem::path StorePath() {
  if (const char* env = std::getenv("DTM_REGISTRY"); env && *env) return env;
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".config";
  } else {
    base = std::filesystem::temp_directory_path();
  }
  return base / "dtm" / "registry.ini";
}

}  // namespace platform::registry

using platform::registry::Handle;
using platform::registry::Node;
using platform::registry::Store;
using platform::registry::Value;

namespace {

// Runs `use(store, node)` on the node an open key names, under the store's
// lock with the store brought up to date first. A handle the store does not
// know is invalid; a node that is gone was deleted behind the handle.
template <class Use>
LSTATUS WithKeyNode(HKEY key, Use&& use) {
  Store& store = Store::Instance();
  std::lock_guard lock(store.mu);
  store.Sync();
  Handle at;
  if (!store.Resolve(key, &at)) return ERROR_INVALID_HANDLE;
  Node* node = platform::registry::Find(store, at);
  if (!node) return at.path.empty() ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
  return use(store, *node);
}

}  // namespace

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, const void*, PHKEY result,
                        LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  Store& store = Store::Instance();
  std::lock_guard lock(store.mu);
  store.Sync();
  Handle at;
  if (LSTATUS status = platform::registry::Locate(store, key, subKey, &at); status != ERROR_SUCCESS)
    return status;
  Handle base;
  store.Resolve(key, &base);
  if (!platform::registry::Find(store, base)) return ERROR_KEY_DELETED;
  Node* node = store.Root(at.root);
  bool createdAny = false;
  for (const auto& part : at.path) {
    bool created = false;
    node = node->AddChild(part, &created);
    createdAny = createdAny || created;
  }
  if (createdAny) {
    if (LSTATUS status = store.Save(); status != ERROR_SUCCESS) return status;
  }
  if (disposition) *disposition = createdAny ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = store.NewHandle(at.root, std::move(at.path));
  return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  Store& store = Store::Instance();
  std::lock_guard lock(store.mu);
  store.Sync();
  Handle at;
  if (LSTATUS status = platform::registry::Locate(store, key, subKey, &at); status != ERROR_SUCCESS)
    return status;
  if (!platform::registry::Find(store, at)) return ERROR_FILE_NOT_FOUND;
  *result = store.NewHandle(at.root, std::move(at.path));
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
  Store& store = Store::Instance();
  std::lock_guard lock(store.mu);
  Handle at;
  if (!store.Resolve(key, &at)) return ERROR_INVALID_HANDLE;
  store.CloseHandle(key);  // closing a root key is accepted and does nothing
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  return WithKeyNode(key, [&](Store&, Node& node) -> LSTATUS {
    auto it = node.values.find(platform::registry::Fold(platform::registry::NameOrEmpty(valueName)));
    if (it == node.values.end()) return ERROR_FILE_NOT_FOUND;
    return platform::registry::CopyValueOut(it->second, type, data, size);
  });
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  Value value;
  value.name = platform::registry::NameOrEmpty(valueName);
  value.type = type;
  if (size > 0 && !data) return ERROR_INVALID_PARAMETER;
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      std::size_t count = size / sizeof(wchar_t);
      std::wstring text(count, L'\0');
      if (count) std::memcpy(text.data(), data, count * sizeof(wchar_t));
      text.resize(std::wcslen(text.c_str()));
      value.text = std::move(text);
      break;
    }
    case REG_DWORD:
      if (size != sizeof(DWORD)) return ERROR_INVALID_PARAMETER;
      std::memcpy(&value.number, data, sizeof(DWORD));
      break;
    case REG_BINARY:
      value.bytes.assign(data, data + size);
      break;
    default:
      return ERROR_INVALID_PARAMETER;
  }
  return WithKeyNode(key, [&](Store& store, Node& node) -> LSTATUS {
    Value& slot = node.values[platform::registry::Fold(value.name)];
    if (!slot.name.empty()) value.name = slot.name;  // an existing value keeps its spelling
    slot = std::move(value);
    return store.Save();
  });
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  return WithKeyNode(key, [&](Store& store, Node& node) -> LSTATUS {
    if (node.values.erase(platform::registry::Fold(platform::registry::NameOrEmpty(valueName))) == 0)
      return ERROR_FILE_NOT_FOUND;
    return store.Save();
  });
}

namespace {

LSTATUS DeleteKey(HKEY key, LPCWSTR subKey, bool recursive) {
  Store& store = Store::Instance();
  std::lock_guard lock(store.mu);
  store.Sync();
  Handle at;
  if (LSTATUS status = platform::registry::Locate(store, key, subKey, &at); status != ERROR_SUCCESS)
    return status;
  Node* node = platform::registry::Find(store, at);
  if (!node) return ERROR_FILE_NOT_FOUND;
  if (recursive && !subKey) {
    // Empty the key and keep it.
    if (node->children.empty() && node->values.empty()) return ERROR_SUCCESS;
    node->children.clear();
    node->values.clear();
    return store.Save();
  }
  if (at.path.empty()) return ERROR_ACCESS_DENIED;  // a root key cannot be deleted
  if (!recursive && !node->children.empty()) return ERROR_ACCESS_DENIED;
  Handle parentAt = at;
  parentAt.path.pop_back();
  Node* parent = platform::registry::Find(store, parentAt);
  parent->children.erase(platform::registry::Fold(at.path.back()));
  return store.Save();
}

}  // namespace

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  if (!subKey || !*subKey) return ERROR_INVALID_PARAMETER;
  return DeleteKey(key, subKey, false);
}

LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
  return DeleteKey(key, subKey && *subKey ? subKey : nullptr, true);
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD, LPWSTR keyClass,
                      LPDWORD classLength, PFILETIME lastWriteTime) {
  return WithKeyNode(key, [&](Store&, Node& node) -> LSTATUS {
    if (index >= node.children.size()) return ERROR_NO_MORE_ITEMS;
    auto it = std::next(node.children.begin(), index);
    if (keyClass && classLength && *classLength > 0) {
      keyClass[0] = L'\0';
      *classLength = 0;
    }
    if (lastWriteTime) *lastWriteTime = FILETIME{};
    return platform::registry::CopyNameOut(it->second->name, name, nameLength);
  });
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD, LPDWORD type,
                      LPBYTE data, LPDWORD size) {
  return WithKeyNode(key, [&](Store&, Node& node) -> LSTATUS {
    if (index >= node.values.size()) return ERROR_NO_MORE_ITEMS;
    auto it = std::next(node.values.begin(), index);
    if (LSTATUS status = platform::registry::CopyNameOut(it->second.name, name, nameLength);
        status != ERROR_SUCCESS)
      return status;
    return platform::registry::CopyValueOut(it->second, type, data, size);
  });
}

// ---------------------------------------------------------------------------
// C++ helper API

namespace platform::registry {

Key& Key::operator=(Key&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.Release();
  }
  return *this;
}

void Key::Close() {
  if (HKEY h = Release()) RegCloseKey(h);
}

Key Key::Open(HKEY root, const std::wstring& path, LSTATUS* status) {
  HKEY h = nullptr;
  LSTATUS s = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &h);
  if (status) *status = s;
  return Key(s == ERROR_SUCCESS ? h : nullptr);
}

Key Key::Create(HKEY root, const std::wstring& path, LSTATUS* status) {
  HKEY h = nullptr;
  LSTATUS s = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &h, nullptr);
  if (status) *status = s;
  return Key(s == ERROR_SUCCESS ? h : nullptr);
}

namespace {

// Runs `read` on the node at root\path (null when there is none) under one
// hold of the store's lock, after one check of the file: a read through the
// helper API costs one look at the file, not one per registry call.
template <class Read>
auto ReadNode(HKEY root, const std::wstring& path, Read read) {
  Store& store = Store::Instance();
  std::lock_guard lock(store.mu);
  store.Sync();
  Handle at;
  const Node* node = nullptr;
  if (Locate(store, root, path.c_str(), &at) == ERROR_SUCCESS) node = Find(store, at);
  return read(node);
}

}  // namespace

std::uint64_t ChangeCount() {
  Store& store = Store::Instance();
  std::lock_guard lock(store.mu);
  store.Sync();
  return store.ChangeCount();
}

bool StoreIsCorrupt() {
  Store& store = Store::Instance();
  std::lock_guard lock(store.mu);
  store.Sync();
  return store.Corrupt();
}

bool KeyExists(HKEY root, const std::wstring& path) {
  return ReadNode(root, path, [](const Node* node) { return node != nullptr; });
}

LSTATUS CreateKey(HKEY root, const std::wstring& path) {
  LSTATUS status = ERROR_SUCCESS;
  Key::Create(root, path, &status);
  return status;
}

std::optional<std::wstring> GetString(HKEY root, const std::wstring& path, const std::wstring& name) {
  return ReadNode(root, path, [&](const Node* node) -> std::optional<std::wstring> {
    if (!node) return std::nullopt;
    auto it = node->values.find(Fold(name));
    if (it == node->values.end()) return std::nullopt;
    const Value& value = it->second;
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) return std::nullopt;
    return value.text.substr(0, value.text.find(L'\0'));  // up to the first terminator
  });
}

std::optional<DWORD> GetDword(HKEY root, const std::wstring& path, const std::wstring& name) {
  return ReadNode(root, path, [&](const Node* node) -> std::optional<DWORD> {
    if (!node) return std::nullopt;
    auto it = node->values.find(Fold(name));
    if (it == node->values.end() || it->second.type != REG_DWORD) return std::nullopt;
    return it->second.number;
  });
}

LSTATUS SetString(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& value) {
  LSTATUS status = ERROR_SUCCESS;
  Key key = Key::Create(root, path, &status);
  if (!key) return status;
  return RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

LSTATUS SetDword(HKEY root, const std::wstring& path, const std::wstring& name, DWORD value) {
  LSTATUS status = ERROR_SUCCESS;
  Key key = Key::Create(root, path, &status);
  if (!key) return status;
  return RegSetValueExW(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LSTATUS DeleteValue(HKEY root, const std::wstring& path, const std::wstring& name) {
  LSTATUS status = ERROR_SUCCESS;
  Key key = Key::Open(root, path, &status);
  if (!key) return status;
  return RegDeleteValueW(key.get(), name.c_str());
}

LSTATUS DeleteTree(HKEY root, const std::wstring& path) {
  if (path.empty()) return ERROR_INVALID_PARAMETER;
  return RegDeleteTreeW(root, path.c_str());
}

std::vector<std::wstring> SubKeys(HKEY root, const std::wstring& path) {
  return ReadNode(root, path, [](const Node* node) {
    std::vector<std::wstring> names;
    if (node)
      for (const auto& [folded, child] : node->children) names.push_back(child->name);
    return names;
  });
}

}  // namespace platform::registry
