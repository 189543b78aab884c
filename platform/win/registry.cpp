#include "platform/win/registry.h"

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "platform/files/atomic_file.h"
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
// Deepest key below a root key, as on the original platform. Deeper keys are
// neither created nor loaded: the tree is walked recursively when it is
// written and destroyed.
constexpr std::size_t kMaxKeyDepth = 512;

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

  // The same data of the same type (the name's spelling aside: a value
  // keeps the spelling it was created with).
  bool SameData(const Value& other) const {
    if (type != other.type) return false;
    switch (type) {
      case REG_SZ:
      case REG_EXPAND_SZ: return text == other.text;
      case REG_DWORD: return number == other.number;
      default: return bytes == other.bytes;
    }
  }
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
  const std::string utf8 = Narrow(text);
  // Runs of characters that need no escape are copied whole.
  auto plain = [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != '\\' && c != '"'; };
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t end = i;
    while (end < utf8.size() && plain(utf8[end])) ++end;
    out->append(utf8, i, end - i);
    if (end == utf8.size()) break;
    const char c = utf8[end];
    i = end + 1;
    switch (c) {
      case '\\': *out += "\\\\"; break;
      case '"': *out += "\\\""; break;
      case '\n': *out += "\\n"; break;
      case '\r': *out += "\\r"; break;
      case '\t': *out += "\\t"; break;
      default: {  // another control character
        static const char* kHex = "0123456789abcdef";
        const auto u = static_cast<unsigned char>(c);
        *out += "\\x";
        *out += kHex[u >> 4];
        *out += kHex[u & 15];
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

// Writes the value lines of `node`.
void WriteValues(std::string* out, const Node& node) {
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
}

// Writes the section of `node` and then those of its sub-keys. `path` holds
// the key's path in UTF-8; each level appends its name and takes it off
// again, so a deep tree costs no copies of the path.
void WriteNode(std::string* out, const Node& node, std::string* path) {
  *out += '[';
  *out += *path;
  *out += "]\n";
  WriteValues(out, node);
  *out += '\n';
  for (const auto& [folded, child] : node.children) {
    const std::size_t length = path->size();
    *path += '\\';
    *path += Narrow(child->name);
    WriteNode(out, *child, path);
    path->resize(length);
  }
}

std::string Serialize(const Node (&roots)[kRootCount]) {
  std::string out = "; Registry store of the DTM platform layer. UTF-8; edit only while no program uses it.\n\n";
  std::string path;
  for (int i = 0; i < kRootCount; ++i) {
    path = Narrow(kRootNames[i]);
    if (!roots[i].values.empty()) {
      // Values of the root key itself; its sub-keys follow as sections of their own.
      out += '[' + path + "]\n";
      WriteValues(&out, roots[i]);
      out += '\n';
    }
    const std::size_t length = path.size();
    for (const auto& [folded, child] : roots[i].children) {
      path += '\\';
      path += Narrow(child->name);
      WriteNode(&out, *child, &path);
      path.resize(length);
    }
  }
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

// Parses the text into `roots`, line by line. A malformed line is left out
// and described in the result ("line N: <text>"); the lines around it are
// kept. Values after a malformed key line are left out too: the key they
// belong to is unknown.
std::vector<std::string> Parse(std::string_view text, Node (&roots)[kRootCount]) {
  std::vector<std::string> bad;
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
      current = nullptr;
      std::vector<std::wstring> parts;
      std::wstring path = Widen(line.substr(1, line.size() - 2));
      if (SplitPath(path, &parts) && !parts.empty() && parts.size() - 1 <= kMaxKeyDepth) {
        int root = RootIndexOfName(parts[0]);
        if (root >= 0) {
          Node* node = &roots[root];
          bool created = false;
          for (std::size_t i = 1; i < parts.size(); ++i) node = node->AddChild(parts[i], &created);
          current = node;
          ok = true;
        }
      }
    } else if (current && (line[0] == '@' || line[0] == '"')) {
      ok = ParseValueLine(line, current);
    }
    if (!ok) bad.push_back("line " + std::to_string(number) + ": " + std::string(line.substr(0, 80)));
  }
  return bad;
}

// ---------------------------------------------------------------------------
// The per-user store's safety
//
// Without DTM_REGISTRY the store is the user's own, in the user's own
// folder: the store names the libraries the programs load, so a store that
// another user could have put there, or could change, is not used at all.
// A store named by DTM_REGISTRY is the one its user chose, shared with the
// users its folder admits.

bool StoreIsNamed() {
  const char* named = std::getenv("DTM_REGISTRY");
  return named != nullptr && *named != '\0';
}

// The home folder the system gives this process's user; empty when it gives none.
std::filesystem::path HomeOfThisUser() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return {};
  return found->pw_dir;
}

// The store's path in a message; a store without one (no home folder) by what it is.
std::string ShownStorePath(const std::filesystem::path& path) {
  return path.empty() ? std::string("the registry store") : path.string();
}

std::string ModeText(mode_t mode) {
  char text[16];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Why `path` (`what`: "the file", "its folder", "its lock file") lets another
// user choose what the store says: it belongs to another user, or others
// may write it. Empty when it is this user's alone, or is not there.
std::string OthersHold(const std::string& what, const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  if (st.st_uid != ::geteuid()) {
    return what + " " + path.string() + " belongs to another user (uid " + std::to_string(st.st_uid) +
           "), who could name in it the libraries the programs load; make it yours or remove it, or name a store "
           "with DTM_REGISTRY";
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return what + " " + path.string() + " can be written by other users (mode " + ModeText(st.st_mode) +
           "), who could name in it the libraries the programs load; let its owner alone write it (chmod go-w " +
           path.string() + "), or name a store with DTM_REGISTRY";
  }
  return {};
}

// Why the per-user store at `path` (StorePath) is not used; empty when it
// may be, and always for a store DTM_REGISTRY names.
std::string PerUserStoreRefusal(const std::filesystem::path& path) {
  if (StoreIsNamed()) return {};
  if (path.empty()) {
    return "there is no folder to keep it in: HOME is not set and the system names no home folder for this user "
           "(uid " +
           std::to_string(::geteuid()) +
           "); set HOME or XDG_CONFIG_HOME, or name the store's file with DTM_REGISTRY";
  }
  const std::filesystem::path file = files::FinalLinkTarget(path);
  std::filesystem::path lock = file;
  lock += ".lock";
  for (const auto& [what, checked] : {std::pair<const char*, std::filesystem::path>{"its folder", path.parent_path()},
                                      {"its folder", file.parent_path()},
                                      {"the file", file},
                                      {"its lock file", lock}}) {
    if (std::string why = OthersHold(what, checked); !why.empty()) return why;
  }
  return {};
}

// Makes `folder` and the folders above it that are missing (see
// platform::registry::MakeStoreFolder); why it is not there, empty when it is.
std::string MakeFolders(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  std::error_code ec;
  if (StoreIsNamed()) {
    std::filesystem::create_directories(folder, ec);
    return ec ? ec.message() : std::string();
  }
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path at = folder; !at.empty() && !std::filesystem::exists(at, ec);
       at = at.parent_path()) {
    missing.push_back(at);
    if (at.parent_path() == at) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return std::strerror(errno);
  }
  return {};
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

FileSignature SignatureOfStat(const struct stat& st) {
  FileSignature sig;
  sig.exists = true;
  sig.device = st.st_dev;
  sig.inode = st.st_ino;
  sig.size = st.st_size;
  sig.mtimeNs = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  sig.ctimeNs = std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  return sig;
}

FileSignature SignatureOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return FileSignature{};
  return SignatureOfStat(st);
}

enum class ReadOutcome { kRead, kFailed, kTooLarge };

// Reads the whole file open on `fd`, up to `limit` bytes: a file that holds
// more (one that grew since its size was looked at too) is kTooLarge, and no
// more than one buffer past the limit is read. kFailed on a read error
// (errno says which).
ReadOutcome ReadAll(int fd, std::string* text, std::uintmax_t limit = kMaxStoreBytes) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadOutcome::kFailed;
    if (n == 0) return ReadOutcome::kRead;
    if (text->size() + static_cast<std::size_t>(n) > limit) return ReadOutcome::kTooLarge;
    text->append(buffer, static_cast<std::size_t>(n));
  }
}

// Why a store file larger than kMaxStoreBytes is not read.
std::string TooLarge() {
  return "it is larger than a registry store may be (" + std::to_string(kMaxStoreBytes) + " bytes)";
}

// The lock file next to the store's file ("<file>.lock", beside the file its
// symbolic links lead to, so every name of one store shares one lock) that the
// processes using the store share:
// - an advisory lock (flock) that a process holds from reading the store to
//   replacing it, so that two writers never lose each other's changes;
// - a change generation (the file's first 8 bytes, mapped into memory) that
//   each writer raises after it has replaced the store, so that a reader
//   learns of another process's change without looking at the store file.
class StoreLockFile {
 public:
  StoreLockFile() {
    // A child made by fork shares the parent's open lock file, and with it
    // the parent's lock: it opens the file again before it uses it.
    static const int registered = ::pthread_atfork(nullptr, nullptr, [] { ++ForkCount(); });
    (void)registered;
  }
  StoreLockFile(const StoreLockFile&) = delete;
  StoreLockFile& operator=(const StoreLockFile&) = delete;
  ~StoreLockFile() { Close(); }

  // Opens (creating) the lock file of `store`; false when its folder is
  // missing or not writable, or when the store names no file it may use (a
  // folder, a FIFO, a device, a loop of links: nothing is made beside it).
  // The store then works without either.
  bool Open(const std::filesystem::path& store) {
    Close();
    std::filesystem::path file = files::FinalLinkTarget(store);
    if (!files::SpecialFileKind(file).empty()) return false;
    std::filesystem::path path = file;
    path += ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    fd_ = fd;
    store_ = store;
    file_ = std::move(file);
    forks_ = ForkCount().load(std::memory_order_relaxed);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size < static_cast<off_t>(sizeof(std::uint64_t)) &&
        ::ftruncate(fd, sizeof(std::uint64_t)) != 0) {
      return true;  // locks work; changes are found by looking at the store
    }
    void* map = ::mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map != MAP_FAILED) generation_ = static_cast<std::uint64_t*>(map);
    return true;
  }
  bool IsOpenFor(const std::filesystem::path& store) const {
    return fd_ >= 0 && forks_ == ForkCount().load(std::memory_order_relaxed) && store_ == store;
  }
  // The file the store's links led to when the lock file was opened.
  const std::filesystem::path& File() const { return file_; }
  // Closing never unlocks explicitly: a descriptor inherited through fork
  // shares the parent's lock, which must stay with the parent.
  void Close() {
    if (generation_) ::munmap(generation_, sizeof(std::uint64_t));
    generation_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    store_.clear();
    file_.clear();
  }

  // Takes the lock (waits for another process holding it); false when
  // the file is not open or the lock cannot be had.
  bool Lock() {
    if (fd_ < 0) return false;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }
  void Unlock() {
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
  }

  // The shared generation; none when it is not mapped.
  std::optional<std::uint64_t> Generation() const {
    if (!generation_) return std::nullopt;
    return std::atomic_ref<std::uint64_t>(*generation_).load(std::memory_order_acquire);
  }
  // Raises the generation after a change; call while holding the lock.
  std::optional<std::uint64_t> Raise() {
    if (!generation_) return std::nullopt;
    return std::atomic_ref<std::uint64_t>(*generation_).fetch_add(1, std::memory_order_acq_rel) + 1;
  }

 private:
  static std::atomic<unsigned>& ForkCount() {
    static std::atomic<unsigned> count{0};
    return count;
  }

  int fd_ = -1;
  unsigned forks_ = 0;  // ForkCount when the file was opened
  std::uint64_t* generation_ = nullptr;
  std::filesystem::path store_;
  std::filesystem::path file_;
};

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

  // Holds the lock file's lock for a change (read, change, write) of the
  // store; see StoreLockFile.
  class WriteLock {
   public:
    // Inside a batch the batch holds the lock already, and keeps it.
    explicit WriteLock(Store& store) : store_(store), inBatch_(store.batchDepth_ > 0) {
      if (!inBatch_) locked_ = store.LockForWriting();
    }
    ~WriteLock() {
      if (!inBatch_) store_.UnlockAfterWriting(locked_);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

   private:
    Store& store_;
    bool inBatch_;
    bool locked_ = false;
  };

  // Opens a batch of changes (see platform::registry::ChangeBatch). Call with
  // `mu` held.
  void BeginBatch() {
    if (batchDepth_++ > 0) return;
    batchLocked_ = LockForWriting();
    batchDirty_ = false;
  }
  // Closes a batch: the outermost one writes what changed inside it. Call
  // with `mu` held.
  LSTATUS EndBatch() {
    if (batchDepth_ == 0 || --batchDepth_ > 0) return ERROR_SUCCESS;
    LSTATUS status = ERROR_SUCCESS;
    if (batchDirty_) status = Write();
    batchDirty_ = false;
    UnlockAfterWriting(batchLocked_);
    return status;
  }

  // Brings the tree up to date with the file. Call with `mu` held (and, for
  // a change, a WriteLock). While nothing moved the shared generation since
  // the last look, the file is not looked at; a change always looks.
  void Sync() {
    const std::filesystem::path& path = CurrentPath();
    const bool samePath = loaded_ && pathLoaded_ == pathGeneration_;
    // A store refused is not looked into, and nothing is made beside it; it
    // is looked at again at every call while it is refused, and read once it
    // is not.
    bool refusalChanged = false;
    if (!samePath || !refusal_.empty()) {
      std::string refusal = PerUserStoreRefusal(path);
      refusalChanged = refusal != refusal_;
      refusal_ = std::move(refusal);
    }
    if (!refusal_.empty()) {
      lockFile_.Close();
    } else if (!lockFile_.IsOpenFor(path)) {
      lockFile_.Open(path);
    }
    const std::optional<std::uint64_t> generation = lockFile_.Generation();
    if (samePath && !writing_ && generation && seenGeneration_ == generation) return;
    if (!samePath || refusalChanged || SignatureOf(path) != signature_) Load(path);
    pathLoaded_ = pathGeneration_;
    seenGeneration_ = generation;
  }

  // Rises whenever the tree may differ from what a caller saw before: a
  // re-read (another process changed the file, another file was named) or a
  // change written by this process. Call with `mu` held, after Sync.
  std::uint64_t ChangeCount() const { return changes_; }
  // Whether the file read last could not be parsed. Call with `mu` held, after Sync.
  bool Corrupt() const { return corrupt_; }
  // Why the store is not used at all (PerUserStoreRefusal); empty when it
  // is. Call with `mu` held, after Sync.
  const std::string& Refusal() const { return refusal_; }
  // What the path names when it is no regular file ("a folder", ...); empty
  // otherwise. Call with `mu` held, after Sync.
  const std::string& NotAFile() const { return notAFile_; }
  // Why the file read last could not be read at all ("no permission to read
  // it (mode 0200)", ...); empty when it was read. Call with `mu` held, after Sync.
  const std::string& Unreadable() const { return unreadableWhy_; }
  // The malformed lines of the file read last, left out; empty when none. Call with `mu` held, after Sync.
  const std::string& LeftOut() const { return leftOut_; }
  // Where the file was last kept aside; empty while no copy was made. Call with `mu` held, after Sync.
  const std::filesystem::path& CorruptCopy() const { return corruptCopy_; }
  // Why the last failed write failed; empty before one. Call with `mu` held.
  const std::string& LastWriteError() const { return lastWriteError_; }

  // Writes the tree to the file. Call with `mu` and a WriteLock held. On
  // failure the change is dropped: the next call re-reads the file.
  // Inside a batch the write waits for the batch's end.
  LSTATUS Save() {
    if (batchDepth_ > 0) {
      batchDirty_ = true;
      ++changes_;
      return ERROR_SUCCESS;
    }
    return Write();
  }

  Node* Root(int index) { return &roots_[index]; }

 private:
  LSTATUS Write() {
    std::string text = Serialize(roots_);
    std::string error;
    // What the path names is looked at again just before the write: a folder,
    // FIFO, device or loop of links put there since the last read is left
    // alone as well. The writer keeps the rules of every file kept here: a
    // link is written through, the mode stays, a read-only file is refused.
    // A read-only file is refused before an unreadable one is moved aside.
    notAFile_ = files::SpecialFileKind(path_);
    error = notAFile_.empty() ? files::ReplaceRefusal(path_)
                              : "cannot write " + path_.string() + ": it is " + notAFile_ + ", not a file";
    if (!refusal_.empty()) error = "cannot write " + ShownStorePath(path_) + ": " + refusal_;
    // A per-user store made now is writable by its user alone, whatever the umask lets others do.
    const std::filesystem::path file = files::FinalLinkTarget(path_);
    struct stat before {};
    const bool madeNow = !StoreIsNamed() && ::stat(file.c_str(), &before) != 0;
    if (!error.empty() || !KeepUnreadableAside(&error) || !files::WriteFileAtomically(path_, text, &error)) {
      PLATFORM_LOG_ERROR("Registry store " << path_.string() << ": " << error);
      lastWriteError_ = error;
      loaded_ = false;
      return ERROR_WRITE_FAULT;
    }
    if (struct stat made {}; madeNow && ::stat(file.c_str(), &made) == 0 && (made.st_mode & (S_IWGRP | S_IWOTH)) != 0)
      (void)::chmod(file.c_str(), made.st_mode & 07777 & ~(S_IWGRP | S_IWOTH));
    // The file holds the good lines only now: nothing of it is left out.
    unreadable_ = false;
    corrupt_ = false;
    leftOut_.clear();
    signature_ = SignatureOf(path_);
    if (lockFile_.IsOpenFor(path_)) seenGeneration_ = lockFile_.Raise();
    ++changes_;
    return ERROR_SUCCESS;
  }

  // Takes the lock file's lock for a change; false when it cannot be had
  // (the store then works without it).
  bool LockForWriting() {
    const std::filesystem::path& path = CurrentPath();
    // Looked at again for every change: a store refused is neither written
    // nor has anything made beside it, and a store that was refused and is
    // not now is read before it is changed.
    std::string refusal = PerUserStoreRefusal(path);
    if (refusal != refusal_) loaded_ = false;
    refusal_ = std::move(refusal);
    writing_ = true;
    if (!refusal_.empty()) return false;
    (void)MakeFolders(path.parent_path());
    // A link retargeted since the lock file was opened: the lock is the one beside the file it leads to now.
    if (!lockFile_.IsOpenFor(path) || lockFile_.File() != files::FinalLinkTarget(path)) lockFile_.Open(path);
    return lockFile_.Lock();
  }
  void UnlockAfterWriting(bool locked) {
    writing_ = false;
    if (locked) lockFile_.Unlock();
  }

 public:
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
  // so a test may point the store elsewhere at any time; while DTM_REGISTRY
  // names the file, the other two do not matter).
  const std::filesystem::path& CurrentPath() {
    const char* named = std::getenv("DTM_REGISTRY");
    if (pathKnown_ && named && *named && pathVariables_[0] && *pathVariables_[0] == named) return currentPath_;
    const char* variables[kPathVariables] = {named, std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")};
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

  // Reads the tree from the file. Malformed lines are logged and left out,
  // and the file is renamed aside when the store is next written, so that
  // the write, which keeps the good lines only, loses nothing; until then it
  // stays as it is, and nothing is copied. A file that cannot be read at all
  // is taken as empty and renamed aside in the same way.
  void Load(const std::filesystem::path& path) {
    ++changes_;
    for (auto& root : roots_) root = Node{};
    path_ = path;
    signature_ = FileSignature{};
    loaded_ = true;
    unreadable_ = false;
    unreadableWhy_.clear();
    corrupt_ = false;
    leftOut_.clear();
    notAFile_.clear();
    corruptCopy_.clear();
    refusal_ = PerUserStoreRefusal(path);
    if (!refusal_.empty()) {
      // Looked at again only when it changes: one message per state of it.
      signature_ = SignatureOf(path);
      PLATFORM_LOG_ERROR("Registry store not used (" << ShownStorePath(path) << "): " << refusal_);
      return;
    }
    // Without blocking: a FIFO at the path would wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      const int code = errno;
      // No store yet; a part of its folder's path that is a file holds none
      // either (a change then says why it cannot write there).
      if (code == ENOENT || code == ENOTDIR) return;
      // A socket (which cannot be opened at all) or a loop of symbolic links
      // names no file: like a folder, it is the user's.
      if (!(notAFile_ = files::SpecialFileKind(path)).empty()) {
        // Looked at again only when it changes: one message per state of it.
        signature_ = SignatureOf(path);
        PLATFORM_LOG_ERROR("Registry store " << path.string() << " is " << notAFile_
                                             << ", not a file: nothing is read from it or written to it");
        return;
      }
      MarkUnreadable(path, code == EACCES || code == EPERM ? NoReadPermission(path) : std::strerror(code));
      return;
    }
    struct stat st {};
    const bool stated = ::fstat(fd, &st) == 0;
    // A file its user made unreadable is not read behind the user's back: as
    // for a write (files::ReplaceRefusal), the mode's read bits decide, also
    // for a process of root, which could open it.
    if (stated && S_ISREG(st.st_mode) && (st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH)) == 0) {
      ::close(fd);
      MarkUnreadable(path, NoReadPermission(path));
      return;
    }
    if (stated && !S_ISREG(st.st_mode)) {
      // A folder, FIFO or device is the user's, not a store: it is neither
      // read nor written, nor set aside.
      ::close(fd);
      notAFile_ = files::FileKindName(st.st_mode);
      signature_ = SignatureOfStat(st);
      PLATFORM_LOG_ERROR("Registry store " << path.string() << " is " << notAFile_
                                           << ", not a file: nothing is read from it or written to it");
      return;
    }
    // A file far larger than any store is not read into memory (nor copied
    // aside): it is set aside by a rename when the store is next written.
    if (stated && static_cast<std::uintmax_t>(st.st_size) > kMaxStoreBytes) {
      ::close(fd);
      MarkUnreadable(path, TooLarge());
      return;
    }
    std::string text;
    const ReadOutcome read = stated ? ReadAll(fd, &text) : ReadOutcome::kFailed;
    const int readError = errno;
    ::close(fd);
    if (read != ReadOutcome::kRead) {
      MarkUnreadable(path, read == ReadOutcome::kTooLarge ? TooLarge() : std::strerror(readError));
      return;
    }
    signature_ = SignatureOfStat(st);
    const std::vector<std::string> bad = Parse(text, roots_);
    if (bad.empty()) return;
    corrupt_ = true;
    leftOut_ = bad.front() + (bad.size() > 1 ? " and " + std::to_string(bad.size() - 1) + " more" : std::string());
    constexpr std::size_t kLinesLogged = 10;
    for (std::size_t i = 0; i < bad.size() && i < kLinesLogged; ++i)
      PLATFORM_LOG_ERROR("Registry store " << path.string() << " is corrupt: " << bad[i] << " (left out)");
    if (bad.size() > kLinesLogged)
      PLATFORM_LOG_ERROR("Registry store " << path.string() << ": " << bad.size() - kLinesLogged
                                           << " more malformed lines left out");
  }

  // A file that cannot be read at all: the store is taken as empty, and the
  // file is set aside when the store is next written (see KeepUnreadableAside).
  void MarkUnreadable(const std::filesystem::path& path, std::string why) {
    PLATFORM_LOG_ERROR("Registry store " << path.string() << " cannot be read (" << why
                                         << "); it is taken as empty and set aside when next written");
    unreadable_ = true;
    unreadableWhy_ = std::move(why);
    corrupt_ = true;
    // Looked at again only when the file changes: one message per state of it.
    signature_ = SignatureOf(path);
  }
  static std::string NoReadPermission(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "no permission to read it";
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return std::string("no permission to read it (mode ") + mode + ")";
  }

  // The name of the n-th copy of a store's file kept aside: "<file>.corrupt",
  // then "<file>.corrupt.N", beside the file the store's links lead to.
  static std::filesystem::path CopyName(const std::filesystem::path& path, int n) {
    std::filesystem::path keep = files::FinalLinkTarget(path);
    keep += n == 0 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
    return keep;
  }
  static constexpr int kMaxCopies = 100;

  // Before the first write over a file that could not be read, or not whole,
  // renames it to "<file>.corrupt" (or "<file>.corrupt.N" when that is
  // taken), so that nothing of it is lost. A link stays: the file it leads to
  // is moved.
  bool KeepUnreadableAside(std::string* error) {
    if (!unreadable_ && leftOut_.empty()) return true;
    const std::filesystem::path file = files::FinalLinkTarget(path_);
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 && errno == ENOENT) return true;
    for (int n = 0; n < kMaxCopies; ++n) {
      const std::filesystem::path keep = CopyName(path_, n);
      bool existed = false;
      std::string why;
      if (files::RenameWithoutReplacing(file, keep, &why, &existed)) {
        corruptCopy_ = keep;
        PLATFORM_LOG_ERROR("Registry store " << path_.string() << ": the file as it was is kept as " << keep.string());
        return true;
      }
      if (!existed) {
        *error = "cannot keep the unreadable store: " + why;
        return false;
      }
    }
    *error = "cannot keep the unreadable store: too many copies kept already";
    return false;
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
  bool unreadable_ = false;
  std::string unreadableWhy_;  // why the file read last could not be read, empty when it was
  bool corrupt_ = false;     // the file read last had lines that could not be parsed, or could not be read
  std::string leftOut_;      // its malformed lines, left out ("line 7: ..." and how many more), empty when none
  std::string notAFile_;     // what the path names when that is no regular file ("a folder", ...)
  std::string refusal_;      // why the store is not used at all (PerUserStoreRefusal), empty when it is
  std::filesystem::path corruptCopy_;  // where the file was last kept aside, empty before that
  std::string lastWriteError_;         // why the last failed write failed
  bool writing_ = false;                         // a WriteLock or a batch holds the lock
  int batchDepth_ = 0;                           // open batches
  bool batchLocked_ = false;                     // the open batch has the lock file's lock
  bool batchDirty_ = false;                      // the open batch changed the tree
  StoreLockFile lockFile_;                       // of currentPath_
  std::optional<std::uint64_t> seenGeneration_;  // the lock file's generation when the file was last looked at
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
  } else if (const std::filesystem::path own = HomeOfThisUser(); !own.empty()) {
    base = own / ".config";
  } else {
    return {};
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
// lock with the store brought up to date first; `change`: under the lock
// file's lock as well (use changes the node and saves). A handle the store
// does not know is invalid; a node that is gone was deleted behind the handle.
template <class Use>
LSTATUS WithKeyNode(HKEY key, bool change, Use&& use) {
  Store& store = Store::Instance();
  std::lock_guard lock(store.mu);
  std::optional<Store::WriteLock> fileLock;
  if (change) fileLock.emplace(store);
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
  Store::WriteLock fileLock(store);
  store.Sync();
  Handle at;
  if (LSTATUS status = platform::registry::Locate(store, key, subKey, &at); status != ERROR_SUCCESS)
    return status;
  if (at.path.size() > platform::registry::kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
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
  return WithKeyNode(key, false, [&](Store&, Node& node) -> LSTATUS {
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
  return WithKeyNode(key, true, [&](Store& store, Node& node) -> LSTATUS {
    const std::wstring folded = platform::registry::Fold(value.name);
    // A value that holds this data already is left as it is: nothing is written.
    if (auto it = node.values.find(folded); it != node.values.end() && it->second.SameData(value))
      return ERROR_SUCCESS;
    Value& slot = node.values[folded];
    if (!slot.name.empty()) value.name = slot.name;  // an existing value keeps its spelling
    slot = std::move(value);
    return store.Save();
  });
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  return WithKeyNode(key, true, [&](Store& store, Node& node) -> LSTATUS {
    if (node.values.erase(platform::registry::Fold(platform::registry::NameOrEmpty(valueName))) == 0)
      return ERROR_FILE_NOT_FOUND;
    return store.Save();
  });
}

namespace {

LSTATUS DeleteKey(HKEY key, LPCWSTR subKey, bool recursive) {
  Store& store = Store::Instance();
  std::lock_guard lock(store.mu);
  Store::WriteLock fileLock(store);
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
  return WithKeyNode(key, false, [&](Store&, Node& node) -> LSTATUS {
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
  return WithKeyNode(key, false, [&](Store&, Node& node) -> LSTATUS {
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

ChangeBatch::ChangeBatch() {
  Store& store = Store::Instance();
  std::lock_guard lock(store.mu);
  store.BeginBatch();
}

ChangeBatch::~ChangeBatch() { Close(); }

LSTATUS ChangeBatch::Close() {
  if (!open_) return ERROR_SUCCESS;
  open_ = false;
  Store& store = Store::Instance();
  std::lock_guard lock(store.mu);
  return store.EndBatch();
}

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

std::string StoreIsNotAFile() {
  Store& store = Store::Instance();
  std::lock_guard lock(store.mu);
  store.Sync();
  return store.NotAFile();
}

std::string MakeStoreFolder(const std::filesystem::path& folder) { return MakeFolders(folder); }

std::string StoreRefusal() {
  Store& store = Store::Instance();
  std::lock_guard lock(store.mu);
  store.Sync();
  return store.Refusal();
}

std::string StoreIsUnreadable() {
  Store& store = Store::Instance();
  std::lock_guard lock(store.mu);
  store.Sync();
  return store.Unreadable();
}

std::string StoreLeftOut() {
  Store& store = Store::Instance();
  std::lock_guard lock(store.mu);
  store.Sync();
  return store.LeftOut();
}

std::filesystem::path CorruptCopy() {
  Store& store = Store::Instance();
  std::lock_guard lock(store.mu);
  store.Sync();
  return store.CorruptCopy();
}

std::string LastWriteError() {
  Store& store = Store::Instance();
  std::lock_guard lock(store.mu);
  return store.LastWriteError();
}

std::string StoreWriteRefusal() {
  static constexpr char kElsewhere[] = "; name a store in another folder with DTM_REGISTRY";
  const std::filesystem::path path = StorePath();
  if (std::string refusal = PerUserStoreRefusal(path); !refusal.empty())
    return "cannot write " + ShownStorePath(path) + ": " + refusal;
  // What the path names: a folder, FIFO, ... or a read-only file.
  if (std::string refusal = files::ReplaceRefusal(path); !refusal.empty()) return refusal;
  // The folder the file goes into (made when it is missing): the nearest
  // part of its path that exists must be a folder this process may write.
  const std::filesystem::path file = files::FinalLinkTarget(path);
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  std::filesystem::path existing = folder;
  struct stat st {};
  while (::stat(existing.c_str(), &st) != 0) {
    const int code = errno;
    if (code != ENOENT || existing == "." || existing.parent_path() == existing) {
      return "cannot write " + file.string() + ": the folder " + existing.string() + " cannot be used (" +
             std::strerror(code) + ")" + kElsewhere;
    }
    existing = existing.has_parent_path() ? existing.parent_path() : std::filesystem::path(".");
  }
  if (!S_ISDIR(st.st_mode))
    return "cannot write " + file.string() + ": " + existing.string() + " is not a folder" + kElsewhere;
  if (::access(existing.c_str(), W_OK | X_OK) != 0) {
    const std::string why = std::strerror(errno);
    return "cannot write " + file.string() + ": the folder " + existing.string() + " cannot be written (" + why +
           "); make it writable, or name a store in another folder with DTM_REGISTRY";
  }
  return {};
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
