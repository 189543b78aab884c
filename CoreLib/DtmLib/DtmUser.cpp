/*
 * Copies the logged-in user's details out of a COM document into plain members and compares the
 * stored level with a name. The constructor does the reading through two helpers that turn a
 * failed getter call into com::ComError. IsUserLevel then works on the stored text alone.
 */
#include "CoreLib/DtmLib/DtmUser.h"

#include <cwctype>

#include "CoreLib/DtmLib/Log.h"
#include "platform/com/bstr.h"
#include "xmldocs/generic/UserInformation.h"

namespace DtmLib {
namespace {

std::wstring ReadText(_UserInformation* info, HRESULT (_UserInformation::*getter)(BSTR*)) {
  com::Bstr value;
  com::ThrowIfFailed((info->*getter)(value.Out()));
  return value.str();  // a null text reads as empty
}

bool ReadFlag(_UserInformation* info, HRESULT (_UserInformation::*getter)(VARIANT_BOOL*)) {
  VARIANT_BOOL value = VARIANT_FALSE;
  com::ThrowIfFailed((info->*getter)(&value));
  // Only VARIANT_TRUE, which is -1, counts as set; a getter that hands back 1 reads as false.
  return value == VARIANT_TRUE;
}

}  // namespace

DtmUser::DtmUser(IXmlObject* document) {
  com::ComPtr<_UserInformation> info;
  HRESULT hr = document ? document->QueryInterface(uuidof<_UserInformation>(), info.OutVoid()) : E_NOINTERFACE;
  // A query that succeeds but yields a null pointer is treated like a missing interface, so info
  // is never null in the reads below.
  if (hr == E_NOINTERFACE || (SUCCEEDED(hr) && !info)) {
    DTM_LOG_ERROR("DtmUser::DtmUser : _UserInformationPtr query interface failed!");
    return;
  }
  com::ThrowIfFailed(hr);
  ProjectName = ReadText(info.get(), &_UserInformation::get_ProjectName);
  UserName = ReadText(info.get(), &_UserInformation::get_UserName);
  UserLevel = ReadText(info.get(), &_UserInformation::get_UserLevel);
  LoginLocation = ReadText(info.get(), &_UserInformation::get_LoginLocation);
  SessionDescription = ReadText(info.get(), &_UserInformation::get_SessionDescription);
  Administrator = ReadFlag(info.get(), &_UserInformation::get_Administrator);
  OEMService = ReadFlag(info.get(), &_UserInformation::get_OEMService);
}

bool DtmUser::IsUserLevel(const std::wstring& level) const {
  // A compare of at most n characters: a shorter name differs at its end.
  const std::size_t n = UserLevel.size();
  for (std::size_t i = 0; i < n; ++i) {
    // With UserLevel "Expert", the name "Exp" fails here at i = 3, while "expert2" passes because
    // its seventh character is not looked at.
    if (i >= level.size()) return false;
    if (std::towlower(static_cast<wint_t>(UserLevel[i])) != std::towlower(static_cast<wint_t>(level[i]))) return false;
  }
  return true;
}

}  // namespace DtmLib
