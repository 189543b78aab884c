// dtmframe compare: the device online, then the DTM's online compare of the
// parameters in its data set with those in the device
// (IDtmOnlineDiagnosis::Compare), read from the FDT compare document; the
// values of the first difference it names are shown in the item's display
// format with its unit.
#include "frame/core/CommandList.h"
#include "frame/core/DiagnosisReports.h"
#include "frame/core/ItemTexts.h"
#include "platform/fdt/Dtm.h"
#include "platform/xml/dom.h"

namespace frame::cmd {
namespace {

std::wstring ItemAttribute(const xml::Node& node, const wchar_t* name) {
  return node.getAttribute(name).value_or(L"");
}

// The DTM names the first difference with its two raw values ("Dtm value =
// A, Device value = B", or "Not in the DTM's data set, Device value = B" for
// an item the project lacks); shown here as read shows values, in the item's
// display format with its unit: "NAME (LABEL): project A UNIT, device B UNIT"
// ("project (empty)" for a blank value, "not in the project's data set" for
// a missing one). The DTM's own text where it is not of that form.
std::wstring DifferenceText(OnlineSession& session, const std::wstring& name, const std::wstring& descriptor) {
  constexpr std::wstring_view kProject = L"Dtm value = ";
  constexpr std::wstring_view kMissing = L"Not in the DTM's data set";
  constexpr std::wstring_view kDevice = L", Device value = ";
  const std::size_t split = descriptor.find(kDevice);
  ItemTexts texts(session.Instance());
  const ItemInfo* info = texts.Describe(name);
  const bool missing = descriptor.starts_with(kMissing) && split == kMissing.size();
  if (info == nullptr || !(descriptor.starts_with(kProject) || missing) || split == std::wstring::npos)
    return name + L": " + descriptor;
  std::map<std::wstring, ReadValue> read;
  if (!info->unitItem.empty()) {
    std::vector<ReadValue> values;
    std::string error;
    if (session.Connection().ReadItems({info->unitItem}, &values, &error))
      for (ReadValue& value : values) read.insert_or_assign(value.name, std::move(value));
  }
  const std::wstring unit = texts.Unit(*info, read);
  auto shown = [&](const std::wstring& raw) {
    std::wstring text = TrimPadding(texts.ValueText(*info, raw, com::Variant()));
    if (text.empty()) return std::wstring(L"(empty)");
    return unit.empty() ? text : text + L" " + unit;
  };
  const std::wstring device = descriptor.substr(split + kDevice.size());
  std::wstring text = name;
  if (const std::wstring label = texts.Label(name); !label.empty() && label != name) text += L" (" + label + L")";
  if (missing) return text + L": not in the project's data set, device " + shown(device);
  const std::wstring project = descriptor.substr(kProject.size(), split - kProject.size());
  text += L": project " + shown(project) + L", device " + shown(device);
  // A difference finer than the display format shows: the values as the DTM compared them.
  if (shown(project) == shown(device)) text += L" (" + project + L" and " + device + L")";
  return text;
}

}  // namespace

int ReportCompare(OnlineSession& session) {
  std::ostream& out = session.Out();
  std::ostream& err = session.Err();
  com::ComPtr<IDtmOnlineDiagnosis> diagnosis = session.Instance().As<IDtmOnlineDiagnosis>();
  if (!diagnosis) {
    err << "dtmframe: the DTM offers no online compare\n";
    return kFailed;
  }
  com::Bstr result;
  const HRESULT hr = diagnosis->Compare(result.Out());
  if (hr != S_OK || result.is_null()) {
    err << "dtmframe: the DTM answered no compare document (hr 0x" << std::hex << static_cast<unsigned long>(hr)
        << std::dec << ")\n";
    return kFailed;
  }
  xml::Document document;
  if (!document.loadXML(result.str())) {
    err << "dtmframe: the compare document is not XML: " << N(result.str()) << "\n";
    return kFailed;
  }
  document.setProperty(L"SelectionNamespaces", L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'");

  if (const xml::Node error = document.selectSingleNode(L"fdt:FDT/fdt:CommunicationError")) {
    out << "Compare: communication error " << N(ItemAttribute(error, L"communicationError")) << " ("
        << N(ItemAttribute(error, L"tag")) << ")\n";
    err << "dtmframe: the device could not be compared: " << N(ItemAttribute(error, L"communicationError")) << "\n";
    return kFailed;
  }
  const xml::Node compareResult = document.selectSingleNode(L"fdt:FDT/fdt:CompareResult");
  if (!compareResult) {
    err << "dtmframe: the compare document holds no result: " << N(result.str()) << "\n";
    return kFailed;
  }
  const std::wstring flag = ItemAttribute(compareResult, L"statusFlag");
  if (flag == L"equal") {
    out << "Compare: equal\n";
    return kOk;
  }
  const xml::Node entry = compareResult.selectSingleNode(L"fdt:StatusInformation/fdt:EnumeratorEntry");
  if (entry) {
    const std::wstring name = ItemAttribute(entry, L"name");
    out << "Compare: " << N(DifferenceText(session, name, ItemAttribute(entry, L"descriptor"))) << "\n";
    err << "dtmframe: the device differs from the DTM's data set in " << N(name) << "\n";
  } else {
    out << "Compare: " << N(flag) << "\n";
    err << "dtmframe: the DTM did not find the device equal to its data set\n";
  }
  return kFailed;
}

int Compare(const CommandArgs& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {kOnlineOptions, kOnlineFlags, 1}, &a, err)) return kUsage;
  OnlineSession session(a, out, err);
  if (!session.Open(a.positional[0])) return session.Finish(kFailed);
  if (!session.Connect()) return session.Finish(kFailed);
  return session.Finish(ReportCompare(session));
}

}  // namespace frame::cmd
