// The verdict on a value, swept field by field: for every field the offline
// parameterization lets a user edit, a table of values made from its item's
// type and checks (each bound and one past it, -1 for an unsigned item, a
// fraction for a whole number, a huge number, the empty text, a number with
// a "+" or a blank, a Float close to 0 and one too close to 0 for a float, a
// date its month lacks, impossible dates, and a value that breaks each rule
// between the item and another) gets the same verdict from the offline
// Apply, `write` online and the download of that one change, every refusal
// says why, and a value taken is kept as the device holds it (never a Float
// as 0).
//
// Two sizes: CI sweeps one field of each kind (a number of each type, a
// text, a date, a check box, a list, a list that follows another item and
// each kind of list others follow); with DTM_FULL_VALUE_SWEEP set, every
// editable field and every value through every path.
//
// How the test chooses what it runs (one upload, one device):
// - the fields: one survey of every page of the offline parameterization
//   after an upload from a new simulated transmitter; each item once (the
//   first page that lets it be edited).
// - the offline verdict of every value: the DTM's value check as the
//   offline Apply asks it (IGenericDtm::Validate, the DTM working on the
//   project without the device), in process; and the offline Apply itself:
//   refused values first (CI: one of each distinct reason, with a taken
//   value beside each), each page's refusal shown where the value was typed
//   and nothing of that page's change applied; then taken values (CI: one
//   number of each type), each kept in the data set as the device would
//   hold it.
// - the verdict of `write`: its own check (frame::cmd::WriteRefusal) with
//   the DTM online, in process, for every value; and every value it takes
//   is written to the device in rounds (one value of a group of related
//   items a round, the device as new before each, the blocks out of
//   service first for every item but a mode, which is written with the
//   blocks as they are), which must take it.
// - the download verdict: downloads of the project with the data set
//   changed, each holding at most one value of a group of related items:
//   refused values (CI: one of each distinct reason), then taken ones (CI:
//   the first of every item); the download names exactly the refused ones
//   as not written, and after a download of taken values compare finds the
//   device equal to the project.
// A list offers its entries only: up to four of them are tried.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frame/core/CommandSupport.h"
#include "frame/core/ItemTexts.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/ItemValueCompare.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "CoreLib/DtmLib/ValueRules.h"
#include "interfaces/GenericDtm.h"
#include "tests/frame/offline/OfflineSurvey.h"
#include "tests/frame/offline/StoredDataSet.h"

namespace {

// The full sweep (every editable field, every value through every path) runs
// when DTM_FULL_VALUE_SWEEP is set; CI runs one field of each kind.
const bool kFullSweep = std::getenv("DTM_FULL_VALUE_SWEEP") != nullptr;

using frame_test::CommandResult;
using frame_test::Contains;
using frame_test::RunCommand;
using namespace offline_survey;
namespace fs = std::filesystem;

// ---- the values tried ---------------------------------------------------------

struct Trial {
  std::wstring page;
  std::wstring item;
  Kind kind = Kind::Other;
  std::wstring text;  // as typed (a list: the entry as it shows it)
  std::wstring code;  // what the field holds (a list: the entry's code)
  // The verdicts: empty when taken, else why refused.
  std::optional<std::wstring> offline;
  std::optional<std::wstring> write;
  std::optional<bool> deviceTook;  // for values `write` takes
  std::optional<bool> downloadTook;
};

std::wstring Text(double number) {
  std::ostringstream out;
  out.precision(9);
  out << number;
  return platform::Widen(out.str());
}

bool IsWholeType(const std::wstring& type) {
  static const std::set<std::wstring> kWhole = {L"UInt8",  L"UInt16",     L"UInt32",      L"Int16",
                                                L"Int32",  L"Byte",       L"Bool",        L"Duration",
                                                L"BitString8", L"BitString16", L"BitString32"};
  return kWhole.contains(type);
}

struct TypeBounds {
  double min;
  double max;
};
std::optional<TypeBounds> WholeTypeBounds(const std::wstring& type) {
  static const std::map<std::wstring, TypeBounds> kBounds = {
      {L"UInt8", {0, 255}},          {L"Byte", {0, 255}},           {L"UInt16", {0, 65535}},
      {L"UInt32", {0, 4294967295.0}}, {L"Int16", {-32768, 32767}},  {L"Int32", {-2147483648.0, 2147483647.0}},
      {L"Duration", {0, 65535}},     {L"BitString8", {0, 255}},     {L"BitString16", {0, 65535}},
      {L"BitString32", {0, 4294967295.0}}, {L"Bool", {-1, 1}}};
  auto found = kBounds.find(type);
  return found != kBounds.end() ? std::optional<TypeBounds>(found->second) : std::nullopt;
}

// The values tried for a field: from its item's type and checks, and from the
// values the other items it is checked against hold now (`shown`).
std::vector<std::wstring> ValuesFor(const Field& field, const ItemFacts& facts,
                                    const std::map<std::wstring, std::wstring>& shown) {
  std::vector<std::wstring> values;
  auto add = [&values](const std::wstring& value) {
    if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
  };
  if (field.kind == Kind::Check) {
    add(L"0");
    add(L"1");
    return values;
  }
  if (field.kind == Kind::List) {
    // Up to four of the entries it offers, spread over the list.
    const std::size_t count = std::min<std::size_t>(4, field.entries.size());
    for (std::size_t i = 0; i < count; ++i) add(field.entries[i * field.entries.size() / count]);
    return values;
  }
  if (facts.type == L"String") {
    const long length = facts.maxLength.value_or(32);
    add(L"");
    add(std::wstring(static_cast<std::size_t>(length), L'T'));
    add(std::wstring(static_cast<std::size_t>(length) + 1, L'T'));
    add(L"\u03A9hm");  // a letter the device's code page lacks
    return values;
  }
  if (facts.type == L"Date_Time" || facts.type == L"Time" || facts.type == L"Time_Value") {
    for (const wchar_t* date : {L"04/16/2025 11:20:00", L"02/30/2024 10:00:00", L"12/32/2024 10:00:00",
                                L"13/45/2025 99:00:00", L"banana", L"0/0/0 0:0:0", L"", L"1/1/2099 0:0:0"})
      add(date);
    return values;
  }
  const bool whole = IsWholeType(facts.type);
  // The validator's limits, unless they are the whole float range (then the
  // item's only limits are the other items'), within the type's.
  bool hasLow = facts.min.has_value() && *facts.min > -3e38;
  bool hasHigh = facts.max.has_value() && *facts.max < 3e38;
  double low = hasLow ? *facts.min : 0, high = hasHigh ? *facts.max : 0;
  if (const std::optional<TypeBounds> bounds = WholeTypeBounds(facts.type)) {
    low = hasLow ? std::max(low, bounds->min) : bounds->min;
    high = hasHigh ? std::min(high, bounds->max) : bounds->max;
    hasLow = hasHigh = true;
  }
  if (hasLow) {
    add(Text(low));
    add(Text(low - 1));
  }
  if (hasHigh) {
    add(Text(high));
    add(Text(high + 1));
  }
  add(L"-1");
  add(whole ? Text(std::floor(hasLow ? low : 0) + 2.5) : L"0.5");
  add(whole ? L"99999999999" : L"1e39");
  add(L"1e9");
  add(L"");
  // A number written with a "+" or a blank, which a page's field does not
  // take; and for a Float, one close to 0 that a float holds as itself, one
  // it holds as another number only, and one it would hold as 0.
  add(L"+5");
  add(L" 5");
  if (facts.type == L"Float") {
    add(L"3e-21");
    add(L"1.23456e-16");
    add(L"-2.5e-30");
    add(L"1e-50");
  }
  // Each rule between this item and another: the other's value itself, and
  // one past it the wrong way.
  for (const auto& [other, upper] : {std::pair{facts.maxItem, true}, std::pair{facts.minItem, false}}) {
    if (other.empty()) continue;
    auto held = shown.find(other);
    if (held == shown.end()) continue;
    try {
      const double limit = std::stod(held->second);
      add(Text(limit));
      add(Text(upper ? limit + 1 : limit - 1));
    } catch (...) {
    }
  }
  return values;
}

// Items whose values are checked against each other share a group: a block's
// target and permitted modes (and their bits), the two ends of a scale or a
// trend, a limit and the item it is taken from. At most one item of a group
// changes at a time, so that a verdict is on that one change.
class Groups {
 public:
  explicit Groups(const DataFolder& folder) {
    for (const auto& [name, facts] : folder.items) {
      for (const std::wstring& other : {facts.maxItem, facts.minItem})
        if (!other.empty()) Join(name, other);
      // A choice and the items its list follows (a block type's parameters).
      for (const std::wstring& other : facts.followed)
        if (other != name) Join(name, other);
    }
  }
  std::wstring Of(const std::wstring& item) {
    const std::size_t mode = item.find(L"_mode_blk_");
    if (mode != std::wstring::npos) return item.substr(0, mode) + L"_mode_blk";
    std::wstring root = item;
    while (parent_.contains(root) && parent_[root] != root) root = parent_[root];
    return root;
  }

 private:
  void Join(const std::wstring& a, const std::wstring& b) {
    const std::wstring ra = Of(a), rb = Of(b);
    if (ra != rb) parent_[ra] = rb;
    parent_.try_emplace(rb, rb);
  }
  std::map<std::wstring, std::wstring> parent_;
};

// A reason with its particulars (the value quoted or written out, numbers)
// taken out: two values refused for the same rule give the same kind.
std::wstring KindOf(const std::wstring& reason) {
  std::wstring kind = std::regex_replace(reason, std::wregex(L"\"[^\"]*\""), L"\"\"");
  kind = std::regex_replace(kind, std::wregex(L"'[^']*'"), L"''");
  kind = std::regex_replace(kind, std::wregex(L"[-+]?[0-9][0-9.eE+]*"), L"#");
  return kind;
}

using stored_data_set::LeftAsTheDeviceHolds;
using stored_data_set::NotWritten;
using stored_data_set::SetStoredValues;
using stored_data_set::StoredValues;

// The data set item and text a field's value becomes there: the item itself,
// or, for a bit, its parameter with the bit set or cleared.
std::optional<std::pair<std::wstring, std::wstring>> StoredForm(const Trial& trial, const ItemFacts& facts,
                                                                const std::map<std::wstring, std::wstring>& stored) {
  if (facts.storage == trial.item) return std::pair{trial.item, trial.code};
  auto held = stored.find(facts.storage);
  if (held == stored.end() || facts.bit < 0) return std::nullopt;
  long long whole = 0;
  try {
    whole = std::stoll(held->second);
  } catch (...) {
    return std::nullopt;
  }
  const long long mask = 1LL << facts.bit;
  whole = trial.code == L"1" ? (whole | mask) : (whole & ~mask);
  return std::pair{facts.storage, std::to_wstring(whole)};
}

class ValueVerdictSweepTest : public OfflineSurveyTest {
 protected:
  void SetUp() override {
    OfflineSurveyTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // A project kept as a property bag, whose data set the test can change.
    project_ = (folder_ / "bag.dtmproj").string();
    const CommandResult created = RunCommand({"new", project_, "--tag", "TT-101", "--persistence", "bag"});
    ASSERT_EQ(created.code, 0) << created.out << created.err;
  }

  // A copy of the project (and its device's state) to change.
  std::string CopyOfProject(const std::string& name) {
    const fs::path copy = folder_ / name;
    fs::copy_file(project_, copy, fs::copy_options::overwrite_existing);
    const fs::path state = frame::cmd::SimulatorStatePath(project_);
    if (fs::exists(state)) fs::copy_file(state, frame::cmd::SimulatorStatePath(copy), fs::copy_options::overwrite_existing);
    return copy.string();
  }
};

TEST_F(ValueVerdictSweepTest, TheOfflineApplyWriteAndDownloadGiveEveryValueTheSameVerdict) {
  const DataFolder folder = DataFolder::Load();
  // The fields a user can edit offline, each item once.
  const std::vector<Field> fields = UploadAndSurvey(folder);
  ASSERT_FALSE(fields.empty());
  std::map<std::wstring, std::wstring> shown;  // what each field shows now
  for (const Field& field : fields) shown.try_emplace(field.item, field.value);
  std::vector<Field> editable;
  std::set<std::wstring> seen;
  for (const Field& field : fields)
    if (field.editable && field.kind != Kind::Other && seen.insert(field.item).second) editable.push_back(field);
  if (!kFullSweep) {
    // One field of each kind: a number of each type, a text, a date, a check
    // box, a list, a list that follows another item, and each list others
    // follow (a sensor type, a block type).
    std::set<std::wstring> selectors;
    for (const auto& [name, facts] : folder.items) selectors.insert(facts.followed.begin(), facts.followed.end());
    std::set<std::wstring> kinds;
    std::vector<Field> sample;
    for (const Field& field : editable) {
      const ItemFacts& facts = folder.items.at(field.item);
      std::wstring kind = field.kind == Kind::Check ? L"check" : facts.type;
      if (field.kind == Kind::List) {
        kind = L"list";
        if (!facts.followed.empty()) kind += L" following";
        if (selectors.contains(field.item)) kind += L" followed " + (facts.codes.empty() ? L"" : facts.codes.front());
      }
      if (kinds.insert(kind).second) sample.push_back(field);
    }
    editable = std::move(sample);
  }
  ASSERT_FALSE(editable.empty());

  std::vector<Trial> trials;
  for (const Field& field : editable) {
    const ItemFacts& facts = folder.items.at(field.item);
    for (const std::wstring& text : ValuesFor(field, facts, shown))
      trials.push_back(Trial{field.page, field.item, field.kind, text, text, {}, {}, {}, {}});
  }

  // The DTM on the project: first without the device (the offline verdict),
  // then online (the verdict of `write`, and the device's for what it takes).
  frame::cmd::Arguments arguments;
  std::ostringstream out, err;
  ASSERT_TRUE(frame::cmd::Parse({project_}, {frame::cmd::kOnlineOptions, frame::cmd::kOnlineFlags, 1}, &arguments,
                                err))
      << err.str();
  {
    frame::cmd::OnlineSession session(arguments, out, err);
    ASSERT_TRUE(session.Open(project_, frame::cmd::OnlineSession::DeviceSetUp::kOnConnect)) << err.str();
    frame::ItemTexts texts(session.Instance());
    const com::ComPtr<IGenericDtm> dtm = session.Instance().As<IGenericDtm>();
    ASSERT_TRUE(dtm);
    for (Trial& trial : trials) {
      // What the field holds when the user picks or types the value.
      if (const frame::ItemInfo* info = texts.Describe(trial.item); trial.kind == Kind::List && info != nullptr)
        trial.code = texts.CodeOfLabel(*info, trial.text).value_or(trial.text);
      com::Variant value = com::Variant::Str(trial.code);
      com::Bstr reason;
      VARIANT_BOOL ok = VARIANT_TRUE;
      ASSERT_TRUE(SUCCEEDED(dtm->Validate(com::Bstr(trial.item).get(), value.raw(), reason.Out(), &ok)));
      trial.offline = ok == VARIANT_FALSE ? reason.str() : std::wstring();
    }
    ASSERT_TRUE(session.Connect()) << err.str();
    for (Trial& trial : trials) {
      com::Variant sent;
      trial.write = platform::Widen(frame::cmd::WriteRefusal(texts, dtm.get(), trial.item, trial.text, &sent));
    }

    // What `write` takes, written: a round holds one value of a group, the
    // device as new before it.
    Groups groups(folder);
    std::map<std::wstring, std::vector<Trial*>> byGroup;
    for (Trial& trial : trials)
      if (trial.write->empty()) byGroup[groups.Of(trial.item)].push_back(&trial);
    std::vector<std::wstring> blocks;
    for (const frame::sim::BlockSpec& block : session.Transmitter().Table().Blocks()) blocks.push_back(block.prefix);
    // A block takes its target mode at once: the items written out of
    // service find it there.
    session.Transmitter().SetModeDelay({});
    for (std::size_t round = 0;; ++round) {
      std::vector<Trial*> modes, others;
      for (auto& [group, members] : byGroup) {
        if (round >= members.size()) continue;
        (members[round]->item.find(L"_mode_blk_") != std::wstring::npos ? modes : others).push_back(members[round]);
      }
      if (modes.empty() && others.empty()) break;
      for (const bool outOfService : {false, true}) {
        std::vector<Trial*>& batch = outOfService ? others : modes;
        if (batch.empty()) continue;
        session.Transmitter().Reset();
        std::vector<frame::WriteValue> values;
        std::vector<frame::WriteResult> results;
        std::string error;
        for (const std::wstring& block : blocks) {
          // The DTM reads the device as it is now.
          com::Variant expire = com::Variant::I4(888);
          VARIANT_BOOL done = VARIANT_FALSE;
          dtm->SetApplicationData(com::Bstr(block).get(), expire.raw(), &done);
          if (outOfService) values.push_back({block + L"_mode_blk_target", com::Variant::Str(L"128")});
        }
        if (!values.empty()) {
          ASSERT_TRUE(session.Connection().WriteItems(values, &results, &error)) << error;
        }
        values.clear();
        for (const Trial* trial : batch) {
          com::Variant sent;
          frame::cmd::WriteRefusal(texts, dtm.get(), trial->item, trial->text, &sent);
          values.push_back({trial->item, sent});
        }
        results.clear();
        ASSERT_TRUE(session.Connection().WriteItems(values, &results, &error)) << error;
        for (Trial* trial : batch) {
          const auto result = std::find_if(results.begin(), results.end(),
                                           [&](const frame::WriteResult& r) { return r.name == trial->item; });
          trial->deviceTook = result != results.end() && DtmLib::IsWrittenStatus(result->status);
        }
      }
    }
    session.Transmitter().Reset();
    ASSERT_EQ(session.Finish(frame::cmd::kOk), frame::cmd::kOk) << err.str();
  }

  // The offline verdict and the verdict of `write` agree, with the same words.
  std::map<std::wstring, std::vector<Trial*>> byKind;  // refused, by the kind of its reason
  int refused = 0, taken = 0, listValues = 0;
  for (Trial& trial : trials) {
    SCOPED_TRACE(platform::Narrow(trial.page + L"/" + trial.item + L" = \"" + trial.text + L"\""));
    EXPECT_EQ(platform::Narrow(*trial.offline), platform::Narrow(*trial.write));
    if (trial.kind == Kind::List) ++listValues;
    if (trial.offline->empty()) {
      ++taken;
      EXPECT_EQ(trial.deviceTook, std::optional<bool>(true)) << "write takes it, the device does not";
    } else {
      ++refused;
      byKind[KindOf(*trial.offline)].push_back(&trial);
    }
  }

  // The offline Apply itself: page by page, typed, applied; each refusal is
  // shown where the value was typed, with the reason the check gave, and a
  // taken number is kept as the device would hold it (a Float as its float,
  // however close to 0; a whole number as the number). The sweep in CI
  // applies one value of each kind of refusal with a taken value beside it;
  // the full sweep applies every value that can be typed, in rounds.
  const auto typeable = [&folder](const Trial& trial) {
    if (trial.kind == Kind::Check) return true;
    if (trial.kind != Kind::Text) return false;
    // What a number field's keys take (digits, a sign, a point; a Float's
    // exponent), and letters where the item is a text or a date.
    const std::wstring& type = folder.items.at(trial.item).type;
    const bool letters = type == L"String" || type == L"Date_Time";
    const bool exponent = type == L"Float";
    return std::all_of(trial.text.begin(), trial.text.end(), [letters, exponent](wchar_t c) {
      return (c >= L'0' && c <= L'9') || c == L'.' || c == L'-' || (exponent && (c == L'e' || c == L'E')) ||
             (letters && ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'/' || c == L':' ||
                          c == L' '));
    });
  };
  // The text the data set keeps of a taken number typed into its field, or
  // nothing for another kind of value.
  const auto keptText = [&folder](const Trial& trial) -> std::optional<std::wstring> {
    const ItemFacts& facts = folder.items.at(trial.item);
    if (trial.kind != Kind::Text || facts.storage != trial.item) return std::nullopt;
    if (facts.type == L"Float") {
      com::Variant text = com::Variant::Str(trial.code);
      com::Variant number;
      if (FAILED(DtmLib::VariantChangeTypeFloat(text.get(), number.get()))) return std::nullopt;
      return DtmLib::StoredFloatText(number.raw().fltVal);
    }
    if (IsWholeType(facts.type) && facts.type != L"Bool") {
      try {
        return std::to_wstring(std::stoll(trial.code));
      } catch (...) {
        return std::nullopt;
      }
    }
    return std::nullopt;
  };
  // A page's Apply is one change, judged by the state it leaves: its values
  // are of different groups of related items, so that each keeps the
  // verdict it has alone (changes of related values are tested by the
  // page tests and the change sweep).
  // An empty number refuses its Apply before the change is judged (it stays
  // edited, and the change it belongs to is not checked): it is the only
  // refusal of its page's Apply, so that every other refusal is shown.
  Groups applyGroups(folder);
  // Two batches: refused values (with a taken one beside each, which its
  // page's refusal holds back), then taken values alone, each kept as the
  // device would hold it.
  std::vector<const Trial*> refusedBatch, takenBatch;
  if (kFullSweep) {
    for (const Trial& trial : trials) {
      if (typeable(trial)) (trial.offline->empty() ? takenBatch : refusedBatch).push_back(&trial);
    }
  } else {
    // One value of each kind of refusal, and a taken value beside it.
    std::set<std::wstring> chosenItems;
    for (const auto& [kind, members] : byKind) {
      for (const Trial* trial : members) {
        if (!typeable(*trial) || chosenItems.contains(trial->item)) continue;
        refusedBatch.push_back(trial);
        chosenItems.insert(trial->item);
        const auto takenBeside = std::find_if(trials.begin(), trials.end(), [&](const Trial& other) {
          return other.page == trial->page && !chosenItems.contains(other.item) && other.offline->empty() &&
                 typeable(other) && applyGroups.Of(other.item) != applyGroups.Of(trial->item);
        });
        if (takenBeside != trials.end()) {
          refusedBatch.push_back(&*takenBeside);
          chosenItems.insert(takenBeside->item);
        }
        break;
      }
    }
    // A taken value of every type of number, and of a Float written with an
    // exponent.
    std::set<std::wstring> keptKinds;
    for (const Trial& trial : trials) {
      if (!trial.offline->empty() || !typeable(trial) || !keptText(trial)) continue;
      const bool exponent = trial.text.find_first_of(L"eE") != std::wstring::npos;
      if (keptKinds.insert(folder.items.at(trial.item).type + (exponent ? L" e" : L"")).second)
        takenBatch.push_back(&trial);
    }
  }
  int appliedRefusals = 0, appliedTaken = 0, applyRounds = 0;
  const std::map<std::wstring, std::wstring> uploaded = StoredValues(project_);
  for (std::vector<const Trial*> toApply : {refusedBatch, takenBatch}) {
  while (!toApply.empty()) {
    std::map<std::wstring, std::vector<const Trial*>> applied;  // by page
    std::set<std::wstring> appliedItems;
    std::map<std::wstring, std::set<std::wstring>> groupsOnPage;
    std::map<std::wstring, std::pair<bool, bool>> refusalsOnPage;  // an empty one, another one
    std::vector<const Trial*> later;
    for (const Trial* trial : toApply) {
      bool free = !appliedItems.contains(trial->item) &&
                  !groupsOnPage[trial->page].contains(applyGroups.Of(trial->item));
      if (free && !trial->offline->empty()) {
        const auto [empty, other] = refusalsOnPage[trial->page];
        free = trial->text.empty() ? !empty && !other : !empty;
      }
      if (!free) {
        later.push_back(trial);
        continue;
      }
      appliedItems.insert(trial->item);
      groupsOnPage[trial->page].insert(applyGroups.Of(trial->item));
      if (!trial->offline->empty())
        (trial->text.empty() ? refusalsOnPage[trial->page].first : refusalsOnPage[trial->page].second) = true;
      applied[trial->page].push_back(trial);
    }
    toApply = later;
    std::vector<std::string> steps;
    for (const auto& [page, members] : applied) {
      steps.insert(steps.end(), {"--nav", platform::Narrow(page)});
      for (const Trial* trial : members)
        steps.insert(steps.end(), {"--set", platform::Narrow(trial->item + L"=" + trial->text)});
      steps.insert(steps.end(), {"--press", "Apply"});
    }
    // A refused value stays in its field: leaving its page (and the window
    // at the end) the user does not apply it.
    for (std::size_t i = 0; i <= applied.size(); ++i) steps.insert(steps.end(), {"--answer", "not applied=buttonNo"});
    const std::string applyProject = CopyOfProject("apply" + std::to_string(++applyRounds) + ".dtmproj");
    const CommandResult apply = Open(steps, applyProject);
    EXPECT_EQ(apply.code, 0) << apply.out << apply.err;
    // Each page's Apply is one change: a value refused there refuses it
    // whole (one box names every refused value; nothing of the change is
    // applied). An empty field is refused before the change is checked, with
    // the page's own words, and stays edited: nothing of its Apply is
    // applied either.
    std::size_t boxes = 0;
    const std::map<std::wstring, std::wstring> afterApply = StoredValues(applyProject);
    for (const auto& [page, members] : applied) {
      bool changeRefused = false;
      for (const Trial* trial : members) {
        if (trial->offline->empty()) continue;
        ++appliedRefusals;
        changeRefused = true;
        if (trial->text.empty()) {
          EXPECT_TRUE(Contains(apply.out, "Dialog \"Warning\": An empty value is not allowed for "))
              << platform::Narrow(trial->item) << "\n" << apply.out;
          continue;
        }
        EXPECT_TRUE(Contains(apply.out, platform::Narrow(*trial->offline) + "\n"))
            << platform::Narrow(trial->item + L" = " + trial->text + L": " + *trial->offline) << "\n" << apply.out;
      }
      if (changeRefused) ++boxes;
      for (const Trial* trial : members) {
        const std::wstring& storage = folder.items.at(trial->item).storage;
        SCOPED_TRACE(platform::Narrow(trial->item + L" = \"" + trial->text + L"\""));
        if (changeRefused) {
          EXPECT_EQ(afterApply.at(storage), uploaded.at(storage)) << "applied with a refused value of its page";
          continue;
        }
        ++appliedTaken;
        if (const std::optional<std::wstring> kept = keptText(*trial)) {
          EXPECT_EQ(platform::Narrow(afterApply.at(storage)), platform::Narrow(*kept))
              << "not kept as the device would hold it";
        }
      }
    }
    const auto warnings = [&apply] {
      std::size_t count = 0;
      for (std::size_t at = apply.out.find("Dialog \"Warning\""); at != std::string::npos;
           at = apply.out.find("Dialog \"Warning\"", at + 1))
        ++count;
      return count;
    }();
    EXPECT_EQ(warnings, boxes) << apply.out;
    EXPECT_FALSE(Contains(apply.out, "Write Error")) << apply.out;
  }
  }

  // The download: data sets that hold a value of each kind of refusal (the
  // full sweep: every refused value), then data sets that hold the first
  // value taken of each item (the full sweep: every taken value), one item
  // of a group each. After a download of taken values only, compare reads
  // the device back and finds it equal: it holds each value as the project
  // keeps it.
  const std::map<std::wstring, std::wstring> stored = StoredValues(project_);  // the data set as uploaded
  // Whether the value is the one the data set holds as uploaded (which the
  // device holds, and a download leaves as it is), as the DTM compares them.
  const auto holdsAlready = [&](const Trial& trial) {
    const ItemFacts& facts = folder.items.at(trial.item);
    const std::wstring& held = stored.at(facts.storage);
    if (facts.storage != trial.item) return trial.code == held;
    const DtmLib::DataItemType type = DtmLib::DataItemTypeFromName(facts.type);
    return DtmLib::CompareText(DtmLib::ItemValue(trial.item, com::Variant::Str(trial.code).raw()), type) ==
           DtmLib::CompareText(DtmLib::ItemValue(trial.item, com::Variant::Str(held).raw()), type);
  };
  std::vector<Trial*> refusedDownloads, takenDownloads;
  for (auto& [kind, members] : byKind) {
    for (Trial* trial : members) {
      if (folder.download.contains(folder.items.at(trial->item).storage) && !holdsAlready(*trial)) {
        refusedDownloads.push_back(trial);
        if (!kFullSweep) break;
      }
    }
  }
  std::set<std::wstring> firstTaken;
  for (Trial& trial : trials)
    if (trial.offline->empty() && !holdsAlready(trial) && trial.code != shown[trial.item] &&
        (kFullSweep || firstTaken.insert(trial.item).second))
      takenDownloads.push_back(&trial);
  Groups groups(folder);
  int downloads = 0, compares = 0;
  for (std::vector<Trial*> toDownload : {refusedDownloads, takenDownloads}) {
  while (!toDownload.empty()) {
    std::map<std::wstring, std::wstring> changes;
    std::set<std::wstring> groupsUsed;
    std::vector<Trial*> carried, later;
    for (Trial* trial : toDownload) {
      const ItemFacts& facts = folder.items.at(trial->item);
      const auto form = StoredForm(*trial, facts, stored);
      if (!form) continue;  // a bit whose place the test does not know
      if (!groupsUsed.insert(groups.Of(trial->item)).second || changes.contains(form->first)) {
        later.push_back(trial);
        continue;
      }
      changes[form->first] = form->second;
      carried.push_back(trial);
    }
    if (carried.empty()) break;
    const std::string copy = CopyOfProject("download" + std::to_string(++downloads) + ".dtmproj");
    std::string error;
    ASSERT_TRUE(SetStoredValues(copy, changes, &error)) << error;
    const CommandResult download = RunCommand({"download", copy, "--sim-reset"});
    const std::set<std::wstring> notWritten = NotWritten(download.out);
    // A value changed in the data set is the project's: the download writes
    // it even where the device otherwise keeps its own (a sensor's trim and
    // its record), or names it as not written.
    const std::set<std::wstring> left = LeftAsTheDeviceHolds(download.out);
    bool allTaken = true;
    for (Trial* trial : carried) {
      const std::wstring& storage = folder.items.at(trial->item).storage;
      trial->downloadTook = !notWritten.contains(storage) && !left.contains(storage);
      allTaken = allTaken && *trial->downloadTook;
      SCOPED_TRACE(platform::Narrow(trial->item + L" = \"" + trial->text + L"\""));
      EXPECT_EQ(*trial->downloadTook, trial->offline->empty())
          << (trial->offline->empty() ? "taken offline, not written by the download"
                                      : "refused offline (" + platform::Narrow(*trial->offline) +
                                            "), written by the download")
          << "\n" << download.out;
      EXPECT_FALSE(left.contains(storage)) << "changed in the project, left as the device holds it\n" << download.out;
    }
    // Nothing else was refused but the items a refused value is checked
    // against (the download checks them against the data set that holds it):
    // every other item is written as uploaded.
    for (const std::wstring& name : notWritten) {
      const bool carriedRefusal = std::any_of(carried.begin(), carried.end(), [&](const Trial* trial) {
        if (trial->offline->empty()) return false;
        return folder.items.at(trial->item).storage == name || groups.Of(trial->item) == groups.Of(name);
      });
      EXPECT_TRUE(carriedRefusal) << platform::Narrow(name) << " was not written\n" << download.out;
    }
    if (allTaken && download.code == 0) {
      ++compares;
      const CommandResult compare = RunCommand({"compare", copy});
      EXPECT_TRUE(Contains(compare.out, "Compare: equal\n")) << compare.out << compare.err;
    }
    toDownload = later;
  }
  EXPECT_TRUE(toDownload.empty());
  }

  int downloaded = 0, downloadRefused = 0;
  for (const Trial& trial : trials) {
    if (!trial.downloadTook) continue;
    ++downloaded;
    if (!*trial.downloadTook) ++downloadRefused;
  }
  std::cout << "[ verdicts ] " << editable.size() << " editable fields, " << trials.size() << " values tried ("
            << listValues << " list entries): " << refused << " refused and " << taken
            << " taken alike offline and by write (" << byKind.size() << " kinds of refusal); the device took all "
            << taken << " that write took; the offline Apply in " << applyRounds << " rounds showed each of "
            << appliedRefusals << " refusals and kept " << appliedTaken << " values taken; " << downloads
            << " downloads of " << downloaded << " values: " << downloadRefused << " refused, "
            << downloaded - downloadRefused << " written, the device found equal after " << compares << "\n";
  for (const auto& [kind, members] : byKind)
    std::cout << "[ verdicts ] refused " << members.size() << "x: " << platform::Narrow(kind) << "\n";
}

}  // namespace
