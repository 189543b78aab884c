/*
 * Answers a DTM's requests to open and close its user interfaces and keeps the list of those that
 * are open. An open request is parsed for its function id and given the configured answer; if
 * accepted, it is entered under a fresh invoke id, recorded as an event and handed to the open
 * listener. A close request finds the entry by that id and follows the same path. One mutex guards
 * list, answers and listeners, and it is released before events are recorded or listeners run.
 */
#include "frame/core/FrameActiveX.h"

#include <algorithm>
#include <cwctype>

#include "frame/core/FrameLog.h"
#include "platform/com/guid.h"
#include "platform/xml/dom.h"

namespace frame {
namespace {

// Accepts a whole decimal number with white space around it: " 12 " gives 12, while "12a" fails
// because stol uses only two of its three characters.
std::optional<int> ParseFunctionId(const std::wstring& text) {
  std::size_t start = 0, end = text.size();
  while (start < end && std::iswspace(text[start])) ++start;
  while (end > start && std::iswspace(text[end - 1])) --end;
  if (start == end) return std::nullopt;
  try {
    std::size_t used = 0;
    const std::wstring digits = text.substr(start, end - start);
    const long value = std::stol(digits, &used, 10);
    if (used != digits.size() || value < -32768 || value > 32767) return std::nullopt;  // a 16-bit function id
    // The cast cannot lose anything, since the range was checked on the long.
    return static_cast<int>(value);
  } catch (...) {
    // stol throws when there are no digits and when the number overflows a long; both count as
    // unreadable.
    return std::nullopt;
  }
}

std::wstring NewInvokeId() {
  GUID guid{};
  if (FAILED(CoCreateGuid(&guid))) return {};
  return com::FormatGuid(guid, true);
}

// VARIANT_TRUE is -1, so a plain cast of true, giving 1, would not equal it.
VARIANT_BOOL Flag(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// Only Fail becomes a failed call; any other answer returns S_OK and reaches the DTM through the
// result flag.
HRESULT Code(UserInterfaceAnswer answer) { return answer == UserInterfaceAnswer::Fail ? E_FAIL : S_OK; }

}  // namespace

// Looks only at the root's direct children and compares base names, so namespace prefixes do not
// matter. The first FDTFunctionCall decides: without a readable functionId the result is empty,
// even if another one follows.
std::optional<int> ReadFunctionCall(const std::wstring& document) {
  xml::Document dom;
  if (!dom.loadXML(document)) return std::nullopt;
  xml::Node root = dom.documentElement();
  if (!root) return std::nullopt;
  for (const xml::Node& child : root.childNodes()) {
    if (child.nodeType() != xml::NodeType::Element || child.baseName() != L"FDTFunctionCall") continue;
    for (const xml::Node& attribute : child.attributes())
      if (attribute.baseName() == L"functionId") return ParseFunctionId(attribute.text());
    return std::nullopt;
  }
  return std::nullopt;
}

std::wstring FunctionCallDocument(long functionId) {
  return L"<FDT xmlns='x-schema:DTMFunctionCallSchema.xml' xmlns:func='x-schema:DTMFunctionsSchema.xml'>"
         L"<FDTFunctionCall func:functionId='" +
         std::to_wstring(functionId) + L"'/></FDT>";
}

// Enters a user interface that no DTM request opened, as a non-dialog, without event or listener
// call. Empty when no id could be made; nothing is entered then.
std::wstring FrameActiveX::Register(const std::wstring& systemTag, int functionId) {
  std::wstring invokeId = NewInvokeId();
  if (invokeId.empty()) return {};
  std::lock_guard lock(mutex_);
  open_.push_back({invokeId, systemTag, functionId, false});
  return invokeId;
}

// Drops the entry silently, with no event and no listener call; an unknown id changes nothing.
void FrameActiveX::Forget(const std::wstring& invokeId) {
  std::lock_guard lock(mutex_);
  std::erase_if(open_, [&](const OpenUserInterface& ui) { return ui.invokeId == invokeId; });
}

// A request that has already copied the old listener may still call it after this returns.
void FrameActiveX::SetListeners(OpenListener onOpen, CloseListener onClose) {
  std::lock_guard lock(mutex_);
  onOpen_ = std::move(onOpen);
  onClose_ = std::move(onClose);
}

void FrameActiveX::SetAnswers(const UserInterfaceAnswers& answers) {
  std::lock_guard lock(mutex_);
  answers_ = answers;
}

UserInterfaceAnswers FrameActiveX::Answers() const {
  std::lock_guard lock(mutex_);
  return answers_;
}

std::vector<OpenUserInterface> FrameActiveX::OpenUserInterfaces() const {
  std::lock_guard lock(mutex_);
  return open_;
}

void FrameActiveX::Record(FrameEvent event) {
  // Logged first, because the next line moves the event away.
  FRAME_LOG_INFO(DescribeFrameEvent(event));
  events_.Add(std::move(event));
}

HRESULT FrameActiveX::OpenActiveXControlRequest(BSTR systemTag, BSTR functionCall, VARIANT_BOOL* result) {
  return Open(false, systemTag, functionCall, result);
}

HRESULT FrameActiveX::OpenDialogActiveXControlRequest(BSTR systemTag, BSTR functionCall, VARIANT_BOOL* result) {
  return Open(true, systemTag, functionCall, result);
}

HRESULT FrameActiveX::Open(bool dialog, BSTR systemTag, BSTR functionCall, VARIANT_BOOL* result) {
  if (result == nullptr) return E_POINTER;
  *result = VARIANT_FALSE;
  const FrameEventKind kind = dialog ? FrameEventKind::OpenDialogUserInterface : FrameEventKind::OpenUserInterface;
  const std::wstring tag = com::BstrToWString(systemTag);
  const std::optional<int> functionId = ReadFunctionCall(com::BstrToWString(functionCall));
  if (!functionId) {
    FRAME_LOG_ERROR(FrameEventName(kind) << " " << platform::Narrow(tag)
                                         << ": the function call cannot be read; nothing is opened");
    Record({kind, tag, {}, 0, false});
    return E_INVALIDARG;
  }
  UserInterfaceAnswer answer;
  std::wstring invokeId;
  OpenListener listener;
  {
    // Answer, entry and listener are taken under one lock, so a change of answers or listeners
    // falls wholly before or after this request.
    std::lock_guard lock(mutex_);
    answer = dialog ? answers_.openDialog : answers_.open;
    if (answer == UserInterfaceAnswer::Accept) {
      invokeId = NewInvokeId();
      if (invokeId.empty()) {
        answer = UserInterfaceAnswer::Fail;  // no id to give the user interface
      } else {
        open_.push_back({invokeId, tag, *functionId, dialog});
        listener = onOpen_;
      }
    }
  }
  const bool accepted = answer == UserInterfaceAnswer::Accept;
  *result = Flag(accepted);
  Record({kind, tag, invokeId, *functionId, accepted});
  // The listener is set only on acceptance, and the entry is already in the list when it runs.
  if (listener) listener({invokeId, tag, *functionId, dialog}, com::BstrToWString(functionCall));
  return Code(answer);
}

HRESULT FrameActiveX::CloseActiveXControlRequest(BSTR invokeId, VARIANT_BOOL* result) {
  if (result == nullptr) return E_POINTER;
  const std::wstring id = com::BstrToWString(invokeId);
  UserInterfaceAnswer answer;
  std::optional<OpenUserInterface> closed;
  CloseListener listener;
  {
    std::lock_guard lock(mutex_);
    answer = answers_.close;
    listener = onClose_;
    auto it = std::find_if(open_.begin(), open_.end(), [&](const OpenUserInterface& ui) { return ui.invokeId == id; });
    if (it != open_.end()) {
      // Copied before the erase, which invalidates the iterator; the event below still needs the
      // tag and function id.
      closed = *it;
      if (answer == UserInterfaceAnswer::Accept) open_.erase(it);
    }
  }
  // An unknown id does not alter the answer: under Accept the DTM still gets VARIANT_TRUE, but the
  // event carries an empty tag and function id 0, and the listener is not called.
  if (!closed) FRAME_LOG_WARN("CloseActiveXControlRequest " << platform::Narrow(id) << ": no such user interface is open");
  const bool accepted = answer == UserInterfaceAnswer::Accept;
  *result = Flag(accepted);
  Record({FrameEventKind::CloseUserInterface, id, closed ? closed->systemTag : std::wstring(),
          closed ? closed->functionId : 0, accepted});
  if (accepted && closed && listener) listener(id);
  return Code(answer);
}

}  // namespace frame
