#include "device/screens/CommunicationParameter.h"

#include <set>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/pages/PageRegistry.h"
#include "device/screens/About.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(CommunicationParameter, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(CommunicationParameter, static_cast<std::int32_t>(CommunicationParameter::kTemplateId))

DtmLib::ItemValueResult CommunicationParameter::GetApplicationData(const std::wstring& itemName) {
  com::Variant value;
  VARIANT_BOOL found = VARIANT_FALSE;
  const HRESULT hr =
      _GenericDtm ? _GenericDtm->GetApplicationData(com::Bstr(itemName).get(), value.Out(), &found) : E_POINTER;
  if (hr == S_OK && found == VARIANT_TRUE) return DtmLib::ItemValueResult(itemName, value.raw(), DtmLib::Status::kSuccess);
  return DtmLib::ItemValueResult(itemName, DtmLib::Status::kGeneralFailure);
}

BOOL CommunicationParameter::OnInitDialog() {
  DtmLib::BlockEntryLog trace("CommunicationParameter::OnInitDialog");
  CVarnDtmPropertyPage::OnInitDialog();
  // The stored values at once, without waiting for the first refresh.
  DtmLib::ItemValueResultCollection results;
  std::set<std::wstring> read;
  for (const auto& [itemName, control] : _DataControls) {
    if (control == nullptr || !read.insert(itemName).second) continue;
    results.Add(GetApplicationData(itemName));
  }
  ProcessReadResponse(results);
  return TRUE;
}

void CommunicationParameter::AsyncReadItems(DtmLib::ItemCollection& items) {
  DtmLib::BlockEntryLog trace("CommunicationParameter::AsyncReadItems");
  if (_ClosingWindow) return;
  DtmLib::ItemValueResultCollection results;
  for (const DtmLib::Item& item : items) results.Add(GetApplicationData(item.GetName()));
  ProcessReadResponse(results);
  // The refresh is complete: the next one is due as after a device read.
  StartSubscription();
}

void CommunicationParameter::SetHot(const std::wstring& itemName, bool hot) {
  auto [first, last] = _DataControls.equal_range(itemName);
  for (auto it = first; it != last; ++it)
    if (it->second != nullptr) it->second->put_Hot(hot ? VARIANT_TRUE : VARIANT_FALSE);
}

void CommunicationParameter::SetApplicationData(const DtmLib::ItemValueCollection& values,
                                                DtmLib::ItemResultCollection& results) {
  for (const DtmLib::ItemValue& value : values) {
    com::Variant copy = value.GetValue();
    VARIANT_BOOL stored = VARIANT_FALSE;
    const HRESULT hr = _GenericDtm ? _GenericDtm->SetApplicationData(com::Bstr(value.GetName()).get(), copy.raw(), &stored)
                                   : E_POINTER;
    if (FAILED(hr) || stored != VARIANT_TRUE) {
      DTM_LOG_ERROR("CommunicationParameter::OnApply SetApplicationData failed for "
                    << DtmLib::WStringToString(value.GetName()));
      results.Add(DtmLib::ItemResult(value.GetName(), DtmLib::Status::kGeneralFailure));
    } else {
      results.Add(DtmLib::ItemResult(value.GetName(), DtmLib::Status::kSuccess));
    }
  }
}

DtmLib::StatusCode CommunicationParameter::WriteHotItems(DtmLib::ItemResultCollection& results) {
  DtmLib::ModuleContextScope context;
  DtmLib::BlockEntryLog trace("CommunicationParameter::WriteHotItems");
  DtmLib::ItemValueCollection values;
  CollectionHotItems(values);
  // Every edited item is handled here: collected, or refused by the value
  // check as it was collected (which told the user and left it edited).
  std::vector<std::wstring> refused;
  for (const auto& [itemName, control] : _DataControls) {
    VARIANT_BOOL hot = VARIANT_FALSE;
    if (control != nullptr) control->get_Hot(&hot);
    if (hot == VARIANT_TRUE && !values.Contains(itemName)) refused.push_back(itemName);
  }
  try {
    com::ComPtr<IGenericDtm2> genericDtm2;
    const HRESULT hr =
        _GenericDtm ? _GenericDtm->QueryInterface(uuidof<IGenericDtm2>(), genericDtm2.OutVoid()) : E_POINTER;
    if (FAILED(hr) && hr != E_NOINTERFACE) throw com::ComError(hr);
    if (!genericDtm2) throw com::ComError(E_POINTER, L"the DTM object offers no data-set lock");
    VARIANT_BOOL locked = VARIANT_FALSE;
    if (FAILED(genericDtm2->LockDataSet(&locked)) || locked != VARIANT_TRUE) {
      DTM_LOG_ERROR("LockDataSet failed!");
      genericDtm2->ReportErrorMessageToFrame(com::Bstr(kWriteAccessDeniedMessage).get());
      DtmLib::ItemResultCollection refused;
      for (const DtmLib::ItemValue& value : values) refused.Add(DtmLib::ItemResult(value.GetName(), kLockRefusedStatus));
      ProcessWriteResult(refused);
      return 0;
    }
    SetApplicationData(values, results);
    // Stored, refused by the application data (reported once here) or by the
    // value check (told as it was collected): the framework's write that
    // follows must neither write nor check them a second time.
    for (const DtmLib::ItemValue& value : values) SetHot(value.GetName(), false);
    for (const std::wstring& name : refused) SetHot(name, false);
    DtmLib::ItemResultCollection frameworkResults;
    DtmUIWriteBase::WriteHotItems(frameworkResults);
    for (const DtmLib::ItemResult& result : frameworkResults) results.Add(result);
    // A value the application data did not take stays edited for the next Apply.
    for (const DtmLib::ItemResult& result : results)
      if (!DtmLib::IsWrittenStatus(result.GetStatus()) && values.Contains(result.GetName()))
        SetHot(result.GetName(), true);
    // So does one the value check refused.
    for (const std::wstring& name : refused) SetHot(name, true);
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR("CommunicationParameter::WriteHotItems failed: COM error "
                  << error.Error() << " " << DtmLib::WStringToString(error.Description()));
  }
  return 0;
}

}  // namespace dtmvarn
