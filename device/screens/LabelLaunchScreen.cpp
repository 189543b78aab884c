/*
 * Builds a page's buttons from an enumeration and, in radio mode, carries the chosen code to and
 * from the device. OnInitDialog splits the configured text into enumeration name and mode, creates
 * the controls, and only then lets the base bind them. Radio buttons are plain windows, so this
 * class keeps a map from control id to code and does the reading, writing and result handling
 * itself. Check boxes are data controls, and for them the write and result methods pass straight
 * to the base.
 */
#include "device/screens/LabelLaunchScreen.h"

#include <cwchar>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/EnumerationDefinition.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Gui/PageControls.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/pages/PageRegistry.h"
#include "interfaces/XmlObject.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(LabelLaunchScreen, DtmLib::DtmPropertyPage)
DTMVARN_REGISTER_PAGE(LabelLaunchScreen, static_cast<std::int32_t>(LabelLaunchScreen::kTemplateId))

namespace {
constexpr wchar_t kCheckBoxProgId[] = L"DTMControlsVarnP.DTMDataCheckBox";

// The code of an enumeration entry as the C run-time reads a number (0 for none).
int CodeOf(const std::wstring& text) { return static_cast<int>(std::wcstol(text.c_str(), nullptr, 0)); }
}  // namespace

LabelLaunchScreen::LabelLaunchScreen() : DtmLib::DtmPropertyPage(kTemplateId) {}

// Takes the windows down while the page object is still whole. A window already destroyed along
// with its parent has a null handle and is skipped.
LabelLaunchScreen::~LabelLaunchScreen() {
  for (auto& window : _Created) {
    if (window && window->m_hWnd != nullptr) window->DestroyWindow();
  }
  _Created.clear();
  _RadioCodes.clear();
}

BOOL LabelLaunchScreen::OnInitDialog() {
  // ProcessWriteResult uses this copy to tell whether the page window still exists.
  _WndHandle = m_hWnd;
  // The split is at the first slash: "Mode/radio" gives the enumeration "Mode" and the mode
  // "radio". Without a slash both names get the whole text, so CreateButton builds nothing unless
  // that text is itself a mode name.
  const std::size_t slash = _ProcessItem.find(L'/');
  if (slash == std::wstring::npos) {
    _EnumerationName = _ProcessItem;
    _ButtonMode = _ProcessItem;
  } else {
    _EnumerationName = _ProcessItem.substr(0, slash);
    _ButtonMode = _ProcessItem.substr(slash + 1);
  }
  // Needs the two names set above, and in radio mode adds the enumeration's item to the
  // subscription, which must happen before the base starts the refresh.
  CreateButton();
  // Binds the controls (the check boxes just created among them) and starts the refresh.
  DtmLib::DtmPropertyPage::OnInitDialog();
  return TRUE;
}

BOOL LabelLaunchScreen::OnSetActive() {
  DtmLib::DtmPropertyPage::OnSetActive();
  return TRUE;
}

void LabelLaunchScreen::CreateButton() {
  DtmLib::BlockEntryLog trace("LabelLaunchScreen::CreateButton");
  if (_ConfigurationHelper == nullptr) return;
  DtmLib::EnumerationDefinition* enumeration = _ConfigurationHelper->GetEnumerationDefinition(_EnumerationName);
  if (enumeration == nullptr) return;
  const bool radio = IsRadioMode();
  const bool check = _ButtonMode == L"check";
  if (!radio && !check) return;
  // Radio buttons have no item of their own, so the page subscribes for the group; each check box
  // is told to subscribe for itself.
  if (radio) _SubscriptionItems.Add(DtmLib::Item(_EnumerationName));
  RECT client{};
  if (::IsWindow(m_hWnd)) GetClientRect(&client);
  for (const auto* child : enumeration->GetChildren()) {
    const auto* entry = dynamic_cast<const DtmLib::EnumItem*>(child);
    // A child of another kind is passed over without using up a position or an id, because both
    // counters advance only at the end of the loop.
    if (entry == nullptr) continue;
    // For the third entry _NextTop is 20 + 2 * 25 = 70, so with a client origin of 0 the button
    // spans 70 to 85 vertically and 20 to 250 horizontally, under id 10002.
    const RECT rect{client.left + kButtonLeft, client.top + _NextTop, client.left + kButtonRight,
                    client.top + _NextTop + kButtonHeight};
    if (check) {
      if (entry->GetEnumName().empty()) break;  // the list ends at an entry without a name
      bool stop = false;
      CreateCheckBox(entry->GetEnumName(), rect, &stop);
      // One failed check box ends the whole list; the boxes made before it stay.
      if (stop) return;
    } else {
      CreateRadio(GetLocalizedString(entry->GetEnumLabelText()), CodeOf(entry->GetCode()), rect);
    }
    _NextTop += kButtonStep;
    ++_NextControlId;
  }
}

// The stop flag is set first and cleared only at the very end, so each early return counts as a
// failure without having to say so.
void LabelLaunchScreen::CreateCheckBox(const std::wstring& itemName, const RECT& rect, bool* stop) {
  *stop = true;
  auto window = std::make_unique<CWnd>();
  if (!window->CreateControl(kCheckBoxProgId, L"", WS_CHILD | WS_VISIBLE, rect, this,
                             static_cast<UINT>(_NextControlId))) {
    DTM_LOG_ERROR("LabelLaunchScreen::CreateControl failed");
    return;
  }
  CWnd* created = window.get();
  // Ownership moves to the page before the interface calls, so a window whose set-up fails later
  // is still destroyed by the destructor. The raw pointer taken above stays valid because the list
  // owns the object itself.
  _Created.push_back(std::move(window));
  com::ComPtr<IDtmControl> control = DtmLib::QueryControlInterface<IDtmControl>(created->GetControlUnknown());
  if (!control) {
    DTM_LOG_ERROR("LabelLaunchScreen::CreateButton ptr Null");
    return;
  }
  HRESULT hr = control->Init(_GenericDtm.get());
  if (FAILED(hr)) {
    DTM_LOG_ERROR("LabelLaunchScreen::IDTMControl_Init Failed " << hr);
    return;
  }
  hr = control->put_Name(com::Bstr(itemName).get());
  if (FAILED(hr)) {
    DTM_LOG_ERROR("LabelLaunchScreen::put_IDTMControl_Caption Failed " << hr);
    return;
  }
  hr = control->put_Enable(VARIANT_TRUE);
  if (FAILED(hr)) {
    DTM_LOG_ERROR("LabelLaunchScreen::put_IDtmControl_Enable Failed " << hr);
    return;
  }
  com::ComPtr<IDTMDataControl> data = DtmLib::QueryControlInterface<IDTMDataControl>(control.get());
  if (!data) {
    DTM_LOG_ERROR("Active::put_IDTMControl_FunctionID Failed ");
    return;
  }
  hr = data->put_Active(VARIANT_TRUE);
  if (FAILED(hr)) {
    DTM_LOG_ERROR("Active::put_Active Failed " << hr);
    return;
  }
  hr = data->put_CanSubscribe(VARIANT_TRUE);
  if (FAILED(hr)) {
    DTM_LOG_ERROR("Active::put_CanSubscribe Failed " << hr);
    return;
  }
  // The framework takes the check box as a data control of the page when the
  // page's controls are bound right after (OnInitDialog); handing it over
  // here as well would bind it twice, and Apply would write its item twice.
  *stop = false;
}

void LabelLaunchScreen::CreateRadio(const std::wstring& caption, int code, const RECT& rect) {
  auto button = std::make_unique<CButton>();
  if (!button->Create(L"Button", caption.c_str(), kRadioStyle, rect, this, static_cast<UINT>(_NextControlId))) {
    DTM_LOG_ERROR("LabelLaunchScreen::Create failed");
  }
  // The map is ordered by id, which lets ProcessReadResponse take its first and last keys as the
  // bounds of the radio group.
  _RadioCodes[_NextControlId] = code;
  _Created.push_back(std::move(button));
}

// Zero can be a real code, so "none checked" is returned as an empty optional and not as 0.
std::optional<int> LabelLaunchScreen::CheckedCode() const {
  for (const auto& [id, code] : _RadioCodes) {
    if (IsDlgButtonChecked(id) == BST_CHECKED) return code;
  }
  return std::nullopt;
}

void LabelLaunchScreen::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  if (IsRadioMode() && !_RadioCodes.empty()) {
    if (const DtmLib::ItemValueResult* result = results.Find(_EnumerationName)) {
      const VARTYPE vt = result->Value().vt;
      std::optional<LONG> value;
      // An empty or null value leaves the optional unset, and the buttons then keep their present
      // state.
      if (vt != VT_EMPTY && vt != VT_NULL) {
        try {
          value = result->GetIntValue();
        } catch (const std::exception&) {
          value.reset();  // a value that is no integer checks nothing
        }
      }
      for (const auto& [id, code] : _RadioCodes) {
        if (!value || code != *value) continue;
        // Checks one button and clears the others in the id range: with ids 10000 to 10002 and a
        // value matching the second, 10001 is checked and the other two are cleared. If two
        // entries share a code, the lower id wins.
        CheckRadioButton(_RadioCodes.begin()->first, _RadioCodes.rbegin()->first, id);
        break;
      }
    }
  }
  DtmLib::DtmUIBase::ProcessReadResponse(results);
}

// In radio mode the write is built here from the checked button. It returns 0 without writing when
// no button is checked, when validation refuses the code, or when the pre-write actions leave
// nothing to write.
DtmLib::StatusCode LabelLaunchScreen::WriteHotItems(DtmLib::ItemResultCollection& results) {
  if (!IsRadioMode()) return DtmLib::DtmUIWriteBase::WriteHotItems(results);
  const std::optional<int> code = CheckedCode();
  if (!code) return 0;
  DtmLib::ItemValueCollection values;
  values.Add(DtmLib::ItemValue(_EnumerationName, com::Variant::Int(*code).raw()));
  // The checked code is judged as every Apply's change is (a box says why it is refused).
  if (!ValidateChangeAndShowWarning(values)) return 0;
  ApplyScreenPreWriteActions(values);
  ApplyPreWriteActions(values);
  // Tested only now because both pre-write steps receive the collection itself and may have
  // emptied it.
  if (values.empty()) return 0;
  return WriteItems(values, results);
}

// In radio mode the results are first sorted into successes, warnings and errors; the audit event
// and the error box follow once, after the loop, however many items were written. A mixed outcome
// can produce both.
void LabelLaunchScreen::ProcessWriteResult(DtmLib::ItemResultCollection& results) {
  if (!IsRadioMode()) {
    DtmLib::DtmUIWriteBase::ProcessWriteResult(results);
    return;
  }
  DtmLib::BlockEntryLog trace("LabelLaunchScreen::ProcessWriteResult");
  com::ComPtr<IGenericAuditTrail> auditTrail;
  com::ComPtr<IXmlObject> document;
  if (_GenericDtm) {
    _GenericDtm.As(&auditTrail);
    com::Bstr templateText;
    // If the template cannot be loaded or parsed, the document stays null and the audit step below
    // is skipped, while the results are still handled.
    if (auditTrail && SUCCEEDED(_GenericDtm->GetFileContentAsBSTR(com::Bstr(L"AuditTrial.xml").get(),
                                                                 templateText.Out(), VARIANT_TRUE))) {
      _GenericDtm->Parse(com::Bstr(L"GenericVarnP.AuditTrial").get(), templateText.get(), document.Out());
    }
  }
  bool succeeded = false;
  bool failed = false;
  std::wstring errorText;
  for (const DtmLib::ItemResult& result : results) {
    // Stops as soon as the page window is gone; the flags set up to that point still decide the
    // audit event and the error box.
    if (!::IsWindow(_WndHandle)) break;
    const DtmLib::StatusCode status = result.GetStatus();
    // Warnings are tested before the sign of the status, so they never reach the error branch.
    // They run the post-write action but set neither flag.
    if (DtmLib::IsWarningStatus(status)) {
      ShowWriteWarning(result);
      ApplyPostWriteAction(result.GetName());
    } else if (status < 0) {
      // The result's own message is preferred, and the protocol's description is fetched only when
      // that is empty. Each failure overwrites the text, so the box shows the last one.
      errorText = com::BstrToWString(result.Message());
      if (errorText.empty() && _GenericDtm) {
        com::Bstr description;
        _GenericDtm->GetProtocolErrorDescription(status, description.Out());
        errorText = description.str();
      }
      failed = true;
    } else {
      ApplyPostWriteAction(result.GetName());
      succeeded = true;
    }
  }
  if (document && auditTrail && succeeded) {
    com::ComPtr<IXmlBuilder> builder;
    com::Bstr xml;
    if (SUCCEEDED(document.As(&builder)) && builder && SUCCEEDED(builder->Build(xml.Out()))) {
      auditTrail->AuditTrailEvent(xml.get());
      DTM_LOG_DEBUG("DtmUIBase::ProcessWriteResult AuditTrailEvent called ");
    }
  }
  if (failed && _GenericDtm) {
    com::Bstr pressed;
    const HRESULT hr = _GenericDtm->ShowUserDialog(
        com::Bstr(L"messageInformation").get(), com::Bstr(L"buttonsOk").get(), com::Bstr(L"buttonOk").get(),
        com::Bstr(L"Write Error").get(), com::Bstr(L"Writing data to the device failed!!\nError: " + errorText).get(),
        pressed.Out());
    if (FAILED(hr)) DTM_LOG_ERROR("ProcessWriteResult Failed to ShowUserDialog");
  }
}

}  // namespace dtmvarn
