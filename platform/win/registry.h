// The registry store: keys and values under HKEY_LOCAL_MACHINE,
// HKEY_CLASSES_ROOT and HKEY_CURRENT_USER, kept in one UTF-8 text file.
//
// The file is named by the environment variable DTM_REGISTRY; without it the
// store is the user's own: $XDG_CONFIG_HOME/dtm/registry.ini, or
// ~/.config/dtm/registry.ini under $HOME, or else under the home folder the
// system gives the user (none: there is no store, StoreRefusal says so). The
// store names the libraries the programs load, so the user's own store is not
// used at all (nothing read, written or made beside it) where another user
// owns the file, its folder or its lock file, or others may write one of them;
// the folders it makes are the user's alone, and so is a store file it makes.
// The variable is read at every call, so a test can point the store at a file
// of its own; the path is worked out again only when it has changed.
//
// - Key and value names are case-insensitive and keep the case they were
//   created with; key paths are separated by backslashes.
// - Values are strings (REG_SZ, REG_EXPAND_SZ), 32-bit numbers (REG_DWORD) or
//   bytes (REG_BINARY). The unnamed value of a key has the empty name.
// - Every change is written at once, by the writer every file kept here goes
//   through (platform/files/atomic_file.h): a temporary file in the same
//   folder is written, flushed to disk and renamed over the store, so a crash
//   leaves the old or the new store, never a half-written one. A store that
//   is a symbolic link stays one (the file it leads to is replaced), the
//   file's mode stays, a read-only file is not written (every change fails,
//   and the log says why), and the temporary files of a writer that was
//   killed are removed by the next change. A change that leaves the store as
//   it was (a value set to what it holds already, a key created that exists)
//   writes nothing, so a read-only store serves every caller that only
//   makes sure of what it holds.
// - The store's companions - its lock file and the copies kept aside - are
//   beside the file its links lead to, so every name of one store shares them.
// - Processes share the store through "<file>.lock" next to it: a change
//   holds its advisory lock (flock) from reading the store to renaming the new
//   one over it, so concurrent writers never lose each other's values; and
//   each change raises a generation number kept in that file, which the other
//   processes read from memory (it is mapped), so a call looks at the store
//   file only after another process has changed it. A program that edits the
//   file without the lock file is not seen until the store next changes: edit
//   only while no program uses it.
// - Keys are at most 512 levels deep below their root key.
// - A file larger than kMaxStoreBytes is not read: it is taken as empty, as a
//   file that cannot be read is (below), without costing its size in memory.
// - A malformed line of the file is logged and left out; the lines around it
//   are kept (StoreLeftOut says which). The file stays as it is until the
//   store is next changed: then it is renamed to "<file>.corrupt" (or
//   "<file>.corrupt.N" when that is taken) before the change, which writes
//   the good lines only, so nothing of it is lost and no copy is made. A file
//   that cannot be read at all is taken as empty and renamed aside in the
//   same way. A path that names no regular file (a folder, a FIFO, a device, a loop of symbolic links) is not the
//   store's: it is logged once, taken as empty, never written or moved, and nothing is made beside it.
// - All functions may be called from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

// The predefined root keys.
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t{0x80000000u});
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001u});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002u});

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

// Access rights: accepted and not enforced (the store has no access control).
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Creates the key (and the keys on its path) or opens it when it exists.
// `disposition` (optional) tells which. `keyClass`, `options` and `security`
// are ignored.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                        REGSAM sam, const void* security, PHKEY result, LPDWORD disposition);
// Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist. A null or
// empty subKey opens `key` itself again.
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM sam, PHKEY result);
LSTATUS RegCloseKey(HKEY key);

// Reads a value. `type` (optional) receives its type. With `data` null, `*size`
// receives the size in bytes; with a buffer too small, ERROR_MORE_DATA and the
// size needed. Strings are wchar_t with their terminator counted.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD size);
// Writes a value of the types above; ERROR_INVALID_PARAMETER for another type or
// a size that does not fit it. A string may be given with or without its
// terminator; it ends at the first terminator.
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD size);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName);
// Deletes a key that has no sub-keys (ERROR_ACCESS_DENIED when it has some).
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey);
// Deletes a key with all its sub-keys and values. With a null subKey, deletes
// the sub-keys and values of `key` and keeps `key`.
LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey);

// Enumerates sub-keys in the order of their case-folded names; ERROR_NO_MORE_ITEMS
// past the last. `*nameLength` is in characters (terminator not counted on return).
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                      LPWSTR keyClass, LPDWORD classLength, PFILETIME lastWriteTime);
// Enumerates value names (and optionally their data) in the same way.
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                      LPDWORD type, LPBYTE data, LPDWORD size);

namespace platform::registry {

// The largest store file that is read. A store holds registrations and
// settings of some kilobytes; a file far larger is no store of this system.
inline constexpr std::uintmax_t kMaxStoreBytes = std::uintmax_t{16} << 20;

// The file the store uses now (DTM_REGISTRY or the per-user default); empty
// when there is no per-user folder to keep it in.
std::filesystem::path StorePath();

// Makes `folder`, where the store's companions go, and the folders above it
// that are missing: for the user's own store, for the user alone (others
// could put a store in a folder they may write); for a store DTM_REGISTRY
// names, as the umask gives. Why it could not, empty when it is there.
std::string MakeStoreFolder(const std::filesystem::path& folder);

// Why the store is not used at all, in words a user can act on ("there is
// no folder to keep it in: HOME is not set ...; set HOME or XDG_CONFIG_HOME,
// or name the store's file with DTM_REGISTRY", "its folder F can be written
// by other users (mode 0777), ..."): the store is then empty and every change
// fails. Empty when it is used, and always for a store DTM_REGISTRY names.
std::string StoreRefusal();

// A number that rises whenever the store may have changed since it was last
// taken: a change written by this process, the file changed by another
// process, or another file named by the variables. Looks at the file only
// when the shared generation moved (see above): cheap enough for every
// lookup. Lets a caller keep what it derived from the store until the number
// moves.
std::uint64_t ChangeCount();

// Whether the store's file could not be read at the last look, or not whole
// (malformed lines, StoreLeftOut; unreadable, StoreIsUnreadable): what could
// not be read is left out, and the file is kept as "<file>.corrupt" when the
// store is next written.
bool StoreIsCorrupt();

// The malformed lines of the store's file at the last look, which were left
// out ("line 7: garbage", "line 7: garbage and 2 more"); empty when there
// were none.
std::string StoreLeftOut();

// Why the store's file could not be read at all at the last look ("no
// permission to read it (mode 0200)", "it is larger than a registry store
// may be (16777216 bytes)", ...): a file without read bits in its mode is not
// read, even by root. Empty when it was read (or is missing, or is no file:
// StoreIsNotAFile).
std::string StoreIsUnreadable();

// Why a change of the store could not be written now, in words ("cannot
// write X: the file is read-only (mode 0444); ...", "cannot write X: the
// folder F cannot be written (Permission denied)", "cannot write X: F is not
// a folder", ...); empty when it could. Looks at the path and its folder only:
// nothing is made or written.
std::string StoreWriteRefusal();

// Why the last change this process could not write was refused, in the
// writer's words ("cannot write X: Permission denied"); empty before the
// first failed write.
std::string LastWriteError();

// What the store's path names when it is no regular file ("a folder", "a
// FIFO", "a loop of symbolic links", ...; links followed), empty otherwise.
// Such a store is empty, and nothing is written there, moved aside or made
// beside it: every change fails.
std::string StoreIsNotAFile();

// Where the store's file was last kept aside as corrupt ("<file>.corrupt" or
// "<file>.corrupt.N", beside the file the store's links lead to); empty while
// no copy was made.
std::filesystem::path CorruptCopy();

// Groups changes that belong together (a server library's registration):
// while a batch is open, the changes of every thread of the process are kept
// in memory and written once, when the outermost batch closes, and the lock
// file's lock is held from opening to closing, so another process sees all of
// them or none. Reads inside the batch see the changes. Close (or the
// destructor) writes; Close reports a failed write, which drops the batch's
// changes (the store is read again).
class ChangeBatch {
 public:
  ChangeBatch();
  ~ChangeBatch();
  ChangeBatch(const ChangeBatch&) = delete;
  ChangeBatch& operator=(const ChangeBatch&) = delete;
  LSTATUS Close();

 private:
  bool open_ = true;
};

// The C++ helper API over the same store. Paths are relative to a root key.
// Each call looks at the file once.
bool KeyExists(HKEY root, const std::wstring& path);
LSTATUS CreateKey(HKEY root, const std::wstring& path);
std::optional<std::wstring> GetString(HKEY root, const std::wstring& path, const std::wstring& name = {});
std::optional<DWORD> GetDword(HKEY root, const std::wstring& path, const std::wstring& name = {});
// Create the key when needed and write the value.
LSTATUS SetString(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& value);
LSTATUS SetDword(HKEY root, const std::wstring& path, const std::wstring& name, DWORD value);
LSTATUS DeleteValue(HKEY root, const std::wstring& path, const std::wstring& name);
// Deletes the key with everything under it.
LSTATUS DeleteTree(HKEY root, const std::wstring& path);
// Names of the direct sub-keys, in enumeration order; empty when the key does not exist.
std::vector<std::wstring> SubKeys(HKEY root, const std::wstring& path);

// Scoped key handle: closes on destruction.
class Key {
 public:
  Key() = default;
  explicit Key(HKEY handle) : handle_(handle) {}
  Key(Key&& other) noexcept : handle_(other.Release()) {}
  Key& operator=(Key&& other) noexcept;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() { Close(); }

  static Key Open(HKEY root, const std::wstring& path, LSTATUS* status = nullptr);
  static Key Create(HKEY root, const std::wstring& path, LSTATUS* status = nullptr);

  HKEY get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  HKEY Release() {
    HKEY h = handle_;
    handle_ = nullptr;
    return h;
  }
  void Close();

 private:
  HKEY handle_ = nullptr;
};

}  // namespace platform::registry
