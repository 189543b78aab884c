// Installation of the DTM on this machine, as its set-up program does it:
// the server libraries registered in the class registry and the DTM's
// settings under HKLM\SOFTWARE\Corvane\DTMVarn. Both go to the registry store
// (the file named by DTM_REGISTRY).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/win/types.h"

namespace frame {

// The DTM's settings key under HKEY_LOCAL_MACHINE.
inline constexpr wchar_t kDtmSettingsKey[] = L"SOFTWARE\\Corvane\\DTMVarn";

// The four deliverables, in registration order.
const std::vector<std::wstring>& DeliverableLibraries();

// The frame's own components that the DTM creates by ProgID (the channel
// dictionary and the channel objects), registered after the deliverables.
const std::vector<std::wstring>& FrameComponentLibraries();

// The DTM's settings. The DTM reads every value as text.
struct DtmSettings {
  std::wstring appPath;       // the program folder (where the server libraries are)
  std::wstring appData;       // the data folder (configuration files, templates, schemas)
  bool enableLog = true;      // "EnableLog": 1 or 0
  bool enableFunctionLog = false;  // "EnableFunctionLog": 1 or 0
  std::wstring logDirectory;  // "LogDirectory"
  LONG logLife = 7;           // "LogLife": days a log file is kept
};

// Writes the six values as REG_SZ; false (with `error`) when the store cannot be written.
bool WriteDtmSettings(const DtmSettings& settings, std::string* error);
// Reads them back; nothing when the key does not exist. Missing values keep
// the defaults above (a missing LogLife reads as 7).
std::optional<DtmSettings> ReadDtmSettings();

enum class LibraryStatus { Registered, Missing, Failed };

struct LibraryRegistration {
  std::wstring library;
  LibraryStatus status;
  HRESULT hr;
};

// Registers each library that exists in the program folder; a missing one is
// reported as Missing (it is not an error of the others).
std::vector<LibraryRegistration> RegisterLibraries(const std::vector<std::wstring>& libraries);
std::vector<LibraryRegistration> UnregisterLibraries(const std::vector<std::wstring>& libraries);

}  // namespace frame
