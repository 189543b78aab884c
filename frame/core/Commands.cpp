/*
 * Runs a command line: RunDtmFrame looks its first argument up in one table of commands, calls the
 * function of that row with the remaining arguments and turns its result into the exit code. The
 * help texts are printed from the same table. Four of the commands are written here: one fills the
 * registry store with libraries and settings, and the other three make a project, describe its
 * instances or list their functions. Those three check their arguments first, then open a frame or
 * a session, and once instances may exist they leave through a Finish call that releases them and
 * may change the exit code. A function returns kUsage after stating only the reason, because the
 * dispatcher adds the usage line.
 */
#include "frame/core/Commands.h"
#include "frame/core/ProcessEnd.h"

#include "frame/core/CommandList.h"
#include "frame/core/CommandSupport.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <map>
#include <optional>

#include <log4cxx/consoleappender.h>
#include <log4cxx/logger.h>

#include "frame/core/ActiveXHost.h"
#include "frame/core/AtomicFile.h"
#include "frame/core/Connection.h"
#include "frame/core/DtmQueries.h"
#include "frame/core/Frame.h"
#include "frame/core/FrameLog.h"
#include "frame/core/Registration.h"
#include "frame/core/UserSteps.h"
#include "frame/sim/ParameterTable.h"
#include "frame/sim/Transmitter.h"
#include "platform/com/apartment.h"
#include "platform/win/clock.h"
#include "platform/win/module.h"
#include "platform/win/named_lock.h"
#include "platform/win/registry.h"

#ifndef DTM_FRAME_DATA_DIR
#define DTM_FRAME_DATA_DIR ""
#endif

namespace frame {
namespace cmd {

namespace fs = std::filesystem;

// --- register ---------------------------------------------------------------------

namespace {

// Where no log file is set up (the settings could not be read, as from a
// store that is not whole), the platform's log lines go to the console. While
// register writes the store they are held back there: what becomes of the
// store (set aside, written anew) the command says itself, in its own words.
class ConsolePlatformLinesHeldBack {
 public:
  // Looks for a console appender attached to the "platform" logger itself and switches that logger
  // off only when one is found. logger_ stays null otherwise, which tells the destructor that
  // there is nothing to put back, so a logger that writes to a file keeps its level.
  ConsolePlatformLinesHeldBack() {
    log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("platform");
    for (const log4cxx::AppenderPtr& appender : logger->getAllAppenders()) {
      if (std::dynamic_pointer_cast<log4cxx::ConsoleAppender>(appender) == nullptr) continue;
      logger_ = logger;
      previous_ = logger->getLevel();
      logger->setLevel(log4cxx::Level::getOff());
      break;
    }
  }
  ~ConsolePlatformLinesHeldBack() {
    // The saved level may be null when the logger had none of its own; setting null again makes it
    // inherit from its parent as before.
    if (logger_) logger_->setLevel(previous_);
  }
  // A copy would put the level back when it is destroyed, while the first object still counts on
  // the lines being held back.
  ConsolePlatformLinesHeldBack(const ConsolePlatformLinesHeldBack&) = delete;
  ConsolePlatformLinesHeldBack& operator=(const ConsolePlatformLinesHeldBack&) = delete;

 private:
  log4cxx::LoggerPtr logger_;
  log4cxx::LevelPtr previous_;
};

}  // namespace

// Checks the options and the data folder before it touches the store, then registers the
// libraries, writes the settings and writes the method host class. A library that fails does not
// stop the later steps, but a failed write of the settings or of the method host ends the command
// at once. What was registered up to then is not taken back.
int Register(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {{"--data", "--log-dir", "--log-life", "--library"}, {"--no-log", "--function-log"}, 0}, &a, err)) {
    return kUsage;
  }
  std::error_code ec;
  DtmSettings settings;
  // The loop below strips trailing slashes but keeps one character, so "/opt/dtm//" becomes
  // "/opt/dtm" while the root folder "/" stays as it is.
  settings.appPath = platform::GetProgramFolder();
  while (settings.appPath.size() > 1 && settings.appPath.back() == L'/') settings.appPath.pop_back();
  fs::path data = a.Get("--data") ? fs::path(*a.Get("--data")) : fs::path(DefaultDataFolder());
  if (data.empty() || !fs::is_directory(data, ec)) {
    err << "dtmframe: the data folder " << data << " does not exist (give it with --data DIR)\n";
    return kFailed;
  }
  // The path is stored for later commands, which may run from another working directory, so a
  // relative --data has to be made absolute here.
  data = fs::weakly_canonical(fs::absolute(data), ec);
  // Only a warning: the registration goes on and the exit code does not change because of it.
  if (!fs::exists(data / "DtmConfiguration.xml", ec))
    err << "dtmframe: warning: " << (data / "DtmConfiguration.xml") << " is missing; the DTM will not start\n";
  settings.appData = data.wstring();
  fs::path logs = a.Get("--log-dir") ? fs::path(*a.Get("--log-dir"))
                                     : platform::registry::StorePath().parent_path() / "log";
  // The log folder need not exist, so the path is only made absolute and tidied as text. Links in
  // it are not followed, unlike those in the data folder's path.
  settings.logDirectory = fs::absolute(logs, ec).lexically_normal().wstring();
  settings.enableLog = !a.Has("--no-log");
  settings.enableFunctionLog = a.Has("--function-log");
  if (auto life = a.Get("--log-life")) {
    // Accepts 0 to 36500, so -1 and 36501 are refused along with text that is no number. The range
    // also means that the cast to LONG below loses nothing. Without the option, logLife keeps the
    // value that DtmSettings starts with.
    auto days = ParseInteger(*life);
    if (!days || *days < 0 || *days > 36500) {
      err << "dtmframe: --log-life takes a number of days\n";
      return kUsage;
    }
    settings.logLife = static_cast<LONG>(*days);
  }

  std::vector<std::wstring> libraries = DeliverableLibraries();
  libraries.insert(libraries.end(), FrameComponentLibraries().begin(), FrameComponentLibraries().end());
  // A library of the built-in list that is not there is left out; one the
  // user named is wanted, and its absence fails the command.
  const std::size_t builtIn = libraries.size();
  // Named libraries go behind the built-in ones, so an index tells the two apart later. With 5
  // built-in libraries and one --library, the named one has index 5, and i >= builtIn holds for it
  // alone. This relies on RegisterLibraries giving its results in the order of the list.
  for (const std::string& extra : a.All("--library")) libraries.push_back(W(extra));

  com::ScopedCoInit coInit;
  // A named object, so that it lives until the function returns and covers each store access
  // below. A temporary would put the log level back at the end of this statement.
  const ConsolePlatformLinesHeldBack heldBack;
  if (!RegistryStoreIsAFile(err)) return kFailed;
  out << "Registry store: " << platform::registry::StorePath().string() << "\n";
  // A store its user made read-only, or one in a folder that cannot be
  // written, is not written: said once, before any library is registered.
  if (const std::string refusal = platform::registry::StoreWriteRefusal(); !refusal.empty()) {
    err << "dtmframe: the registry store is not written: " << refusal << "\n";
    return kFailed;
  }
  // The store's first change sets an unreadable file aside.
  const bool storeWasCorrupt = platform::registry::StoreIsCorrupt();
  out << "Program folder: " << N(platform::GetProgramFolder()) << "\n";
  // Failures are collected rather than returned from the loop, so that the remaining libraries and
  // the settings are still written. The messages and the exit code follow at the end.
  bool libraryFailed = false;
  std::vector<std::string> namedMissing;
  const std::vector<LibraryRegistration> results = RegisterLibraries(libraries);
  for (std::size_t i = 0; i < results.size(); ++i) {
    const LibraryRegistration& result = results[i];
    out << "  " << N(result.library) << ": ";
    switch (result.status) {
      case LibraryStatus::Registered: out << "registered\n"; break;
      case LibraryStatus::Missing:
        out << "not available (no library in the program folder)\n";
        if (i >= builtIn) namedMissing.push_back(N(result.library));
        break;
      case LibraryStatus::Failed:
        // std::hex stays in force on the stream until it is changed. Without std::dec, the LogLife
        // line further down would show 30 days as 1e.
        out << "FAILED, HRESULT 0x" << std::hex << static_cast<unsigned>(result.hr) << std::dec << "\n";
        libraryFailed = true;
        break;
    }
  }
  std::string error;
  if (!WriteDtmSettings(settings, &error)) {
    err << "dtmframe: " << error << "\n";
    return kFailed;
  }
  // What the later commands need of the store is written now, so that a
  // store made read-only afterwards serves them all: the frame's method host
  // and the folder that shares a method's lock between processes.
  if (!WriteMethodHostClass(&error)) {
    err << "dtmframe: " << error << "\n";
    return kFailed;
  }
  out << "  method host (" << N(kActiveXHostProgId) << "): registered\n";
  // Said last, after what was written: the libraries and the store are
  // registered all the same.
  const std::string folderRefusal = platform::win::MakeNamedObjectFolder();
  if (storeWasCorrupt) {
    out << "The registry store could not be read whole: ";
    // Without a copy to name, the sentence goes straight on to the store being written anew.
    if (const std::filesystem::path copy = platform::registry::CorruptCopy(); !copy.empty())
      out << "the old file was set aside as " << copy.string() << " and ";
    out << "the store written anew\n";
  }
  out << "HKLM\\" << N(kDtmSettingsKey) << ":\n"
      << "  AppPath=" << N(settings.appPath) << "\n"
      << "  AppData=" << N(settings.appData) << "\n"
      << "  EnableLog=" << (settings.enableLog ? 1 : 0) << "\n"
      << "  EnableFunctionLog=" << (settings.enableFunctionLog ? 1 : 0) << "\n"
      << "  LogDirectory=" << N(settings.logDirectory) << "\n"
      << "  LogLife=" << settings.logLife << "\n";
  if (libraryFailed) err << "dtmframe: a library failed to register\n";
  for (const std::string& missing : namedMissing)
    err << "dtmframe: the library " << missing << " given with --library is not available (no library in the program "
        << "folder " << N(platform::GetProgramFolder()) << ")\n";
  if (!folderRefusal.empty()) {
    err << "dtmframe: the folder that shares a method's lock between processes cannot be made (" << folderRefusal
        << "); method will fail until it can\n";
  }
  // Any one of the three conditions gives kFailed. A built-in library that is missing is not among
  // them: it was only listed as not available.
  return libraryFailed || !namedMissing.empty() || !folderRefusal.empty() ? kFailed : kOk;
}

// --- new / info ------------------------------------------------------------------

int New(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Nearly all checks come before the project's name is taken, so that a refused command leaves no
  // file. The --answer options are checked later, because they need the frame, and discardUnsaved
  // covers that case.
  Arguments a;
  if (!Parse(args, {With(kSessionOptions, {"--progid", "--tag", "--persistence"}), kSessionFlags, 1}, &a, err)) {
    return kUsage;
  }
  const fs::path project = a.positional[0];
  // Tells an empty tag from an absent one: an empty one is refused, while without --tag the frame
  // picks the tag when the instance is created.
  if (auto tag = a.Get("--tag"); tag && tag->empty()) {
    err << "dtmframe: --tag takes the instance's system tag, a text of one character or more\n";
    return kUsage;
  }
  PersistenceKind persistence = PersistenceKind::Stream;
  if (auto kind = a.Get("--persistence")) {
    if (*kind == "stream") {
      persistence = PersistenceKind::Stream;
    } else if (*kind == "bag") {
      persistence = PersistenceKind::PropertyBag;
    } else {
      err << "dtmframe: --persistence takes stream or bag\n";
      return kUsage;
    }
  }
  // The simulated transmitter's state is kept beside the project under its
  // name and ".sim": a name with no room for that is refused before anything is made.
  const fs::path folder = project.parent_path().empty() ? fs::path(".") : project.parent_path();
  // The limit is the one of the folder the project goes into; a bare file name has no parent path,
  // so the current folder is asked instead.
  const std::size_t longest = LongestFileName(folder);
  // The 4 is the length of ".sim", and lengths count bytes, so a letter of two bytes counts twice.
  // With a limit of 255, a name of 251 bytes passes (251 + 4 = 255) and one of 252 is refused.
  if (const std::size_t length = project.filename().string().size(); length + 4 > longest) {
    err << "dtmframe: the project name " << project.filename().string() << " is too long (" << length
        << " bytes): the device's state is kept beside the project as " << project.filename().string()
        << ".sim, and names in " << folder.string() << " are at most " << longest << " bytes; take a name of at most "
        << longest - 4 << " bytes\n";
    return kFailed;
  }
  FrameOptions options;
  // newInstance makes a damaged template of a new data set an error here, because this command
  // builds its data set from it; the default would only warn.
  if (!FrameOptionsFrom(a, &options, err, /*newInstance=*/true)) return kFailed;
  // The name is held from here (of two commands making one project, the
  // second finds it held or there); the file appears whole at the save, or
  // not at all.
  std::string error;
  ProjectLock::Failure failure = ProjectLock::Failure::None;
  std::unique_ptr<ProjectLock> lock =
      ProjectLock::Acquire(project, ProjectLock::Mode::CreateNew, kProjectLockWait, &error, &failure);
  if (!lock) {
    err << "dtmframe: " << error << "\n";
    return kFailed;
  }

  // The order of the objects from the lock down to discardUnsaved matters, since they are
  // destroyed in reverse. An unsaved project is discarded first, then the frame goes while COM is
  // still initialised, and the lock goes last because the frame and discardUnsaved both point to
  // it.
  com::ScopedCoInit coInit;
  Frame frame(options);
  frame.SetProjectLock(lock.get());
  // A project that could not be written leaves nothing behind.
  struct DiscardUnsaved {
    ProjectLock& lock;
    // A destructor covers the early returns below and an exception alike, so no way out needs its
    // own cleanup.
    ~DiscardUnsaved() { lock.DiscardIfUnsaved(); }
  } discardUnsaved{*lock};
  // Returns without Finish because the frame holds no instance yet. From CreateNew on, the ways
  // out go through Finish.
  if (!ScriptUser(a, frame, err)) return kUsage;
  PrintEvents(a, frame, out);
  const std::wstring progId = a.Get("--progid") ? W(*a.Get("--progid")) : std::wstring(kDefaultDtmProgId);
  const std::wstring tag = a.Get("--tag") ? W(*a.Get("--tag")) : frame.NewSystemTag();
  DtmInstance* instance = frame.CreateNew(progId, tag, persistence, &error);
  if (!instance) {
    err << "dtmframe: " << error << "\n";
    return Finish(frame, kFailed, err);
  }
  out << "New DTM instance " << N(tag) << " (" << N(progId) << "): " << InstanceStepName(instance->Step()) << "\n";
  if (!frame.SaveProject(project, &error)) {
    err << "dtmframe: " << error << "\n";
    return Finish(frame, kFailed, err);
  }
  out << "Project " << project.string() << " saved: 1 instance, " << N(PersistenceKindName(persistence))
      << " persistence\n";
  // A release that fails after the save turns kOk into kFailed, so exit code 1 does not mean that
  // no project was written.
  return Finish(frame, kOk, err);
}

int Info(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {kSessionOptions, kSessionFlags, 1}, &a, err)) {
    return kUsage;
  }
  ProjectSession session(a, out, err);
  // kFailed is right even for a wrong option: the session remembers that case and its Finish
  // returns kUsage instead, which brings up the usage line.
  if (!session.Open(a.positional[0])) return session.Finish(kFailed);
  Frame& frame = session.GetFrame();
  for (const auto& instance : frame.Instances()) {
    const InstanceReport report = frame.Describe(*instance);
    // The DTM state, the data set's state and the information are optional values, and an empty
    // one prints "not reported". That keeps a DTM that gives no answer apart from one that
    // answers: a dirty value of false prints "saved (persistent)".
    out << "Instance " << N(report.systemTag) << "\n"
        << "  ProgID: " << N(report.progId) << "\n"
        << "  CLSID: " << N(report.clsid) << "\n"
        << "  Persistence: " << N(PersistenceKindName(report.persistence)) << "\n"
        << "  Frame step: " << InstanceStepName(report.step) << "\n"
        << "  Frame FDT version: " << FormatFdtVersion(frame.Options().fdtVersion)
        << (instance->GotFrameInformation() ? " (given with IDtm2::Environment2)" : " (IDtm::Environment)") << "\n"
        << "  DTM state: " << (report.dtmState ? std::to_string(*report.dtmState) : "not reported") << "\n"
        << "  Data set: "
        << (report.dirty ? (*report.dirty ? "modified (transient)" : "saved (persistent)") : "not reported") << "\n";
    if (report.information) {
      out << "  DTM information:\n" << N(*report.information) << "\n";
    } else {
      out << "  DTM information: not reported\n";
    }
  }
  return session.Finish(kOk);
}

// Lists one instance's functions for the phase; false (said on `err`) when the DTM gave no list.
bool ListFunctions(DtmInstance& instance, const std::wstring& phase, bool xml, bool offeredOnline, std::ostream& out,
                   std::ostream& err) {
  out << "Instance " << N(instance.SystemTag()) << " (" << N(instance.ProgId()) << "), operation phase " << N(phase)
      << "\n";
  std::wstring document;
  std::string error;
  // Two different failures end the listing: the DTM gives no document, or it gives one that cannot
  // be read as XML. In the second case the raw text goes to `out`, so that the user can see what
  // came back. An empty list is no failure and prints "0 function(s)".
  if (!QueryFunctions(instance, phase, &document, &error)) {
    err << "dtmframe: " << error << "\n";
    return false;
  }
  const auto functions = ReadFunctionList(document);
  if (!functions) {
    err << "dtmframe: the function list of " << N(instance.SystemTag()) << " is not an XML document\n";
    out << N(document) << "\n";
    return false;
  }
  out << "  " << functions->size() << " function(s)" << (offeredOnline ? " online" : "") << "\n";
  for (const DtmFunction& function : *functions) {
    out << "  " << function.functionId << "  " << N(function.label);
    if (!function.applicationId.empty()) out << "  [" << N(function.applicationId) << "]";
    out << "  (" << N(function.group) << ")\n";
  }
  if (xml) out << N(document) << "\n";
  return true;
}

// The FDT operation phases a frame asks a DTM's function list for.
const std::vector<std::string> kOperationPhases = {"engineering", "commissioning"};

// With --online it lists the one instance of an online session, and without it every instance of
// the project, none of them connected. Both ways use ListFunctions, so the output differs only in
// the word "online" after the count and in the closing hint.
int Functions(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {With(kOnlineOptions, {"--phase"}), With(kOnlineFlags, {"--xml", "--online"}), 1}, &a, err)) {
    return kUsage;
  }
  const fs::path project = a.positional[0];
  const std::string phaseText = a.Get("--phase").value_or(platform::Narrow(kEngineeringPhase));
  // Checked before any session is opened. The match is exact, so "Engineering" with a capital
  // letter is refused.
  if (std::find(kOperationPhases.begin(), kOperationPhases.end(), phaseText) == kOperationPhases.end()) {
    err << "dtmframe: --phase takes an FDT operation phase: choose";
    // Puts the separators in for a list of any length. With the two phases, i = 0 gives a blank
    // and i = 1 gives " or ", since 1 + 1 is the size; a third phase would turn the middle
    // separator into a comma.
    for (std::size_t i = 0; i < kOperationPhases.size(); ++i)
      err << (i == 0 ? " " : (i + 1 == kOperationPhases.size() ? " or " : ", ")) << kOperationPhases[i];
    err << ", not \"" << phaseText << "\"\n";
    return kUsage;
  }
  const std::wstring phase = W(phaseText);
  const bool xml = a.Has("--xml");
  if (a.Has("--online")) {
    // Connected, the DTM lists what it offers online; then the frame disconnects.
    OnlineSession session(a, out, err);
    if (!session.Open(project)) return session.Finish(kFailed);
    if (!session.Connect()) return session.Finish(kFailed);
    // The result is kept instead of returned at once, because Finish has to release the
    // communication and store the device's state even when the listing failed.
    const bool listed = ListFunctions(session.Instance(), phase, xml, true, out, err);
    return session.Finish(listed ? kOk : kFailed);
  }
  // The grammar takes the device options with or without --online, so the offline way has to
  // refuse them itself. A device option added to kOnlineOptions or kOnlineFlags needs a place in
  // this condition too. --sim-reset is asked with Has because it is a flag without a value.
  if (a.Get("--timeout") || a.Get("--sim") || a.Has("--sim-reset") || a.Get("--sim-mode-hold") ||
      a.Get("--sim-mode-after") || a.Get("--sim-baseline-hold") || a.Get("--sim-mode-delay") ||
      a.Get("--sim-refuse")) {
    err << "dtmframe: --timeout and the --sim options need the device; they go with --online\n";
    return kUsage;
  }
  ProjectSession session(a, out, err);
  if (!session.Open(project)) return session.Finish(kFailed);
  Frame& frame = session.GetFrame();
  int code = kOk;
  for (const auto& instance : frame.Instances()) {
    // One instance that fails does not keep the others from being listed, but it settles the exit
    // code and drops the hint below.
    if (!ListFunctions(*instance, phase, xml, false, out, err)) code = kFailed;
  }
  if (code == kOk)
    out << "More functions are offered online: dtmframe functions " << project.string() << " --online\n";
  return session.Finish(code);
}

}  // namespace cmd

namespace {

// One row of the command table, filled by position, so a new field changes every row. `shared`
// only selects which common help texts are printed. What a command really accepts is decided by
// the grammar it hands to Parse, and the two have to be kept in step.
struct CommandEntry {
  const char* name;
  // The command's arguments after its name.
  const char* usage;
  // What it does, in one line.
  const char* summary;
  // Its own options, one "  --option VALUE   what it does" line each (null: built at run time).
  const char* options;
  // Which shared options it takes besides.
  enum class Shared { None, Session, Online } shared;
  // Gets the arguments without the command name and returns kOk, kFailed or kUsage.
  int (*run)(const cmd::CommandArgs& args, std::ostream& out, std::ostream& err);
};

using Shared = CommandEntry::Shared;

// Every dtmframe command, in the order the usage text lists them.
const CommandEntry kCommands[] = {
    {"register", "[--data DIR] [--log-dir DIR] [--no-log] [--function-log] [--log-life DAYS] [--library NAME]...",
     "install the DTM's libraries and settings in the registry store",
     "  --data DIR         the DTM's data folder (default: the one built with the program)\n"
     "  --log-dir DIR      the folder of the log files (default: log/ beside the registry store)\n"
     "  --no-log           the DTM writes no log\n"
     "  --function-log     the DTM's log traces each call it serves and holds its DEBUG lines\n"
     "                     (every request and read; without it the DTM logs at INFO)\n"
     "  --log-life DAYS    log files older than this are deleted (default 7)\n"
     "  --library NAME     register a further COM server library of the program folder\n",
     Shared::None, cmd::Register},
    {"new", "PROJECT [--progid PROGID] [--tag TAG] [--persistence stream|bag] [SESSION]",
     "create a project with one new DTM instance",
     "  --progid PROGID    the DTM class (default DTMVarn.DtmBO)\n"
     "  --tag TAG          the instance's system tag (default DTM1)\n"
     "  --persistence stream|bag   how the DTM's data set is kept in the project (default stream)\n",
     Shared::Session, cmd::New},
    {"info", "PROJECT [SESSION]", "show each instance's DTM information and state", "", Shared::Session, cmd::Info},
    {"functions", "PROJECT [--phase PHASE] [--xml] [--online] [ONLINE]", "list the functions each DTM offers",
     "  --phase PHASE      the FDT operation phase: engineering (default) or commissioning\n"
     "  --online           connect to the device, list the functions offered online, disconnect\n"
     "  --xml              also print the function document\n",
     Shared::Online, cmd::Functions},
    {"items", "PROJECT [--block PREFIX] [SESSION]", "list the device's items (name, label, type, access, unit)",
     "  --block PREFIX     only the items whose names start with PREFIX (a block: rb, tb1, ai1 ...)\n",
     Shared::Session, cmd::Items},
    {"connect", "PROJECT [ONLINE]", "connect to the device and show its identity", "", Shared::Online, cmd::Connect},
    {"status", "PROJECT [ONLINE]", "show the device status and its active alerts with their recommended actions", "",
     Shared::Online, cmd::Status},
    {"compare", "PROJECT [ONLINE]", "compare the project's data set with the device", "", Shared::Online,
     cmd::Compare},
    {"upload", "PROJECT [--cancel-at PERCENT] [--drop-after TRANSACTIONS] [ONLINE]",
     "read the device's data set into the project (saved only when the whole upload succeeded)",
     "  --cancel-at PERCENT        cancel the upload once its progress reaches PERCENT\n"
     "  --drop-after TRANSACTIONS  the simulated link breaks after this many transactions\n",
     Shared::Online, cmd::Upload},
    {"download", "PROJECT [--cancel-at PERCENT] [--drop-after TRANSACTIONS] [ONLINE]",
     "write the project's data set into the device",
     "  --cancel-at PERCENT        cancel the download once its progress reaches PERCENT\n"
     "  --drop-after TRANSACTIONS  the simulated link breaks after this many transactions\n",
     Shared::Online, cmd::Download},
    {"read", "PROJECT ITEM... [ONLINE]", "read items of the device (the DTM's own settings from the project)", "",
     Shared::Online, cmd::Read},
    {"write", "PROJECT ITEM=VALUE... [ONLINE]",
     "write items of the device, the DTM's own settings into the project (each value checked first; nothing is "
     "written when one is refused)",
     "  ITEM=VALUE         an enumerated item takes its code or its label\n", Shared::Online, cmd::Write},
    {"doc", "PROJECT [--function ID] [--xml] [--offline] [ONLINE]", "print the DTM's documentation of a function",
     "  --function ID      the function (default: 103, the device information)\n"
     "  --xml              also print the documentation document\n"
     "  --offline          document the project's data set without going online\n",
     Shared::Online, cmd::Doc},
    {"open", "PROJECT FUNCTION-ID [STEP]... [--offline] [ONLINE]",
     "open a function's user interface, act on it as a user and take pictures of it",
     nullptr, Shared::Online, cmd::OpenFunctionCommand},
    {"method", "PROJECT FUNCTION-ID [STEP]... [--offline] [ONLINE]",
     "run a method in the method host, act on it as a user and take pictures of it", nullptr, Shared::Online,
     cmd::MethodCommand},
};

// The long form, shown in one command's help. PrintUsage holds a short form of the same options,
// so a change to an option touches both texts as well as the grammar's lists.
constexpr char kSessionHelp[] =
    "  SESSION:\n"
    "  --user-level LEVEL  observer, operator, maintenance, planningEngineer (default), administrator or OEMService\n"
    "  --language ID       the language of the DTM's texts (a language of its data folder, such as 1033)\n"
    "  --fdt-version V     the frame's FDT version: 1.2 (default) or 1.2.1\n"
    "  --answer MATCH=BUTTON  the button the user presses in the next dialog whose title or text contains MATCH\n"
    "                      (MATCH * fits any); each --answer answers one dialog: give one for each dialog\n"
    "  --verbose           also print every event the DTM reports to the frame\n";
// Printed after kSessionHelp, which is why it describes only what going online adds.
constexpr char kOnlineHelp[] =
    "  ONLINE: SESSION and\n"
    "  --timeout SECONDS   how long to wait for the device (default 30)\n"
    "  --sim ITEM=VALUE    set a parameter of the simulated transmitter first (kept for later commands)\n"
    "  --sim-reset         start with a new simulated transmitter instead of the project's\n"
    "  --sim-mode-hold BLOCK      the block's actual mode never changes (this command only)\n"
    "  --sim-mode-after BLOCK=N   the block's actual mode follows a new target only after N reads\n"
    "  --sim-baseline-hold SENSOR the thermocouple baseline calculation of sensor 1 or 2 never ends\n"
    "  --sim-mode-delay BLOCK=MS  the block's actual mode follows a new target after MS ms of clock time\n"
    "                             (this command only: a block still following has reached its target by\n"
    "                             the next command)\n"
    "  --sim-refuse ITEM[=VALUE]  the device refuses every value written to ITEM (or only VALUE) as outside\n"
    "                             its limits (an object constraint conflict; this command only)\n";

// The lead is "usage: " for the first command and seven blanks after that, so the command lines
// stand in one column.
void PrintUsage(std::ostream& stream) {
  const char* lead = "usage: ";
  for (const CommandEntry& command : kCommands) {
    stream << lead << "dtmframe " << command.name << " " << command.usage << "\n";
    lead = "       ";
  }
  stream << "  SESSION: [--user-level LEVEL] [--language ID] [--fdt-version 1.2|1.2.1] [--answer MATCH=BUTTON]... "
            "[--verbose]\n"
         << "  ONLINE: SESSION [--timeout SECONDS] [--sim ITEM=VALUE]... [--sim-reset]\n"
         << "          [--sim-mode-hold BLOCK]... [--sim-mode-after BLOCK=N]... [--sim-baseline-hold SENSOR]...\n"
         << "          [--sim-mode-delay BLOCK=MS]... [--sim-refuse ITEM[=VALUE]]...\n"
         << "'dtmframe COMMAND --help' describes a command's options.\n";
}

void PrintSummary(std::ostream& stream) {
  stream << "dtmframe: the FDT frame stand-in with the DTM and a simulated FF H1 transmitter.\n"
         << "usage: dtmframe COMMAND ARGUMENTS (dtmframe COMMAND --help for its options)\n\ncommands:\n";
  for (const CommandEntry& command : kCommands) {
    std::string name = command.name;
    // resize pads a short name and would cut a long one: "read" gets 7 blanks, and "functions"
    // with its 9 letters still keeps 2. A name of 11 letters or more would run into its summary or
    // lose its end.
    name.resize(11, ' ');
    stream << "  " << name << command.summary << "\n";
  }
  stream << "\nExit codes: 0 done, 1 failed (the message says why), 2 wrong usage.\n";
}

// The options of `open`: its steps come from the one step table.
std::string OpenOptions() {
  return "  STEP: one of the following, carried out in the order given:\n" + UserStepHelp() +
         "  --offline          work on the project's data set without the device\n";
}

void PrintCommandHelp(const CommandEntry& command, std::ostream& stream) {
  stream << "usage: dtmframe " << command.name << " " << command.usage << "\n" << command.summary << ".\n";
  // A null here means `open` or `method`, whose step help is put together at run time; an empty
  // text means that the command has no options of its own.
  const std::string options = command.options != nullptr ? command.options : OpenOptions();
  // The heading is also needed where only shared options follow. `connect` has an empty options
  // text but is Shared::Online, so it prints the heading, then the session options and then the
  // online ones. `register` prints its own options alone.
  if (!options.empty() || command.shared != Shared::None) stream << "\noptions:\n" << options;
  if (command.shared != Shared::None) stream << kSessionHelp;
  if (command.shared == Shared::Online) stream << kOnlineHelp;
}

// Looks at every argument without parsing, so a help request counts even where an option's value
// would stand, as in "--tag -h".
bool AsksForHelp(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& arg) { return arg == "--help" || arg == "-h"; });
}

}  // namespace

// Fixed when the program is built; Register uses it when --data is not given.
std::wstring DefaultDataFolder() { return platform::Widen(DTM_FRAME_DATA_DIR); }

// Help that was asked for goes to `out` with kOk, while usage shown for a missing or unknown
// command goes to `err` with kUsage. Command names have to match exactly; a shortened name counts
// as unknown.
int RunDtmFrame(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    PrintUsage(err);
    return cmd::kUsage;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    PrintSummary(out);
    return cmd::kOk;
  }
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  for (const CommandEntry& entry : kCommands) {
    if (command != entry.name) continue;
    // Answered before the command runs, so help needs no valid arguments, project or registry
    // store.
    if (AsksForHelp(rest)) {
      PrintCommandHelp(entry, out);
      return cmd::kOk;
    }
    try {
      // The watch has to exist before the command starts and still exist when Requested is asked
      // below, so it shares the scope of the call.
      ProcessEndWatch processEnd;
      // Clock time moves only as the command makes it (see Commands.h).
      const platform::ScopedStoppedClock clock;
      int code = entry.run(rest, out, err);
      if (code == cmd::kUsage) err << "usage: dtmframe " << entry.name << " " << entry.usage << "\n";
      // Overrides whatever the command returned, kOk included: a command cut short by its DTM must
      // not count as done.
      if (auto exitCode = ProcessEndWatch::Requested()) {
        err << "dtmframe: " << command << ": the DTM ended the process (exit code " << *exitCode
            << "); the command stopped there and saved nothing\n";
        code = cmd::kFailed;
      }
      return code;
    } catch (const std::exception& e) {
      // Reached for exceptions derived from std::exception, such as the one a file system call
      // without an error code throws. The command's own objects have already been destroyed by
      // then, so its locks and sessions are gone before the message is written.
      err << "dtmframe: " << command << " failed: " << e.what() << "\n";
      return cmd::kFailed;
    }
  }
  err << "dtmframe: unknown command " << command << "\n";
  PrintUsage(err);
  return cmd::kUsage;
}

}  // namespace frame
