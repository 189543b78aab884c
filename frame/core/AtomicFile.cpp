#include "frame/core/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <limits>

namespace frame {
namespace {

namespace fs = std::filesystem;

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// "<name>.tmp.<pid>.<n>": the temporary files WriteFileAtomically makes.
// A name too long for the folder to take that much more is cut short in
// front of ".tmp." (at a character's start), so any name the folder takes can
// be written.
constexpr char kTempInfix[] = ".tmp.";

// The first part of the temporary file's name: the target's name, or as much
// of it as leaves room for `suffix` within `longest` bytes.
std::string TemporaryLead(const std::string& name, std::size_t suffix, std::size_t longest) {
  if (name.size() + suffix <= longest) return name;
  std::size_t keep = longest > suffix ? longest - suffix : 0;
  // Not inside a character of several bytes.
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep);
}

// Removes temporary files of `target` left by a process that no longer runs.
void RemoveStaleTemporaries(const fs::path& target) {
  const std::string full = target.filename().string();
  std::error_code ec;
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const std::size_t longest = LongestFileName(folder);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::size_t infix = name.rfind(kTempInfix);
    if (infix == std::string::npos) continue;
    // The target's whole name, or the front of a name that was cut to fit.
    const std::string lead = name.substr(0, infix);
    const bool cut = lead.size() < full.size() && full.compare(0, lead.size(), lead) == 0 && name.size() + 4 > longest;
    if (lead != full && !cut) continue;
    const std::string rest = name.substr(infix + std::strlen(kTempInfix));
    const std::size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string::npos || dot + 1 == rest.size()) continue;
    if (rest.find_first_not_of("0123456789") != dot ||
        rest.find_first_not_of("0123456789", dot + 1) != std::string::npos || dot > 10)
      continue;
    const long long pid = std::stoll(rest.substr(0, dot));
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == static_cast<long long>(::getpid())) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    ::unlink(it->path().c_str());
  }
}

}  // namespace

std::size_t LongestFileName(const fs::path& folder) {
  const long most = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return most > 0 ? static_cast<std::size_t>(most) : 255;
}

std::string FileKindName(unsigned mode) {
  switch (mode & S_IFMT) {
    case S_IFREG:
      return {};
    case S_IFDIR:
      return "a folder";
    case S_IFIFO:
      return "a FIFO";
    case S_IFCHR:
      return "a character device";
    case S_IFBLK:
      return "a block device";
    case S_IFSOCK:
      return "a socket";
    default:
      return "not a file";
  }
}

std::string SpecialFileKind(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return FileKindName(info.st_mode);
}

fs::path FinalLinkTarget(const fs::path& path) {
  fs::path current = path;
  std::error_code ec;
  // As many links as the system itself follows before it gives up.
  for (int hops = 0; hops < 40 && fs::is_symlink(current, ec); ++hops) {
    fs::path next = fs::read_symlink(current, ec);
    if (ec) break;
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return current;
}

bool WriteFileAtomically(const fs::path& path, const std::string& text, std::string* error, int* lockedFd) {
  const fs::path target = FinalLinkTarget(path);
  const fs::path folder = target.parent_path();
  // A FIFO or device would be swapped for a plain file, a folder cannot be.
  if (const std::string kind = SpecialFileKind(target); !kind.empty()) {
    SetError(error, "cannot write " + target.string() + ": it is " + kind + ", not a regular file");
    return false;
  }
  // A file its user made read-only is not replaced behind the user's back:
  // the rename would succeed in a writable folder (and a process of root may
  // write any file), so the mode's write bits decide, and for anyone but root
  // the file's own permission as well.
  if (struct stat existing {}; ::stat(target.c_str(), &existing) == 0) {
    const bool noWriteBit = (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    if (noWriteBit || (::access(target.c_str(), W_OK) != 0 && errno == EACCES)) {
      char mode[16];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(existing.st_mode & 07777));
      SetError(error, "cannot write " + target.string() + ": the file is read-only (mode " + mode +
                          "); make it writable to save to it");
      return false;
    }
  }
  RemoveStaleTemporaries(target);
  static std::atomic<unsigned> counter{0};
  const std::string suffix = kTempInfix + std::to_string(::getpid()) + "." + std::to_string(counter++);
  const fs::path temp =
      folder / (TemporaryLead(target.filename().string(), suffix.size(), LongestFileName(folder)) + suffix);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int code = errno;
    const std::string shownFolder = folder.empty() ? std::string(".") : folder.string();
    const std::string why = code == ENOENT    ? "the folder " + shownFolder + " does not exist"
                            : code == ENOTDIR ? shownFolder + " is not a folder"
                                              : std::string(std::strerror(code));
    SetError(error, "cannot write " + target.string() + ": " + why);
    return false;
  }
  bool ok = true;
  int failure = 0;
  auto failWith = [&](int code) {
    ok = false;
    failure = code;
  };
  // The replaced file's permissions, owner and group stay (the owner only
  // where this process may give it).
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0) {
    if (::fchmod(fd, old.st_mode & 07777) != 0) failWith(errno);
    // An owner or group not ours to give: the file then belongs to this user, as a new file does.
    if (ok && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
      if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) errno = 0;
    }
  }
  const char* data = text.data();
  std::size_t left = text.size();
  while (ok && left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failWith(n < 0 ? errno : EIO);
      break;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) failWith(errno);
  if (ok && lockedFd != nullptr && ::flock(fd, LOCK_EX) != 0) failWith(errno);
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) failWith(errno);
  if (!ok) {
    ::close(fd);
    ::unlink(temp.c_str());
    SetError(error, "cannot write " + target.string() + ": " + std::strerror(failure));
    return false;
  }
  if (lockedFd != nullptr) {
    *lockedFd = fd;
  } else {
    ::close(fd);
  }
  // Make the rename itself durable.
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::optional<std::string> ReadRegularFile(const fs::path& path, std::uintmax_t maxBytes, const std::string& what,
                                           std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    SetError(error, "cannot open " + path.string() + ": " + std::strerror(errno));
    return std::nullopt;
  }
  struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    SetError(error, "cannot read " + path.string() + ": " + std::strerror(errno));
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode)) {
    SetError(error, path.string() + " is not a regular file (" + FileKindName(info.st_mode) + ")");
    return std::nullopt;
  }
  const std::string tooLarge =
      path.string() + " is larger than " + what + " may be (" + std::to_string(maxBytes) + " bytes)";
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    SetError(error, tooLarge);
    return std::nullopt;
  }
  // Read up to one byte past the limit: a file that grew since fstat is refused too.
  const std::uintmax_t cap = maxBytes == std::numeric_limits<std::uintmax_t>::max() ? maxBytes : maxBytes + 1;
  std::string text;
  text.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == text.size()) {
      if (text.size() > maxBytes) {
        SetError(error, tooLarge);
        return std::nullopt;
      }
      text.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(text.size() * 2, cap)));
    }
    const ssize_t got = ::read(fd, text.data() + used, text.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      SetError(error, "cannot read " + path.string() + ": " + std::strerror(errno));
      return std::nullopt;
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  text.resize(used);
  return text;
}

std::optional<std::string> ReadWholeFile(const fs::path& path, std::string* error) {
  return ReadRegularFile(path, std::numeric_limits<std::uintmax_t>::max(), "a file", error);
}

}  // namespace frame
