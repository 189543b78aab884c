// CDeviceDtmBase: what the DTM tells the frame about itself and its functions,
// and what the frame tells the DTM about itself.
//
//   - language choice, the function lists, the DTM information answer, the
//     ActiveX look-ups by function call, the loggers offered to the other
//     libraries and the progress report;
//   - the DTM information file read at environment time (supported protocols
//     and languages, identity), the FDT version of the configuration, the
//     device type identifier, the protocol check, channels and the device
//     identification;
//   - the frame's FDT version (IDtm2::Environment2), its label for the DTM and
//     the parent component's FDT version.
//
// Home thread: the frame's thread. The GetFunctions wait pumps messages, so
// other calls (among them the connect response) are served while it waits.
#include <algorithm>
#include <cwctype>
#include <exception>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DeviceInformationDefinition.h"
#include "CoreLib/DtmLib/Configuration/UseCaseDefinition.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/DeviceDtm/ResultFlag.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "CoreLib/DtmLib/Wait.h"
#include "platform/com/bstr_view.h"
#include "platform/com/classreg.h"
#include "platform/win/paths.h"
#include "xmldocs/generic/DTMFunctionCall.h"
#include "xmldocs/generic/DTMGetFunctions.h"
#include "xmldocs/generic/DeviceType.h"
#include "xmldocs/generic/DtmInformation.h"
#include "xmldocs/generic/FrameInformation.h"
#include "xmldocs/generic/ParentInformation.h"
#include "xmldocs/generic/SystemGuiLabel.h"

namespace DtmLib {
namespace {

// Characters are mapped one by one, so the length does not change. IsFdtDeviceTypeSupported uses
// this to bring a protocol identifier to the upper-case form in which the supported ones are
// stored.
std::wstring ToUpper(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

// Serves the searches that must ignore case: IsNotANumberText and IsDtmInspectorFrame.
std::wstring ToLower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// Creates and loads a document object; `object` is set only on success.
template <class Interface>
HRESULT ParseAs(CDeviceDtmBase& dtm, const wchar_t* progId, BSTR xml, com::ComPtr<IXmlObject>& object,
                com::ComPtr<Interface>& typed) {
  // Callers have two things to check. A null `object` means the text could not be loaded, and a
  // null `typed` with a valid `object` means the interface is not offered. In the second case the
  // returned code is still that of the successful parse.
  HRESULT hr = dtm.Parse(com::Bstr(progId).get(), xml, object.Out());
  if (FAILED(hr) || !object) {
    object = nullptr;
    // A parse that reports success but gives no object becomes E_FAIL, so the caller does not see
    // a success code without a document.
    return FAILED(hr) ? hr : E_FAIL;
  }
  object->QueryInterface(uuidof<Interface>(), typed.OutVoid());
  return hr;
}

// Reads a text property into `member` only when the get answers S_OK.
template <class Getter>
void TakeText(Getter get, std::wstring& member) {
  // If the property is not delivered, the member keeps its earlier value. S_FALSE counts as not
  // delivered too.
  com::Bstr value;
  if (get(value.Out()) == S_OK) member = value.str();
}

}  // namespace

// The information file for the frame's FDT version: a frame that reported a
// non-zero release number (FDT 1.2.1) gets "DtmInformation.xml".
const wchar_t* CDeviceDtmBase::DtmInformationFileName() const {
  // HandleFrameInfo stores the release number this depends on, so the file chosen before that call
  // can differ from the one chosen after it.
  return _FrameReleaseVersion == 0 ? L"DtmInformation1_2.xml" : L"DtmInformation.xml";
}

// ---------------------------------------------------------------------------
// Language
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::SetLanguage(LONG languageId, VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::SetLanguage");
  // The answer is false until the language has been accepted. The method itself returns S_OK on
  // every path, so the caller has to look at the flag.
  SetFlag(result, false);
  if (!CheckDtmState(DtmOperation::SetLanguage, _DtmState)) return S_OK;
  if (IsValidLanguageID(languageId)) {
    _LanguageId = languageId;
    SetFlag(result, true);
  } else {
    // 1033 is the Windows identifier of US English. The caller is told false, but the strings of
    // this language are still loaded below, so the texts are not left in an unsupported language.
    _LanguageId = 1033;
    DTM_LOG_ERROR("CDeviceDtmBase::SetLanguage DTM not support language " << languageId
                                                                          << ". loading default language strings");
  }
  LoadLocalizationStrings(_LanguageId);
  return S_OK;
}

// The list comes from InitializeDtmInformation. Until that has read the information file the list
// is empty, and every identifier is refused.
bool CDeviceDtmBase::IsValidLanguageID(LONG languageId) {
  return std::find(_SupportedLanguageIds.begin(), _SupportedLanguageIds.end(), languageId) !=
         _SupportedLanguageIds.end();
}

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::GetFunctions(BSTR operationStateXml, BSTR* functionsXml) {
  BlockEntryLog trace("CDeviceDtmBase::GetFunctions");
  if (functionsXml == nullptr) return E_POINTER;
  // While a connect is still open the status is not settled, and the function list depends on it.
  // The wait therefore comes first, but only if there is an event to wait for.
  if (_ConnectPending && _EventOnline != nullptr) {
    DTM_LOG_DEBUG("CDeviceDtmBase::GetFunctions Waiting for connectResponse ...");
    // The result of the wait is not looked at: if the response does not come in time, the list is
    // chosen by the status as it is then.
    DtmLib::WaitWithMessageLoop(_EventOnline, 20000);
  }
  // The state is tested after the wait, because calls served by the message loop may have changed
  // it in the meantime.
  if (!CheckDtmState(DtmOperation::GetFunctions, _DtmState)) {
    *functionsXml = com::AllocBstr(L"");
    return S_OK;
  }
  WriteStringToFile(_AppDataPath.str() + L"DtmInspectorMainCompare.xml", L"TRUE");

  com::ComPtr<IXmlObject> object;
  com::ComPtr<_DTMGetFunctions> request;
  HRESULT hr = ParseAs(*this, L"GenericVarnP.DTMGetFunctions", operationStateXml, object, request);
  if (!object) {
    DTM_LOG_ERROR("CDeviceDtmBase::GetFunctions failed to create pxmlObject hr = " << hr);
    return S_OK;
  }
  if (!request) {
    DTM_LOG_ERROR("CDeviceDtmBase::GetFunctions pGetFunctions is NULL");
    return S_OK;
  }
  com::Bstr phase;
  hr = request->get_OperationPhase(phase.Out());
  if (FAILED(hr) || (!phase.is_null() && phase.length() == 0)) {
    DTM_LOG_ERROR("CDeviceDtmBase::GetFunctions operationID is not provided by frame application");
    return S_OK;
  }
  DTM_LOG_DEBUG("CDeviceDtmBase::GetFunctions _ConnectionStatus = " << _ConnectionStatus);
  // The list for an invalid device is the default, so a status that is not named below gets it
  // too. An aborted connection is treated like no connection and gets the offline list.
  const wchar_t* file = L"DTMFunctionsInvalidDevice.xml";
  if (_ConnectionStatus == kConnectionConnected) {
    file = L"DTMFunctions.xml";
  } else if (_ConnectionStatus == kConnectionNotConnected || _ConnectionStatus == kConnectionAborted) {
    file = L"DTMFunctionsOffLine.xml";
  }
  com::Bstr content;
  if (!GetFileContent(file, content.Out())) {
    DTM_LOG_ERROR("CDeviceDtmBase::GetFunctions GetFileContent Failed");
    return S_OK;
  }
  std::wstring text = content.str();
  // AddHelpDocument reports success with 0, the opposite of the bool that GetFileContent returns
  // above.
  if (AddHelpDocument(text) != 0) {
    DTM_LOG_ERROR("CDeviceDtmBase::GetFunctions AddHelpDocument Failed");
    return S_OK;
  }
  *functionsXml = com::AllocBstr(text);
  return S_OK;
}

// The request is turned down for every function: the parameters have no names because they are not
// used, and the answer is false with S_OK.
HRESULT CDeviceDtmBase::InvokeFunctionRequest(BSTR, BSTR, VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::InvokeFunctionRequest");
  SetFlag(result, false);
  return S_OK;
}

HRESULT CDeviceDtmBase::PrivateDialogEnabled(VARIANT_BOOL enabled, VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::PrivateDialogEnabled");
  SetFlag(result, false);
  if (!CheckDtmState(DtmOperation::PrivateDialogEnabled, _DtmState)) return S_OK;
  // Only VARIANT_TRUE, which is -1, enables the dialogs. Another non-zero value is stored as 0.
  _PrivateDialogEnabled = enabled == VARIANT_TRUE ? 1 : 0;
  SetFlag(result, true);
  return S_OK;
}

// Gives the function number as decimal text, for instance "12". "0" is returned when the document
// cannot be read, lacks the interface or does not deliver the number, and the callers
// GetDocumentation and ResolveActiveXUseCase treat it as "no function".
std::wstring CDeviceDtmBase::GetFunctionCallID(BSTR functionCallXml) {
  BlockEntryLog trace("CDeviceDtmBase::GetFunctionCallID");
  com::ComPtr<IXmlObject> object;
  com::ComPtr<_DTMFunctionCall> call;
  HRESULT hr = ParseAs(*this, L"GenericVarnP.DTMFunctionCall", functionCallXml, object, call);
  // The comparison is with S_OK, so a parse that ends with another success code is refused as
  // well.
  if (hr != S_OK || !object) {
    DTM_LOG_ERROR("CDeviceDtmBase::GetFunctionCallID Parse failed hr = " << hr);
    return L"0";
  }
  if (!call) {
    DTM_LOG_DEBUG("CDeviceDtmBase::GetFunctionCallID : functionCallPtr Null");
    return L"0";
  }
  SHORT id = 0;
  if (FAILED(call->get_functionID(&id))) id = 0;
  return std::to_wstring(id);
}

// The use case of a function call, shared by the two ActiveX look-ups; null
// (logged under `name`) when the function or its use case is unknown.
HRESULT CDeviceDtmBase::ResolveActiveXUseCase(BSTR functionCallXml, BSTR* out, bool forProgId) {
  // The name of the public method goes into the trace and the log lines, so the log shows which of
  // the two look-ups was running.
  const char* name = forProgId ? "CDeviceDtmBase::GetActiveXProgId" : "CDeviceDtmBase::GetActiveXGuid";
  BlockEntryLog trace(name);
  if (out == nullptr) return E_POINTER;
  *out = com::AllocBstr(L"");
  // The output already holds an empty text that the caller owns. The refusals below return S_OK
  // and leave it in place, so an empty text is how the caller recognises "no control".
  const std::wstring id = GetFunctionCallID(functionCallXml);
  if (id == L"0") {
    DTM_LOG_ERROR(name << " function Id  not available = " << Narrow(id));
    return S_OK;
  }
  // For the program identifier the offline function list must be readable. Its text is thrown
  // away; only the outcome of the call counts.
  if (forProgId) {
    com::Bstr ignored;
    HRESULT hr = _GenericDtm ? _GenericDtm->GetFileContentAsBSTR(com::Bstr(L"DTMFunctionsOffLine.xml").get(),
                                                                 ignored.Out(), VARIANT_TRUE)
                             : E_POINTER;
    if (hr != S_OK) {
      DTM_LOG_ERROR(" CDeviceDtmBase::GetActiveXProgId DTMFunctionsOffLine GetFileContent Failed");
      return S_OK;
    }
  }
  UseCaseDefinition* useCase = nullptr;
  // The function number leads to a use case name, and the name leads to the definition that holds
  // the mode and the program identifier. Without a configuration the pointer stays null and the
  // test below ends the call.
  if (_Configuration) useCase = _ConfigurationHelper.GetUseCaseDefinition(_Configuration->GetUseCaseNameByID(id));
  if (useCase == nullptr) {
    DTM_LOG_ERROR(name << " UseCaseDefinition Null");
    return S_OK;
  }
  const std::wstring mode = useCase->GetOperationalMode();
  const std::wstring progId = useCase->GetProgId();
  // Only the look-up of the program identifier records the operational mode and the offline
  // navigation. The look-up of the class identifier leaves both as they are.
  if (forProgId) {
    _OperationalMode = mode;
    // Whether an online user interface is open follows its registration and
    // its close (UpdateOnlineUiOpen), not this look-up.
    if (mode == L"Offline") _OfflineNavigationOpen = true;
  }
  // A use case for both modes passes in every state. Otherwise "Offline" is refused while
  // connected and "Online" while not connected: with kConnectionConnected, "Offline" gives true
  // and "Online" gives false. An aborted connection or an invalid device refuses neither.
  const bool refused = mode != L"OfflineOnline" && ((_ConnectionStatus == kConnectionConnected && mode == L"Offline") ||
                                                    (_ConnectionStatus == kConnectionNotConnected && mode == L"Online"));
  if (refused) {
    DTM_LOG_ERROR(name << " Function not available for this dtm state functionId: " << Narrow(id)
                       << ", Connection Status: " << _ConnectionStatus);
    // A refused control takes one off the count of its kind, found by a part of its program
    // identifier. The test for zero keeps the count from going below it.
    if (progId.find(L"DtmGuiContainer") != std::wstring::npos) {
      if (_ScreenCount != 0) --_ScreenCount;
    } else if (progId.find(L"DtmMethod") != std::wstring::npos) {
      if (_MethodCount != 0) --_MethodCount;
    }
    return S_OK;
  }
  if (forProgId) {
    _LastClosedProgId = progId;
    // The empty text is freed before the pointer gets the new one, because overwriting it would
    // leak the old string.
    SysFreeString(*out);
    *out = com::AllocBstr(progId);
    return S_OK;
  }
  CLSID clsid{};
  // The class identifier comes from the registration on this machine. If the control is not
  // registered, the caller gets S_OK with the empty text.
  HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
  if (FAILED(hr)) {
    DTM_LOG_ERROR("CDeviceDtmBase::GetActiveXGuid CLSIDFromProgID failed, hr = " << hr);
    return S_OK;
  }
  SysFreeString(*out);
  *out = com::AllocBstr(GuidToWString(clsid));
  return S_OK;
}

// The final false selects the class identifier in the shared look-up, and true in GetActiveXProgId
// selects the program identifier with its extra bookkeeping.
HRESULT CDeviceDtmBase::GetActiveXGuid(BSTR functionCallXml, BSTR* guid) {
  return ResolveActiveXUseCase(functionCallXml, guid, false);
}

HRESULT CDeviceDtmBase::GetActiveXProgId(BSTR functionCallXml, BSTR* progId) {
  return ResolveActiveXUseCase(functionCallXml, progId, true);
}

// ---------------------------------------------------------------------------
// The DTM information answer
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::GetInformation(BSTR* informationXml) {
  BlockEntryLog trace("CDeviceDtmBase::GetInformation");
  if (informationXml == nullptr) return E_POINTER;
  if (!CheckDtmState(DtmOperation::GetInformation, _DtmState)) return S_OK;
  com::Bstr text;
  if (!GetFileContent(DtmInformationFileName(), text.Out())) {
    DTM_LOG_ERROR("CDeviceDtmBase::GetInformation GetFileData failed ");
    return S_FALSE;
  }
  try {
    com::ComPtr<IXmlObject> object;
    com::ComPtr<_DtmInformation> information;
    HRESULT hr = ParseAs(*this, L"GenericVarnP.DtmInformation", text.get(), object, information);
    // If the text cannot be loaded as a document, the file's own text is handed out unchanged.
    // Detach passes its ownership to the caller, so it is not freed when `text` goes out of scope.
    if (!object) {
      DTM_LOG_ERROR("CDeviceDtmBase::GetInformation failed to create pxmlObject hr = " << hr);
      *informationXml = text.Detach();
      return S_OK;
    }
    // The file text is no longer needed once the document is loaded. From here on the answer is
    // the text built from the changed document.
    text = com::Bstr();
    // The frame opens the icon by this path, so it is given in the native form.
    const std::wstring imagePath = platform::NativePath(_AppDataPath.str() + L"images\\devicesmall.ico");
    if (!information) {
      DTM_LOG_ERROR("CDeviceDtmBase::GetInformation pInformation Null");
      return S_OK;
    }
    hr = information->put_ImagePath(com::Bstr(imagePath).get());
    // The setters must answer S_OK exactly. Another code, even a success code, is returned to the
    // frame and no text is built.
    if (hr != S_OK) {
      DTM_LOG_ERROR("CDeviceDtmBase::GetInformation put_ImagePath failed hr = " << hr);
      return hr;
    }
    // The same release number decides the file name in DtmInformationFileName, so these additions
    // go only into the document read from "DtmInformation.xml". The values come from
    // UpdateFDTVersion and UpdateDtmDeviceTypeID, which must have run before for them to be
    // filled.
    if (_FrameReleaseVersion != 0) {
      hr = information->AddReleaseAndBuildInfo(_FdtReleaseVersion.get(), _FdtBuildVersion.get());
      if (hr != S_OK) {
        DTM_LOG_ERROR("CDeviceDtmBase::GetInformation raw_AddReleaseAndBuildInfo failed hr = " << hr);
        return hr;
      }
      hr = information->AddDtmDevTypeIdandVersion(_DtmDeviceTypeID.get(), _DtmDeviceTypeIDVersion.get());
      if (hr != S_OK) {
        DTM_LOG_ERROR("CDeviceDtmBase::GetInformation raw_AddReleaseAndBuildInfo failed hr = " << hr);
        return hr;
      }
    }
    // This step receives the loaded document before Build, so what it changes there is part of the
    // text the frame gets.
    HandleGetInformation(object.get());
    com::ComPtr<IXmlBuilder> builder;
    object->QueryInterface(uuidof<IXmlBuilder>(), builder.OutVoid());
    if (!builder) {
      DTM_LOG_ERROR("CDeviceDtmBase::GetInformation pXmlBuilder Null");
      return S_OK;
    }
    builder->Build(informationXml);
    return S_OK;
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR("CDeviceDtmBase::GetInformation catch block hr = " << error.Error()
                                                                      << ", Description = " << Narrow(error.Description()));
    return S_OK;
  }
}

// ---------------------------------------------------------------------------
// Loggers for the other libraries, progress
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::Fatal(BSTR loggerName, BSTR text) {
  // The logger is looked up by name on each call, which lets the other libraries log under their
  // own names. The level is tested first so that the text is not converted for a message nobody
  // records. Error and Debug work the same way.
  auto logger = log4cxx::Logger::getLogger(Narrow(com::BstrView(loggerName)));
  if (logger->isFatalEnabled()) LOG4CXX_FATAL(logger, Narrow(com::BstrView(text)));
  return S_OK;
}

HRESULT CDeviceDtmBase::Error(BSTR loggerName, BSTR text) {
  auto logger = log4cxx::Logger::getLogger(Narrow(com::BstrView(loggerName)));
  if (logger->isErrorEnabled()) LOG4CXX_ERROR(logger, Narrow(com::BstrView(text)));
  return S_OK;
}

HRESULT CDeviceDtmBase::Debug(BSTR loggerName, BSTR text) {
  auto logger = log4cxx::Logger::getLogger(Narrow(com::BstrView(loggerName)));
  if (logger->isDebugEnabled()) LOG4CXX_DEBUG(logger, Narrow(com::BstrView(text)));
  return S_OK;
}

void CDeviceDtmBase::ShowProgress(ULONG percentage, std::wstring title, VARIANT_BOOL show) {
  // The value is capped before it is cut down to a SHORT: 99 stays 99, while 100 and 250 both give
  // 100.
  if (percentage > 99) percentage = 100;
  // A missing event sink is thrown and not returned, so callers need a handler, as
  // GetDocumentation has.
  if (!_DtmEventsPtr) throw com::ComError(E_POINTER);
  com::Bstr text(title);
  _DtmEventsPtr->OnProgress(_SystemTag.get(), text.get(), static_cast<SHORT>(percentage), show);
}

// ---------------------------------------------------------------------------
// DTM information read at environment time
// ---------------------------------------------------------------------------

void CDeviceDtmBase::InitializeDtmInformation() {
  BlockEntryLog trace("CDeviceDtmBase::InitializeDtmInformation");
  // Both lists are emptied before the file is read. A second run therefore does not double the
  // entries, and a run that fails early leaves no protocol and no language supported.
  _SupportedLanguageIds.clear();
  _SupportedProtocolIds.clear();
  try {
    com::Bstr text;
    GetFileContent(DtmInformationFileName(), text.Out());
    com::ComPtr<IXmlObject> object;
    com::ComPtr<_DeviceType> deviceType;
    // The same information file is loaded here through another document class than in
    // LoadDtmInformation, because this one offers the bus categories and languages.
    HRESULT hr = ParseAs(*this, L"GenericVarnP.DeviceType", text.get(), object, deviceType);
    if (!object) {
      DTM_LOG_ERROR("CDeviceDtmBase::InitializeDtmInformation failed to create pxmlObject hr = " << hr);
      return;
    }
    if (!deviceType) {
      DTM_LOG_ERROR("CDeviceDtmBase::InitializeDtmInformation pDeviceType Null");
      return;
    }
    SAFEARRAY* raw = nullptr;
    hr = deviceType->get_BusCategory(&raw);
    // The raw array goes into its wrapper before the result is tested, so the failure return below
    // needs no clean-up of its own.
    com::SafeArray categories(raw);
    if (FAILED(hr) || !categories) {
      DTM_LOG_ERROR("CDeviceDtmBase::InitializeDtmInformation get_BusCategory failed hr =" << hr);
      return;
    }
    // The identifiers are stored in upper case, which IsFdtDeviceTypeSupported relies on when it
    // compares them with an upper-cased request.
    SafeArrayToUpperStringVector(categories.get(), _SupportedProtocolIds);
    // The pointer is cleared so that a failing get_Language cannot pass the first array on to a
    // second wrapper.
    raw = nullptr;
    hr = deviceType->get_Language(&raw);
    com::SafeArray languages(raw);
    // The protocols are already stored at this point, so a failure here leaves the protocol check
    // working with an empty language list.
    if (FAILED(hr) || !languages) {
      DTM_LOG_ERROR("CDeviceDtmBase::InitializeDtmInformation get_Language failed hr =" << hr);
      return;
    }
    std::vector<std::wstring> texts;
    SafeArrayToUpperStringVector(languages.get(), texts);
    for (const std::wstring& language : texts) {
      // The texts are read as decimal numbers: "1033" becomes 1033. A text that does not start
      // with a number becomes 0.
      _SupportedLanguageIds.push_back(static_cast<LONG>(std::wcstol(language.c_str(), nullptr, 10)));
    }
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR("CDeviceDtmBase::InitializeDtmInformation catch block hr = "
                  << error.Error() << ", Description = " << Narrow(error.Description()));
  } catch (const std::exception& error) {
    DTM_LOG_ERROR("CDeviceDtmBase::InitializeDtmInformation Exception in Configuring " << error.what());
  }
}

// Fills the identity members that SetRootElement prints. It has to run before UpdateFDTVersion,
// which looks up its configuration entry by the _DtmName read here.
void CDeviceDtmBase::LoadDtmInformation() {
  BlockEntryLog trace("CDeviceDtmBase::LoadDtmInformation");
  com::Bstr text;
  if (!GetFileContent(DtmInformationFileName(), text.Out())) {
    DTM_LOG_ERROR("CDeviceDtmBase::LoadDtmInformation GetFileContent of DtmInformation.xml failed");
    return;
  }
  com::ComPtr<IXmlObject> object;
  com::ComPtr<_DtmInformation> information;
  HRESULT hr = ParseAs(*this, L"GenericVarnP.DtmInformation", text.get(), object, information);
  if (!object) {
    DTM_LOG_ERROR("CDeviceDtmBase::LoadDtmInformation failed to create pxmlObject hr = " << hr);
    return;
  }
  if (!information) {
    DTM_LOG_ERROR("CDeviceDtmBase::LoadDtmInformation pInformation Null");
    return;
  }
  TakeText([&](BSTR* value) { return information->get_dtmname(value); }, _DtmName);
  DATE date = 0;
  // The flag is set together with the date, because a DATE of 0 is itself a day (30 December 1899)
  // and cannot mean "no date".
  if (information->get_dtmdate(&date) == S_OK) {
    _DtmDate = date;
    _DtmDateValid = true;
  }
  TakeText([&](BSTR* value) { return information->get_dtmversion(value); }, _DtmVersion);
  TakeText([&](BSTR* value) { return information->get_vendorname(value); }, _DtmVendorName);
  // The two numeric identifiers are set to 0 before they are read, so a failed read does not leave
  // the value of an earlier load. The texts around them keep their earlier value instead.
  _DeviceTypeId = 0;
  hr = information->get_deviceTypeId(&_DeviceTypeId);
  if (hr != S_OK) DTM_LOG_ERROR("LoadDtmInformation get_deviceTypeId failed hr = " << hr);
  _DtmManufacturerId = 0;
  hr = information->get_ManufacturerId(&_DtmManufacturerId);
  if (hr != S_OK) DTM_LOG_ERROR("LoadDtmInformation _DtmManufacturerId failed hr = " << hr);
  TakeText([&](BSTR* value) { return information->get_ClassificationId(value); }, _DtmClassificationId);
}

void CDeviceDtmBase::UpdateFDTVersion() {
  BlockEntryLog trace("CDeviceDtmBase::UpdateFDTVersion");
  // The entry is found by the name from the information file, so that name and the one in the
  // configuration must be the same. If they differ, the version members stay as they were.
  DeviceInformationDefinition* deviceInfo = _ConfigurationHelper.GetDeviceInformationDefinition(_DtmName);
  if (deviceInfo == nullptr) {
    DTM_LOG_ERROR("CDeviceDtmBase::UpdateFDTVersion deviceInfo  Null; Please verify the DtmName in "
                  "DtmInformation.xml and  \t\t\t\t\t\tthe Name in <DtmInformationSection> of DtmConfiguration.xml "
                  "are same;");
    return;
  }
  const ConfigurationElementList* versions = deviceInfo->GetFDTversions();
  if (versions == nullptr) {
    DTM_LOG_ERROR("CDeviceDtmBase::UpdateFDTVersion fdtVersions NULL");
    return;
  }
  // Every version entry overwrites the same four members, so with several entries the last one in
  // the configuration is kept. Elements of another type are passed over.
  for (const auto& element : *versions) {
    const auto* version = dynamic_cast<const FdtVersionDefinition*>(element);
    if (version == nullptr) continue;
    _FdtMajorVersion = com::Bstr(version->GetMajor());
    _FdtMinorVersion = com::Bstr(version->GetMinor());
    _FdtReleaseVersion = com::Bstr(version->GetRelease());
    _FdtBuildVersion = com::Bstr(version->GetBuild());
  }
}

// Keeps the two texts for later: GetInformation writes both into its answer, and
// GetDeviceIdentificationInformation compares the identifier with the one the frame asks for.
void CDeviceDtmBase::UpdateDtmDeviceTypeID(const std::wstring& deviceTypeId, const std::wstring& version) {
  ModuleContextScope context;
  BlockEntryLog trace("CDeviceDtmBase::UpdateDtmDeviceTypeID");
  _DtmDeviceTypeID = com::Bstr(deviceTypeId);
  _DtmDeviceTypeIDVersion = com::Bstr(version);
}

// ---------------------------------------------------------------------------
// Protocols, channels, device identification
// ---------------------------------------------------------------------------

bool CDeviceDtmBase::IsFdtDeviceTypeSupported(const std::wstring& protocolId) {
  // Only the request is converted, since the stored identifiers are in upper case already. After
  // that the texts must be equal in full, so a different notation of the same identifier does not
  // match.
  const std::wstring wanted = ToUpper(protocolId);
  DTM_LOG_DEBUG("CDeviceDtmBase::IsFdtDeviceTypeSupported size = " << _SupportedProtocolIds.size());
  for (const std::wstring& id : _SupportedProtocolIds) {
    DTM_LOG_DEBUG("CDeviceDtmBase::IsFdtDeviceTypeSupported Protocol supported = " << Narrow(id));
    if (id == wanted) {
      DTM_LOG_DEBUG("CDeviceDtmBase::IsFdtDeviceTypeSupported Protocol is matching");
      return true;
    }
  }
  return false;
}

HRESULT CDeviceDtmBase::FdtDeviceTypeSupported(BSTR fdtDeviceTypeID, VARIANT_BOOL* result) {
  if (result == nullptr) return E_POINTER;
  *result = VARIANT_FALSE;
  // Null and empty are both refused with a false answer and S_OK; only a missing output pointer is
  // an error.
  if (fdtDeviceTypeID == nullptr || SysStringLen(fdtDeviceTypeID) == 0) {
    DTM_LOG_ERROR("CDeviceDtmBase::FdtDeviceTypeSupported parameter fdtDeviceTypeID is NULL or empty");
    return S_OK;
  }
  if (IsFdtDeviceTypeSupported(com::BstrToWString(fdtDeviceTypeID))) *result = VARIANT_TRUE;
  return S_OK;
}

// The exceptions named below are caught here and become S_FALSE, because a C++ exception must not
// pass through a COM interface to the frame.
HRESULT CDeviceDtmBase::GetChannels(IFdtChannelCollection** channels) {
  ModuleContextScope context;
  BlockEntryLog trace("CDeviceDtmBase::GetChannels");
  if (!CheckDtmState(DtmOperation::GetChannels, _DtmState)) return S_FALSE;
  try {
    return HandleGetChannelsCollection(channels);
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR("CDeviceDtmBase::GetChannels Configuring catch block hr = "
                  << error.Error() << ", Description = " << Narrow(error.Description()));
  } catch (const std::exception& error) {
    DTM_LOG_ERROR("CDeviceDtmBase::GetChannels Exception in Configuring " << error.what());
  }
  return S_FALSE;
}

HRESULT CDeviceDtmBase::GetDeviceIdentificationInformation(BSTR deviceTypeId, BSTR protocolId,
                                                           BSTR* identificationXml) {
  ModuleContextScope context;
  BlockEntryLog trace("IDtmInformation2::GetDeviceIdentificationInformation");
  if (identificationXml == nullptr) return E_POINTER;
  *identificationXml = com::AllocBstr(L"");
  // The frame's text only has to contain this device's identifier, so it may hold more around it.
  // Unlike the protocol test below, this search depends on upper and lower case.
  if (com::BstrToWString(deviceTypeId).find(_DtmDeviceTypeID.str()) == std::wstring::npos) {
    ReportErrorToFrame(L"DTMdeviceID is not supported; Not possible to send device identificationInformation");
    return S_OK;
  }
  if (!IsFdtDeviceTypeSupported(com::BstrToWString(protocolId))) {
    DTM_LOG_INFO("IDtmInformation2::GetDeviceIdentificationInformation ProtocolD is not supported");
    ReportErrorToFrame(L"ProtocolD is not supported; Not possible to send device identificationInformation");
    return S_OK;
  }
  DTM_LOG_DEBUG("====================== CDeviceDtmBase::GetDeviceIdentificationInformation DtmState  ============"
                << static_cast<LONG>(_DtmState.load()));
  // The state is tested after the two identifiers, so an unsupported device or protocol is
  // reported to the frame in every state.
  if (!CheckDtmState(DtmOperation::GetDeviceIdentificationInformation, _DtmState)) return S_OK;
  // The handler sets the document; the empty text made above is freed first.
  SysFreeString(*identificationXml);
  *identificationXml = nullptr;
  // The handler takes the protocol before the device type, the reverse of this method's own order.
  // Both are BSTRs, so the compiler would not notice if they were swapped.
  HRESULT hr = HandleDeviceIdentificationInformation(protocolId, deviceTypeId, identificationXml);
  if (hr != 0) {
    DTM_LOG_ERROR("IDtmInformation2::GetDeviceIdentificationInformation HandleDeviceIdentificationInformation Failed");
  }
  return hr;
}

// Recognises the texts that C runtimes print for values that are not numbers: "1.#QNAN" and
// "1.#INF" by the '#', and "nan" or "-NaN" by the letters in either case. "12.5" gives false, and
// so does "inf", which has neither mark.
bool IsNotANumberText(std::wstring text) {
  if (text.find(L'#') != std::wstring::npos) return true;
  return ToLower(std::move(text)).find(L"nan") != std::wstring::npos;
}

// ---------------------------------------------------------------------------
// Frame, parent and GUI-label information
// ---------------------------------------------------------------------------

bool CDeviceDtmBase::IsDtmInspectorFrame() const {
  // The frame is recognised by a part of its schema path, without regard to case. HandleFrameInfo
  // uses this to be stricter with that frame.
  return ToLower(_XmlSchemaPath).find(L"dtminspector") != std::wstring::npos;
}

HRESULT CDeviceDtmBase::Environment2(BSTR systemTag, IFdtContainer* container, BSTR frameInfoXml,
                                     VARIANT_BOOL* result) {
  BlockEntryLog trace("IDtm2::Environment2");
  if (result == nullptr) return E_POINTER;
  *result = VARIANT_FALSE;
  if (container == nullptr) {
    DTM_LOG_DEBUG("Environment2 container is NULL pointer");
    return S_OK;
  }
  // The older entry point does the real set-up and its flag decides. The frame information is read
  // only after it has accepted the environment.
  Environment(systemTag, container, result);
  if (*result != VARIANT_TRUE) return S_OK;
  *result = HandleFrameInfo(frameInfoXml) == 1 ? VARIANT_FALSE : VARIANT_TRUE;
  return S_OK;
}

// Reads the four version numbers of a frame- or parent-information document.
template <class VersionInterface>
static void ReadVersions(VersionInterface* document, const char* prefix, SHORT& major, SHORT& minor, SHORT& build,
                         SHORT& release) {
  // Ties a getter to the member it fills and to the name used in the log. The getters are pointers
  // to members of the template's interface, so the frame and parent documents share this code by
  // having getters of the same names.
  struct Field {
    HRESULT (VersionInterface::*get)(SHORT*);
    SHORT* member;
    const char* name;
  };
  // Build comes before release here and in the parameter list. All four are SHORT references, so a
  // caller that swaps two of them still compiles.
  const Field fields[] = {{&VersionInterface::get_MajorVersion, &major, "get_MajorVersion"},
                          {&VersionInterface::get_MinorVersion, &minor, "get_MinorVersion"},
                          {&VersionInterface::get_BuildVersion, &build, "get_BuildVersion"},
                          {&VersionInterface::get_ReleaseVersion, &release, "get_ReleaseVersion"}};
  for (const Field& field : fields) {
    // The value starts at 0 for each field, so a getter that fails without writing leaves 0 and
    // not an earlier number. For the frame's release version, 0 makes DtmInformationFileName
    // choose "DtmInformation1_2.xml".
    SHORT value = 0;
    HRESULT hr = (document->*field.get)(&value);
    *field.member = value;
    if (hr != S_OK) DTM_LOG_ERROR(prefix << " " << field.name << " Failed hr = " << hr);
  }
}

// Returns 0 to accept the frame and 1 to refuse it; Environment2 turns the 1 into a false answer.
LONG CDeviceDtmBase::HandleFrameInfo(BSTR frameInfoXml) {
  BlockEntryLog trace("CDeviceDtmBase::HandleFrameInfo");
  DTM_LOG_INFO("CDeviceDtmBase::HandleFrameInfo XML :" << Narrow(com::BstrView(frameInfoXml)));
  com::ComPtr<IXmlObject> object;
  com::ComPtr<_FrameInformation> frame;
  HRESULT hr = ParseAs(*this, L"GenericVarnP.FrameInformation", frameInfoXml, object, frame);
  if (!object) {
    DTM_LOG_ERROR(" CDeviceDtmBase::HandleFrameInfo failed to create pxmlObject hr = " << hr);
    // An unreadable document is refused only for the frame that IsDtmInspectorFrame recognises.
    // Other frames are accepted, and the frame version members keep their present values.
    return IsDtmInspectorFrame() ? 1 : 0;
  }
  if (!frame) {
    DTM_LOG_ERROR(" CDeviceDtmBase::HandleFrameInfo pFrameInfo Null");
    return 1;
  }
  ReadVersions(frame.get(), "CDeviceDtmBase::HandleFrameInfo", _FrameMajorVersion, _FrameMinorVersion,
               _FrameBuildVersion, _FrameReleaseVersion);
  return 0;
}

HRESULT CDeviceDtmBase::SetSystemGuiLabel(BSTR systemGuiLabelXml, VARIANT_BOOL* result) {
  BlockEntryLog trace("IDtm2::SetSystemGuiLabel");
  if (result == nullptr) return E_POINTER;
  *result = VARIANT_FALSE;
  com::ComPtr<IXmlObject> object;
  com::ComPtr<_SystemGuiLabel> label;
  HRESULT hr = ParseAs(*this, L"GenericVarnP.SystemGuiLabel", systemGuiLabelXml, object, label);
  if (!object) {
    DTM_LOG_ERROR(" IDtm2::SetSystemGuiLabel failed to create pxmlObject hr = " << hr);
    return S_OK;
  }
  if (!label) {
    // The document class always offers the label interface; an object that
    // does not is refused like a document that cannot be read.
    DTM_LOG_ERROR(" IDtm2::SetSystemGuiLabel pSystemGuiLabel Null");
    return S_OK;
  }
  com::Bstr text;
  hr = label->get_GuiLabel(text.Out());
  // A label that cannot be read clears the earlier one, and the answer is still true: only a
  // document that cannot be loaded or lacks the interface is refused.
  _GuiLabel = hr == S_OK ? text.str() : std::wstring();
  if (hr != S_OK) DTM_LOG_ERROR("IDtm2::SetSystemGuiLabel get_GuiLabel Failed hr = " << hr);
  *result = VARIANT_TRUE;
  return S_OK;
}

// The ordinary connect response is handled first, and the parent's versions are read only if that
// ended with S_OK. Otherwise its code goes back to the caller unchanged.
HRESULT CDeviceDtmBase::OnConnectResponse2(BSTR invokeId, BSTR parentInformationXml, BSTR responseXml) {
  BlockEntryLog trace("IFdtCommunicationEvents2::OnConnectResponse2");
  HRESULT hr = OnConnectResponse(invokeId, responseXml);
  if (hr == S_OK) return HandleParentInformation(parentInformationXml);
  DTM_LOG_ERROR("CDeviceDtmBase::OnConnectResponse2  OnConnectResponse failed");
  return hr;
}

// Returns 0, which is S_OK, on every path, so a parent document that cannot be read is logged and
// does not turn a successful connect into a failure. The parent version members then keep their
// values.
LONG CDeviceDtmBase::HandleParentInformation(BSTR parentInformationXml) {
  BlockEntryLog trace("CDeviceDtmBase::HandleParentInformation");
  com::ComPtr<IXmlObject> object;
  com::ComPtr<_ParentInformation> parent;
  HRESULT hr = ParseAs(*this, L"GenericVarnP.ParentInformation", parentInformationXml, object, parent);
  if (!object) {
    DTM_LOG_ERROR(" CDeviceDtmBase::HandleParentInformation failed to create pxmlObject hr = " << hr);
    return 0;
  }
  if (!parent) {
    DTM_LOG_ERROR(" CDeviceDtmBase::HandleParentInformation pFrameInfo Null");
    return 0;
  }
  ReadVersions(parent.get(), "CDeviceDtmBase::HandleParentInformation", _ParentMajorVersion, _ParentMinorVersion,
               _ParentBuildVersion, _ParentReleaseVersion);
  return 0;
}

}  // namespace DtmLib
