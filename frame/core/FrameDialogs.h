// The frame's user dialogs (IFdtDialog): a DTM hands the frame an FDT
// user-message document; the frame's scripted user presses a button and the
// frame answers the same document with "resultMessage" naming that button.
// A dialog that the script does not answer takes its default button; every
// dialog is logged and recorded in the event log (UserDialog) and in the
// scripted user's history.
//
// Home thread: the frame's thread (the container's apartment); DTM worker
// threads reach it only through the Global Interface Table. The user pointer
// is guarded, so the frame may hand it over or withdraw it at any time.
#pragma once

#include "platform/ui/message_box.h"
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "frame/core/FrameEvents.h"
#include "frame/core/ScriptedUser.h"
#include "platform/com/bstr.h"

namespace frame {

// The buttons of an FDT button set ("buttonsYesNo" -> "buttonYes", "buttonNo");
// empty for a set the schema does not define.
std::vector<std::wstring> ButtonsOfSet(const std::wstring& buttonSet);

// What a user-message document asks: type, title, text lines (joined with a
// line break), offered buttons and default. Nothing when the text is not XML
// or holds no message element.
std::optional<DialogRequest> ReadUserMessage(const std::wstring& document);

// The answer to `document`: the same document with "resultMessage" = `button`
// on its message element. Empty when the document cannot be read.
std::wstring UserMessageAnswer(const std::wstring& document, const std::wstring& button);

class FrameDialogs {
 public:
  explicit FrameDialogs(FrameEventLog& events) : events_(events) {}
  ~FrameDialogs();
  FrameDialogs(const FrameDialogs&) = delete;
  FrameDialogs& operator=(const FrameDialogs&) = delete;

  // The user who answers, both the DTM's user-message documents and the
  // message boxes its windows show in this process; null: every dialog takes
  // its default (logged).
  void SetUser(ScriptedUser* user);

  // A message box of the window system, answered like a user message: the
  // buttons are named as in the documents ("buttonYes", ...), the request's
  // kind is "messageBox". Returns the pressed button's id.
  int AnswerMessageBox(const platform::ui::MessageBoxRequest& box);

  // IFdtDialog::UserDialog. E_POINTER without an answer pointer;
  // E_INVALIDARG (logged, no answer) for a document without a message element.
  HRESULT UserDialog(BSTR systemTag, BSTR userMessage, BSTR* answer);

 private:
  FrameEventLog& events_;
  std::mutex mutex_;
  ScriptedUser* user_ = nullptr;
  bool answersMessageBoxes_ = false;
};

}  // namespace frame
