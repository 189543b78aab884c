// FieldbusDeviceDtmBase: the FDT DTM parameter document (get and set), the
// device identification document, the device status value, the DTM
// information hook and the default online data source.
#include <mutex>
#include <shared_mutex>
#include <string>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "CoreLib/FieldbusLib/ChannelIni.h"
#include "CoreLib/FieldbusLib/FieldbusConfiguration.h"
#include "CoreLib/FieldbusLib/FieldbusDataSource.h"
#include "CoreLib/FieldbusLib/FieldbusDeviceDtmBase.h"
#include "interfaces/XmlObject.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/win/sync.h"
#include "xmldocs/fieldbus/DtmH1Parameter.h"
#include "xmldocs/fieldbus/H1DeviceIdentification.h"
#include "xmldocs/generic/DtmInformation.h"

namespace FieldbusLib {
namespace {

// Logs a failure and lets the caller carry on, so one value that cannot be set does not cost the
// rest of the document. Success codes, S_FALSE included, log nothing.
void LogFailed(HRESULT hr, const char* text) {
  if (FAILED(hr)) DTM_LOG_ERROR(text);
}

}  // namespace

// ---------------------------------------------------------------------------
// Parameter document
// ---------------------------------------------------------------------------

HRESULT FieldbusDeviceDtmBase::HandleGetParameter(BSTR, BSTR* parameterXml) {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::HandleGetParameter");
  try {
    // This flag picks the template and, further down, the calls made on it. Both have to agree:
    // with a version of 0 the 1_2 template is used and the slave address, the modified-in-device
    // entry and the device type entries are left out.
    const bool release = _FrameReleaseVersion != 0;
    com::ComPtr<IXmlObject> object;
    HRESULT hr = ParseDocument(L"FieldbusVarnP.DtmH1Parameter",
                               ReadTemplate(release ? L"DTMParameterInstance.xml" : L"DTMParameterInstance1_2.xml"),
                               object);
    if (FAILED(hr) || !object) {
      DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleGetParameter failed to create pxmlObject");
      return 1;
    }
    com::ComPtr<_DtmH1Parameter> parameter = object.As<_DtmH1Parameter>();
    if (!parameter) {
      DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleGetParameter objParameter object is NULL");
      return 1;
    }
    // These locals own the strings for as long as the setters below use them; the setters get
    // plain pointers.
    com::Bstr deviceId(_DeviceID), deviceTag(_DeviceTag), pdTag(_PdTag);
    LogFailed(parameter->put_DeviceID(deviceId.get()), "HandleGetParameter objParameter put_DeviceID Failed");
    LogFailed(parameter->put_DeviceTag(deviceTag.get()), "HandleGetParameter objParameter put_DeviceTag Failed");
    LogFailed(parameter->put_PdTag(pdTag.get()), "HandleGetParameter objParameter put_PdTag Failed");
    LogFailed(parameter->put_ThisNode(_ThisNode), "HandleGetParameter objParameter put_ThisNode Failed");
    LogFailed(parameter->put_nodeId(_NodeID), "HandleGetParameter objParameter put_nodeId Failed");
    LogFailed(parameter->put_ThisLink(_LinkID), "HandleGetParameter objParameter put_ThisLink Failed");
    LogFailed(parameter->put_VfdSelector(_SelectorID), "HandleGetParameter objParameter put_VfdSelector Failed");
    // Reading the parameters also changes a member: the slave address follows ThisNode if that is
    // positive, else NodeID. With ThisNode 0 and NodeID 17 it becomes 17; with both 0 the earlier
    // address stays. This happens for either template, and WriteToStream later saves the result.
    if (_ThisNode > 0) {
      _SlaveAddress = _ThisNode;
    } else if (_NodeID > 0) {
      _SlaveAddress = _NodeID;
    }
    if (release) {
      LogFailed(parameter->put_SlaveAddress(_SlaveAddress), "HandleGetParameter objParameter put_SlaveAddress Failed");
    }
    // After a HandleSetParameter that took a document, these are "transient" and "validModified",
    // so the frame sees that the data changed and is not yet stored.
    com::Bstr storage(_StorageState), dataSet(_DataStage);
    LogFailed(parameter->put_StorageState(storage.get()), "HandleGetParameter objParameter put_StorageState Failed");
    LogFailed(parameter->put_DataSetState(dataSet.get()), "HandleGetParameter objParameter put_DataSetState Failed");
    if (release) {
      hr = parameter->AddModifiedInDevice(GetModifiedInDevice());
      if (FAILED(hr)) DTM_LOG_ERROR("HandleGetParameter objParameter AddModifiedInDevice Failed hr = " << hr);
      hr = parameter->AddDtmDevTypeIdandVersion(_DtmDeviceTypeID.get(), _DtmDeviceTypeIDVersion.get());
      if (FAILED(hr)) DTM_LOG_ERROR("HandleGetParameter objParameter AddDtmDevTypeIdandVersion Failed hr = " << hr);
    }

    // The channel list is not kept as objects here: the INI text in _ChannelData is parsed anew on
    // each call, and each section name becomes one channel reference.
    ChannelIni ini;
    ini.Load(_ChannelData);
    com::Bstr busCategory(_ProtocolId), channelMode(L"processValue");
    for (const std::wstring& section : ini.Sections()) {
      // This section does not describe a channel, so a reference made from it would name a channel
      // that does not exist.
      if (section == L"Modules") continue;
      com::Bstr name(section);
      // The release form of a reference also carries the bus category and the channel mode; the
      // older form takes the name alone.
      if (release) {
        parameter->AddChannelReference(name.get(), busCategory.get(), channelMode.get());
      } else {
        parameter->AddChannelReferenceOld(name.get());
      }
    }
    // Has to come before Build, which turns the object into text as it stands at that moment.
    AddExportedVariables(parameter.get());

    com::ComPtr<IXmlBuilder> builder = object.As<IXmlBuilder>();
    if (!builder) {
      DTM_LOG_ERROR(" XML Builder Null in FieldbusDeviceDtmBase::HandleGetParameter");
      return 1;
    }
    com::Bstr text;
    hr = builder->Build(text.Out());
    DTM_LOG_DEBUG("FieldbusDeviceDtmBase::HandleGetParameter Data : " << DtmLib::Narrow(text.str()));
    if (FAILED(hr)) DTM_LOG_ERROR(" XML Build failed in FieldbusDeviceDtmBase::HandleGetParameter hr = " << hr);
    // Detach passes the string to the caller, who must free it. Without an out pointer it stays
    // with the local and is released there.
    if (parameterXml != nullptr) *parameterXml = text.Detach();
    return 0;
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleGetParameter catch block: hr = "
                  << error.Error() << ", Description = " << DtmLib::Narrow(error.Description()));
    return 1;
  }
}

// Adds one data node for each item of the DTM item list, with the value from the offline data
// store. An item without a definition is skipped. An item whose value cannot be read still gets
// its node, with an empty value, so a missing value does not remove the variable from the
// document.
void FieldbusDeviceDtmBase::AddExportedVariables(IUnknown* parameterDocument) {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::AddExportedVariables");
  com::ComPtr<_DtmH1Parameter> parameter = com::ComPtr<IUnknown>(parameterDocument).As<_DtmH1Parameter>();
  const DtmLib::ConfigurationElementList* list = _ConfigurationHelper.GetDtmItemListSection();
  if (!parameter || list == nullptr) return;
  for (DtmLib::ConfigurationElementDefinition* entry : *list) {
    const std::wstring itemName = entry->GetName();
    DtmLib::DataItemDefinition* definition = _ConfigurationHelper.GetDataItemDefinition(itemName);
    if (definition == nullptr) continue;
    const std::wstring fdtType = DtmLib::GetFdtDataType(definition->GetType());
    std::wstring valueText;
    {
      // Taken per item and given up before the document object is called, so a change of data
      // source waits for one read at most and not for the whole list.
      std::shared_lock lock(_DataSourceLock);
      if (_OffLineDataStore) {
        DtmLib::ItemCollection items;
        items.Add(DtmLib::Item(itemName));
        DtmLib::ItemValueResultCollection results;
        DtmLib::StatusCode status = _OffLineDataStore->Read(items, results);
        const DtmLib::ItemValueResult* result = results.Find(itemName);
        // The status of the call and the presence of this item's result are separate matters;
        // without both the text stays empty.
        if (DtmLib::IsGoodStatus(status) && result != nullptr) {
          // A value that has no text form throws. Catching it here keeps one such item from ending
          // the loop for those after it.
          try {
            valueText = result->GetStringValue();
          } catch (const std::exception&) {
            valueText.clear();
          }
        }
      }
    }
    // The node is named by the id attribute, while the definition and the value are looked up by
    // the item name; the two must not be mixed up.
    com::Bstr name(entry->GetAttribute(L"id")), type(fdtType), value(valueText);
    // The FDT type decides the kind of node, though the value is passed as text in each case. A
    // "float" item gets a number node and a "packedAscii" item a string node; a type outside these
    // three groups gets no node.
    if (fdtType == L"byte" || fdtType == L"int" || fdtType == L"float") {
      parameter->AddDtmVariableVariantNumberDataNode(name.get(), type.get(), value.get());
    } else if (fdtType == L"ascii" || fdtType == L"packedAscii") {
      parameter->AddDtmVariableVariantStringDataNode(name.get(), type.get(), value.get());
    } else if (fdtType == L"time" || fdtType == L"date") {
      parameter->AddDtmVariableVariantTimeDataNode(name.get(), type.get(), value.get());
    }
  }
}

// Takes the document's values into the members, asks the container to save, writes the exported
// variables to the offline data store and then announces the change. A document that does not
// parse leaves the members as they were.
HRESULT FieldbusDeviceDtmBase::HandleSetParameter(BSTR, BSTR parameterXml, VARIANT_BOOL* result) {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::HandleSetParameter");
  // This copy serves three uses: the parse, the text search near the end and the change event.
  const std::wstring documentText = com::BstrToWString(parameterXml);
  DTM_LOG_DEBUG("FieldbusDeviceDtmBase::HandleSetParameter Entering");
  DTM_LOG_DEBUG("FieldbusDeviceDtmBase::HandleSetParameter Data : " << DtmLib::Narrow(documentText));
  HRESULT answer = 0;
  try {
    com::ComPtr<IXmlObject> object;
    HRESULT hr = ParseDocument(L"FieldbusVarnP.DtmH1Parameter", documentText, object);
    com::ComPtr<_DtmH1Parameter> parameter = object.As<_DtmH1Parameter>();
    if (FAILED(hr) || !parameter) {
      DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleSetParameter Parse failed");
    } else {
      com::Bstr text;
      // A text replaces its member only if the call succeeds and yields a string; a null string
      // keeps the old value.
      if (SUCCEEDED(parameter->get_DeviceID(text.Out())) && !text.is_null()) _DeviceID = text.str();
      if (SUCCEEDED(parameter->get_DeviceTag(text.Out())) && !text.is_null()) _DeviceTag = text.str();
      if (SUCCEEDED(parameter->get_PdTag(text.Out())) && !text.is_null()) _PdTag = text.str();
      // A value the document object cannot read leaves its member unchanged.
      SHORT number = 0;
      if (SUCCEEDED(parameter->get_nodeId(&number))) _NodeID = number;
      if (SUCCEEDED(parameter->get_ThisNode(&number))) _ThisNode = number;
      if (SUCCEEDED(parameter->get_ThisLink(&number))) _LinkID = number;
      if (SUCCEEDED(parameter->get_VfdSelector(&number))) _SelectorID = number;
      if (SUCCEEDED(parameter->get_SlaveAddress(&number))) _SlaveAddress = number;
      // The counterpart of the fallback in HandleGetParameter: an address given only as
      // SlaveAddress fills the node numbers that are still 0. With ThisNode 0, NodeID 5 and
      // SlaveAddress 20, ThisNode becomes 20 and NodeID stays 5.
      if (_ThisNode == 0 && _SlaveAddress != 0) _ThisNode = _SlaveAddress;
      if (_NodeID == 0 && _SlaveAddress != 0) _NodeID = _SlaveAddress;
      parameter->get_DataSetState(text.Out());
      parameter->get_StorageState(text.Out());
      // The states are set to these fixed values whatever the document says about them, because
      // taking a document is itself the change they report.
      _StorageState = L"transient";
      _DataStage = L"validModified";
      // Stands for the members having been taken. A refused save or a failed variable write
      // further down is only logged.
      if (result != nullptr) *result = VARIANT_TRUE;

      if (!_FdtContainer) {
        DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleSetParameter _FdtContainer is NULL");
      } else {
        VARIANT_BOOL saved = VARIANT_FALSE;
        hr = _FdtContainer->SaveRequest(_SystemTag.get(), &saved);
        // The container can refuse in two ways, by a failed call or by a successful call that
        // answers FALSE, so both are tested.
        if (FAILED(hr) || saved == VARIANT_FALSE) {
          DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleSetParameter SaveRequest Failed, hr = "
                        << hr << ", result = " << saved);
        }
      }

      // Exported variables: the element at position i is the value of the
      // item whose dtmItemList id is i.
      com::SafeArray variables;
      DtmLib::ItemValueCollection values;
      if (SUCCEEDED(parameter->GetExportedVariables(variables.Out())) && variables) {
        // These start values describe an empty array: if the bounds cannot be read, upper - lower
        // is -1 and the loop does not run.
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(variables.get(), 1, &lower);
        SafeArrayGetUBound(variables.get(), 1, &upper);
        // Here i is the item id and index the array position, so the array need not start at 0.
        // With bounds 1 to 3, i runs 0 to 2 and index 1 to 3.
        for (LONG i = 0; i <= upper - lower; ++i) {
          DtmLib::ConfigurationElementDefinition* entry = _ConfigurationHelper.GetDataItemDefinition(i);
          // An id without an item is passed over without shifting the others, since position and
          // id stay tied to each other.
          if (entry == nullptr) continue;
          LONG index = lower + i;
          com::Variant element;
          if (FAILED(SafeArrayGetElement(variables.get(), &index, element.get()))) continue;
          values.Add(DtmLib::ItemValue(entry->GetName(), element.raw()));
        }
      }
      if (!values.empty()) {
        std::shared_lock lock(_DataSourceLock);
        DtmLib::ItemResultCollection results;
        // Without an offline store the write counts as a general failure, so that case reaches the
        // same error message as a write that failed.
        DtmLib::StatusCode status = _OffLineDataStore ? _OffLineDataStore->Write(values, results)
                                                      : DtmLib::Status::kGeneralFailure;
        if (DtmLib::IsFailedStatus(status))
          DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleSetParameter Exported Variable write failed");
      } else {
        DTM_LOG_DEBUG("FieldbusDeviceDtmBase::HandleSetParameter Exported Variable count is zero");
      }

      // A plain search of the whole text, made only for a frame version of 0. A hit is reported to
      // the frame and ends the call before the change event.
      if (_FrameReleaseVersion == 0 && documentText.find(L"dtmInspectorParameter") != std::wstring::npos) {
        ReportErrorToFrame(L"Invalid xml file");
        return 1;
      }
      if (!_DtmEventsPtr) {
        DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleSetParameter _DtmEventsPtr failed");
      } else {
        // Listeners get the text as it was received, not one rebuilt from the members.
        com::Bstr document(documentText);
        _DtmEventsPtr->OnParameterChanged(_SystemTag.get(), document.get());
      }
    }
  } catch (const com::ComError& error) {
    // Reached by a ComError thrown anywhere above. Members assigned before it keep their new
    // values, and the state text marks the set as invalid. The return value is still 0, so the
    // caller learns of the failure from result.
    _DataStage = L"invalidModified";
    if (result != nullptr) *result = VARIANT_FALSE;
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleSetParameter catch block hr = "
                  << error.Error() << ", Description = " << DtmLib::Narrow(error.Description()));
    ReportErrorToFrame(L"Invalid xml parameter");
  }
  DTM_LOG_DEBUG("FieldbusDeviceDtmBase::HandleSetParameter Leaving");
  return answer;
}

// ---------------------------------------------------------------------------
// Information, identification, device status
// ---------------------------------------------------------------------------

HRESULT FieldbusDeviceDtmBase::HandleGetInformation(IXmlObject* information) {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::HandleGetInformation");
  com::ComPtr<_DtmInformation> dtmInformation = com::ComPtr<IXmlObject>(information).As<_DtmInformation>();
  if (!dtmInformation) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleGetInformation pInformation is NULL");
    return 1;
  }
  return 0;
}

// Parses the identification template, checks it and builds it back into text; no member of the
// instance goes into it. Once the template has been read, each error answer comes with an empty
// string in the out parameter.
HRESULT FieldbusDeviceDtmBase::HandleDeviceIdentificationInformation(BSTR, BSTR, BSTR* identificationXml) {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::HandleDeviceIdentificationInformation");
  com::Bstr content;
  if (!GetFileContent(L"DTMDeviceIdentificationInstance.xml", content.Out())) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleDeviceIdentificationInformation GetFileContent failed ");
    return 1;
  }
  // The empty string is an allocated one, so the caller frees it in the same way as a real answer.
  auto setEmpty = [&] {
    if (identificationXml != nullptr) *identificationXml = com::AllocBstr(L"");
  };
  com::ComPtr<IXmlObject> object;
  HRESULT hr = ParseDocument(L"FieldbusVarnP.H1DeviceIdentification", content.str(), object);
  DTM_LOG_INFO("FieldbusDeviceDtmBase::HandleDeviceIdentificationInformation hr = " << hr);
  com::ComPtr<_H1DeviceIdentification> identification = object.As<_H1DeviceIdentification>();
  // Starts as TRUE so that the document counts as faulty until IsParseError says otherwise.
  VARIANT_BOOL parseError = VARIANT_TRUE;
  if (FAILED(hr) || !identification || FAILED(identification->IsParseError(&parseError))) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleDeviceIdentificationInformation failed to create pxmlObject hr = "
                  << hr);
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleDeviceIdentificationInformation Error is, " << GetLastError());
    setEmpty();
    ReportErrorToFrame(L"Error");
    // hr can be a success here, when the parse went well but the interface is missing or
    // IsParseError failed. E_FAIL then keeps the caller from taking the empty string for an
    // answer.
    return FAILED(hr) ? hr : E_FAIL;
  }
  if (parseError == VARIANT_TRUE) {
    // Only this request fails: the schema collection is shared by every
    // document object of the DTM and stays as it is.
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleDeviceIdentificationInformation template fails its schema validation");
    setEmpty();
    ReportErrorToFrame(L"Error");
    return E_FAIL;
  }
  com::ComPtr<IXmlBuilder> builder = object.As<IXmlBuilder>();
  if (!builder) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleDeviceIdentificationInformation pXmlBuilder Null");
    setEmpty();
    return E_FAIL;
  }
  DTM_LOG_INFO("FieldbusDeviceDtmBase::HandleDeviceIdentificationInformation Calling Buid");
  com::Bstr text;
  hr = builder->Build(text.Out());
  DTM_LOG_INFO("FieldbusDeviceDtmBase::HandleDeviceIdentificationInformation hr2 = " << hr);
  if (FAILED(hr)) {
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::HandleDeviceIdentificationInformation failed to create pxmlObject hr = "
                  << hr);
    setEmpty();
    ReportErrorToFrame(L"Error");
    return hr;
  }
  if (identificationXml != nullptr) *identificationXml = text.Detach();
  return 0;
}

// Reduces the DEVICE_STATUS item to one status code in three steps: the status of the read, the
// status of the item, then the value. A value of 0 gives kSuccess and any other integer, such as
// 4, gives kGeneralFailure.
DtmLib::StatusCode FieldbusDeviceDtmBase::GetDeviceStatus() {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::GetDeviceStatus");
  DtmLib::ItemValueResult result;
  DtmLib::StatusCode status = ReadItem(DtmLib::Item(L"DEVICE_STATUS"), result);
  DTM_LOG_DEBUG("FieldbusDeviceDtmBase::GetDeviceStatus after reading ReadSync statuscode = " << status);
  if (DtmLib::IsFailedStatus(status)) return status;
  DTM_LOG_DEBUG("FieldbusDeviceDtmBase::GetDeviceStatus inside if condition statuscode = " << result.GetStatus());
  // Stricter than the test of the read: a status that is neither failed nor good passes there but
  // not here, and is handed on as it is without the value being looked at.
  if (!DtmLib::IsGoodStatus(result.GetStatus())) return result.GetStatus();
  try {
    return result.GetIntValue() != 0 ? DtmLib::Status::kGeneralFailure : DtmLib::Status::kSuccess;
  } catch (const std::exception& error) {
    // A value that is no integer cannot say "no fault".
    DTM_LOG_ERROR("FieldbusDeviceDtmBase::GetDeviceStatus value is not an integer: " << error.what());
    return DtmLib::Status::kGeneralFailure;
  }
}

// ---------------------------------------------------------------------------
// Default online data source
// ---------------------------------------------------------------------------

void FieldbusDeviceDtmBase::InitializeFieldbusDataSource() {
  DtmLib::BlockEntryLog trace("FieldbusDeviceDtmBase::InitializeFieldbusDataSource");
  auto source = std::make_unique<FieldbusDataSource>();
  source->SetGenericDtm(_GenericDtm.get());
  source->SetFrameInterface(_DtmEventsPtr.get());
  source->SetTransactionManager(_TransactionManager);
  source->Initialize();
  source->SetConfiguration(_ProtocolConfiguration.get());
  source->SetConfigurationHelper(&_ConfigurationHelper);
  // A change is written in an order the device takes, by the DTM's rules.
  source->SetChangeRules(this);
  // The exclusive lock waits for holders of the shared lock and covers only the exchange. As the
  // source is complete by now, code that takes the lock cannot meet one that is half set up.
  std::unique_lock lock(_DataSourceLock);
  _OnlineDataSource = std::move(source);
}

}  // namespace FieldbusLib
