// What the frame says about the logged-in user, read once from its
// user-information document (IDtm::Config) and only read afterwards.
#pragma once

#include <string>

#include "interfaces/XmlObject.h"

namespace DtmLib {

class DtmUser {
 public:
  // An empty user: empty texts, false flags.
  DtmUser() = default;
  // Reads the document's _UserInformation properties. A null document or one
  // without that interface gives an empty user (logged); a failing property
  // read, or any other failure of the query, raises com::ComError.
  explicit DtmUser(IXmlObject* document);
  virtual ~DtmUser() = default;

  // True when the first n characters of `level` equal UserLevel ignoring
  // case, n being UserLevel's length: the stored level only has to be a
  // prefix of the name asked for, and an empty level matches every name.
  bool IsUserLevel(const std::wstring& level) const;

  std::wstring ProjectName;
  std::wstring UserName;
  std::wstring UserLevel;
  std::wstring LoginLocation;
  std::wstring SessionDescription;
  bool Administrator = false;
  bool OEMService = false;
};

}  // namespace DtmLib
