// Module loading by name over the dynamic loader.
//
// Modules are loaded ONLY from the program folder (the folder of the running
// executable, where every server library is installed). A module name is the
// library's base name, optionally with ".dll" ("DTMVarn", "DTMVarn.dll"),
// which means lib<name>.so in the program folder, or a file name ending in
// ".so", taken as it stands. A full path is accepted only when its folder is
// the program folder (callers join the application folder and a module name).
// Anything else - a name with a folder part elsewhere, a relative folder
// ("a/b"), "..", an empty name - is refused and the refusal is logged, so
// that configuration text cannot choose code to load from anywhere else.
// Backslashes count as separators (see paths.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win/types.h"

struct HINSTANCE__;
using HMODULE = HINSTANCE__*;
using HINSTANCE = HMODULE;
// An export's address; callers cast it to the function type they know
// (a cast from this generic function type is accepted without a warning).
using FARPROC = void (*)();

// Loads the module (or adds a reference to it when it is already loaded).
// Null when the name is refused or the library cannot be loaded (both logged).
HMODULE LoadLibraryW(LPCWSTR name);
// The module when it is already loaded, else null; adds no reference and
// loads nothing. A null name gives the executable.
HMODULE GetModuleHandleW(LPCWSTR name);
// The export's address, or null when the module has no such export.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// Drops a reference taken by LoadLibraryW.
BOOL FreeLibrary(HMODULE module);
// The file of a module (null: the executable) into `buffer` of `capacity`
// characters. Returns the number of characters copied without the terminator;
// a buffer too small receives the truncated, terminated text and `capacity` is
// returned. 0 on failure.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD capacity);

namespace platform {

// The folder of the running executable, ending with a separator ("/").
std::wstring GetProgramFolder();
// The executable's full path.
std::wstring GetProgramPath();
// The file of a module (null: the executable); empty when it has none. Modules
// compare by file: the executable has no handle of its own from its file name,
// and a library's handle and file name name the same module.
std::wstring ModuleFile(HMODULE module);
// The file that module-loading `name` means, or nothing when the name is
// refused; `why` (optional) receives the reason.
std::optional<std::filesystem::path> ResolveModulePath(std::wstring_view name, std::string* why = nullptr);
// The full path of the loaded module that holds `address` (a function or
// variable of that module); empty when it is not in a loaded module. A server
// library uses it to name its own file when it registers itself.
std::wstring ModuleFileNameOf(const void* address);
// The module handle of the loaded module that holds `address`, or null.
HMODULE ModuleHandleOf(const void* address);

}  // namespace platform
