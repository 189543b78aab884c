// CDeviceDtmBase: the printable documentation of one function (a screen, a
// method, a device view). The function's use case lists its screens; each
// printable screen names a print group, whose items are printed with their
// current values, labels, help texts, units and ranges into the documentation
// document ("GenericVarnP.DtmDocument", loaded from "DocumentTemplate.xml").
// Screens and items with an include-if are printed only when the device has
// the feature; each feature rule runs at most once per documentation.
//
// Everything runs on the frame's thread; the item reads wait with the message
// loop running.
#include <exception>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DeviceInformationDefinition.h"
#include "CoreLib/DtmLib/Configuration/PrintBlockDefinition.h"
#include "CoreLib/DtmLib/Configuration/UseCaseDefinition.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "interfaces/GenericDtmDocument.h"
#include "platform/com/bstr_view.h"
#include "platform/com/oledate.h"
#include "xmldocs/generic/DtmMenu.h"

namespace DtmLib {
namespace {

constexpr wchar_t kDocumentProgId[] = L"GenericVarnP.DtmDocument";
constexpr wchar_t kMenuProgId[] = L"GenericVarnP.DtmMenu";
constexpr wchar_t kDocumentTemplate[] = L"DocumentTemplate.xml";

// Bit 0x04000000 of a status marks a warning; the top bit an error.
constexpr StatusCode kWarningBit = 0x04000000;

// The error test comes first because the top bit makes the signed status negative, so a status
// with both the error and the warning bit prints as "error". For example 0 gives "ok" and
// 0x04000000 gives "warning".
std::wstring StatusText(StatusCode status) {
  if (status < 0) return L"error";
  if ((status & kWarningBit) != 0) return L"warning";
  return L"ok";
}

// "%Y-%m-%d" of an Automation date; empty for an invalid one.
std::wstring FormatDay(DATE date) {
  // SplitDate answers nothing for a date it cannot split, and the caller then gets an empty text
  // instead of a made-up day. Day 7 of March 2024 becomes "2024-03-07": ten characters and the
  // terminator, which fit the 16 of the buffer.
  std::optional<com::DateParts> parts = com::SplitDate(date);
  if (!parts) return {};
  wchar_t text[16] = {};
  std::swprintf(text, std::size(text), L"%04d-%02d-%02d", parts->year, parts->month, parts->day);
  return text;
}

// One header call: a failure is only noted at debug level.
void Header(HRESULT hr, const char* failure) {
  // SetRootElement sends most of its header calls through here, so one field the document refuses
  // does not keep the later fields from being set.
  if (FAILED(hr)) DTM_LOG_DEBUG(failure);
}

}  // namespace

// ---------------------------------------------------------------------------
// Feature test
// ---------------------------------------------------------------------------

std::optional<bool> CDeviceDtmBase::TestDocumentationFeature(const std::wstring& featureName, FeatureTable& features,
                                                             const FeatureTestTexts& texts) {
  // The answer has three values: true or false is what the rule said, and nullopt means the rule
  // could not be run. Only real answers enter the table, so a feature whose look-up failed is
  // tried and logged again when the next screen or item names it.
  auto known = features.find(featureName);
  if (known != features.end()) return known->second;
  com::Bstr appPath;
  // The application path is needed before the rule can be found, because GetCallbackFunction takes
  // it together with the module name of the feature definition.
  if (!_GenericDtm || FAILED(_GenericDtm->GetApplicationPath(appPath.Out()))) {
    DTM_LOG_ERROR(texts.appPathFailed);
    return std::nullopt;
  }
  FeatureDefinition* feature = _ConfigurationHelper.GetFeatureDefinition(featureName);
  if (feature == nullptr) {
    DTM_LOG_ERROR(texts.noDefinition << Narrow(featureName));
    return std::nullopt;
  }
  // The cast is not checked by the compiler: the function the configuration names must really have
  // the FeatureFunction signature, or the call below has undefined behaviour.
  auto rule = reinterpret_cast<FeatureFunction>(GetCallbackFunction(appPath.str(), feature->GetModule()));
  if (rule == nullptr) {
    DTM_LOG_ERROR(texts.noFunction);
    return std::nullopt;
  }
  // The rule reads through the value cache: refresh the items it looks at.
  ReadFeatureRefreshItems(feature);
  const bool present = rule(static_cast<IReadWrite*>(this), feature) != 0;
  // The answer is stored after the rule has returned, so a rule that throws leaves no entry.
  // GetDocumentation hands one table to both the screen and the item tests, which is how an answer
  // found for a screen is reused for items.
  features[featureName] = present;
  return present;
}

// ---------------------------------------------------------------------------
// IDtmDocumentation::GetDocumentation
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::GetDocumentation(BSTR functionCallXml, BSTR* documentationXml) {
  BlockEntryLog trace("CDeviceDtmBase::GetDocumentation");
  // The output is checked before it is written. From the next line on it holds an empty text that
  // belongs to the caller, so the S_FALSE exits below can leave without touching it.
  if (documentationXml == nullptr) return E_POINTER;
  *documentationXml = com::AllocBstr(L"");
  try {
    if (!CheckDtmState(DtmOperation::GetDocumentation, _DtmState)) return S_FALSE;

    const std::wstring functionId = GetFunctionCallID(functionCallXml);
    // "0" is what GetFunctionCallID returns when the call document cannot be read, so it stands
    // for "no function" here and a function numbered 0 cannot be printed.
    if (functionId == L"0") {
      DTM_LOG_ERROR("CDeviceDtmBase::GetDocumentation function Id  not available = " << Narrow(functionId));
      return S_FALSE;
    }
    if (!IsPrintEnabledForFunctionID(functionId)) {
      DTM_LOG_ERROR("CDeviceDtmBase::GetDocumentation Print not enabled for function id = " << Narrow(functionId));
      return S_FALSE;
    }
    // Without a configuration the name stays empty. The look-up that follows then decides, and a
    // null use case ends the call with S_FALSE.
    const std::wstring useCaseName = _Configuration ? _Configuration->GetUseCaseNameByID(functionId) : std::wstring();
    UseCaseDefinition* useCase = _ConfigurationHelper.GetUseCaseDefinition(useCaseName);
    if (useCase == nullptr) {
      DTM_LOG_ERROR(" CDeviceDtmBase::GetDocumentation : UseCaseDefinition null for FunctionId : "
                    << Narrow(functionId));
      return S_FALSE;
    }
    const com::Bstr title(useCase->GetName());

    FeatureTable features;  // this documentation's feature answers
    // A template that cannot be read gives no document (and the empty text).
    std::wstring templateText;
    com::ComPtr<IXmlObject> object;
    com::ComPtr<IGenericDtmDocument> document;
    HRESULT hr = S_OK;
    // The folder and the file name are joined as they are, so _AppDataFolder has to end with a
    // path separator.
    if (ReadFileToString(_AppDataFolder + kDocumentTemplate, templateText)) {
      hr = Parse(com::Bstr(kDocumentProgId).get(), com::Bstr(templateText).get(), object.Out());
      // `document` is the one sign of success for the read, the parse and the interface query
      // together: if one of them fails it stays null, and the test below reports it.
      if (SUCCEEDED(hr) && object) object->QueryInterface(uuidof<IGenericDtmDocument>(), document.OutVoid());
    }

    if (!document) {
      DTM_LOG_ERROR("CDeviceDtmBase::GetDocumentation: DocumentPtr Null");
    } else {
      // ShowProgress throws a ComError when no event sink is set. The handlers at the end of this
      // method turn that into S_FALSE.
      ShowProgress(0, L"Print:Setting Headers", VARIANT_TRUE);
      hr = SetRootElement(document.get(), title.get());
      if (FAILED(hr)) {
        DTM_LOG_ERROR("CDeviceDtmBase::GetDocumentation: SetRootElement failed hr = " << hr);
        return hr;
      }
      const ConfigurationElementList& screens = useCase->GetChildren();
      if (screens.empty()) {
        // Nothing to share the progress among: the documentation is the
        // header alone.
        DTM_LOG_ERROR("CDeviceDtmBase::GetDocumentation: use case " << Narrow(useCase->GetName())
                                                                     << " has no screens; header only");
        _PrintProgressStep = 0;
        _PrintProgress = 0.0f;
      } else {
        // Each screen gets an equal whole-number share of 100, rounded down: 4 screens give 25
        // each, and 3 screens give 33 each, so the bar then ends at 99. The empty list is handled
        // above because it would divide by zero.
        _PrintProgressStep = 100u / static_cast<std::uint32_t>(screens.size());
        // The running total is a member because SetDocumentVariables adds to it item by item. It
        // is a float so that parts of a percent are not lost between items.
        _PrintProgress = 0.0f;
        const FeatureTestTexts texts{" CDeviceDtmBase::GetDocumentation : Getting AppPath Failed ",
                                     "CDeviceDtmBase::GetDocumentation : featureDef is NULL for item = ",
                                     "CDeviceDtmBase::GetDocumentation: featureCheck Function not found "};
        for (ConfigurationElementDefinition* element : screens) {
          // The list holds base-class pointers, so an element of another kind is possible. It is
          // logged and passed over, and the remaining screens are still printed.
          auto* screen = dynamic_cast<ScreenInfo*>(element);
          if (screen == nullptr) {
            DTM_LOG_ERROR("CDeviceDtmBase::GetDocumentation: ScreenInfo Null");
            continue;
          }
          // A screen without a print group documents nothing: no fault of the
          // documentation (a use case prints the screens that have one).
          if (screen->GetPrintGroupName().empty()) {
            DTM_LOG_DEBUG("CDeviceDtmBase::GetDocumentation: screen " << Narrow(screen->GetName())
                                                                       << " has no print group");
            continue;
          }
          if (!screen->GetIncludeIf().empty()) {
            std::optional<bool> present = TestDocumentationFeature(screen->GetIncludeIf(), features, texts);
            if (!present) continue;
            // A screen left out for a missing feature takes its whole share of the progress at
            // once, so the bar moves on as it would for a printed screen.
            if (!*present) {
              _PrintProgress += static_cast<float>(_PrintProgressStep);
              ShowProgress(static_cast<ULONG>(_PrintProgress), L"Print:Reading ", VARIANT_TRUE);
              continue;
            }
          }
          // The group advances _PrintProgress itself while it prints its items, so nothing is
          // added here.
          SetDocumentVariables(document.get(), screen->GetPrintGroupName(), features);
        }
      }
    }

    com::ComPtr<IXmlBuilder> builder;
    // The text is built from the filled document. Without a document there is no builder either,
    // and the call ends with S_OK and the empty text from the start.
    if (document) document->QueryInterface(uuidof<IXmlBuilder>(), builder.OutVoid());
    if (builder) {
      com::Bstr built;
      hr = builder->Build(built.Out());
      // On a failed build the method leaves before the output is freed, so the caller still
      // receives the empty text with the error code.
      if (FAILED(hr)) {
        DTM_LOG_ERROR("CDeviceDtmBase::GetDocumentation Build failed");
        return hr;
      }
      // The empty text made at the start is freed before the pointer is replaced, or it would
      // leak. Detach then passes ownership of the built text to the caller, and a null result is
      // replaced by an empty text.
      SysFreeString(*documentationXml);
      *documentationXml = built.is_null() ? com::AllocBstr(L"") : built.Detach();
      DTM_LOG_DEBUG("CDeviceDtmBase::GetDocumentation : Documentation to Print "
                    << Narrow(com::BstrView(*documentationXml)));
    }
    // VARIANT_FALSE takes the progress display away again, and the total is reset for the next
    // documentation.
    ShowProgress(0, L"", VARIANT_FALSE);
    _PrintProgress = 0.0f;
    return S_OK;
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR("CDeviceDtmBase::GetDocumentation catch block hr = " << error.Error() << ", Description = "
                                                                         << Narrow(error.Description()));
  } catch (const std::exception& error) {
    DTM_LOG_ERROR("CDeviceDtmBase::GetDocumentation in Configuring " << error.what());
  }
  return S_FALSE;
}

// ---------------------------------------------------------------------------
// May the function be printed
// ---------------------------------------------------------------------------

bool CDeviceDtmBase::IsPrintEnabledForFunctionID(const std::wstring& functionId) {
  BlockEntryLog trace("CDeviceDtmBase::IsPrintEnabledForFunctionID");
  // Printing is allowed unless the function list says otherwise: a missing file, a parse failure,
  // a missing interface or an exception all leave this at true and are only logged.
  bool enabled = true;
  try {
    std::wstring fileName;
    // The function list depends on the connection, so the same function can be printable online
    // and refused offline.
    switch (_ConnectionStatus) {
      case kConnectionNotConnected: fileName = L"DTMFunctionsOffLine.xml"; break;
      case kConnectionConnected: fileName = L"DTMFunctions.xml"; break;
      case kConnectionInvalidDevice: fileName = L"DTMFunctionsInvalidDevice.xml"; break;
      default: break;  // aborted: no list, printing allowed
    }
    com::Bstr content;
    if (fileName.empty() || !GetFileContent(fileName, content.Out())) {
      DTM_LOG_ERROR("CDeviceDtmBase::IsPrintEnabledForFunctionID GetFileContent Failed");
      return enabled;
    }
    com::ComPtr<IXmlObject> object;
    HRESULT hr = Parse(com::Bstr(kMenuProgId).get(), content.get(), object.Out());
    if (FAILED(hr) || !object) {
      DTM_LOG_ERROR("CDeviceDtmBase::IsPrintEnabledForFunctionID failed to create pxmlObject hr = " << hr);
      return enabled;
    }
    com::ComPtr<_DtmMenu> menu;
    hr = object->QueryInterface(uuidof<_DtmMenu>(), menu.OutVoid());
    if (FAILED(hr) || !menu) {
      DTM_LOG_ERROR("CDeviceDtmBase::IsPrintEnabledForFunctionID failed to create objFunctionPtr hr = " << hr);
      return enabled;
    }
    VARIANT_BOOL printable = VARIANT_FALSE;
    // The menu's answer counts only if the call succeeds, so a failing call keeps printing
    // allowed. The comparison is with VARIANT_TRUE, which is -1, so another non-zero value would
    // count as no.
    if (SUCCEEDED(menu->IsPrintIsEnabled(com::Bstr(functionId).get(), &printable))) {
      enabled = printable == VARIANT_TRUE;
    }
  } catch (...) {
    DTM_LOG_ERROR("Unknown exception in CDeviceDtmBase::IsPrintEnabledForFunctionID");
  }
  return enabled;
}

// ---------------------------------------------------------------------------
// The header
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::SetRootElement(IGenericDtmDocument* document, BSTR title) {
  // A null document is thrown rather than returned, and GetDocumentation catches it and answers
  // S_FALSE.
  if (document == nullptr) throw com::ComError(E_POINTER);
  // The temporary string made here lives until the end of the full expression, so its get() stays
  // valid for the call it is passed to. The pointer must not be kept in a variable beyond that
  // statement.
  auto text = [](const std::wstring& value) { return com::Bstr(value); };
  Header(document->SetTitle(title), "SetTitle failed in CDeviceDtmBase::SetRootElement");
  Header(document->SetDeviceDescriptor(text(_DeviceInformationName).get()),
         "SetDeviceDescriptor failed in CDeviceDtmBase::SetRootElement");
  // LoadDtmInformation sets _DtmDateValid once it has read a date. Until then the date field is
  // written as an empty text.
  Header(document->SetDate(text(_DtmDateValid ? FormatDay(_DtmDate) : std::wstring()).get()),
         "SetDate failed in CDeviceDtmBase::SetRootElement");
  Header(document->SetVendorName(text(_DtmVendorName).get()), "SetVendorName failed in CDeviceDtmBase::SetRootElement");
  Header(document->SetManufacturerId(text(std::to_wstring(_DtmManufacturerId)).get()),
         "SetManufacturerId failed in CDeviceDtmBase::SetRootElement");
  Header(document->SetClassificationId(text(_DtmClassificationId).get()),
         "SetClassificationId failed in CDeviceDtmBase::SetRootElement");
  Header(document->SetDeviceTypeId(text(std::to_wstring(_DeviceTypeId)).get()),
         "SetDeviceTypeId failed in CDeviceDtmBase::SetRootElement");
  Header(document->SetVersion(text(_DtmVersion).get()), "SetVersion failed in CDeviceDtmBase::SetRootElement");
  // Protocol, device name and main image come from the configuration. If no entry has this
  // device's name, those three fields are left alone and the header still counts as done.
  DeviceInformationDefinition* deviceInfo = _ConfigurationHelper.GetDeviceInformationDefinition(_DeviceInformationName);
  if (deviceInfo != nullptr) {
    Header(document->SetDeviceTypeInformation(text(deviceInfo->GetProtocol()).get()),
           "SetDeviceTypeInformation failed in CDeviceDtmBase::SetRootElement");
    Header(document->SetDeviceName(text(deviceInfo->GetDeviceName()).get()),
           "SetDeviceName failed in CDeviceDtmBase::SetRootElement");
    document->SetMainGroupImage(title, text(L"file:///" + _AppDataPath.str() + deviceInfo->GetDeviceImage()).get());
  } else {
    DTM_LOG_ERROR("CDeviceDtmBase::SetRootElement deviceInfoDef is NULL ");
  }
  document->SetMainGroupTitle(title);
  return S_OK;
}

// ---------------------------------------------------------------------------
// One group
// ---------------------------------------------------------------------------

void CDeviceDtmBase::SetDocumentVariables(IGenericDtmDocument* document, const std::wstring& printGroupName,
                                          FeatureTable& features) {
  BlockEntryLog trace("CDeviceDtmBase::SetDocumentVariables");
  if (document == nullptr) {
    DTM_LOG_ERROR("CDeviceDtmBase::SetDocumentVariables : XML DocumentPtr Null");
    return;
  }
  PrintDefinition* print = _ConfigurationHelper.GetPrintDefinition(printGroupName);
  if (print == nullptr) {
    DTM_LOG_ERROR("CDeviceDtmBase::SetDocumentVariables PrintDefinition null for item : " << Narrow(printGroupName));
    return;
  }
  const ConfigurationElementList& items = print->GetPrintItemCollection();
  // Leaving before AddGroup keeps a group without items out of the document, and it also keeps the
  // division for itemStep away from zero.
  if (items.empty()) return;
  const com::Bstr group(printGroupName);
  // Success codes other than S_OK also stop here, because the variables below are added under this
  // group's name.
  if (document->AddGroup(group.get()) != S_OK) {
    DTM_LOG_ERROR("AddGroup Failed in CDeviceDtmBase::SetDocumentVariables");
    return;
  }
  // The screen's share is split evenly among its items: a share of 25 with 4 items gives 6.25
  // each. Items that are skipped below do not add their part.
  const float itemStep = static_cast<float>(_PrintProgressStep) / static_cast<float>(items.size());
  const FeatureTestTexts texts{"CDeviceDtmBase::SetDocumentVariables : Getting AppPath Failed ",
                               "CDeviceDtmBase::SetDocumentVariables : featureDef is NULL for item = ",
                               "CDeviceDtmBase::SetDocumentVariables includeif Function not found "};
  // The localised text of a key; an empty key stays empty.
  auto localized = [this](const std::wstring& key) { return key.empty() ? key : GetLocalizedString(key); };

  for (ConfigurationElementDefinition* element : items) {
    auto* item = dynamic_cast<IncludeIfElementDefinition*>(element);
    if (item == nullptr) {
      DTM_LOG_ERROR("CDeviceDtmBase::SetDocumentVariables PrintItemDEf null");
      continue;
    }
    if (!item->GetIncludeIf().empty()) {
      std::optional<bool> present = TestDocumentationFeature(item->GetIncludeIf(), features, texts);
      // Both "feature absent" and "feature could not be tested" leave the item out. The second
      // case has already been logged by the test.
      if (!present || !*present) continue;
    }
    // The print item carries only a name and a condition here. Labels, help text, unit and range
    // come from the data item definition of the same name.
    DataItemDefinition* definition = _ConfigurationHelper.GetDataItemDefinition(item->GetName());
    if (definition == nullptr) {
      DTM_LOG_ERROR("CDeviceDtmBase::SetDocumentVariables DataItemDefinition Not found for an item");
      continue;
    }
    StatusCode status = 0;
    const std::wstring value = GetItemValue(item->GetName(), features, status);
    std::wstring label = localized(definition->GetPrintLabel());
    // The print label wins. The ordinary label is used when there is no print label or when its
    // localised text is empty.
    if (label.empty()) label = localized(definition->GetLabel());
    const std::wstring description = localized(definition->GetHelp());

    _PrintProgress += itemStep;
    // The cast cuts off the fraction, while the member keeps it: steps of 6.25 are shown as 6, 12,
    // 18 and 25.
    ShowProgress(static_cast<ULONG>(_PrintProgress), L"Print:Reading " + label, VARIANT_TRUE);

    const std::wstring& unitItem = definition->GetUnitItem();
    const std::wstring& unitLabel = definition->GetUnitLabel();
    const std::wstring& lowerItem = definition->GetLowerRangeItem();
    const std::wstring& upperItem = definition->GetUpperRangeItem();
    // These strings own the texts passed to whichever Add call is chosen below, so they have to
    // live until the end of the loop body.
    const com::Bstr bLabel(label), bValue(value), bDescription(description), bStatus(StatusText(status));
    // The unit and range settings choose one of four calls: plain, with unit, with range, or with
    // both. This is the plain case, and it avoids further item reads.
    if (unitItem.empty() && unitLabel.empty() && lowerItem.empty() && upperItem.empty()) {
      document->AddVariable(group.get(), bLabel.get(), bValue.get(), bDescription.get(), bStatus.get());
      continue;
    }
    std::wstring unitValue;
    std::wstring unitDescription;
    // A unit item goes before a unit label. The item's current value is read as text and its
    // description is added, whereas a label is fixed text without a description.
    if (!unitItem.empty()) {
      // The unit is read into its own status, so a failed unit read does not change the status
      // printed for the variable itself.
      StatusCode unitStatus = 0;
      unitValue = GetItemValueText(unitItem, features, unitStatus);
      if (DataItemDefinition* unitDefinition = _ConfigurationHelper.GetDataItemDefinition(unitItem)) {
        unitDescription = localized(unitDefinition->GetDescription());
      }
    } else {
      unitValue = localized(unitLabel);
    }
    const com::Bstr bUnitValue(unitValue), bUnitDescription(unitDescription);
    if (lowerItem.empty() && upperItem.empty()) {
      DTM_LOG_DEBUG("Adding Variables WITH UNIT to print document");
      document->AddVariableWithUnit(group.get(), bLabel.get(), bValue.get(), bDescription.get(), bUnitValue.get(),
                                    bUnitDescription.get(), bStatus.get());
      continue;
    }
    // The status of the limits is collected but not printed. A variable with only one limit still
    // goes to a range call, with an empty text for the other limit.
    StatusCode rangeStatus = 0;
    const com::Bstr lower(lowerItem.empty() ? std::wstring() : GetItemValueText(lowerItem, features, rangeStatus));
    const com::Bstr upper(upperItem.empty() ? std::wstring() : GetItemValueText(upperItem, features, rangeStatus));
    // At least one limit is set at this point, so only the unit still decides between the two
    // remaining calls.
    if (unitItem.empty() && unitLabel.empty()) {
      document->AddVariableWithRange(group.get(), bLabel.get(), bValue.get(), bDescription.get(), lower.get(),
                                     upper.get(), bStatus.get());
    } else {
      document->AddVariableWithUnitAndRange(group.get(), bLabel.get(), bValue.get(), bDescription.get(),
                                            bUnitValue.get(), bUnitDescription.get(), lower.get(), upper.get(),
                                            bStatus.get());
    }
  }
}

}  // namespace DtmLib
