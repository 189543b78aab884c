#include "CoreLib/DtmLib/Logging.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include <log4cxx/logger.h>
#include <log4cxx/xml/domconfigurator.h>

#include "CoreLib/DtmLib/Log.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/log_layout.h"
#include "platform/win/module.h"
#include "platform/win/paths.h"

namespace DtmLib {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// The full path of the process's executable (not of this library). The buffer
// is large enough for any path, so the name is never cut off.
std::wstring ProcessModulePath() {
  std::vector<wchar_t> buffer(32768);
  DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (length == 0 || length >= buffer.size()) return {};
  return std::wstring(buffer.data(), length);
}

bool AllDigits(std::wstring_view text) {
  if (text.empty()) return false;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
  }
  return true;
}

// "<digits>" or "<yyyy>-<mm>-<dd>": the part after ".log." of a rollover file.
bool IsRolloverSuffix(std::wstring_view suffix) {
  if (AllDigits(suffix)) return true;
  return suffix.size() == 10 && suffix[4] == L'-' && suffix[7] == L'-' && AllDigits(suffix.substr(0, 4)) &&
         AllDigits(suffix.substr(5, 2)) && AllDigits(suffix.substr(8, 2));
}

// Asks the DTM object for one application value; empty when the call fails or
// the key is not found.
std::optional<com::Variant> QueryApplicationData(IGenericDtm* dtm, std::wstring_view key) {
  com::Bstr keyText(key);
  if (keyText.is_null()) throw com::ComError(E_OUTOFMEMORY);
  com::Variant value;
  VARIANT_BOOL found = VARIANT_FALSE;
  HRESULT hr = dtm->GetApplicationData(keyText.get(), value.Out(), &found);
  if (FAILED(hr) || found != VARIANT_TRUE) return std::nullopt;
  return value;
}

std::wstring QueryApplicationText(IGenericDtm* dtm, std::wstring_view key) {
  std::optional<com::Variant> value = QueryApplicationData(dtm, key);
  if (!value || FAILED(value->ChangeType(VT_BSTR))) return {};
  return com::BstrToWString(value->raw().bstrVal);
}

}  // namespace

std::wstring ProcessNameFromModulePath(std::wstring_view modulePath) {
  std::wstring_view name = modulePath;
  std::size_t separator = name.find_last_of(L"\\/");
  if (separator != std::wstring_view::npos) name.remove_prefix(separator + 1);
  // The last full stop separates an extension ("Frame.EXE"); a program
  // without one (as programs on this system are) is named by its whole file name.
  std::size_t dot = name.rfind(L'.');
  if (dot != std::wstring_view::npos) name = name.substr(0, dot);
  std::wstring lower;
  lower.reserve(name.size());
  for (wchar_t c : name) lower += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  std::size_t first = 0;
  while (first < lower.size() && std::iswspace(static_cast<wint_t>(lower[first]))) ++first;
  std::size_t last = lower.size();
  while (last > first && std::iswspace(static_cast<wint_t>(lower[last - 1]))) --last;
  return lower.substr(first, last - first);
}

std::string LogPidValue(std::wstring_view modulePath, long processId) {
  return Narrow(ProcessNameFromModulePath(modulePath)) + "-" + std::to_string(processId);
}

bool IsLogFileName(std::wstring_view fileName) {
  // Strip an optional rollover suffix.
  std::size_t dot = fileName.rfind(L'.');
  if (dot != std::wstring_view::npos && IsRolloverSuffix(fileName.substr(dot + 1))) fileName = fileName.substr(0, dot);
  constexpr std::wstring_view kExtension = L".log";
  if (fileName.size() < kExtension.size() || fileName.substr(fileName.size() - kExtension.size()) != kExtension) {
    return false;
  }
  std::wstring_view logPid = fileName.substr(0, fileName.size() - kExtension.size());
  std::size_t hyphen = logPid.rfind(L'-');
  return hyphen != std::wstring_view::npos && AllDigits(logPid.substr(hyphen + 1));
}

void InitializeLogger(const std::wstring& logDirectory, std::int32_t logLifeDays,
                      const std::wstring& configurationFile) {
  // The configuration file names its files with these two variables, so each
  // process writes into LOGDIR under a name made from LOGPID.
  std::string logPid = LogPidValue(ProcessModulePath(), static_cast<long>(::getpid()));
  ::setenv("LOGPID", logPid.c_str(), 1);
  // The settings carry Windows-style paths; the log system and the sweep get native ones.
  const std::wstring nativeDirectory = platform::NativePath(logDirectory);
  ::setenv("LOGDIR", Narrow(nativeDirectory).c_str(), 1);

  log4cxx::xml::DOMConfigurator::configure(platform::NativePath(configurationFile));
  platform::UsePlainFileNameLayouts();

  if (logLifeDays > 0) DeleteOldLogFiles(nativeDirectory, logLifeDays);
}

void DeleteOldLogFiles(const std::wstring& directory, std::int32_t lifeDays) {
  DeleteOldLogFiles(directory, lifeDays, std::time(nullptr));
}

void DeleteOldLogFiles(const std::wstring& directory, std::int32_t lifeDays, std::time_t now) {
  if (lifeDays <= 0) return;
  const std::int64_t cutOff = static_cast<std::int64_t>(now) - static_cast<std::int64_t>(lifeDays) * kSecondsPerDay;

  namespace fs = std::filesystem;
  const std::string folder = Narrow(directory);
  std::error_code error;
  fs::directory_iterator entries(fs::path(folder), error);
  if (error) return;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) break;
    const fs::path& path = entries->path();
    std::wstring name = platform::Widen(path.filename().string());
    if (name.empty() || name.front() == L'.') continue;
    if (!IsLogFileName(name)) continue;
    // Only plain files: never a folder, and a link is not followed.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (static_cast<std::int64_t>(info.st_mtime) < cutOff) {
      fs::remove(path, error);
      if (error) DTM_LOG_WARN("DtmLib::DeleteOldLogFiles could not delete " << path.string() << ": " << error.message());
    }
  }
}

bool EnableLog(IGenericDtm* dtm) {
  if (dtm == nullptr) return false;
  try {
    std::optional<com::Variant> value = QueryApplicationData(dtm, L"EnableLog");
    if (!value) return true;
    if (FAILED(value->ChangeType(VT_BOOL))) return true;
    if (value->raw().boolVal == VARIANT_TRUE) {
      return !log4cxx::Logger::getRootLogger()->getAllAppenders().empty();
    }
    log4cxx::Logger::getRootLogger()->removeAllAppenders();
    return false;
  } catch (...) {
    return true;
  }
}

void ConfigureLogging(IGenericDtm* dtm) {
  if (dtm == nullptr) return;
  std::wstring directory = QueryApplicationText(dtm, L"DTM_LOG_DIRECTORY_PATH");
  std::wstring configurationFile = QueryApplicationText(dtm, L"DTM_LOGFILE_PATH");
  std::int32_t life = -1;
  if (std::optional<com::Variant> value = QueryApplicationData(dtm, L"DTM_LOG_LIFE")) {
    if (SUCCEEDED(value->ChangeType(VT_I4))) life = value->raw().lVal;
  }
  if (directory.empty() || configurationFile.empty()) return;
  InitializeLogger(directory, life, configurationFile);
}

}  // namespace DtmLib
