// CDeviceDtmBase: the texts the DTM shows - the localised strings of the
// current language file and the texts of item values (enumeration labels,
// formatted floating-point values).
//
// The language file "<data folder>Languages\<id>\string.xml" holds
//   <configuration><stringSection><string name="KEY">text</string>...
// A key the file lacks answers itself, so a missing text shows its key and
// never fails the caller; every answer of the BSTR lookup is cached until the
// next load. The file's strings are indexed by name once when it is loaded
// (the first of same-named entries wins), so a lookup never searches the file;
// the instances of a process share the index of a file whose content is the
// same.
//
// Threads: loads run on the frame's thread; lookups also come from the
// transaction worker (messages built in completions). One lock guards the
// index and the cache.
#include <cwctype>
#include <exception>
#include <optional>
#include <unordered_map>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/EnumerationDefinition.h"
#include "CoreLib/DtmLib/Configuration/SharedConfigurations.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/SetOfModes.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "platform/text/checked_format.h"
#include "platform/win/paths.h"

namespace DtmLib {
namespace {

// The file's two characters backslash and "n" stand for a line feed.
std::wstring ExpandLineBreaks(std::wstring text) {
  for (std::size_t at = text.find(L"\\n"); at != std::wstring::npos; at = text.find(L"\\n", at + 1)) {
    text.replace(at, 2, L"\n");
  }
  return text;
}

// A key holding a double quote is never looked up (it answers itself, as it
// always has): such keys come from nowhere in the data files.
bool IsQueryableKey(const std::wstring& key) { return key.find(L'"') == std::wstring::npos; }

// The language file's entries: every named string of a stringSection of the
// root element, the first of same-named entries, its text with line breaks.
CDeviceDtmBase::LocalizationStrings IndexLocalizationStrings(const xml::Document& document) {
  CDeviceDtmBase::LocalizationStrings strings;
  for (const xml::Node& entry : document.selectNodes(L"/configuration/stringSection/string[@name]")) {
    std::optional<std::wstring> name = entry.getAttribute(L"name");
    if (!name || strings.count(*name) != 0) continue;
    strings.emplace(std::move(*name), ExpandLineBreaks(entry.text()));
  }
  return strings;
}

}  // namespace

// ---------------------------------------------------------------------------
// The language file
// ---------------------------------------------------------------------------

bool CDeviceDtmBase::LoadLocalizationStrings(LONG languageId) {
  BlockEntryLog trace("CDeviceDtmBase::LoadLocalizationStrings");
  const std::wstring path = _AppDataPath.str() + L"Languages\\" + std::to_wstring(languageId) + L"\\string.xml";
  // The instances of the process share the index of one language file.
  auto strings = SharedConfigurations::GetValue<LocalizationStrings>(
      "LanguageStrings", path, [&]() -> std::shared_ptr<const LocalizationStrings> {
        xml::Document document;
        if (!document.load(platform::NativePath(path))) return nullptr;
        return std::make_shared<const LocalizationStrings>(IndexLocalizationStrings(document));
      });
  std::lock_guard<std::mutex> lock(_LocalizationLock);
  _LocalizationCache.clear();
  _LocalizationStrings = std::move(strings);
  _DomLocalizationCreated = true;
  if (!_LocalizationStrings) {
    // Every key answers itself until a load succeeds.
    _LocalizationStrings = std::make_shared<const LocalizationStrings>();
    DTM_LOG_ERROR("CDeviceDtmBase::LoadLocalizationStrings failed to load xml, path = " << Narrow(path));
    return false;
  }
  return true;
}

void CDeviceDtmBase::ReleaseLocalization() {
  std::lock_guard<std::mutex> lock(_LocalizationLock);
  _LocalizationCache.clear();
  _LocalizationStrings.reset();
  _DomLocalizationCreated = false;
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
  auto cached = _LocalizationCache.find(name);
  if (cached != _LocalizationCache.end()) {
    *text = com::AllocBstr(cached->second);
    return S_OK;
  }
  if (_DomLocalizationCreated && _LocalizationStrings && IsQueryableKey(name)) {
    auto found = _LocalizationStrings->find(name);
    if (found != _LocalizationStrings->end()) {
      *text = com::AllocBstr(found->second);
      _LocalizationCache.emplace(name, found->second);
      return S_OK;
    }
    DTM_LOG_WARN("CDeviceDtmBase::GetString entry _DomLocalization Null");
  }
  DTM_LOG_WARN("GetString entry " << Narrow(name) << " not found in localization file");
  _LocalizationCache.emplace(name, name);
  *text = com::AllocBstr(name);
  return S_OK;
}

std::wstring CDeviceDtmBase::GetString(const std::wstring& key) {
  std::lock_guard<std::mutex> lock(_LocalizationLock);
  auto cached = _LocalizationCache.find(key);
  if (cached != _LocalizationCache.end()) return cached->second;
  if (!_DomLocalizationCreated || !_LocalizationStrings || !IsQueryableKey(key)) return key;
  auto found = _LocalizationStrings->find(key);
  if (found != _LocalizationStrings->end()) {
    _LocalizationCache.emplace(key, found->second);
    return found->second;
  }
  DTM_LOG_WARN("CDeviceDtmBase::GetString entry _DomLocalization Null");
  return key;
}

std::wstring CDeviceDtmBase::GetLocalizedString(const std::wstring& key) {
  com::Bstr text;
  if (FAILED(GetString(com::Bstr(key).get(), text.Out())) || text.is_null()) {
    DTM_LOG_WARN("GetString failed in CDeviceDtmBase::GetLocalizedString");
    return key;
  }
  return text.str();
}

std::wstring CDeviceDtmBase::GetUnitItemName(const std::wstring& itemName) {
  DataItemDefinition* definition = _ConfigurationHelper.GetDataItemDefinition(itemName);
  return definition != nullptr ? definition->GetUnitItem() : std::wstring();
}

HRESULT CDeviceDtmBase::IsLanguageSupported(LONG languageId, VARIANT_BOOL* result) {
  if (result == nullptr) return E_POINTER;
  *result = IsValidLanguageID(languageId) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Item value texts
// ---------------------------------------------------------------------------

std::wstring CDeviceDtmBase::ReadItemValueText(const std::wstring& itemName, FeatureTable& features,
                                                StatusCode& status, bool applyDataType) {
  BlockEntryLog trace("CDeviceDtmBase::GetItemValue 2 arguments");
  ItemValueResult result;
  status = ReadItem(Item(itemName), result);
  if (status < 0) return {};
  DataItemDefinition* definition = _ConfigurationHelper.GetDataItemDefinition(itemName);
  // A value that reached the cache without a definition is shown as read.
  if (definition == nullptr) return result.GetStringValue();
  if (applyDataType && definition->GetDataType() == DataItemType_Bit) return result.GetStringValue();
  std::wstring text = result.GetStringValue();
  if (!definition->GetEnumerationName().empty()) {
    text = GetEnumerationString(definition->GetEnumerationName(), text, features);
  }
  if (!applyDataType || definition->GetDataType() != DataItemType_Float) return text;
  if (IsNotANumberText(text)) return L"NaN";
  std::wstring format = GetLocalizedString(definition->GetFormatString());
  if (format.empty()) format = GetLocalizedString(L"DEFAULT_DISPLAY_FORMAT");
  // The format comes from the configuration or the language file: only one
  // real-number conversion is filled, anything else is shown as written.
  return platform::text::CheckedFormat(format, {static_cast<double>(result.GetFloatValue())});
}

std::wstring CDeviceDtmBase::GetItemValue(const std::wstring& itemName, FeatureTable& features, StatusCode& status) {
  return ReadItemValueText(itemName, features, status, true);
}

std::wstring CDeviceDtmBase::GetItemValueText(const std::wstring& itemName, FeatureTable& features,
                                              StatusCode& status) {
  return ReadItemValueText(itemName, features, status, false);
}

std::wstring CDeviceDtmBase::GetEnumerationString(const std::wstring& enumerationName, const std::wstring& value,
                                                  FeatureTable& features) {
  EnumerationDefinition* enumeration = _ConfigurationHelper.GetEnumerationDefinition(enumerationName);
  if (enumeration == nullptr) return value + L"[Undefined]";
  XmlNode node = enumeration->GetXmlNode();
  if (node.isNull()) {
    DTM_LOG_ERROR(" DtmUIBase::SetEnumDefinition : enumXML is Null");
    return {};
  }
  std::vector<ModeEntry> modes;  // the entries that apply, their labels' keys
  for (const XmlNode& entry : node.childNodes()) {
    if (entry.attributes().empty()) continue;
    const std::wstring condition = TrimString(entry.getAttribute(L"includeIf").value_or(L""));
    const std::wstring label = entry.getAttribute(L"label").value_or(L"");
    const std::wstring code = entry.getAttribute(L"code").value_or(L"");
    if (!condition.empty()) {
      auto known = features.find(condition);
      bool present = false;
      if (known != features.end()) {
        present = known->second;
      } else {
        FeatureDefinition* feature = _ConfigurationHelper.GetFeatureDefinition(condition);
        if (feature == nullptr) {
          DTM_LOG_ERROR("CDeviceDtmBase::GetDocumentation : featureDef is NULL for item = " << Narrow(condition));
          continue;
        }
        com::Bstr appPath;
        if (!_GenericDtm || FAILED(_GenericDtm->GetApplicationPath(appPath.Out()))) {
          DTM_LOG_ERROR("CDeviceDtmBase::SetDocumentVariables : Getting AppPath Failed ");
          continue;
        }
        auto predicate = reinterpret_cast<FeatureFunction>(GetCallbackFunction(appPath.str(), feature->GetModule()));
        if (predicate == nullptr) {
          DTM_LOG_ERROR("CDeviceDtmBase::GetDocumentation: featureCheck Function not found ");
          continue;
        }
        ReadRefreshRelationItems(feature);
        present = predicate(static_cast<IReadWrite*>(this), feature) != 0;
        features[condition] = present;
      }
      if (!present) continue;
    }
    if (value == code) return GetLocalizedString(label);
    modes.push_back({code, label});
  }
  // A set of block modes the list does not name: the names of its modes.
  if (IsSetOfModesEnumeration(enumerationName)) {
    for (ModeEntry& mode : modes) mode.label = GetLocalizedString(mode.label);
    if (std::optional<std::wstring> text = SetOfModesText(value, modes)) return *text;
  }
  return value + L"[Undefined]";
}

}  // namespace DtmLib
