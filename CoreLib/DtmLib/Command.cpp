#include "CoreLib/DtmLib/Command.h"

#include "CoreLib/DtmLib/Utilities.h"

namespace DtmLib {

DTM_IMPLEMENT_DYNAMIC(Command, DynamicObject);

Command::Command() : invokeId_(CreateGuidString()), invokeIdBstr_(invokeId_) {}

Command::~Command() = default;

}  // namespace DtmLib
