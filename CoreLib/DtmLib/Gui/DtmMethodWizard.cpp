#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"

#include <algorithm>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/ChangeOutcome.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/EnumerationDefinition.h"
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/ScreenDefinition.h"
#include "CoreLib/DtmLib/Configuration/UseCaseDefinition.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Gui/DtmMethodPage.h"
#include "CoreLib/DtmLib/Gui/PageExports.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "interfaces/GenericDtm.h"
#include "platform/log.h"
#include "platform/text/checked_format.h"
#include "platform/win/window.h"

namespace DtmLib {

IMPLEMENT_DYNCREATE(DtmMethodWizard, CPropertySheet)

DtmMethodWizard::DtmMethodWizard() = default;

DtmMethodWizard::~DtmMethodWizard() {
  _AbortMethods.clear();
  DeletePages();
}

DtmMethodPage* DtmMethodWizard::MethodPage(int index) const { return dynamic_cast<DtmMethodPage*>(GetPage(index)); }

void DtmMethodWizard::DeletePages() { DeleteSheetPages(*this); }

BOOL DtmMethodWizard::DestroyWindow() { return CPropertySheet::DestroyWindow(); }

void DtmMethodWizard::Initialize() {
  BlockEntryLog trace("DtmMethodWizard::Initialize");
  ModuleContextScope context;
  SetWizardMode();
  if (!_GenericDtm) {
    DTM_LOG_ERROR(" DtmMethodWizard::Initialize : GenericDtm Null ");
    return;
  }
  // The frame learns from the start that this method tells how it goes.
  ReportOutcome();
  if (_UseCase != nullptr && !_UseCase->GetModule().empty() && !_UseCase->GetMethod().empty()) {
    ExecuteMethod(_UseCase->GetModule(), _UseCase->GetMethod());
    // The method function is the whole method: nothing is left for a page to do.
    SetAtEnd(true);
    return;
  }
  if (_UseCase == nullptr || _UseCase->GetChildren().empty()) {
    DTM_LOG_ERROR(" DtmMethodWizard::Initialize : screenInfoList Null ");
    return;
  }
  AddDtmMethodPages(_UseCase->GetChildren());
}

void DtmMethodWizard::AddDtmMethodPages(const ConfigurationElementList& screenInfos) {
  BlockEntryLog trace("DtmMethodWizard::AddDtmMethodPages");
  for (ConfigurationElementDefinition* element : screenInfos) {
    auto* info = dynamic_cast<ScreenInfo*>(element);
    if (info == nullptr) {
      DTM_LOG_ERROR("DtmMethodWizard::AddDtmMethodPages : screenInfo Null ");
      continue;
    }
    if (!info->GetIncludeIf().empty() && IsFeatureEnabled(info->GetIncludeIf()) == 0) continue;
    ScreenDefinition* screen =
        _ConfigurationHelper != nullptr ? _ConfigurationHelper->GetScreenDefinition(info->GetScreenName()) : nullptr;
    if (screen == nullptr) {
      DTM_LOG_ERROR(" DtmMethodWizard::Initialize : Screen Definition null");
      continue;
    }
    const int before = GetPageCount();
    AddDtmMethodPage(info, screen);
    // Without the page-class provider no page of the use case can be made:
    // stop at the first page that could not be added for that reason.
    if (GetPageCount() == before && _ConfigurationHelper->GetModuleDefinition(L"classProviderMethod") == nullptr) return;
  }
}

void DtmMethodWizard::AddDtmMethodPage(ScreenInfo* screenInfo, ScreenDefinition* screen) {
  BlockEntryLog trace("DtmMethodWizard::AddDtmMethodPage");
  if (screenInfo == nullptr || screen == nullptr || _ConfigurationHelper == nullptr) return;
  ModuleDefinition* provider = _ConfigurationHelper->GetModuleDefinition(L"classProviderMethod");
  if (provider == nullptr) {
    DTM_LOG_ERROR(" DtmMethodWizard::AddDtmMethodPage ModuleDefinition null");
    return;
  }
  auto classProvider =
      reinterpret_cast<ClassProviderFunction>(GetRuntimeClassIDInfo(_ApplicationPath, provider->GetModule()));
  RuntimeClassIDInfo* record = classProvider != nullptr ? classProvider(screen->GetScreenType()) : nullptr;
  if (record == nullptr || record->runtimeClass == nullptr) {
    DTM_LOG_ERROR(" DtmMethodWizard::AddDtmMethodPage : pFactory is null");
    return;
  }
  CObject* object = record->runtimeClass->CreateObject();
  if (object == nullptr) return;
  auto* page = dynamic_cast<DtmMethodPage*>(object);
  if (page == nullptr) {
    DTM_LOG_ERROR(" DtmMethodWizard::AddDtmMethodPage : the class of " << WStringToString(screen->GetScreenType())
                                                                       << " is not a method page");
    delete object;
    return;
  }
  // A page class made by its default constructor takes the registry's template.
  if (page->m_nIDTemplate == 0 && record->templateId >= 0) page->m_nIDTemplate = static_cast<UINT>(record->templateId);
  // Its template is in the library that provides the page classes, whatever
  // library the process's resources are otherwise taken from.
  if (page->m_hTemplateModule == nullptr) page->m_hTemplateModule = ClassProviderModule(classProvider);
  com::Bstr title;
  if (_GenericDtm) _GenericDtm->GetString(com::Bstr(screen->GetLabel()).get(), title.Out());
  page->SetPageTitle(title.str());

  page->_SubscriptionInterval = screenInfo->GetSubscriptionInterval();
  page->_CanSubscribe = screenInfo->CanSubscribe() ? 1 : 0;
  page->_DynamicSubscription = screenInfo->IsDynamicSubscription() ? 1 : 0;
  page->_ButtonMode = screenInfo->HasFinishButton() ? DtmMethodPage::kFinishMode : DtmMethodPage::kNextMode;
  page->_IsAbortPage = screenInfo->IsAbortPage() ? 1 : 0;
  page->_EnableOK = screenInfo->IsOKEnabled() ? 1 : 0;
  page->_EnableCancel = screenInfo->IsCancelEnabled() ? 1 : 0;
  page->_DelayInterval = static_cast<std::uint32_t>(std::max(0, screenInfo->GetDelayInterval()));
  page->_ProcessItem = screenInfo->GetProcessItem();
  page->_UnitItem = screenInfo->GetUnitItem();
  page->_PreviousPage = screenInfo->GetPreviousPage();
  if (!screenInfo->GetNextPage().empty()) page->_NextPage = screenInfo->GetNextPage();
  if (!screenInfo->GetCancelPage().empty()) page->_CancelPage = screenInfo->GetCancelPage();
  page->_ScreenDefinition = screen;

  page->_ConfigurationHelper = _ConfigurationHelper;
  page->SetGenericDtm(_GenericDtm.get());
  page->_DtmContainer = _DtmContainer.get();
  page->_DtmGui = _DtmGui;
  page->_UserLevel = _UserLevel;
  page->_DtmWindow = this;
  page->SetScreenName(screenInfo->GetScreenName());
  page->SetScreenOrder(screenInfo->GetOrder());
  AddPage(page);
  if (_GenericDtm) page->SetMessage(screenInfo->GetMessage());
}

BOOL DtmMethodWizard::Create(CWnd* parent) { return CPropertySheet::Create(parent, WS_CHILD | WS_VISIBLE, 0); }

BOOL DtmMethodWizard::OnInitDialog() {
  BlockEntryLog trace("DtmMethodWizard::OnInitDialog");
  CPropertySheet::OnInitDialog();
  for (UINT id : {ID_WIZNEXT, ID_WIZFINISH, ID_WIZBACK, static_cast<UINT>(IDCANCEL)}) {
    if (HWND button = ::GetDlgItem(m_hWnd, static_cast<int>(id))) ::DestroyWindow(button);
  }
  RECT rect;
  GetWindowRect(&rect);
  rect.bottom -= kRemovedButtonBand;
  // The band below the pages is narrower here than the removed 100 pixels:
  // the wizard never cuts into its page (whose own buttons sit at its bottom).
  if (CPropertyPage* active = GetActivePage(); active != nullptr && active->m_hWnd != nullptr) {
    RECT page;
    active->GetWindowRect(&page);
    rect.bottom = std::max(rect.bottom, page.bottom);
  }
  ScreenToClient(&rect);
  MoveWindow(&rect, TRUE);
  ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  ModifyStyle(0, WS_TABSTOP);
  // A record the DTM object did not take at the start is handed to it again.
  ReportOutcome();
  return TRUE;
}

int DtmMethodWizard::UserValueChanged(IDtmControl* control) {
  ModuleContextScope context;
  BlockEntryLog trace("DtmMethodWizard::UserValueChanged");
  if (!::IsWindow(m_hWnd)) return 1;
  DtmMethodPage* page = dynamic_cast<DtmMethodPage*>(GetActivePage());
  if (page != nullptr && ::IsWindow(page->m_hWnd)) page->UserValueChanged(control);
  if (HWND tab = reinterpret_cast<HWND>(SendMessage(PSM_GETTABCONTROL))) ::InvalidateRect(tab, nullptr, TRUE);
  return 0;
}

int DtmMethodWizard::ProcessAbort() {
  BlockEntryLog trace("DtmMethodWizard::ProcessAbort");
  return ExecuteAbortMethods();
}

const wchar_t* DtmMethodWizard::EndPageName() const {
  return EndsEarly() ? kMethodCancelPageName : kMethodCompletePageName;
}

void DtmMethodWizard::NoteEndingText(const std::wstring& text) { NoteEndingText(text, std::wstring()); }

void DtmMethodWizard::NoteEndingText(const std::wstring& text, const std::wstring& topic) {
  AddEndingNote(text, topic, false);
}

void DtmMethodWizard::NoteLastingText(const std::wstring& text, const std::wstring& topic) {
  AddEndingNote(text, topic, true);
}

void DtmMethodWizard::AddEndingNote(const std::wstring& text, const std::wstring& topic, bool lasting) {
  if (text.empty()) return;
  if (!topic.empty()) {
    auto same = std::find_if(_EndingNotes.begin(), _EndingNotes.end(),
                             [&topic](const EndingNote& note) { return note.topic == topic; });
    if (same != _EndingNotes.end()) {
      same->text = text;
      same->lasting = lasting;
      return;
    }
  } else if (auto same = std::find_if(
                 _EndingNotes.begin(), _EndingNotes.end(),
                 [&text](const EndingNote& note) { return note.topic.empty() && note.text == text; });
             same != _EndingNotes.end()) {
    same->lasting = same->lasting || lasting;
    return;
  }
  _EndingNotes.push_back(EndingNote{topic, text, lasting});
}

bool DtmMethodWizard::HasLastingNotes() const {
  return std::any_of(_EndingNotes.begin(), _EndingNotes.end(), [](const EndingNote& note) { return note.lasting; });
}

void DtmMethodWizard::ShowLastingNotes(DtmMethodPage& page) {
  // The cancel page names every note already (ComposeEndMessage).
  if (page._ScreenName == kMethodCancelPageName) return;
  NoteUntoldBlockModes(page);
  std::wstring notes;
  for (const EndingNote& note : _EndingNotes)
    if (note.lasting) notes += (notes.empty() ? L"" : L" ") + note.text;
  if (notes.empty()) return;
  if (page._ScreenName == kMethodCompletePageName) {
    page._Message = platform::text::CheckedFormat(page.GetLocalizedString(L"Method_Complete_Notes_label"), {notes});
    return;
  }
  // Shown again, the page names them once.
  if (page._Message.find(notes) != std::wstring::npos) return;
  // A page's own sentence on how to close the method stays its last.
  std::wstring& text = page._Message;
  std::wstring closing = page.GetLocalizedString(L"Method_Close_Sentence_label");
  const std::wstring closeIt = page.GetLocalizedString(L"Method_Close_It_Sentence_label");
  if (!closeIt.empty() && text.size() >= closeIt.size() &&
      text.compare(text.size() - closeIt.size(), closeIt.size(), closeIt) == 0)
    closing = closeIt;
  if (!closing.empty() && text.size() >= closing.size() &&
      text.compare(text.size() - closing.size(), closing.size(), closing) == 0) {
    std::wstring opening = text.substr(0, text.size() - closing.size());
    while (!opening.empty() && opening.back() == L' ') opening.pop_back();
    text = opening + L" " + notes + L" " + closing;
  } else {
    text += (text.empty() ? L"" : L" ") + notes;
  }
}

namespace {
// The topic of the sentence a Cancel pressed after the method stopped adds to the notes.
const wchar_t* const kCancelledAfterStopTopic = L"Cancelled_After_Stop";
// The topic under which a page that stops the method notes its reason (NoteEndingText).
const wchar_t* const kStopReasonTopic = L"Stop_Reason";

bool HasEndingNote(const std::vector<DtmMethodWizard::EndingNote>& notes, const std::wstring& topic) {
  return std::any_of(notes.begin(), notes.end(),
                     [&topic](const DtmMethodWizard::EndingNote& note) { return note.topic == topic; });
}

// The notes as one text, `lead` first. After a Cancel pressed on a page that said the method stopped, the reason
// that page gave comes before any other note and the Cancel last (a stop left with Next ends on the page that
// said why): its sentence (a format) takes the notes of where each block is left (`blockTopics`), which it says
// instead of the way out that was cancelled; a note that `lead` already says (a page shown as the last one has
// its lasting notes in its own text) is not said again.
std::wstring JoinedEndingNotes(const std::vector<DtmMethodWizard::EndingNote>& notes, const std::wstring& lead,
                               const std::vector<std::wstring>& blockTopics = {}) {
  std::wstring text = lead;
  const auto add = [&text, &lead](const std::wstring& note) {
    if (lead.find(note) == std::wstring::npos) text += (text.empty() ? L"" : L" ") + note;
  };
  const bool cancelledAfterStop = HasEndingNote(notes, kCancelledAfterStopTopic);
  const auto isBlockNote = [&blockTopics, cancelledAfterStop](const DtmMethodWizard::EndingNote& note) {
    return cancelledAfterStop &&
           std::find(blockTopics.begin(), blockTopics.end(), note.topic) != blockTopics.end();
  };
  if (cancelledAfterStop) {
    for (const DtmMethodWizard::EndingNote& note : notes)
      if (note.topic == kStopReasonTopic) add(note.text);
  }
  for (const DtmMethodWizard::EndingNote& note : notes)
    if (note.topic != kStopReasonTopic && note.topic != kCancelledAfterStopTopic && !isBlockNote(note))
      add(note.text);
  std::wstring blocks;
  for (const DtmMethodWizard::EndingNote& note : notes)
    if (isBlockNote(note) && lead.find(note.text) == std::wstring::npos)
      blocks += (blocks.empty() ? L"" : L" ") + note.text;
  for (const DtmMethodWizard::EndingNote& note : notes)
    if (note.topic == kCancelledAfterStopTopic)
      add(note.text.find(L"%s") == std::wstring::npos ? note.text : platform::text::CheckedFormat(note.text, {blocks}));
  return text;
}
}  // namespace

void DtmMethodWizard::MarkMethodStopped() {
  if (_Course.stopped && _Course.leaving) return;
  _Course.stopped = true;
  _Course.leaving = true;
  ReportOutcome();
}

void DtmMethodWizard::MarkMethodIncomplete() {
  _Course.incomplete = true;
  ReportOutcome();
}

void DtmMethodWizard::EndMethodAsChosen(const std::wstring& text) {
  _MethodEndedAsChosen = text;
  ReportOutcome();
}

void DtmMethodWizard::EndMethodAtStartCheck(const std::wstring& text) {
  _EndedAtStartCheck = true;
  EndMethodAsChosen(text);
}

void DtmMethodWizard::MarkMethodCancelled() {
  // A Cancel on a page that says the method stopped does not hide the stop: the end page says the stop and its
  // reason first, then that the way out was cancelled.
  if (_Course.stopped && !_Course.cancelled) {
    // The sentence says where each block is left instead of the way out that was cancelled (JoinedEndingNotes).
    if (DtmMethodPage* page = GetPage(kMethodCancelPageName))
      NoteEndingText(page->GetLocalizedString(MovableBlocks().empty() ? L"Method_Cancelled_After_Stop_label"
                                                                      : L"Method_Cancelled_After_Stop_Blocks_label"),
                     kCancelledAfterStopTopic);
  }
  _Course.cancelled = true;
  _Course.leaving = true;
  ReportOutcome();
}

void DtmMethodWizard::MarkMethodLeaving() {
  _Course.leaving = true;
  ReportOutcome();
}

namespace {
// Adds `entry` to `list` unless it holds it; true when it was added.
bool AddOnce(std::vector<std::wstring>& list, const std::wstring& entry) {
  if (std::find(list.begin(), list.end(), entry) != list.end()) return false;
  list.push_back(entry);
  return true;
}
}  // namespace

void DtmMethodWizard::NoteFailedAccess(const std::wstring& item) {
  AddOnce(_Outcome.failedItems, item);
  ReportOutcome();
}

void DtmMethodWizard::NoteNotTakenBack(const std::wstring& item) {
  AddOnce(_Outcome.notTakenBack, item);
  ReportOutcome();
}

void DtmMethodWizard::NoteModeNotReached(const std::wstring& targetItem) {
  AddOnce(_Outcome.notReached, targetItem);
  ReportOutcome();
}

void DtmMethodWizard::NoteFault(const std::wstring& what) {
  DTM_LOG_ERROR("DtmMethodWizard::NoteFault the method stopped: " << WStringToString(what));
  AddOnce(_Outcome.faults, what);
  _Course.stopped = true;
  _Course.leaving = true;
  ReportOutcome();
}

void DtmMethodWizard::SetAtEnd(bool atEnd) {
  _Course.atEnd = atEnd;
  ReportOutcome();
}

MethodEnd DtmMethodWizard::CurrentEnd() const {
  if (!_Course.atEnd) {
    if (_Course.stopped) return MethodEnd::kStopping;
    if (_Course.cancelled) return MethodEnd::kCancelling;
    return _Course.leaving ? MethodEnd::kLeaving : MethodEnd::kRunning;
  }
  // A stop says it all, whatever came after it (a Cancel on the page that said it).
  if (_Course.stopped) return MethodEnd::kStopped;
  // A value not taken back whose put-back write failed counts as not taken back only.
  const bool accessFailed = !_Outcome.RefusedItems().empty();
  // A block that never reached the mode written is a change that did not take effect.
  const bool incomplete = _Course.incomplete || !_Outcome.notReached.empty();
  if (_Course.cancelled) {
    if (incomplete) return MethodEnd::kCancelledIncomplete;
    return accessFailed || !_Outcome.notTakenBack.empty() ? MethodEnd::kCancelledNotAsFound
                                                          : MethodEnd::kCancelledAsFound;
  }
  if (incomplete) return MethodEnd::kIncomplete;
  if (accessFailed) return MethodEnd::kAccessFailed;
  if (!_Outcome.notTakenBack.empty()) return MethodEnd::kNotTakenBack;
  return _MethodEndedAsChosen.empty() ? MethodEnd::kComplete : MethodEnd::kEndedAsChosen;
}

void DtmMethodWizard::Close() {
  SetAtEnd(true);
  CDtmWindow::Close();
}

namespace {
// Hands `text` to the DTM object under the method record's key of `invokeId`; false when it did not take it.
bool HandOutcome(IGenericDtm* dtm, const std::wstring& invokeId, const std::wstring& text) {
  const com::Variant value = com::Variant::Str(text);
  VARIANT_BOOL taken = VARIANT_FALSE;
  const HRESULT hr = dtm->SetApplicationData(com::Bstr(kMethodOutcomeKeyPrefix + invokeId).get(), value.raw(), &taken);
  if (FAILED(hr) || taken != VARIANT_TRUE) {
    // The frame then finds the record the DTM object took last (the next change hands this one again), or
    // none, and then the command fails for want of it.
    DTM_LOG_ERROR("DtmMethodWizard the DTM object did not take the method's outcome hr = " << hr);
    return false;
  }
  return true;
}
}  // namespace

bool DtmMethodWizard::ReportSteplessOutcome(IGenericDtm* dtm, const std::wstring& invokeId) {
  if (dtm == nullptr || invokeId.empty()) return false;
  MethodOutcome shown;
  shown.end = MethodEnd::kComplete;
  return HandOutcome(dtm, invokeId, MethodOutcomeText(shown));
}

void DtmMethodWizard::ReportOutcome() {
  _Outcome.end = CurrentEnd();
  if (!_GenericDtm || !_DtmContainer) return;
  const std::wstring text = MethodOutcomeText(_Outcome);
  if (text == _ReportedOutcome) return;
  com::Bstr invokeId;
  if (FAILED(_DtmContainer->GetInvokeID(invokeId.Out())) || invokeId.is_null() || invokeId.str().empty()) {
    DTM_LOG_ERROR("DtmMethodWizard::ReportOutcome the method's container has no invoke id: no one learns how the "
                  "method goes");
    return;
  }
  if (HandOutcome(_GenericDtm.get(), invokeId.str(), text)) _ReportedOutcome = text;
}

void DtmMethodWizard::NoteWritten(const std::wstring& item, const VARIANT& value) {
  _WrittenValues[item].emplace_back(value);
}

bool DtmMethodWizard::WroteOtherThan(const std::wstring& item, LONG value) const {
  const auto written = _WrittenValues.find(item);
  if (written == _WrittenValues.end()) return false;
  const com::Variant other = com::Variant::Int(value);
  return std::any_of(written->second.begin(), written->second.end(), [&other](const com::Variant& v) {
    return VarCmp(v.get(), other.get(), LOCALE_USER_DEFAULT, 0) != VARCMP_EQ;
  });
}

void DtmMethodWizard::ComposeEndMessage(DtmMethodPage& page) {
  // A Cancel says it all, then a stop, then a step that did not take effect; a Cancel pressed after the method
  // stopped opens with the stop.
  const bool cancelled = _Course.cancelled && !HasEndingNote(_EndingNotes, kCancelledAfterStopTopic);
  const bool stopped = !cancelled && _Course.stopped;
  // A step that did not take effect is said before the user's own end, as the record has it; the user's own
  // end (an Exit) otherwise opens with the sentence of that choice.
  const bool incomplete = !cancelled && !stopped && EndsIncomplete();
  const bool chosen = !cancelled && !stopped && !incomplete && !_MethodEndedAsChosen.empty();
  NoteUntoldBlockModes(page);
  const std::wstring notes = JoinedEndingNotes(_EndingNotes, std::wstring(), BlockTopics());
  if (notes.empty()) {
    // After a Cancel the page's own text says it all.
    if (stopped) page.SetMessage(L"Method_Stopped_label");
    if (incomplete) page.SetMessage(_Course.incomplete ? L"Method_Incomplete_label" : L"Method_Not_Taken_Back_label");
    if (chosen)
      page._Message =
          platform::text::CheckedFormat(page.GetLocalizedString(L"Method_Ended_label"), {_MethodEndedAsChosen});
    return;
  }
  if (chosen) {
    page._Message = platform::text::CheckedFormat(page.GetLocalizedString(L"Method_Ended_Notes_label"),
                                                  {_MethodEndedAsChosen, notes});
    return;
  }
  const wchar_t* key = L"Method_Cancelled_Notes_label";
  if (stopped) key = L"Method_Stopped_Notes_label";
  if (incomplete) key = IncompleteNotesKey();
  page._Message = platform::text::CheckedFormat(page.GetLocalizedString(key), {notes});
}

const wchar_t* DtmMethodWizard::IncompleteNotesKey() const {
  // Every step took effect, but a value found was not taken back: the page says that, not that a change failed.
  return _Course.incomplete || _Outcome.notTakenBack.empty() ? L"Method_Incomplete_Notes_label"
                                                               : L"Method_Not_Taken_Back_Notes_label";
}

std::wstring DtmMethodWizard::EarlyEndText(DtmMethodPage& page, const std::wstring& lead) {
  if (!EndsEarly()) return {};
  NoteUntoldBlockModes(page);
  const std::wstring notes = JoinedEndingNotes(_EndingNotes, lead, BlockTopics());
  const bool cancelled = _Course.cancelled && !HasEndingNote(_EndingNotes, kCancelledAfterStopTopic);
  const wchar_t* key = L"Method_Cancelled_Notes_label";
  if (!cancelled && _Course.stopped) key = L"Method_Stopped_Notes_label";
  if (!cancelled && !_Course.stopped) key = IncompleteNotesKey();
  return platform::text::CheckedFormat(page.GetLocalizedString(key), {notes});
}

void DtmMethodWizard::WatchBlockMode(const std::wstring& target) {
  if (!target.empty() && std::find(_WatchedBlocks.begin(), _WatchedBlocks.end(), target) == _WatchedBlocks.end())
    _WatchedBlocks.push_back(target);
}

namespace {
constexpr wchar_t kTargetModeSuffix[] = L"_mode_blk_target";

bool IsBlockTargetItem(const std::wstring& item) {
  const std::wstring suffix = kTargetModeSuffix;
  return item.size() > suffix.size() && item.compare(item.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

std::vector<std::wstring> DtmMethodWizard::MovableBlocks() const {
  std::vector<std::wstring> blocks = _WatchedBlocks;
  for (int i = 0; i < GetPageCount(); ++i) {
    const DtmMethodPage* page = MethodPage(i);
    if (page != nullptr && IsBlockTargetItem(page->_ProcessItem) &&
        std::find(blocks.begin(), blocks.end(), page->_ProcessItem) == blocks.end())
      blocks.push_back(page->_ProcessItem);
  }
  return blocks;
}

std::vector<std::wstring> DtmMethodWizard::BlockTopics() const {
  std::vector<std::wstring> topics;
  for (const std::wstring& target : MovableBlocks()) topics.push_back(BlockModeLeftTopic(target));
  return topics;
}

void DtmMethodWizard::NoteUntoldBlockModes(DtmMethodPage& page) {
  if (_EndedAtStartCheck) return;
  for (const std::wstring& target : MovableBlocks()) {
    const std::wstring topic = BlockModeLeftTopic(target);
    if (HasEndingNote(_EndingNotes, topic)) continue;
    AddEndingNote(BlockModeNow(page, target), topic, true);
  }
}

std::wstring DtmMethodWizard::BlockModeNow(DtmMethodPage& page, const std::wstring& target) {
  const std::wstring actualItem =
      target.substr(0, target.size() - (sizeof(kTargetModeSuffix) / sizeof(wchar_t) - 1)) + L"_mode_blk_actual";
  const auto text = [&page](const std::wstring& key) { return page.GetLocalizedString(key); };
  std::wstring block = BlockNameOfTarget(text, target);
  if (block.empty()) block = target;
  // A mode as the user knows it: its name in the item's enumeration, else its number.
  const auto modeName = [this, &page](const std::wstring& item, LONG mode) {
    DataItemDefinition* definition =
        _ConfigurationHelper != nullptr ? _ConfigurationHelper->GetDataItemDefinition(item) : nullptr;
    EnumerationDefinition* modes =
        definition != nullptr ? _ConfigurationHelper->GetEnumerationDefinition(definition->GetEnumerationName())
                              : nullptr;
    const std::wstring key = modes != nullptr ? modes->GetEnumLabel(std::to_wstring(mode)) : std::wstring();
    const std::wstring name = key.empty() ? std::wstring() : page.GetLocalizedString(key);
    return name.empty() || name == key ? std::to_wstring(mode) : name;
  };
  // Read together: the mode the block is in and the target it was given.
  LONG actual = -1;
  LONG targetMode = -1;
  if (_DtmGui != nullptr) {
    ItemCollection items;
    items.Add(Item(actualItem));
    items.Add(Item(target));
    ItemValueResultCollection results;
    long call = Status::kGeneralFailure;
    try {
      call = _DtmGui->ReadItems(items, results);
    } catch (const com::ComError&) {
      call = Status::kGeneralFailure;
    }
    const auto valueOf = [&results, call](const std::wstring& item) -> LONG {
      const ItemValueResult* found = results.Find(item);
      if (IsFailedStatus(static_cast<StatusCode>(call)) || found == nullptr || IsFailedStatus(found->GetStatus()))
        return -1;
      try {
        return found->GetIntValue();
      } catch (const std::runtime_error&) {
        return -1;
      }
    };
    actual = valueOf(actualItem);
    targetMode = valueOf(target);
  }
  const auto format = [&page](const wchar_t* key, std::vector<platform::text::FormatArg> args) {
    return platform::text::CheckedFormat(page.GetLocalizedString(key), std::move(args));
  };
  if (actual < 0 || targetMode < 0) {
    DTM_LOG_ERROR("DtmMethodWizard::BlockModeNow the mode of " << WStringToString(target) << " could not be read");
    return format(L"Block_Mode_Not_Read_label", {block});
  }
  // A block the method never gave a target stays in the mode it was found in: its target, as every way out
  // names a found mode.
  const bool neverFollowed =
      std::find(_Outcome.notReached.begin(), _Outcome.notReached.end(), target) != _Outcome.notReached.end();
  if (!Wrote(target) && !neverFollowed)
    return format(L"Block_Stays_In_Found_Mode_label", {block, modeName(target, targetMode)});
  if (targetMode != actual)
    return format(L"Block_Mode_Target_Differs_label", {block, modeName(actualItem, actual), modeName(target, targetMode)});
  // A target the block never followed and that went back is no mode the method gave it (see ForgetWritten).
  if (!Wrote(target)) return format(L"Block_Stays_In_Found_Mode_label", {block, modeName(actualItem, actual)});
  return format(L"Block_Mode_Now_label", {block, modeName(actualItem, actual)});
}

int DtmMethodWizard::ExecuteAbortMethods() {
  BlockEntryLog trace("DtmMethodWizard::ExecuteAbortMethods");
  try {
    const std::size_t count = _AbortMethods.size();
    if (count == 0) return 1;
    MarkMethodLeaving();
    const AbortMethodInfo entry = _AbortMethods.front();
    if (entry._IsPage) {
      ActivatePage(entry._Name);
      _AbortMethods.pop_front();
      if (count == 1) {
        if (DtmMethodPage* page = GetPage(entry._Name)) page->_NextPage = EndPageName();
      } else {
        DisablePageCancel(entry._Name);
      }
      return 0;
    }
    ModuleDefinition* module =
        _ConfigurationHelper != nullptr ? _ConfigurationHelper->GetModuleDefinition(entry._Name) : nullptr;
    if (module == nullptr) {
      DTM_LOG_ERROR("DtmMethodWizard::ExecuteAbortMethods moduleDef NULL");
      return 1;
    }
    auto function = reinterpret_cast<AbortMethodFunction>(GetCallbackFunction(_ApplicationPath, module->GetModule()));
    if (function != nullptr) {
      function(_GenericDtm.get(), this);
    } else {
      DTM_LOG_ERROR("DtmMethodWizard::ExecuteAbortMethods abortMethodFunc NULL");
    }
    _AbortMethods.pop_front();
    if (!_AbortMethods.empty()) return ExecuteAbortMethods();
    ActivatePage(EndPageName());
    return 0;
  } catch (...) {
    DTM_LOG_ERROR("Exception occured in DtmMethodWizard::ExecuteAbortMethods ");
    NoteFault(L"a step of its way out failed");
    return 1;
  }
}

void DtmMethodWizard::AddAbortMethod(const std::wstring& name, const bool& isPage) {
  _AbortMethods.push_back(AbortMethodInfo{name, isPage});
}

void DtmMethodWizard::RemoveAbortMethod(std::wstring name) {
  _AbortMethods.remove(AbortMethodInfo{std::move(name), false});
}

bool DtmMethodWizard::HasAbortMethod(const std::wstring& name) const {
  return std::find(_AbortMethods.begin(), _AbortMethods.end(), AbortMethodInfo{name, false}) != _AbortMethods.end();
}

void DtmMethodWizard::CloseMethod() { Close(); }

void DtmMethodWizard::ShowAbortErrorCode(StatusCode status) {
  BlockEntryLog trace("DtmMethodWizard::ShowAbortErrorCode");
  if (!_GenericDtm) throw com::ComError(E_POINTER, L"the method wizard has no DTM object");
  com::Bstr description;
  _GenericDtm->GetProtocolErrorDescription(status, description.Out());
  DtmMethodPage* abortPage = GetPage(L"AbortOnError");
  if (abortPage == nullptr) return;
  abortPage->SetMessage(description.str());
  ActivatePage(L"AbortOnError");
}

void DtmMethodWizard::ShowAbortMessage(std::wstring labelKey) {
  BlockEntryLog trace("DtmMethodWizard::ShowAbortMessage");
  DtmMethodPage* abortPage = GetPage(L"AbortOnError");
  if (abortPage == nullptr) return;
  abortPage->SetMessage(std::move(labelKey));
  ActivatePage(L"AbortOnError");
}

bool DtmMethodWizard::AllowOrTerminateMethodExecution() {
  if (_DtmGui == nullptr) return true;
  if (_DtmGui->IsDeviceConnected() || _DtmGui->IsDeviceConnected()) return true;
  com::Bstr pressed;
  _DtmGui->ShowUserDialog(com::Bstr(L"messageStop").get(), com::Bstr(L"buttonsYesNo").get(),
                          com::Bstr(L"buttonNo").get(), com::Bstr(L"Communication Failure").get(),
                          com::Bstr(L"Device disconnected. Do you want to continue the method execution?").get(),
                          pressed.Out());
  const std::wstring answer = pressed.get() != nullptr ? pressed.str() : L"buttonNo";
  if (answer == L"buttonYes") return true;
  // The user chose to stop: the method must not go on against the lost device.
  ScreenDefinition* screen = _ConfigurationHelper != nullptr
                                 ? _ConfigurationHelper->GetScreenDefinition(kAbortDueToDeviceConnectionFailureName)
                                 : nullptr;
  if (screen == nullptr) {
    DTM_LOG_ERROR(" DtmMethodWizard::TerminateMethodExecution : Screen Definition null");
    NoteFault(L"the device was lost and the user stopped it");
    CloseMethod();
    return false;
  }
  ScreenInfo info;
  info.SetScreenName(kAbortDueToDeviceConnectionFailureName);
  AddDtmMethodPage(&info, screen);
  NoteFault(L"the device was lost and the user stopped it");
  if (GetPage(kAbortDueToDeviceConnectionFailureName) == nullptr) {
    // The page could not be made: close the method rather than go on.
    CloseMethod();
    return false;
  }
  ActivatePage(kAbortDueToDeviceConnectionFailureName);
  return false;
}

int DtmMethodWizard::IsFeatureEnabled(const std::wstring& featureName) {
  BlockEntryLog trace("DtmMethodWizard::IsFeatureEnabled");
  com::Bstr appPath;
  if (!_GenericDtm || _GenericDtm->GetApplicationPath(appPath.Out()) != S_OK) {
    DTM_LOG_ERROR("DtmMethodWizard::IsFeatureEnabled : Getting AppPath Failed ");
    return 0;
  }
  FeatureDefinition* feature =
      _ConfigurationHelper != nullptr ? _ConfigurationHelper->GetFeatureDefinition(featureName) : nullptr;
  if (feature == nullptr) {
    DTM_LOG_ERROR("DtmMethodWizard::IsFeatureEnabled : featureDef is NULL for item = " << WStringToString(featureName));
    return 0;
  }
  auto predicate = reinterpret_cast<FeaturePredicateFunction>(GetCallbackFunction(appPath.str(), feature->GetModule()));
  if (predicate == nullptr) {
    DTM_LOG_ERROR("DtmMethodWizard::IsFeatureEnabled : postProcessor Function not found ");
    return 0;
  }
  return predicate(_DtmGui, feature);
}

void DtmMethodWizard::ReadFeatureItems(std::wstring featureNames) {
  if (_DtmGui == nullptr) return;
  ItemCollection items = _DtmGui->GetFeatureRelationItems(std::move(featureNames));
  ItemValueResultCollection results;
  _DtmGui->ReadItems(items, results);
}

void DtmMethodWizard::ExecuteMethod(const std::wstring& methodModule, const std::wstring& methodName) {
  const std::wstring function = methodModule + L"." + methodName;
  try {
    auto method = reinterpret_cast<MethodFunction>(GetModuleFunction(_ApplicationPath, methodModule, methodName));
    if (method == nullptr) {
      DTM_LOG_ERROR("DtmMethodWizard::ExecuteMethod DtmFunction Null");
      NoteFault(L"its method function " + function + L" could not be found");
      return;
    }
    com::Variant result;
    method(result.get(), this, _GenericDtm.get(), std::wstring());
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR("Exception occured in DtmMethodWizard::ExecuteMethod ");
    NoteFault(L"its method function " + function + L" failed: " + error.Description());
  } catch (const std::exception& error) {
    DTM_LOG_ERROR("Exception occured in DtmMethodWizard::ExecuteMethod ");
    NoteFault(L"its method function " + function + L" failed: " + platform::Widen(error.what()));
  } catch (...) {
    DTM_LOG_ERROR("Exception occured in DtmMethodWizard::ExecuteMethod ");
    NoteFault(L"its method function " + function + L" failed");
  }
}

void DtmMethodWizard::ActivatePage(const std::wstring& pageName) {
  std::wstring name = pageName;
  // A method that was cancelled or stopped is not complete, whichever page led here.
  if (name == kMethodCompletePageName && EndsEarly() && GetPage(kMethodCancelPageName) != nullptr)
    name = kMethodCancelPageName;
  for (int i = 0; i < GetPageCount(); ++i) {
    DtmMethodPage* page = MethodPage(i);
    if (page != nullptr && page->_ScreenName == name) {
      if (name == kMethodCancelPageName) ComposeEndMessage(*page);
      SetActivePage(i);
      return;
    }
  }
}

DtmMethodPage* DtmMethodWizard::GetPage(const std::wstring& pageName) const {
  for (int i = 0; i < GetPageCount(); ++i) {
    DtmMethodPage* page = MethodPage(i);
    if (page != nullptr && page->_ScreenName == pageName) return page;
  }
  return nullptr;
}

void DtmMethodWizard::DisablePageCancel(const std::wstring& pageName) {
  DtmMethodPage* page = GetPage(pageName);
  if (page == nullptr || page->m_hWnd == nullptr) return;
  if (HWND cancel = ::GetDlgItem(page->m_hWnd, DtmMethodPage::kCancelButtonId)) ::EnableWindow(cancel, FALSE);
}

void DtmMethodWizard::SetWizardVariable(const ItemValue& value) {
  _WizardVariables[value.GetName()] = ItemValue(value.GetName(), value.Value());
}

ItemValue DtmMethodWizard::GetWizardVariable(std::wstring name) {
  auto found = _WizardVariables.find(name);
  if (found == _WizardVariables.end()) found = _WizardVariables.emplace(name, ItemValue(name)).first;
  return found->second;
}

namespace {
// 1 when every result is done (`failed` says of none), else 0 with the first
// failed status; `status` gets that status or the last one.
template <class Collection>
int CheckMethodResults(const Collection& results, StatusCode* status, bool (*failed)(StatusCode)) {
  StatusCode last = 0;
  for (const auto& result : results) {
    last = result.GetStatus();
    if (failed(last)) {
      if (status != nullptr) *status = last;
      return 0;
    }
  }
  if (status != nullptr) *status = last;
  return 1;
}
}  // namespace

int DtmMethodWizard::CheckWriteResults(ItemResultCollection& results, StatusCode* status) {
  return CheckMethodResults(results, status, [](StatusCode s) { return !IsWrittenStatus(s); });
}

int DtmMethodWizard::CheckReadResults(ItemValueResultCollection& results, StatusCode* status) {
  return CheckMethodResults(results, status, [](StatusCode s) { return s < 0; });
}

}  // namespace DtmLib
