// dtmframe read / write: items of the device read or written through the DTM
// while it is online with the simulated transmitter, each printed with its
// value as the DTM shows it (enumeration labels, formatted numbers, units) and
// the DTM's status.
//
// The texts follow the DTM's own rules and data, asked of the DTM itself: the
// item's definition and its enumeration come from the DTM's configuration
// (IGenericDtm::GetConfigurationChildXml), labels and formats from its
// language file (IGenericDtm::GetString).
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "CoreLib/DtmLib/StatusCode.h"
#include "frame/core/CommandList.h"
#include "frame/core/CommandSupport.h"
#include "frame/core/FrameLog.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/text/checked_format.h"
#include "platform/xml/dom.h"

namespace frame::cmd {
namespace {

namespace Status = DtmLib::Status;

// One entry of an enumeration: the value text that selects it and its label key.
struct EnumEntry {
  std::wstring code;
  std::wstring label;
  bool conditional = false;  // shown only when a feature of the DTM is present
};

// What the DTM's configuration says about an item.
struct ItemInfo {
  std::wstring type;
  std::wstring access;  // "Read", "Write", "ReadWrite"
  std::wstring enumeration;
  std::wstring unit;
  std::wstring unitItem;
  std::wstring formatString;
  std::vector<EnumEntry> entries;
  bool Writable() const { return access == L"Write" || access == L"ReadWrite"; }
};

// The item descriptions and texts of one DTM instance, asked once per name.
class ItemTexts {
 public:
  explicit ItemTexts(DtmInstance& instance) : generic_(instance.As<IGenericDtm>()) {}

  // Null when the configuration has no such item.
  const ItemInfo* Describe(const std::wstring& name) {
    auto known = items_.find(name);
    if (known != items_.end()) return known->second ? &*known->second : nullptr;
    std::optional<ItemInfo> info;
    xml::Document dom;
    if (const auto text = ChildXml(L"dataItemSection", name); text && dom.loadXML(*text)) {
      const xml::Node item = dom.documentElement();
      if (item && item.getAttribute(L"name").value_or(L"") == name) {
        info.emplace();
        info->type = item.getAttribute(L"type").value_or(L"");
        info->access = item.getAttribute(L"access").value_or(L"");
        info->enumeration = item.getAttribute(L"enumeration").value_or(L"");
        info->unit = item.getAttribute(L"unit").value_or(L"");
        info->unitItem = item.getAttribute(L"unitItem").value_or(L"");
        info->formatString = item.getAttribute(L"formatString").value_or(L"");
        if (!info->enumeration.empty()) info->entries = Entries(info->enumeration);
      }
    }
    auto& slot = items_[name];
    slot = std::move(info);
    return slot ? &*slot : nullptr;
  }

  // The value as the DTM shows it: "Bit" items as read, enumerated values by
  // their label (a value no entry has: the value followed by "[Undefined]"),
  // "Float" values with the item's format ("NaN" for not-a-number).
  std::wstring ValueText(const ItemInfo& info, const ReadValue& read) {
    if (info.type == L"Bit") return read.text;
    std::wstring text = read.text;
    if (!info.enumeration.empty()) text = EnumerationText(info, text);
    if (info.type != L"Float") return text;
    if (text.find(L'#') != std::wstring::npos || Lower(text).find(L"nan") != std::wstring::npos) return L"NaN";
    std::wstring format = String(info.formatString);
    if (format.empty()) format = String(L"DEFAULT_DISPLAY_FORMAT");
    com::Variant number(read.value);
    if (FAILED(number.ChangeType(VT_R4))) return text;
    return platform::text::CheckedFormat(format, {static_cast<double>(number.raw().fltVal)});
  }

  // The code of an enumerated item whose label (as the DTM shows it) is
  // `text`; nothing when `text` is a code itself or no label matches.
  std::optional<std::wstring> CodeOfLabel(const ItemInfo& info, const std::wstring& text) {
    for (const EnumEntry& entry : info.entries)
      if (entry.code == text) return std::nullopt;
    for (const EnumEntry& entry : info.entries)
      if (String(entry.label) == text) return entry.code;
    return std::nullopt;
  }

  std::wstring String(const std::wstring& key) {
    if (key.empty() || !generic_) return key;
    com::Bstr text;
    if (FAILED(generic_->GetString(com::Bstr(key).get(), text.Out())) || text.is_null()) return key;
    return text.str();
  }

 private:
  std::optional<std::wstring> ChildXml(const wchar_t* section, const std::wstring& name) {
    if (!generic_) return std::nullopt;
    com::Bstr xml;
    if (generic_->GetConfigurationChildXml(com::Bstr(section).get(), com::Bstr(name).get(), xml.Out()) != S_OK ||
        xml.is_null())
      return std::nullopt;
    return xml.str();
  }

  std::vector<EnumEntry> Entries(const std::wstring& enumeration) {
    std::vector<EnumEntry> entries;
    xml::Document dom;
    const auto text = ChildXml(L"enumerationSection", enumeration);
    if (!text || !dom.loadXML(*text)) return entries;
    const xml::Node root = dom.documentElement();
    if (!root) return entries;
    for (const xml::Node& child : root.childNodes()) {
      if (child.nodeType() != xml::NodeType::Element) continue;
      entries.push_back({child.getAttribute(L"code").value_or(L""), child.getAttribute(L"label").value_or(L""),
                         !child.getAttribute(L"includeIf").value_or(L"").empty()});
    }
    return entries;
  }

  // Entries whose condition is a feature of the DTM cannot be decided here;
  // an unconditional entry of the code wins, otherwise the first conditional
  // one (the entries of one code carry the same label).
  std::wstring EnumerationText(const ItemInfo& info, const std::wstring& value) {
    const EnumEntry* match = nullptr;
    for (const EnumEntry& entry : info.entries) {
      if (entry.code != value) continue;
      if (!entry.conditional) {
        match = &entry;
        break;
      }
      if (match == nullptr) match = &entry;
    }
    if (match == nullptr) return value + L"[Undefined]";
    return String(match->label);
  }

  static std::wstring Lower(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return static_cast<wchar_t>(towlower(c)); });
    return text;
  }

  com::ComPtr<IGenericDtm> generic_;
  std::map<std::wstring, std::optional<ItemInfo>> items_;
};

// A per-item status as the program reports it: good, a warning or an error.
// "No transaction needed" (the value was already there) counts as done.
bool ItemDone(LONG status) {
  return DtmLib::IsGoodStatus(status) || status == Status::kNoTransactionNeeded;
}

std::string StatusText(LONG status) {
  struct Known {
    DtmLib::StatusCode code;
    const char* text;
  };
  static constexpr Known kKnown[] = {
      {Status::kNoReadConverter, "no conversion for the value"},
      {Status::kWriteConversionFailed, "the value does not convert to the item's type"},
      {Status::kNoTransactionNeeded, "no transaction needed"},
      {Status::kGeneralFailure, "general failure"},
      {Status::kCommunicationError, "communication error"},
      {Status::kNoCommunicationInterface, "no communication"},
      {Status::kNotInCache, "not in the cache"},
      {Status::kTimeout, "timeout"},
      {Status::kNoProcessItem, "the DTM has no such device item"},
      {Status::kReadConversionFailed, "the device's answer does not convert"},
      {Status::kNoReadCommand, "no read command for the item"},
      {Status::kNoWriteCommand, "no write command for the item"},
      {Status::kInvalidReadAnswer, "invalid read answer"},
      {Status::kNotConnected, "not connected"},
      {Status::kDataSetNotLocked, "the data set is locked by another user"},
  };
  std::string text = "status " + HexCode(status);
  for (const Known& known : kKnown)
    if (known.code == status) return text + ", " + known.text;
  if (Status::IsDeviceError(status)) return text + ", refused by the device";
  if (status == 0) return text + ", good";
  return text;
}

// The unit shown after a value: the label of the unit item's value when the
// item names one and it was read, otherwise the item's unit text.
std::wstring UnitText(ItemTexts& texts, const ItemInfo& info, const std::map<std::wstring, ReadValue>& read) {
  if (!info.unitItem.empty()) {
    auto unit = read.find(info.unitItem);
    const ItemInfo* unitInfo = texts.Describe(info.unitItem);
    if (unit != read.end() && unit->second.good() && unitInfo != nullptr)
      return texts.ValueText(*unitInfo, unit->second);
  }
  return texts.String(info.unit);
}

// Reads `names` (with the unit items they name) through the DTM; the answers
// by item name.
bool ReadWithUnits(DeviceConnection& connection, ItemTexts& texts, const std::vector<std::wstring>& names,
                   std::map<std::wstring, ReadValue>* read, std::string* error) {
  std::vector<std::wstring> request = names;
  std::set<std::wstring> asked(names.begin(), names.end());
  for (const std::wstring& name : names) {
    const ItemInfo* info = texts.Describe(name);
    if (info != nullptr && !info->unitItem.empty() && asked.insert(info->unitItem).second)
      request.push_back(info->unitItem);
  }
  std::vector<ReadValue> values;
  if (!connection.ReadItems(request, &values, error)) return false;
  for (ReadValue& value : values) {
    const std::wstring name = value.name;
    read->insert_or_assign(name, std::move(value));
  }
  return true;
}

// "  NAME = TEXT UNIT  (status ...)" for an item read well; the reason otherwise.
bool PrintValue(std::ostream& out, ItemTexts& texts, const std::wstring& name,
                const std::map<std::wstring, ReadValue>& read, const char* failure) {
  out << "  " << N(name);
  auto found = read.find(name);
  const ItemInfo* info = texts.Describe(name);
  if (found == read.end()) {
    out << ": " << failure << ", the DTM did not answer for it\n";
    return false;
  }
  const ReadValue& value = found->second;
  if (!ItemDone(value.status) || info == nullptr) {
    out << ": " << failure << ", " << StatusText(value.status) << "\n";
    return false;
  }
  std::wstring text = TrimPadding(texts.ValueText(*info, value));
  const std::wstring unit = UnitText(texts, *info, read);
  if (!unit.empty()) text += L" " + unit;
  out << " = " << N(text) << "  (" << StatusText(value.status) << ")\n";
  return true;
}

void ReportFailed(std::ostream& err, const char* what, const std::vector<std::wstring>& failed) {
  err << "dtmframe: " << failed.size() << " item(s) " << what << ":";
  for (const std::wstring& name : failed) err << " " << N(name);
  err << "\n";
}

}  // namespace

int Read(const CommandArgs& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {kOnlineOptions, {}, 2, /*morePositionals=*/true}, &a, err)) return kUsage;
  std::vector<std::wstring> names;
  for (std::size_t i = 1; i < a.positional.size(); ++i) {
    std::wstring name = W(a.positional[i]);
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  OnlineSession session(a, out, err);
  if (!session.Open(a.positional[0]) || !session.Connect()) return session.Finish(kFailed);

  ItemTexts texts(session.Instance());
  std::vector<std::wstring> failed;
  std::vector<std::wstring> known;
  for (const std::wstring& name : names) {
    if (texts.Describe(name) == nullptr) {
      failed.push_back(name);
    } else {
      known.push_back(name);
    }
  }
  std::map<std::wstring, ReadValue> read;
  std::string error;
  if (!known.empty() && !ReadWithUnits(session.Connection(), texts, known, &read, &error)) {
    err << "dtmframe: " << error << "\n";
    return session.Finish(kFailed);
  }
  out << "Read " << names.size() << " item(s):\n";
  for (const std::wstring& name : names) {
    if (texts.Describe(name) == nullptr) {
      out << "  " << N(name) << ": not read, the DTM's configuration has no such item\n";
    } else if (!PrintValue(out, texts, name, read, "not read")) {
      failed.push_back(name);
    }
  }
  if (!failed.empty()) {
    ReportFailed(err, "not read", failed);
    return session.Finish(kFailed);
  }
  return session.Finish(kOk);
}

int Write(const CommandArgs& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {kOnlineOptions, {}, 2, /*morePositionals=*/true}, &a, err)) return kUsage;
  std::vector<std::pair<std::wstring, std::wstring>> assignments;
  for (std::size_t i = 1; i < a.positional.size(); ++i) {
    const std::string& text = a.positional[i];
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
      err << "dtmframe: write takes ITEM=VALUE, not " << text << "\n";
      return kUsage;
    }
    std::wstring name = W(text.substr(0, equals));
    for (const auto& earlier : assignments) {
      if (earlier.first == name) {
        err << "dtmframe: " << N(name) << " is given more than one value\n";
        return kUsage;
      }
    }
    assignments.emplace_back(std::move(name), W(text.substr(equals + 1)));
  }
  OnlineSession session(a, out, err);
  if (!session.Open(a.positional[0]) || !session.Connect()) return session.Finish(kFailed);

  ItemTexts texts(session.Instance());
  std::vector<std::wstring> failed;
  std::map<std::wstring, std::string> refused;  // item -> why it was not sent
  std::vector<WriteValue> values;
  for (const auto& [name, text] : assignments) {
    const ItemInfo* info = texts.Describe(name);
    if (info == nullptr) {
      refused[name] = "the DTM's configuration has no such item";
    } else if (!info->Writable()) {
      refused[name] = "the item is read-only";
    } else {
      // An enumerated item takes its code or its label.
      const std::optional<std::wstring> code = texts.CodeOfLabel(*info, text);
      values.push_back({name, com::Variant::Str(code ? *code : text)});
    }
  }
  std::map<std::wstring, WriteResult> written;
  std::string error;
  if (!values.empty()) {
    std::vector<WriteResult> results;
    if (!session.Connection().WriteItems(values, &results, &error)) {
      err << "dtmframe: " << error << "\n";
      return session.Finish(kFailed);
    }
    for (WriteResult& result : results) {
      const std::wstring name = result.name;
      written.insert_or_assign(name, std::move(result));
    }
  }
  // What the device holds now, for the items it took.
  std::vector<std::wstring> check;
  for (const WriteValue& value : values) {
    auto result = written.find(value.name);
    if (result != written.end() && ItemDone(result->second.status)) check.push_back(value.name);
  }
  std::map<std::wstring, ReadValue> read;
  if (!check.empty() && !ReadWithUnits(session.Connection(), texts, check, &read, &error)) {
    err << "dtmframe: " << error << "\n";
    return session.Finish(kFailed);
  }

  out << "Wrote " << assignments.size() << " item(s):\n";
  for (const auto& [name, text] : assignments) {
    if (auto reason = refused.find(name); reason != refused.end()) {
      out << "  " << N(name) << ": not written, " << reason->second << "\n";
      failed.push_back(name);
      continue;
    }
    auto result = written.find(name);
    if (result == written.end()) {
      out << "  " << N(name) << ": not written, the DTM did not answer for it\n";
      failed.push_back(name);
      continue;
    }
    if (!ItemDone(result->second.status)) {
      out << "  " << N(name) << ": not written, " << StatusText(result->second.status);
      if (!result->second.message.empty()) out << " (" << N(result->second.message) << ")";
      out << "\n";
      failed.push_back(name);
      continue;
    }
    // Written: the value it reads back, or why that read failed.
    if (!PrintValue(out, texts, name, read, "written, but not read back")) failed.push_back(name);
  }
  if (!failed.empty()) {
    ReportFailed(err, "not written", failed);
    return session.Finish(kFailed);
  }
  return session.Finish(kOk);
}

}  // namespace frame::cmd
