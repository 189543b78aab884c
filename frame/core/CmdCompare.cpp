// dtmframe compare: the device online, then the DTM's online compare of the
// parameters in its data set with those in the device
// (IDtmOnlineDiagnosis::Compare), read from the FDT compare document.
#include "frame/core/CommandList.h"
#include "frame/core/DiagnosisReports.h"
#include "platform/fdt/Dtm.h"
#include "platform/xml/dom.h"

namespace frame::cmd {
namespace {

std::wstring ItemAttribute(const xml::Node& node, const wchar_t* name) {
  return node.getAttribute(name).value_or(L"");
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
    out << "Compare: " << N(ItemAttribute(entry, L"name")) << ": " << N(ItemAttribute(entry, L"descriptor")) << "\n";
    err << "dtmframe: the device differs from the DTM's data set in " << N(ItemAttribute(entry, L"name")) << "\n";
  } else {
    out << "Compare: " << N(flag) << "\n";
    err << "dtmframe: the DTM did not find the device equal to its data set\n";
  }
  return kFailed;
}

int Compare(const CommandArgs& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {kOnlineOptions, {}, 1}, &a, err)) return kUsage;
  OnlineSession session(a, out, err);
  if (!session.Open(a.positional[0])) return session.Finish(kFailed);
  if (!session.Connect()) return session.Finish(kFailed);
  return session.Finish(ReportCompare(session));
}

}  // namespace frame::cmd
