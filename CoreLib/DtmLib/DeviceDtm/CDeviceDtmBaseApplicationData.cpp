// CDeviceDtmBase: the named application-data values that the other parts of
// the system read and set through IGenericDtm::GetApplicationData and
// SetApplicationData, and the base answers of the channel-data calls.
//
// Names are compared whole and with case, in the order of the tables; a name
// that no row serves leaves the caller's answer and value untouched.
#include <algorithm>
#include <cwctype>
#include <mutex>
#include <shared_mutex>

#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/OffLineDataSource.h"
#include "CoreLib/DtmLib/TransactionManager.h"
#include "interfaces/MethodOutcome.h"
#include "platform/win/clock.h"
#include "platform/win/registry.h"

namespace DtmLib {
namespace {

// Items of a download with why, one a line: the name, a tab, the reason.
std::wstring ItemNoteLines(const std::vector<std::pair<std::wstring, std::wstring>>& notes) {
  // The last line ends with a newline too, and an empty list gives the empty text. The lists are
  // walked by reference, so HandleGetApplicationData holds _UploadedItemsLock across the call.
  std::wstring lines;
  for (const auto& [name, reason] : notes) lines += name + L"\t" + reason + L"\n";
  return lines;
}

constexpr wchar_t kCachePrefix[] = L"CACHE::";
// Must stay equal to the length of kCachePrefix, since HandleSetApplicationData cuts the item name
// at this offset: "CACHE::LEVEL" gives "LEVEL".
constexpr std::size_t kCachePrefixLength = 7;
// Compared with lVal only after the names tested earlier, which keep 888 as an ordinary value:
// CHECK_BOX_STATUS with 888 records box 888.
constexpr LONG kExpireBlockCacheValue = 888;

// A leading decimal number as _wtoi reads it (blanks and a sign allowed,
// anything after the digits ignored, 0 when there is none).
LONG LeadingInteger(const std::wstring& text) {
  std::size_t i = 0;
  while (i < text.size() && std::iswspace(text[i])) ++i;
  bool negative = false;
  // One sign at most is consumed: "  -12abc" gives -12, while "+-5" finds no digit after the plus
  // and gives 0.
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  long long value = 0;
  // The bound ends the loop once the value reaches 0x7fffffff, so a long run of digits cannot
  // overflow the 64-bit accumulator.
  while (i < text.size() && text[i] >= L'0' && text[i] <= L'9' && value < 0x7fffffffLL) {
    value = value * 10 + (text[i++] - L'0');
  }
  return static_cast<LONG>(negative ? -value : value);
}

void SetBool(VARIANT* value, bool flag) {
  value->vt = VT_BOOL;
  // VARIANT_TRUE is -1, not 1; storing a C++ true directly would fail a caller's comparison with
  // VARIANT_TRUE.
  value->boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
}

void SetI4(VARIANT* value, LONG number) {
  value->vt = VT_I4;
  value->lVal = number;
}

// The new string passes to the caller with the variant. Like the other setters, this overwrites
// the variant without clearing it, so it must not own anything on entry.
void SetBstr(VARIANT* value, const std::wstring& text) {
  value->vt = VT_BSTR;
  value->bstrVal = com::AllocBstr(text);
}

// The value's text. Only a VT_BSTR holds a string pointer; any other type is
// converted (a number gives its digits), and a value without a text form gives
// the empty text, so a caller's wrong type is never read as a pointer.
std::wstring BstrText(const VARIANT* value) {
  if (value->vt == VT_BSTR) return com::BstrToWString(value->bstrVal);
  com::Variant text(*value);
  if (FAILED(text.ChangeType(VT_BSTR))) {
    DTM_LOG_ERROR("CDeviceDtmBase::HandleSetApplicationData value of type " << value->vt << " has no text form");
    return {};
  }
  return com::BstrToWString(text.raw().bstrVal);
}

}  // namespace

// The member changes only when a string value is read. A missing key, a missing value, another
// type or a text too long for the buffer leaves the previous answer in force.
bool CDeviceDtmBase::ReadSimulateIOInProgress() {
  HKEY key = nullptr;
  const std::wstring path = L"SOFTWARE\\" + _RegistrySubKey;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    wchar_t buffer[130] = {};
    // The registry call counts in bytes, so this is the size of the whole array and not its 130
    // characters.
    DWORD size = sizeof(buffer);
    DWORD type = REG_NONE;
    if (RegQueryValueExW(key, L"SimulateIOInProgress", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
      // Registry strings may be stored without a terminator. The zeroed buffer ends a shorter one,
      // and this line ends one that fills the buffer.
      buffer[129] = L'\0';
      _SimulateIOInProgress = LeadingInteger(buffer) == 1;
    }
    RegCloseKey(key);
  }
  return _SimulateIOInProgress;
}

// S_OK is returned for unknown names as well, so a caller has to set found beforehand and read it
// afterwards.
HRESULT CDeviceDtmBase::HandleGetApplicationData(const std::wstring& key, VARIANT* value, VARIANT_BOOL* found) {
  if (value == nullptr || found == nullptr) return E_POINTER;
  if (key == L"CHECK_BOX_STATUS") {
    // The value carries the question in and the answer out: the id must be taken before SetI4
    // overwrites it. With boxes 3 and 7 held, 7 gives 1 and 5 gives 0.
    const LONG id = value->lVal;
    const bool held = std::find(_CheckBoxStatus.begin(), _CheckBoxStatus.end(), id) != _CheckBoxStatus.end();
    SetI4(value, held ? 1 : 0);
    *found = VARIANT_TRUE;
  } else if (key == L"DTM_STATE_MACHINE") {
    SetI4(value, static_cast<LONG>(_DtmState));
    *found = VARIANT_TRUE;
  } else if (key == L"DATA_MODE") {
    SetBool(value, _ConnectionStatus == kConnectionConnected);
    *found = VARIANT_TRUE;
  } else if (key == L"DTM_LOGFILE_PATH") {
    if (_EnableLog) {
      SetBstr(value, _LogConfigPath);
      *found = VARIANT_TRUE;
    } else {
      *found = VARIANT_FALSE;
    }
  } else if (key == L"DTM_LOG_DIRECTORY_PATH") {
    SetBstr(value, GetLogDirectoryPath());
    *found = VARIANT_TRUE;
  } else if (key == L"DTM_LOG_LIFE") {
    // This answer is typed VT_INT, unlike the other numbers, which are VT_I4; a caller that tests
    // the type must expect it.
    value->vt = VT_INT;
    value->intVal = _LogLife;
    *found = VARIANT_TRUE;
  } else if (key == L"ACTIVE_ACTIVEX_COUNT") {
    SetI4(value, static_cast<LONG>(_ContainerMap.size()));
    *found = VARIANT_TRUE;
  } else if (key == L"PARAM_REG_PATH") {
    SetBstr(value, _RegistrySubKey);
    *found = VARIANT_TRUE;
  } else if (key == L"EnableLog") {
    SetBool(value, _EnableLog);
    *found = VARIANT_TRUE;
  } else if (key == L"SimulateIOInProgress") {
    // The registry is read again on each request, so a changed setting shows without a restart.
    SetBool(value, ReadSimulateIOInProgress());
    *found = VARIANT_TRUE;
  } else if (key == L"PARAM_PREPARE_TO_RELEASE_CALLED") {
    SetBool(value, _PrepareToReleaseCalled != 0);
    *found = VARIANT_TRUE;
  } else if (key == L"PARAM_GET_CONNECTION_STATUS") {
    // The status is filled in even when found is false, which here means not connected rather than
    // no value.
    SetI4(value, _ConnectionStatus);
    *found = _ConnectionStatus == kConnectionNotConnected ? VARIANT_FALSE : VARIANT_TRUE;
  } else if (key == kDeviceCheckPendingKey) {
    SetBool(value, _DeviceCheckPending);
    *found = VARIANT_TRUE;
  } else if (key == kDownloadItemsNotWrittenKey) {
    // One lock spans the text and the found flag, so both describe the same state of the list.
    std::lock_guard lock(_UploadedItemsLock);
    // A list that is present but empty is still found, with an empty text; the two lists below
    // count as not found when empty.
    if (_ItemsNotWritten) SetBstr(value, ItemNoteLines(*_ItemsNotWritten));
    *found = _ItemsNotWritten ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (key == kDownloadItemsLeftKey) {
    std::lock_guard lock(_UploadedItemsLock);
    if (!_ItemsLeft.empty()) SetBstr(value, ItemNoteLines(_ItemsLeft));
    *found = _ItemsLeft.empty() ? VARIANT_FALSE : VARIANT_TRUE;
  } else if (key == kTransferNotesKey) {
    std::lock_guard lock(_UploadedItemsLock);
    if (!_TransferNotes.empty()) SetBstr(value, ItemNoteLines(_TransferNotes));
    *found = _TransferNotes.empty() ? VARIANT_FALSE : VARIANT_TRUE;
  } else if (key.starts_with(kMethodOutcomeKeyPrefix)) {
    std::lock_guard lock(_MethodOutcomesLock);
    const auto kept = std::find_if(_MethodOutcomes.begin(), _MethodOutcomes.end(),
                                   [&key](const auto& outcome) { return outcome.first == key; });
    if (kept != _MethodOutcomes.end()) SetBstr(value, kept->second);
    *found = kept != _MethodOutcomes.end() ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (key == kLoadFailureKey) {
    if (!_LoadFailure.empty()) SetBstr(value, _LoadFailure);
    *found = _LoadFailure.empty() ? VARIANT_FALSE : VARIANT_TRUE;
  } else if (key.starts_with(kOffLineSettablePrefix)) {
    // Found tells only that the question was answered; whether the item named after the prefix can
    // be set is in the value itself.
    SetBool(value, IsOffLineSettable(key.substr(std::wstring_view(kOffLineSettablePrefix).size())));
    *found = VARIANT_TRUE;
  } else if (key == L"PARAM_GET_DTM_NAME") {
    SetBstr(value, _DtmName);
    *found = VARIANT_TRUE;
  } else if (key == L"DTM_WRITE_FROM_DTM") {
    value->vt = VT_BOOL;
    // Only the low 16 bits count, the part of the union a VT_BOOL fills: a stored 0x0001FFFF gives
    // -1, VARIANT_TRUE, and 0x00010000 gives 0.
    value->boolVal = static_cast<VARIANT_BOOL>(static_cast<SHORT>(_WriteFromDtm & 0xFFFF));
    *found = VARIANT_TRUE;
  }
  return S_OK;
}

// S_OK does not show that a name was served. The DTM_WRITE_FROM_DTM, expiry, handle and cache
// branches also leave result as the caller passed it.
HRESULT CDeviceDtmBase::HandleSetApplicationData(const std::wstring& key, VARIANT* value, VARIANT_BOOL* result) {
  if (value == nullptr || result == nullptr) return E_POINTER;
  if (key == L"DOWNLOAD_ITEM") {
    const std::wstring item = BstrText(value);
    // The list holds each item once, in order of first arrival; adding one again changes nothing.
    if (std::find(_DownloadItems.begin(), _DownloadItems.end(), item) == _DownloadItems.end()) {
      _DownloadItems.push_back(item);
    }
    *result = VARIANT_TRUE;
  } else if (key == L"INITIAL_DOWNLOAD_ITEM") {
    const std::wstring item = BstrText(value);
    // This name takes the item off the list that DOWNLOAD_ITEM fills; an item not on it is no
    // error.
    std::erase(_DownloadItems, item);
    *result = VARIANT_TRUE;
  } else if (key == L"INITIAL_CHECKED_BOX") {
    std::erase(_CheckBoxStatus, value->lVal);
    *result = VARIANT_TRUE;
  } else if (key == L"CHECK_BOX_STATUS") {
    if (std::find(_CheckBoxStatus.begin(), _CheckBoxStatus.end(), value->lVal) == _CheckBoxStatus.end()) {
      _CheckBoxStatus.push_back(value->lVal);
    }
    *result = VARIANT_TRUE;
  } else if (key == L"DTM_WRITE_FROM_DTM") {
    // Stores the full 32 bits whatever the variant's type; the read side narrows them again.
    _WriteFromDtm = value->lVal;
  } else if (key.starts_with(kMethodOutcomeKeyPrefix) && key.size() > std::wstring_view(kMethodOutcomeKeyPrefix).size()) {
    // A method's outcome so far, under the invoke id of its user interface: the latest kept last.
    if (value->vt != VT_BSTR) return E_INVALIDARG;
    std::lock_guard lock(_MethodOutcomesLock);
    // Removing the old entry before appending moves a repeated key to the back: a, b, c becomes b,
    // c, a when a is set, so b is the next to be dropped.
    std::erase_if(_MethodOutcomes, [&key](const auto& outcome) { return outcome.first == key; });
    _MethodOutcomes.emplace_back(key, BstrText(value));
    // Each call adds at most one entry, so dropping the front one is enough to keep the limit.
    if (_MethodOutcomes.size() > kKeptMethodOutcomes) _MethodOutcomes.erase(_MethodOutcomes.begin());
    *result = VARIANT_TRUE;
  } else if (value->lVal == kExpireBlockCacheValue) {
    // Any other name with the value 888 names a block whose cached values expire.
    if (_TransactionManager != nullptr) _TransactionManager->ExpireBlockItemsCache(key);
  } else if (key == L"ONLINE_UI_HANDLE") {
    // An empty variant keeps the handle already stored.
    if (value->vt != VT_EMPTY) _OnlineUiHandle = BstrText(value);
  } else if (key == L"OFFLINE_UI_HANDLE") {
    _OfflineUiHandle = BstrText(value);
  } else if (key == L"SET_CHECK_IS_DIRTY") {
    // Only the exact VARIANT_TRUE sets the flag; a boolVal of 1 clears it.
    _CheckIsDirty = value->boolVal == VARIANT_TRUE;
    *result = VARIANT_TRUE;
  } else if (key.starts_with(kCachePrefix)) {
    const std::wstring itemName = key.substr(kCachePrefixLength);
    // Any status other than connected sends the value to the offline store. The pointer is
    // borrowed; the object keeps ownership.
    DataSource* source =
        _ConnectionStatus == kConnectionConnected ? _OnlineDataSource.get() : _OffLineDataStore.get();
    if (source != nullptr) {
      source->UpdateCacheValue(itemName, platform::Clock::Now(), *value);
    } else {
      // The value is dropped here and the call still returns S_OK, so the log is the only trace.
      DTM_LOG_ERROR("CDeviceDtmBase::HandleSetApplicationData no data source for " << Narrow(key));
    }
  }
  return S_OK;
}

// The base class has no channel data to give; the output string is not written.
HRESULT CDeviceDtmBase::HandleGetChannelData(BSTR, BSTR, BSTR, BSTR*) { return E_FAIL; }

// Refusal is told through result and not through the return code, and a null result is accepted.
HRESULT CDeviceDtmBase::HandleSetChannelData(BSTR, BSTR, BSTR, BSTR, VARIANT_BOOL* result) {
  if (result != nullptr) *result = VARIANT_FALSE;
  return S_OK;
}

}  // namespace DtmLib
