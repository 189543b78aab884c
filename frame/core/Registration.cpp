/*
 * Installs the DTM's libraries and settings, and reads the settings back. Registering and
 * unregistering run through one loop that gets the COM call as a function pointer, so both sort
 * their results the same way, and a library that fails does not stop the ones after it. Settings
 * are stored as text under one HKEY_LOCAL_MACHINE key; the writer groups its changes in a batch,
 * and the reader turns the text back into flags and a number.
 */
#include "frame/core/Registration.h"

#include "frame/core/FrameLog.h"
#include "platform/com/classreg.h"
#include "platform/win/module.h"
#include "platform/win/registry.h"

namespace frame {
namespace {

namespace reg = platform::registry;

// A library that is there but cannot be loaded is a failure, not a missing one.
bool LibraryFileExists(const std::wstring& library) {
  auto path = platform::ResolveModulePath(library);
  std::error_code ignored;
  // The error_code overload does not throw; a path that cannot be examined gives false and so
  // counts as absent.
  return path && std::filesystem::exists(*path, ignored);
}

// Gives one result per library, in the order of the input, so a caller can match results to names
// by position.
std::vector<LibraryRegistration> CallEach(const std::vector<std::wstring>& libraries,
                                          HRESULT (*call)(const std::wstring&)) {
  std::vector<LibraryRegistration> results;
  for (const std::wstring& library : libraries) {
    // A library that is not in the program folder is reported as missing
    // without trying to load it (which would log a load failure). A name the
    // loader refuses still goes to the call, which logs why.
    if (platform::ResolveModulePath(library) && !LibraryFileExists(library)) {
      results.push_back({library, LibraryStatus::Missing, CO_E_DLLNOTFOUND});
      continue;
    }
    const HRESULT hr = call(library);
    LibraryStatus status = LibraryStatus::Registered;
    // Reached with no file when the name did not resolve above: the call's CO_E_DLLNOTFOUND then
    // means Missing. The same code for a file that exists falls through to Failed. A success code
    // such as S_FALSE leaves Registered.
    if (hr == CO_E_DLLNOTFOUND && !LibraryFileExists(library)) {
      status = LibraryStatus::Missing;
    } else if (FAILED(hr)) {
      status = LibraryStatus::Failed;
    }
    results.push_back({library, status, hr});
  }
  return results;
}

bool ReadFlag(const std::wstring& name, bool fallback) {
  auto text = reg::GetString(HKEY_LOCAL_MACHINE, kDtmSettingsKey, name);
  if (!text) return fallback;
  // Only the exact text "1" is true; "true" or "01" reads as false. The fallback serves an absent
  // value, not an unexpected one.
  return *text == L"1";
}

}  // namespace

const std::vector<std::wstring>& DeliverableLibraries() {
  static const std::vector<std::wstring> libraries = {L"DTMVarn", L"DTMControlsVarnP", L"GenericVarnP",
                                                      L"FieldbusVarnP"};
  return libraries;
}

const std::vector<std::wstring>& FrameComponentLibraries() {
  static const std::vector<std::wstring> libraries = {L"KelFdtDtmComponent"};
  return libraries;
}

bool WriteDtmSettings(const DtmSettings& settings, std::string* error) {
  const std::pair<const wchar_t*, std::wstring> values[] = {
      {L"AppPath", settings.appPath},
      {L"AppData", settings.appData},
      {L"EnableLog", settings.enableLog ? L"1" : L"0"},
      {L"EnableFunctionLog", settings.enableFunctionLog ? L"1" : L"0"},
      {L"LogDirectory", settings.logDirectory},
      {L"LogLife", std::to_wstring(settings.logLife)},
  };
  // Why the store was not written, in the writer's words where it said them.
  auto why = [](LSTATUS status) {
    // The writer's own text is used only for ERROR_WRITE_FAULT; status 5, for example, gives
    // "error 5".
    const std::string written = reg::LastWriteError();
    return status == ERROR_WRITE_FAULT && !written.empty() ? written : "error " + std::to_string(status);
  };
  reg::ChangeBatch batch;  // the settings are written together
  for (const auto& [name, value] : values) {
    const LSTATUS status = reg::SetString(HKEY_LOCAL_MACHINE, kDtmSettingsKey, name, value);
    if (status != ERROR_SUCCESS) {
      if (error)
        *error = "cannot write " + platform::Narrow(name) + " to the registry store " + reg::StorePath().string() +
                 ": " + why(status);
      FRAME_LOG_ERROR("WriteDtmSettings: " << platform::Narrow(name) << " failed, status " << status);
      return false;
    }
  }
  // Close has a status of its own, so six successful SetString calls are not yet a success of the
  // whole write.
  if (const LSTATUS status = batch.Close(); status != ERROR_SUCCESS) {
    if (error)
      *error = "cannot write the settings to the registry store " + reg::StorePath().string() + ": " + why(status);
    FRAME_LOG_ERROR("WriteDtmSettings: writing failed, status " << status);
    return false;
  }
  return true;
}

std::optional<DtmSettings> ReadDtmSettings() {
  // Tells a DTM without settings (nullopt) from one whose key exists but lacks some values.
  if (!reg::KeyExists(HKEY_LOCAL_MACHINE, kDtmSettingsKey)) return std::nullopt;
  DtmSettings settings;
  settings.appPath = reg::GetString(HKEY_LOCAL_MACHINE, kDtmSettingsKey, L"AppPath").value_or(L"");
  settings.appData = reg::GetString(HKEY_LOCAL_MACHINE, kDtmSettingsKey, L"AppData").value_or(L"");
  settings.logDirectory = reg::GetString(HKEY_LOCAL_MACHINE, kDtmSettingsKey, L"LogDirectory").value_or(L"");
  settings.enableLog = ReadFlag(L"EnableLog", false);
  settings.enableFunctionLog = ReadFlag(L"EnableFunctionLog", false);
  if (auto life = reg::GetString(HKEY_LOCAL_MACHINE, kDtmSettingsKey, L"LogLife")) {
    try {
      // std::stol throws when the text does not start with a number or the number does not fit a
      // long; both end as 7 days.
      settings.logLife = std::stol(*life);
    } catch (...) {
      settings.logLife = 7;
    }
  }
  return settings;
}

std::vector<LibraryRegistration> RegisterLibraries(const std::vector<std::wstring>& libraries) {
  return CallEach(libraries, &com::RegisterServerLibrary);
}

// The status names are shared with registering: here Registered means that the unregister call
// succeeded.
std::vector<LibraryRegistration> UnregisterLibraries(const std::vector<std::wstring>& libraries) {
  return CallEach(libraries, &com::UnregisterServerLibrary);
}

}  // namespace frame
