#include "frame/core/Connection.h"

#include <utility>

#include "CoreLib/DtmLib/DataItemRecords.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/recordinfo.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/log.h"

namespace frame {
namespace {

bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

std::string Name(const DtmInstance& instance) { return platform::Narrow(instance.SystemTag()); }

// A read value as text: strings as they are, everything else converted.
std::wstring ValueText(const VARIANT& value) {
  if (value.vt == VT_BSTR) return com::BstrToWString(value.bstrVal);
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) return {};
  com::Variant copy;
  if (FAILED(VariantCopy(copy.get(), &value)) || FAILED(copy.ChangeType(VT_BSTR))) return L"(not printable)";
  return com::BstrToWString(copy.raw().bstrVal);
}

}  // namespace

const char* ConnectionStatusName(LONG status) {
  switch (status) {
    case kNotConnected: return "not connected";
    case kConnected: return "online";
    case kConnectionAborted: return "aborted";
    case kInvalidDevice: return "invalid device";
    default: return "unknown";
  }
}

DeviceConnection::DeviceConnection(Frame& frame, DtmInstance& instance,
                                   std::shared_ptr<frame::sim::Transmitter> transmitter)
    : frame_(frame), instance_(instance), transmitter_(std::move(transmitter)) {
  channel_ = com::MakeObject<frame::channel::H1Channel>(transmitter_);
}

DeviceConnection::~DeviceConnection() {
  if (communicationSet_) {
    std::string ignored;
    Release(&ignored);
  }
}

bool DeviceConnection::Connect(std::chrono::milliseconds timeout, std::string* error) {
  IDtm* dtm = instance_.Dtm();
  if (dtm == nullptr || instance_.Step() != InstanceStep::Configured)
    return Fail(error, "the DTM " + Name(instance_) + " is not configured");
  if (communicationSet_) return Fail(error, "the DTM " + Name(instance_) + " already has the communication");

  FrameEventLog& events = frame_.Container().Events();
  const std::size_t before = events.Count(FrameEventKind::OnlineStateChanged, instance_.SystemTag());
  VARIANT_BOOL accepted = VARIANT_FALSE;
  const HRESULT hr = dtm->SetCommunication(channel_.get(), &accepted);
  if (FAILED(hr)) return Fail(error, "IDtm::SetCommunication failed for " + Name(instance_));
  if (accepted != VARIANT_TRUE) return Fail(error, "the DTM " + Name(instance_) + " refused the communication");
  communicationSet_ = true;

  // The DTM tells the frame whether the device went online; a connection it
  // gave up (aborted, invalid device) ends the wait as well.
  auto reported = [&] {
    if (events.Count(FrameEventKind::OnlineStateChanged, instance_.SystemTag()) > before) return true;
    const LONG status = ConnectionStatus();
    return status == kConnectionAborted || status == kInvalidDevice;
  };
  if (!frame_.PumpUntil(reported, timeout))
    return Fail(error, "the DTM " + Name(instance_) + " did not report the connection in time");
  const auto online = events.Of(FrameEventKind::OnlineStateChanged, instance_.SystemTag());
  const bool wentOnline = online.size() > before && online.back().flag;
  const LONG status = ConnectionStatus();
  if (!wentOnline || status != kConnected)
    return Fail(error, "the DTM " + Name(instance_) + " did not connect to the device (connection status " +
                           std::to_string(status) + ", " + ConnectionStatusName(status) + ")");
  return true;
}

LONG DeviceConnection::ConnectionStatus() const {
  com::ComPtr<IGenericDtm> generic = instance_.As<IGenericDtm>();
  if (!generic) return kNotConnected;
  com::Bstr key(L"PARAM_GET_CONNECTION_STATUS");
  com::Variant value;
  VARIANT_BOOL found = VARIANT_FALSE;
  if (FAILED(generic->GetApplicationData(key.get(), value.get(), &found)) || found != VARIANT_TRUE)
    return kNotConnected;
  if (FAILED(value.ChangeType(VT_I4))) return kNotConnected;
  return value.raw().lVal;
}

bool DeviceConnection::ReadItems(const std::vector<std::wstring>& names, std::vector<ReadValue>* values,
                                 std::string* error) {
  values->clear();
  com::ComPtr<IGenericDtm> generic = instance_.As<IGenericDtm>();
  com::ComPtr<ITypeInfoProvider> types = instance_.As<ITypeInfoProvider>();
  if (!generic || !types) return Fail(error, "the DTM " + Name(instance_) + " offers no item access");
  com::ComPtr<IRecordInfo> itemRecord;
  if (FAILED(types->GetRecordInfo(com::Bstr(DtmLib::kDataItemRecord).get(), itemRecord.Out())) || !itemRecord)
    return Fail(error, "the DTM " + Name(instance_) + " describes no DataItem record");

  SAFEARRAYBOUND bound{static_cast<ULONG>(names.size()), 0};
  com::SafeArray items(SafeArrayCreateEx(VT_RECORD, 1, &bound, itemRecord.get()));
  if (!items) return Fail(error, "no item array");
  for (LONG i = 0; i < static_cast<LONG>(names.size()); ++i) {
    com::Bstr name(names[static_cast<std::size_t>(i)]);
    DtmLib::DataItem item{name.get()};
    if (FAILED(SafeArrayPutElement(items.get(), &i, &item))) return Fail(error, "no item array");
  }

  com::SafeArray results;
  ULONG status = 0;
  const HRESULT hr = generic->ReadSync(items.get(), results.Out(), &status);
  if (FAILED(hr) || !results)
    return Fail(error, "the DTM " + Name(instance_) + " could not read the items (status " +
                           std::to_string(static_cast<LONG>(status)) + ")");
  VARTYPE vt = VT_EMPTY;
  com::ComPtr<IRecordInfo> resultRecord;
  ULONG size = 0;
  if (FAILED(SafeArrayGetVartype(results.get(), &vt)) || vt != VT_RECORD ||
      FAILED(SafeArrayGetRecordInfo(results.get(), resultRecord.Out())) || !resultRecord ||
      FAILED(resultRecord->GetSize(&size)) || size != sizeof(DtmLib::DataItemValueResult))
    return Fail(error, "the DTM " + Name(instance_) + " answered the read in an unknown form");
  for (LONG i = 0; i < results.size(); ++i) {
    DtmLib::DataItemValueResult record{};
    if (FAILED(SafeArrayGetElement(results.get(), &i, &record))) return Fail(error, "unreadable read result");
    values->push_back({com::BstrToWString(record.name), ValueText(record.value), record.status});
    resultRecord->RecordClear(&record);
  }
  return true;
}

bool DeviceConnection::Release(std::string* error) {
  if (!communicationSet_) return true;
  communicationSet_ = false;
  released_ = true;
  IDtm* dtm = instance_.Dtm();
  if (dtm == nullptr) return Fail(error, "the DTM " + Name(instance_) + " is gone");
  bool ok = true;
  FrameEventLog& events = frame_.Container().Events();
  const std::size_t before = events.Count(FrameEventKind::PreparedToReleaseCommunication, instance_.SystemTag());
  VARIANT_BOOL prepared = VARIANT_FALSE;
  if (FAILED(dtm->PrepareToReleaseCommunication(&prepared)) || prepared != VARIANT_TRUE) {
    ok = Fail(error, "the DTM " + Name(instance_) + " refused to prepare the release of the communication");
  } else if (!frame_.PumpUntil(
                 [&] {
                   return events.Count(FrameEventKind::PreparedToReleaseCommunication, instance_.SystemTag()) > before;
                 },
                 frame_.Options().releaseTimeout)) {
    ok = Fail(error, "the DTM " + Name(instance_) + " did not report OnPreparedToReleaseCommunication in time");
  }
  // The disconnect answer arrives through the channel; let it be delivered.
  frame_.PumpUntil([&] { return !channel_->IsConnected(); }, std::chrono::milliseconds(2000));
  VARIANT_BOOL released = VARIANT_FALSE;
  if (FAILED(dtm->ReleaseCommunication(&released)) || released != VARIANT_TRUE) {
    if (ok) ok = Fail(error, "the DTM " + Name(instance_) + " refused to release the communication");
  }
  frame_.PumpPending();
  return ok;
}

}  // namespace frame
