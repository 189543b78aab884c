#include "frame/core/Commands.h"

#include "frame/core/CommandList.h"
#include "frame/core/CommandSupport.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <map>
#include <optional>

#include "frame/core/Connection.h"
#include "frame/core/DtmQueries.h"
#include "frame/core/Frame.h"
#include "frame/core/FrameLog.h"
#include "frame/core/Registration.h"
#include "frame/sim/ParameterTable.h"
#include "frame/sim/Transmitter.h"
#include "platform/com/apartment.h"
#include "platform/win/module.h"
#include "platform/win/registry.h"

#ifndef DTM_FRAME_DATA_DIR
#define DTM_FRAME_DATA_DIR ""
#endif

namespace frame {
namespace cmd {

namespace fs = std::filesystem;

// --- register ---------------------------------------------------------------------

int Register(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {{"--data", "--log-dir", "--log-life", "--library"}, {"--no-log", "--function-log"}, 0}, &a, err)) {
    return kUsage;
  }
  std::error_code ec;
  DtmSettings settings;
  settings.appPath = platform::GetProgramFolder();
  while (settings.appPath.size() > 1 && settings.appPath.back() == L'/') settings.appPath.pop_back();
  fs::path data = a.Get("--data") ? fs::path(*a.Get("--data")) : fs::path(DefaultDataFolder());
  if (data.empty() || !fs::is_directory(data, ec)) {
    err << "dtmframe: the data folder " << data << " does not exist (give it with --data DIR)\n";
    return kFailed;
  }
  data = fs::weakly_canonical(fs::absolute(data), ec);
  if (!fs::exists(data / "DtmConfiguration.xml", ec))
    err << "dtmframe: warning: " << (data / "DtmConfiguration.xml") << " is missing; the DTM will not start\n";
  settings.appData = data.wstring();
  fs::path logs = a.Get("--log-dir") ? fs::path(*a.Get("--log-dir"))
                                     : platform::registry::StorePath().parent_path() / "log";
  settings.logDirectory = fs::absolute(logs, ec).lexically_normal().wstring();
  settings.enableLog = !a.Has("--no-log");
  settings.enableFunctionLog = a.Has("--function-log");
  if (auto life = a.Get("--log-life")) {
    auto days = ParseInteger(*life);
    if (!days || *days < 0 || *days > 36500) {
      err << "dtmframe: --log-life takes a number of days\n";
      return kUsage;
    }
    settings.logLife = static_cast<LONG>(*days);
  }

  std::vector<std::wstring> libraries = DeliverableLibraries();
  libraries.insert(libraries.end(), FrameComponentLibraries().begin(), FrameComponentLibraries().end());
  for (const std::string& extra : a.All("--library")) libraries.push_back(W(extra));

  com::ScopedCoInit coInit;
  out << "Registry store: " << platform::registry::StorePath().string() << "\n";
  out << "Program folder: " << N(platform::GetProgramFolder()) << "\n";
  bool failed = false;
  for (const LibraryRegistration& result : RegisterLibraries(libraries)) {
    out << "  " << N(result.library) << ": ";
    switch (result.status) {
      case LibraryStatus::Registered: out << "registered\n"; break;
      case LibraryStatus::Missing: out << "not available (no library in the program folder)\n"; break;
      case LibraryStatus::Failed:
        out << "FAILED, HRESULT 0x" << std::hex << static_cast<unsigned>(result.hr) << std::dec << "\n";
        failed = true;
        break;
    }
  }
  std::string error;
  if (!WriteDtmSettings(settings, &error)) {
    err << "dtmframe: " << error << "\n";
    return kFailed;
  }
  out << "HKLM\\" << N(kDtmSettingsKey) << ":\n"
      << "  AppPath=" << N(settings.appPath) << "\n"
      << "  AppData=" << N(settings.appData) << "\n"
      << "  EnableLog=" << (settings.enableLog ? 1 : 0) << "\n"
      << "  EnableFunctionLog=" << (settings.enableFunctionLog ? 1 : 0) << "\n"
      << "  LogDirectory=" << N(settings.logDirectory) << "\n"
      << "  LogLife=" << settings.logLife << "\n";
  if (failed) {
    err << "dtmframe: a library failed to register\n";
    return kFailed;
  }
  return kOk;
}

// --- new / info ------------------------------------------------------------------

int New(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {With(kSessionOptions, {"--progid", "--tag", "--persistence"}), {}, 1}, &a, err)) {
    return kUsage;
  }
  const fs::path project = a.positional[0];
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
  std::error_code ec;
  if (fs::exists(project, ec)) {
    err << "dtmframe: " << project << " exists; a new project is not written over it\n";
    return kFailed;
  }
  FrameOptions options;
  if (!FrameOptionsFrom(a, &options, err)) return kFailed;

  com::ScopedCoInit coInit;
  Frame frame(options);
  if (!ScriptUser(a, frame, err)) return kUsage;
  PrintEvents(frame, out);
  const std::wstring progId = a.Get("--progid") ? W(*a.Get("--progid")) : std::wstring(kDefaultDtmProgId);
  const std::wstring tag = a.Get("--tag") ? W(*a.Get("--tag")) : frame.NewSystemTag();
  std::string error;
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
  return Finish(frame, kOk, err);
}

int Info(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {kSessionOptions, {}, 1}, &a, err)) {
    return kUsage;
  }
  ProjectSession session(a, out, err);
  if (!session.Open(a.positional[0])) return session.Finish(kFailed);
  Frame& frame = session.GetFrame();
  for (const auto& instance : frame.Instances()) {
    const InstanceReport report = frame.Describe(*instance);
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

int Functions(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {With(kSessionOptions, {"--phase"}), {"--xml"}, 1}, &a, err)) {
    return kUsage;
  }
  const fs::path project = a.positional[0];
  const std::wstring phase = a.Get("--phase") ? W(*a.Get("--phase")) : std::wstring(kEngineeringPhase);
  if (phase.empty()) {
    err << "dtmframe: --phase takes an FDT operation phase such as engineering\n";
    return kUsage;
  }
  ProjectSession session(a, out, err);
  if (!session.Open(project)) return session.Finish(kFailed);
  Frame& frame = session.GetFrame();
  int code = kOk;
  for (const auto& instance : frame.Instances()) {
    out << "Instance " << N(instance->SystemTag()) << " (" << N(instance->ProgId()) << "), operation phase "
        << N(phase) << "\n";
    std::wstring document;
    std::string error;
    if (!QueryFunctions(*instance, phase, &document, &error)) {
      err << "dtmframe: " << error << "\n";
      code = kFailed;
      continue;
    }
    const auto functions = ReadFunctionList(document);
    if (!functions) {
      err << "dtmframe: the function list of " << N(instance->SystemTag()) << " is not an XML document\n";
      out << N(document) << "\n";
      code = kFailed;
      continue;
    }
    out << "  " << functions->size() << " function(s)\n";
    for (const DtmFunction& function : *functions) {
      out << "  " << function.functionId << "  " << N(function.label);
      if (!function.applicationId.empty()) out << "  [" << N(function.applicationId) << "]";
      out << "  (" << N(function.group) << ")\n";
    }
    if (a.Has("--xml")) out << N(document) << "\n";
  }
  return session.Finish(code);
}

}  // namespace cmd

namespace {

struct CommandEntry {
  const char* name;
  // The command's arguments after its name.
  const char* usage;
  int (*run)(const cmd::CommandArgs& args, std::ostream& out, std::ostream& err);
};

// Every dtmframe command, in the order the usage text lists them.
const CommandEntry kCommands[] = {
    {"register", "[--data DIR] [--log-dir DIR] [--no-log] [--function-log] [--log-life DAYS] [--library NAME]...",
     cmd::Register},
    {"new", "PROJECT [--progid PROGID] [--tag TAG] [--persistence stream|bag] [SESSION]", cmd::New},
    {"info", "PROJECT [SESSION]", cmd::Info},
    {"functions", "PROJECT [--phase PHASE] [--xml] [SESSION]", cmd::Functions},
    {"connect", "PROJECT [ONLINE]", cmd::Connect},
    {"status", "PROJECT [ONLINE]", cmd::Status},
    {"compare", "PROJECT [ONLINE]", cmd::Compare},
    {"upload", "PROJECT [--cancel-at PERCENT] [--drop-after TRANSACTIONS] [ONLINE]", cmd::Upload},
    {"download", "PROJECT [--cancel-at PERCENT] [--drop-after TRANSACTIONS] [ONLINE]", cmd::Download},
    {"read", "PROJECT ITEM... [ONLINE]", cmd::Read},
    {"write", "PROJECT ITEM=VALUE... [ONLINE]", cmd::Write},
    {"doc", "PROJECT [--function ID] [--xml] [--offline] [ONLINE]", cmd::Doc},
};

void PrintUsage(std::ostream& stream) {
  const char* lead = "usage: ";
  for (const CommandEntry& command : kCommands) {
    stream << lead << "dtmframe " << command.name << " " << command.usage << "\n";
    lead = "       ";
  }
  stream << "  SESSION: [--user-level LEVEL] [--language ID] [--fdt-version 1.2|1.2.1] [--answer MATCH=BUTTON]...\n"
         << "  ONLINE: SESSION [--timeout SECONDS] [--sim ITEM=VALUE]...\n";
}

}  // namespace

std::wstring DefaultDataFolder() { return platform::Widen(DTM_FRAME_DATA_DIR); }

int RunDtmFrame(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    PrintUsage(args.empty() ? err : out);
    return args.empty() ? cmd::kUsage : cmd::kOk;
  }
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  for (const CommandEntry& entry : kCommands) {
    if (command != entry.name) continue;
    try {
      const int code = entry.run(rest, out, err);
      if (code == cmd::kUsage) err << "usage: dtmframe " << entry.name << " " << entry.usage << "\n";
      return code;
    } catch (const std::exception& e) {
      err << "dtmframe: " << command << " failed: " << e.what() << "\n";
      return cmd::kFailed;
    }
  }
  err << "dtmframe: unknown command " << command << "\n";
  PrintUsage(err);
  return cmd::kUsage;
}

}  // namespace frame
