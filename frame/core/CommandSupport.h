// What the dtmframe commands share: the command-line grammar, the session
// options every command takes, the frame they open and, for the commands that
// go online, the session with the simulated transmitter.
//
// A command is a function `int Run(args, out, err)` (args without the command
// name) listed in the command table of Commands.cpp; it returns kOk, kFailed or
// kUsage and writes what it did to `out`, why it failed to `err`.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "frame/core/Connection.h"
#include "frame/core/Frame.h"
#include "frame/core/ItemTexts.h"
#include "frame/core/UserSteps.h"
#include "frame/sim/Transmitter.h"
#include "platform/com/apartment.h"

namespace frame::cmd {

inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

// Parsed command line: positional arguments, options with values, flags.
struct Arguments {
  std::vector<std::string> positional;
  std::multimap<std::string, std::string> options;
  std::vector<std::string> flags;

  std::optional<std::string> Get(const std::string& name) const;
  std::vector<std::string> All(const std::string& name) const;
  bool Has(const std::string& flag) const;
};

// Options that take a value and flags that do not, per command. `positionals`
// is the exact count of positional arguments, or with `morePositionals` the
// least count.
struct Grammar {
  std::vector<std::string> valueOptions;
  std::vector<std::string> flagOptions;
  std::size_t positionals;
  bool morePositionals = false;
};

// False with the reason on `err` for an unknown option, a missing value, a
// wrong number of positional arguments, an empty first one (the project), or
// a value of --user-level, --language or --fdt-version that is none of the
// valid choices (the reason lists them).
bool Parse(const std::vector<std::string>& args, const Grammar& grammar, Arguments* parsed, std::ostream& err);

std::wstring W(const std::string& text);
std::string N(const std::wstring& text);
// N for a text a line quotes back to the user (a value given on the command
// line): its control characters written as \t, \n, \r or \xHH, so that one
// neither breaks the line nor reaches the terminal as it is.
std::string ShownText(const std::wstring& text);
std::optional<long> ParseInteger(const std::string& text);
// Device strings are padded with blanks (or zeros) to their size.
std::wstring TrimPadding(std::wstring text);

// The options every command that opens a project takes:
//   [--user-level LEVEL] [--language ID] [--fdt-version 1.2|1.2.1] [--answer MATCH=BUTTON]... [--verbose]
extern const std::vector<std::string> kSessionOptions;
extern const std::vector<std::string> kSessionFlags;
// The options of a command that goes online: the session options plus
//   [--timeout SECONDS] [--sim ITEM=VALUE]... [--sim-reset] [--sim-mode-hold BLOCK]... [--sim-mode-after BLOCK=N]...
//   [--sim-baseline-hold SENSOR]... [--sim-mode-delay BLOCK=MS]... [--sim-refuse ITEM]...
extern const std::vector<std::string> kOnlineOptions;
extern const std::vector<std::string> kOnlineFlags;
std::vector<std::string> With(std::vector<std::string> list, std::initializer_list<std::string> more);

// The commands that show a function of a project's instance:
//   PROJECT FUNCTION-ID [STEP]... [--offline] [ONLINE]
struct FunctionCommand {
  Arguments arguments;
  std::vector<UserStep> steps;
  std::filesystem::path project;
  int functionId = 0;
};
// False (a usage error, said on `err`) for unknown options, a missing
// argument or a function id outside 1..32767.
bool ParseFunctionCommand(const std::vector<std::string>& args, FunctionCommand* command, std::ostream& err);
// False, saying why on `err`, when a --png step of the command would replace
// the project, the place of its device's state (a state there or not yet) or
// what PictureReplaceRefusal refuses. Asked before the command touches
// anything, so that such a command changes nothing.
bool PicturesReplaceNothingElse(const FunctionCommand& command, std::ostream& err);

// The user levels a frame gives a DTM, as FDT names them; --user-level takes
// them in any case and with or without blanks ("planning engineer").
extern const std::vector<std::wstring> kUserLevels;
// The FDT name of a user level given on the command line; nothing for another text.
std::optional<std::wstring> UserLevelFrom(const std::string& text);
bool IsObserver(const std::wstring& userLevel);

// Whether the program's output is a terminal (the progress bar then redraws
// one line). Set by the program's main; false unless told.
void SetOutputIsTerminal(bool terminal);
bool OutputIsTerminal();

// The file beside a project that keeps the state of its simulated transmitter
// (beside the file the project's links lead to).
std::filesystem::path SimulatorStatePath(const std::filesystem::path& project);

// Whether the path names the registry store's file (its links followed).
bool IsRegistryStore(const std::filesystem::path& path);

// Why a picture (--png) does not replace what is at `path`: the registry
// store, or a file that holds anything but a PNG picture (a project, a
// device's state); empty where a picture may go: nothing there, an empty file
// or a picture. What no file can be written over (a folder, a FIFO) the
// write itself refuses.
std::string PictureReplaceRefusal(const std::filesystem::path& path);

// False, saying so on `err`, when the registry store is not used (there is
// no per-user folder for it, or another user could have chosen what it
// says: platform::registry::StoreRefusal) or its path names a folder, FIFO
// or device: such a store is never read, written or moved aside.
bool RegistryStoreIsAFile(std::ostream& err);
// The frame's options from the registered settings and the command line.
// False, saying why, where the DTM cannot be used: not registered, its data
// folder missing, or a document of it that the DTM reads as it is made damaged
// (the template of a new data set only where `newInstance`: otherwise a line
// warns of it).
bool FrameOptionsFrom(const Arguments& a, FrameOptions* options, std::ostream& err, bool newInstance = false);
// Scripts the frame's user with the --answer options.
bool ScriptUser(const Arguments& a, Frame& frame, std::ostream& err);
// With --verbose: prints every frame event as it arrives ("  event: ...").
void PrintEvents(const Arguments& a, Frame& frame, std::ostream& out);
// The dialog the user answered last, as the user saw it: its title, its text
// and the button that answered it ("  Dialog \"TITLE\": TEXT -> BUTTON (scripted)";
// the lines of a text of several lines indented under it). Empty when the
// user has answered none.
std::string DescribeLastDialog(Frame& frame);
// Releases every instance and stops printing events; kFailed when a release failed.
int Finish(Frame& frame, int code, std::ostream& err);
// Opens the project and says how many instances it holds.
bool OpenForReading(const std::filesystem::path& project, Frame& frame, std::ostream& out, std::ostream& err);

// Why `write` refuses the text for the item, as it says it; empty when it
// takes it, with `sent` the value it then writes. An enumerated item takes
// its code or its label; every other check is the DTM's value check
// (IGenericDtm::Validate), which `write` asks with the device connected.
std::string WriteRefusal(ItemTexts& texts, IGenericDtm* dtm, const std::wstring& name, const std::wstring& text,
                         com::Variant* sent);

// A command's session with a saved project: the project held (ProjectLock)
// until Finish, COM on the calling thread, the frame with the session options
// and scripted user, events printed (--verbose), the project's instances loaded.
//
//   ProjectSession session(a, out, err);
//   if (!session.Open(project)) return session.Finish(kFailed);
//   ... session.GetFrame().Instances() ...
//   return session.Finish(code);   // releases every instance
class ProjectSession {
 public:
  ProjectSession(const Arguments& a, std::ostream& out, std::ostream& err);
  ~ProjectSession();
  ProjectSession(const ProjectSession&) = delete;
  ProjectSession& operator=(const ProjectSession&) = delete;

  // False with the reason on `err` (UsageError() tells a wrong option from a failure).
  bool Open(const std::filesystem::path& project);
  // Releases every instance; returns `code`, or kFailed when a release failed
  // (a wrong option gives kUsage).
  int Finish(int code);
  bool UsageError() const { return usageError_; }
  Frame& GetFrame() { return *frame_; }
  std::ostream& Err() { return err_; }

 private:
  const Arguments& arguments_;
  std::ostream& out_;
  std::ostream& err_;
  bool usageError_ = false;
  std::unique_ptr<ProjectLock> lock_;
  std::optional<com::ScopedCoInit> coInit_;
  std::unique_ptr<Frame> frame_;
};

// A command with --offline: the project's single instance, opened without the
// device. Null with the reason on `err` (and `usage` set for device options
// given with --offline, which is wrong usage).
DtmInstance* OpenOfflineInstance(const Arguments& a, ProjectSession& session, const std::filesystem::path& project,
                                 const char* command, bool* usage);

// A command's online session: the frame with the project's single instance,
// the simulated transmitter built from the data folder's parameter table in
// the state the project's earlier commands left it (SimulatorStatePath; a new
// device on first use or with --sim-reset) with the --sim values applied, and
// the instance's connection to the transmitter. Finish writes the device's
// state back. A command that may need no device (one that may name only the
// DTM's own settings) opens without it (DeviceSetUp::kOnConnect): the device
// is then set up by Connect, and a session that never connects neither reads
// nor writes the device's state, unless --sim or --sim-reset changes it.
//
//   OnlineSession session(a, out, err);
//   if (!session.Open(project)) return session.Finish(kFailed);
//   if (!session.Connect()) return session.Finish(kFailed);
//   ... session.Connection().ReadItems(...) ...
//   return session.Finish(code);   // releases the communication, then the DTM
class OnlineSession {
 public:
  OnlineSession(const Arguments& a, std::ostream& out, std::ostream& err);
  ~OnlineSession();
  OnlineSession(const OnlineSession&) = delete;
  OnlineSession& operator=(const OnlineSession&) = delete;

  enum class DeviceSetUp { kOnOpen, kOnConnect };
  // Everything up to a configured instance, with the simulated device set up
  // as `setUp` says; false with the reason on `err` (UsageError() tells a
  // wrong option from a failure).
  bool Open(const std::filesystem::path& project, DeviceSetUp setUp = DeviceSetUp::kOnOpen);
  // Sets the device up when Open left it, hands the instance the channel and
  // waits for it to go online (the --timeout, 30 seconds unless told); false
  // with the reason on `err`.
  bool Connect();
  // Releases the communication (when held), keeps the device's state, then
  // releases every instance; returns `code`, or kFailed when a release or the
  // state failed (kUsage stays kUsage).
  int Finish(int code);
  bool UsageError() const { return usageError_; }

  Frame& GetFrame() { return project_.GetFrame(); }
  DtmInstance& Instance() { return *instance_; }
  DeviceConnection& Connection() { return *connection_; }
  frame::sim::Transmitter& Transmitter() { return *transmitter_; }
  std::chrono::milliseconds Timeout() const { return timeout_; }
  std::ostream& Out() { return out_; }
  std::ostream& Err() { return err_; }

 private:
  // The simulated transmitter in the state the project's earlier commands
  // left it, with the --sim values and faults applied; kept only when all of
  // it could be done.
  bool SetUpDevice();
  // Whether the command line names --sim values or faults of the device.
  bool HasDeviceOptions() const;
  // Each --sim value and fault tried on a new device that is then dropped:
  // false (wrong usage, said on err_) for one the device does not take.
  bool CheckDeviceOptions();
  // A new device from the data folder's parameter table; null, said on err_, without one.
  std::shared_ptr<frame::sim::Transmitter> NewTransmitter();
  bool ApplyDeviceOptions(frame::sim::Transmitter& transmitter, std::ostream& said);
  bool ApplyModeFaults(frame::sim::Transmitter& transmitter, std::ostream& said);

  const Arguments& arguments_;
  std::ostream& out_;
  std::ostream& err_;
  bool usageError_ = false;
  std::chrono::milliseconds timeout_{std::chrono::seconds(30)};
  std::shared_ptr<frame::sim::Transmitter> transmitter_;
  ProjectSession project_;
  bool opened_ = false;
  std::vector<std::pair<std::wstring, std::wstring>> simValues_;
  std::filesystem::path statePath_;
  DtmInstance* instance_ = nullptr;
  std::unique_ptr<DeviceConnection> connection_;
};

}  // namespace frame::cmd
