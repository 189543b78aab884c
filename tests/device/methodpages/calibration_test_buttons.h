// The wizard buttons the calibration method tests press, in their own
// namespace (the tests' programs are also built in unity batches, where a
// button name of another test file would otherwise be ambiguous).
#pragma once

#include "CoreLib/DtmLib/Gui/DtmMethodPage.h"

namespace varn_method_test::calibration_test {

inline constexpr int kNext = DtmLib::DtmMethodPage::kOkButtonId;
inline constexpr int kCancel = DtmLib::DtmMethodPage::kCancelButtonId;

}  // namespace varn_method_test::calibration_test
