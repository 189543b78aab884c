/*
 * Answers the dialogs a DTM raises, without showing one: the scripted user, if set, picks the
 * button, otherwise the default is taken. UserDialog parses the message document into a
 * DialogRequest, obtains the button name, records it and returns the document with the answer
 * written in. AnswerMessageBox serves platform message boxes the same way, translating between
 * button ids and the names used in the documents. It is reached only through the callback that
 * SetUser installs, and both paths share user_ under mutex_.
 */
#include "frame/core/FrameDialogs.h"

#include <algorithm>

#include "frame/core/FrameDocuments.h"
#include "frame/core/FrameLog.h"
#include "platform/xml/dom.h"

namespace frame {
namespace {

// The message element: the child of the root whose local name is
// "FDTUserMessage", in whatever namespace and with whatever prefix.
xml::Node MessageElement(const xml::Document& document) {
  xml::Node root = document.documentElement();
  if (!root) return {};
  // Only direct children of the root are searched, and the first match wins.
  for (const xml::Node& child : root.childNodes())
    if (child.nodeType() == xml::NodeType::Element && child.baseName() == L"FDTUserMessage") return child;
  return {};
}

bool Offers(const std::vector<std::wstring>& buttons, const std::wstring& button) {
  return std::find(buttons.begin(), buttons.end(), button) != buttons.end();
}

}  // namespace

// The order within each list matters: UserDialog falls back to the first button when the
// document's default is not offered. An unknown or missing set yields an empty list, for which
// that check is skipped.
std::vector<std::wstring> ButtonsOfSet(const std::wstring& buttonSet) {
  if (buttonSet == L"buttonsAbortRetryIgnore") return {L"buttonAbort", L"buttonRetry", L"buttonIgnore"};
  if (buttonSet == L"buttonsOk") return {L"buttonOk"};
  if (buttonSet == L"buttonsOkCancel") return {L"buttonOk", L"buttonCancel"};
  if (buttonSet == L"buttonsRetryCancel") return {L"buttonRetry", L"buttonCancel"};
  if (buttonSet == L"buttonsYesNo") return {L"buttonYes", L"buttonNo"};
  if (buttonSet == L"buttonsYesNoCancel") return {L"buttonYes", L"buttonNo", L"buttonCancel"};
  return {};
}

std::optional<DialogRequest> ReadUserMessage(const std::wstring& document) {
  xml::Document dom;
  if (!dom.loadXML(document)) return std::nullopt;
  xml::Node message = MessageElement(dom);
  if (!message) return std::nullopt;
  DialogRequest request;
  // Missing attributes become empty strings, so only unreadable XML or an absent message element
  // makes the function return nothing.
  request.kind = message.getAttribute(L"messageType").value_or(L"");
  request.title = message.getAttribute(L"title").value_or(L"");
  request.buttons = ButtonsOfSet(message.getAttribute(L"messageButtons").value_or(L""));
  request.defaultButton = message.getAttribute(L"messageDefault").value_or(L"");
  for (const xml::Node& line : message.childNodes()) {
    if (line.nodeType() != xml::NodeType::Element || line.baseName() != L"TextLine") continue;
    // The break depends on the text gathered so far, so empty lines before the first text add
    // none: lines "", "A", "", "B" give "A", two breaks, "B".
    if (!request.message.empty()) request.message += L'\n';
    request.message += AttributeByLocalName(line, L"string");
  }
  return request;
}

std::wstring UserMessageAnswer(const std::wstring& document, const std::wstring& button) {
  xml::Document dom;
  if (!dom.loadXML(document)) return {};
  xml::Node message = MessageElement(dom);
  // The button is written into the sender's own document, parsed afresh, so its other content goes
  // back with the answer. An empty string means that no answer could be written.
  if (!message || FAILED(message.setAttribute(L"resultMessage", button))) return {};
  return dom.documentElement().xml();
}

FrameDialogs::~FrameDialogs() {
  // The installed callback captures this, so it must be gone before the object is.
  if (answersMessageBoxes_) platform::ui::SetMessageBoxAnswerer(nullptr);
}

void FrameDialogs::SetUser(ScriptedUser* user) {
  {
    std::lock_guard lock(mutex_);
    // The pointer is kept, so the user must live until it is replaced or cleared. As Answer runs
    // under the same lock, this assignment waits for a running answer, and the old user is not
    // called afterwards.
    user_ = user;
  }
  if (user != nullptr) {
    platform::ui::SetMessageBoxAnswerer([this](const platform::ui::MessageBoxRequest& box) { return AnswerMessageBox(box); });
    answersMessageBoxes_ = true;
  } else if (answersMessageBoxes_) {
    // Removed only if this object installed it; clearing a user that was never set leaves a
    // callback from elsewhere alone.
    platform::ui::SetMessageBoxAnswerer(nullptr);
    answersMessageBoxes_ = false;
  }
}

int FrameDialogs::AnswerMessageBox(const platform::ui::MessageBoxRequest& box) {
  // Used in both directions: ids to names for the request, and the chosen name back to an id at
  // the end.
  static constexpr std::pair<int, const wchar_t*> kButtonNames[] = {
      {IDOK, L"buttonOk"},       {IDCANCEL, L"buttonCancel"}, {IDABORT, L"buttonAbort"}, {IDRETRY, L"buttonRetry"},
      {IDIGNORE, L"buttonIgnore"}, {IDYES, L"buttonYes"},     {IDNO, L"buttonNo"},
  };
  auto nameOf = [](int id) -> std::wstring {
    for (const auto& [button, name] : kButtonNames)
      if (button == id) return name;
    return {};
  };
  DialogRequest request{L"", L"messageBox", box.caption, box.text, {}, nameOf(box.defaultButton)};
  for (int id : box.buttons) request.buttons.push_back(nameOf(id));

  // Stands when the user was cleared after the callback had been entered.
  std::wstring pressed = request.defaultButton;
  bool scripted = false;
  {
    std::lock_guard lock(mutex_);
    if (user_ != nullptr) {
      pressed = user_->Answer(request);
      // Read in the same hold of the lock as Answer, so that another dialog answered through this
      // object cannot slip its record in between.
      const std::optional<DialogRecord> last = user_->Last();
      scripted = last && last->scripted;
    }
  }
  events_.Add(FrameEvent{FrameEventKind::UserDialog, L"", pressed, 0, scripted});
  for (const auto& [button, name] : kButtonNames)
    if (pressed == name) return button;
  // Reached when the name is not in the table, such as an empty one; "buttonYes" would have
  // returned IDYES above.
  return box.defaultButton;
}

HRESULT FrameDialogs::UserDialog(BSTR systemTag, BSTR userMessage, BSTR* answer) {
  if (answer == nullptr) return E_POINTER;
  *answer = nullptr;
  const std::wstring document = com::BstrToWString(userMessage);
  std::optional<DialogRequest> request = ReadUserMessage(document);
  if (!request) {
    FRAME_LOG_ERROR("UserDialog " << platform::Narrow(com::BstrToWString(systemTag))
                                  << ": not a user-message document, no dialog shown");
    return E_INVALIDARG;
  }
  request->systemTag = com::BstrToWString(systemTag);
  // A default that the button set does not offer cannot be pressed: the
  // dialog's first button is its default then, as a message box does.
  if (!request->buttons.empty() && !Offers(request->buttons, request->defaultButton)) {
    FRAME_LOG_WARN("Dialog \"" << platform::Narrow(request->title) << "\": default \""
                               << platform::Narrow(request->defaultButton) << "\" is not offered; \""
                               << platform::Narrow(request->buttons.front()) << "\" is the default");
    // With "buttonsYesNo" and a default of "buttonOk", the default becomes "buttonYes".
    request->defaultButton = request->buttons.front();
  }

  std::wstring pressed;
  bool scripted = false;
  {
    std::lock_guard lock(mutex_);
    if (user_ != nullptr) {
      pressed = user_->Answer(*request);
      const std::optional<DialogRecord> last = user_->Last();
      scripted = last && last->scripted;
    } else {
      pressed = request->defaultButton;
      FRAME_LOG_INFO("Dialog \"" << platform::Narrow(request->title) << "\": no user, default \""
                                 << platform::Narrow(pressed) << "\" taken");
    }
  }
  // pressed is copied, not moved, because the answer document below still needs it.
  FrameEvent event{FrameEventKind::UserDialog, request->systemTag, pressed, 0, scripted};
  FRAME_LOG_INFO(DescribeFrameEvent(event) << " - \"" << platform::Narrow(request->title) << "\": "
                                           << platform::Narrow(request->message));
  events_.Add(std::move(event));
  *answer = com::AllocBstr(UserMessageAnswer(document, pressed));
  return S_OK;
}

}  // namespace frame
