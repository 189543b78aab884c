// The frame's user, scripted: a test or the command line says in advance
// which button each dialog gets. A dialog that no script line answers takes
// its default button, and that is logged and recorded, so a run never waits
// for a person.
//
// Script lines are used in order, each once: the first unused line whose
// match fits the dialog answers it. A match is "*" (any dialog) or a text
// contained in the dialog's title or message. A scripted button that the
// dialog does not offer is not used: the dialog takes its default (logged).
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
};

class ScriptedUser {
 public:
  // Adds a script line: dialogs matching `match` get `button`.
  void Script(std::wstring match, std::wstring button);
  // Parses "MATCH=BUTTON" (the form of the command line); false when there is no '='.
  bool ScriptFromText(const std::wstring& line);

  // The button the user presses for this dialog.
  std::wstring Answer(const DialogRequest& request);

  // The newest dialogs answered, oldest first (at most kHistoryLimit).
  std::vector<DialogRecord> History() const;
  // The newest dialog answered, if any.
  std::optional<DialogRecord> Last() const;
  // How many dialogs were answered since the user was made; never reset.
  std::uint64_t Asked() const;
  // The dialogs answered after Asked() gave `mark`, as far as they are kept.
  std::vector<DialogRecord> Since(std::uint64_t mark) const;

  static constexpr std::size_t kHistoryLimit = 64;
  // Script lines not used yet.
  std::size_t PendingScripts() const;

 private:
  struct Line {
    std::wstring match;
    std::wstring button;
    bool used = false;
  };
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  std::deque<DialogRecord> history_;
  std::uint64_t asked_ = 0;
};

}  // namespace frame
