// The frame's side of the DTM user interfaces (IFdtActiveX, IFdtActiveX2): a
// DTM asks the frame to open the user interface of one of its functions
// (tabbed, or as a modal dialog) and later to close it again by the invoke id
// the frame gave it. The frame keeps the table of open user interfaces, gives
// each a new invoke id (a GUID in braces), answers from its settings, and
// records and logs every request in the event log. Creating and showing the
// controls themselves is not this class's job.
//
// Home thread: the frame's thread (the container's apartment); DTM worker
// threads reach it only through the Global Interface Table. The table and
// the settings are locked, so tests may read them from anywhere.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "frame/core/FrameEvents.h"
#include "platform/com/bstr.h"
#include "platform/com/hresult.h"
#include "platform/com/variant.h"

namespace frame {

// How the frame answers a request to open or close a user interface.
enum class UserInterfaceAnswer {
  Accept,  // S_OK, VARIANT_TRUE
  Refuse,  // S_OK, VARIANT_FALSE
  Fail,    // E_FAIL, VARIANT_FALSE (a frame that cannot serve the request)
};

struct UserInterfaceAnswers {
  UserInterfaceAnswer open = UserInterfaceAnswer::Accept;
  UserInterfaceAnswer openDialog = UserInterfaceAnswer::Accept;
  UserInterfaceAnswer close = UserInterfaceAnswer::Accept;
};

// A user interface the frame holds open for a DTM.
struct OpenUserInterface {
  std::wstring invokeId;  // given by the frame, "{...}"
  std::wstring systemTag;
  int functionId = 0;
  bool dialog = false;  // opened as a modal dialog
};

// The function id of an FDT function-call document (attribute "functionId",
// in any namespace, of the "FDTFunctionCall" child of the root). Nothing when
// the text is not XML, holds no function call or its id is not a number.
std::optional<int> ReadFunctionCall(const std::wstring& document);
// The function-call document of a function id, as the frame hands it to a DTM.
std::wstring FunctionCallDocument(long functionId);

class FrameActiveX {
 public:
  explicit FrameActiveX(FrameEventLog& events) : events_(events) {}

  void SetAnswers(const UserInterfaceAnswers& answers);
  UserInterfaceAnswers Answers() const;
  // In opening order.
  std::vector<OpenUserInterface> OpenUserInterfaces() const;

  // IFdtActiveX / IFdtActiveX2. E_POINTER without a result pointer;
  // E_INVALIDARG (result FALSE, recorded as refused) for a function call the
  // frame cannot read. Closing an invoke id that is not open is answered as
  // the setting says (nothing to close; logged), so that a DTM that lost track
  // of a user interface can still drop its own bookkeeping.
  HRESULT OpenActiveXControlRequest(BSTR systemTag, BSTR functionCall, VARIANT_BOOL* result);
  HRESULT OpenDialogActiveXControlRequest(BSTR systemTag, BSTR functionCall, VARIANT_BOOL* result);
  HRESULT CloseActiveXControlRequest(BSTR invokeId, VARIANT_BOOL* result);

  // The frame's own opening (its user picked a function): a new invoke id in
  // the table; empty when no id can be made. Forget takes an id out again
  // (the user interface was closed, or could not be shown).
  std::wstring Register(const std::wstring& systemTag, int functionId);
  void Forget(const std::wstring& invokeId);

  // Told of each accepted open request (with its function-call document) and
  // each accepted close request, after the answer is decided and outside the
  // table's lock; the frame shows and closes the user interfaces from them.
  using OpenListener = std::function<void(const OpenUserInterface& ui, const std::wstring& functionCall)>;
  using CloseListener = std::function<void(const std::wstring& invokeId)>;
  void SetListeners(OpenListener onOpen, CloseListener onClose);

 private:
  HRESULT Open(bool dialog, BSTR systemTag, BSTR functionCall, VARIANT_BOOL* result);
  void Record(FrameEvent event);

  FrameEventLog& events_;
  mutable std::mutex mutex_;
  UserInterfaceAnswers answers_;
  std::vector<OpenUserInterface> open_;
  OpenListener onOpen_;
  CloseListener onClose_;
};

}  // namespace frame
