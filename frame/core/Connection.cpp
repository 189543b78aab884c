/*
 * Hands one DTM instance a communication channel, waits until it is online with a device it
 * accepts, moves items through it and takes the channel back. Connect comes first and Release
 * last; the destructor releases if the caller did not, unless the DTM has refused. Waiting is done
 * by pumping the frame, with the event log and status values polled from the DTM deciding when a
 * wait ends. Item calls pack names or values into arrays of records whose layout the DTM itself
 * describes, and unpack the answer after checking its layout. Failures return false with a text in
 * the caller's string.
 */
#include "frame/core/Connection.h"

#include <algorithm>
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

// The result is false in every case, so a caller can set the message and leave in one statement. A
// null `error` drops the text.
bool FailWith(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

std::string Name(const DtmInstance& instance) { return platform::Narrow(instance.SystemTag()); }

// A read value as text: strings as they are, everything else converted;
// booleans as "True"/"False".
std::wstring ValueText(const VARIANT& value) {
  if (value.vt == VT_BSTR) return com::BstrToWString(value.bstrVal);
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) return {};
  com::Variant copy;
  // VARIANT_ALPHABOOL makes a true boolean come out as "True"; without it the conversion would
  // give "-1". The result goes into a separate variant so the caller's value keeps its type.
  if (FAILED(VariantChangeType(copy.get(), &value, VARIANT_ALPHABOOL, VT_BSTR))) return L"(not printable)";
  return com::BstrToWString(copy.raw().bstrVal);
}

}  // namespace

// Takes the raw number the DTM answered, so a value outside the four known ones is possible and
// gets a name too.
const char* ConnectionStatusName(LONG status) {
  switch (status) {
    case kNotConnected: return "not connected";
    case kConnected: return "online";
    case kConnectionAborted: return "aborted";
    case kInvalidDevice: return "invalid device";
    default: return "unknown";
  }
}

// The frame and the instance are held by reference and must outlive this object, because the
// destructor may still call Release on them. The channel is made here, but the DTM does not get it
// before Connect.
DeviceConnection::DeviceConnection(Frame& frame, DtmInstance& instance,
                                   std::shared_ptr<frame::sim::Transmitter> transmitter)
    : frame_(frame), instance_(instance), transmitter_(std::move(transmitter)) {
  channel_ = com::MakeObject<frame::channel::H1Channel>(transmitter_);
}

DeviceConnection::~DeviceConnection() {
  // A release the DTM refused is not forced (nor asked about again) here.
  if (communicationSet_ && !releaseRefused_) {
    // A destructor has nobody to report to, so the text of a failed release is dropped.
    std::string ignored;
    Release(&ignored);
  }
}

// Succeeds only when the last reported online state is true and the polled status is kConnected. A
// failure after the DTM accepted the channel leaves the communication set: a further Connect is
// then refused until Release or the destructor has given it back.
bool DeviceConnection::Connect(std::chrono::milliseconds timeout, std::string* error) {
  IDtm* dtm = instance_.Dtm();
  if (dtm == nullptr || instance_.Step() != InstanceStep::Configured)
    return FailWith(error, "the DTM " + Name(instance_) + " is not configured");
  if (communicationSet_) return FailWith(error, "the DTM " + Name(instance_) + " already has the communication");

  FrameEventLog& events = frame_.Container().Events();
  // Taken before SetCommunication, so that an event the DTM reports from inside that call is
  // counted, while events of an earlier connection are not.
  const std::uint64_t mark = events.Mark();
  const auto giveUp = std::chrono::steady_clock::now() + timeout;
  // Both waits below share one deadline. With a time-out of 10 s, a first wait of 7 s leaves 3 s
  // for the second; a deadline already passed gives 0, not a negative time.
  auto remaining = [&] {
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now()),
                    std::chrono::milliseconds(0));
  };
  VARIANT_BOOL accepted = VARIANT_FALSE;
  const HRESULT hr = dtm->SetCommunication(channel_.get(), &accepted);
  if (FAILED(hr)) return FailWith(error, "IDtm::SetCommunication failed for " + Name(instance_));
  // A successful call can still carry a refusal in `accepted`, so the two are checked and reported
  // separately.
  if (accepted != VARIANT_TRUE) return FailWith(error, "the DTM " + Name(instance_) + " refused the communication");
  // Set before the waits, so that a time-out in either of them still leads to a release.
  communicationSet_ = true;

  // The DTM tells the frame whether the device went online; a connection it
  // gave up (aborted, invalid device) ends the wait as well.
  auto reported = [&] {
    if (events.CountSince(mark, FrameEventKind::OnlineStateChanged, instance_.SystemTag()) > 0) return true;
    const LONG status = ConnectionStatus();
    return status == kConnectionAborted || status == kInvalidDevice;
  };
  if (!frame_.PumpUntil(reported, remaining()))
    return FailWith(error, "the DTM " + Name(instance_) + " did not report the connection in time");
  // Online is not yet connected to the right device: the DTM reads the
  // device's identity after it went online and takes the connection back
  // when the device is not one it serves.
  auto checked = [&] { return !DeviceCheckPending() || ConnectionStatus() != kConnected; };
  if (!frame_.PumpUntil(checked, remaining()))
    return FailWith(error, "the DTM " + Name(instance_) + " did not finish checking the device in time");
  // The last event decides: a device that went online and was then dropped by the identity check
  // has logged true, then false, and counts as not connected.
  const auto online = events.Since(mark, FrameEventKind::OnlineStateChanged, instance_.SystemTag());
  const bool wentOnline = !online.empty() && online.back().flag;
  const LONG status = ConnectionStatus();
  if (!wentOnline || status != kConnected) {
    std::string why = "the DTM " + Name(instance_) + " did not connect to the device (connection status " +
                      std::to_string(status) + ", " + ConnectionStatusName(status) + ")";
    // The latest error message the DTM logged since the mark usually names the cause, so it is
    // appended to the status text.
    const auto messages = events.Since(mark, FrameEventKind::ErrorMessage, instance_.SystemTag());
    if (!messages.empty()) why += ": " + platform::Narrow(messages.back().text);
    return FailWith(error, why);
  }
  return true;
}

// Asks the DTM by key. A missing interface, a failed call, an unknown key and an answer that is
// not a number all read as kNotConnected, which does not end the first wait in Connect.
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

// Anything but a clear yes counts as no check pending, so a DTM that does not know this key is not
// held in Connect until the time-out.
bool DeviceConnection::DeviceCheckPending() const {
  com::ComPtr<IGenericDtm> generic = instance_.As<IGenericDtm>();
  if (!generic) return false;
  com::Bstr key(L"PARAM_DEVICE_CHECK_PENDING");
  com::Variant value;
  VARIANT_BOOL found = VARIANT_FALSE;
  if (FAILED(generic->GetApplicationData(key.get(), value.get(), &found)) || found != VARIANT_TRUE) return false;
  if (FAILED(value.ChangeType(VT_BOOL))) return false;
  return value.raw().boolVal != VARIANT_FALSE;
}

// True means that the DTM answered, not that each item was read: the outcome of an item is in its
// own status. Earlier content of `values` is dropped first, and a failure midway through the
// answer leaves the records read so far.
bool DeviceConnection::ReadItems(const std::vector<std::wstring>& names, std::vector<ReadValue>* values,
                                 std::string* error) {
  values->clear();
  com::ComPtr<IGenericDtm> generic = instance_.As<IGenericDtm>();
  com::ComPtr<ITypeInfoProvider> types = instance_.As<ITypeInfoProvider>();
  if (!generic || !types) return FailWith(error, "the DTM " + Name(instance_) + " offers no item access");
  com::ComPtr<IRecordInfo> itemRecord;
  if (FAILED(types->GetRecordInfo(com::Bstr(DtmLib::kDataItemRecord).get(), itemRecord.Out())) || !itemRecord)
    return FailWith(error, "the DTM " + Name(instance_) + " describes no DataItem record");

  SAFEARRAYBOUND bound{static_cast<ULONG>(names.size()), 0};
  com::SafeArray items(SafeArrayCreateEx(VT_RECORD, 1, &bound, itemRecord.get()));
  if (!items) return FailWith(error, "no item array");
  for (LONG i = 0; i < static_cast<LONG>(names.size()); ++i) {
    com::Bstr name(names[static_cast<std::size_t>(i)]);
    // The record only borrows the name's BSTR. SafeArrayPutElement copies the record with its
    // string, so `name` may be freed at the end of each pass.
    DtmLib::DataItem item{name.get()};
    if (FAILED(SafeArrayPutElement(items.get(), &i, &item))) return FailWith(error, "no item array");
  }

  com::SafeArray results;
  ULONG status = 0;
  const HRESULT hr = generic->ReadSync(items.get(), results.Out(), &status);
  if (FAILED(hr) || !results)
    return FailWith(error, "the DTM " + Name(instance_) + " could not read the items (status " +
                           std::to_string(static_cast<LONG>(status)) + ")");
  // SafeArrayGetElement below writes a whole record into a local struct, so the DTM's record must
  // have exactly the size of that struct; a larger one would write past its end.
  VARTYPE vt = VT_EMPTY;
  com::ComPtr<IRecordInfo> resultRecord;
  ULONG size = 0;
  if (FAILED(SafeArrayGetVartype(results.get(), &vt)) || vt != VT_RECORD ||
      FAILED(SafeArrayGetRecordInfo(results.get(), resultRecord.Out())) || !resultRecord ||
      FAILED(resultRecord->GetSize(&size)) || size != sizeof(DtmLib::DataItemValueResult))
    return FailWith(error, "the DTM " + Name(instance_) + " answered the read in an unknown form");
  for (LONG i = 0; i < results.size(); ++i) {
    DtmLib::DataItemValueResult record{};
    if (FAILED(SafeArrayGetElement(results.get(), &i, &record))) return FailWith(error, "unreadable read result");
    values->push_back({com::BstrToWString(record.name), ValueText(record.value), record.status, com::Variant(record.value)});
    // The element was copied out of the array and its strings belong to this loop. They are freed
    // here, once the text has been taken from them.
    resultRecord->RecordClear(&record);
  }
  return true;
}

namespace {

// The values as an array of "DataItemValue" records of the DTM; null with
// `error` when the DTM describes none.
com::SafeArray ValueArray(DtmInstance& instance, const std::vector<WriteValue>& values, std::string* error) {
  com::ComPtr<ITypeInfoProvider> types = instance.As<ITypeInfoProvider>();
  com::ComPtr<IRecordInfo> valueRecord;
  if (!types || FAILED(types->GetRecordInfo(com::Bstr(DtmLib::kDataItemValueRecord).get(), valueRecord.Out())) ||
      !valueRecord) {
    FailWith(error, "the DTM " + Name(instance) + " describes no DataItemValue record");
    return com::SafeArray();
  }
  SAFEARRAYBOUND bound{static_cast<ULONG>(values.size()), 0};
  com::SafeArray items(SafeArrayCreateEx(VT_RECORD, 1, &bound, valueRecord.get()));
  if (!items) {
    FailWith(error, "no item array");
    return com::SafeArray();
  }
  for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
    const WriteValue& entry = values[static_cast<std::size_t>(i)];
    com::Bstr name(entry.name);
    DtmLib::DataItemValue item{name.get(), entry.value.raw()};  // copied by SafeArrayPutElement
    if (FAILED(SafeArrayPutElement(items.get(), &i, &item))) {
      FailWith(error, "no item array");
      return com::SafeArray();
    }
  }
  return items;
}

// The "DataItemResult" records of the DTM's answer; false with `error` when
// they are in another form.
bool ReadResults(DtmInstance& instance, SAFEARRAY* answers, std::vector<WriteResult>* results, std::string* error) {
  // Appends to `results` without clearing it; the callers do that before the DTM is asked.
  VARTYPE vt = VT_EMPTY;
  com::ComPtr<IRecordInfo> resultRecord;
  ULONG size = 0;
  if (FAILED(SafeArrayGetVartype(answers, &vt)) || vt != VT_RECORD ||
      FAILED(SafeArrayGetRecordInfo(answers, resultRecord.Out())) || !resultRecord ||
      FAILED(resultRecord->GetSize(&size)) || size != sizeof(DtmLib::DataItemResult))
    return FailWith(error, "the DTM " + Name(instance) + " answered in an unknown form");
  // These starting values describe an empty range, so the loop does nothing unless the bounds are
  // filled in. Bounds of 1 and 3 read three records.
  LONG lower = 0;
  LONG upper = -1;
  SafeArrayGetLBound(answers, 1, &lower);
  SafeArrayGetUBound(answers, 1, &upper);
  for (LONG i = lower; i <= upper; ++i) {
    DtmLib::DataItemResult record{};
    if (FAILED(SafeArrayGetElement(answers, &i, &record))) return FailWith(error, "unreadable result");
    results->push_back({com::BstrToWString(record.name), record.status, com::BstrToWString(record.message)});
    resultRecord->RecordClear(&record);
  }
  return true;
}

}  // namespace

// As with reading, true says that the answer was understood; whether an item was written is told
// by its own status and message.
bool DeviceConnection::WriteItems(const std::vector<WriteValue>& values, std::vector<WriteResult>* results,
                                  std::string* error) {
  results->clear();
  com::ComPtr<IGenericDtm> generic = instance_.As<IGenericDtm>();
  if (!generic) return FailWith(error, "the DTM " + Name(instance_) + " offers no item access");
  com::SafeArray items = ValueArray(instance_, values, error);
  if (!items) return false;

  com::SafeArray answers;
  ULONG status = 0;
  const HRESULT hr = generic->WriteSync(items.get(), answers.Out(), &status);
  // A successful call without an answer array counts as a failure too, since nothing would tell
  // what became of the items.
  if (FAILED(hr) || !answers)
    return FailWith(error, "the DTM " + Name(instance_) + " could not write the items (status " +
                           std::to_string(static_cast<LONG>(status)) + ")");
  return ReadResults(instance_, answers.get(), results, error);
}

// True does not mean that the values are accepted: a refusal that comes with records also returns
// true, with the records in `refusals`. The caller has to look at both.
bool DeviceConnection::ValidateChange(const std::vector<WriteValue>& values, std::vector<WriteResult>* refusals,
                                      std::string* error) {
  refusals->clear();
  com::ComPtr<IGenericDtm> generic = instance_.As<IGenericDtm>();
  if (!generic) return FailWith(error, "the DTM " + Name(instance_) + " offers no item access");
  com::SafeArray items = ValueArray(instance_, values, error);
  if (!items) return false;
  com::SafeArray answers;
  VARIANT_BOOL ok = VARIANT_FALSE;
  const HRESULT hr = generic->ValidateChange(items.get(), answers.Out(), &ok);
  if (FAILED(hr)) return FailWith(error, "the DTM " + Name(instance_) + " could not check the values");
  // Unlike in WriteItems, a missing array is no error here, because a DTM with no objection may
  // have nothing to list.
  if (answers && !ReadResults(instance_, answers.get(), refusals, error)) return false;
  // A check that could not run refuses what it could not judge; a refusal
  // without a record still refuses the change.
  if (ok != VARIANT_TRUE && refusals->empty())
    return FailWith(error, "the DTM " + Name(instance_) + " refused the values without saying why");
  return true;
}

// Runs in a fixed order: ask the DTM to prepare, wait for its report, let the channel disconnect,
// then take the channel back. Without a communication set it succeeds at once, so repeated calls
// do no harm. After a refusal to prepare, the communication stays set and the call can be made
// again.
bool DeviceConnection::Release(std::string* error) {
  if (!communicationSet_) return true;
  IDtm* dtm = instance_.Dtm();
  if (dtm == nullptr) {
    communicationSet_ = false;
    return FailWith(error, "the DTM " + Name(instance_) + " is gone");
  }
  bool ok = true;
  FrameEventLog& events = frame_.Container().Events();
  // Marked before the request, since the DTM may report that it is prepared before the call
  // returns.
  const std::uint64_t mark = events.Mark();
  VARIANT_BOOL prepared = VARIANT_FALSE;
  const HRESULT hr = dtm->PrepareToReleaseCommunication(&prepared);
  if (SUCCEEDED(hr) && prepared != VARIANT_TRUE) {
    // The DTM keeps the device (its user cancelled, or a transfer runs):
    // taking the channel away now would lose what it still has to do.
    releaseRefused_ = true;
    return FailWith(error, "the DTM " + Name(instance_) + " refused to prepare the release of the communication");
  }
  // From here the release is carried through whatever fails, and `ok` only records the outcome.
  // Clearing the flag now keeps the destructor from starting a second release.
  communicationSet_ = false;
  released_ = true;
  releaseRefused_ = false;
  // After a failed call no report can be expected, so the wait is skipped, but the channel is
  // still taken back below.
  if (FAILED(hr)) {
    ok = FailWith(error, "the DTM " + Name(instance_) + " failed to prepare the release of the communication");
  } else if (!frame_.PumpUntil(
                 [&] {
                   return events.CountSince(mark, FrameEventKind::PreparedToReleaseCommunication,
                                            instance_.SystemTag()) > 0;
                 },
                 frame_.Options().releaseTimeout)) {
    ok = FailWith(error, "the DTM " + Name(instance_) + " did not report OnPreparedToReleaseCommunication in time");
  }
  // The disconnect answer arrives through the channel; let it be delivered.
  frame_.PumpUntil([&] { return !channel_->IsConnected(); }, std::chrono::milliseconds(2000));
  VARIANT_BOOL released = VARIANT_FALSE;
  if (FAILED(dtm->ReleaseCommunication(&released)) || released != VARIANT_TRUE) {
    // An earlier failure keeps its message, as it is nearer to the cause than this one.
    if (ok) ok = FailWith(error, "the DTM " + Name(instance_) + " refused to release the communication");
  }
  frame_.PumpPending();
  return ok;
}

}  // namespace frame
