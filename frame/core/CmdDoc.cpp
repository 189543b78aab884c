// dtmframe doc: the DTM's printable documentation of one function
// (IDtmDocumentation::GetDocumentation), printed as text: the header with the
// DTM's and the device's identity, then each group with its documented values,
// their units and ranges and their status. Online by default (the values the
// DTM reads from the simulated transmitter); with --offline the DTM documents
// the project's data set without a connection.
#include <optional>
#include <sstream>

#include "frame/core/CommandList.h"
#include "frame/core/CommandSupport.h"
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

// The documentation as text; false when it is no documentation document.
bool PrintDocumentation(const std::wstring& text, std::ostream& out, std::ostream& err) {
  xml::Document document;
  if (!document.loadXML(text)) {
    err << "dtmframe: the documentation is not an XML document\n";
    return false;
  }
  const xml::Node root = document.documentElement();
  const xml::Node device = Child(root, L"DeviceDocumentation");
  xml::Node mainGroup;
  for (const xml::Node& child : root.childNodes()) {
    if (child.nodeName() == L"DocumentGroup" || child.nodeName().ends_with(L":DocumentGroup")) mainGroup = child;
  }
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

// Asks the instance for the documentation and prints it.
int Document(DtmInstance& instance, long functionId, bool xmlText, std::ostream& out, std::ostream& err) {
  com::ComPtr<IDtmDocumentation> documentation = instance.As<IDtmDocumentation>();
  if (!documentation) {
    err << "dtmframe: the DTM " << N(instance.SystemTag()) << " offers no documentation\n";
    return kFailed;
  }
  com::Bstr answer;
  const HRESULT hr = documentation->GetDocumentation(com::Bstr(FunctionCallDocument(functionId)).get(), answer.Out());
  if (hr != S_OK || answer.is_null() || answer.length() == 0) {
    std::ostringstream code;
    code << std::hex << static_cast<unsigned>(hr);
    err << "dtmframe: the DTM gave no documentation of function " << functionId << " (HRESULT 0x" << code.str()
        << "; see the DTM's log)\n";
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
    if (a.Get("--timeout") || a.Get("--sim") || a.Has("--sim-reset")) {
      err << "dtmframe: --timeout, --sim and --sim-reset need the device; they do not go with --offline\n";
      return kUsage;
    }
    ProjectSession session(a, out, err);
    if (!session.Open(project)) return session.Finish(kFailed);
    Frame& frame = session.GetFrame();
    if (frame.Instances().size() != 1) {
      err << "dtmframe: doc documents a project of one instance\n";
      return session.Finish(kFailed);
    }
    out << "Function " << functionId << ", offline data set\n";
    return session.Finish(Document(*frame.Instances().front(), functionId, a.Has("--xml"), out, err));
  }

  OnlineSession session(a, out, err);
  if (!session.Open(project)) return session.Finish(kFailed);
  if (!session.Connect()) return session.Finish(kFailed);
  out << "Function " << functionId << ", values read from the device\n";
  return session.Finish(Document(session.Instance(), functionId, a.Has("--xml"), out, err));
}

}  // namespace frame::cmd
