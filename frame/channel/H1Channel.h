// The frame's FF H1 communication channel (IFdtCommunication) to the simulated
// transmitter. It lives on the frame's thread: create it there; it owns a
// hidden window there through which it answers. Every answer is delivered
// later, from a message posted to that window (never inside the request
// call), through the IFdtCommunicationEvents the DTM gave with its connect
// request: one answer per accepted request, echoing the request's invoke id,
// after the bus time of the transmitter's BusConditions: a transaction moves
// the clock on by the time it takes on an H1 bus, and its answer comes after
// the latency (none unless set). A thread of the
// channel waits on the clock for the first answer's due time and posts to the
// window then, so that an answer comes at the latency asked for (no window
// timer, whose 10 ms minimum would hold every answer back to it). It is a
// thread of the platform waiting in the platform's waits, so that on a
// stopped clock a late answer comes at its clock time too: the clock stops at
// its due time as at any other thread's time-out.
//
// Requests and answers are FDT FF H1 documents, read and written by the
// frame's own code (H1Documents.h). A transaction's request is read when it
// is accepted; the transmitter is asked when the answer is due, as a device
// on the bus would answer then.
//
// Faults (BusConditions): a transaction without an answer, a late answer, and
// a lost connection (the channel then aborts the connection through
// IFdtCommunicationEvents::OnAbort, drops the answers still due, and refuses
// transactions until the DTM connects again).
#pragma once

#include <chrono>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "frame/sim/Transmitter.h"
#include "platform/com/unknown.h"
#include "platform/fdt/Dtm.h"
#include "platform/fdt/FdtFrame.h"
#include "platform/win/sync.h"
#include "platform/win/window.h"
#include "platform/xml/dom.h"

namespace frame::channel {

class H1Channel : public com::ComObject<IFdtCommunication> {
 public:
  // The posted message that tells the channel's window an answer may be due.
  static constexpr UINT kAnswerMessage = WM_APP + 0x51;
  // The readings of transaction requests the channel keeps, by their text
  // (the least recently used goes when a new one comes).
  static constexpr std::size_t kKeptRequests = 256;

  struct Counters {
    int accepted = 0;  // connect, disconnect and transaction requests accepted
    int refused = 0;   // requests refused (result false)
    int answered = 0;  // answers delivered to the DTM
    int dropped = 0;   // accepted requests left without an answer (faults, lost connection, abort)
    int aborts = 0;    // connections aborted by the channel
    int requestsRead = 0;  // transaction requests read from their text (not found among the kept readings)
    // Where the time of the answered transactions went on the channel's side:
    // answering them (device served, answer built) and
    // delivering them later than due (timer and message-loop delays).
    std::chrono::nanoseconds answerTime{};
    std::chrono::nanoseconds deliveryDelay{};
  };

  explicit H1Channel(std::shared_ptr<frame::sim::Transmitter> transmitter);
  ~H1Channel() override;

  // Requests are validated against these schemas when given (null: not validated).
  void SetSchemas(std::shared_ptr<xml::SchemaCache> schemas);
  // Breaks the connection now, as a bus fault would (delivered from the message loop).
  void LoseConnection();

  bool IsConnected() const;
  std::wstring CommunicationReference() const;
  Counters GetCounters() const;
  DWORD FrameThreadId() const;

  // IDispatch: no type information.
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

  // IFdtCommunication
  HRESULT ConnectRequest(IFdtCommunicationEvents* callback, BSTR invokeId, BSTR protocolId, BSTR request,
                         VARIANT_BOOL* result) override;
  HRESULT TransactionRequest(BSTR invokeId, BSTR request, VARIANT_BOOL* result) override;
  HRESULT DisconnectRequest(BSTR invokeId, BSTR request, VARIANT_BOOL* result) override;
  HRESULT AbortRequest(BSTR communicationReference) override;
  HRESULT GetSupportedProtocols(BSTR* protocols) override;

 private:
  struct State;
  std::shared_ptr<State> state_;
  HWND window_ = nullptr;
  platform::win::UniqueHandle waker_;  // the thread that posts when an answer falls due
};

}  // namespace frame::channel
