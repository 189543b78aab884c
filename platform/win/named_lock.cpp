#include "platform/win/named_lock.h"

#include "platform/win/detail/named_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

// Opens (creating it and its folder) the lock file of `name`; -1 with the
// reason in `why` when it cannot be had.
int OpenLockFile(const std::wstring& name, std::string* why) {
  const std::filesystem::path file = NamedObjectLockFile(name);
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) {
    *why = "cannot create " + file.parent_path().string() + ": " + error.message();
    return -1;
  }
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) *why = "cannot open " + file.string() + ": " + std::strerror(errno);
  return fd;
}

// Tries the name's lock on `fd`: 0 when taken, else the errno of the
// refusal (EAGAIN or EACCES: another process holds it).
int TryLock(int fd) {
  struct flock lock = WholeFileLock();
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

bool HeldByAnother(int cause) { return cause == EAGAIN || cause == EACCES; }

}  // namespace

PublishResult PublishNamedObject(const std::wstring& name, int* descriptor) {
  *descriptor = -1;
  std::string why;
  const int fd = OpenLockFile(name, &why);
  if (fd < 0) {
    PLATFORM_LOG_WARN("Named mutex " << platform::Narrow(name) << " stays in this process: " << why);
    return PublishResult::kUnavailable;
  }
  const int cause = TryLock(fd);
  if (cause == 0) {
    *descriptor = fd;
    return PublishResult::kPublished;
  }
  ::close(fd);
  if (HeldByAnother(cause)) return PublishResult::kHeldElsewhere;
  PLATFORM_LOG_WARN("Named mutex " << platform::Narrow(name) << " stays in this process: cannot lock "
                                   << NamedObjectLockFile(name).string() << ": " << std::strerror(cause));
  return PublishResult::kUnavailable;
}

bool NamedObjectHeldElsewhere(const std::wstring& name) {
  const int fd = ::open(NamedObjectLockFile(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;  // never published
  struct flock lock = WholeFileLock();
  const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

void UnpublishNamedObject(int descriptor) {
  if (descriptor >= 0) ::close(descriptor);
}

}  // namespace platform::win::detail

namespace platform::win {

std::string NamedMutexStaysLocal(const std::wstring& name) {
  std::string why;
  const int fd = detail::OpenLockFile(name, &why);
  if (fd < 0) return why;
  // The lock is tried on a description of its own and let go with it: a
  // lock this process holds on the name already (another description)
  // refuses it as another process's would, and either way it can be shared.
  const int cause = detail::TryLock(fd);
  ::close(fd);
  if (cause == 0 || detail::HeldByAnother(cause)) return {};
  return "cannot lock " + detail::NamedObjectLockFile(name).string() + ": " + std::strerror(cause);
}

}  // namespace platform::win
