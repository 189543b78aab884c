#include "platform/win/named_lock.h"

#include "platform/win/detail/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "platform/files/atomic_file.h"
#include "platform/log.h"
#include "platform/win/registry.h"

namespace platform::win::detail {

namespace {

constexpr std::size_t kLongestLockFileName = 200;

std::string EncodeLockFileName(const std::wstring& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string bytes = platform::Narrow(name);
  std::string encoded = "m-";
  for (unsigned char c : bytes) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '_' || c == '-';
    if (plain) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0xF];
    }
  }
  if (encoded.size() + 5 > kLongestLockFileName) {
    // FNV-1a of the name's bytes: the same in every process.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
      hash ^= c;
      hash *= 0x100000001b3ull;
    }
    encoded = "m-#";
    for (int shift = 60; shift >= 0; shift -= 4) encoded += kHex[(hash >> shift) & 0xF];
  }
  return encoded + ".lock";
}

// A write lock over the whole file.
struct flock WholeFileLock() {
  struct flock lock;
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

}  // namespace

std::filesystem::path NamedObjectFolder() {
  // Beside the file the store's links lead to, as the store's lock and kept
  // copies are: every name of one store shares one set of named objects.
  std::filesystem::path store = platform::files::FinalLinkTarget(platform::registry::StorePath());
  return store.parent_path() / (store.filename().string() + ".objects");
}

std::filesystem::path NamedObjectLockFile(const std::wstring& name) {
  return NamedObjectFolder() / EncodeLockFileName(name);
}

namespace {

// The permission bits of `folder` that admit users other than its owner, or
// none when it cannot be looked at.
mode_t SharedBits(const std::filesystem::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return 0;
  return st.st_mode & (S_IRWXG | S_IRWXO | S_ISVTX);
}

// Makes the folder of the named objects: open to the users the store's folder
// admits (its group and other bits, and its sticky bit), so that every user of
// a shared store shares its names. False with the reason in `why`.
bool MakeFolder(const std::filesystem::path& folder, std::string* why) {
  // A store that is not used has no named objects beside it either.
  if (const std::string refusal = platform::registry::StoreRefusal(); !refusal.empty()) {
    *why = "cannot create " + folder.string() + ": the registry store is not used: " + refusal;
    return false;
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    *why = "cannot create " + folder.string() + ": it is in the way, and is no folder";
    return false;
  }
  // A store named without a folder is in the current one.
  const std::filesystem::path parent = folder.has_parent_path() ? folder.parent_path() : std::filesystem::path(".");
  if (const std::string made = platform::registry::MakeStoreFolder(parent); !made.empty()) {
    *why = "cannot create " + folder.string() + ": " + made;
    return false;
  }
  if (::mkdir(folder.c_str(), 0700) != 0) {
    const int code = errno;
    if (code == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    *why = "cannot create " + folder.string() + ": " + std::strerror(code);
    return false;
  }
  const mode_t shared = SharedBits(parent);
  if (shared != 0) (void)::chmod(folder.c_str(), 0700 | shared);
  return true;
}

// Who the mode of `path` shuts out, for a file that cannot be opened: "it
// belongs to another user (uid 1001) and is not writable for this one (mode
// 0600)"; empty when it is this user's, or cannot be looked at.
std::string OtherUsersFile(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || st.st_uid == ::geteuid()) return {};
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return "it belongs to another user (uid " + std::to_string(st.st_uid) + ") and is not writable for this one (mode " +
         mode + ")";
}

// Opens (creating it and its folder) the lock file of `name`; -1 with the
// reason in `why` when it cannot be had. A file made here is open to the
// users the folder admits, as the folder is to them: readable where they may
// read the folder (they see the name held), writable where they may make
// files in it (they take the name as its maker does).
int OpenLockFile(const std::wstring& name, std::string* why) {
  const std::filesystem::path file = NamedObjectLockFile(name);
  if (!MakeFolder(file.parent_path(), why)) return -1;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    const mode_t folder = SharedBits(file.parent_path());
    const mode_t mode = 0600 | (folder & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH));
    if (mode != 0600) (void)::fchmod(fd, mode);
    return fd;
  }
  if (errno == EEXIST) fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    const std::string owner = code == EACCES ? OtherUsersFile(file) : std::string();
    *why = "cannot open " + file.string() + ": " + (owner.empty() ? std::string(std::strerror(code)) : owner);
  }
  return fd;
}

// Tries the name's lock on `fd`: 0 when taken, else the errno of the
// refusal (EAGAIN or EACCES: another process holds it).
int TryLock(int fd) {
  struct flock lock = WholeFileLock();
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

bool HeldByAnother(int cause) { return cause == EAGAIN || cause == EACCES; }

// Whether `file` still names the file open on `fd`: a holder that lets a name
// go removes its file, and one that opened the file just before that holds a
// lock that no one else sees.
bool StillNamed(const std::filesystem::path& file, int fd) {
  struct stat named {}, open {};
  return ::stat(file.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

// Removes the lock file of `name` while `fd` holds its lock (the name is let
// go next), so that the folder keeps no file of a name no one holds.
void RemoveHeldFile(const std::wstring& name, int fd) {
  const std::filesystem::path file = NamedObjectLockFile(name);
  if (StillNamed(file, fd)) (void)::unlink(file.c_str());
}

// A lock (flock) on the folder of the lock files itself, held for one step:
// shared while a process opens a name's file and locks it, or asks whether
// it is held; exclusive while a process locks a file it does not hold for
// the name, to remove it. So no file is removed between its opening and its
// locking by a process that takes its name, and no one sees such a passing
// lock as a holder. Held() is false where the folder cannot be locked (it is
// missing, or its file system has no such locks): the step then goes on
// without, and nothing is removed that way.
class FolderGuard {
 public:
  FolderGuard(const std::filesystem::path& folder, int operation) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    int result = 0;
    while ((result = ::flock(fd_, operation)) != 0 && errno == EINTR) {
    }
    held_ = result == 0;
  }
  ~FolderGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderGuard(const FolderGuard&) = delete;
  FolderGuard& operator=(const FolderGuard&) = delete;
  bool Held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

bool IsLockFileName(const std::string& name) {
  return name.size() > 7 && name.rfind("m-", 0) == 0 && name.compare(name.size() - 5, 5, ".lock") == 0;
}

// Removes the lock files of `folder` whose holder is gone: a process killed
// while it held a name leaves its file, and a name of its own (a method's
// lock carries a new GUID each time) is never taken again to remove it. A
// file is removed only while this process has its lock, which no holder
// ever lets another take; where another process is taking a name or
// removing files at the moment, this pass is left to the next.
void RemoveAbandonedLockFiles(const std::filesystem::path& folder) {
  FolderGuard guard(folder, LOCK_EX | LOCK_NB);
  if (!guard.Held()) return;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return;
  for (const std::filesystem::directory_entry& entry : entries) {
    const std::filesystem::path file = entry.path();
    if (!IsLockFileName(file.filename().string())) continue;
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;  // another user's, or gone meanwhile
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && TryLock(fd) == 0 && StillNamed(file, fd)) {
      (void)::unlink(file.c_str());
    }
    ::close(fd);
  }
}

}  // namespace

PublishResult PublishNamedObject(const std::wstring& name, int* descriptor) {
  *descriptor = -1;
  const std::filesystem::path folder = NamedObjectFolder();
  std::string why;
  if (!MakeFolder(folder, &why)) {
    PLATFORM_LOG_WARN("Named mutex " << platform::Narrow(name) << " stays in this process: " << why);
    return PublishResult::kUnavailable;
  }
  RemoveAbandonedLockFiles(folder);
  // A file removed by a holder that let the name go meanwhile is opened anew.
  for (int attempt = 0;; ++attempt) {
    int fd = -1;
    int cause = 0;
    {
      FolderGuard guard(folder, LOCK_SH);
      fd = OpenLockFile(name, &why);
      if (fd >= 0) cause = TryLock(fd);
    }
    if (fd < 0) {
      PLATFORM_LOG_WARN("Named mutex " << platform::Narrow(name) << " stays in this process: " << why);
      return PublishResult::kUnavailable;
    }
    if (cause == 0) {
      if (!StillNamed(NamedObjectLockFile(name), fd) && attempt < 100) {
        ::close(fd);
        continue;
      }
      *descriptor = fd;
      return PublishResult::kPublished;
    }
    ::close(fd);
    if (HeldByAnother(cause)) return PublishResult::kHeldElsewhere;
    PLATFORM_LOG_WARN("Named mutex " << platform::Narrow(name) << " stays in this process: cannot lock "
                                     << NamedObjectLockFile(name).string() << ": " << std::strerror(cause));
    return PublishResult::kUnavailable;
  }
}

bool NamedObjectHeldElsewhere(const std::wstring& name) {
  // Not while a process removes abandoned files, whose passing lock is no holder.
  FolderGuard guard(NamedObjectFolder(), LOCK_SH);
  const int fd = ::open(NamedObjectLockFile(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;  // never published, or let go
  struct flock lock = WholeFileLock();
  const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

void UnpublishNamedObject(const std::wstring& name, int descriptor) {
  if (descriptor < 0) return;
  RemoveHeldFile(name, descriptor);
  ::close(descriptor);
}

}  // namespace platform::win::detail

namespace platform::win {

std::string NamedMutexStaysLocal(const std::wstring& name) {
  std::string why;
  if (!detail::MakeFolder(detail::NamedObjectFolder(), &why)) return why;
  // The question locks a file it does not hold for the name, and may remove
  // it: as a removal of abandoned files does, it keeps the folder to itself.
  detail::FolderGuard guard(detail::NamedObjectFolder(), LOCK_EX);
  const int fd = detail::OpenLockFile(name, &why);
  if (fd < 0) return why;
  // The lock is tried on a description of its own and let go with it: a
  // lock this process holds on the name already (another description)
  // refuses it as another process's would, and either way it can be shared.
  const int cause = detail::TryLock(fd);
  // A file no one else holds is not left behind.
  if (cause == 0) detail::RemoveHeldFile(name, fd);
  ::close(fd);
  if (cause == 0 || detail::HeldByAnother(cause)) return {};
  return "cannot lock " + detail::NamedObjectLockFile(name).string() + ": " + std::strerror(cause);
}

std::string MakeNamedObjectFolder() {
  std::string why;
  const std::filesystem::path folder = detail::NamedObjectFolder();
  if (!detail::MakeFolder(folder, &why)) return why;
  detail::RemoveAbandonedLockFiles(folder);
  return {};
}

}  // namespace platform::win
