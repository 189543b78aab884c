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
// failure, bounded by the timeout.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/channel/H1Channel.h"
#include "frame/core/Frame.h"
#include "frame/sim/Transmitter.h"
#include "platform/com/unknown.h"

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
  bool good() const { return status >= 0; }
};

class DeviceConnection {
 public:
  // `instance` must be configured and outlive the connection.
  DeviceConnection(Frame& frame, DtmInstance& instance, std::shared_ptr<frame::sim::Transmitter> transmitter);
  ~DeviceConnection();  // releases the communication when still held
  DeviceConnection(const DeviceConnection&) = delete;
  DeviceConnection& operator=(const DeviceConnection&) = delete;

  // SetCommunication, then pumps until the device is online; false with
  // `error` when the DTM refused, reported failure, or did not finish in time.
  bool Connect(std::chrono::milliseconds timeout, std::string* error);
  // The DTM's connection status (kNotConnected when it reports none).
  LONG ConnectionStatus() const;
  // Reads the items through the DTM (pumping while it waits for the device).
  bool ReadItems(const std::vector<std::wstring>& names, std::vector<ReadValue>* values, std::string* error);
  // PrepareToReleaseCommunication (the DTM disconnects), ReleaseCommunication.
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
};

}  // namespace frame
