// The offline parameterization as a person sees it, for the offline tests:
// what the data folder says about each item (its type, lists, limits, where
// the data set keeps it, whether the download writes it), and a survey step
// (`--survey PAGE`) that records every field of the page shown - its item,
// kind, whether it takes input, and the value it shows - with the pages the
// navigation trees offer.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "controls/common/ConstituentKinds.h"
#include "controls/common/InputDriver.h"
#include "frame/core/UserSteps.h"
#include "interfaces/DtmControls.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/ui/control_host.h"
#include "platform/ui/controls.h"
#include "platform/xml/dom.h"
#include "tests/frame/core/FrameCoreFixture.h"

namespace offline_survey {

// ---- what the data folder says about an item ------------------------------------

struct ItemFacts {
  std::wstring type;
  std::wstring access;
  std::vector<std::wstring> codes;  // enumeration codes
  std::optional<double> min, max;   // rangeValidation
  std::wstring maxItem, minItem;
  std::optional<long> maxLength;    // lengthValidation
  std::wstring storage;             // the item the data set keeps it in (a bit's parameter)
  int bit = -1;                     // a bit's place in that parameter
  std::set<std::wstring> followed;  // the items its list's entries follow (their conditions' items)
  bool command = false;             // of kind "command": the device acts on it when written
};

struct DataFolder {
  std::map<std::wstring, ItemFacts> items;
  std::set<std::wstring> dataSet;   // the new project's data set
  std::set<std::wstring> download;  // the download section
  std::set<std::wstring> headings;  // the navigation groups, offline and online (not pages)

  static DataFolder Load() {
    DataFolder folder;
    const std::wstring data = platform::Widen(DTM_SOURCE_DIR "/data/");
    xml::Document configuration;
    EXPECT_TRUE(configuration.load(data + L"DtmConfiguration.xml"));
    std::map<std::wstring, std::vector<std::wstring>> enumerations;
    std::map<std::wstring, std::set<std::wstring>> conditionItems;  // feature -> the items it decides on
    for (const xml::Node& feature : configuration.selectNodes(L"//feature"))
      for (const xml::Node& item : feature.selectNodes(L"refreshRelation/refreshItem"))
        conditionItems[feature.getAttribute(L"name").value_or(L"")].insert(item.getAttribute(L"name").value_or(L""));
    std::map<std::wstring, std::set<std::wstring>> followedBy;  // enumeration -> the items its entries follow
    for (const xml::Node& enumeration : configuration.selectNodes(L"//enumeration")) {
      const std::wstring enumerationName = enumeration.getAttribute(L"name").value_or(L"");
      auto& codes = enumerations[enumerationName];
      for (const xml::Node& entry : enumeration.selectNodes(L"enum")) {
        codes.push_back(entry.getAttribute(L"code").value_or(L""));
        const auto& items = conditionItems[entry.getAttribute(L"includeIf").value_or(L"")];
        followedBy[enumerationName].insert(items.begin(), items.end());
      }
    }
    for (const xml::Node& node : configuration.selectNodes(L"//dataItemSection/dataItem | //dataItem[@type]")) {
      ItemFacts facts;
      const std::wstring name = node.getAttribute(L"name").value_or(L"");
      facts.type = node.getAttribute(L"type").value_or(L"");
      facts.access = node.getAttribute(L"access").value_or(L"");
      facts.codes = enumerations[node.getAttribute(L"enumeration").value_or(L"")];
      facts.followed = followedBy[node.getAttribute(L"enumeration").value_or(L"")];
      facts.storage = name;
      facts.command = node.getAttribute(L"kind").value_or(L"") == L"command";
      if (const xml::Node range = node.selectSingleNode(L"validators/validator[@name='rangeValidation']")) {
        facts.min = std::stod(range.getAttribute(L"min").value_or(L"0"));
        facts.max = std::stod(range.getAttribute(L"max").value_or(L"0"));
        facts.maxItem = range.getAttribute(L"maxItem").value_or(L"");
        facts.minItem = range.getAttribute(L"minItem").value_or(L"");
      }
      if (const xml::Node length = node.selectSingleNode(L"validators/validator[@name='lengthValidation']"))
        facts.maxLength = std::stol(length.getAttribute(L"max").value_or(L"0"));
      folder.items.emplace(name, std::move(facts));
    }
    for (const xml::Node& node :
         configuration.selectNodes(L"//offlineNavigationSection/menuGroup | //navigationSection/menuGroup"))
      folder.headings.insert(node.getAttribute(L"name").value_or(L""));
    for (const xml::Node& node : configuration.selectNodes(L"//downloadSection/downloadDataItem"))
      folder.download.insert(node.getAttribute(L"name").value_or(L""));
    xml::Document protocol;
    EXPECT_TRUE(protocol.load(data + L"FieldbusConfiguration.xml"));
    for (const xml::Node& command :
         protocol.selectNodes(L"//command[@type='BitStringBitwiseApplicationReadCommand']")) {
      const std::wstring process = command.getAttribute(L"processItemName").value_or(L"");
      for (const xml::Node& param : command.selectNodes(L"transaction/reply/param[@source='Application']")) {
        auto found = folder.items.find(param.getAttribute(L"name").value_or(L""));
        if (found == folder.items.end()) continue;
        found->second.storage = process;
        found->second.bit = std::stoi(param.getAttribute(L"position").value_or(L"-1"));
      }
    }
    xml::Document dataSet;
    EXPECT_TRUE(dataSet.load(data + L"OffLineDataSourceTemplate.xml"));
    for (const xml::Node& node : dataSet.selectNodes(L"configuration/dataSection/dataItem"))
      folder.dataSet.insert(node.getAttribute(L"name").value_or(L""));
    return folder;
  }
};

// ---- what the open user interface shows -----------------------------------------

enum class Kind { Text, List, Check, Other };

struct Field {
  std::wstring page;
  std::wstring item;
  Kind kind = Kind::Other;
  bool editable = false;
  bool hasValue = false;
  std::wstring value;                // as the control holds it
  std::wstring shown;                // as the user reads it (a drop-down: its entry)
  std::vector<std::wstring> entries;  // a drop-down's entries
  bool pageApplies = false;          // the page's window offers Apply
};

// Filled by the --survey step of the open commands (the steps run on the
// test's thread, in the command's frame).
inline std::vector<Field> g_fields;
inline std::vector<std::wstring> g_pages;

inline std::wstring TrimmedEnd(std::wstring text) {
  while (!text.empty() && text.back() == L' ') text.pop_back();
  return text;
}

inline std::wstring VariantText(const VARIANT& value) {
  com::Variant copy;
  if (FAILED(VariantChangeType(copy.get(), const_cast<VARIANT*>(&value), 0, VT_BSTR))) return {};
  return com::BstrToWString(copy.raw().bstrVal);
}

inline HWND ConstituentOf(HWND host, const wchar_t* className) {
  for (HWND hwnd : frame::DescendantWindows(host))
    if (platform::ui::ClassNameOf(hwnd) == className && IsWindowVisible(hwnd)) return hwnd;
  return nullptr;
}

// --survey PAGE: records the fields the page shown shows (and, the first time,
// the pages the navigation trees offer).
inline bool Survey(const frame::UserStep& step, frame::UserStepContext& context, std::string*) {
  const std::wstring page = platform::Widen(step.value);
  const bool listPages = g_pages.empty();
  for (HWND hwnd : frame::DescendantWindows(context.window)) {
    if (platform::ui::ClassNameOf(hwnd) == L"CtlTree" && listPages) {
      auto* tree = static_cast<controls::TreeField*>(platform::ui::WindowObject(hwnd));
      for (int i = 0; tree != nullptr && i < tree->NodeCount(); ++i) g_pages.push_back(tree->Node(i)->key);
    }
  }
  bool applies = false;
  for (HWND hwnd : frame::DescendantWindows(context.window)) {
    wchar_t caption[32] = {};
    GetWindowTextW(hwnd, caption, 32);
    if (std::wstring(caption) == L"Apply" && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) applies = true;
  }
  for (HWND hwnd : frame::DescendantWindows(context.window)) {
    IUnknown* unknown = platform::ui::HostedControlUnknown(hwnd);
    if (unknown == nullptr || !IsWindowVisible(hwnd)) continue;
    auto control = com::ComPtr<IUnknown>(unknown).As<IDtmControl>();
    auto data = com::ComPtr<IUnknown>(unknown).As<IDTMDataControl>();
    com::Bstr name;
    if (!control || !data || FAILED(control->get_Name(name.Out())) || name.is_null() || name.str().empty()) continue;
    Field field;
    field.page = page;
    field.item = name.str();
    field.pageApplies = applies;
    DtmAccess access = DtmAccessReadWrite;
    data->get_Access(&access);
    HWND input = nullptr;
    if ((input = ConstituentOf(hwnd, L"CtlDropDown")) != nullptr) {
      field.kind = Kind::List;
      auto* list = static_cast<controls::DropDownField*>(platform::ui::WindowObject(input));
      for (int i = 0; list != nullptr && i < list->ListCount(); ++i) field.entries.push_back(list->List(i));
      if (list != nullptr && list->ListIndex() >= 0) field.shown = list->List(list->ListIndex());
    } else if ((input = ConstituentOf(hwnd, L"CtlTextField")) != nullptr) {
      field.kind = Kind::Text;
    } else if ((input = ConstituentOf(hwnd, L"CtlCheck")) != nullptr) {
      field.kind = Kind::Check;
    }
    field.editable = input != nullptr && access != DtmAccessReadOnly && IsWindowEnabled(hwnd) && IsWindowEnabled(input);
    com::Variant value;
    if (SUCCEEDED(data->get_Value(value.get()))) {
      field.hasValue = value.raw().vt != VT_EMPTY && value.raw().vt != VT_NULL;
      field.value = VariantText(value.raw());
    }
    if (field.kind != Kind::List) field.shown = field.value;
    g_fields.push_back(std::move(field));
  }
  return true;
}

inline bool IsNotUsedKind(std::wstring entry) {
  std::transform(entry.begin(), entry.end(), entry.begin(), ::towlower);
  return entry.empty() || entry.find(L"not used") != std::wstring::npos || entry.find(L"none") != std::wstring::npos;
}

// The offline parameterization opened on the project (`dtmframe open PROJECT
// 101`) with the survey step registered.
class OfflineSurveyTest : public frame_test::DeviceProjectTest {
 protected:
  static void SetUpTestSuite() {
    frame::AddUserStepOption({"--survey", "PAGE", "records the fields of the page shown", &Survey, nullptr});
  }

  // Opens the offline parameterization (or another function) once and runs the steps.
  frame_test::CommandResult Open(const std::vector<std::string>& steps, std::string project = {},
                                 const std::string& function = "101") {
    std::vector<std::string> args = {"open", project.empty() ? project_ : project, function};
    args.insert(args.end(), steps.begin(), steps.end());
    return frame_test::RunCommand(args);
  }

  // Uploads the project from a new simulated transmitter and surveys every
  // page the offline parameterization then offers.
  std::vector<Field> UploadAndSurvey(const DataFolder& folder) {
    const frame_test::CommandResult upload = frame_test::RunCommand({"upload", project_, "--sim-reset"});
    EXPECT_EQ(upload.code, 0) << upload.out << upload.err;
    g_pages.clear();
    g_fields.clear();
    const frame_test::CommandResult first = Open({"--survey", "first"});
    EXPECT_EQ(first.code, 0) << first.out << first.err;
    EXPECT_FALSE(g_pages.empty()) << "the offline parameterization offers no pages";
    return SurveyAllPages(folder);
  }

  // Every page the trees offer, each surveyed in one open command (of
  // `function`, with the options `lead` before the steps).
  std::vector<Field> SurveyAllPages(const DataFolder& folder, const std::string& project = {},
                                    const std::string& function = "101", const std::vector<std::string>& lead = {}) {
    g_fields.clear();
    std::vector<std::string> steps = lead;
    for (const std::wstring& page : g_pages) {
      if (folder.headings.contains(page)) continue;
      for (const std::string& step : {std::string("--nav"), platform::Narrow(page), std::string("--survey"),
                                      platform::Narrow(page)})
        steps.push_back(step);
    }
    const frame_test::CommandResult run = Open(steps, project, function);
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    return g_fields;
  }
};

}  // namespace offline_survey
