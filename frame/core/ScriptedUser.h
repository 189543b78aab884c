// The frame's user, scripted: a test or the command line says in advance
// which button each dialog gets. A dialog that no script line answers takes
// its default button, and that is logged and recorded, so a run never waits
// for a person.
//
// Script lines are used in order, each once: the first unused line whose
// match fits the dialog answers it. A match is "*" (any dialog) or a text
// contained in the dialog's title or message. A scripted button that the
// dialog does not offer is not pressed: the line is a mistake of the script,
// kept for the command to report (TakeMisfits), and the dialog gets its most
// cautious button (Cancel, else No, else its default), so that nothing the
// script did not mean starts.
//
// While the user leaves (SetLeaving), a question with Yes, No and Cancel that
// no script line answers (apply the changed values?) gets No: the person
// closing the window goes without applying; Cancel would keep it open.
//
// A frame runs all day: the user keeps the newest dialogs only (kHistoryLimit)
// and counts every dialog it answered, so a caller marks the count before an
// action and reads what was asked since.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace frame {

struct DialogRequest {
  std::wstring systemTag;
  std::wstring kind;  // message type, e.g. "messageQuestion"
  std::wstring title;
  std::wstring message;
  std::vector<std::wstring> buttons;  // the buttons offered; empty: any answer is taken
  std::wstring defaultButton;
};

struct DialogRecord {
  DialogRequest request;
  std::wstring answer;
  bool scripted = false;  // false: the default was taken
  bool leaving = false;   // answered No as the user leaves (see SetLeaving)
  std::wstring misfit;    // the script line's button the dialog does not offer
  std::wstring misfitLine;  // that line, as "MATCH=BUTTON"
};

class ScriptedUser {
 public:
  // Adds a script line: dialogs matching `match` get `button`.
  void Script(std::wstring match, std::wstring button);
  // Parses "MATCH=BUTTON" (the form of the command line); false when there is no '='.
  bool ScriptFromText(const std::wstring& line);

  // The button the user presses for this dialog.
  std::wstring Answer(const DialogRequest& request);

  // While true, an unscripted question with Yes, No and Cancel gets No.
  void SetLeaving(bool leaving);

  // The dialogs a script line answered with a button they do not offer,
  // since the last call; each is reported once.
  std::vector<DialogRecord> TakeMisfits();
  // "the answer MATCH=BUTTON names no button of the dialog "TITLE"; its
  // buttons are buttonYes, buttonNo (it got buttonNo)".
  static std::string DescribeMisfit(const DialogRecord& record);

  // The newest dialogs answered, oldest first (at most kHistoryLimit).
  std::vector<DialogRecord> History() const;
  // The newest dialog answered, if any.
  std::optional<DialogRecord> Last() const;
  // How many dialogs were answered since the user was made; never reset.
  std::uint64_t Asked() const;
  // The dialogs answered after Asked() gave `mark`, as far as they are kept.
  std::vector<DialogRecord> Since(std::uint64_t mark) const;
  // Forgets the dialogs kept so far (Asked() goes on counting).
  void ClearHistory();

  static constexpr std::size_t kHistoryLimit = 64;
  // Script lines not used yet.
  std::size_t PendingScripts() const;

  // A script line that an earlier dialog used, which `request` would have
  // had otherwise (its match fits): each line answers one dialog.
  struct SpentLine {
    std::wstring line;    // "MATCH=BUTTON"
    std::wstring usedBy;  // the title of the dialog that used it
  };
  // The first such line; nothing when no used line fits `request`.
  std::optional<SpentLine> SpentLineFitting(const DialogRequest& request) const;

 private:
  struct Line {
    std::wstring match;
    std::wstring button;
    bool used = false;
    std::wstring usedBy;  // the title of the dialog that used it
  };
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  std::deque<DialogRecord> history_;
  std::vector<DialogRecord> misfits_;
  std::uint64_t asked_ = 0;
  bool leaving_ = false;
};

}  // namespace frame
