// The frame's project file: one entry per DTM instance with the data set the
// DTM persisted, so that a session can be saved, closed and opened again.
//
// Text format (UTF-8, one item per line; lines starting with '#' and empty
// lines are ignored):
//
//   [Project]
//   Format=dtmframe-project 2
//
//   [Instance]                      one section per DTM instance, in order
//   SystemTag="TT-101"              unique within the project
//   ProgId="DTMVarn.DtmBO"          the DTM class
//   Persistence=Stream              Stream or PropertyBag
//   Stream=<base64>                 Stream: the bytes IPersistStreamInit::Save wrote
//   Property="Name";I4;1033         PropertyBag: one line per value, in the
//   Property="Text";BSTR;"abc"        order the DTM wrote them
//
//   [End]                           the last line: a file without it was cut short
//
// Files of the format before ("dtmframe-project 1") have no end line and
// are read without it.
//
// A Stream instance has no Property lines and a PropertyBag instance no
// Stream line; a file that mixes them is refused, since a save would drop
// the part its kind does not keep.
//
// Texts are quoted; inside the quotes every character outside printable ASCII,
// and '"', ';' and '%', is written as %{hex code}, so any text (also one with
// characters that UTF-8 cannot carry) reads back unchanged. A null text is
// written as null. Property value forms by VARIANT type:
//   EMPTY, NULL                     no value (the field is empty)
//   BSTR                            quoted text or null
//   I1 I2 I4 I8 INT UI1 UI2 UI4 UI8 UINT ERROR CY BOOL   decimal (CY: the 64-bit
//                                   scaled count; BOOL: the 16-bit value)
//   R4 R8 DATE                      shortest decimal that reads back exactly
//   UI1[] (VT_ARRAY|VT_UI1)         lower bound ':' base64 of the bytes
// Any other type is refused when saving (the project is then not written).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/variant.h"
#include "platform/files/atomic_file.h"
#include "platform/win/types.h"

namespace frame {

enum class PersistenceKind { Stream, PropertyBag };

const wchar_t* PersistenceKindName(PersistenceKind kind);

struct ProjectEntry {
  std::wstring systemTag;
  std::wstring progId;
  PersistenceKind persistence = PersistenceKind::Stream;
  std::vector<BYTE> stream;                                     // Stream form
  std::vector<std::pair<std::wstring, com::Variant>> properties;  // PropertyBag form, in write order
};

struct Project {
  std::vector<ProjectEntry> entries;
};

// The file text; false (with `error`) when a value cannot be written.
bool FormatProject(const Project& project, std::string* text, std::string* error);
// Parses a file text; false (with `error` naming the line) when it is not a project.
bool ParseProject(const std::string& text, Project* project, std::string* error);

// Writes the file atomically (temporary file + rename); false with `error`,
// leaving any existing file unchanged.
bool SaveProjectFile(const std::filesystem::path& path, const Project& project, std::string* error);

// The largest project file that is read.
inline constexpr std::uintmax_t kMaxProjectFileBytes = std::uintmax_t{64} << 20;

// Reads and parses the file; false with `error` when it cannot be read, is
// not a regular file, is larger than kMaxProjectFileBytes or is not a project.
bool LoadProjectFile(const std::filesystem::path& path, Project* project, std::string* error);

// An exclusive hold on a project file for the whole of a command, so that two
// commands on one project run one after the other instead of both saving
// from the same start. The hold is an flock on the file itself; a save
// through the hold locks the new file before it replaces the old one, so the
// hold never lapses, and a waiter that gets the lock of a file replaced
// meanwhile tries again on the new one.
//
// A new project (Mode::CreateNew) is held by a temporary file beside its
// path until its first save puts it there whole: a command killed before
// that leaves no project file (its temporary file is removed by the next
// writer), and a save never replaces a file that appeared meanwhile.
//
//   std::string error;
//   auto lock = ProjectLock::Acquire(path, ProjectLock::Mode::Existing, kProjectLockWait, &error);
//   if (!lock) ...   // error: "project in use: ..." or why the file cannot be opened
//   lock->Save(project, &error);
class ProjectLock {
 public:
  enum class Mode {
    Existing,   // the project file must exist
    CreateNew,  // the file is made by the first save and must not exist yet
  };
  enum class Failure { None, InUse, Exists, CannotOpen };

  // Waits up to `wait` while another command holds the project.
  static std::unique_ptr<ProjectLock> Acquire(const std::filesystem::path& path, Mode mode,
                                              std::chrono::milliseconds wait, std::string* error,
                                              Failure* failure = nullptr);
  ~ProjectLock();
  ProjectLock(const ProjectLock&) = delete;
  ProjectLock& operator=(const ProjectLock&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Writes the project atomically (as SaveProjectFile) and keeps the hold.
  bool Save(const Project& project, std::string* error);
  // A new project not saved yet: its name is let go (so it is when the hold ends).
  void DiscardIfUnsaved();

 private:
  ProjectLock(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  ProjectLock(std::filesystem::path path, std::unique_ptr<platform::files::NewFile> pending);

  std::filesystem::path path_;
  int fd_ = -1;
  std::unique_ptr<platform::files::NewFile> pending_;  // a new project's file until its first save
};

// How long a command waits for another one on the same project.
inline constexpr std::chrono::milliseconds kProjectLockWait{2000};

}  // namespace frame
