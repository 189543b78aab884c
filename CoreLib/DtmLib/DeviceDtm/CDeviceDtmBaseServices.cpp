// CDeviceDtmBase: the services the lifecycle and persistence rely on -
// document objects by ProgID, the localised strings, the DTM information
// (supported protocols and languages), the schema collection, frame reports
// and the user-interface and method-host bookkeeping needed at release.
#include <algorithm>
#include <cwctype>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "platform/com/classreg.h"
#include "platform/com/git.h"
#include "platform/win/paths.h"
#include "xmldocs/generic/DeviceType.h"

namespace DtmLib {
namespace {

std::wstring ToUpper(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

std::wstring ToLower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Document objects
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::Parse(BSTR progId, BSTR xml, IXmlObject** object) {
  // Any registered class is created by its ProgID, in any letter case; the
  // platform loads servers only from the program folder.
  return _DocumentServices.Parse(_GenericDtm.get(), progId, xml, object);
}

// ---------------------------------------------------------------------------
// Schema collection
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::CreateSchemaCache(IUnknown** cache) { return DocumentServices::CreateSchemaCache(cache); }

void CDeviceDtmBase::InitializeSchemaCache(const std::wstring& schemaFolder) {
  _DocumentServices.InitializeSchemaCache(schemaFolder);
}

// ---------------------------------------------------------------------------
// DTM information: supported protocols and languages
// ---------------------------------------------------------------------------

void CDeviceDtmBase::InitializeDtmInformation() {
  _InformationMap.clear();
  _InformationNames.clear();
  const wchar_t* file = _FrameReleaseVersion == 0 ? L"DtmInformation1_2.xml" : L"DtmInformation.xml";
  com::Bstr text;
  if (!GetFileContent(file, text.Out()) || text.length() == 0) {
    DTM_LOG_ERROR("CDeviceDtmBase::InitializeDtmInformation could not read " << Narrow(file));
    return;
  }
  com::ComPtr<IXmlObject> object;
  HRESULT hr = Parse(com::Bstr(L"GenericVarnP.DeviceType").get(), text.get(), object.Out());
  com::ComPtr<_DeviceType> deviceType;
  if (SUCCEEDED(hr) && object) object->QueryInterface(uuidof<_DeviceType>(), deviceType.OutVoid());
  if (!deviceType) {
    DTM_LOG_ERROR("CDeviceDtmBase::InitializeDtmInformation failed to create pxmlObject hr = " << hr);
    return;
  }
  SAFEARRAY* raw = nullptr;
  if (SUCCEEDED(deviceType->get_Language(&raw))) {
    com::SafeArray languages(raw);
    std::vector<std::wstring> texts;
    SafeArrayToUpperStringVector(languages.get(), texts);
    for (const std::wstring& language : texts) _InformationMap.push_back(std::wcstol(language.c_str(), nullptr, 10));
  }
  raw = nullptr;
  if (SUCCEEDED(deviceType->get_BusCategory(&raw))) {
    com::SafeArray categories(raw);
    SafeArrayToUpperStringVector(categories.get(), _InformationNames);
  }
  _SupportedLanguageIds = _InformationMap;
  _SupportedProtocolIds = _InformationNames;
}

void CDeviceDtmBase::LoadDtmInformation() {}

void CDeviceDtmBase::UpdateFDTVersion() {}

void CDeviceDtmBase::UpdateDtmDeviceTypeID(const std::wstring& deviceTypeId, const std::wstring& version) {
  _DeviceIdTexts[0] = com::Bstr(deviceTypeId);
  _DeviceIdTexts[1] = com::Bstr(version);
}

bool CDeviceDtmBase::IsValidLanguageID(LONG languageId) {
  return std::find(_SupportedLanguageIds.begin(), _SupportedLanguageIds.end(), languageId) !=
         _SupportedLanguageIds.end();
}

bool CDeviceDtmBase::IsFdtDeviceTypeSupported(const std::wstring& protocolId) {
  const std::wstring wanted = ToUpper(protocolId);
  return std::any_of(_SupportedProtocolIds.begin(), _SupportedProtocolIds.end(),
                     [&](const std::wstring& id) { return ToUpper(id) == wanted; });
}

bool CDeviceDtmBase::IsDtmInspectorFrame() const {
  return ToLower(_XmlSchemaPath).find(L"dtminspector") != std::wstring::npos;
}

// ---------------------------------------------------------------------------
// Localised strings
// ---------------------------------------------------------------------------

bool CDeviceDtmBase::LoadLocalizationStrings(LONG languageId) {
  std::lock_guard<std::mutex> lock(_LocalizationLock);
  _StringCache.clear();
  _DomLocalization = xml::Document();
  _LocalizationLoaded = false;
  const std::wstring path =
      _AppDataPath.str() + L"Languages\\" + std::to_wstring(languageId) + L"\\string.xml";
  if (!_DomLocalization.load(platform::NativePath(path))) {
    DTM_LOG_ERROR("CDeviceDtmBase::LoadLocalizationStrings failed to load xml, path = " << Narrow(path));
    return false;
  }
  _LocalizationLoaded = true;
  return true;
}

void CDeviceDtmBase::ReleaseLocalization() {
  std::lock_guard<std::mutex> lock(_LocalizationLock);
  _StringCache.clear();
  _DomLocalization = xml::Document();
  _LocalizationLoaded = false;
}

HRESULT CDeviceDtmBase::GetString(BSTR key, BSTR* text) {
  if (text == nullptr) return E_POINTER;
  const std::wstring name = com::BstrToWString(key);
  if (name.empty()) {
    DTM_LOG_WARN("CDeviceDtmBase::GetString inputString is either NULL of empty");
    *text = com::AllocBstr(L"");
    return S_OK;
  }
  std::lock_guard<std::mutex> lock(_LocalizationLock);
  auto cached = _StringCache.find(name);
  if (cached != _StringCache.end()) {
    *text = com::AllocBstr(cached->second);
    return S_OK;
  }
  if (_LocalizationLoaded && name.find(L'"') == std::wstring::npos) {
    HRESULT hr = S_OK;
    xml::Node node =
        _DomLocalization.selectSingleNode(L"/configuration/stringSection/string[@name=\"" + name + L"\"]", &hr);
    if (node) {
      std::wstring value = node.text();
      for (std::size_t at = value.find(L"\\n"); at != std::wstring::npos; at = value.find(L"\\n", at + 1)) {
        value.replace(at, 2, L"\n");
      }
      _StringCache[name] = value;
      *text = com::AllocBstr(value);
      return S_OK;
    }
    if (SUCCEEDED(hr)) DTM_LOG_WARN("CDeviceDtmBase::GetString entry _DomLocalization Null");
  }
  DTM_LOG_WARN("GetString entry " << Narrow(name) << " not found in localization file");
  _StringCache[name] = name;
  *text = com::AllocBstr(name);
  return S_OK;
}

std::wstring CDeviceDtmBase::GetLocalizedString(const std::wstring& key) {
  com::Bstr text;
  if (FAILED(GetString(com::Bstr(key).get(), text.Out())) || text.is_null()) {
    DTM_LOG_WARN("GetString failed in CDeviceDtmBase::GetLocalizedString");
    return key;
  }
  return text.str();
}

// ---------------------------------------------------------------------------
// Base answers of the protocol layer's operations
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::HandleInitializeChannel(ChannelInitializeType) { return 1; }

LONG CDeviceDtmBase::HandlePrepareToRelease() { return 0; }

LONG CDeviceDtmBase::GetProtocolErrorDescription(LONG, BSTR*) { return 1; }

LONG CDeviceDtmBase::AddHelpDocument(std::wstring&) { return 0; }

}  // namespace DtmLib
