// DtmMethodWizard: the window that runs one device method inside a
// user-interface container. A property sheet in wizard mode, created as a
// visible child of the container window, whose own buttons are removed:
// every page is a method page (DtmMethodPage) with its own buttons that asks
// the wizard to move between pages by name.
//
// The wizard builds its pages from the method's use case (one page per
// "screenInfo", in configuration order, left out when its feature is off),
// keeps the wizard variables that the pages of one method hand to each other,
// keeps the abort methods (pages to show or device-library functions to call)
// that run, in registration order, when the method is cancelled or completed,
// and decides what happens when the device is lost in the middle of a method.
// A use case naming both a module and a method runs that device-library
// function instead and shows no page.
//
// A container drives it only through the window interface (CDtmWindow): it
// fills the links, then calls SetApplicationPath, Initialize and Create.
// Device wizard classes derive from this one and override OnInitDialog
// (base first; then feature reads and tests, abort methods, first page).
//
// Ownership: the wizard owns its pages (created in AddDtmMethodPage, deleted
// by the destructor); it owns none of the container's objects.
// Home thread: the frame's user-interface thread; no lock.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"
#include "CoreLib/DtmLib/Gui/CDtmWindow.h"
#include "CoreLib/DtmLib/Item.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "interfaces/MethodOutcome.h"
#include "platform/ui/property_sheet.h"

struct IGenericDtm;

namespace DtmLib {

class DtmMethodPage;
class DtmMethodWizard;
class ScreenDefinition;
class ScreenInfo;

// The name of the framework's own page for a device lost during a method
// (its class name, screen name and page name alike).
inline constexpr wchar_t kAbortDueToDeviceConnectionFailureName[] = L"AbortDueToDeviceConnectionFailure";

// A device-library abort function (named by a "module" element): called with
// the DTM object and the wizard; its result is not used.
using AbortMethodFunction = void (*)(IGenericDtm* genericDtm, DtmMethodWizard* wizard);
// A use case's method function: a result slot the caller does not read, the
// wizard, the DTM object and an empty text.
using MethodFunction = void (*)(VARIANT* result, DtmMethodWizard* wizard, IGenericDtm* genericDtm, std::wstring text);

// One registered abort method. Two entries are equal when their names are.
struct AbortMethodInfo {
  std::wstring _Name;
  bool _IsPage = false;
  bool operator==(const AbortMethodInfo& other) const { return _Name == other._Name; }
};

class DtmMethodWizard : public CPropertySheet, public CDtmWindow {
  DECLARE_DYNCREATE(DtmMethodWizard)

 public:
  // How far OnInitDialog moves the wizard's bottom up (the removed button band).
  static constexpr int kRemovedButtonBand = 100;
  // GetNextAction answers: the sheet's Next, a page by order, a page by name.
  static constexpr int kNextActionNext = 1;
  static constexpr int kNextActionByOrder = 2;
  static constexpr int kNextActionByName = 3;

  DtmMethodWizard();
  ~DtmMethodWizard() override;

  // ---- CDtmWindow ----
  void Initialize() override;
  // The window's Create takes the parent only; the sheet's three-argument
  // form is what it calls inside, so hiding that form here is intended.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
  BOOL Create(CWnd* parent) override;
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
  bool PrepareToRelease() override { return true; }
  int UserValueChanged(IDtmControl* control) override;
  // One override serves both bases: the container destroys the window through the interface.
  BOOL DestroyWindow() override;

  // ---- the wizard's own (virtual) ----
  BOOL OnInitDialog() override;
  virtual std::wstring GetNextPageName() { return _NextPageName; }
  virtual int GetNextPageOrder() { return _NextPageOrder; }
  virtual int GetNextAction(int screenOrder) { return kNextActionNext; }
  virtual int ProcessAbort();

  // ---- pages ----
  using CPropertySheet::GetPage;
  void AddDtmMethodPages(const ConfigurationElementList& screenInfos);
  void AddDtmMethodPage(ScreenInfo* screenInfo, ScreenDefinition* screen);
  // The first page of that name becomes active; an unknown name changes nothing.
  // A method that was cancelled or stopped goes to "MethodCancelPage" (when
  // it has one) where "MethodCompletePage" is asked for, and that page says
  // how the method ended (see NoteEndingText).
  // The window interface's ActivatePage stays the do-nothing one: containers
  // do not switch a wizard's pages, so hiding it here is intended.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
  void ActivatePage(const std::wstring& pageName);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
  // The first page of that name, or null.
  DtmMethodPage* GetPage(const std::wstring& pageName) const;
  void DisablePageCancel(const std::wstring& pageName);
  // The page at an index as a method page; null when it is none.
  DtmMethodPage* MethodPage(int index) const;

  // ---- ending the method ----
  // Runs the next abort method; 1 when none was started (the caller closes the method).
  int ExecuteAbortMethods();
  void AddAbortMethod(const std::wstring& name, const bool& isPage);
  void RemoveAbortMethod(std::wstring name);
  bool HasAbortMethod(const std::wstring& name) const;
  void ClearAbortMethods() { _AbortMethods.clear(); }
  // The DTM object's description of a failed start-up read or write on the
  // page "AbortOnError", which becomes the active page; nothing more when the
  // wizard has no such page. Raises com::ComError (E_POINTER) without a DTM object.
  void ShowAbortErrorCode(StatusCode status);
  // The text of `labelKey` on the page "AbortOnError", which becomes the
  // active page; nothing at all when the wizard has no such page. Unlike the
  // pages' own abort, no page's cancel state is consulted.
  void ShowAbortMessage(std::wstring labelKey);
  // How a method that does not complete ends: the one way every method and
  // page tells it. A step on its way out notes what it put back, and a step
  // the user completed notes what of it stays (a localized sentence, each
  // text once, in the order noted). When the method ends on
  // "MethodCancelPage" after a Cancel or a stop, that page says how it
  // ended, then every note, then how to close it:
  // "Method_Cancelled_Notes_label" or "Method_Stopped_Notes_label" with the
  // notes as its text argument, or, without notes, its configured text after
  // a Cancel and "Method_Stopped_label" after a stop (a method whose step did
  // not take effect: see MarkMethodIncomplete). A method that completes
  // shows none.
  void NoteEndingText(const std::wstring& text);
  // A note that changes as the method goes on (what stays so far): it
  // replaces the note noted before under the same `topic`, in that note's
  // place; the first one of a topic is added after the notes before it.
  void NoteEndingText(const std::wstring& text, const std::wstring& topic);
  // A note of what stays however the method ends (a write its start made,
  // the mode a block was left in): every page the method ends on names it -
  // the cancel page with the other notes, the complete page
  // ("Method_Complete_Notes_label"), and any other Finish page after its own
  // text (before its closing "Method_Close_Sentence_label" when it ends so).
  // `topic` as for NoteEndingText.
  void NoteLastingText(const std::wstring& text, const std::wstring& topic = std::wstring());
  bool HasLastingNotes() const;
  // Called by a page shown as the method's last page (Finish mode): a page
  // other than the cancel page gets the lasting notes into its message.
  void ShowLastingNotes(DtmMethodPage& page);
  // The user chose to end the method (an Exit of a choice page) and the way
  // out runs as after a Cancel: `text` (the page's sentence of that choice)
  // opens the page it ends on, with every note ("Method_Ended_Notes_label"),
  // unless it was cancelled or stopped on the way out.
  void EndMethodAsChosen(const std::wstring& text);
  // As EndMethodAsChosen, for a check at the method's start that finds the
  // device not ready for it (or an Exit before anything was changed): no
  // block was moved, and the pages it ends on read nothing more from the
  // device - they say the check's sentence without where the blocks are.
  void EndMethodAtStartCheck(const std::wstring& text);
  // The text of a page of the method's own on which a method that ends
  // early (see EndsEarly) ends: as the cancel page would say it, with `lead`
  // (the page's own text, which must not say how to close the method) before
  // the notes: "Method_Cancelled_Notes_label", "Method_Stopped_Notes_label"
  // or "Method_Incomplete_Notes_label". Empty for a method that does not end early.
  std::wstring EarlyEndText(DtmMethodPage& page, const std::wstring& lead);
  // Cancelled by the user, stopped, or a step did not take effect: it does not end as complete.
  bool EndsEarly() const {
    return _Course.cancelled || _Course.stopped || EndsIncomplete() || !_MethodEndedAsChosen.empty();
  }
  // A step did not take effect (MarkMethodIncomplete), or the device did not
  // take back a value the method found (NoteNotTakenBack: a block put in Auto
  // because its found mode is refused, a setting put back in vain): the
  // device is left neither as found nor as the steps set it, so a method
  // that went through its steps does not say it is complete.
  bool EndsIncomplete() const {
    return _Course.incomplete || !_Outcome.notTakenBack.empty() || !_Outcome.notReached.empty();
  }
  // Asked before a page acts on OK, Cancel or Back: true goes on; false when
  // the device is gone and the user chose to stop the method.
  bool AllowOrTerminateMethodExecution();
  // The method ends of its own accord (a page's Finish, a page graph that
  // leads nowhere further): it has reached its end, and the container closes it.
  void Close() override;

  // ---- where each block is left ----
  // A block the method could move, by its target-mode item
  // ("tb1_mode_blk_target"), besides those its pages name (a page whose
  // "processItem" is a block's target-mode item). Every page the method ends
  // on says where each such block is left: a block that no note of the
  // method names yet (a note under BlockModeLeftTopic) is read from the
  // device as that page is composed, and a lasting note says the mode it is
  // in - that the method did not change it ("Block_Stays_In_Found_Mode_label")
  // when no page wrote its target, else the mode it is in, with its target
  // where the block does not follow it.
  void WatchBlockMode(const std::wstring& target);
  // The topic of the note that says where the block whose target-mode item
  // is `target` is left: a later note of the same block replaces it.
  static std::wstring BlockModeLeftTopic(const std::wstring& target) { return target + L" left"; }

  // ---- how the method goes: its outcome record ----
  // The wizard alone keeps the record (interfaces/MethodOutcome.h); it
  // changes only through the setters below, each of which hands the record
  // to the DTM object under the invoke id of the method's container when it
  // changed (IGenericDtm application data kMethodOutcomeKeyPrefix). The
  // wizard reports it from its start, so a frame that finds no record knows
  // that something went wrong with the method itself. The record's end is
  // drawn from how the method went (the marks below) each time one changes.
  const MethodOutcome& Outcome() const { return _Outcome; }
  bool IsMethodCancelled() const { return _Course.cancelled; }
  bool IsMethodStopped() const { return _Course.stopped; }
  bool IsMethodLeaving() const { return _Course.leaving; }
  // The record of a user interface without steps shown in the method host
  // (a screen, not a wizard): it is at its end, complete, whenever it is
  // shown. `invokeId` is the host's. False when the DTM object did not take it.
  static bool ReportSteplessOutcome(IGenericDtm* dtm, const std::wstring& invokeId);
  // The user pressed Cancel on a page of the method: it is on its way out.
  void MarkMethodCancelled();
  // The method stopped on an abort page (a step failed); unless the user
  // cancelled it as well, its end page says it stopped. It is on its way out.
  void MarkMethodStopped();
  // A step did not take effect (the device refused a change, or a block
  // never reached its mode) and the method went on: it does not end as
  // complete. Unless it was cancelled or stopped as well, its end page says
  // "Method_Incomplete_Notes_label" with the notes (each such step notes
  // what the device keeps), or "Method_Incomplete_label" without (a method
  // whose only shortfall is a found value not taken back says
  // "Method_Not_Taken_Back_Notes_label" or "Method_Not_Taken_Back_label").
  void MarkMethodIncomplete();
  // The method is on its way out: what is left of it puts back what it
  // changed or says how it ended (set by a Cancel, a stop and the abort
  // methods; never cleared).
  void MarkMethodLeaving();
  // The device refused or did not answer a read or write of `item` (the
  // container tells every synchronous one and every answer to a read or
  // write with a callback): the method met a failure.
  void NoteFailedAccess(const std::wstring& item) override;
  // The device did not take back the value the method found for `item`: the
  // method does not end as complete (EndsIncomplete).
  void NoteNotTakenBack(const std::wstring& item);
  // The block whose target mode is `targetItem` never reached the mode the
  // method wrote there: a change did not take effect (EndsIncomplete).
  void NoteModeNotReached(const std::wstring& targetItem);
  // A fault that names no item stopped the method (`what`, in words for the
  // user: a method function missing or raising, an error in a page's code):
  // the method has stopped and is on its way out.
  void NoteFault(const std::wstring& what);
  // Whether the method shows the page that ends it: set as a page of Finish
  // mode is shown, cleared as a page of Next mode is; a method that closes
  // itself (Close) or whose method function has run has reached its end.
  void SetAtEnd(bool atEnd);
  // The page whose activation began last: the page the method shows, or is
  // about to show (a page's buttons are set while the sheet still counts
  // the page before it as the active one).
  void NotePageShown(DtmMethodPage& page) { _ShownPage = &page; }
  bool IsShownPage(const DtmMethodPage& page) const { return _ShownPage == &page; }

  // ---- what the method's pages wrote ----
  // Every value a page of the method wrote and the device took, by item (in
  // the order written): a page can tell what the method itself changed - a
  // block it took out of service - without asking the device again.
  void NoteWritten(const std::wstring& item, const VARIANT& value);
  // True when a page of the method wrote `item` a value other than `value`.
  bool WroteOtherThan(const std::wstring& item, LONG value) const;
  // True when a page of the method wrote `item` (a value the device took).
  bool Wrote(const std::wstring& item) const { return _WrittenValues.count(item) != 0; }
  // Forgets what the pages wrote to `item` (a value put back as found).
  void ForgetWritten(const std::wstring& item) { _WrittenValues.erase(item); }

  // ---- features, method functions ----
  int IsFeatureEnabled(const std::wstring& featureName);
  void ReadFeatureItems(std::wstring featureNames);
  void ExecuteMethod(const std::wstring& methodModule, const std::wstring& methodName);

  // ---- wizard variables and result checks ----
  void SetWizardVariable(const ItemValue& value);
  ItemValue GetWizardVariable(std::wstring name);
  // 1 when no result failed (out: the last status, 0 for none); 0 with the first failed status.
  static int CheckWriteResults(ItemResultCollection& results, StatusCode* status);
  static int CheckReadResults(ItemValueResultCollection& results, StatusCode* status);

  std::wstring _NextPageName;
  int _NextPageOrder = 0;
  std::map<std::wstring, ItemValue> _WizardVariables;
  std::list<AbortMethodInfo> _AbortMethods;

  // One note for the end page (see NoteEndingText); `topic` empty for a note that never changes.
  struct EndingNote {
    std::wstring topic;
    std::wstring text;
    bool lasting = false;  // named on every end page (NoteLastingText)
  };
  const std::vector<EndingNote>& EndingNotes() const { return _EndingNotes; }

 private:
  // The page name the abort methods end on.
  const wchar_t* EndPageName() const;
  // The text of the cancel page `page` for how the method ended.
  void ComposeEndMessage(DtmMethodPage& page);
  // The end page's lead for a method that went through its steps but does
  // not end as complete: "Method_Incomplete_Notes_label" when a step did not
  // take effect, "Method_Not_Taken_Back_Notes_label" when every step did and
  // only a found value was not taken back.
  const wchar_t* IncompleteNotesKey() const;
  // The blocks the method could move: those watched and those its pages name.
  std::vector<std::wstring> MovableBlocks() const;
  // The topics of the notes of where the movable blocks are left.
  std::vector<std::wstring> BlockTopics() const;
  // A lasting note, read from the device, of each movable block that no note names (see WatchBlockMode).
  void NoteUntoldBlockModes(DtmMethodPage& page);
  // The sentence of where the block whose target-mode item is `target` is, read from the device now.
  std::wstring BlockModeNow(DtmMethodPage& page, const std::wstring& target);
  void AddEndingNote(const std::wstring& text, const std::wstring& topic, bool lasting);
  // Ends the method at once: the container closes it.
  void CloseMethod();
  void DeletePages();
  // Draws the record's end from the marks and hands the record to the DTM
  // object when it changed since the last time it took it.
  void ReportOutcome();
  // Where the method stands, from the marks below and the record's lists.
  MethodEnd CurrentEnd() const;

  // How the method went: the marks the setters above set.
  struct Course {
    bool leaving = false;     // on its way out: cancelled, stopped, or running its abort steps
    bool cancelled = false;   // the user pressed Cancel
    bool stopped = false;     // it ended a step on its abort page, or a fault stopped it
    bool incomplete = false;  // it went on, but a change did not take effect
    bool atEnd = false;       // it shows the page that ends it, or closed itself
  };
  Course _Course;
  MethodOutcome _Outcome;
  std::wstring _ReportedOutcome;  // the text the DTM object took last
  std::vector<EndingNote> _EndingNotes;
  std::wstring _MethodEndedAsChosen;  // the user's own end (EndMethodAsChosen)
  std::map<std::wstring, std::vector<com::Variant>> _WrittenValues;
  const DtmMethodPage* _ShownPage = nullptr;  // see NotePageShown
  std::vector<std::wstring> _WatchedBlocks;   // see WatchBlockMode
  bool _EndedAtStartCheck = false;            // see EndMethodAtStartCheck
};

}  // namespace DtmLib
