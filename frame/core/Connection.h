// The frame's online session with one DTM instance over the FF H1 channel to
// the simulated transmitter:
//
//   DeviceConnection connection(frame, instance, transmitter);
//   connection.Connect(timeout, &error);         // IDtm::SetCommunication, then pumps
//   connection.ReadItems({L"rb_manufac_id"}, &values, &error);  // IGenericDtm::ReadSync
//   connection.Release(&error);                  // PrepareToReleaseCommunication, ReleaseCommunication
//
// Everything runs on the calling thread, which is the frame's thread: the
// channel is created there and answers through messages posted to it, so the
// waits pump that thread's messages. Connect waits until the DTM reports the
// device online (OnOnlineStateChanged) or a connection status that means
// failure, then until the DTM's check of the device has ended, all bounded by
// the timeout.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/StatusCode.h"
#include "frame/channel/H1Channel.h"
#include "frame/core/Frame.h"
#include "frame/sim/Transmitter.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace frame {

// The DTM's connection status values (IGenericDtm::GetApplicationData
// "PARAM_GET_CONNECTION_STATUS"; not reported while not connected).
inline constexpr LONG kNotConnected = 0;
inline constexpr LONG kConnected = 1;
inline constexpr LONG kConnectionAborted = 2;
inline constexpr LONG kInvalidDevice = 3;
const char* ConnectionStatusName(LONG status);

// One item as the DTM read it: its value as text and the DTM's status.
struct ReadValue {
  std::wstring name;
  std::wstring text;
  LONG status = 0;
  com::Variant value;  // the value as the DTM answered it
  bool good() const { return status >= 0; }
};

// One item to write through the DTM, and the DTM's outcome of writing it.
struct WriteValue {
  std::wstring name;
  com::Variant value;
};
struct WriteResult {
  std::wstring name;
  LONG status = 0;
  std::wstring message;  // the DTM's explanation, when it gives one
  // Whether the value was written: DtmLib::IsWrittenStatus(status), as every
  // path that reports a write asks it.
};

class DeviceConnection {
 public:
  // `instance` must be configured and outlive the connection.
  DeviceConnection(Frame& frame, DtmInstance& instance, std::shared_ptr<frame::sim::Transmitter> transmitter);
  ~DeviceConnection();  // releases the communication when still held
  DeviceConnection(const DeviceConnection&) = delete;
  DeviceConnection& operator=(const DeviceConnection&) = delete;

  // SetCommunication, then pumps until the device is online and the DTM has
  // finished checking that it is the right device (application data
  // "PARAM_DEVICE_CHECK_PENDING"); false with `error` when the DTM refused,
  // reported failure (with the message it gave the frame), or did not finish
  // in time.
  bool Connect(std::chrono::milliseconds timeout, std::string* error);
  // The DTM's connection status (kNotConnected when it reports none).
  LONG ConnectionStatus() const;
  // True while the DTM checks the connected device (false for a DTM that
  // does not say).
  bool DeviceCheckPending() const;
  // Reads the items through the DTM (pumping while it waits for the device).
  bool ReadItems(const std::vector<std::wstring>& names, std::vector<ReadValue>* values, std::string* error);
  // Writes the values through the DTM (IGenericDtm::WriteSync, pumping while
  // it waits); one result per item the DTM answered for.
  bool WriteItems(const std::vector<WriteValue>& values, std::vector<WriteResult>* results, std::string* error);
  // The DTM's check of the values as one change (IGenericDtm::ValidateChange),
  // judged against the device's values: one result per refused value, its
  // message saying why (none when the DTM takes the change). False with
  // `error` when the DTM could not judge it.
  bool ValidateChange(const std::vector<WriteValue>& values, std::vector<WriteResult>* refusals, std::string* error);
  // PrepareToReleaseCommunication (the DTM disconnects), ReleaseCommunication.
  // When the DTM refuses to prepare (its user cancelled), the communication
  // stays with the DTM: false with `error`, and a later Release may try again.
  bool Release(std::string* error);
  // True once Release has given back a communication the DTM held.
  bool WasConnected() const { return released_; }

  frame::channel::H1Channel& Channel() { return *channel_; }

 private:
  Frame& frame_;
  DtmInstance& instance_;
  std::shared_ptr<frame::sim::Transmitter> transmitter_;
  com::ComPtr<frame::channel::H1Channel> channel_;
  bool communicationSet_ = false;
  bool released_ = false;
  bool releaseRefused_ = false;
};

}  // namespace frame
