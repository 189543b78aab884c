/*
 * Wraps the device access, control and page handling of the sensor configuration pages into single
 * steps. The reads and writes put the method on the abort page before they answer false, so a
 * caller has nothing left to do but return. The other steps compose texts, read a control's value
 * in a wanted type, warn the user, find the wizard and set up another page before it is activated.
 */
#include "device/methods/sensorconfig/SensorConfigSteps.h"

#include <stdexcept>

#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/sensorconfig/ConfigureSensorWizard.h"

namespace dtmvarn::sensorconfig {

bool WriteOrAbort(CVarnPDtmMethodPage& page, const std::wstring& item, const com::Variant& value) {
  if (WriteLogged(page, "ConfigureSensorWizard:", item, value)) return true;
  page.ShowAbortMessage(kAbortOnBuiltinErrorKey);
  return false;
}
bool ReadOrAbort(CVarnPDtmMethodPage& page, const std::wstring& item, DtmLib::ItemValueResult& result) {
  if (ReadLogged(page, "ConfigureSensorWizard:", item, result)) return true;
  page.ShowAbortMessage(kAbortOnBuiltinErrorKey);
  return false;
}

bool WriteChangeOrAbort(CVarnPDtmMethodPage& page, const DtmLib::ItemValueCollection& change,
                        const std::function<void(const DtmLib::ItemValue&)>& taken) {
  DtmLib::ItemValueCollection values = change;  // the page's write takes a collection it may change
  DtmLib::ItemResultCollection written;
  const DtmLib::StatusCode answer = page.WriteItems(values, written);
  // The status of the whole request counts first: when it failed, no value is taken, whatever its
  // own result says.
  bool all = DtmLib::IsWrittenStatus(answer);
  for (const DtmLib::ItemValue& value : change) {
    const DtmLib::ItemResult* result = written.Find(value.GetName());
    if (DtmLib::IsWrittenStatus(answer) && result != nullptr && DtmLib::IsWrittenStatus(result->GetStatus())) {
      // Told before the abort page is shown, so a value the device did take is on record even when
      // another value of the same change failed.
      if (taken) taken(value);
    } else {
      DTM_LOG_ERROR("ConfigureSensorWizard: WriteItem Failed for " << DtmLib::WStringToString(value.GetName()));
      all = false;
    }
  }
  if (!all) page.ShowAbortMessage(kAbortOnBuiltinErrorKey);
  return all;
}

std::wstring ComposeText(CVarnPDtmMethodPage& page, const std::wstring& key,
                         std::initializer_list<platform::text::FormatArg> args) {
  return platform::text::CheckedFormat(page.GetLocalizedString(key), args);
}

bool ControlValueAs(CVarnPDtmMethodPage& page, const std::wstring& item, VARTYPE type, com::Variant& value) {
  value = com::Variant::Int(0);
  if (page.GetDtmControlValue(item, value) == 0) return false;
  // Converts in place: after a false answer `value` is not the user's entry and must not be used.
  return SUCCEEDED(value.ChangeType(type));
}

void ShowWarning(CVarnPDtmMethodPage& page, const std::wstring& text) {
  if (page._DtmGui != nullptr) {
    com::Bstr pressed;
    page._DtmGui->ShowUserDialog(com::Bstr(L"messageExclamation").get(), com::Bstr(L"buttonsOk").get(),
                                 com::Bstr(L"buttonOk").get(), com::Bstr(page.GetLocalizedString(L"Warning")).get(),
                                 com::Bstr(text).get(), pressed.Out());
  }
  // Cancel is enabled whether or not there was a GUI to show the box, but only while the page has
  // a window.
  if (page.m_hWnd == nullptr) return;
  if (HWND cancel = ::GetDlgItem(page.m_hWnd, DtmLib::DtmMethodPage::kCancelButtonId)) ::EnableWindow(cancel, TRUE);
}

ConfigureSensorWizard* SensorWizardOf(DtmLib::DtmMethodPage& page) {
  // The cast gives null for a page without a wizard as well as for one in another method's wizard,
  // so callers test the result.
  return dynamic_cast<ConfigureSensorWizard*>(page.Wizard());
}

void PreparePage(DtmLib::DtmMethodPage& page, const std::wstring& pageName, const std::wstring& text,
                 const std::wstring& nextPage) {
  DtmLib::DtmMethodPage* target = page.GetPage(pageName);
  if (target == nullptr) return;
  target->_Message = text;
  target->_NextPage = nextPage;
}

}  // namespace dtmvarn::sensorconfig
