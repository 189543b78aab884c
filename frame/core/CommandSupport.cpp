#include "frame/core/CommandSupport.h"

#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "frame/core/AtomicFile.h"
#include "frame/core/DataDocuments.h"
#include "frame/core/FrameLog.h"
#include "frame/core/Registration.h"
#include "frame/sim/ParameterTable.h"
#include "platform/log.h"
#include "platform/win/registry.h"

namespace frame::cmd {

namespace fs = std::filesystem;

std::optional<std::string> Arguments::Get(const std::string& name) const {
  auto it = options.find(name);
  if (it == options.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> Arguments::All(const std::string& name) const {
  std::vector<std::string> values;
  auto [first, last] = options.equal_range(name);
  for (auto it = first; it != last; ++it) values.push_back(it->second);
  return values;
}

bool Arguments::Has(const std::string& flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

namespace {

// The language identifiers the data folder has texts for (its Languages
// sub-folders); empty when the DTM is not registered or the folder unreadable.
std::vector<long> AvailableLanguages() {
  std::vector<long> languages;
  const auto settings = ReadDtmSettings();
  if (!settings || settings->appData.empty()) return languages;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(settings->appData) / "Languages", ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!it->is_directory(ec)) continue;
    if (auto id = ParseInteger(it->path().filename().string()); id && *id > 0) languages.push_back(*id);
  }
  std::sort(languages.begin(), languages.end());
  return languages;
}

// The values of the session options, each against its valid choices.
bool CheckChoices(const Arguments& a, std::ostream& err) {
  if (auto level = a.Get("--user-level"); level && !UserLevelFrom(*level)) {
    err << "dtmframe: --user-level " << *level << " is not a user level; choose one of:";
    for (const std::wstring& known : kUserLevels) err << " " << N(known);
    err << "\n";
    return false;
  }
  if (auto version = a.Get("--fdt-version")) {
    const auto parsed = ParseFdtVersion(*version);
    if (!parsed || (*parsed != FdtVersion{1, 2, 0, 0} && *parsed != kFdt121)) {
      err << "dtmframe: --fdt-version " << *version << " is not a frame version this frame implements; choose 1.2 or 1.2.1\n";
      return false;
    }
  }
  if (auto language = a.Get("--language")) {
    const auto id = ParseInteger(*language);
    const std::vector<long> available = AvailableLanguages();
    const bool known = id && *id > 0 && *id <= 0xFFFF &&
                       (available.empty() || std::find(available.begin(), available.end(), *id) != available.end());
    if (!known) {
      err << "dtmframe: --language " << *language << " is not a language of the DTM; choose ";
      if (available.empty()) err << "a language identifier such as 1033";
      for (std::size_t i = 0; i < available.size(); ++i) err << (i > 0 ? " or " : "") << available[i];
      err << "\n";
      return false;
    }
  }
  return true;
}

bool gOutputIsTerminal = false;

}  // namespace

const std::vector<std::wstring> kUserLevels = {L"observer",         L"operator",      L"maintenance",
                                               L"planningEngineer", L"administrator", L"OEMService"};

std::optional<std::wstring> UserLevelFrom(const std::string& text) {
  auto folded = [](std::wstring_view name) {
    std::wstring out;
    for (wchar_t c : name)
      if (c != L' ') out += static_cast<wchar_t>(towlower(c));
    return out;
  };
  const std::wstring given = folded(W(text));
  for (const std::wstring& level : kUserLevels)
    if (folded(level) == given) return level;
  return std::nullopt;
}

bool IsObserver(const std::wstring& userLevel) { return UserLevelFrom(N(userLevel)) == kUserLevels.front(); }

void SetOutputIsTerminal(bool terminal) { gOutputIsTerminal = terminal; }
bool OutputIsTerminal() { return gOutputIsTerminal; }

fs::path SimulatorStatePath(const fs::path& project) {
  // Beside the file a link to the project leads to: every name of one project shares its device.
  fs::path state = FinalLinkTarget(project);
  state += ".sim";
  return state;
}

bool IsRegistryStore(const fs::path& path) {
  std::error_code ec;
  return fs::equivalent(path, platform::registry::StorePath(), ec) && !ec;
}

std::string PictureReplaceRefusal(const fs::path& path) {
  // The first bytes of every PNG file.
  static const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);
  std::error_code ec;
  if (!fs::exists(path, ec) || !SpecialFileKind(path).empty()) return {};
  if (IsRegistryStore(path)) return path.string() + " is the registry store; a picture does not replace it";
  std::string error;
  const std::optional<std::string> start = ReadFileStart(path, kPngSignature.size(), &error);
  if (!start) return error + "; a picture replaces only a picture it can read";
  if (start->empty() || *start == kPngSignature) return {};
  return path.string() + " holds no PNG picture; a picture replaces only a picture (or an empty file)";
}

namespace {

// Why what is at `state`, where the project's device keeps its state, is
// neither read as the device's state nor replaced by a new one, and what to
// do: the registry store, or anything but a state (spoilt or not) or an empty
// file; empty where nothing is.
std::string StateFileRefusal(const fs::path& state) {
  std::error_code ec;
  if (!fs::exists(state, ec) && !ec) return {};
  const std::string moveAway = "; move it away to start with a new device";
  if (IsRegistryStore(state)) return "it is the registry store; keep the store elsewhere (DTM_REGISTRY)";
  std::string error;
  const std::optional<std::string> start = ReadFileStart(state, frame::sim::Transmitter::kStateStartBytes, &error);
  if (!start) return error + moveAway;
  if (start->empty() || frame::sim::Transmitter::IsStateText(*start)) return {};
  return "it holds no simulated transmitter's state (no Format line of one at its start)" + moveAway;
}

}  // namespace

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
  const std::size_t count = parsed->positional.size();
  if (grammar.morePositionals ? count < grammar.positionals : count != grammar.positionals) {
    err << "dtmframe: expected " << (grammar.morePositionals ? "at least " : "") << grammar.positionals
        << " argument(s), got " << count << "\n";
    return false;
  }
  // The first argument of every command that takes one is the project: an
  // empty one names no file, and is as missing as no argument at all.
  if (grammar.positionals > 0 && parsed->positional[0].empty()) {
    err << "dtmframe: the project's file name (PROJECT) is missing: an empty argument names no file\n";
    return false;
  }
  return CheckChoices(*parsed, err);
}

std::wstring W(const std::string& text) { return platform::Widen(text); }
std::string N(const std::wstring& text) { return platform::Narrow(text); }

std::string ShownText(const std::wstring& text) {
  std::wstring shown;
  for (const wchar_t c : text) {
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    if (!control) {
      shown += c;
    } else if (c == L'\t') {
      shown += L"\\t";
    } else if (c == L'\n') {
      shown += L"\\n";
    } else if (c == L'\r') {
      shown += L"\\r";
    } else {
      static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
      shown += L"\\x";
      shown += kHex[(c >> 4) & 0xF];
      shown += kHex[c & 0xF];
    }
  }
  return platform::Narrow(shown);
}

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

std::wstring TrimPadding(std::wstring text) {
  while (!text.empty() && (text.back() == L' ' || text.back() == L'\0')) text.pop_back();
  return text;
}

const std::vector<std::string> kSessionOptions = {"--user-level", "--language", "--fdt-version", "--answer"};
const std::vector<std::string> kSessionFlags = {"--verbose"};
const std::vector<std::string> kOnlineOptions = {"--user-level", "--language", "--fdt-version",
                                                 "--answer",     "--timeout",  "--sim",
                                                 "--sim-mode-hold", "--sim-mode-after",
                                                 "--sim-baseline-hold", "--sim-mode-delay", "--sim-refuse"};
const std::vector<std::string> kOnlineFlags = {"--verbose", "--sim-reset"};

std::vector<std::string> With(std::vector<std::string> list, std::initializer_list<std::string> more) {
  list.insert(list.end(), more);
  return list;
}

bool RegistryStoreIsAFile(std::ostream& err) {
  // Another user's store, or none at all (no home folder), comes first.
  if (const std::string refusal = platform::registry::StoreRefusal(); !refusal.empty()) {
    const std::filesystem::path store = platform::registry::StorePath();
    err << "dtmframe: the registry store " << (store.empty() ? std::string() : store.string() + " ")
        << "is not used, nothing was read from it or written to it: " << refusal << "\n";
    return false;
  }
  const std::string kind = platform::registry::StoreIsNotAFile();
  if (kind.empty()) return true;
  err << "dtmframe: the registry store " << platform::registry::StorePath().string() << " is " << kind
      << ", not a file; nothing was read from it or written to it (name a file with DTM_REGISTRY)\n";
  return false;
}

// The frame's options from the registered settings and the command line.
bool FrameOptionsFrom(const Arguments& a, FrameOptions* options, std::ostream& err, bool newInstance) {
  if (!RegistryStoreIsAFile(err)) return false;
  auto settings = ReadDtmSettings();
  if ((!settings || settings->appData.empty()) && platform::registry::StoreIsCorrupt()) {
    const std::string store = platform::registry::StorePath().string();
    // What is wrong with the file, what the user can do about it, and a kept
    // copy only where one was made. `register` is offered only where it can
    // write the store; otherwise it is said why it cannot.
    const std::string refusal = platform::registry::StoreWriteRefusal();
    const std::string writeAnew = refusal.empty() ? "run 'dtmframe register' to set it aside and write the store anew"
                                                  : "'dtmframe register' cannot write a new store: " + refusal;
    if (const std::string why = platform::registry::StoreIsUnreadable(); !why.empty()) {
      err << "dtmframe: the registry store " << store << " cannot be read: " << why << "; ";
      if (::access(store.c_str(), R_OK) != 0 || why.rfind("no permission to read", 0) == 0)
        err << "make it readable (chmod u+r " << store << ")" << (refusal.empty() ? ", or " : "; ");
      err << writeAnew << "\n";
      return false;
    }
    err << "dtmframe: the registry store " << store << " is corrupt and cannot be read; "
        << (refusal.empty() ? "run 'dtmframe register' to write it anew" : writeAnew);
    if (const std::filesystem::path copy = platform::registry::CorruptCopy(); !copy.empty())
      err << " (the old file is kept as " << copy.string() << ")";
    err << "\n";
    return false;
  }
  if (!settings || settings->appData.empty()) {
    const std::string store = platform::registry::StorePath().string();
    // Where register could not write the store either, that comes first.
    if (std::string refusal = platform::registry::StoreWriteRefusal(); !refusal.empty()) {
      std::error_code ec;
      const std::string head = "cannot write " + store + ": ";
      if (refusal.rfind(head, 0) == 0) refusal.erase(0, head.size());
      err << "dtmframe: the registry store " << store
          << (fs::exists(store, ec) ? " holds no registration of the DTM, and 'dtmframe register' cannot write it: "
                                    : " cannot be made: ")
          << refusal << "\n";
      return false;
    }
    err << "dtmframe: the DTM is not registered in " << store << "; run 'dtmframe register' first\n";
    return false;
  }
  // Lines of the store that cannot be read are left out: said once, with what
  // sets them aside.
  if (const std::string leftOut = platform::registry::StoreLeftOut(); !leftOut.empty()) {
    const std::string store = platform::registry::StorePath().string();
    const std::string refusal = platform::registry::StoreWriteRefusal();
    err << "dtmframe: warning: the registry store " << store << " has lines that cannot be read, left out ("
        << leftOut << "); "
        << (refusal.empty() ? "'dtmframe register' sets the file aside as " + store + ".corrupt and writes the store anew"
                            : "'dtmframe register' cannot write a new store: " + refusal)
        << "\n";
  }
  std::error_code ec;
  if (!fs::is_directory(fs::path(settings->appData), ec)) {
    err << "dtmframe: the data folder " << N(settings->appData) << " registered in "
        << platform::registry::StorePath().string()
        << " does not exist; run 'dtmframe register --data DIR' with the data folder\n";
    return false;
  }
  // A DTM that cannot read one of these goes on without it and fails later
  // for another reason: the command stops here, naming each one it needs.
  bool unusable = false;
  for (const UnreadableDocument& document : UnreadableDataDocuments(fs::path(settings->appData))) {
    const bool needed = newInstance || !document.onlyForNewInstances;
    err << "dtmframe: " << (needed ? "" : "warning: ") << "the DTM's data document " << document.description
        << (needed ? "" : "; a new project cannot be made until it is mended") << "\n";
    unusable = unusable || needed;
  }
  if (unusable) {
    err << "dtmframe: the DTM cannot work without it: put a whole copy back in " << N(settings->appData)
        << ", or register a data folder that holds one with 'dtmframe register --data DIR'\n";
    return false;
  }
  options->schemaFolder = (fs::path(settings->appData) / "schemas").wstring();
  // The values were checked against their choices when the line was parsed.
  if (auto level = a.Get("--user-level")) options->user.userLevel = UserLevelFrom(*level).value_or(W(*level));
  if (auto language = a.Get("--language")) options->languageId = static_cast<LONG>(ParseInteger(*language).value_or(0));
  if (auto version = a.Get("--fdt-version")) options->fdtVersion = ParseFdtVersion(*version).value_or(FdtVersion{});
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

void PrintEvents(const Arguments& a, Frame& frame, std::ostream& out) {
  if (!a.Has("--verbose")) return;
  frame.Container().Events().SetObserver(
      [&out](const FrameEvent& event) { out << "  event: " << DescribeFrameEvent(event) << "\n"; });
}

std::string DescribeLastDialog(Frame& frame) {
  const std::optional<DialogRecord> last = frame.User().Last();
  if (!last) return {};
  const DialogRecord& record = *last;
  std::string text = N(record.request.message);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  std::string shown;
  for (char c : text) {
    if (c == '\r') continue;
    shown += c;
    if (c == '\n') shown += "    ";
  }
  const std::string how = record.scripted          ? " (scripted)"
                          : record.leaving         ? " (the user leaves without applying)"
                          : !record.misfit.empty() ? " (the script's " + N(record.misfit) + " is no button of it)"
                                                   : " (default)";
  return "  Dialog \"" + N(record.request.title) + "\": " + shown + " -> " + N(record.answer) + how + "\n";
}

DtmInstance* OpenOfflineInstance(const Arguments& a, ProjectSession& session, const std::filesystem::path& project,
                                 const char* command, bool* usage) {
  *usage = false;
  if (a.Get("--timeout") || a.Get("--sim") || a.Has("--sim-reset") || a.Get("--sim-mode-hold") ||
      a.Get("--sim-mode-after") || a.Get("--sim-baseline-hold") || a.Get("--sim-mode-delay") ||
      a.Get("--sim-refuse")) {
    session.Err() << "dtmframe: --timeout, --sim and --sim-reset need the device; they do not go with --offline\n";
    *usage = true;
    return nullptr;
  }
  if (!session.Open(project)) return nullptr;
  Frame& frame = session.GetFrame();
  if (frame.Instances().size() != 1) {
    session.Err() << "dtmframe: " << command << " works on a project of one instance\n";
    return nullptr;
  }
  return frame.Instances().front().get();
}

int Finish(Frame& frame, int code, std::ostream& err) {
  // An --answer that named a button its dialog does not have is a mistake of the command line.
  for (const DialogRecord& misfit : frame.User().TakeMisfits()) {
    err << "dtmframe: " << ScriptedUser::DescribeMisfit(misfit) << "\n";
    code = kFailed;
  }
  std::string error;
  if (!frame.ReleaseAll(&error)) {
    err << "dtmframe: " << error << "\n";
    code = kFailed;
  }
  frame.Container().Events().SetObserver(nullptr);
  return code;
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


// --- project session --------------------------------------------------------------

ProjectSession::ProjectSession(const Arguments& a, std::ostream& out, std::ostream& err)
    : arguments_(a), out_(out), err_(err) {}

ProjectSession::~ProjectSession() {
  if (frame_) Finish(kOk);
}

bool ProjectSession::Open(const fs::path& project) {
  FrameOptions options;
  if (!FrameOptionsFrom(arguments_, &options, err_)) return false;
  std::string error;
  ProjectLock::Failure failure = ProjectLock::Failure::None;
  lock_ = ProjectLock::Acquire(project, ProjectLock::Mode::Existing, kProjectLockWait, &error, &failure);
  if (!lock_) {
    err_ << "dtmframe: " << (failure == ProjectLock::Failure::InUse ? "" : "the project cannot be opened: ") << error
         << "\n";
    return false;
  }
  coInit_.emplace();
  frame_ = std::make_unique<Frame>(options);
  frame_->SetProjectLock(lock_.get());
  if (!ScriptUser(arguments_, *frame_, err_)) {
    usageError_ = true;
    return false;
  }
  PrintEvents(arguments_, *frame_, out_);
  return OpenForReading(project, *frame_, out_, err_);
}

int ProjectSession::Finish(int code) {
  if (usageError_ && code == kFailed) code = kUsage;
  if (frame_) {
    code = cmd::Finish(*frame_, code, err_);
    frame_.reset();
  }
  coInit_.reset();
  lock_.reset();
  return code;
}

// --- online session ---------------------------------------------------------------

OnlineSession::OnlineSession(const Arguments& a, std::ostream& out, std::ostream& err)
    : arguments_(a), out_(out), err_(err), project_(a, out, err) {}

OnlineSession::~OnlineSession() {
  if (opened_) Finish(kOk);
}

bool OnlineSession::Open(const fs::path& project, DeviceSetUp setUp) {
  if (auto text = arguments_.Get("--timeout")) {
    auto seconds = ParseInteger(*text);
    if (!seconds || *seconds <= 0 || *seconds > 3600) {
      err_ << "dtmframe: --timeout takes a number of seconds from 1 to 3600\n";
      usageError_ = true;
      return false;
    }
    timeout_ = std::chrono::seconds(*seconds);
  }
  for (const std::string& assignment : arguments_.All("--sim")) {
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0) {
      err_ << "dtmframe: --sim takes ITEM=VALUE, not " << assignment << "\n";
      usageError_ = true;
      return false;
    }
    simValues_.emplace_back(W(assignment.substr(0, equals)), W(assignment.substr(equals + 1)));
  }
  // Every option for the device is checked before anything is touched: a
  // command refused as wrong usage leaves the device's state as it was.
  if (!CheckDeviceOptions()) return false;

  // The project first: its hold also covers the device's state beside it.
  opened_ = true;
  if (!project_.Open(project)) {
    usageError_ = usageError_ || project_.UsageError();
    return false;
  }
  statePath_ = SimulatorStatePath(project);
  // A command line that changes the device (--sim, --sim-reset) has it set
  // up at once, whatever the command goes on to do.
  const bool changesDevice = arguments_.Has("--sim-reset") || !simValues_.empty();
  if ((setUp == DeviceSetUp::kOnOpen || changesDevice) && !SetUpDevice()) return false;

  Frame& frame = project_.GetFrame();
  if (frame.Instances().size() != 1) {
    err_ << "dtmframe: this command needs a project with one instance, " << project.string() << " has "
         << frame.Instances().size() << "\n";
    return false;
  }
  instance_ = frame.Instances().front().get();
  if (transmitter_) connection_ = std::make_unique<DeviceConnection>(frame, *instance_, transmitter_);
  return true;
}

bool OnlineSession::HasDeviceOptions() const {
  return !simValues_.empty() || arguments_.Get("--sim-mode-hold") || arguments_.Get("--sim-mode-after") ||
         arguments_.Get("--sim-baseline-hold") || arguments_.Get("--sim-mode-delay") || arguments_.Get("--sim-refuse");
}

std::shared_ptr<frame::sim::Transmitter> OnlineSession::NewTransmitter() {
  const auto settings = ReadDtmSettings();
  if (!settings || settings->appData.empty()) {
    err_ << "dtmframe: the DTM is not registered in " << platform::registry::StorePath().string()
         << "; run 'dtmframe register' first\n";
    return nullptr;
  }
  const fs::path tablePath = fs::path(settings->appData) / frame::sim::ParameterTable::DefaultFileName();
  std::wstring tableError;
  auto table = frame::sim::ParameterTable::Load(tablePath.wstring(), &tableError);
  if (!table) {
    err_ << "dtmframe: the simulated transmitter has no parameter table: " << N(tableError) << "\n";
    return nullptr;
  }
  return std::make_shared<frame::sim::Transmitter>(std::move(*table));
}

bool OnlineSession::CheckDeviceOptions() {
  if (!HasDeviceOptions()) return true;
  // Without the DTM's data (not registered) the session's opening says so in its turn.
  const auto settings = ReadDtmSettings();
  if (!settings || settings->appData.empty()) return true;
  // The options taken by a new device of the same table, which is then dropped.
  std::shared_ptr<frame::sim::Transmitter> scratch = NewTransmitter();
  if (!scratch) return false;
  std::ostringstream said;
  if (ApplyDeviceOptions(*scratch, said)) return true;
  usageError_ = true;
  return false;
}

bool OnlineSession::SetUpDevice() {
  // Set up aside and kept only whole: a device whose set-up fails is neither
  // used nor written back.
  std::shared_ptr<frame::sim::Transmitter> transmitter = NewTransmitter();
  if (!transmitter) return false;
  // The services taken are listed at the end of a verbose run only.
  transmitter->RecordServices(arguments_.Has("--verbose"));
  // A file of another kind at the state's place (another project, the
  // registry store) is neither read nor replaced, not even by --sim-reset.
  if (const std::string refusal = StateFileRefusal(statePath_); !refusal.empty()) {
    err_ << "dtmframe: the simulated transmitter's state " << statePath_.string()
         << " is neither read nor replaced: " << refusal << "\n";
    return false;
  }
  std::error_code ec;
  if (arguments_.Has("--sim-reset")) {
    out_ << "Simulated transmitter: reset to a new device\n";
  } else if (fs::exists(statePath_, ec) || ec) {
    std::string error;
    const auto text = ReadRegularFile(statePath_, frame::sim::Transmitter::kMaxStateSize, "a device state", &error);
    std::wstring why;
    if (!text || !transmitter->LoadState(*text, &why)) {
      err_ << "dtmframe: the simulated transmitter's state " << statePath_.string()
           << " cannot be used: " << (!text ? error : N(why)) << " (--sim-reset starts with a new device)\n";
      return false;
    }
  }
  if (!ApplyDeviceOptions(*transmitter, out_)) {
    usageError_ = true;
    return false;
  }
  transmitter_ = std::move(transmitter);
  return true;
}

// --sim ITEM=VALUE sets a parameter of the simulated transmitter before the
// session starts (its value text as the parameter table writes values); the
// mode faults and refusals follow. What each does is said on `said`; a value
// or option the device does not take is said on err_, and false returned.
bool OnlineSession::ApplyDeviceOptions(frame::sim::Transmitter& transmitter, std::ostream& said) {
  for (const auto& [item, value] : simValues_) {
    std::wstring error;
    // An empty value is no number: only a text item takes it (as an empty text).
    if (const frame::sim::ItemSpec* spec = transmitter.Table().Item(item);
        value.empty() && spec != nullptr && spec->type != L"String" && spec->type != L"OctetString") {
      err_ << "dtmframe: --sim " << N(item) << "= has no value; the " << N(spec->type)
           << " item takes a value after the =\n";
      return false;
    }
    if (!transmitter.SetItem(item, value, &error)) {
      err_ << "dtmframe: --sim " << N(item) << "=" << N(value) << ": " << N(error) << "\n";
      return false;
    }
    said << "Simulated transmitter: " << N(item) << "=" << N(value) << "\n";
  }
  return ApplyModeFaults(transmitter, said);
}

// --sim-mode-hold BLOCK, --sim-mode-after BLOCK=N and --sim-mode-delay BLOCK=MS: faults of the
// simulated blocks' modes, and --sim-refuse ITEM: values the device refuses, for this session
// only (the saved state keeps none).
bool OnlineSession::ApplyModeFaults(frame::sim::Transmitter& transmitter, std::ostream& said) {
  auto unknownBlock = [&](const std::string& option, const std::string& block) {
    err_ << "dtmframe: " << option << ": no block " << block << "; the blocks are";
    for (const std::wstring& prefix : transmitter.BlockPrefixes()) err_ << " " << N(prefix);
    err_ << "\n";
    return false;
  };
  for (const std::string& block : arguments_.All("--sim-mode-hold")) {
    if (!transmitter.HoldMode(W(block))) return unknownBlock("--sim-mode-hold", block);
    said << "Simulated transmitter: the mode of " << block << " is held\n";
  }
  for (const std::string& assignment : arguments_.All("--sim-mode-after")) {
    const std::size_t equals = assignment.find('=');
    const std::string block = assignment.substr(0, equals);
    const auto reads = equals == std::string::npos ? std::nullopt : ParseInteger(assignment.substr(equals + 1));
    if (!reads || *reads < 0 || *reads > 1000000) {
      err_ << "dtmframe: --sim-mode-after takes BLOCK=READS (0 to 1000000), not " << assignment << "\n";
      return false;
    }
    if (!transmitter.FollowModeAfterReads(W(block), static_cast<int>(*reads)))
      return unknownBlock("--sim-mode-after", block);
    said << "Simulated transmitter: the mode of " << block << " follows after " << *reads << " reads\n";
  }
  // --sim-baseline-hold SENSOR: the sensor's thermocouple baseline calculations never end.
  for (const std::string& sensor : arguments_.All("--sim-baseline-hold")) {
    const auto number = ParseInteger(sensor);
    // The range is checked on the number read, before it is narrowed to the sensor's int.
    if (!number || *number < 1 || *number > 2 || !transmitter.HoldBaselineCalculation(static_cast<int>(*number))) {
      err_ << "dtmframe: --sim-baseline-hold takes the sensor 1 or 2, not " << sensor << "\n";
      return false;
    }
    said << "Simulated transmitter: the baseline calculation of sensor " << sensor << " is held\n";
  }
  // Hot backup and sensor drift alert methods: a block's own mode delay.
  for (const std::string& assignment : arguments_.All("--sim-mode-delay")) {
    const std::size_t equals = assignment.find('=');
    const std::string block = assignment.substr(0, equals);
    const auto ms = equals == std::string::npos ? std::nullopt : ParseInteger(assignment.substr(equals + 1));
    if (!ms || *ms < 0 || *ms > 3600000) {
      err_ << "dtmframe: --sim-mode-delay takes BLOCK=MS (0 to 3600000), not " << assignment << "\n";
      return false;
    }
    if (!transmitter.SetBlockModeDelay(W(block), std::chrono::milliseconds(*ms)))
      return unknownBlock("--sim-mode-delay", block);
    said << "Simulated transmitter: the mode of " << block << " follows after " << *ms << " ms\n";
  }
  // --sim-refuse ITEM: the device refuses every value written to the item;
  // --sim-refuse ITEM=VALUE: only that value.
  for (const std::string& refusal : arguments_.All("--sim-refuse")) {
    const std::size_t equals = refusal.find('=');
    const std::string item = refusal.substr(0, equals);
    std::optional<std::wstring> value;
    if (equals != std::string::npos) value = W(refusal.substr(equals + 1));
    std::wstring why;
    if (!transmitter.RefuseValuesOf(W(item), value, &why)) {
      err_ << "dtmframe: --sim-refuse: " << (why.empty() ? "the device has no item " + item : N(why)) << "\n";
      return false;
    }
    if (value)
      said << "Simulated transmitter: the value " << N(*value) << " written to " << item << " is refused\n";
    else
      said << "Simulated transmitter: values written to " << item << " are refused\n";
  }
  return true;
}

bool OnlineSession::Connect() {
  // A session opened without its device sets it up now.
  if (!connection_ && instance_ != nullptr && !transmitter_) {
    if (!SetUpDevice()) return false;
    connection_ = std::make_unique<DeviceConnection>(project_.GetFrame(), *instance_, transmitter_);
  }
  if (!connection_) return false;
  out_ << "Instance " << N(instance_->SystemTag()) << " (" << N(instance_->ProgId()) << "): connecting\n";
  std::string error;
  if (!connection_->Connect(timeout_, &error)) {
    err_ << "dtmframe: " << error << "\n";
    return false;
  }
  return true;
}

int OnlineSession::Finish(int code) {
  if (usageError_ && code == kFailed) code = kUsage;
  if (connection_) {
    std::string error;
    if (!connection_->Release(&error)) {
      err_ << "dtmframe: " << error << "\n";
      if (code == kOk) code = kFailed;
    } else if (connection_->WasConnected()) {
      out_ << "Disconnected\n";
    }
    connection_.reset();
  }
  instance_ = nullptr;
  if (transmitter_ && arguments_.Has("--verbose")) out_ << "Device services:\n" << transmitter_->ServiceLog();
  // The device keeps what this session did to it, for the project's next command;
  // a block still on its way to a new mode has reached it by then. A command
  // refused as wrong usage changes nothing.
  if (transmitter_ && !statePath_.empty() && !usageError_) {
    transmitter_->CompletePendingModeChanges();
    std::string error;
    if (!WriteFileAtomically(statePath_, transmitter_->SaveState(), &error)) {
      err_ << "dtmframe: the simulated transmitter's state was not kept: " << error << "\n";
      if (code == kOk) code = kFailed;
    }
    statePath_.clear();
  }
  if (opened_) {
    opened_ = false;
    code = project_.Finish(code);
  }
  return code;
}

bool PicturesReplaceNothingElse(const FunctionCommand& command, std::ostream& err) {
  std::error_code ec;
  const fs::path state = fs::weakly_canonical(SimulatorStatePath(command.project), ec);
  for (const UserStep& step : command.steps) {
    if (step.option.option != "--png") continue;
    const fs::path picture = step.value;
    std::string refusal;
    if (fs::equivalent(picture, command.project, ec) && !ec) {
      refusal = picture.string() + " is the project; a picture does not replace it";
    } else if (!state.empty() && fs::weakly_canonical(FinalLinkTarget(picture), ec) == state && !ec) {
      refusal = picture.string() + " is where the simulated transmitter of the project keeps its state; a picture "
                                   "does not go there";
    } else {
      refusal = PictureReplaceRefusal(picture);
    }
    if (!refusal.empty()) {
      err << "dtmframe: --png " << step.value << ": " << refusal << "; nothing was done\n";
      return false;
    }
  }
  return true;
}

bool ParseFunctionCommand(const std::vector<std::string>& args, FunctionCommand* command, std::ostream& err) {
  std::vector<std::string> rest;
  if (!ExtractUserSteps(args, &rest, &command->steps, err)) return false;
  Arguments& a = command->arguments;
  if (!Parse(rest, {kOnlineOptions, With(kOnlineFlags, {"--offline"}), 2}, &a, err)) return false;
  const auto functionId = ParseInteger(a.positional[1]);
  if (!functionId || *functionId <= 0 || *functionId > 32767) {
    err << "dtmframe: FUNCTION-ID is an FDT function id (1 to 32767), not " << a.positional[1] << "\n";
    return false;
  }
  command->project = a.positional[0];
  command->functionId = static_cast<int>(*functionId);
  return true;
}

}  // namespace frame::cmd
