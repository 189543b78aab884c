// The channel configuration INI text: SimpleIni in its wide-character,
// case-insensitive form with default options (single-line values, one value
// per key - a repeated key keeps its last value - and one space around the
// equals sign), over 8-bit text in the system ANSI code page (Windows-1252):
// the store is converted byte by byte, never as UTF-8.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace FieldbusLib {

class ChannelIni {
 public:
  ChannelIni();
  ~ChannelIni();
  ChannelIni(const ChannelIni&) = delete;
  ChannelIni& operator=(const ChannelIni&) = delete;

  // Replaces the content by the 8-bit text; false when it does not load.
  bool Load(const std::string& ansiText);
  // The content as 8-bit text.
  std::string Save() const;

  // Section names, or the keys of a section, in the order of the text.
  std::vector<std::wstring> Sections() const;
  std::vector<std::wstring> Keys(const std::wstring& section) const;

  std::wstring GetText(const std::wstring& section, const std::wstring& key, const std::wstring& fallback) const;
  // Decimal or "0x" hexadecimal; `fallback` when absent or not wholly a number.
  long GetLong(const std::wstring& section, const std::wstring& key, long fallback) const;
  // True for values beginning with t, T, y, Y, 1 or "on" in any case.
  bool GetBool(const std::wstring& section, const std::wstring& key, bool fallback) const;

  // Enters or replaces the value of the key.
  void SetText(const std::wstring& section, const std::wstring& key, const std::wstring& value);
  void SetLong(const std::wstring& section, const std::wstring& key, long value);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace FieldbusLib
