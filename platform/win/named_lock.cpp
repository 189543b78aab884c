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

PublishResult PublishNamedObject(const std::wstring& name, int* descriptor) {
  *descriptor = -1;
  const std::filesystem::path file = NamedObjectLockFile(name);
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) {
    PLATFORM_LOG_WARN("Named mutex " << platform::Narrow(name) << " stays in this process: cannot create "
                                     << file.parent_path().string() << ": " << error.message());
    return PublishResult::kUnavailable;
  }
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    PLATFORM_LOG_WARN("Named mutex " << platform::Narrow(name) << " stays in this process: cannot open "
                                     << file.string() << ": " << std::strerror(errno));
    return PublishResult::kUnavailable;
  }
  struct flock lock = WholeFileLock();
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) {
    *descriptor = fd;
    return PublishResult::kPublished;
  }
  const int cause = errno;
  ::close(fd);
  if (cause == EAGAIN || cause == EACCES) return PublishResult::kHeldElsewhere;
  PLATFORM_LOG_WARN("Named mutex " << platform::Narrow(name) << " stays in this process: cannot lock "
                                   << file.string() << ": " << std::strerror(cause));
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
