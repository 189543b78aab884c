#include "CoreLib/FieldbusLib/ChannelIni.h"

#include <cstring>
#include <string_view>

#include "CoreLib/FieldbusLib/Converters/AnsiCodePage.h"

// The wide form is built on our own code-page converter below.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace FieldbusLib {
namespace {

// SimpleIni converter between the 8-bit ANSI store and wchar_t.
class AnsiConverter {
 public:
  explicit AnsiConverter(bool /*storeIsUtf8*/) {}

  size_t SizeFromStore(const char* /*input*/, size_t inputLength) { return inputLength; }

  bool ConvertFromStore(const char* input, size_t inputLength, wchar_t* output, size_t outputSize) {
    if (inputLength > outputSize) return false;
    for (size_t i = 0; i < inputLength; ++i) output[i] = AnsiToWide(static_cast<BYTE>(input[i]));
    return true;
  }

  size_t SizeToStore(const wchar_t* input) { return std::wcslen(input) + 1; }

  bool ConvertToStore(const wchar_t* input, char* output, size_t outputSize) {
    const size_t length = std::wcslen(input) + 1;
    if (length > outputSize) return false;
    for (size_t i = 0; i < length; ++i) {
      output[i] = static_cast<char>(WideToAnsi(input[i]).value_or(kAnsiDefaultChar));
    }
    return true;
  }
};

using Ini = CSimpleIniTempl<wchar_t, SI_GenericNoCase<wchar_t>, AnsiConverter>;

// The INI parser skips a section line that lacks its closing bracket but
// keeps the rest of the text as the name of the section that the next key
// goes to, so that name takes in the following lines and grows with every
// save and load. Such a line is closed here first: "[name" reads as "[name]".
std::string CloseOpenSectionLines(const std::string& text) {
  std::string closed;
  closed.reserve(text.size());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    closed.append(line);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos && line[first] == '[' && line.find(']', first) == std::string_view::npos) {
      closed.push_back(']');
    }
    const std::size_t next = text.find_first_not_of("\r\n", end);
    closed.append(text, end, (next == std::string::npos ? text.size() : next) - end);
    start = next == std::string::npos ? text.size() : next;
  }
  return closed;
}

std::vector<std::wstring> Names(Ini::TNamesDepend names) {
  names.sort(Ini::Entry::LoadOrder());
  std::vector<std::wstring> out;
  for (const Ini::Entry& entry : names) out.emplace_back(entry.pItem);
  return out;
}

}  // namespace

struct ChannelIni::Impl {
  Ini ini{false, false, false};
};

ChannelIni::ChannelIni() : impl_(std::make_unique<Impl>()) {}
ChannelIni::~ChannelIni() = default;

bool ChannelIni::Load(const std::string& ansiText) {
  impl_->ini.Reset();
  std::string text = CloseOpenSectionLines(ansiText);
  // The parser takes leading bytes EF BB BF for a UTF-8 byte-order mark and
  // drops them; in this 8-bit store they are text ("\u00ef\u00bb\u00bf"). A
  // blank line in front keeps them.
  if (text.starts_with("\xEF\xBB\xBF")) text.insert(0, 1, '\n');
  if (impl_->ini.LoadData(text.data(), text.size()) < 0) return false;
  // An unnamed section line ("[]") without keys after it leaves an empty
  // unnamed section, which a save writes as a blank line only: drop it, so
  // that the text saved reads back as the same content and saves the same.
  if (impl_->ini.GetSectionSize(L"") == 0) impl_->ini.Delete(L"", nullptr);
  return true;
}

std::string ChannelIni::Save() const {
  std::string text;
  impl_->ini.Save(text, false);
  return text;
}

std::vector<std::wstring> ChannelIni::Sections() const {
  Ini::TNamesDepend sections;
  impl_->ini.GetAllSections(sections);
  return Names(sections);
}

std::vector<std::wstring> ChannelIni::Keys(const std::wstring& section) const {
  Ini::TNamesDepend keys;
  impl_->ini.GetAllKeys(section.c_str(), keys);
  return Names(keys);
}

std::wstring ChannelIni::GetText(const std::wstring& section, const std::wstring& key,
                                 const std::wstring& fallback) const {
  const wchar_t* value = impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
  return value ? std::wstring(value) : fallback;
}

long ChannelIni::GetLong(const std::wstring& section, const std::wstring& key, long fallback) const {
  return impl_->ini.GetLongValue(section.c_str(), key.c_str(), fallback);
}

bool ChannelIni::GetBool(const std::wstring& section, const std::wstring& key, bool fallback) const {
  return impl_->ini.GetBoolValue(section.c_str(), key.c_str(), fallback);
}

void ChannelIni::SetText(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
  impl_->ini.SetValue(section.c_str(), key.c_str(), value.c_str());
}

void ChannelIni::SetLong(const std::wstring& section, const std::wstring& key, long value) {
  impl_->ini.SetValue(section.c_str(), key.c_str(), std::to_wstring(value).c_str());
}

}  // namespace FieldbusLib
