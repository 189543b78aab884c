/*
 * Builds the item list from the configuration and sends it to the frame. Run loads the template
 * document, BuildSingleDeviceItemList adds the entries through the document's _SingleDeviceData
 * interface, and the finished text goes out with the invoke id. An item that cannot be resolved or
 * added is logged and left out, so one bad item does not cost the frame the others.
 */
#include "CoreLib/DtmLib/SingleDevice/SingleDeviceItemListHandler.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/AttributeConversion.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "xmldocs/generic/SingleDeviceData.h"

namespace DtmLib {

com::ComPtr<IXmlObject> SingleDeviceItemListHandler::GetSingleDeviceDataXMLObject() {
  return EmptyAnswerDocument(L"SingleDeviceItemListInstance.xml", L"GenericVarnP.SingleDeviceData",
                             "SingleDeviceItemListHandler::Run GetFileContent Failed",
                             "SingleDeviceItemListHandler::Run Parse Failed for GENERICDTM_SINGLEDEVICEDATA");
}

std::wstring SingleDeviceItemListHandler::BuildSingleDeviceItemList(IXmlObject* document) {
  if (document == nullptr || _DtmConfigurationHelper == nullptr) throw com::ComError(E_POINTER);
  com::ComPtr<_SingleDeviceData> list;
  if (FAILED(document->QueryInterface(uuidof<_SingleDeviceData>(), list.OutVoid())) || !list)
    throw com::ComError(E_POINTER);
  const ConfigurationElementList* section = _DtmConfigurationHelper->GetDtmItemListSection();
  // Without a section no entry is added, and the text is that of the template document as parsed.
  if (section != nullptr) {
    for (ConfigurationElementDefinition* dtmItem : *section) {
      if (dtmItem == nullptr) continue;
      const LONG number = WToI(dtmItem->GetId());
      const std::wstring& name = dtmItem->GetName();
      DataItemDefinition* dataItem = _DtmConfigurationHelper->GetDataItemDefinition(name);
      if (dataItem == nullptr) {
        DTM_LOG_ERROR("SingleDeviceItemListHandler::BuildSingleDeviceItemList dataItemDefinition null for item "
                      << Narrow(name));
        continue;
      }
      // Only DataItemAccess_Read gives 0; every other access value gives 1.
      const SHORT writeAccess = dataItem->GetAccess() == DataItemAccess_Read ? 0 : 1;
      // The name is passed twice, as the second and the ninth argument.
      HRESULT hr = list->AddDtmItemInfo(
          static_cast<SHORT>(number), com::Bstr(name).get(), com::Bstr(GetFdtDataType(dataItem->GetTypeName())).get(),
          com::Bstr(L"specific").get(), com::Bstr(dataItem->GetLabel()).get(), 1, writeAccess,
          com::Bstr(L"DTMMaster").get(), com::Bstr(name).get(), com::Bstr(L"diagnostic").get());
      if (FAILED(hr)) {
        DTM_LOG_ERROR("SingleDeviceItemListHandler::BuildSingleDeviceItemList AddDtmItemInfo failed for item "
                      << Narrow(name) << " hr = " << hr);
      }
    }
  }
  return BuildText(document);
}

void SingleDeviceItemListHandler::Run() {
  BlockEntryLog trace("SingleDeviceItemListHandler::Run");
  com::ComPtr<IXmlObject> document = GetSingleDeviceDataXMLObject();
  if (!document) return;
  const std::wstring text = BuildSingleDeviceItemList(document.get());
  DTM_LOG_DEBUG("SingleDeviceItemListHandler::Run Response :  " << Narrow(text));
  // Tested first because SingleDeviceEvents raises com::ComError on a null pointer. Without frame
  // events the list is built and logged but not sent; frame events that do not offer the
  // single-device interface still raise.
  if (!_DtmEventsPtr) return;
  SingleDeviceEvents()->OnItemListResponse(_InvokeId.get(), com::Bstr(text).get());
}

}  // namespace DtmLib
