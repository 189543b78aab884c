#include "platform/win/registry.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/files/atomic_file.h"
#include "platform/win/named_lock.h"

#include "tests/platform/registry/registry_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;
using registry_test::RegistryFixture;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

class RegistryStore : public RegistryFixture {};

TEST_F(RegistryStore, ValuesSurviveInTheFileAndLoadIntoAFreshStore) {
  const std::wstring awkward = L"quote \" backslash \\ line\nbreak tab\t ctl\x01 \u00e9\u4e2d [x] =y; @";
  ASSERT_EQ(reg::SetString(HKEY_LOCAL_MACHINE, L"Software\\Vendor\\Dtm", L"AppData", L"/opt/dtm/data/"), ERROR_SUCCESS);
  ASSERT_EQ(reg::SetString(HKEY_LOCAL_MACHINE, L"Software\\Vendor\\Dtm", L"", L"default text"), ERROR_SUCCESS);
  ASSERT_EQ(reg::SetString(HKEY_CURRENT_USER, L"Software\\Odd]Key", awkward, awkward), ERROR_SUCCESS);
  ASSERT_EQ(reg::SetDword(HKEY_CURRENT_USER, L"Software\\Vendor", L"EnableFunctionLog", 0xFFFFFFFEu), ERROR_SUCCESS);
  ASSERT_EQ(reg::CreateKey(HKEY_CLASSES_ROOT, L"Empty\\Leaf"), ERROR_SUCCESS);
  {
    reg::Key key = reg::Key::Open(HKEY_LOCAL_MACHINE, L"Software\\Vendor\\Dtm");
    const BYTE blob[] = {0x00, 0x7f, 0xff};
    ASSERT_EQ(RegSetValueExW(key.get(), L"Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
  }

  // A copy of the file, read by a store that has never seen it, holds the same.
  fs::path copy = folder_ / "copy.ini";
  fs::copy_file(store_, copy);
  UseStore(copy);
  EXPECT_EQ(reg::GetString(HKEY_LOCAL_MACHINE, L"Software\\Vendor\\Dtm", L"AppData"), L"/opt/dtm/data/");
  EXPECT_EQ(reg::GetString(HKEY_LOCAL_MACHINE, L"Software\\Vendor\\Dtm"), L"default text");
  EXPECT_EQ(reg::GetString(HKEY_CURRENT_USER, L"Software\\Odd]Key", awkward), awkward);
  EXPECT_EQ(reg::GetDword(HKEY_CURRENT_USER, L"Software\\Vendor", L"EnableFunctionLog"), 0xFFFFFFFEu);
  EXPECT_TRUE(reg::KeyExists(HKEY_CLASSES_ROOT, L"Empty\\Leaf"));
  reg::Key key = reg::Key::Open(HKEY_LOCAL_MACHINE, L"Software\\Vendor\\Dtm");
  BYTE blob[8] = {};
  DWORD type = 0, size = sizeof blob;
  ASSERT_EQ(RegQueryValueExW(key.get(), L"Blob", nullptr, &type, blob, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  ASSERT_EQ(size, 3u);
  EXPECT_EQ(blob[1], 0x7f);
  EXPECT_EQ(blob[2], 0xff);
  // The roots are separate trees.
  EXPECT_FALSE(reg::KeyExists(HKEY_CURRENT_USER, L"Software\\Vendor\\Dtm"));
}

TEST_F(RegistryStore, NamesIgnoreLetterCaseAndKeepTheirFirstSpelling) {
  ASSERT_EQ(reg::SetString(HKEY_CLASSES_ROOT, L"MyLib.MyClass\\CLSID", L"", L"{x}"), ERROR_SUCCESS);
  ASSERT_EQ(reg::SetDword(HKEY_CLASSES_ROOT, L"MYLIB.MYCLASS", L"Flags", 1), ERROR_SUCCESS);
  ASSERT_EQ(reg::SetDword(HKEY_CLASSES_ROOT, L"mylib.myclass", L"FLAGS", 2), ERROR_SUCCESS);
  EXPECT_EQ(reg::GetString(HKEY_CLASSES_ROOT, L"mylib.MYCLASS\\clsid"), L"{x}");
  EXPECT_EQ(reg::GetDword(HKEY_CLASSES_ROOT, L"MyLib.MyClass", L"flags"), 2u);
  EXPECT_EQ(reg::SubKeys(HKEY_CLASSES_ROOT, L""), std::vector<std::wstring>{L"MyLib.MyClass"});

  reg::Key key = reg::Key::Open(HKEY_CLASSES_ROOT, L"MYLIB.myclass");
  wchar_t name[64];
  DWORD length = 64, type = 0;
  ASSERT_EQ(RegEnumValueW(key.get(), 0, name, &length, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(name, length), L"Flags");
  EXPECT_EQ(type, REG_DWORD);
  length = 64;
  EXPECT_EQ(RegEnumValueW(key.get(), 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryStore, Win32CallsAnswerWithTheirErrorCodes) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"A\\B", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  HKEY again = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"a\\b", 0, nullptr, 0, KEY_READ, nullptr, &again, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(again), ERROR_INVALID_HANDLE);

  const std::wstring text = L"hello";
  ASSERT_EQ(RegSetValueExW(key, L"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  // Size query, a buffer too small, a buffer that fits.
  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueExW(key, L"Text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 6 * sizeof(wchar_t));
  wchar_t small[3];
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExW(key, L"Text", nullptr, nullptr, reinterpret_cast<LPBYTE>(small), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 6 * sizeof(wchar_t));
  wchar_t fits[6];
  ASSERT_EQ(RegQueryValueExW(key, L"Text", nullptr, nullptr, reinterpret_cast<LPBYTE>(fits), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(fits), text);

  DWORD number = 7;
  EXPECT_EQ(RegSetValueExW(key, L"N", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 2),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExW(key, L"N", 0, 11 /* REG_QWORD */, reinterpret_cast<const BYTE*>(&number), 4),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExW(key, L"Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueW(key, L"Missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueW(key, L"TEXT"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key, L"Text", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

  HKEY missing = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"A\\Nope", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(reinterpret_cast<HKEY>(std::uintptr_t{12345}), L"A", 0, KEY_READ, &missing),
            ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"A\\bad\nname", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &missing,
                            nullptr),
            ERROR_INVALID_PARAMETER);

  // A key with sub-keys is deleted only as a tree.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"A"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"A\\B"), ERROR_SUCCESS);
  // The open handle names a key that is gone.
  EXPECT_EQ(RegSetValueExW(key, L"N", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  ASSERT_EQ(reg::SetDword(HKEY_LOCAL_MACHINE, L"A\\X\\Y", L"N", 1), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"a"), ERROR_SUCCESS);
  EXPECT_FALSE(reg::KeyExists(HKEY_LOCAL_MACHINE, L"A"));
  EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"A"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryStore, EnumeratesSubKeysUntilNoMoreItems) {
  for (const wchar_t* name : {L"Beta", L"alpha", L"Gamma"})
    ASSERT_EQ(reg::CreateKey(HKEY_CURRENT_USER, std::wstring(L"List\\") + name), ERROR_SUCCESS);
  reg::Key key = reg::Key::Open(HKEY_CURRENT_USER, L"List");
  std::vector<std::wstring> names;
  for (DWORD i = 0;; ++i) {
    wchar_t name[16];
    DWORD length = 16;
    LSTATUS status = RegEnumKeyExW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(status, ERROR_SUCCESS);
    names.emplace_back(name, length);
  }
  EXPECT_EQ(names, (std::vector<std::wstring>{L"alpha", L"Beta", L"Gamma"}));
  wchar_t tiny[3];
  DWORD length = 3;
  EXPECT_EQ(RegEnumKeyExW(key.get(), 0, tiny, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
}

TEST_F(RegistryStore, PicksUpAChangeMadeByAnotherProcess) {
  ASSERT_EQ(reg::SetString(HKEY_LOCAL_MACHINE, L"Software\\Dtm", L"Mode", L"old"), ERROR_SUCCESS);
  EXPECT_EQ(reg::GetString(HKEY_LOCAL_MACHINE, L"Software\\Dtm", L"Mode"), L"old");
  ASSERT_EQ(registry_test::RunWriter({"string", "HKLM", "Software\\Dtm", "Mode", "new"}), 0);
  ASSERT_EQ(registry_test::RunWriter({"dwords", "HKLM", "Software\\Dtm", "Count", "3"}), 0);
  EXPECT_EQ(reg::GetString(HKEY_LOCAL_MACHINE, L"Software\\Dtm", L"Mode"), L"new");
  EXPECT_EQ(reg::GetDword(HKEY_LOCAL_MACHINE, L"Software\\Dtm", L"Count2"), 2u);
}

// The change count stays while only reads happen and moves with a write of
// this process, a change written by another process and another file named;
// the file named is followed back and forth.
TEST_F(RegistryStore, ChangeCountMovesWithEveryChangeAndOnlyThen) {
  ASSERT_EQ(reg::SetString(HKEY_LOCAL_MACHINE, L"K", L"V", L"mine"), ERROR_SUCCESS);
  std::uint64_t count = reg::ChangeCount();
  EXPECT_EQ(reg::GetString(HKEY_LOCAL_MACHINE, L"K", L"V"), L"mine");
  EXPECT_TRUE(reg::KeyExists(HKEY_LOCAL_MACHINE, L"K"));
  EXPECT_EQ(reg::ChangeCount(), count);

  auto moved = [&count] {
    const std::uint64_t now = reg::ChangeCount();
    const bool changed = now > count;
    count = now;
    return changed;
  };
  ASSERT_EQ(reg::SetDword(HKEY_LOCAL_MACHINE, L"K", L"N", 1), ERROR_SUCCESS);
  EXPECT_TRUE(moved());

  const fs::path first = store_;
  const fs::path second = folder_ / "second.ini";
  WriteFile(second, "[HKEY_LOCAL_MACHINE\\K]\n\"V\"=sz:\"second\"\n");
  UseStore(second);
  EXPECT_TRUE(moved());
  EXPECT_EQ(reg::GetString(HKEY_LOCAL_MACHINE, L"K", L"V"), L"second");
  UseStore(first);
  EXPECT_EQ(reg::GetString(HKEY_LOCAL_MACHINE, L"K", L"V"), L"mine");
  EXPECT_TRUE(moved());

  ASSERT_EQ(registry_test::RunWriter({"string", "HKLM", "K", "V", "theirs"}), 0);
  EXPECT_TRUE(moved());
  EXPECT_EQ(reg::GetString(HKEY_LOCAL_MACHINE, L"K", L"V"), L"theirs");
  EXPECT_FALSE(moved());
}

TEST_F(RegistryStore, WritesReplaceTheFileWholeAndLeaveNoTemporaryFiles) {
  ASSERT_EQ(reg::SetString(HKEY_LOCAL_MACHINE, L"K", L"V", L"first"), ERROR_SUCCESS);
  const std::string before = ReadFile(store_);
  struct stat st {};
  ASSERT_EQ(::stat(store_.c_str(), &st), 0);
  const ino_t inodeBefore = st.st_ino;
  // A reader that has the old file open keeps seeing the complete old store while a change is written.
  std::ifstream reader(store_, std::ios::binary);
  ASSERT_EQ(reg::SetString(HKEY_LOCAL_MACHINE, L"K", L"V", L"second"), ERROR_SUCCESS);
  std::stringstream seen;
  seen << reader.rdbuf();
  EXPECT_EQ(seen.str(), before);
  ASSERT_EQ(::stat(store_.c_str(), &st), 0);
  EXPECT_NE(st.st_ino, inodeBefore);
  EXPECT_NE(ReadFile(store_).find("second"), std::string::npos);
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder_)) files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"registry.ini", "registry.ini.lock"}));
}

TEST_F(RegistryStore, AFailedWriteReportsAnErrorAndKeepsNothing) {
  // The store's folder cannot be created: its parent is a file.
  WriteFile(folder_ / "plain", "x");
  UseStore(folder_ / "plain" / "registry.ini");
  EXPECT_EQ(reg::SetDword(HKEY_CURRENT_USER, L"K", L"N", 5), ERROR_WRITE_FAULT);
  EXPECT_FALSE(reg::GetDword(HKEY_CURRENT_USER, L"K", L"N").has_value());
  EXPECT_FALSE(reg::KeyExists(HKEY_CURRENT_USER, L"K"));
  EXPECT_TRUE(Logged("cannot write"));
}

// A change that leaves the store as it was writes nothing: a value set to
// what it holds (of the same type), a key created that exists. So a store
// made read-only serves a caller that only makes sure of what it holds; a
// real change of it is refused and says why. (The store's file has no write
// bit, which the store honours for root too.)
TEST_F(RegistryStore, AChangeThatLeavesTheStoreAsItWasWritesNothing) {
  const BYTE blob[] = {1, 2, 3};
  ASSERT_EQ(reg::SetString(HKEY_CLASSES_ROOT, L"Host\\CLSID", L"", L"{1}"), ERROR_SUCCESS);
  ASSERT_EQ(reg::SetDword(HKEY_LOCAL_MACHINE, L"K", L"N", 7), ERROR_SUCCESS);
  {
    reg::Key key = reg::Key::Open(HKEY_LOCAL_MACHINE, L"K");
    ASSERT_EQ(RegSetValueExW(key.get(), L"Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
  }
  const std::string before = ReadFile(store_);
  struct stat st {};
  ASSERT_EQ(::stat(store_.c_str(), &st), 0);
  const ino_t inode = st.st_ino;
  ASSERT_EQ(::chmod(store_.c_str(), 0444), 0);

  struct Case {
    const char* label;
    std::function<LSTATUS()> change;
    bool same;  // leaves the store as it was
  };
  const Case cases[] = {
      {"the same text", [] { return reg::SetString(HKEY_CLASSES_ROOT, L"Host\\CLSID", L"", L"{1}"); }, true},
      {"the same text, the key spelt otherwise",
       [] { return reg::SetString(HKEY_CLASSES_ROOT, L"HOST\\clsid", L"", L"{1}"); }, true},
      {"the same number", [] { return reg::SetDword(HKEY_LOCAL_MACHINE, L"K", L"n", 7); }, true},
      {"the same bytes",
       [&] {
         reg::Key key = reg::Key::Open(HKEY_LOCAL_MACHINE, L"K");
         return RegSetValueExW(key.get(), L"Blob", 0, REG_BINARY, blob, sizeof blob);
       },
       true},
      {"a key that exists", [] { return reg::CreateKey(HKEY_CLASSES_ROOT, L"Host"); }, true},
      {"another text", [] { return reg::SetString(HKEY_CLASSES_ROOT, L"Host\\CLSID", L"", L"{2}"); }, false},
      {"the number as a text", [] { return reg::SetString(HKEY_LOCAL_MACHINE, L"K", L"N", L"7"); }, false},
      {"other bytes",
       [&] {
         reg::Key key = reg::Key::Open(HKEY_LOCAL_MACHINE, L"K");
         return RegSetValueExW(key.get(), L"Blob", 0, REG_BINARY, blob, 2);
       },
       false},
      {"a new key", [] { return reg::CreateKey(HKEY_CLASSES_ROOT, L"Host\\New"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    capture_->messages.clear();
    const LSTATUS status = c.change();
    EXPECT_EQ(status, c.same ? ERROR_SUCCESS : ERROR_WRITE_FAULT);
    EXPECT_EQ(ReadFile(store_), before);
    ASSERT_EQ(::stat(store_.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inode) << "the file was not replaced";
    EXPECT_EQ(Logged("read-only"), !c.same);
    if (!c.same) {
      EXPECT_NE(reg::LastWriteError().find("the file is read-only (mode 0444)"), std::string::npos)
          << reg::LastWriteError();
    }
  }
  // The refused changes are not kept: the store holds what its file holds.
  EXPECT_EQ(reg::GetString(HKEY_CLASSES_ROOT, L"Host\\CLSID"), L"{1}");
  EXPECT_FALSE(reg::KeyExists(HKEY_CLASSES_ROOT, L"Host\\New"));
  EXPECT_EQ(reg::GetDword(HKEY_LOCAL_MACHINE, L"K", L"N"), 7u);
}

// Why the store cannot be written, asked before a change and in words: what
// the path names, the file's mode, the folder it goes into. The question
// makes and writes nothing.
TEST_F(RegistryStore, AStoreThatCannotBeWrittenIsToldInWordsBeforeAnyChange) {
  WriteFile(folder_ / "plain", "x");
  WriteFile(folder_ / "readonly.ini", "");
  ASSERT_EQ(::chmod((folder_ / "readonly.ini").c_str(), 0444), 0);
  fs::create_directories(folder_ / "locked");
  ASSERT_EQ(::chmod((folder_ / "locked").c_str(), 0555), 0);
  fs::create_directories(folder_ / "dir.ini");
  struct Case {
    const char* label;
    fs::path store;
    std::string said;  // empty: it can be written
    bool rootToo;      // root is refused as well (a mode root bypasses is not)
  };
  const Case cases[] = {
      {"a new store in a folder to be made", folder_ / "new" / "deeper" / "registry.ini", "", true},
      {"a writable file", store_, "", true},
      {"a read-only file", folder_ / "readonly.ini", "the file is read-only (mode 0444); make it writable", true},
      {"a file where a folder is needed", folder_ / "plain" / "registry.ini",
       (folder_ / "plain").string() + " is not a folder; name a store in another folder with DTM_REGISTRY", true},
      {"a folder at the path", folder_ / "dir.ini", "it is a folder, not a regular file", true},
      {"a folder that cannot be written", folder_ / "locked" / "registry.ini",
       "the folder " + (folder_ / "locked").string() + " cannot be written (Permission denied); make it writable",
       false},
      {"a folder to be made in one that cannot be written", folder_ / "locked" / "sub" / "registry.ini",
       "the folder " + (folder_ / "locked").string() + " cannot be written", false},
  };
  const bool root = ::geteuid() == 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    UseStore(c.store);
    const std::string refusal = reg::StoreWriteRefusal();
    if (c.said.empty() || (root && !c.rootToo)) {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_NE(refusal.find(c.said), std::string::npos) << refusal;
      EXPECT_EQ(refusal.rfind("cannot write ", 0), 0u) << refusal;
      // What the question foretells: the change fails, in the same words.
      EXPECT_EQ(reg::SetString(HKEY_CURRENT_USER, L"K", L"V", L"x"), ERROR_WRITE_FAULT);
    }
  }
  EXPECT_FALSE(fs::exists(folder_ / "new")) << "the question makes no folder";
  ASSERT_EQ(::chmod((folder_ / "locked").c_str(), 0755), 0);
}

// A batch writes its changes once, at the end of the outermost batch; reads
// inside it see them. Another process that writes meanwhile waits for the
// batch and loses nothing, and a batch whose write fails keeps nothing.
TEST_F(RegistryStore, ABatchIsWrittenOnceAtItsEnd) {
  ASSERT_EQ(reg::SetString(HKEY_LOCAL_MACHINE, L"K", L"V", L"before"), ERROR_SUCCESS);
  struct stat st {};
  ASSERT_EQ(::stat(store_.c_str(), &st), 0);
  const ino_t written = st.st_ino;
  pid_t writer = -1;
  {
    reg::ChangeBatch batch;
    ASSERT_EQ(reg::SetString(HKEY_LOCAL_MACHINE, L"K", L"V", L"inside"), ERROR_SUCCESS);
    {
      reg::ChangeBatch inner;
      ASSERT_EQ(reg::SetDword(HKEY_LOCAL_MACHINE, L"K\\Sub", L"N", 7), ERROR_SUCCESS);
      EXPECT_EQ(inner.Close(), ERROR_SUCCESS);
    }
    ASSERT_EQ(reg::DeleteValue(HKEY_LOCAL_MACHINE, L"K", L"Gone"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg::GetString(HKEY_LOCAL_MACHINE, L"K", L"V"), L"inside");
    EXPECT_EQ(reg::GetDword(HKEY_LOCAL_MACHINE, L"K\\Sub", L"N"), 7u);
    ASSERT_EQ(::stat(store_.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, written);  // not written yet, not even by the inner batch
    EXPECT_EQ(ReadFile(store_).find("inside"), std::string::npos);
    writer = registry_test::StartWriter({"string", "HKLM", "Theirs", "V", "theirs"});
    ASSERT_GT(writer, 0);
    // Time for the writer to reach the store: it must wait for the batch.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(batch.Close(), ERROR_SUCCESS);
  }
  ASSERT_EQ(registry_test::WaitForWriter(writer), 0);
  const std::string file = ReadFile(store_);
  EXPECT_NE(file.find("inside"), std::string::npos);
  EXPECT_NE(file.find("theirs"), std::string::npos);
  EXPECT_EQ(reg::GetDword(HKEY_LOCAL_MACHINE, L"K\\Sub", L"N"), 7u);
  EXPECT_EQ(reg::GetString(HKEY_LOCAL_MACHINE, L"Theirs", L"V"), L"theirs");

  // The store's folder cannot be created: its parent is a file.
  WriteFile(folder_ / "plain", "x");
  UseStore(folder_ / "plain" / "registry.ini");
  reg::ChangeBatch failing;
  EXPECT_EQ(reg::SetDword(HKEY_CURRENT_USER, L"K", L"N", 5), ERROR_SUCCESS);
  EXPECT_EQ(failing.Close(), ERROR_WRITE_FAULT);
  EXPECT_FALSE(reg::KeyExists(HKEY_CURRENT_USER, L"K"));
  EXPECT_TRUE(Logged("cannot write"));
}

// A malformed line is logged and left out, and said (StoreLeftOut); the
// lines around it are kept. A store that is only read copies nothing: the
// file stays as it is until a change, which first sets it aside whole (a
// rename) and then writes the good lines only.
TEST_F(RegistryStore, MalformedLinesAreLoggedAndLeftOutAndTheFileIsKeptAsideByTheNextChange) {
  struct Case {
    const char* label;
    std::string text;
    bool goodKept;  // HKCU\K "Good"="yes" survives
    const char* leftOut;
  } cases[] = {
      {"garbage", "\x01\x02 not a store at all", false, "line 1: \x01\x02 not a store at all"},
      {"value before any key", "\"Name\"=sz:\"x\"\n[HKEY_CURRENT_USER\\K]\n\"Good\"=sz:\"yes\"\n", true,
       "line 1: \"Name\"=sz:\"x\""},
      {"unknown root", "[HKEY_NOWHERE\\K]\n\"Good\"=sz:\"lost\"\n[HKEY_CURRENT_USER\\K]\n\"Good\"=sz:\"yes\"\n", true,
       "line 1: [HKEY_NOWHERE\\K] and 1 more"},
      {"values of a malformed key go with it", "[HKEY_CURRENT_USER\\K]\n\"Good\"=sz:\"yes\"\n[HKEY_NOWHERE\\K]\n\"Good\"=sz:\"no\"\n",
       true, "line 3: [HKEY_NOWHERE\\K] and 1 more"},
      {"unterminated text", "[HKEY_CURRENT_USER\\K]\n\"Name\"=sz:\"open\n\"Good\"=sz:\"yes\"\n", true,
       "line 2: \"Name\"=sz:\"open"},
      {"bad number", "[HKEY_CURRENT_USER\\K]\n\"N\"=dword:12345678901\n\"Good\"=sz:\"yes\"\n", true,
       "line 2: \"N\"=dword:12345678901"},
      {"bad type", "[HKEY_CURRENT_USER\\K]\n\"N\"=qword:1\n\"Good\"=sz:\"yes\"\n", true, "line 2: \"N\"=qword:1"},
      {"bad hex", "[HKEY_CURRENT_USER\\K]\n\"Good\"=sz:\"yes\"\n\"N\"=hex:0g\n", true, "line 3: \"N\"=hex:0g"},
      {"truncated after a good line", "[HKEY_CURRENT_USER\\K]\n\"Good\"=sz:\"yes\"\n\"Half\"=s", true,
       "line 3: \"Half\"=s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    capture_->messages.clear();
    fs::path file = folder_ / (std::string(c.label) + ".ini");
    WriteFile(file, c.text);
    UseStore(file);
    EXPECT_EQ(reg::GetString(HKEY_CURRENT_USER, L"K", L"Good"),
              c.goodKept ? std::optional<std::wstring>(L"yes") : std::nullopt);
    EXPECT_FALSE(reg::GetString(HKEY_CURRENT_USER, L"K", L"Name").has_value());
    EXPECT_FALSE(reg::GetDword(HKEY_CURRENT_USER, L"K", L"N").has_value());
    EXPECT_TRUE(Logged("is corrupt"));
    EXPECT_TRUE(reg::StoreIsCorrupt());
    EXPECT_EQ(reg::StoreLeftOut(), c.leftOut);
    // Read again and again (as every command does), the file is copied nowhere.
    ReadAgain();
    EXPECT_EQ(reg::StoreLeftOut(), c.leftOut);
    EXPECT_FALSE(fs::exists(file.string() + ".corrupt")) << "a store only read made a copy";
    EXPECT_EQ(ReadFile(file), c.text);
    // The store works on; the next write keeps the good lines only, after the file as it was.
    ASSERT_EQ(reg::SetDword(HKEY_CURRENT_USER, L"Fresh", L"N", 1), ERROR_SUCCESS);
    EXPECT_EQ(reg::GetDword(HKEY_CURRENT_USER, L"Fresh", L"N"), 1u);
    EXPECT_TRUE(Logged(".corrupt"));
    EXPECT_EQ(ReadFile(file.string() + ".corrupt"), c.text);
    EXPECT_EQ(reg::CorruptCopy(), fs::path(file.string() + ".corrupt"));
    EXPECT_EQ(reg::StoreLeftOut(), "");
    ReadAgain();
    capture_->messages.clear();
    EXPECT_EQ(reg::GetDword(HKEY_CURRENT_USER, L"Fresh", L"N"), 1u);
    EXPECT_EQ(reg::GetString(HKEY_CURRENT_USER, L"K", L"Good").has_value(), c.goodKept);
    EXPECT_FALSE(Logged("is corrupt")) << "the store was written without the malformed lines";
    EXPECT_FALSE(reg::StoreIsCorrupt());
    EXPECT_EQ(ReadFile(file.string() + ".corrupt"), c.text);
  }
  // A later, different corruption of the same file keeps the earlier copy.
  const fs::path file = folder_ / "garbage.ini";
  WriteFile(file, "[HKEY_CURRENT_USER\\K]\nsecond corruption\n");
  UseStore(file);
  EXPECT_TRUE(reg::KeyExists(HKEY_CURRENT_USER, L"K"));
  ASSERT_EQ(reg::SetDword(HKEY_CURRENT_USER, L"K", L"N", 2), ERROR_SUCCESS);
  EXPECT_EQ(ReadFile(file.string() + ".corrupt"), cases[0].text);
  EXPECT_EQ(ReadFile(file.string() + ".corrupt.1"), "[HKEY_CURRENT_USER\\K]\nsecond corruption\n");
}

// A file larger than a store may be is not read (it would cost its size in
// memory, and a copy of it on disk): it is taken as empty and said to be
// unreadable, with its size limit, and the next change sets it aside by
// renaming it, so nothing of it is lost and nothing is copied. The file is
// sparse: it takes no room on the disk.
TEST_F(RegistryStore, AFileLargerThanAStoreMayBeIsNotReadAndIsSetAsideWhole) {
  const std::string head = "[HKEY_CURRENT_USER\\K]\n\"V\"=sz:\"inside\"\n";
  WriteFile(store_, head);
  ASSERT_EQ(::truncate(store_.c_str(), static_cast<off_t>(reg::kMaxStoreBytes) + 1), 0);
  struct stat st {};
  ASSERT_EQ(::stat(store_.c_str(), &st), 0);
  const ino_t inode = st.st_ino;

  EXPECT_FALSE(reg::GetString(HKEY_CURRENT_USER, L"K", L"V").has_value());
  EXPECT_TRUE(reg::StoreIsCorrupt());
  EXPECT_EQ(reg::StoreIsUnreadable(),
            "it is larger than a registry store may be (" + std::to_string(reg::kMaxStoreBytes) + " bytes)");
  EXPECT_TRUE(Logged("cannot be read (it is larger than a registry store may be"));
  EXPECT_FALSE(fs::exists(store_.string() + ".corrupt")) << "no copy is made of what was not read";

  ASSERT_EQ(reg::SetString(HKEY_CURRENT_USER, L"K", L"Fresh", L"x"), ERROR_SUCCESS);
  const fs::path kept = store_.string() + ".corrupt";
  EXPECT_EQ(reg::CorruptCopy(), kept);
  ASSERT_EQ(::stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, inode) << "renamed, not copied";
  EXPECT_EQ(static_cast<std::uintmax_t>(st.st_size), reg::kMaxStoreBytes + 1);
  EXPECT_EQ(ReadFile(kept).substr(0, head.size()), head);
  ReadAgain();
  EXPECT_EQ(reg::GetString(HKEY_CURRENT_USER, L"K", L"Fresh"), L"x");
  EXPECT_EQ(reg::StoreIsUnreadable(), "");

  // A file of the limit exactly is read (the rest of it a comment).
  WriteFile(store_, head + ";" + std::string(reg::kMaxStoreBytes - head.size() - 2, ' ') + "\n");
  ASSERT_EQ(fs::file_size(store_), reg::kMaxStoreBytes);
  ReadAgain();
  EXPECT_EQ(reg::StoreIsUnreadable(), "");
  EXPECT_EQ(reg::GetString(HKEY_CURRENT_USER, L"K", L"V"), L"inside");
}

// A path that names a folder or a FIFO is the user's, not a store: it reads
// as empty, is logged once however often it is read, every change fails, and
// nothing is moved aside or put in its place.
TEST_F(RegistryStore, APathThatIsNoFileIsNeitherReadNorWrittenNorMoved) {
  struct Case {
    const char* label;
    const char* kind;
  } cases[] = {{"folder", "a folder"}, {"fifo", "a FIFO"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    capture_->messages.clear();
    const fs::path path = folder_ / c.label;
    if (std::string(c.label) == "folder") {
      fs::create_directories(path);
      WriteFile(path / "mine.txt", "the user's");
    } else {
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    }
    UseStore(path);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(reg::GetString(HKEY_CURRENT_USER, L"K", L"V").has_value());
    EXPECT_EQ(reg::StoreIsNotAFile(), c.kind);
    EXPECT_FALSE(reg::StoreIsCorrupt());
    const std::string logged = "Registry store " + path.string() + " is " + c.kind + ", not a file";
    EXPECT_EQ(std::count_if(capture_->messages.begin(), capture_->messages.end(),
                            [&](const std::string& line) { return line.find(logged) != std::string::npos; }),
              1)
        << "logged once for the path, not once per read";
    EXPECT_NE(reg::SetString(HKEY_CURRENT_USER, L"K", L"V", L"x"), ERROR_SUCCESS);
    EXPECT_FALSE(reg::GetString(HKEY_CURRENT_USER, L"K", L"V").has_value());
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(std::string(c.label) == "folder", S_ISDIR(st.st_mode));
    EXPECT_EQ(std::string(c.label) == "fifo", S_ISFIFO(st.st_mode));
    if (S_ISDIR(st.st_mode)) {
      EXPECT_EQ(ReadFile(path / "mine.txt"), "the user's");
    }
    EXPECT_FALSE(fs::exists(path.string() + ".corrupt"));
  }
  // Once a file takes its place, the store works there.
  const fs::path path = folder_ / "folder";
  fs::remove_all(path);
  UseStore(path);
  EXPECT_EQ(reg::SetString(HKEY_CURRENT_USER, L"K", L"V", L"x"), ERROR_SUCCESS);
  EXPECT_EQ(reg::StoreIsNotAFile(), "");
}

// A change keeps what the store's path names: a link stays a link and the
// file it leads to is written, the file's mode stays, a read-only file is not
// written; a path that names no file the store may use (a loop of links, a
// FIFO, a folder, a link to a FIFO) is left alone, with nothing made beside
// it (no lock file, no copy kept aside, no temporary file).
TEST_F(RegistryStore, AChangeKeepsWhatThePathNamesAndMakesNothingBesideAPathItRefuses) {
  const std::string before = "[HKEY_CURRENT_USER\\K]\n\"Old\"=sz:\"kept\"\n";
  auto fileWithMode = [&](const char* name, mode_t mode) {
    return [=](const fs::path& dir) {
      WriteFile(dir / name, before);
      ASSERT_EQ(::chmod((dir / name).c_str(), mode), 0);
    };
  };
  struct Case {
    const char* label;
    std::function<void(const fs::path&)> make;  // makes what "store" names, in an empty folder
    const char* holder;                          // the file that holds the store's text; null: none
    unsigned mode;                               // the holder's mode afterwards
    const char* refused;                         // logged when the change is refused; null: it is written
    std::vector<std::string> files;              // the folder afterwards
  };
  const Case cases[] = {
      {"a link to the store's file",
       [&](const fs::path& dir) {
         fileWithMode("real.ini", 0600)(dir);
         fs::create_symlink("real.ini", dir / "store");
       },
       "real.ini", 0600, nullptr, {"real.ini", "real.ini.lock", "store"}},
      {"a file of mode 0640", fileWithMode("store", 0640), "store", 0640, nullptr, {"store", "store.lock"}},
      {"a read-only file", fileWithMode("store", 0444), "store", 0444, "the file is read-only (mode 0444)",
       {"store", "store.lock"}},
      {"a loop of links",
       [](const fs::path& dir) {
         fs::create_symlink("other", dir / "store");
         fs::create_symlink("store", dir / "other");
       },
       nullptr, 0, "is a loop of symbolic links, not a file", {"other", "store"}},
      {"a FIFO", [](const fs::path& dir) { ASSERT_EQ(::mkfifo((dir / "store").c_str(), 0644), 0); }, nullptr, 0,
       "is a FIFO, not a file", {"store"}},
      {"a folder", [](const fs::path& dir) { fs::create_directory(dir / "store"); }, nullptr, 0,
       "is a folder, not a file", {"store"}},
      {"a link to a FIFO",
       [](const fs::path& dir) {
         ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
         fs::create_symlink("pipe", dir / "store");
       },
       nullptr, 0, "is a FIFO, not a file", {"pipe", "store"}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path dir = folder_ / ("case" + std::to_string(index++));
    fs::create_directory(dir);
    c.make(dir);
    const fs::path store = dir / "store";
    struct stat named {};
    ASSERT_EQ(::lstat(store.c_str(), &named), 0);
    const fs::path linkText = S_ISLNK(named.st_mode) ? fs::read_symlink(store) : fs::path();
    UseStore(store);
    capture_->messages.clear();
    const LSTATUS status = reg::SetString(HKEY_CURRENT_USER, L"K", L"New", L"written");
    EXPECT_EQ(status == ERROR_SUCCESS, c.refused == nullptr) << status;
    if (c.refused) {
      EXPECT_TRUE(Logged(c.refused));
    }
    struct stat after {};
    ASSERT_EQ(::lstat(store.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & S_IFMT, named.st_mode & S_IFMT) << "the path names what it named";
    if (S_ISLNK(after.st_mode)) {
      EXPECT_EQ(fs::read_symlink(store), linkText);
    }
    if (c.holder) {
      struct stat held {};
      ASSERT_EQ(::stat((dir / c.holder).c_str(), &held), 0);
      EXPECT_EQ(held.st_mode & 07777, c.mode);
      const std::string text = ReadFile(dir / c.holder);
      if (c.refused) {
        EXPECT_EQ(text, before);
      } else {
        EXPECT_NE(text.find("\"Old\"=sz:\"kept\""), std::string::npos) << text;
        EXPECT_NE(text.find("\"New\"=sz:\"written\""), std::string::npos) << text;
      }
    }
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.files);
  }
}

// A writer killed (kill -9) halfway through a change leaves the store as it
// was, and its temporary file is removed by the next change. The temporary
// file of a writer at work stays: one whose process runs, and one whose lock
// is held (the process id in a name may mean nothing here).
TEST_F(RegistryStore, AKilledWritersTemporaryFileIsRemovedByTheNextChangeAndAWorkingOnesIsKept) {
  ASSERT_EQ(reg::SetString(HKEY_LOCAL_MACHINE, L"K", L"V", L"ours"), ERROR_SUCCESS);
  auto temporaries = [&] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("registry.ini.tmp.", 0) == 0) found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  for (const char* step : {"created", "written"}) {
    SCOPED_TRACE(step);
    const pid_t writer = registry_test::StartWriter(
        {"string", "HKLM", "K", "V", "theirs"}, {std::string(platform::files::kStopWritingVariable) + "=" + step});
    ASSERT_GT(writer, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, WUNTRACED), writer);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the writer did not stop halfway";
    const std::string itsFile = "registry.ini.tmp." + std::to_string(writer) + ".0";
    EXPECT_EQ(temporaries(), std::vector<std::string>{itsFile});
    ASSERT_EQ(::kill(writer, SIGKILL), 0);
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_EQ(temporaries(), std::vector<std::string>{itsFile});
    ReadAgain();
    EXPECT_EQ(reg::GetString(HKEY_LOCAL_MACHINE, L"K", L"V"), L"ours");

    const std::string running = "registry.ini.tmp." + std::to_string(::getppid()) + ".3";
    const std::string held = "registry.ini.tmp." + std::to_string(writer) + ".4";
    WriteFile(folder_ / running, "half");
    WriteFile(folder_ / held, "half");
    const int holder = ::open((folder_ / held).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    ASSERT_EQ(reg::SetString(HKEY_LOCAL_MACHINE, L"K", L"V", L"ours again"), ERROR_SUCCESS);
    std::vector<std::string> atWork = {held, running};
    std::sort(atWork.begin(), atWork.end());
    EXPECT_EQ(temporaries(), atWork);
    ::close(holder);
    ASSERT_EQ(reg::SetString(HKEY_LOCAL_MACHINE, L"K", L"V", L"ours"), ERROR_SUCCESS);
    EXPECT_EQ(temporaries(), std::vector<std::string>{running});
    fs::remove(folder_ / running);
  }
}

// Keys are at most 512 levels deep below their root: deeper key lines are
// refused on load (the tree is walked recursively when it is written), and
// deeper keys are not created.
TEST_F(RegistryStore, KeysDeeperThan512LevelsAreRefused) {
  auto path = [](int levels, const std::string& name) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += (i ? "\\" : "") + name;
    return text;
  };
  const std::string deepest = path(512, "d");
  const std::string tooDeep = path(20000, "x");
  WriteFile(store_, "[HKEY_CURRENT_USER\\" + deepest + "]\n\"V\"=dword:00000001\n[HKEY_CURRENT_USER\\" + tooDeep +
                        "]\n\"V\"=dword:00000002\n[HKEY_CURRENT_USER\\" + path(513, "d") + "]\n");
  ReadAgain();
  EXPECT_EQ(reg::GetDword(HKEY_CURRENT_USER, platform::Widen(deepest), L"V"), 1u);
  EXPECT_FALSE(reg::KeyExists(HKEY_CURRENT_USER, L"x"));
  EXPECT_FALSE(reg::KeyExists(HKEY_CURRENT_USER, platform::Widen(path(513, "d"))));
  EXPECT_TRUE(Logged("is corrupt"));
  // A write goes through the deepest key without trouble.
  ASSERT_EQ(reg::SetDword(HKEY_CURRENT_USER, platform::Widen(deepest), L"W", 3), ERROR_SUCCESS);
  EXPECT_EQ(reg::CreateKey(HKEY_CURRENT_USER, platform::Widen(path(513, "d"))), ERROR_INVALID_PARAMETER);
  ReadAgain();
  EXPECT_EQ(reg::GetDword(HKEY_CURRENT_USER, platform::Widen(deepest), L"W"), 3u);
}

TEST_F(RegistryStore, ConcurrentWritersLoseNothing) {
  constexpr int kThreads = 4, kValues = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kValues; ++i)
        reg::SetDword(HKEY_CURRENT_USER, L"Threads\\T" + std::to_wstring(t), L"V" + std::to_wstring(i),
                      static_cast<DWORD>(t * 1000 + i));
    });
  }
  for (auto& thread : threads) thread.join();
  ReadAgain();
  fs::path copy = folder_ / "copy.ini";
  fs::copy_file(store_, copy);
  UseStore(copy);
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kValues; ++i)
      EXPECT_EQ(reg::GetDword(HKEY_CURRENT_USER, L"Threads\\T" + std::to_wstring(t), L"V" + std::to_wstring(i)),
                static_cast<DWORD>(t * 1000 + i));
}

// Processes that write at the same time lose none of each other's values:
// each holds the lock file's lock from reading the store to replacing it.
TEST_F(RegistryStore, ConcurrentProcessesLoseNothing) {
  constexpr int kProcesses = 4, kValues = 50;
  std::vector<pid_t> writers;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = registry_test::StartWriter({"dwords", "HKCU", "Procs\\P" + std::to_string(p), "V", std::to_string(kValues)});
    ASSERT_GT(pid, 0);
    writers.push_back(pid);
  }
  for (pid_t pid : writers) EXPECT_EQ(registry_test::WaitForWriter(pid), 0);
  for (int p = 0; p < kProcesses; ++p)
    for (int i = 0; i < kValues; ++i)
      EXPECT_EQ(reg::GetDword(HKEY_CURRENT_USER, L"Procs\\P" + std::to_wstring(p), L"V" + std::to_wstring(i)),
                static_cast<DWORD>(i));
}

TEST_F(RegistryStore, DefaultFileIsPerUserUnderTheConfigurationFolder) {
  ::unsetenv("DTM_REGISTRY");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string saved = xdg ? xdg : "";
  ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  EXPECT_EQ(reg::StorePath(), folder_ / "dtm" / "registry.ini");
  if (xdg) {
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace

namespace {

// The variables that name the store, as they were, put back at the end.
class StoreVariables {
 public:
  StoreVariables() {
    for (std::size_t i = 0; i < kNames.size(); ++i)
      if (const char* value = std::getenv(kNames[i])) saved_[i] = value;
  }
  ~StoreVariables() {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      if (saved_[i]) {
        ::setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        ::unsetenv(kNames[i]);
      }
    }
  }
  StoreVariables(const StoreVariables&) = delete;
  StoreVariables& operator=(const StoreVariables&) = delete;
  // The per-user store under `configFolder` (XDG_CONFIG_HOME).
  static void UseConfigFolder(const fs::path& configFolder) {
    ::unsetenv("DTM_REGISTRY");
    ::setenv("XDG_CONFIG_HOME", configFolder.c_str(), 1);
  }

 private:
  static constexpr std::array<const char*, 3> kNames = {"DTM_REGISTRY", "XDG_CONFIG_HOME", "HOME"};
  std::optional<std::string> saved_[3];
};

unsigned ModeOf(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0;
}

// A store that names the library to load for a class, as another user would plant it.
constexpr char kPlantedStore[] = "[HKEY_CLASSES_ROOT\\CLSID\\{5EED0000-0000-4000-8000-000000000001}\\InprocServer32]\n"
                                 "@=sz:\"/tmp/planted.so\"\n";
constexpr wchar_t kPlantedKey[] = L"CLSID\\{5EED0000-0000-4000-8000-000000000001}\\InprocServer32";

// A user id the system has no account of; nothing when every one tried has one.
std::optional<uid_t> UserWithoutAccount() {
  for (uid_t uid = 47000; uid < 47100; ++uid)
    if (::getpwuid(uid) == nullptr) return uid;
  return std::nullopt;
}

}  // namespace

// Without DTM_REGISTRY the store is the user's own: under XDG_CONFIG_HOME,
// else HOME, else the home folder the system gives the user - never in a
// folder every user shares. A user the system gives no home has no store:
// nothing is read or made anywhere, and the refusal names the variables to set.
TEST_F(RegistryStore, ThePerUserStoreIsUnderTheUsersOwnFolderOrThereIsNone) {
  StoreVariables variables;
  const struct passwd* account = ::getpwuid(::geteuid());
  ASSERT_NE(account, nullptr);
  const fs::path home = account->pw_dir;
  struct Case {
    const char* label;
    const char* xdg;   // null: unset
    const char* home;  // null: unset
    fs::path store;
  };
  const std::string xdg = (folder_ / "xdg").string();
  const std::string homeVariable = (folder_ / "home").string();
  const Case cases[] = {
      {"XDG_CONFIG_HOME", xdg.c_str(), homeVariable.c_str(), folder_ / "xdg" / "dtm" / "registry.ini"},
      {"HOME", nullptr, homeVariable.c_str(), folder_ / "home" / ".config" / "dtm" / "registry.ini"},
      {"both empty", "", "", home / ".config" / "dtm" / "registry.ini"},
      {"neither set", nullptr, nullptr, home / ".config" / "dtm" / "registry.ini"},
  };
  ::unsetenv("DTM_REGISTRY");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    c.xdg ? ::setenv("XDG_CONFIG_HOME", c.xdg, 1) : ::unsetenv("XDG_CONFIG_HOME");
    c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
    EXPECT_EQ(reg::StorePath(), c.store);
  }

  // A user without an account, in a child process of that user.
  const std::optional<uid_t> stranger = UserWithoutAccount();
  if (::geteuid() != 0 || !stranger) GTEST_SKIP() << "needs root and a user id without an account";
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("HOME");
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pipe[0]);
    std::string answer = "cannot become another user";
    if (::setgid(*stranger) == 0 && ::setuid(*stranger) == 0) {
      answer = reg::StorePath().string() + "|" + reg::StoreRefusal() + "|" +
               std::to_string(reg::SetString(HKEY_CURRENT_USER, L"K", L"V", L"x")) + "|" +
               (reg::GetString(HKEY_CURRENT_USER, L"K", L"V") ? "kept" : "not kept");
    }
    const ssize_t written = ::write(pipe[1], answer.data(), answer.size());
    ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
  }
  ::close(pipe[1]);
  std::string answer;
  char buffer[1024];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  const std::string refusal = "there is no folder to keep it in: HOME is not set and the system names no home folder "
                              "for this user (uid " +
                              std::to_string(*stranger) +
                              "); set HOME or XDG_CONFIG_HOME, or name the store's file with DTM_REGISTRY";
  EXPECT_EQ(answer, "|" + refusal + "|" + std::to_string(ERROR_WRITE_FAULT) + "|not kept");
}

// The user's own store is not used where another user could have chosen
// what it says (the libraries the programs load): another user owns the
// file, its folder or its lock file, or others may write one of them. It is
// then neither read nor written, and nothing is made beside it. A store the
// user names with DTM_REGISTRY is shared as its folder admits.
TEST_F(RegistryStore, TheUsersOwnStoreIsRefusedWhereAnotherUserCouldChooseWhatItSays) {
  StoreVariables variables;
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* label;
    std::function<void(const fs::path& dtm)> spoil;  // `dtm`: the store's folder, holding the planted store
    std::function<std::string(const fs::path& dtm)> said;
    bool needsRoot;  // the spoiling takes chown
    bool planted = true;
  };
  const auto store = [](const fs::path& dtm) { return dtm / "registry.ini"; };
  const auto lock = [](const fs::path& dtm) { return dtm / "registry.ini.lock"; };
  const Case cases[] = {
      {"its folder written by all", [](const fs::path& dtm) { fs::permissions(dtm, fs::perms(0777)); },
       [](const fs::path& dtm) { return "its folder " + dtm.string() + " can be written by other users (mode 0777)"; },
       false},
      {"its folder written by its group", [](const fs::path& dtm) { fs::permissions(dtm, fs::perms(0770)); },
       [](const fs::path& dtm) { return "its folder " + dtm.string() + " can be written by other users (mode 0770)"; },
       false},
      {"its folder written by all, sticky", [](const fs::path& dtm) { ::chmod(dtm.c_str(), 01777); },
       [](const fs::path& dtm) { return "its folder " + dtm.string() + " can be written by other users (mode 1777)"; },
       false},
      {"no store yet in a folder written by all", [](const fs::path& dtm) {
         fs::remove(dtm / "registry.ini");
         fs::permissions(dtm, fs::perms(0777));
       },
       [](const fs::path& dtm) { return "its folder " + dtm.string() + " can be written by other users (mode 0777)"; },
       false, false},
      {"the file written by its group", [&](const fs::path& dtm) { fs::permissions(store(dtm), fs::perms(0664)); },
       [&](const fs::path& dtm) {
         return "the file " + store(dtm).string() + " can be written by other users (mode 0664)";
       },
       false},
      {"its lock file written by all",
       [&](const fs::path& dtm) {
         WriteFile(lock(dtm), std::string(8, '\0'));
         fs::permissions(lock(dtm), fs::perms(0666));
       },
       [&](const fs::path& dtm) {
         return "its lock file " + lock(dtm).string() + " can be written by other users (mode 0666)";
       },
       false},
      {"a link to a file in a folder written by all",
       [&](const fs::path& dtm) {
         const fs::path shared = dtm.parent_path() / "shared";
         fs::create_directories(shared);
         fs::rename(store(dtm), shared / "registry.ini");
         fs::create_symlink(shared / "registry.ini", store(dtm));
         fs::permissions(shared, fs::perms(0777));
       },
       [](const fs::path& dtm) {
         return "its folder " + (dtm.parent_path() / "shared").string() + " can be written by other users (mode 0777)";
       },
       false},
      {"the file another user's", [&](const fs::path& dtm) { ASSERT_EQ(::chown(store(dtm).c_str(), 65534, 65534), 0); },
       [&](const fs::path& dtm) { return "the file " + store(dtm).string() + " belongs to another user (uid 65534)"; },
       true},
      {"its folder another user's", [](const fs::path& dtm) { ASSERT_EQ(::chown(dtm.c_str(), 65534, 65534), 0); },
       [](const fs::path& dtm) { return "its folder " + dtm.string() + " belongs to another user (uid 65534)"; },
       true},
      {"its lock file another user's",
       [&](const fs::path& dtm) {
         WriteFile(lock(dtm), std::string(8, '\0'));
         ASSERT_EQ(::chown(lock(dtm).c_str(), 65534, 65534), 0);
       },
       [&](const fs::path& dtm) {
         return "its lock file " + lock(dtm).string() + " belongs to another user (uid 65534)";
       },
       true},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.needsRoot && !root) continue;
    const fs::path config = folder_ / ("config" + std::to_string(++round));
    const fs::path dtm = config / "dtm";
    fs::create_directories(dtm);
    fs::permissions(config, fs::perms(0700));
    fs::permissions(dtm, fs::perms(0700));
    WriteFile(store(dtm), kPlantedStore);
    fs::permissions(store(dtm), fs::perms(0644));
    c.spoil(dtm);
    const std::string before = ReadFile(fs::canonical(dtm) / "registry.ini");
    const bool lockWasThere = fs::exists(lock(dtm));
    StoreVariables::UseConfigFolder(config);
    ASSERT_EQ(reg::StorePath(), store(dtm));

    const std::string said = c.said(dtm);
    const std::string refusal = reg::StoreRefusal();
    EXPECT_EQ(refusal.rfind(said, 0), 0u) << refusal;
    EXPECT_NE(refusal.find("DTM_REGISTRY"), std::string::npos) << refusal;
    EXPECT_EQ(reg::GetString(HKEY_CLASSES_ROOT, kPlantedKey), std::nullopt) << "the planted store was read";
    EXPECT_EQ(reg::SetString(HKEY_CURRENT_USER, L"K", L"V", L"x"), ERROR_WRITE_FAULT);
    EXPECT_NE(reg::StoreWriteRefusal().find(said), std::string::npos) << reg::StoreWriteRefusal();
    EXPECT_NE(reg::LastWriteError().find(said), std::string::npos) << reg::LastWriteError();
    EXPECT_NE(platform::win::MakeNamedObjectFolder().find(said), std::string::npos);
    // Nothing written, made or moved.
    EXPECT_EQ(fs::exists(fs::canonical(dtm) / "registry.ini") ? ReadFile(fs::canonical(dtm) / "registry.ini")
                                                               : std::string(),
              before);
    EXPECT_EQ(fs::exists(lock(dtm)), lockWasThere);
    EXPECT_FALSE(fs::exists(dtm / "registry.ini.objects"));
    EXPECT_FALSE(fs::exists(dtm / "registry.ini.corrupt"));
  }

  // The user's own store made anew: its folders and file are the user's
  // alone, whatever the umask lets others do, so it is used next time.
  const fs::path fresh = folder_ / "fresh" / "config";
  StoreVariables::UseConfigFolder(fresh);
  const fs::path lockFirst = folder_ / "locks-first" / "config";
  const mode_t previousMask = ::umask(0);
  const LSTATUS written = reg::SetString(HKEY_CURRENT_USER, L"K", L"V", L"x");
  // The folder of the named objects made first (a method's lock) makes the store's folders too.
  StoreVariables::UseConfigFolder(lockFirst);
  const std::string objectsMade = platform::win::MakeNamedObjectFolder();
  StoreVariables::UseConfigFolder(fresh);
  ::umask(previousMask);
  EXPECT_EQ(objectsMade, "");
  EXPECT_EQ(ModeOf(lockFirst), 0700u);
  EXPECT_EQ(ModeOf(lockFirst / "dtm"), 0700u);
  EXPECT_EQ(written, ERROR_SUCCESS) << reg::LastWriteError();
  EXPECT_EQ(ModeOf(fresh), 0700u);
  EXPECT_EQ(ModeOf(fresh / "dtm"), 0700u);
  EXPECT_EQ(ModeOf(fresh / "dtm" / "registry.ini") & 022u, 0u) << std::oct << ModeOf(fresh / "dtm" / "registry.ini");
  EXPECT_EQ(reg::StoreRefusal(), "");
  // Read again, as by a fresh process: another store is named for one call.
  StoreVariables::UseConfigFolder(folder_ / "elsewhere");
  reg::ChangeCount();
  StoreVariables::UseConfigFolder(fresh);
  EXPECT_EQ(reg::GetString(HKEY_CURRENT_USER, L"K", L"V"), L"x");

  // A store the user names is used as its folder admits: shared by all here.
  const fs::path shared = folder_ / "named";
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms(0777));
  WriteFile(shared / "registry.ini", kPlantedStore);
  UseStore(shared / "registry.ini");
  EXPECT_EQ(reg::StoreRefusal(), "");
  EXPECT_EQ(reg::GetString(HKEY_CLASSES_ROOT, kPlantedKey), L"/tmp/planted.so");
  EXPECT_EQ(reg::SetString(HKEY_CURRENT_USER, L"K", L"V", L"y"), ERROR_SUCCESS);
}

// A store named without a folder (DTM_REGISTRY=r.ini) is in the current
// folder, with its lock and the folder of its named objects beside it.
TEST_F(RegistryStore, AStoreNamedWithoutAFolderIsInTheCurrentOne) {
  const fs::path previous = fs::current_path();
  fs::current_path(folder_);
  ::setenv("DTM_REGISTRY", "r.ini", 1);
  EXPECT_EQ(reg::SetString(HKEY_CURRENT_USER, L"K", L"V", L"x"), ERROR_SUCCESS) << reg::LastWriteError();
  EXPECT_EQ(reg::StoreWriteRefusal(), "");
  EXPECT_EQ(platform::win::MakeNamedObjectFolder(), "");
  EXPECT_EQ(platform::win::NamedMutexStaysLocal(L"TT-101::METHOD"), "");
  fs::current_path(previous);
  EXPECT_TRUE(fs::is_regular_file(folder_ / "r.ini"));
  EXPECT_TRUE(fs::is_directory(folder_ / "r.ini.objects"));
  UseStore(store_);
}
