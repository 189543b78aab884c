#include "CoreLib/DtmLib/Command.h"

#include <algorithm>

#include "CoreLib/DtmLib/Utilities.h"

namespace DtmLib {

DTM_IMPLEMENT_DYNAMIC(Command, DynamicObject);

Command::Command() : invokeId_(CreateGuidString()), invokeIdBstr_(invokeId_) {}

Command::~Command() = default;

void Command::RenewInvokeId() {
  RenewGuidString(invokeId_);
  // The id's BSTR is this command's own (GetInvokeId hands out copies): a new
  // id of the same length is written into it.
  if (!invokeIdBstr_.is_null() && invokeIdBstr_.length() == invokeId_.size()) {
    std::copy(invokeId_.begin(), invokeId_.end(), invokeIdBstr_.get());
  } else {
    invokeIdBstr_ = com::Bstr(invokeId_);
  }
}

}  // namespace DtmLib
