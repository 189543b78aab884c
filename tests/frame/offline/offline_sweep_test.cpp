// Every field of the offline parameterization, as `dtmframe open` shows it
// after an upload from the simulated transmitter: a field the user can edit
// offline holds an item of the project's data set that the download writes;
// after the upload it shows the device's value; a change applied there is
// what the project then holds, what `compare` finds different, and what the
// device holds after `download` (read back by compare in a new command). The
// pages and their fields are found on the open user interface (its
// navigation tree and the data controls of each page), the items' types,
// lists and limits in the data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/frame/offline/OfflineSurvey.h"
#include "tests/frame/offline/StoredDataSet.h"

namespace {

using frame_test::CommandResult;
using frame_test::Contains;
using frame_test::RunCommand;
using namespace offline_survey;

// The entry each --pick step chose, by item.
std::map<std::wstring, std::wstring> g_picked;

// --pick ITEM: the user picks, in the drop-down of ITEM, an entry other than
// the one it shows, from the entries it offers now (they may follow a field
// changed before it), leaving out the "not used" kinds that would take pages
// away while the sweep walks them. A list that offers no other entry now,
// takes no input or is not shown now (it follows another field changed
// before it on the page) is left as it is.
bool PickOther(const frame::UserStep& step, frame::UserStepContext& context, std::string*) {
  const std::wstring item = platform::Widen(step.value);
  for (HWND hwnd : frame::DescendantWindows(context.window)) {
    IUnknown* unknown = platform::ui::HostedControlUnknown(hwnd);
    if (unknown == nullptr || !IsWindowVisible(hwnd)) continue;
    auto control = com::ComPtr<IUnknown>(unknown).As<IDtmControl>();
    com::Bstr name;
    if (!control || FAILED(control->get_Name(name.Out())) || name.str() != item) continue;
    HWND input = ConstituentOf(hwnd, L"CtlDropDown");
    auto* list = input != nullptr ? static_cast<controls::DropDownField*>(platform::ui::WindowObject(input)) : nullptr;
    if (list == nullptr) break;
    if (!IsWindowEnabled(input)) return true;
    for (int i = 0; i < list->ListCount(); ++i) {
      if (i == list->ListIndex() || IsNotUsedKind(list->List(i))) continue;
      controls::FocusOn(input);
      list->ShowDropDown(true);
      list->PickItem(i);
      context.settle();
      g_picked[item] = list->List(i);
      return true;
    }
    return true;
  }
  return true;
}

class OfflineSweepTest : public offline_survey::OfflineSurveyTest {
 protected:
  static void SetUpTestSuite() {
    OfflineSurveyTest::SetUpTestSuite();
    frame::AddUserStepOption({"--pick", "ITEM", "picks another entry of the item's drop-down", &PickOther, nullptr});
  }
};

// The same value as the user reads it: the same text, or the same number
// (a field shows its display format, "6.00" for 6).
bool SameValue(const std::wstring& shown, const std::wstring& set) {
  if (TrimmedEnd(shown) == set) return true;
  try {
    std::size_t usedShown = 0, usedSet = 0;
    const double a = std::stod(shown, &usedShown);
    const double b = std::stod(set, &usedSet);
    return usedShown == shown.size() && usedSet == set.size() && std::fabs(a - b) <= 1e-4 * std::max(1.0, std::fabs(b));
  } catch (...) {
    return false;
  }
}

// Why a field is not editable offline, by kind.
std::string WhyNotEditable(const DataFolder& folder, const ItemFacts* facts) {
  if (facts == nullptr) return "no item definition";
  if (facts->access == L"Read") return "the device reports it (read-only item)";
  if (facts->command) return "a command: the device acts on it when it is written, and no download sends one";
  if (!folder.dataSet.contains(facts->storage))
    return "a command, acknowledgement or test value: the project keeps no setting for it";
  if (!folder.download.contains(facts->storage))
    return "the download does not write it (identity, revisions, tags the host system sets, lock)";
  return "shown read-only by its page";
}

// A value for the field other than the one it shows, that the item's type and
// limits take; empty when the test has none to offer.
std::wstring NewValue(const Field& field, const ItemFacts& facts, const std::map<std::wstring, double>& numbers) {
  if (field.kind == Kind::Check) return field.value == L"0" || field.value.empty() ? L"1" : L"0";
  if (field.kind == Kind::List) {
    // Picked when the page is shown (--pick): another entry it offers then.
    return std::any_of(field.entries.begin(), field.entries.end(),
                       [&](const std::wstring& entry) { return entry != field.shown && !IsNotUsedKind(entry); })
               ? L"(picked)"
               : L"";
  }
  if (facts.type == L"String" || facts.type == L"VisibleString" || facts.type == L"OctetString") {
    std::wstring text = L"SWEEP-" + field.item.substr(0, 4);
    if (facts.maxLength && static_cast<long>(text.size()) > *facts.maxLength) text.resize(*facts.maxLength);
    return text;
  }
  if (facts.type == L"Date" || facts.type == L"Time_Value" || facts.type == L"DateTime" || facts.type == L"Date_Time")
    return L"04/16/2025 11:20:00";
  const bool whole = facts.type != L"Float" && facts.type != L"Double";
  double current = 0;
  try {
    current = std::stod(field.value);
  } catch (...) {
    return {};
  }
  double low = facts.min.value_or(-1e30), high = facts.max.value_or(1e30);
  if (auto it = numbers.find(facts.maxItem); !facts.maxItem.empty() && it != numbers.end()) high = std::min(high, it->second);
  if (auto it = numbers.find(facts.minItem); !facts.minItem.empty() && it != numbers.end()) low = std::max(low, it->second);
  // A lower limit moves down, an upper one up, anything else up when it can.
  const bool down = !facts.maxItem.empty() || current + 1 > high;
  const double next = down ? current - 1 : current + 1;
  if (next < low || next > high) return {};
  if (whole) return std::to_wstring(static_cast<long long>(std::llround(next)));
  std::wstring text = std::to_wstring(next);
  while (text.size() > 1 && text.back() == L'0') text.pop_back();
  if (text.back() == L'.') text.pop_back();
  return text;
}

TEST_F(OfflineSweepTest, EveryEditableOfflineFieldReachesTheDeviceAndNoOtherIsEditable) {
  const DataFolder folder = DataFolder::Load();
  const std::vector<Field> before = UploadAndSurvey(folder);
  ASSERT_FALSE(before.empty());

  // Each field: editable only when its item reaches the device, and showing
  // the device's value where the data set holds one.
  std::map<std::string, int> notEditable;
  std::map<std::wstring, std::set<bool>> editableByItem;
  int editable = 0;
  std::set<std::wstring> pagesSeen;
  std::set<std::wstring> itemsSeen;
  std::map<std::wstring, double> numbers;  // the values shown, for limits that are other items
  for (const Field& field : before) {
    pagesSeen.insert(field.page);
    itemsSeen.insert(field.item);
    auto found = folder.items.find(field.item);
    const ItemFacts* facts = found != folder.items.end() ? &found->second : nullptr;
    try {
      numbers[field.item] = std::stod(field.value);
    } catch (...) {
    }
    SCOPED_TRACE(platform::Narrow(field.page + L"/" + field.item));
    if (facts != nullptr && folder.dataSet.contains(facts->storage) && field.kind != Kind::Other) {
      EXPECT_TRUE(field.hasValue) << "shows no value though the data set holds " << platform::Narrow(facts->storage);
    }
    if (field.kind == Kind::Other) continue;  // a label or picture: never an entry
    // A page that applies nothing (a trend or status screen) only shows values.
    if (!field.pageApplies) {
      EXPECT_FALSE(field.editable) << "editable on a page that offers no Apply";
    } else {
      editableByItem[field.item].insert(field.editable);
    }
    if (field.editable) {
      ++editable;
      ASSERT_NE(facts, nullptr);
      EXPECT_TRUE(folder.dataSet.contains(facts->storage)) << "editable, but the data set has no "
                                                           << platform::Narrow(facts->storage);
      EXPECT_TRUE(folder.download.contains(facts->storage)) << "editable, but the download does not write "
                                                            << platform::Narrow(facts->storage);
      EXPECT_FALSE(facts->command) << "editable, but a command, which no download sends";
    } else {
      ++notEditable[WhyNotEditable(folder, facts)];
    }
  }
  for (const auto& [item, states] : editableByItem)
    EXPECT_EQ(states.size(), 1u) << platform::Narrow(item)
                                 << " is editable on one page that applies values and not on another";

  // One change per editable item, applied page by page in one command.
  std::map<std::wstring, std::wstring> changed;  // item -> the value set
  std::vector<std::string> steps;
  std::map<std::wstring, std::vector<std::pair<std::wstring, std::wstring>>> byPage;
  // A block's modes change only as the device takes them, each bit checked on
  // its own: a target mode is added, never taken away (a target names a
  // mode); a permitted mode is taken away only when the target does not hold
  // it after the sweep and it is not Out of Service (always permitted).
  std::set<std::wstring> targetAfter;  // "<block>_<mode>" the target holds after the sweep
  for (const Field& field : before) {
    const std::size_t at = field.item.find(L"_mode_blk_target_");
    if (field.kind != Kind::Check || at == std::wstring::npos || !field.item.ends_with(L"_bit")) continue;
    if (field.editable || (field.value != L"0" && !field.value.empty()))
      targetAfter.insert(field.item.substr(0, at) + L"_" +
                         field.item.substr(at + 17, field.item.size() - at - 17 - 4));
  }
  // The value the sweep sets for a mode bit ("": left as it is); nothing for
  // any other field.
  auto modeBitValue = [&](const Field& field) -> std::optional<std::wstring> {
    if (field.kind != Kind::Check || !field.item.ends_with(L"_bit")) return std::nullopt;
    const bool set = field.value != L"0" && !field.value.empty();
    if (field.item.find(L"_mode_blk_target_") != std::wstring::npos) return set ? L"" : L"1";
    const std::size_t at = field.item.find(L"_mode_blk_permitted_");
    if (at == std::wstring::npos) return std::nullopt;
    const std::wstring mode = field.item.substr(at + 20, field.item.size() - at - 20 - 4);
    if (!set) return L"1";
    return mode == L"oos" || targetAfter.contains(field.item.substr(0, at) + L"_" + mode) ? L"" : L"0";
  };
  std::map<std::wstring, const Field*> pageOf;  // the field of the page each change is set on
  for (const Field& field : before) {
    if (!field.editable || changed.contains(field.item)) continue;
    std::wstring value = NewValue(field, folder.items.at(field.item), numbers);
    if (const std::optional<std::wstring> mode = modeBitValue(field)) value = *mode;
    if (value.empty()) continue;
    changed[field.item] = value;
    pageOf[field.item] = &field;
  }
  // A choice whose list follows another item the sweep changes is picked
  // from the list of the other item's new value, which the page shows as
  // soon as that is set (a block type's parameters, a sensor type's
  // connections): the value it held may be none of its entries any more,
  // and the page's change would then be refused whole.
  for (auto& [item, value] : changed) {
    const std::set<std::wstring>& followed = folder.items.at(item).followed;
    const bool follows = std::any_of(followed.begin(), followed.end(), [&, &item = item](const std::wstring& other) {
      return other != item && changed.contains(other);
    });
    if (follows && pageOf.at(item)->kind == Kind::List) value = L"(picked)";
  }
  for (const Field& field : before) {
    auto value = changed.find(field.item);
    if (value != changed.end() && pageOf.at(field.item) == &field) byPage[field.page].emplace_back(field.item, value->second);
  }
  ASSERT_FALSE(changed.empty());
  for (const std::wstring& page : g_pages) {
    auto found = byPage.find(page);
    if (found == byPage.end()) continue;
    steps.push_back("--nav");
    steps.push_back(platform::Narrow(page));
    for (const auto& [item, value] : found->second) {
      const bool pick = value == L"(picked)";
      steps.push_back(pick ? "--pick" : "--set");
      steps.push_back(platform::Narrow(pick ? item : item + L"=" + value));
    }
    steps.push_back("--press");
    steps.push_back("Apply");
  }
  g_picked.clear();
  const CommandResult applied = Open(steps);
  ASSERT_EQ(applied.code, 0) << applied.out << applied.err;
  for (auto it = changed.begin(); it != changed.end();) {
    if (it->second != L"(picked)") {
      ++it;
    } else if (auto picked = g_picked.find(it->first); picked != g_picked.end()) {
      it->second = picked->second;
      ++it;
    } else {
      it = changed.erase(it);  // its list offered no other entry when its page was shown
    }
  }
  EXPECT_FALSE(Contains(applied.out, "Dialog \"")) << applied.out;

  // The project holds each change (a bit: the other bits of its parameter as
  // they were): every page shows it in a new command.
  const std::vector<Field> after = SurveyAllPages(folder);
  for (const Field& field : after) {
    SCOPED_TRACE(platform::Narrow(field.page + L"/" + field.item));
    const auto old = std::find_if(before.begin(), before.end(), [&](const Field& f) {
      return f.page == field.page && f.item == field.item;
    });
    if (field.kind == Kind::Other) continue;  // a display: shows the item as its page formats it
    if (auto it = changed.find(field.item); it != changed.end()) {
      // A list whose choices follow another field changed after it (a block
      // type's parameters, a sensor type's units) may not offer the entry any
      // more; the read-back below still holds the device to the project.
      // (the list then shows the bare code it holds).
      const bool choicesFollowed =
          field.kind == Kind::List &&
          (std::find(field.entries.begin(), field.entries.end(), it->second) == field.entries.end() ||
           (!field.shown.empty() && field.shown.find_first_not_of(L"0123456789") == std::wstring::npos));
      if (!choicesFollowed) {
        EXPECT_TRUE(SameValue(field.shown, it->second))
            << "shows " << platform::Narrow(field.shown) << " after " << platform::Narrow(it->second) << " was applied";
      }
    } else if (field.kind == Kind::Check) {
      // A block's target is one mode: ticking one of its boxes clears the
      // others, so a target box beside one that was ticked may change.
      const std::wstring::size_type target = field.item.find(L"_mode_blk_target_");
      const bool besideTicked =
          target != std::wstring::npos &&
          std::any_of(changed.begin(), changed.end(), [&](const auto& entry) {
            return entry.first.compare(0, target + 17, field.item, 0, target + 17) == 0;
          });
      if (old != before.end() && !besideTicked) {
        EXPECT_EQ(platform::Narrow(field.value), platform::Narrow(old->value));
      }
    }
  }

  // compare finds the device different; download writes every change (the
  // offline page takes only what the device takes: a calibration point,
  // which the device takes only while its sensor is in a user trim, is
  // shown, not taken) and the device then compares equal; a new upload in a
  // new command shows every change on its page as it was applied.
  const CommandResult differs = RunCommand({"compare", project_});
  EXPECT_NE(differs.code, 0) << differs.out;
  std::set<std::wstring> storage;
  for (const auto& [item, value] : changed) storage.insert(folder.items.at(item).storage);
  bool named = false;
  for (const std::wstring& item : storage) named = named || Contains(differs.err, " in " + platform::Narrow(item) + "\n");
  EXPECT_TRUE(named) << differs.out << differs.err;
  const CommandResult download = RunCommand({"download", project_});
  const std::set<std::wstring> refused = stored_data_set::NotWritten(download.out);
  EXPECT_EQ(download.code, 0) << download.out << download.err;
  EXPECT_TRUE(refused.empty()) << download.out;
  const CommandResult equal = RunCommand({"compare", project_});
  EXPECT_TRUE(Contains(equal.out, "Compare: equal")) << equal.out << equal.err;

  const std::string readBack = (folder_ / "readback.dtmproj").string();
  ASSERT_EQ(RunCommand({"new", readBack, "--tag", "TT-101"}).code, 0);
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    if (entry.path().extension() == ".sim" && entry.path().string().starts_with(project_))
      std::filesystem::copy_file(entry.path(), readBack + entry.path().string().substr(project_.size()));
  }
  const CommandResult uploaded = RunCommand({"upload", readBack});
  ASSERT_EQ(uploaded.code, 0) << uploaded.out << uploaded.err;
  const std::vector<Field> device = SurveyAllPages(folder, readBack);
  int readBackChecked = 0;
  for (const Field& field : after) {
    auto it = changed.find(field.item);
    if (it == changed.end() || refused.contains(folder.items.at(field.item).storage)) continue;
    const auto held = std::find_if(device.begin(), device.end(), [&](const Field& f) {
      return f.page == field.page && f.item == field.item;
    });
    SCOPED_TRACE(platform::Narrow(field.page + L"/" + field.item));
    ASSERT_NE(held, device.end());
    EXPECT_TRUE(SameValue(held->shown, field.shown)) << "the device holds " << platform::Narrow(held->shown)
                                                     << ", the project " << platform::Narrow(field.shown);
    ++readBackChecked;
  }
  EXPECT_GT(readBackChecked, 0);

  std::cout << "[ sweep    ] " << pagesSeen.size() << " pages, " << before.size() << " page fields of "
            << itemsSeen.size() << " items; " << editable << " editable page fields, " << changed.size()
            << " items changed through " << storage.size() << " data set items; " << refused.size()
            << " not written by the download; " << readBackChecked
            << " page fields read back from the device\n";
  for (const auto& [why, count] : notEditable) std::cout << "[ sweep    ] not editable: " << count << " (" << why << ")\n";
}

}  // namespace

namespace {

// A value the device would refuse against another of its parameters is
// refused on the offline page as the device refuses it, with the page's
// sentence, and the project keeps what it held; a value within the limit is
// taken.
TEST_F(OfflineSweepTest, ALimitTheDeviceTakesFromAnotherParameterIsCheckedOffline) {
  const CommandResult upload = RunCommand({"upload", project_, "--sim-reset"});
  ASSERT_EQ(upload.code, 0) << upload.out << upload.err;
  struct Row {
    const char* page;
    const char* item;
    const char* typed;
    const char* refusal;  // the field's label and why; "" : taken
  };
  const Row rows[] = {
      {"RBStandard", "rb_lim_notify", "200",
       "Lim notify: Enter a notification limit from 0 to the device's maximum (Max Notify)."},
      {"RBStandard", "rb_lim_notify", "4", "Lim notify: Enter a notification limit from 0 to the device's maximum (Max Notify)."},
      {"RBStandard", "rb_lim_notify", "2", ""},
      {"TBCustom", "tb1_float_Sensor1_Upper", "-1000",
       "Float Sensor1 Upper: The upper trend limit must not be below the lower trend limit."},
      {"TBCustom", "tb1_float_Sensor1_Lower", "900",
       "Float Sensor1 Lower: The lower trend limit must not be above the upper trend limit."},
      {"TBCustom", "tb1_float_Sensor1_Upper", "-150", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.item) + "=" + row.typed);
    g_fields.clear();
    const CommandResult before = Open({"--nav", row.page, "--survey", row.page});
    ASSERT_EQ(before.code, 0) << before.out << before.err;
    const auto held = std::find_if(g_fields.begin(), g_fields.end(),
                                   [&](const Field& f) { return f.item == platform::Widen(row.item); });
    ASSERT_NE(held, g_fields.end());
    const std::wstring old = held->shown;
    const CommandResult applied = Open({"--nav", row.page, "--set", std::string(row.item) + "=" + row.typed, "--press",
                                        "Apply", "--answer", "not applied=buttonNo", "--survey", row.page});
    ASSERT_EQ(applied.code, 0) << applied.out << applied.err;
    g_fields.clear();
    const CommandResult after = Open({"--nav", row.page, "--survey", row.page});
    ASSERT_EQ(after.code, 0) << after.out << after.err;
    const auto now = std::find_if(g_fields.begin(), g_fields.end(),
                                  [&](const Field& f) { return f.item == platform::Widen(row.item); });
    ASSERT_NE(now, g_fields.end());
    if (*row.refusal != '\0') {
      EXPECT_TRUE(Contains(applied.out, std::string("Dialog \"Warning\": ") + row.refusal)) << applied.out;
      EXPECT_EQ(platform::Narrow(now->shown), platform::Narrow(old));
    } else {
      EXPECT_FALSE(Contains(applied.out, "Dialog \"Warning\"")) << applied.out;
      EXPECT_TRUE(SameValue(now->shown, platform::Widen(row.typed))) << platform::Narrow(now->shown);
    }
  }
}

}  // namespace
