// dtmframe connect: the DTM online over the FF H1 channel to the simulated
// transmitter, the device's identity as the DTM reads it, then the release.
#include <algorithm>

#include "frame/core/CommandList.h"
#include "frame/core/CommandSupport.h"
#include "frame/core/DtmQueries.h"
#include "frame/core/FrameDocuments.h"

namespace frame::cmd {
namespace {

// The identity items the DTM reads from the device, with the line they print on.
struct IdentityItem {
  const wchar_t* item;
  const char* label;
};
constexpr IdentityItem kIdentityItems[] = {
    {L"rb_manufac_id", "Manufacturer"},         {L"rb_dev_type", "Device type"},
    {L"rb_dev_rev", "Device revision"},          {L"rb_software_rev", "Software revision"},
    {L"rb_hardware_revision", "Hardware revision"}, {L"rb_pid_tag", "Tag"},
};

// What the DTM offers after a connection it did not make: its connection
// status and the functions it now lists (the invalid-device list for a
// device it does not serve).
void PrintRefusedConnection(OnlineSession& session, std::ostream& out) {
  const LONG status = session.Connection().ConnectionStatus();
  out << "Connection status: " << status << " (" << ConnectionStatusName(status) << ")\n";
  std::wstring document;
  std::string error;
  if (!QueryFunctions(session.Instance(), kEngineeringPhase, &document, &error)) return;
  const auto functions = ReadFunctionList(document);
  if (!functions) return;
  out << "Functions:";
  for (const DtmFunction& function : *functions) out << " " << function.functionId << " " << N(function.label);
  out << "\n";
}

}  // namespace

int Connect(const CommandArgs& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {kOnlineOptions, kOnlineFlags, 1}, &a, err)) return kUsage;
  OnlineSession session(a, out, err);
  if (!session.Open(a.positional[0])) return session.Finish(kFailed);
  // Connect succeeds only once the DTM has checked the device and kept it.
  if (!session.Connect()) {
    PrintRefusedConnection(session, out);
    return session.Finish(kFailed);
  }
  DeviceConnection& connection = session.Connection();
  int code = kOk;
  std::string error;
  std::vector<std::wstring> names;
  for (const IdentityItem& entry : kIdentityItems) names.emplace_back(entry.item);
  std::vector<ReadValue> values;
  if (!connection.ReadItems(names, &values, &error)) {
    err << "dtmframe: " << error << "\n";
    return session.Finish(kFailed);
  }
  const LONG status = connection.ConnectionStatus();
  out << "Connection status: " << status << " (" << ConnectionStatusName(status) << ")\n";
  if (status != kConnected) code = kFailed;
  for (const IdentityItem& entry : kIdentityItems) {
    auto found = std::find_if(values.begin(), values.end(),
                              [&](const ReadValue& value) { return value.name == entry.item; });
    out << "  " << entry.label << ": ";
    if (found == values.end()) {
      out << "not answered\n";
      code = kFailed;
    } else if (!found->good()) {
      out << "not read (status " << found->status << ")\n";
      code = kFailed;
    } else {
      out << N(TrimPadding(found->text)) << "\n";
    }
  }
  return session.Finish(code);
}

}  // namespace frame::cmd
