// dtmframe doc: the DTM's printable documentation of one function
// (IDtmDocumentation::GetDocumentation), printed as text: the header with the
// DTM's and the device's identity, then each group with its documented values,
// their units and ranges and their status. Online by default (the values the
// DTM reads from the simulated transmitter); with --offline the DTM documents
// the project's data set without a connection.
#include <algorithm>
#include <optional>
#include <sstream>
#include <vector>

#include "frame/core/CommandList.h"
#include "frame/core/CommandSupport.h"
#include "frame/core/DtmQueries.h"
#include "platform/fdt/Dtm.h"
#include "platform/xml/dom.h"

namespace frame::cmd {
namespace {

// The function documented unless --function says otherwise: the device information.
constexpr long kDefaultFunctionId = 103;

// An attribute's text without the blanks that pad device strings to their size.
std::string PrintedAttribute(const xml::Node& node, const wchar_t* name) {
  if (node.isNull()) return {};
  return N(TrimPadding(node.getAttribute(name).value_or(L"")));
}

// The first child element with the local name, or a null node.
xml::Node Child(const xml::Node& parent, const std::wstring& localName) {
  if (parent.isNull()) return {};
  for (const xml::Node& child : parent.childNodes()) {
    std::wstring name = child.nodeName();
    if (auto colon = name.find(L':'); colon != std::wstring::npos) name = name.substr(colon + 1);
    if (name == localName) return child;
  }
  return {};
}

// One documented variable: "  Label: value unit  (range lower .. upper)  [status]".
void PrintVariable(const xml::Node& variable, std::ostream& out) {
  out << "    " << PrintedAttribute(variable, L"fdt:name") << ": " << PrintedAttribute(variable, L"fdt:display");
  const xml::Node entry = Child(Child(Child(Child(variable, L"Unit"), L"EnumeratorVariable"), L"Variable"),
                                L"EnumeratorEntry");
  if (!entry.isNull()) {
    out << " " << PrintedAttribute(entry, L"name");
    const std::string description = PrintedAttribute(entry, L"descriptor");
    if (!description.empty()) out << " (" << description << ")";
  }
  const xml::Node range = Child(Child(variable, L"Ranges"), L"Range");
  if (!range.isNull()) {
    out << "  range " << PrintedAttribute(Child(Child(range, L"LowerRange"), L"NumberData"), L"number") << " .. "
        << PrintedAttribute(Child(Child(range, L"UpperRange"), L"NumberData"), L"number");
  }
  out << "  [" << PrintedAttribute(variable, L"fdt:statusFlag") << "]";
  const std::string help = PrintedAttribute(variable, L"fdt:descriptor");
  if (!help.empty()) out << "  - " << help;
  out << "\n";
}

// The main group of a documentation document (its last DocumentGroup child), or a null node.
xml::Node MainGroup(const xml::Node& root) {
  xml::Node mainGroup;
  for (const xml::Node& child : root.childNodes()) {
    if (child.nodeName() == L"DocumentGroup" || child.nodeName().ends_with(L":DocumentGroup")) mainGroup = child;
  }
  return mainGroup;
}

// Whether a documentation document holds a documented value (a variable of a group).
bool HoldsDocumentedValues(const std::wstring& text) {
  xml::Document document;
  if (!document.loadXML(text)) return false;
  const xml::Node mainGroup = MainGroup(document.documentElement());
  if (mainGroup.isNull()) return false;
  for (const xml::Node& group : mainGroup.childNodes()) {
    if (group.nodeName() != L"DocumentVariables") continue;
    for (const xml::Node& variable : group.childNodes()) {
      if (variable.nodeName() == L"DocumentVariable") return true;
    }
  }
  return false;
}

// The documentation as text; false when it is no documentation document.
bool PrintDocumentation(const std::wstring& text, std::ostream& out, std::ostream& err) {
  xml::Document document;
  if (!document.loadXML(text)) {
    err << "dtmframe: the documentation is not an XML document\n";
    return false;
  }
  const xml::Node root = document.documentElement();
  const xml::Node device = Child(root, L"DeviceDocumentation");
  const xml::Node mainGroup = MainGroup(root);
  out << "Documentation: " << PrintedAttribute(root, L"title") << "\n"
      << "  DTM: " << PrintedAttribute(device, L"descriptor") << ", version " << PrintedAttribute(device, L"version")
      << ", vendor " << PrintedAttribute(device, L"vendor") << ", date " << PrintedAttribute(root, L"fdt:date") << "\n"
      << "  Device: " << PrintedAttribute(device, L"name") << " (" << PrintedAttribute(root, L"dtmi:deviceTypeInformation")
      << "), manufacturer " << PrintedAttribute(root, L"fdt:manufacturerId") << ", device type "
      << PrintedAttribute(root, L"fdt:deviceTypeId") << "\n";
  int groups = 0;
  if (!mainGroup.isNull()) {
    for (const xml::Node& group : mainGroup.childNodes()) {
      if (group.nodeName() != L"DocumentVariables") continue;
      ++groups;
      out << "  Group " << PrintedAttribute(group, L"fdt:name") << "\n";
      for (const xml::Node& variable : group.childNodes()) {
        if (variable.nodeName() == L"DocumentVariable") PrintVariable(variable, out);
      }
    }
  }
  if (groups == 0) out << "  (no documented values)\n";
  return true;
}

// Asks the instance (connected: `online`) for the documentation and prints it.
int Document(DtmInstance& instance, long functionId, bool online, bool xmlText, std::ostream& out,
             std::ostream& err) {
  com::ComPtr<IDtmDocumentation> documentation = instance.As<IDtmDocumentation>();
  if (!documentation) {
    err << "dtmframe: the DTM " << N(instance.SystemTag()) << " offers no documentation\n";
    return kFailed;
  }
  com::Bstr answer;
  const HRESULT hr = documentation->GetDocumentation(com::Bstr(FunctionCallDocument(functionId)).get(), answer.Out());
  if (hr != S_OK || answer.is_null() || answer.length() == 0) {
    // Which functions the DTM documents, as its function list says (the list
    // of the state it is in: online or offline).
    std::wstring list;
    std::string why;
    std::vector<DtmFunction> documented;
    bool listed = false;
    if (QueryFunctions(instance, kEngineeringPhase, &list, &why)) {
      if (const auto functions = ReadFunctionList(list)) {
        for (const DtmFunction& function : *functions)
          if (function.printable) documented.push_back(function);
        listed = std::any_of(functions->begin(), functions->end(),
                             [&](const DtmFunction& function) { return function.functionId == functionId; });
      }
    }
    const bool printable = std::any_of(documented.begin(), documented.end(),
                                       [&](const DtmFunction& function) { return function.functionId == functionId; });
    err << "dtmframe: the DTM gave no documentation of function " << functionId;
    if (!printable) {
      err << (listed ? ": the DTM documents none of it" : ": it is no function the DTM offers here");
    } else {
      std::ostringstream code;
      code << std::hex << static_cast<unsigned>(hr);
      err << " (HRESULT 0x" << code.str() << "; see the DTM's log)";
    }
    // A function the list calls printable whose documentation holds no value
    // is named apart: asked for, it prints nothing but its header.
    std::vector<DtmFunction> withValues;
    std::vector<DtmFunction> withoutValues;
    for (const DtmFunction& function : documented) {
      if (function.functionId == functionId) continue;  // asked already: no documentation
      com::Bstr text;
      const bool holds =
          documentation->GetDocumentation(com::Bstr(FunctionCallDocument(function.functionId)).get(), text.Out()) ==
              S_OK &&
          !text.is_null() && HoldsDocumentedValues(text.str());
      (holds ? withValues : withoutValues).push_back(function);
    }
    const auto listFunctions = [&](const std::vector<DtmFunction>& functions) {
      for (std::size_t i = 0; i < functions.size(); ++i)
        err << (i == 0 ? " " : ", ") << functions[i].functionId << " (" << N(functions[i].label) << ")";
    };
    const char* state = online ? "online" : "offline";
    if (withValues.empty()) {
      err << "; the DTM documents the values of no function " << state;
    } else {
      err << "; the functions whose values it documents " << state << " are";
      listFunctions(withValues);
    }
    if (!withoutValues.empty()) {
      err << (withoutValues.size() == 1 ? "; this one documents no value:" : "; these document no value:");
      listFunctions(withoutValues);
    }
    err << "\n";
    return kFailed;
  }
  if (!PrintDocumentation(answer.str(), out, err)) return kFailed;
  if (xmlText) out << N(answer.str()) << "\n";
  return kOk;
}

}  // namespace

int Doc(const CommandArgs& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {With(kOnlineOptions, {"--function"}), With(kOnlineFlags, {"--offline", "--xml"}), 1}, &a, err))
    return kUsage;
  long functionId = kDefaultFunctionId;
  if (auto given = a.Get("--function")) {
    auto id = ParseInteger(*given);
    if (!id || *id <= 0 || *id > 32767) {
      err << "dtmframe: --function takes an FDT function id (1 to 32767)\n";
      return kUsage;
    }
    functionId = *id;
  }
  const std::filesystem::path project = a.positional[0];

  if (a.Has("--offline")) {
    ProjectSession session(a, out, err);
    bool usage = false;
    DtmInstance* instance = OpenOfflineInstance(a, session, project, "doc", &usage);
    if (instance == nullptr) return usage ? kUsage : session.Finish(kFailed);
    out << "Function " << functionId << ", offline data set\n";
    return session.Finish(Document(*instance, functionId, false, a.Has("--xml"), out, err));
  }

  OnlineSession session(a, out, err);
  if (!session.Open(project)) return session.Finish(kFailed);
  if (!session.Connect()) return session.Finish(kFailed);
  out << "Function " << functionId << ", values read from the device\n";
  return session.Finish(Document(session.Instance(), functionId, true, a.Has("--xml"), out, err));
}

}  // namespace frame::cmd
