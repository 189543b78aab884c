// dtmframe status: the device online, then what the DTM says about its state -
// the device status (DEVICE_STATUS), the active alerts of each alert group and
// the FDT device-status document. Each active alert is shown with the action
// the DTM recommends for it.
//
// The alerts are decided the way the DTM decides them: the frame reads every
// alert input through the DTM and hands the results to the DTM library's own
// alert-condition export that the configuration's module section names. A
// condition is active only when it answers 1; -1 means it cannot decide.
#include <algorithm>
#include <exception>
#include <optional>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "frame/core/CommandList.h"
#include "frame/core/DiagnosisReports.h"
#include "frame/core/ItemTexts.h"
#include "interfaces/GenericDtm.h"
#include "platform/fdt/Dtm.h"
#include "platform/xml/dom.h"

namespace frame::cmd {
namespace {

// The signature of the DTM library's alert-condition exports.
using AlertCondition = int (*)(DtmLib::ItemValueResultCollection results);
constexpr int kAlertActive = 1;
constexpr int kAlertNotEvaluable = -1;

// The alert groups with the device status each stands for, in the order the
// DTM lets a more severe group win over a less severe one.
struct AlertGroupSeverity {
  const wchar_t* group;
  int deviceStatus;
};
constexpr AlertGroupSeverity kAlertGroups[] = {
    {L"alertFailed", 1},
    {L"alertOOS", 2},
    {L"alertMaintenance", 3},
    {L"alertAdvisory", 4},
};

struct Alert {
  std::wstring name;
  std::wstring label;   // the localised label key
  std::wstring action;    // the localised recommended action key
  std::wstring itemName;  // an alert bit item that is the condition itself, or empty
  std::vector<std::wstring> items;
};

std::wstring AlertAttribute(const xml::Node& node, const wchar_t* name) {
  return node.getAttribute(name).value_or(L"");
}

std::wstring Localised(IGenericDtm& dtm, const std::wstring& key) {
  com::Bstr text;
  if (key.empty() || FAILED(dtm.GetString(com::Bstr(key).get(), text.Out())) || text.is_null()) return key;
  return text.str().empty() ? key : text.str();
}

// The alerts of one group of the alert section, in document order.
std::vector<Alert> AlertsOf(const xml::Document& section, const wchar_t* group) {
  std::vector<Alert> alerts;
  for (const xml::Node& groupNode : section.selectNodes(L"//alertGroup")) {
    if (AlertAttribute(groupNode, L"name") != group) continue;
    for (const xml::Node& alertNode : groupNode.selectNodes(L"alert")) {
      Alert alert{AlertAttribute(alertNode, L"name"), AlertAttribute(alertNode, L"label"),
                  AlertAttribute(alertNode, L"recommendedAction"), AlertAttribute(alertNode, L"itemName"), {}};
      if (!alert.itemName.empty()) alert.items.push_back(alert.itemName);
      for (const xml::Node& item : alertNode.selectNodes(L"alertItems/alertItem"))
        alert.items.push_back(AlertAttribute(item, L"name"));
      alerts.push_back(std::move(alert));
    }
  }
  return alerts;
}

// The module text ("DTMVarn.FailedAlertSensor1Failure1") of a module name.
std::wstring ModuleOf(const std::optional<xml::Document>& modules, const std::wstring& name) {
  if (!modules) return {};
  for (const xml::Node& node : modules->selectNodes(L"//module"))
    if (AlertAttribute(node, L"name") == name) return AlertAttribute(node, L"module");
  return {};
}

void PrintDocument(const std::wstring& document, std::ostream& out) {
  xml::Document parsed;
  if (!parsed.loadXML(document)) {
    out << "Device status document: not XML: " << N(document) << "\n";
    return;
  }
  parsed.setProperty(L"SelectionNamespaces", L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'");
  const xml::Node status = parsed.selectSingleNode(L"fdt:FDT/fdt:DtmDeviceStatus");
  if (!status) {
    out << "Device status document: no DtmDeviceStatus: " << N(document) << "\n";
    return;
  }
  out << "Device status document: statusFlag = " << N(AlertAttribute(status, L"fdt:statusFlag"))
      << ", deviceInitiatedCommunication = " << N(AlertAttribute(status, L"deviceInitiatedCommunication")) << "\n";
  for (const xml::Node& entry : status.selectNodes(L"fdt:StatusInformation/fdt:EnumeratorEntry")) {
    out << "  entry " << N(AlertAttribute(entry, L"index")) << ": " << N(AlertAttribute(entry, L"name")) << " - "
        << N(AlertAttribute(entry, L"descriptor")) << "\n";
  }
}

}  // namespace

int ReportDeviceStatus(OnlineSession& session) {
  std::ostream& out = session.Out();
  std::ostream& err = session.Err();
  DeviceConnection& connection = session.Connection();
  com::ComPtr<IGenericDtm> dtm = session.Instance().As<IGenericDtm>();
  if (!dtm) {
    err << "dtmframe: the DTM offers no IGenericDtm\n";
    return kFailed;
  }
  int code = kOk;

  // The status the DTM computes.
  // Each part is reported even when an earlier one failed: what the DTM
  // says about the device must show however little of it could be read.
  std::string error;
  std::vector<ReadValue> status;
  if (!connection.ReadItems({L"DEVICE_STATUS"}, &status, &error) || status.empty()) {
    out << "Device status: not read\n";
    err << "dtmframe: " << (error.empty() ? "DEVICE_STATUS was not answered" : error) << "\n";
    code = kFailed;
  } else if (!status.front().good()) {
    out << "Device status: not read (status " << status.front().status << ")\n";
    err << "dtmframe: the DTM could not compute the device status\n";
    code = kFailed;
  } else {
    const std::wstring value = TrimPadding(status.front().text);
    out << "Device status: " << N(value) << " (" << N(Localised(*dtm, L"DeviceStatus_" + value + L"_label"))
        << ")\n";
  }

  // The alerts, group by group.
  ItemTexts texts(session.Instance());
  const std::optional<xml::Document> alertSection = texts.Section(L"alertSection");
  const std::optional<xml::Document> moduleSection = texts.Section(L"moduleSection");
  com::Bstr applicationPath;
  dtm->GetApplicationPath(applicationPath.Out());
  if (!alertSection) {
    err << "dtmframe: the DTM's configuration has no alert section\n";
    code = kFailed;
  } else {
    std::vector<std::wstring> inputs;
    for (const AlertGroupSeverity& group : kAlertGroups)
      for (const Alert& alert : AlertsOf(*alertSection, group.group))
        for (const std::wstring& item : alert.items)
          if (std::find(inputs.begin(), inputs.end(), item) == inputs.end()) inputs.push_back(item);
    std::vector<ReadValue> values;
    if (!inputs.empty() && !connection.ReadItems(inputs, &values, &error)) {
      out << "Alert inputs: not read\n";
      err << "dtmframe: " << error << "\n";
      code = kFailed;
      values.clear();
    }
    // An input without a result is handed on as not read: the conditions
    // then cannot decide instead of taking it for 0.
    for (const std::wstring& input : inputs) {
      if (std::none_of(values.begin(), values.end(), [&](const ReadValue& v) { return v.name == input; }))
        values.push_back(ReadValue{input, L"", static_cast<LONG>(0x80000000u)});
    }
    DtmLib::ItemValueResultCollection results;
    for (const ReadValue& value : values) {
      if (!value.good()) {
        out << "Alert input " << N(value.name) << ": not read (status " << value.status << ")\n";
        code = kFailed;
        results.Add(DtmLib::ItemValueResult(value.name, value.status));
      } else {
        // The value as the DTM answered it, as the DTM's own evaluation sees it.
        const com::Variant typed = value.value.vt() != VT_EMPTY ? value.value : com::Variant::Str(value.text);
        results.Add(DtmLib::ItemValueResult(value.name, typed.raw(), value.status));
      }
    }

    out << "Active alerts:\n";
    for (const AlertGroupSeverity& group : kAlertGroups) {
      out << "  " << N(group.group) << " (device status " << group.deviceStatus << "):";
      bool any = false;
      for (const Alert& alert : AlertsOf(*alertSection, group.group)) {
        if (!alert.itemName.empty()) {
          // The item's value is the condition: 1 is active, as the DTM's own
          // device status takes it.
          const DtmLib::ItemValueResult* result = results.Find(alert.itemName);
          std::optional<long> value;
          if (result != nullptr && result->GetStatus() >= 0) {
            try {
              value = result->GetIntValue();
            } catch (const std::exception&) {
            }
          }
          if (!value) {
            out << "\n    " << N(alert.name) << ": cannot evaluate";
            code = kFailed;
            any = true;
          } else if (*value == kAlertActive) {
            out << "\n    " << N(alert.name) << " (" << N(Localised(*dtm, alert.label)) << ")";
            if (!alert.action.empty()) out << "\n      Recommended action: " << N(Localised(*dtm, alert.action));
            any = true;
          }
          continue;
        }
        const std::wstring module = ModuleOf(moduleSection, alert.name);
        const auto condition = reinterpret_cast<AlertCondition>(
            module.empty() ? nullptr : DtmLib::GetCallbackFunction(applicationPath.str(), module));
        if (condition == nullptr) {
          out << "\n    " << N(alert.name) << ": no alert condition";
          err << "dtmframe: no alert condition for " << N(alert.name) << "\n";
          code = kFailed;
          any = true;
          continue;
        }
        const int outcome = condition(results);
        if (outcome == kAlertActive) {
          out << "\n    " << N(alert.name) << " (" << N(Localised(*dtm, alert.label)) << ")";
          if (!alert.action.empty()) out << "\n      Recommended action: " << N(Localised(*dtm, alert.action));
          any = true;
        } else if (outcome == kAlertNotEvaluable) {
          out << "\n    " << N(alert.name) << ": cannot evaluate";
          code = kFailed;
          any = true;
        }
      }
      out << (any ? "\n" : " none\n");
    }
  }

  // The FDT device-status document.
  com::ComPtr<IDtmOnlineDiagnosis> diagnosis = session.Instance().As<IDtmOnlineDiagnosis>();
  com::Bstr document;
  const HRESULT hr = diagnosis ? diagnosis->GetDeviceStatus(document.Out()) : E_NOINTERFACE;
  if (hr != S_OK || document.is_null()) {
    err << "dtmframe: the DTM gave no device-status document (hr 0x" << std::hex << static_cast<unsigned long>(hr)
        << std::dec << ")\n";
    return kFailed;
  }
  PrintDocument(document.str(), out);
  return code;
}

int Status(const CommandArgs& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {kOnlineOptions, kOnlineFlags, 1}, &a, err)) return kUsage;
  OnlineSession session(a, out, err);
  if (!session.Open(a.positional[0])) return session.Finish(kFailed);
  if (!session.Connect()) return session.Finish(kFailed);
  return session.Finish(ReportDeviceStatus(session));
}

}  // namespace frame::cmd
