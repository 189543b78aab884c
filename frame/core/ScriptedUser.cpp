/*
 * Answers dialogs from a list of script lines and keeps a record of each answer. A dialog takes
 * the first unused line that fits; without one it gets its default button, or No while the user is
 * leaving. Each record goes to a bounded history beside a running count, from which callers work
 * out what was asked since a mark. Answers that named a button not offered are also kept in a list
 * of their own until taken. One mutex guards all of this state, and it is not recursive, so a
 * method holding it must not call another that locks.
 */
#include "frame/core/ScriptedUser.h"

#include <algorithm>

#include "frame/core/FrameLog.h"

namespace frame {
namespace {

bool Fits(const std::wstring& match, const DialogRequest& request) {
  if (match == L"*") return true;
  // Without this an empty match would fit every dialog, since find of an empty text succeeds at
  // position 0.
  if (match.empty()) return false;
  return request.title.find(match) != std::wstring::npos || request.message.find(match) != std::wstring::npos;
}

// Differs from Lists for a dialog without a button list: Offers then accepts any button, while
// Lists finds none.
bool Offers(const DialogRequest& request, const std::wstring& button) {
  return request.buttons.empty() ||
         std::find(request.buttons.begin(), request.buttons.end(), button) != request.buttons.end();
}

bool Lists(const DialogRequest& request, const std::wstring& button) {
  return std::find(request.buttons.begin(), request.buttons.end(), button) != request.buttons.end();
}

// The button that starts and changes nothing: Cancel, else No, else the default.
std::wstring MostCautious(const DialogRequest& request) {
  for (const wchar_t* button : {L"buttonCancel", L"buttonNo"})
    if (Lists(request, button)) return button;
  return request.defaultButton;
}

}  // namespace

// New lines go to the end, so an earlier unused line that also fits a dialog still answers first,
// even when the new line's match is "*".
void ScriptedUser::Script(std::wstring match, std::wstring button) {
  std::lock_guard lock(mutex_);
  lines_.push_back({std::move(match), std::move(button), false});
}

bool ScriptedUser::ScriptFromText(const std::wstring& line) {
  // Splits at the last '=', so a match may contain one: "a=b=buttonYes" gives the match "a=b" and
  // the button "buttonYes". An empty match or an empty button is refused.
  const std::size_t equals = line.rfind(L'=');
  if (equals == std::wstring::npos || equals == 0 || equals + 1 == line.size()) return false;
  Script(line.substr(0, equals), line.substr(equals + 1));
  return true;
}

std::wstring ScriptedUser::Answer(const DialogRequest& request) {
  std::lock_guard lock(mutex_);
  DialogRecord record{request, request.defaultButton, false};
  for (Line& line : lines_) {
    if (line.used || !Fits(line.match, request)) continue;
    // Spent before the button is checked, so a misfit uses its line up too. The line stays in the
    // list with the dialog's title, which SpentLineFitting reads later.
    line.used = true;
    line.usedBy = request.title;
    if (Offers(request, line.button)) {
      record.answer = line.button;
      record.scripted = true;
    } else {
      record.answer = MostCautious(request);
      record.misfit = line.button;
      record.misfitLine = line.match + L"=" + line.button;
      FRAME_LOG_WARN("Dialog \"" << platform::Narrow(request.title) << "\": scripted button \""
                                 << platform::Narrow(line.button) << "\" is not offered; \""
                                 << platform::Narrow(record.answer) << "\" taken");
    }
    break;
  }
  // A misfit keeps its cautious answer and does not come here. All three buttons must really be
  // listed, so a dialog with an empty button list gets its default even while leaving.
  if (!record.scripted && record.misfit.empty() && leaving_ && Lists(request, L"buttonYes") &&
      Lists(request, L"buttonNo") && Lists(request, L"buttonCancel")) {
    record.answer = L"buttonNo";
    record.leaving = true;
    FRAME_LOG_INFO("Dialog \"" << platform::Narrow(request.title) << "\" (" << platform::Narrow(request.message)
                               << ") asked as the user leaves: \"buttonNo\" taken");
  } else if (!record.scripted && record.misfit.empty()) {
    FRAME_LOG_INFO("Dialog \"" << platform::Narrow(request.title) << "\" (" << platform::Narrow(request.message)
                               << ") unanswered by the script: default \""
                               << platform::Narrow(request.defaultButton) << "\" taken");
  }
  // Kept apart from the history, so that a misfit is still reported after 64 newer dialogs have
  // pushed its record out.
  if (!record.misfit.empty()) misfits_.push_back(record);
  history_.push_back(record);
  // Each call adds one record, so dropping one is enough to hold the limit.
  if (history_.size() > kHistoryLimit) history_.pop_front();
  ++asked_;
  return record.answer;
}

void ScriptedUser::SetLeaving(bool leaving) {
  std::lock_guard lock(mutex_);
  leaving_ = leaving;
}

std::vector<DialogRecord> ScriptedUser::TakeMisfits() {
  std::lock_guard lock(mutex_);
  std::vector<DialogRecord> taken;
  // The swap empties the member under the same lock, so no misfit is returned twice or lost
  // between reading and clearing.
  taken.swap(misfits_);
  return taken;
}

std::string ScriptedUser::DescribeMisfit(const DialogRecord& record) {
  std::string buttons;
  // For a misfit recorded by Answer this list is not empty, because a dialog without listed
  // buttons accepts any answer.
  for (const std::wstring& button : record.request.buttons)
    buttons += (buttons.empty() ? "" : ", ") + platform::Narrow(button);
  return "the answer " + platform::Narrow(record.misfitLine) + " names no button of the dialog \"" +
         platform::Narrow(record.request.title) + "\"; its buttons are " + buttons + " (it got " +
         platform::Narrow(record.answer) + ")";
}

std::vector<DialogRecord> ScriptedUser::History() const {
  std::lock_guard lock(mutex_);
  return {history_.begin(), history_.end()};
}

// Leaves the count and the untaken misfits alone, so marks taken earlier stay usable with Since.
void ScriptedUser::ClearHistory() {
  std::lock_guard lock(mutex_);
  history_.clear();
  history_.shrink_to_fit();
}

std::optional<DialogRecord> ScriptedUser::Last() const {
  std::lock_guard lock(mutex_);
  if (history_.empty()) return std::nullopt;
  return history_.back();
}

std::uint64_t ScriptedUser::Asked() const {
  std::lock_guard lock(mutex_);
  return asked_;
}

std::vector<DialogRecord> ScriptedUser::Since(std::uint64_t mark) const {
  std::lock_guard lock(mutex_);
  // With 100 asked, 64 kept and mark 97, the last 3 records are returned; with mark 10, 90 are
  // newer but only the 64 kept can be. A mark beyond the count gives none instead of wrapping
  // around. The size limit also covers a cleared history.
  const std::uint64_t newer = asked_ > mark ? asked_ - mark : 0;
  const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(newer, history_.size()));
  return {history_.end() - static_cast<std::ptrdiff_t>(kept), history_.end()};
}

std::optional<ScriptedUser::SpentLine> ScriptedUser::SpentLineFitting(const DialogRequest& request) const {
  std::lock_guard lock(mutex_);
  // Returns the earliest used line that fits, in script order, which need not be the one used
  // last.
  for (const Line& line : lines_)
    if (line.used && Fits(line.match, request)) return SpentLine{line.match + L"=" + line.button, line.usedBy};
  return std::nullopt;
}

std::size_t ScriptedUser::PendingScripts() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(lines_.begin(), lines_.end(), [](const Line& l) { return !l.used; }));
}

}  // namespace frame
