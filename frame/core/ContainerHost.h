// The frame's windows for DTM user interfaces: for each open function the
// frame asks the DTM which control shows it (IDtmActiveXInformation: the
// ProgID, else the class id), creates that control by name inside a frame
// window of its own, activates it there and hands it the invoke id and the
// function-call document (IDtmActiveXControl::Init). Closing asks the control
// first (IDtmActiveXControl::PrepareToRelease); a control that refuses stays
// open and may be asked again later.
//
// The frame window starts at a default size; once the control has built its
// window (its start-up is deferred to a posted message, so the frame pumps
// first), FitToContent sizes the frame window to what the control shows.
//
// Home thread: the frame's thread; every call is made there.
#pragma once

#include <string>
#include <vector>

#include "frame/core/FrameEvents.h"
#include "platform/com/unknown.h"
#include "platform/fdt/Dtm.h"
#include "platform/ui/wnd.h"

namespace frame {

struct HostedUserInterface {
  std::wstring invokeId;
  std::wstring systemTag;
  int functionId = 0;
  std::wstring control;   // the ProgID (or class id) the DTM named
  HWND window = nullptr;  // the frame window
  HWND host = nullptr;    // the control's host window inside it
  com::ComPtr<IDtmActiveXControl> activeX;
  int refusedCloses = 0;  // PrepareToRelease answers of VARIANT_FALSE so far
};

enum class CloseOutcome { Closed, Refused, NotOpen };

class ContainerHost {
 public:
  // Client size of a new frame window, before the control has said more.
  static constexpr int kInitialWidth = 640;
  static constexpr int kInitialHeight = 480;

  explicit ContainerHost(FrameEventLog& events) : events_(events) {}
  ~ContainerHost();  // closes whatever is still open, refused or not
  ContainerHost(const ContainerHost&) = delete;
  ContainerHost& operator=(const ContainerHost&) = delete;

  // Creates, activates and initialises the control that shows `functionCall`
  // for the DTM. False with `error` (nothing left open) when the DTM names no
  // control, the control cannot be created, is no DTM user interface, or its
  // Init fails or answers VARIANT_FALSE.
  bool Open(IDtm* dtm, const std::wstring& systemTag, const std::wstring& invokeId, const std::wstring& functionCall,
            int functionId, std::string* error);
  // PrepareToRelease, then (when accepted) the frame window is destroyed and
  // the control released.
  CloseOutcome Close(const std::wstring& invokeId);
  // Closes every user interface; with `force` also those that refuse (they
  // are released without their consent, logged).
  void CloseAll(bool force);
  // Closes the user interfaces of one DTM (before the DTM is released).
  void CloseOf(const std::wstring& systemTag, bool force);

  // Sizes the frame window so that all the control's windows are visible.
  void FitToContent(const std::wstring& invokeId);

  const HostedUserInterface* Find(const std::wstring& invokeId) const;
  // The user interfaces open now, in opening order.
  const std::vector<HostedUserInterface>& Hosted() const { return open_; }

 private:
  void Destroy(HostedUserInterface& ui);
  CloseOutcome CloseAt(std::size_t index, bool force);

  FrameEventLog& events_;
  std::vector<HostedUserInterface> open_;
};

// The control a DTM names for a function call: IDtmActiveXInformation's
// ProgID, else its class id in braces; empty when it names neither.
std::wstring ControlOfFunction(IDtm* dtm, const std::wstring& functionCall);

}  // namespace frame
