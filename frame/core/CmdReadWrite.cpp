// dtmframe read / write: items of the device read or written through the DTM
// while it is online with the simulated transmitter, each printed with its
// value as the DTM shows it (enumeration labels, formatted numbers, units) and
// the DTM's status.
//
// The texts follow the DTM's own rules and data, asked of the DTM itself: the
// item's definition and its enumeration come from the DTM's configuration
// (IGenericDtm::GetConfigurationChildXml), labels and formats from its
// language file (IGenericDtm::GetString).
//
// write checks every value before it writes any: an enumerated item takes its
// code or its label; then the DTM's check of the whole batch as one change
// (IGenericDtm::ValidateChange), the one every page's Apply and the download
// ask, with its words - the item's type (whole numbers in range, a number, a
// text the device holds, a date its page takes), its validators, the value's
// encoding for the device and the rules between items, judged on the state
// the batch leaves: the device's values (it is connected first) overlaid
// with every value of the batch - so that no value is refused once writing
// has begun. One refused value refuses the whole batch. The DTM writes the
// batch in an order the device takes (and puts back a group the device still
// refuses part of). An observer, whose pages change no value, writes nothing.
//
// The DTM's own settings among the items (the communication parameters of
// its connection, kept in its data set: InstanceSettings.h) are read and
// written where they live, without the device: write checks them as any
// other value, sets them in the DTM and saves the project. A command that
// names only settings leaves the device and its state file alone. The
// values the DTM holds in memory only (InstanceSettings.h) are kept nowhere:
// both commands refuse them, saying what they are.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "CoreLib/DtmLib/ChangeOutcome.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/SetOfModes.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "CoreLib/DtmLib/ValueRules.h"
#include "frame/core/CommandList.h"
#include "frame/core/CommandSupport.h"
#include "frame/core/FrameLog.h"
#include "frame/core/InstanceSettings.h"
#include "frame/core/ItemTexts.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"

namespace frame::cmd {
namespace {

namespace Status = DtmLib::Status;

// A read status as the program reports it: good, a warning or an error.
// "No transaction needed" (the value was already there) counts as done. A
// write's result is done when the value was written (DtmLib::IsWrittenStatus).
bool ItemDone(LONG status) {
  return DtmLib::IsGoodStatus(status) || status == Status::kNoTransactionNeeded;
}

// What the program says of a status it knows; null for any other.
const char* KnownStatusText(LONG status) {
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
  for (const Known& known : kKnown)
    if (known.code == status) return known.text;
  return nullptr;
}

std::string StatusText(LONG status) {
  std::string text = "status " + HexCode(status);
  if (const char* known = KnownStatusText(status)) return text + ", " + known;
  if (Status::IsDeviceError(status)) return text + ", refused by the device";
  if (status == 0) return text + ", good";
  return text;
}

// Reads `names` (with the unit items they name and the items their lists
// follow) through the DTM; the answers by item name.
bool ReadWithUnits(DeviceConnection& connection, ItemTexts& texts, const std::vector<std::wstring>& names,
                   std::map<std::wstring, ReadValue>* read, std::string* error) {
  std::vector<std::wstring> request = names;
  std::set<std::wstring> asked(names.begin(), names.end());
  for (const std::wstring& name : names) {
    const ItemInfo* info = texts.Describe(name);
    if (info == nullptr) continue;
    if (!info->unitItem.empty() && asked.insert(info->unitItem).second) request.push_back(info->unitItem);
    for (const std::wstring& followed : texts.ConditionItems(*info))
      if (texts.Describe(followed) != nullptr && asked.insert(followed).second) request.push_back(followed);
  }
  std::vector<ReadValue> values;
  if (!connection.ReadItems(request, &values, error)) return false;
  for (ReadValue& value : values) {
    const std::wstring name = value.name;
    read->insert_or_assign(name, std::move(value));
  }
  return true;
}

// "  NAME (LABEL)": how an item's line begins.
void PrintName(std::ostream& out, ItemTexts& texts, const std::wstring& name) {
  out << "  " << N(name);
  if (const std::wstring label = texts.Label(name); !label.empty() && label != name) out << " (" << N(label) << ")";
}

// "  NAME = TEXT UNIT  (status ...)" for an item read well; the reason otherwise.
bool PrintValue(std::ostream& out, ItemTexts& texts, const std::wstring& name,
                const std::map<std::wstring, ReadValue>& read, const char* failure) {
  PrintName(out, texts, name);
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
  const std::wstring unit = texts.Unit(*info, read);
  if (!unit.empty()) text += L" " + unit;
  out << " = " << N(text) << "  (" << StatusText(value.status) << ")\n";
  return true;
}

constexpr char kKeptInTheProject[] = "the DTM's own setting, kept in the project";

// "  NAME = TEXT  (the DTM's own setting ...)" for a setting the DTM answers;
// the reason otherwise.
bool PrintSetting(std::ostream& out, ItemTexts& texts, IGenericDtm* dtm, const std::wstring& name,
                  const char* failure) {
  PrintName(out, texts, name);
  const std::optional<com::Variant> value = ReadInstanceSetting(dtm, name);
  if (!value) {
    out << ": " << failure << ", the DTM did not answer for it\n";
    return false;
  }
  out << " = " << N(InstanceSettingText(*value)) << "  (" << kKeptInTheProject << ")\n";
  return true;
}

}  // namespace

namespace {

// Whether `text` is a whole number of an item of block modes whose every set
// bit is the code of one of its entries.
bool IsSetOfEntries(const ItemInfo& info, const std::wstring& text) {
  if (!DtmLib::IsSetOfModesEnumeration(info.enumeration)) return false;
  std::vector<DtmLib::ModeEntry> modes;
  for (const EnumEntry& entry : info.entries) modes.push_back({entry.code, entry.label});
  return DtmLib::ModesOfSet(text, modes).has_value();
}

// Whether `text` is the code of one of the item's entries.
bool IsCode(const ItemInfo& info, const std::wstring& text) {
  return std::any_of(info.entries.begin(), info.entries.end(), [&](const EnumEntry& entry) { return entry.code == text; });
}

// The text without its blanks at either end and a "+" before it (a "+"
// before a "-" is a second sign, kept).
std::wstring WithoutBlankOrPlus(const std::wstring& text) {
  std::wstring bare = DtmLib::TrimString(text);
  if (bare.size() > 1 && bare[0] == L'+' && bare[1] != L'-') bare = DtmLib::TrimString(bare.substr(1));
  return bare;
}

// Why `write` refuses the text for the item before the DTM's value check;
// empty when it takes it, with `value` the value it then sends.
std::string TextRefusal(ItemTexts& texts, IGenericDtm* dtm, const std::wstring& name, const std::wstring& text,
                        com::Variant* value) {
  const ItemInfo* info = texts.Describe(name);
  if (info == nullptr) return "the DTM's configuration has no such item";
  if (IsHeldInMemoryOnly(dtm, name))
    return std::string(kHeldInMemoryOnly) + ": neither the device nor the project would keep it";
  if (!info->Writable()) return "the item is read-only";
  std::wstring sent = text;
  if (!info->entries.empty()) {
    // An enumerated item takes its code or its label, nothing else; a set of
    // block modes (permitted, normal) also a whole number whose every set bit
    // is one entry's code, sent unchanged, as the download and the DTM's
    // check take it.
    if (!texts.IsEntry(*info, text) && !IsSetOfEntries(*info, text)) {
      // A code written with a blank at either end or a "+" before it is
      // refused for how it is written, with the reason the DTM's check gives
      // it on every other path (a downloaded data set, a page).
      if (const std::wstring bare = WithoutBlankOrPlus(text);
          bare != text && (IsCode(*info, bare) || IsSetOfEntries(*info, bare))) {
        const std::wstring why =
            DtmLib::TypeRefusal(DtmLib::DataItemTypeFromName(info->type), com::Variant::Str(text).raw());
        if (!why.empty()) return N(why);
      }
      std::string choices;
      for (const EnumEntry& entry : info->entries) {
        const std::string choice = N(entry.code) + " (" + N(texts.String(entry.label)) + ")";
        if (choices.find(choice) == std::string::npos) choices += (choices.empty() ? "" : ", ") + choice;
      }
      std::string refusal = "\"";
      refusal += N(text);
      refusal += "\" is none of its values: ";
      return refusal + choices;
    }
    sent = texts.CodeOfLabel(*info, text).value_or(text);
  }
  *value = com::Variant::Str(sent);
  return {};
}

}  // namespace

std::string WriteRefusal(ItemTexts& texts, IGenericDtm* dtm, const std::wstring& name, const std::wstring& text,
                         com::Variant* value) {
  if (std::string refusal = TextRefusal(texts, dtm, name, text, value); !refusal.empty()) return refusal;
  // The DTM's value check, as every page's Apply and the download ask it:
  // the item's type, its validators, its encoding and the rules between it
  // and the device's other parameters, with the DTM's words.
  if (dtm != nullptr) {
    com::Bstr message;
    VARIANT_BOOL ok = VARIANT_TRUE;
    com::Variant copy(*value);
    if (FAILED(dtm->Validate(com::Bstr(name).get(), copy.raw(), message.Out(), &ok))) ok = VARIANT_FALSE;
    if (ok == VARIANT_FALSE) return message.str().empty() ? "the DTM does not take it" : N(message.str());
  }
  return {};
}

namespace {

// What the DTM says of a refusal by the device, as its screens and method
// pages say it (IGenericDtm::GetProtocolErrorDescription: the status in the
// DTM's words and, where the device is write locked, how to unlock it): its
// lines, empty for a status the device did not give or the DTM does not
// describe.
std::vector<std::wstring> DeviceRefusalDescription(IGenericDtm* dtm, LONG status) {
  std::vector<std::wstring> lines;
  if (dtm == nullptr || !Status::IsDeviceError(status)) return lines;
  com::Bstr description;
  if (FAILED(dtm->GetProtocolErrorDescription(status, description.Out()))) return lines;
  std::wistringstream text(description.str());
  for (std::wstring line; std::getline(text, line);) {
    line = TrimPadding(line);
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

void ReportFailed(std::ostream& err, const char* what, const std::vector<std::wstring>& failed) {
  err << "dtmframe: " << failed.size() << " item(s) " << what << ":";
  for (const std::wstring& name : failed) err << " " << N(name);
  err << "\n";
}

// "WORD: REASON  (status 0x...)" for a value the device does not hold as
// chosen: what it holds in the DTM's words, said once, then why (what the
// program knows of the status where the DTM gave no words).
std::string OutcomeLine(const WriteResult& result) {
  std::wstring reason = result.message;
  if (reason.empty()) {
    if (const char* known = KnownStatusText(result.status)) reason = W(known);
  }
  return N(DtmLib::OutcomeText(result.status, reason)) + "  (status " + HexCode(result.status) + ")";
}

// "    the device holds TEXT UNIT" for an item the change left changed, as
// read back (", the value chosen" where it is the value `chosen`); why it
// could not be read otherwise. Whether the device holds the value chosen.
bool PrintHeld(std::ostream& out, ItemTexts& texts, const std::wstring& name, const com::Variant& chosen,
               const std::map<std::wstring, ReadValue>& read) {
  const ItemInfo* info = texts.Describe(name);
  auto found = read.find(name);
  if (info == nullptr || found == read.end() || !ItemDone(found->second.status)) {
    out << "    what the device holds could not be read back\n";
    return false;
  }
  const std::wstring held = TrimPadding(texts.ValueText(*info, found->second));
  const std::wstring chosenText = chosen.vt() == VT_BSTR ? com::BstrToWString(chosen.raw().bstrVal) : std::wstring();
  const bool asChosen = chosen.vt() == VT_BSTR && held == TrimPadding(texts.ValueText(*info, chosenText, chosen));
  std::wstring text = held;
  if (const std::wstring unit = texts.Unit(*info, read); !unit.empty()) text += L" " + unit;
  out << "    the device holds " << N(text) << (asChosen ? ", the value chosen" : "") << "\n";
  return asChosen;
}

// "  NAME (WHAT)": an item the change was not given, by its block where it
// is a block's mode ("the sensor transducer block"), else by its label.
void PrintOther(std::ostream& out, ItemTexts& texts, const std::wstring& name) {
  const std::wstring block =
      DtmLib::BlockNameOfTarget([&texts](const std::wstring& key) { return texts.String(key); }, name);
  if (block.empty()) {
    PrintName(out, texts, name);
  } else {
    out << "  " << N(name) << " (" << N(block) << ")";
  }
}

}  // namespace

int Read(const CommandArgs& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {kOnlineOptions, kOnlineFlags, 2, /*morePositionals=*/true}, &a, err)) return kUsage;
  std::vector<std::wstring> names;
  for (std::size_t i = 1; i < a.positional.size(); ++i) {
    std::wstring name = W(a.positional[i]);
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  OnlineSession session(a, out, err);
  // The device is set up only when a device item is named (Connect).
  if (!session.Open(a.positional[0], OnlineSession::DeviceSetUp::kOnConnect)) return session.Finish(kFailed);

  ItemTexts texts(session.Instance());
  const com::ComPtr<IGenericDtm> dtm = session.Instance().As<IGenericDtm>();
  std::vector<std::wstring> failed;
  std::vector<std::wstring> known;
  std::set<std::wstring> settings;  // the DTM's own, read without the device
  std::set<std::wstring> inMemory;  // kept nowhere: not read
  for (const std::wstring& name : names) {
    if (texts.Describe(name) == nullptr) {
      failed.push_back(name);
    } else if (ReadInstanceSetting(dtm.get(), name)) {
      settings.insert(name);
    } else if (IsHeldInMemoryOnly(dtm.get(), name)) {
      inMemory.insert(name);
      failed.push_back(name);
    } else {
      known.push_back(name);
    }
  }
  if (!known.empty() && !session.Connect()) return session.Finish(kFailed);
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
    } else if (inMemory.count(name) != 0) {
      PrintName(out, texts, name);
      out << ": not read, " << kHeldInMemoryOnly << ": neither the device nor the project keeps it\n";
    } else if (settings.count(name) != 0) {
      if (!PrintSetting(out, texts, dtm.get(), name, "not read")) failed.push_back(name);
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
  if (!Parse(args, {kOnlineOptions, kOnlineFlags, 2, /*morePositionals=*/true}, &a, err)) return kUsage;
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
  // The device is set up only when a device item is written (Connect).
  if (!session.Open(a.positional[0], OnlineSession::DeviceSetUp::kOnConnect)) return session.Finish(kFailed);
  // The pages offer an observer no value to change; neither does this.
  if (IsObserver(session.GetFrame().Options().user.userLevel)) {
    err << "dtmframe: the user level observer may not write to the device\n";
    return session.Finish(kFailed);
  }

  // Every value is checked before anything is written: a batch with one
  // value refused writes nothing. A value for the device is checked against
  // the device's other parameters as they are, so the device is connected
  // first when the batch names one of its items.
  ItemTexts texts(session.Instance());
  const com::ComPtr<IGenericDtm> dtm = session.Instance().As<IGenericDtm>();
  const bool namesDeviceItem = std::any_of(assignments.begin(), assignments.end(), [&](const auto& assignment) {
    const ItemInfo* info = texts.Describe(assignment.first);
    return info != nullptr && info->Writable() && !IsHeldInMemoryOnly(dtm.get(), assignment.first) &&
           !ReadInstanceSetting(dtm.get(), assignment.first);
  });
  if (namesDeviceItem && !session.Connect()) return session.Finish(kFailed);
  std::vector<std::wstring> failed;
  std::vector<WriteValue> values;    // for the device
  std::vector<WriteValue> settings;  // the DTM's own, kept in the project
  std::map<std::wstring, std::string> refusals;
  for (const auto& [name, text] : assignments) {
    com::Variant value;
    const bool setting = ReadInstanceSetting(dtm.get(), name).has_value();
    // A setting of the DTM is checked alone; the device's values together below.
    std::string refusal = setting ? WriteRefusal(texts, dtm.get(), name, text, &value)
                                  : TextRefusal(texts, dtm.get(), name, text, &value);
    if (refusal.empty()) {
      (setting ? settings : values).push_back({name, std::move(value)});
    } else {
      refusals[name] = std::move(refusal);
    }
  }
  // The values for the device are one change: each judged against the state
  // the whole batch leaves (the device's values overlaid with every value of
  // it), so that a pair the device takes as an end state is taken whatever
  // the order of the pair, and one it refuses is refused before anything is
  // written.
  if (!values.empty() && dtm) {
    std::vector<WriteResult> refused;
    std::string why;
    if (!session.Connection().ValidateChange(values, &refused, &why)) {
      for (const WriteValue& value : values) refusals.try_emplace(value.name, why);
    }
    for (const WriteResult& refusal : refused)
      refusals.try_emplace(refusal.name, refusal.message.empty() ? "the DTM does not take it" : N(refusal.message));
  }
  for (const auto& [name, text] : assignments) {
    auto refusal = refusals.find(name);
    if (refusal == refusals.end()) continue;
    out << "  " << N(name) << " = " << ShownText(text) << ": refused, " << refusal->second << "\n";
    failed.push_back(name);
  }
  if (!failed.empty()) {
    ReportFailed(err, "refused (nothing was written)", failed);
    return session.Finish(kFailed);
  }
  std::map<std::wstring, WriteResult> written;
  std::string error;
  if (!values.empty()) {
    std::vector<WriteResult> results;
    if (!session.Connection().WriteItems(values, &results, &error)) {
      err << "dtmframe: " << error << "\n";
      return session.Finish(kFailed);
    }
    // Every result of an item (its write's, and what became of it after): the
    // one that leaves the device furthest from the chosen value tells it.
    for (WriteResult& result : results) {
      auto [kept, fresh] = written.try_emplace(result.name, result);
      if (!fresh && DtmLib::OutcomeOf(result.status) >= DtmLib::OutcomeOf(kept->second.status))
        kept->second = std::move(result);
    }
  }
  // What the device holds now, for the items it may have changed: those it
  // took, and those it left changed.
  std::vector<std::wstring> check;
  for (const WriteValue& value : values) {
    auto result = written.find(value.name);
    if (result != written.end() && DtmLib::OutcomeOf(result->second.status) != DtmLib::ItemOutcome::kAsFound)
      check.push_back(value.name);
  }
  std::map<std::wstring, ReadValue> read;
  if (!check.empty() && !ReadWithUnits(session.Connection(), texts, check, &read, &error)) {
    err << "dtmframe: " << error << "\n";
    return session.Finish(kFailed);
  }

  // The DTM's own settings: set in the DTM, then kept with the project (a
  // setting the DTM takes but the project does not keep is not written). As
  // for an upload, the communication is released first, so that the data set
  // saved holds everything the DTM's worker wrote into it.
  std::map<std::wstring, std::string> settingFailures;  // by name: why it was not kept
  std::set<std::wstring> settingNames;
  for (const WriteValue& setting : settings) settingNames.insert(setting.name);
  if (!settings.empty()) {
    std::string why;
    if (!values.empty() && !session.Connection().Release(&why)) {
      err << "dtmframe: " << why << "\n";
      for (const WriteValue& setting : settings)
        settingFailures[setting.name] = "the communication with the device was not released";
    } else {
      bool taken = false;
      for (const WriteValue& setting : settings) {
        if (WriteInstanceSetting(dtm.get(), setting.name, setting.value)) {
          taken = true;
        } else {
          settingFailures[setting.name] = "the DTM did not take the value";
        }
      }
      Frame& frame = session.GetFrame();
      if (taken && !frame.ProjectPath()) why = "the project has no file";
      if (taken && (!frame.ProjectPath() || !frame.SaveProject(*frame.ProjectPath(), &why))) {
        for (const WriteValue& setting : settings) settingFailures.try_emplace(setting.name, why);
      }
    }
  }

  // The lines first: the header says how many of the items the device holds
  // as chosen. Every item is told by what the device holds: the value
  // chosen (as read back), the value found (refused, not sent or put back,
  // with why), or neither ("left changed", with what it holds).
  std::ostringstream lines;
  std::size_t asChosen = 0;
  std::vector<std::wstring> asFound;      // not written: the device holds them as found
  std::vector<std::wstring> leftChanged;  // neither as found nor as chosen
  std::vector<std::wstring> unread;       // written, but not read back
  for (const auto& [name, text] : assignments) {
    if (settingNames.count(name) != 0) {
      if (auto failure = settingFailures.find(name); failure != settingFailures.end()) {
        lines << "  " << N(name) << ": not written, " << failure->second << "\n";
        asFound.push_back(name);
        continue;
      }
      ++asChosen;
      if (!PrintSetting(lines, texts, dtm.get(), name, "written, but not read back")) unread.push_back(name);
      continue;
    }
    auto result = written.find(name);
    if (result == written.end()) {
      // Nothing tells what became of it.
      lines << "  " << N(name) << ": " << N(DtmLib::OutcomeWord(Status::kGeneralFailure))
            << ": the DTM did not answer for it\n";
      leftChanged.push_back(name);
      continue;
    }
    const WriteResult& outcome = result->second;
    switch (DtmLib::OutcomeOf(outcome.status)) {
      case DtmLib::ItemOutcome::kAsChosen:
        // Written: the value it reads back, or why that read failed; with
        // what the DTM had to say of it (a block taken Out of Service for it).
        ++asChosen;
        if (!PrintValue(lines, texts, name, read, "written, but not read back")) unread.push_back(name);
        if (!outcome.message.empty()) lines << "    (" << N(outcome.message) << ")\n";
        break;
      case DtmLib::ItemOutcome::kAsFound:
        lines << "  " << N(name) << ": " << OutcomeLine(outcome) << "\n";
        for (const std::wstring& line : DeviceRefusalDescription(dtm.get(), outcome.status))
          lines << "    " << N(line) << "\n";
        asFound.push_back(name);
        break;
      case DtmLib::ItemOutcome::kLeftChanged: {
        // The rest of the change not as chosen, this value not put back: it
        // counts as written where the device holds the value chosen.
        lines << "  " << N(name) << ": " << OutcomeLine(outcome) << "\n";
        const std::wstring& item = name;
        auto chosen = std::find_if(values.begin(), values.end(), [&item](const WriteValue& v) { return v.name == item; });
        if (PrintHeld(lines, texts, name, chosen != values.end() ? chosen->value : com::Variant(), read)) {
          ++asChosen;
        } else {
          leftChanged.push_back(name);
        }
        break;
      }
    }
  }
  // What the change did to items it was not given (a block it took Out of
  // Service and could not return), named by their block where they are one's
  // mode.
  for (const auto& [name, result] : written) {
    const std::wstring& item = name;
    const bool given = std::any_of(assignments.begin(), assignments.end(),
                                   [&item](const auto& assignment) { return assignment.first == item; });
    if (given) continue;
    PrintOther(lines, texts, name);
    const bool left = DtmLib::OutcomeOf(result.status) == DtmLib::ItemOutcome::kLeftChanged;
    lines << ": " << (left ? OutcomeLine(result) : result.message.empty() ? StatusText(result.status) : N(result.message))
          << "\n";
    if (left) leftChanged.push_back(name);
  }
  out << "Wrote ";
  if (asChosen != assignments.size()) out << asChosen << " of ";
  out << assignments.size() << " item(s):\n" << lines.str();
  if (!asFound.empty()) ReportFailed(err, "not written", asFound);
  if (!leftChanged.empty()) ReportFailed(err, "left neither as found nor as chosen", leftChanged);
  if (!unread.empty()) ReportFailed(err, "written, but not read back", unread);
  if (!asFound.empty() || !leftChanged.empty() || !unread.empty()) return session.Finish(kFailed);
  return session.Finish(kOk);
}

}  // namespace frame::cmd
