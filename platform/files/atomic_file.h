// The one way the programs write the files they keep (projects, the device's
// state, pictures, the registry store and its copies): whole-file writes that
// never leave a half-written file. The text goes to a temporary file in the
// same folder, is flushed to disk and renamed over the target, so a crash
// leaves the old file or the new one.
//
// Rules every write keeps:
// - A symbolic link is written through: its final target is replaced, the
//   link stays. A loop of links names no file and is refused.
// - The replaced file's permission bits (and, where allowed, owner and group)
//   carry over to the new file; a new file gets 0666 less the umask.
// - Only a regular file (or nothing) is replaced: a folder, FIFO, device or
//   socket at the path (or at the end of its links) is refused, with what it
//   is, and nothing is created beside it.
// - A read-only file (no write bit in its mode, or one this user may not
//   write) is refused, with its mode.
// - The temporary file is "<target>.tmp.<pid>.<n>" (its front cut short where
//   the whole would be longer than the folder takes), created exclusively and
//   held with an exclusive flock by its writer until it is in place. Such
//   files of the same target left by a writer that was killed are removed
//   before a write: only those whose process has ended and whose lock nobody
//   holds, so a writer still at work keeps its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace platform::files {

// True on success; otherwise `error` (optional) says why and the target is unchanged.
//
// With `lockedFd`, the new file's descriptor is handed over open and locked
// (flock, exclusive, taken before it replaced the target): a holder of the
// old file's lock keeps its hold across the replacement.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text, std::string* error = nullptr,
                         int* lockedFd = nullptr);

// Why WriteFileAtomically would refuse to replace what `path` names, in the
// words of its error ("cannot write X: it is a FIFO, not a regular file",
// "cannot write X: the file is read-only (mode 0444); ..."); empty when it
// would write.
std::string ReplaceRefusal(const std::filesystem::path& path);

// A new file that appears whole or not at all: its text is written to a
// temporary file beside the path, which is then put in place only while
// nothing is there (renameat2 with RENAME_NOREPLACE, or a hard link), so an
// existing file or link is never replaced and a crash leaves no file, or a
// whole one, at the path. The temporary file is reserved at once (Reserve)
// and written when the text is ready (Place): a command can hold the name
// while it works out what to write.
class NewFile {
 public:
  enum class Outcome {
    Reserved,  // the temporary file is made and held
    Exists,    // something (a file, a link, ...) is at the path already
    InUse,     // another writer holds a temporary file of the same path now
    Failed,    // the temporary file cannot be made; the error says why
  };
  // Reserves `path` for a new file; null with `outcome` (and `error` for
  // Failed) when it cannot be had.
  static std::unique_ptr<NewFile> Reserve(const std::filesystem::path& path, Outcome* outcome,
                                          std::string* error = nullptr);
  // A temporary file that was not put in place is removed.
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Writes `text` and puts the file at its path. False with `error` when it
  // cannot, and with `existed` (optional) set when something appeared at the
  // path meanwhile; the reservation then stays and Place may be called again.
  bool Place(const std::string& text, std::string* error = nullptr, bool* existed = nullptr);
  // After Place: the placed file's descriptor, open and locked (flock,
  // exclusive); the caller closes it. -1 before Place.
  int ReleaseDescriptor();
  const std::filesystem::path& Path() const { return path_; }

 private:
  NewFile(std::filesystem::path path, std::filesystem::path temporary, int fd)
      : path_(std::move(path)), temporary_(std::move(temporary)), fd_(fd) {}

  std::filesystem::path path_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  bool placed_ = false;
};

// Writes a new file through NewFile: false with `error` (and `existed` set)
// when the path is taken, and then nothing is written.
bool WriteNewFile(const std::filesystem::path& path, const std::string& text, std::string* error = nullptr,
                  bool* existed = nullptr);

// Renames `from` to `to` unless something is at `to` (then false with
// `existed` set, `from` unchanged). False with `error` on another failure.
bool RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error,
                            bool* existed = nullptr);

// The whole of a regular file of at most `maxBytes` bytes, or nothing when it
// cannot be read (`error` says why). Anything but a regular file is refused
// without waiting: the file is opened without blocking (a FIFO would wait for
// a writer, a device may never end) and checked on the open descriptor. A
// file over the limit is refused as "larger than <what> may be".
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                                           const std::string& what, std::string* error = nullptr);
// The first `bytes` bytes of a regular file (the whole of a shorter one), or
// nothing when it cannot be read (`error` says why); refuses what
// ReadRegularFile refuses, as it does. What tells a file's kind by its start.
std::optional<std::string> ReadFileStart(const std::filesystem::path& path, std::size_t bytes,
                                         std::string* error = nullptr);
// ReadRegularFile without a size limit.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::string* error = nullptr);
// What the path names when that is not a file to read or replace: "a
// folder", "a FIFO", "a character device", ..., or "a loop of symbolic links"
// (links followed); empty for a regular file or a path where nothing is.
std::string SpecialFileKind(const std::filesystem::path& path);
// The longest file name, in bytes, the folder takes (255 when it does not say).
std::size_t LongestFileName(const std::filesystem::path& folder);
// What a file mode is, for such a reason: "a folder", "a FIFO", ...; empty for a regular file.
std::string FileKindName(unsigned mode);
// The file a path names once every symbolic link on it is followed (the path
// itself when it is not a link; a dangling link gives its missing target; a
// loop gives a link of the loop).
std::filesystem::path FinalLinkTarget(const std::filesystem::path& path);

// For tests of a writer killed halfway: when the environment variable
// DTM_STOP_WRITING_AT names a step, a writer that reaches it stops its process
// (SIGSTOP), so that a test can kill it exactly there. The steps:
// "created" (the temporary file exists and is held, nothing is written) and
// "written" (the whole text is in it and flushed; it is not in place yet).
inline constexpr char kStopWritingVariable[] = "DTM_STOP_WRITING_AT";

}  // namespace platform::files
