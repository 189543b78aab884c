/*
 * Maps module names onto shared libraries in the executable's own folder and drives the dynamic
 * loader with the result. Loading and handle lookup both go through ResolveModulePath first, so a
 * refused name never reaches dlopen. A successful load is recorded in a process-wide,
 * mutex-guarded table keyed by the resolved path; lookups try that table before the loader, and
 * FreeLibrary updates it before giving up the loader's reference. The remaining functions go the
 * other way, from a handle or an address back to a file or module.
 */
#include "platform/win/module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/log.h"
#include "platform/win/paths.h"

namespace platform {
namespace {

std::filesystem::path ExecutablePath() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) PLATFORM_LOG_ERROR("Cannot read the executable's path: " << ec.message());
  return exe;
}

// Resolved once, on the first call, and kept for the life of the process; if the link could not be
// read then, the folder stays empty and IsProgramFolder matches nothing.
const std::filesystem::path& ProgramFolderPath() {
  static const std::filesystem::path folder = ExecutablePath().parent_path();
  return folder;
}

// Only `text` is lowered, and only A to Z, so `suffix` must be given in lower case: ".dll" matches
// "X.DLL", but a suffix of ".DLL" would match nothing.
bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix) {
  if (text.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    wchar_t a = text[text.size() - suffix.size() + i], b = suffix[i];
    if (a >= L'A' && a <= L'Z') a = static_cast<wchar_t>(a - L'A' + L'a');
    if (a != b) return false;
  }
  return true;
}

// The modules LoadLibraryW loaded and FreeLibrary has not released as often,
// by path, with their handle and the count of loads not yet released. A
// module in here is loaded for sure, so GetModuleHandleW answers from here
// without asking the dynamic loader (which walks every loaded module, and
// under a sanitizer maps and unmaps each one's headers).
class LoadedModules {
 public:
  static LoadedModules& Instance() {
    static auto* modules = new LoadedModules;  // used until the process ends
    return *modules;
  }
  void Loaded(const std::string& path, void* handle) {
    std::lock_guard guard(lock_);
    Entry& entry = byPath_[path];
    entry.handle = handle;
    // Two loads of one path share an entry with loads at 2; the first release leaves 1 and Find
    // still answers, the second erases the entry.
    ++entry.loads;
  }
  // Before the handle's reference is dropped.
  void Released(void* handle) {
    std::lock_guard guard(lock_);
    for (auto it = byPath_.begin(); it != byPath_.end(); ++it) {
      // A handle that is not in the table, such as one from GetModuleHandleW for a library linked
      // at start, falls through and changes nothing.
      if (it->second.handle != handle) continue;
      if (--it->second.loads == 0) byPath_.erase(it);
      return;
    }
  }
  void* Find(const std::string& path) {
    std::lock_guard guard(lock_);
    auto it = byPath_.find(path);
    return it == byPath_.end() ? nullptr : it->second.handle;
  }

 private:
  struct Entry {
    void* handle = nullptr;
    unsigned loads = 0;
  };
  std::mutex lock_;
  std::map<std::string, Entry> byPath_;
};

// The same folder, compared after resolving links (a folder that does not exist is not the program folder).
bool IsProgramFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::filesystem::equivalent(folder, ProgramFolderPath(), ec) && !ec;
}

}  // namespace

std::wstring GetProgramPath() { return Widen(ExecutablePath().string()); }

std::wstring GetProgramFolder() {
  std::wstring folder = Widen(ProgramFolderPath().string());
  if (folder.empty() || folder.back() != L'/') folder += L'/';
  return folder;
}

std::optional<std::filesystem::path> ResolveModulePath(std::wstring_view name, std::string* why) {
  auto refuse = [&](const char* reason) -> std::optional<std::filesystem::path> {
    if (why) *why = reason;
    return std::nullopt;
  };
  std::wstring native = NativePath(name);
  std::size_t slash = native.rfind(L'/');
  std::wstring file = slash == std::wstring::npos ? native : native.substr(slash + 1);
  if (file.empty() || file == L"." || file == L"..") return refuse("no module file name");
  // The loader takes a C string, so a NUL inside the name would cut the path short and open a
  // different file from the one checked here.
  if (native.find(L'\0') != std::wstring::npos) return refuse("the name holds a NUL character");
  if (slash != std::wstring::npos) {
    // The slash is kept so that a file directly under the root gives the folder "/" and not an
    // empty path.
    std::filesystem::path folder(Narrow(native.substr(0, slash + 1)));
    // Checked on the text as given, because the folder comparison below resolves ".." and would
    // accept such a path.
    for (const auto& part : folder)
      if (part == "..") return refuse("the path holds \"..\"");
    if (!folder.is_absolute()) return refuse("the name holds a folder");
    if (!IsProgramFolder(folder)) return refuse("the folder is not the program folder");
  }
  // "DTMVarn" and "DTMVarn.dll" both become "libDTMVarn.so", while "x.so" is kept as it is. A bare
  // ".dll" is empty once stripped, hence the second check for an empty name.
  if (EndsWithNoCase(file, L".dll")) file.resize(file.size() - 4);
  if (file.empty()) return refuse("no module file name");
  if (!EndsWithNoCase(file, L".so")) file = L"lib" + file + L".so";
  return ProgramFolderPath() / Narrow(file);
}

std::wstring ModuleFileNameOf(const void* address) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || !info.dli_fname) return {};
  std::error_code ec;
  // The loader may report a relative name; it is completed from the current folder and tidied as
  // text, without resolving links.
  std::filesystem::path file = std::filesystem::absolute(info.dli_fname, ec);
  return Widen(ec ? std::string(info.dli_fname) : file.lexically_normal().string());
}

HMODULE ModuleHandleOf(const void* address) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || !info.dli_fname) return nullptr;
  // RTLD_NOLOAD yields a handle only for a library already in memory, so this cannot load
  // anything.
  void* handle = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return nullptr;
  ::dlclose(handle);  // still loaded: the module holding `address` is in use
  return static_cast<HMODULE>(handle);
}

}  // namespace platform

HMODULE LoadLibraryW(LPCWSTR name) {
  if (!name) return nullptr;
  std::string why;
  auto path = platform::ResolveModulePath(name, &why);
  if (!path) {
    PLATFORM_LOG_ERROR("LoadLibrary refused \"" << platform::Narrow(name) << "\": " << why
                                                << " (modules load only from the program folder)");
    return nullptr;
  }
  // RTLD_NOW makes an unresolved symbol fail here and not at a later call; RTLD_LOCAL keeps the
  // module's symbols out of the lookup for libraries loaded afterwards.
  void* handle = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = ::dlerror();
    PLATFORM_LOG_ERROR("LoadLibrary cannot load " << path->string() << ": " << (error ? error : "unknown error"));
    return nullptr;
  }
  platform::LoadedModules::Instance().Loaded(path->string(), handle);
  return static_cast<HMODULE>(handle);
}

HMODULE GetModuleHandleW(LPCWSTR name) {
  if (!name) {
    void* self = ::dlopen(nullptr, RTLD_NOW);
    // The main program is never unloaded, so the handle stays usable after its reference is
    // returned.
    if (self) ::dlclose(self);
    return static_cast<HMODULE>(self);
  }
  auto path = platform::ResolveModulePath(name);
  if (!path) return nullptr;
  if (void* loaded = platform::LoadedModules::Instance().Find(path->string())) return static_cast<HMODULE>(loaded);
  // Reached for modules that LoadLibraryW did not load, such as libraries the executable is linked
  // with.
  void* handle = ::dlopen(path->c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) {
    ::dlerror();  // a module that is not loaded is not an error here
    return nullptr;
  }
  ::dlclose(handle);  // RTLD_NOLOAD took a reference; the module stays loaded
  return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (!module || !name) return nullptr;
  ::dlerror();
  void* symbol = ::dlsym(static_cast<void*>(module), name);
  if (!symbol) {
    ::dlerror();
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  if (!module) return FALSE;
  // Must come before dlclose: that call may unload the library, and Find would then hand out a
  // dead handle.
  platform::LoadedModules::Instance().Released(module);
  return ::dlclose(static_cast<void*>(module)) == 0 ? TRUE : FALSE;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD capacity) {
  if (!buffer || capacity == 0) return 0;
  std::wstring path;
  if (!module) {
    path = platform::GetProgramPath();
  } else {
    link_map* map = nullptr;
    if (::dlinfo(static_cast<void*>(module), RTLD_DI_LINKMAP, &map) != 0 || !map) return 0;
    // The loader gives the main program an empty name in its link map, so the path is read from
    // the process instead.
    path = (map->l_name && *map->l_name) ? platform::Widen(map->l_name) : platform::GetProgramPath();
  }
  if (path.empty()) return 0;
  // A path of exactly `capacity` characters is also cut, as the terminator needs a place: with
  // capacity 5, four characters and the terminator are written and 5 is returned.
  if (path.size() >= capacity) {
    std::memcpy(buffer, path.data(), (capacity - 1) * sizeof(wchar_t));
    buffer[capacity - 1] = L'\0';
    return capacity;
  }
  std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
  return static_cast<DWORD>(path.size());
}

namespace platform {

std::wstring ModuleFile(HMODULE module) {
  std::wstring path(4096, L'\0');
  // The buffer is filled before resize runs, which then trims it to the returned length; a failure
  // returns 0 and leaves an empty string.
  path.resize(GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

}  // namespace platform
