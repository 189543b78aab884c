// The sheet tests' set-up: the fixture configuration, a fake DTM object that
// also answers the audit trail, record descriptions and application data, a
// fake container whose writes answer scripted statuses and whose message
// boxes are recorded, and a screen page class whose template places host
// fake controls (per screen name) and whose group box paints itself.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/ScreenDefinition.h"
#include "CoreLib/DtmLib/Configuration/UseCaseDefinition.h"
#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "CoreLib/DtmLib/Gui/DtmPropertyPage.h"
#include "CoreLib/DtmLib/Gui/DtmPropertySheet.h"
#include "interfaces/XmlObject.h"
#include "platform/ui/render.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "tests/support/DtmLogCapture.h"
#include "tests/support/FakePageControls.h"
#include "tests/support/FakePageHost.h"
#include "tests/support/SheetTestPage.h"
#include "xmldocs/generic/AuditTrial.h"

namespace sheet_test {

// The audit-trail document: records its events and builds them as text.
class FakeAuditDocument : public test_support::DispatchObject<IXmlObject, _AuditTrial, IXmlBuilder> {
 public:
  HRESULT Init(IGenericDtm*, IUnknown*) override { return S_OK; }
  // Each change becomes one line of text, so "damping" going from 1.5 to 3.5 is kept as "damping:
  // 1.5 -> 3.5".
  HRESULT VariableEvent(BSTR name, BSTR oldValue, BSTR newValue) override {
    events.push_back(com::BstrToWString(name) + L": " + com::BstrToWString(oldValue) + L" -> " +
                     com::BstrToWString(newValue));
    return S_OK;
  }
  HRESULT FunctionEvent(BSTR) override { return S_OK; }
  // Wraps the recorded events in call order. The list is not emptied, so a second build repeats
  // the earlier events, and texts go in without XML escaping.
  HRESULT Build(BSTR* xml) override {
    std::wstring text = L"<audit>";
    for (const std::wstring& event : events) text += L"<event>" + event + L"</event>";
    *xml = com::AllocBstr(text + L"</audit>");
    return S_OK;
  }
  std::vector<std::wstring> events;
};

// Keeps each finished audit document as text, in order of arrival. The start and end calls succeed
// without writing through their flag pointer, so a caller's flag keeps the value it had.
class FakeAuditSink : public test_support::DispatchObject<IGenericAuditTrail> {
 public:
  HRESULT StartAuditSequence(VARIANT_BOOL*) override { return S_OK; }
  HRESULT EndAuditSequence(VARIANT_BOOL*) override { return S_OK; }
  HRESULT AuditTrailEvent(BSTR xml) override {
    documents.push_back(com::BstrToWString(xml));
    return S_OK;
  }
  std::vector<std::wstring> documents;
};

// Parse and the audit sink are the two ends of the audit trail: the documents handed out by Parse
// collect the changes, and the sink receives the text built from them. Tests can look at either
// end.
class FakeSheetDtm : public page_test::FakePageDtm {
 public:
  using page_test::FakePageDtm::FakePageDtm;

  HRESULT GetProtocolErrorDescription(LONG code, BSTR* text) override {
    wchar_t buffer[32];
    // The cast to unsigned prints a negative code as its bit pattern: 0x80000002 gives "device
    // error 80000002". That is 21 characters and the terminator, which fits the 32 of the buffer.
    std::swprintf(buffer, 32, L"device error %08X", static_cast<unsigned>(code));
    *text = com::AllocBstr(buffer);
    return S_OK;
  }
  // The DTM object's value check: it takes every change and keeps the names
  // of each change it was asked about, so a test sees what a write checked.
  HRESULT ValidateChange(SAFEARRAY* items, SAFEARRAY** refusals, VARIANT_BOOL* ok) override {
    DtmLib::ItemValueCollection values;
    DtmLib::ItemValueCollection::FromSafeArray(items, values);
    std::vector<std::wstring> names;
    for (const DtmLib::ItemValue& value : values) names.push_back(value.GetName());
    // One entry per call, even for an empty change, so the size of the list is the number of
    // checks.
    checked.push_back(names);
    // A null array together with the true flag below means that no item was refused. Both out
    // parameters are optional.
    if (refusals != nullptr) *refusals = nullptr;
    if (ok != nullptr) *ok = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT RefreshAllContainers(SAFEARRAY* items) override {
    DtmLib::ItemCollection names;
    DtmLib::ItemCollection::FromSafeArray(items, names);
    std::vector<std::wstring> list;
    for (const DtmLib::Item& item : names) list.push_back(item.GetName());
    refreshed.push_back(list);
    return S_OK;
  }
  HRESULT SetApplicationData(BSTR key, VARIANT value, VARIANT_BOOL* stored) override {
    // A later value under the same key replaces the earlier one, so the map shows only the last
    // state.
    applicationData[com::BstrToWString(key)] = com::Variant(value);
    if (stored) *stored = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT GetFileContentAsBSTR(BSTR name, BSTR* content, VARIANT_BOOL) override {
    // On failure the content pointer is left untouched. Clearing auditTemplate lets a test play a
    // DTM object that has no audit template.
    if (!auditTemplate || com::BstrToWString(name) != L"AuditTrial.xml") return E_FAIL;
    *content = com::AllocBstr(L"<AuditTrail/>");
    return S_OK;
  }
  HRESULT Parse(BSTR progId, BSTR, IXmlObject** object) override {
    // Only the program id decides; the XML text passed along is ignored.
    if (com::BstrToWString(progId) != L"GenericVarnP.AuditTrial") return E_FAIL;
    auto document = com::MakeObject<FakeAuditDocument>();
    // This second reference keeps the document alive after the caller releases its own, so a test
    // can still read the events. The caller's reference is the one added by AddRef below.
    documents.push_back(document);
    *object = static_cast<IXmlObject*>(document.get());
    (*object)->AddRef();
    return S_OK;
  }

  std::vector<std::vector<std::wstring>> refreshed;
  std::vector<std::vector<std::wstring>> checked;
  std::map<std::wstring, com::Variant> applicationData;
  std::vector<com::ComPtr<FakeAuditDocument>> documents;
  com::ComPtr<FakeAuditSink> audit = com::MakeObject<FakeAuditSink>();
  bool auditTemplate = true;

 protected:
  bool QueryExtraInterface(REFIID riid, void** object) override {
    // The audit trail interface is answered by the separate sink object, not by this one; other
    // requests go on to the base class.
    if (riid == uuidof<IGenericAuditTrail>()) {
      *object = static_cast<IGenericAuditTrail*>(audit.get());
      return true;
    }
    return page_test::FakePageDtm::QueryExtraInterface(riid, object);
  }
};

class FakeSheetGui : public page_test::FakePageGui {
 public:
  struct Box {
    std::wstring icon, buttons, title, message;
  };
  // Works in a fixed order: record the names and values, run the test's hook, then answer. A write
  // that is scripted to fail therefore still shows up in writes and written.
  long WriteItems(DtmLib::ItemValueCollection& values, DtmLib::ItemResultCollection& results) override {
    std::vector<std::wstring> names;
    for (const DtmLib::ItemValue& value : values) {
      names.push_back(value.GetName());
      written[value.GetName()] = value.GetValue();
    }
    writes.push_back(names);
    // Runs while the caller is still inside its write, so a test can destroy the page's window or
    // read the cursor at that moment.
    if (duringWrite) duringWrite();
    // A nonzero answer fails the call as a whole: no item results are added, and the scripted
    // statuses and messages are not consulted.
    if (writeAnswer != 0) return writeAnswer;
    for (const DtmLib::ItemValue& value : values) {
      auto status = statuses.find(value.GetName());
      // Items without a scripted status get 0, so a test lists just the items that are to answer
      // something else.
      const DtmLib::StatusCode code = status == statuses.end() ? 0 : status->second;
      auto message = messages.find(value.GetName());
      if (message != messages.end()) {
        results.Add(DtmLib::ItemResult(value.GetName(), code, com::Bstr(message->second).get()));
      } else {
        results.Add(DtmLib::ItemResult(value.GetName(), code));
      }
    }
    return 0;
  }
  void ShowUserDialog(BSTR icon, BSTR buttons, BSTR, BSTR title, BSTR message, BSTR* pressed) override {
    boxes.push_back({com::BstrToWString(icon), com::BstrToWString(buttons), com::BstrToWString(title),
                     com::BstrToWString(message)});
    // The box returns at once as if OK had been pressed, so a test never waits for a user. The
    // text is a fresh allocation for the caller.
    if (pressed) *pressed = com::AllocBstr(L"buttonOk");
  }
  // Returns the running count, so the first check answers 1 and the second 2.
  int CheckConnection() override { return ++connectionChecks; }
  void Close() override { ++closes; }

  std::vector<std::vector<std::wstring>> writes;
  // Holds the last value written for each item over all writes, while writes keeps the names call
  // by call.
  std::map<std::wstring, com::Variant> written;
  std::map<std::wstring, DtmLib::StatusCode> statuses;
  std::map<std::wstring, std::wstring> messages;
  std::vector<Box> boxes;
  // May be empty, in which case the write skips it. A hook that captures a test's local variables
  // must not be called after the test body, as this object outlives them.
  std::function<void()> duringWrite;
  long writeAnswer = 0;
  int connectionChecks = 0;
  int closes = 0;
};

// Configuration, DTM object, container and the journal of the exports.
class SheetTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::win::EnsureMessageQueue();
    configuration_ = std::make_shared<DtmLib::DtmConfiguration>();
    configuration_->InitializeElementMap();
    // A failed assertion leaves SetUp at this point, with the DTM object and the journal still
    // null.
    ASSERT_EQ(configuration_->LoadConfiguration(platform::Widen(DTM_SOURCE_DIR "/tests/data/sheet/DtmConfiguration.xml")),
              S_OK);
    dtm_ = com::MakeObject<FakeSheetDtm>(configuration_);
    dtm_->strings = {{L"PROCESS_TITLE", L"Process"},     {L"SETUP_TITLE", L"Setup"},
                     {L"INFO_TITLE", L"Information"},    {L"DAMPING_LABEL", L"Damping"},
                     {L"RANGE_HI_LABEL", L"Upper range"}, {L"TAG_LABEL", L"Tag"},
                     {L"MODE_LABEL", L"Block mode"},
                     {L"Empty_value_not_allowed", L"An empty value is not allowed for"},
                     {L"WARNING", L"Warning!"}};
    helper_.SetGenericDtm(com::ComPtr<IGenericDtm>(dtm_.get()));
    helper_.SetConfiguration(configuration_);
    // The export is looked up by its "module.function" name and comes back untyped, so this cast
    // must match the function's real signature.
    auto journal = reinterpret_cast<std::vector<std::wstring>* (*)()>(
        DtmLib::GetCallbackFunction(platform::GetProgramFolder(), L"SheetTestExports.SheetTestJournal"));
    ASSERT_NE(journal, nullptr);
    journal_ = journal();
    // The journal belongs to the module that exports it and can hold lines of an earlier test,
    // which would spoil JournalCount.
    journal_->clear();
    // The places are shared by all tests of the process, so they are emptied both here and in
    // TearDown; a leftover control would otherwise appear on the next test's page.
    SheetPlaces().clear();
  }
  void TearDown() override {
    SheetPlaces().clear();
    // Takes the messages still waiting off the thread's queue, so they are not delivered during
    // the next test.
    platform::win::PumpPendingMessages();
  }

  // Puts a data control of `item` at a place of the screen.
  FakePageControl& Place(const std::wstring& screen, int place, const std::wstring& item) {
    auto control = FakePageControl::Make(item, FakePageControl::kDataControl);
    // A second control at the same place replaces the first. The map entry keeps the control
    // alive, so the returned reference is good until the places are cleared or the entry is
    // replaced.
    SheetPlaces()[screen][place] = control;
    return *control;
  }
  int JournalCount(const std::wstring& line) const {
    int n = 0;
    // Adds 1 for each entry equal to the whole line; a line that merely contains the text does not
    // count.
    for (const std::wstring& entry : *journal_) n += entry == line;
    return n;
  }
  // Answers every pending read with good values of its items.
  void AnswerReads() {
    while (!gui_.pending.empty()) gui_.CompleteOldest(gui_.AnswerFor(gui_.pending.front()));
  }

  DtmLib::DtmConfigurationPtr configuration_;
  com::ComPtr<FakeSheetDtm> dtm_;
  DtmLib::DtmConfigurationHelper helper_;
  FakeSheetGui gui_;
  std::vector<std::wstring>* journal_ = nullptr;
};

// A sheet of a use case in a container window, built and created as the
// container does, with the band below the pages that holds the buttons.
class SheetTest : public SheetTestBase {
 protected:
  void TearDown() override {
    // The window goes first, while the sheet object still exists to handle its messages. Tests may
    // have destroyed it themselves, hence the handle check. The sheet is then freed before its
    // parent container.
    if (sheet_ != nullptr && sheet_->m_hWnd != nullptr) sheet_->DestroyWindow();
    sheet_.reset();
    container_.reset();
    SheetTestBase::TearDown();
  }

  // Sets the sheet up without creating its window. Open does that separately, so a test can change
  // a page in between, as the page tests do with _PageHeight.
  void Build(const std::wstring& useCase, int notTab = 0) {
    container_ = std::make_unique<CWnd>();
    container_->CreateEx(0, L"Static", L"container", WS_POPUP | WS_VISIBLE, RECT{0, 0, 720, 520}, nullptr, 0);
    std::unique_ptr<CObject> object(RUNTIME_CLASS(DtmLib::DtmPropertySheet)->CreateObject());
    DtmLib::CDtmWindow* window = DtmLib::DtmWindowOf(object.get());
    ASSERT_NE(window, nullptr);
    // Ownership moves only after the check above; until then the local pointer frees the object if
    // the test stops. The window pointer stays valid because the object itself does not move.
    sheet_.reset(static_cast<DtmLib::DtmPropertySheet*>(object.release()));
    // The sheet receives plain pointers to fixture members here and below, so it must be gone
    // before they are, which TearDown sees to.
    window->_DtmGui = &gui_;
    window->_UseCase = helper_.GetUseCaseDefinition(useCase);
    window->SetGenericDtm(dtm_.get());
    window->_ConfigurationHelper = &helper_;
    window->_NotTabUseCase = notTab;
    window->_UserLevel = L"maintenance";
    window->SetApplicationPath(platform::GetProgramFolder());
    // Comes last, after the use case, container, DTM object, user level and path have been set.
    window->Initialize();
  }
  void Open() {
    DtmLib::CDtmWindow* window = sheet_.get();
    ASSERT_TRUE(window->Create(container_.get()));
    RECT rect;
    sheet_->GetWindowRect(&rect);
    // Keeps position and width and adds 50 pixels at the bottom for the buttons: a sheet 400 high
    // becomes 450.
    sheet_->SetWindowPos(nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top + 50,
                         SWP_NOMOVE | SWP_NOZORDER);
  }
  DtmLib::DtmPropertyPage* Page(int index) { return sheet_->ScreenPage(index); }
  // The user types into a control of the active page; the container reports it.
  void Edit(FakePageControl& control, com::Variant typed) {
    control.value = std::move(typed);
    // Without the hot mark the sheet takes the report as no edit and runs no post-edit action.
    control.hot = VARIANT_TRUE;
    sheet_->UserValueChanged(&control);
  }
  // Shows the fake controls' values in the places' edit fields (for pictures).
  void ShowValues() {
    for (int i = 0; i < sheet_->GetPageCount(); ++i) {
      DtmLib::DtmPropertyPage* page = Page(i);
      // Skips pages that have no window yet, as there is no edit field to fill.
      if (page == nullptr || page->m_hWnd == nullptr || page->_ScreenDefinition == nullptr) continue;
      for (auto& [id, control] : SheetPlaces()[page->_ScreenDefinition->GetName()]) {
        // Converts a copy, so the control keeps its value in its own type; a value that has no
        // text form leaves the field as it was.
        com::Variant text = control->value;
        if (FAILED(text.ChangeType(VT_BSTR))) continue;
        ::SetDlgItemTextW(page->m_hWnd, id, com::BstrToWString(text.get()->bstrVal).c_str());
      }
    }
  }

  std::unique_ptr<CWnd> container_;
  // Declared after the container so that it is also destroyed before it if TearDown did not run to
  // its end.
  std::unique_ptr<DtmLib::DtmPropertySheet> sheet_;
};

inline std::string SheetPicturePath(const std::string& name) {
  // Creates missing parent folders too and accepts an existing folder, so each picture test can
  // call this without preparation.
  std::filesystem::create_directories(DTM_SHEET_PICTURE_DIR);
  return std::string(DTM_SHEET_PICTURE_DIR) + "/" + name;
}

}  // namespace sheet_test
