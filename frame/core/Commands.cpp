#include "frame/core/Commands.h"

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
namespace {

namespace fs = std::filesystem;

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char kUsageText[] =
    "usage: dtmframe register [--data DIR] [--log-dir DIR] [--no-log] [--function-log] [--log-life DAYS]\n"
    "                         [--library NAME]...\n"
    "       dtmframe new PROJECT [--progid PROGID] [--tag TAG] [--persistence stream|bag] [SESSION]\n"
    "       dtmframe info PROJECT [SESSION]\n"
    "       dtmframe functions PROJECT [--phase PHASE] [--xml] [SESSION]\n"
    "       dtmframe connect PROJECT [--timeout SECONDS] [SESSION]\n"
    "  SESSION: [--user-level LEVEL] [--language ID] [--fdt-version 1.2|1.2.1] [--answer MATCH=BUTTON]...\n";

// Parsed command line: positional arguments, options with values, flags.
struct Arguments {
  std::vector<std::string> positional;
  std::multimap<std::string, std::string> options;
  std::vector<std::string> flags;

  std::optional<std::string> Get(const std::string& name) const {
    auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return it->second;
  }
  std::vector<std::string> All(const std::string& name) const {
    std::vector<std::string> values;
    auto [first, last] = options.equal_range(name);
    for (auto it = first; it != last; ++it) values.push_back(it->second);
    return values;
  }
  bool Has(const std::string& flag) const {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
  }
};

// Options that take a value and flags that do not, per command.
struct Grammar {
  std::vector<std::string> valueOptions;
  std::vector<std::string> flagOptions;
  std::size_t positionals;
};

bool Parse(const std::vector<std::string>& args, const Grammar& grammar, Arguments* parsed, std::ostream& err) {
  auto contains = [](const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) == 0) {
      if (contains(grammar.flagOptions, arg)) {
        parsed->flags.push_back(arg);
      } else if (contains(grammar.valueOptions, arg)) {
        if (i + 1 >= args.size()) {
          err << "dtmframe: " << arg << " needs a value\n";
          return false;
        }
        parsed->options.emplace(arg, args[++i]);
      } else {
        err << "dtmframe: unknown option " << arg << "\n";
        return false;
      }
    } else {
      parsed->positional.push_back(arg);
    }
  }
  if (parsed->positional.size() != grammar.positionals) {
    err << "dtmframe: expected " << grammar.positionals << " argument(s), got " << parsed->positional.size() << "\n";
    return false;
  }
  return true;
}

std::wstring W(const std::string& text) { return platform::Widen(text); }
std::string N(const std::wstring& text) { return platform::Narrow(text); }

std::optional<long> ParseInteger(const std::string& text) {
  try {
    std::size_t used = 0;
    long value = std::stol(text, &used, 10);
    if (used != text.size()) return std::nullopt;
    return value;
  } catch (...) {
    return std::nullopt;
  }
}

// --- register ---------------------------------------------------------------------

int Register(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {{"--data", "--log-dir", "--log-life", "--library"}, {"--no-log", "--function-log"}, 0}, &a, err)) {
    err << kUsageText;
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

// The frame's options from the registered settings and the command line.
bool FrameOptionsFrom(const Arguments& a, FrameOptions* options, std::ostream& err) {
  auto settings = ReadDtmSettings();
  if (!settings || settings->appData.empty()) {
    err << "dtmframe: the DTM is not registered in " << platform::registry::StorePath()
        << "; run 'dtmframe register' first\n";
    return false;
  }
  options->schemaFolder = (fs::path(settings->appData) / "schemas").wstring();
  if (auto level = a.Get("--user-level")) options->user.userLevel = W(*level);
  if (auto language = a.Get("--language")) {
    auto id = ParseInteger(*language);
    if (!id || *id <= 0 || *id > 0xFFFF) {
      err << "dtmframe: --language takes a language identifier such as 1033\n";
      return false;
    }
    options->languageId = static_cast<LONG>(*id);
  }
  if (auto version = a.Get("--fdt-version")) {
    auto parsed = ParseFdtVersion(*version);
    if (!parsed) {
      err << "dtmframe: --fdt-version takes an FDT version such as 1.2 or 1.2.1\n";
      return false;
    }
    options->fdtVersion = *parsed;
  }
  return true;
}

bool ScriptUser(const Arguments& a, Frame& frame, std::ostream& err) {
  for (const std::string& answer : a.All("--answer")) {
    if (!frame.User().ScriptFromText(W(answer))) {
      err << "dtmframe: --answer takes MATCH=BUTTON, not " << answer << "\n";
      return false;
    }
  }
  return true;
}

void PrintEvents(Frame& frame, std::ostream& out) {
  frame.Container().Events().SetObserver(
      [&out](const FrameEvent& event) { out << "  event: " << DescribeFrameEvent(event) << "\n"; });
}

int Finish(Frame& frame, int code, std::ostream& err) {
  std::string error;
  if (!frame.ReleaseAll(&error)) {
    err << "dtmframe: " << error << "\n";
    code = kFailed;
  }
  frame.Container().Events().SetObserver(nullptr);
  return code;
}

const std::vector<std::string> kSessionOptions = {"--user-level", "--language", "--fdt-version", "--answer"};

std::vector<std::string> With(std::vector<std::string> list, std::initializer_list<std::string> more) {
  list.insert(list.end(), more);
  return list;
}

int New(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {With(kSessionOptions, {"--progid", "--tag", "--persistence"}), {}, 1}, &a, err)) {
    err << kUsageText;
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

// Opens the project of a command that reads its instances.
bool OpenForReading(const fs::path& project, Frame& frame, std::ostream& out, std::ostream& err) {
  std::string error;
  if (!frame.OpenProject(project, &error)) {
    err << "dtmframe: " << error << "\n";
    return false;
  }
  out << "Project " << project.string() << ": " << frame.Instances().size() << " instance(s)\n";
  return true;
}

int Info(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {kSessionOptions, {}, 1}, &a, err)) {
    err << kUsageText;
    return kUsage;
  }
  const fs::path project = a.positional[0];
  FrameOptions options;
  if (!FrameOptionsFrom(a, &options, err)) return kFailed;

  com::ScopedCoInit coInit;
  Frame frame(options);
  if (!ScriptUser(a, frame, err)) return kUsage;
  PrintEvents(frame, out);
  if (!OpenForReading(project, frame, out, err)) return Finish(frame, kFailed, err);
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
  return Finish(frame, kOk, err);
}

int Functions(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {With(kSessionOptions, {"--phase"}), {"--xml"}, 1}, &a, err)) {
    err << kUsageText;
    return kUsage;
  }
  const fs::path project = a.positional[0];
  const std::wstring phase = a.Get("--phase") ? W(*a.Get("--phase")) : std::wstring(kEngineeringPhase);
  if (phase.empty()) {
    err << "dtmframe: --phase takes an FDT operation phase such as engineering\n";
    return kUsage;
  }
  FrameOptions options;
  if (!FrameOptionsFrom(a, &options, err)) return kFailed;

  com::ScopedCoInit coInit;
  Frame frame(options);
  if (!ScriptUser(a, frame, err)) return kUsage;
  PrintEvents(frame, out);
  if (!OpenForReading(project, frame, out, err)) return Finish(frame, kFailed, err);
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
  return Finish(frame, code, err);
}

// --- connect ----------------------------------------------------------------------

// The identity items the DTM reads from the device, with the line they print on.
struct IdentityItem {
  const wchar_t* item;
  const char* label;
};
constexpr IdentityItem kIdentityItems[] = {
    {L"rb_manufac_id", "Manufacturer"},         {L"rb_dev_type", "Device type"},
    {L"rb_dev_rev", "Device revision"},          {L"rb_software_rev", "Software revision"},
    {L"rb_hardware_revision", "Hardware revision"}, {L"rb_pid_tag", "Tag"},
};

int Connect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {With(kSessionOptions, {"--timeout"}), {}, 1}, &a, err)) {
    err << kUsageText;
    return kUsage;
  }
  const fs::path project = a.positional[0];
  long timeoutSeconds = 30;
  if (auto text = a.Get("--timeout")) {
    auto seconds = ParseInteger(*text);
    if (!seconds || *seconds <= 0 || *seconds > 3600) {
      err << "dtmframe: --timeout takes a number of seconds from 1 to 3600\n";
      return kUsage;
    }
    timeoutSeconds = *seconds;
  }
  FrameOptions options;
  if (!FrameOptionsFrom(a, &options, err)) return kFailed;
  const auto settings = ReadDtmSettings();
  const fs::path tablePath = fs::path(settings->appData) / frame::sim::ParameterTable::DefaultFileName();
  std::wstring tableError;
  auto table = frame::sim::ParameterTable::Load(tablePath.wstring(), &tableError);
  if (!table) {
    err << "dtmframe: the simulated transmitter has no parameter table: " << N(tableError) << "\n";
    return kFailed;
  }
  auto transmitter = std::make_shared<frame::sim::Transmitter>(std::move(*table));

  com::ScopedCoInit coInit;
  Frame frame(options);
  if (!ScriptUser(a, frame, err)) return kUsage;
  PrintEvents(frame, out);
  if (!OpenForReading(project, frame, out, err)) return Finish(frame, kFailed, err);
  if (frame.Instances().size() != 1) {
    err << "dtmframe: connect needs a project with one instance, " << project.string() << " has "
        << frame.Instances().size() << "\n";
    return Finish(frame, kFailed, err);
  }
  DtmInstance& instance = *frame.Instances().front();
  out << "Instance " << N(instance.SystemTag()) << " (" << N(instance.ProgId()) << "): connecting\n";
  int code = kOk;
  std::string error;
  {
    DeviceConnection connection(frame, instance, transmitter);
    if (!connection.Connect(std::chrono::seconds(timeoutSeconds), &error)) {
      err << "dtmframe: " << error << "\n";
      code = kFailed;
    } else {
      std::vector<std::wstring> names;
      for (const IdentityItem& entry : kIdentityItems) names.emplace_back(entry.item);
      std::vector<ReadValue> values;
      if (!connection.ReadItems(names, &values, &error)) {
        err << "dtmframe: " << error << "\n";
        code = kFailed;
      } else {
        // Read after the identity read: the DTM's own validity check of the
        // device is done by then.
        const LONG status = connection.ConnectionStatus();
        out << "Connection status: " << status << " (" << ConnectionStatusName(status) << ")\n";
        if (status != kConnected) code = kFailed;
        for (const IdentityItem& entry : kIdentityItems) {
          auto found = std::find_if(values.begin(), values.end(),
                                    [&](const ReadValue& value) { return value.name == entry.item; });
          out << "  " << entry.label << ": ";
          if (found == values.end()) {
            out << "not answered\n";
            code = kFailed;
          } else if (!found->good()) {
            out << "not read (status " << found->status << ")\n";
            code = kFailed;
          } else {
            // Device strings are padded with blanks to their size.
            std::wstring text = found->text;
            while (!text.empty() && (text.back() == L' ' || text.back() == L'\0')) text.pop_back();
            out << N(text) << "\n";
          }
        }
      }
    }
    if (!connection.Release(&error)) {
      err << "dtmframe: " << error << "\n";
      code = kFailed;
    } else {
      out << "Disconnected\n";
    }
  }
  return Finish(frame, code, err);
}

}  // namespace

std::wstring DefaultDataFolder() { return platform::Widen(DTM_FRAME_DATA_DIR); }

int RunDtmFrame(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    (args.empty() ? err : out) << kUsageText;
    return args.empty() ? kUsage : kOk;
  }
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  try {
    if (command == "register") return Register(rest, out, err);
    if (command == "new") return New(rest, out, err);
    if (command == "info") return Info(rest, out, err);
    if (command == "functions") return Functions(rest, out, err);
    if (command == "connect") return Connect(rest, out, err);
  } catch (const std::exception& e) {
    err << "dtmframe: " << command << " failed: " << e.what() << "\n";
    return kFailed;
  }
  err << "dtmframe: unknown command " << command << "\n" << kUsageText;
  return kUsage;
}

}  // namespace frame
