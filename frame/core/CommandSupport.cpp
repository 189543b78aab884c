#include "frame/core/CommandSupport.h"

#include <algorithm>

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

std::wstring TrimPadding(std::wstring text) {
  while (!text.empty() && (text.back() == L' ' || text.back() == L'\0')) text.pop_back();
  return text;
}

const std::vector<std::string> kSessionOptions = {"--user-level", "--language", "--fdt-version", "--answer"};
const std::vector<std::string> kOnlineOptions = {"--user-level", "--language", "--fdt-version",
                                                 "--answer",     "--timeout",  "--sim"};

std::vector<std::string> With(std::vector<std::string> list, std::initializer_list<std::string> more) {
  list.insert(list.end(), more);
  return list;
}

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
  coInit_.emplace();
  frame_ = std::make_unique<Frame>(options);
  if (!ScriptUser(arguments_, *frame_, err_)) {
    usageError_ = true;
    return false;
  }
  PrintEvents(*frame_, out_);
  return OpenForReading(project, *frame_, out_, err_);
}

int ProjectSession::Finish(int code) {
  if (usageError_ && code == kFailed) code = kUsage;
  if (frame_) {
    code = cmd::Finish(*frame_, code, err_);
    frame_.reset();
  }
  coInit_.reset();
  return code;
}

// --- online session ---------------------------------------------------------------

OnlineSession::OnlineSession(const Arguments& a, std::ostream& out, std::ostream& err)
    : arguments_(a), out_(out), err_(err), project_(a, out, err) {}

OnlineSession::~OnlineSession() {
  if (opened_) Finish(kOk);
}

bool OnlineSession::Open(const fs::path& project) {
  if (auto text = arguments_.Get("--timeout")) {
    auto seconds = ParseInteger(*text);
    if (!seconds || *seconds <= 0 || *seconds > 3600) {
      err_ << "dtmframe: --timeout takes a number of seconds from 1 to 3600\n";
      usageError_ = true;
      return false;
    }
    timeout_ = std::chrono::seconds(*seconds);
  }
  FrameOptions options;
  if (!FrameOptionsFrom(arguments_, &options, err_)) return false;
  const auto settings = ReadDtmSettings();
  const fs::path tablePath = fs::path(settings->appData) / frame::sim::ParameterTable::DefaultFileName();
  std::wstring tableError;
  auto table = frame::sim::ParameterTable::Load(tablePath.wstring(), &tableError);
  if (!table) {
    err_ << "dtmframe: the simulated transmitter has no parameter table: " << N(tableError) << "\n";
    return false;
  }
  transmitter_ = std::make_shared<frame::sim::Transmitter>(std::move(*table));
  // --sim ITEM=VALUE sets a parameter of the simulated transmitter before the
  // session starts (its value text as the parameter table writes values).
  for (const std::string& assignment : arguments_.All("--sim")) {
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0) {
      err_ << "dtmframe: --sim takes ITEM=VALUE, not " << assignment << "\n";
      usageError_ = true;
      return false;
    }
    std::wstring error;
    if (!transmitter_->SetItem(W(assignment.substr(0, equals)), W(assignment.substr(equals + 1)), &error)) {
      err_ << "dtmframe: --sim " << assignment << ": " << N(error) << "\n";
      usageError_ = true;
      return false;
    }
    out_ << "Simulated transmitter: " << assignment << "\n";
  }

  opened_ = true;
  if (!project_.Open(project)) {
    usageError_ = usageError_ || project_.UsageError();
    return false;
  }
  Frame& frame = project_.GetFrame();
  if (frame.Instances().size() != 1) {
    err_ << "dtmframe: this command needs a project with one instance, " << project.string() << " has "
         << frame.Instances().size() << "\n";
    return false;
  }
  instance_ = frame.Instances().front().get();
  connection_ = std::make_unique<DeviceConnection>(frame, *instance_, transmitter_);
  return true;
}

bool OnlineSession::Connect() {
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
  if (opened_) {
    opened_ = false;
    code = project_.Finish(code);
  }
  return code;
}

}  // namespace frame::cmd
