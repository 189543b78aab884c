#include "platform/files/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace platform::files {
namespace {

namespace fs = std::filesystem;

constexpr char kLoopKind[] = "a loop of symbolic links";

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// "<name>.tmp.<pid>.<n>": the temporary files of the writers here. A name
// too long for the folder to take that much more is cut short in front of
// ".tmp." (at a character's start), so any name the folder takes can be
// written.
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

fs::path FolderOf(const fs::path& target) { return target.parent_path().empty() ? fs::path(".") : target.parent_path(); }

// Whether a process of this id runs (or exists and is not ours to signal).
bool ProcessRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// Whether another open file holds the file's flock now. A file that cannot
// be opened to see gives `otherwise`.
bool LockIsHeld(const fs::path& file, bool otherwise) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return otherwise;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // lets go of the lock when it was had
  return held;
}

struct Temporary {
  fs::path file;
  pid_t pid;
};

// The temporary files of `target` in its folder, with the process each names.
std::vector<Temporary> TemporariesOf(const fs::path& target) {
  std::vector<Temporary> found;
  const std::string full = target.filename().string();
  const fs::path folder = FolderOf(target);
  const std::size_t longest = LongestFileName(folder);
  std::error_code ec;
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
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) continue;
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    found.push_back({it->path(), static_cast<pid_t>(pid)});
  }
  return found;
}

// Removes the temporary files of `target` that a killed writer left: those
// whose process has ended and whose lock nobody holds (a writer holds its
// own from creating the file until it is in place, also where its process
// id means nothing here). True when a writer at work holds one.
bool RemoveStaleTemporaries(const fs::path& target) {
  bool atWork = false;
  for (const Temporary& temp : TemporariesOf(target)) {
    const bool runs = temp.pid == ::getpid() || ProcessRuns(temp.pid);
    if (LockIsHeld(temp.file, runs)) {
      atWork = true;
    } else if (!runs) {
      ::unlink(temp.file.c_str());
    }
  }
  return atWork;
}

void StopIfAsked(const char* step) {
  const char* asked = std::getenv(kStopWritingVariable);
  if (asked != nullptr && std::strcmp(asked, step) == 0) ::raise(SIGSTOP);
}

std::string WhyNotCreated(int code, const fs::path& folder) {
  const std::string shown = folder.empty() ? std::string(".") : folder.string();
  if (code == ENOENT) return "the folder " + shown + " does not exist";
  if (code == ENOTDIR) return shown + " is not a folder";
  return std::strerror(code);
}

// Creates the temporary file of `target` exclusively and takes its lock.
bool CreateTemporary(const fs::path& target, fs::path* temp, int* fd, std::string* error) {
  static std::atomic<unsigned> counter{0};
  const fs::path folder = target.parent_path();
  const std::string suffix = kTempInfix + std::to_string(::getpid()) + "." + std::to_string(counter++);
  *temp = folder / (TemporaryLead(target.filename().string(), suffix.size(), LongestFileName(FolderOf(target))) +
                    suffix);
  *fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (*fd < 0) {
    SetError(error, "cannot write " + target.string() + ": " + WhyNotCreated(errno, folder));
    return false;
  }
  while (::flock(*fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int code = errno;
    ::close(*fd);
    ::unlink(temp->c_str());
    SetError(error, "cannot write " + target.string() + ": " + std::strerror(code));
    return false;
  }
  return true;
}

// Writes all of `text` at the start of the file and flushes it to disk; the errno of a failure, or 0.
int WriteAllAndSync(int fd, const std::string& text) {
  const char* data = text.data();
  std::size_t left = text.size();
  off_t at = 0;
  while (left > 0) {
    const ssize_t n = ::pwrite(fd, data, left, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    data += n;
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return errno;
  return 0;
}

// Makes a rename in the folder durable.
void SyncFolder(const fs::path& target) {
  const int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// The refusal of a write to `path`, whose links lead to `target`; empty when it may be written.
std::string Refusal(const fs::path& path, const fs::path& target) {
  // A FIFO or device would be swapped for a plain file, a folder cannot be,
  // and a loop of links names nothing to write.
  if (const std::string kind = SpecialFileKind(target); !kind.empty()) {
    const fs::path& shown = kind == kLoopKind ? path : target;
    return "cannot write " + shown.string() + ": it is " + kind + ", not a regular file";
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
      return "cannot write " + target.string() + ": the file is read-only (mode " + mode +
             "); make it writable to save to it";
    }
  }
  return {};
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
  if (::stat(path.c_str(), &info) != 0) return errno == ELOOP ? kLoopKind : std::string();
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

std::string ReplaceRefusal(const fs::path& path) { return Refusal(path, FinalLinkTarget(path)); }

bool WriteFileAtomically(const fs::path& path, const std::string& text, std::string* error, int* lockedFd) {
  const fs::path target = FinalLinkTarget(path);
  if (std::string refusal = Refusal(path, target); !refusal.empty()) {
    SetError(error, refusal);
    return false;
  }
  RemoveStaleTemporaries(target);
  fs::path temp;
  int fd = -1;
  if (!CreateTemporary(target, &temp, &fd, error)) return false;
  StopIfAsked("created");
  int failure = 0;
  // The replaced file's permissions, owner and group stay (the owner only
  // where this process may give it).
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0) {
    if (::fchmod(fd, old.st_mode & 07777) != 0) failure = errno;
    // An owner or group not ours to give: the file then belongs to this user, as a new file does.
    if (failure == 0 && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
      if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) errno = 0;
    }
  }
  if (failure == 0) failure = WriteAllAndSync(fd, text);
  if (failure == 0) StopIfAsked("written");
  if (failure == 0 && ::rename(temp.c_str(), target.c_str()) != 0) failure = errno;
  if (failure != 0) {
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
  SyncFolder(target);
  return true;
}

std::unique_ptr<NewFile> NewFile::Reserve(const fs::path& path, Outcome* outcome, std::string* error) {
  auto end = [&](Outcome what, const std::string& why = {}) -> std::unique_ptr<NewFile> {
    *outcome = what;
    if (!why.empty()) SetError(error, why);
    return nullptr;
  };
  // One reservation at a time in a folder (an flock on the folder, held for
  // the look and the creation only, never while a writer works), so that two
  // writers of one new path never both find it free. A folder this user may
  // not read is looked at without it: the final rename never replaces a file
  // all the same.
  struct FolderLock {
    int fd;
    ~FolderLock() {
      if (fd >= 0) ::close(fd);
    }
  } folderLock{::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  while (folderLock.fd >= 0 && ::flock(folderLock.fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return end(Outcome::Exists);
  if (const int code = errno; code != ENOENT)
    return end(Outcome::Failed, "cannot write " + path.string() + ": " + WhyNotCreated(code, path.parent_path()));
  if (RemoveStaleTemporaries(path)) return end(Outcome::InUse);
  fs::path temp;
  int fd = -1;
  std::string why;
  if (!CreateTemporary(path, &temp, &fd, &why)) return end(Outcome::Failed, why);
  std::unique_ptr<NewFile> reserved(new NewFile(path, std::move(temp), fd));
  ::close(folderLock.fd);
  folderLock.fd = -1;
  *outcome = Outcome::Reserved;
  StopIfAsked("created");
  return reserved;
}

NewFile::~NewFile() {
  if (!placed_) ::unlink(temporary_.c_str());
  if (fd_ >= 0) ::close(fd_);
}

bool NewFile::Place(const std::string& text, std::string* error, bool* existed) {
  if (existed) *existed = false;
  if (placed_) {
    SetError(error, "cannot write " + path_.string() + ": it is written already");
    return false;
  }
  int failure = ::ftruncate(fd_, 0) == 0 ? 0 : errno;
  if (failure == 0) failure = WriteAllAndSync(fd_, text);
  if (failure != 0) {
    SetError(error, "cannot write " + path_.string() + ": " + std::strerror(failure));
    return false;
  }
  StopIfAsked("written");
  if (!RenameWithoutReplacing(temporary_, path_, error, existed)) return false;
  placed_ = true;
  SyncFolder(path_);
  return true;
}

int NewFile::ReleaseDescriptor() {
  if (!placed_) return -1;
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool WriteNewFile(const fs::path& path, const std::string& text, std::string* error, bool* existed) {
  if (existed) *existed = false;
  NewFile::Outcome outcome = NewFile::Outcome::Failed;
  std::unique_ptr<NewFile> file = NewFile::Reserve(path, &outcome, error);
  if (outcome == NewFile::Outcome::Exists) {
    if (existed) *existed = true;
    SetError(error, "cannot write " + path.string() + ": it exists, and a new file is not written over it");
  } else if (outcome == NewFile::Outcome::InUse) {
    SetError(error, "cannot write " + path.string() + ": another writer is making it now");
  }
  return file != nullptr && file->Place(text, error, existed);
}

bool RenameWithoutReplacing(const fs::path& from, const fs::path& to, std::string* error, bool* existed) {
  if (existed) *existed = false;
  auto fail = [&](int code) {
    if (code == EEXIST && existed) *existed = true;
    SetError(error, "cannot write " + to.string() + ": " +
                        (code == EEXIST ? std::string("it exists, and a new file is not written over it")
                                        : std::string(std::strerror(code))));
    return false;
  };
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  const int code = errno;
  // A file system without the flag: a hard link never replaces either.
  if (code != EINVAL && code != ENOSYS && code != EOPNOTSUPP) return fail(code);
  if (::link(from.c_str(), to.c_str()) != 0) return fail(errno);
  ::unlink(from.c_str());
  return true;
}

namespace {

// A regular file opened to read, closed when it goes.
struct OpenedFile {
  int fd = -1;
  struct stat info {};
  ~OpenedFile() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens the file to read without blocking (a FIFO would wait for a writer, a
// device may never end) and checks on the open descriptor that it is a
// regular file; false with `error` otherwise.
bool OpenRegularFile(const fs::path& path, OpenedFile* file, std::string* error) {
  file->fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file->fd < 0) {
    SetError(error, "cannot open " + path.string() + ": " + std::strerror(errno));
    return false;
  }
  if (::fstat(file->fd, &file->info) != 0) {
    SetError(error, "cannot read " + path.string() + ": " + std::strerror(errno));
    return false;
  }
  if (!S_ISREG(file->info.st_mode)) {
    SetError(error, path.string() + " is not a regular file (" + FileKindName(file->info.st_mode) + ")");
    return false;
  }
  return true;
}

// Reads from `fd` into `text` from `used` on, until the text is full or the
// file ends; false with `error` where a read fails.
bool ReadUntilFullOrEnd(int fd, const fs::path& path, std::string& text, std::size_t& used, std::string* error) {
  while (used < text.size()) {
    const ssize_t got = ::read(fd, text.data() + used, text.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      SetError(error, "cannot read " + path.string() + ": " + std::strerror(errno));
      return false;
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

std::optional<std::string> ReadFileStart(const fs::path& path, std::size_t bytes, std::string* error) {
  OpenedFile file;
  if (!OpenRegularFile(path, &file, error)) return std::nullopt;
  std::string text(bytes, '\0');
  std::size_t used = 0;
  if (!ReadUntilFullOrEnd(file.fd, path, text, used, error)) return std::nullopt;
  text.resize(used);
  return text;
}

std::optional<std::string> ReadRegularFile(const fs::path& path, std::uintmax_t maxBytes, const std::string& what,
                                           std::string* error) {
  OpenedFile file;
  if (!OpenRegularFile(path, &file, error)) return std::nullopt;
  const int fd = file.fd;
  const struct stat& info = file.info;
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
    if (!ReadUntilFullOrEnd(fd, path, text, used, error)) return std::nullopt;
    if (used < text.size()) break;  // the file ended
  }
  text.resize(used);
  return text;
}

std::optional<std::string> ReadWholeFile(const fs::path& path, std::string* error) {
  return ReadRegularFile(path, std::numeric_limits<std::uintmax_t>::max(), "a file", error);
}

}  // namespace platform::files
