// The acceptance rule of frame requests and the save request's outcomes.
#include <gtest/gtest.h>

#include "CoreLib/FieldbusLib/FrameServices.h"
#include "tests/support/DtmLogCapture.h"
#include "tests/support/FakeFdtContainer.h"

namespace {

using FieldbusLib::FrameServices::IsAccepted;
using FieldbusLib::FrameServices::RequestSave;

TEST(FrameServicesTest, RequestIsAcceptedOnlyWithANonNegativeResultAndTheFlag) {
  struct Case {
    // S_FALSE is 1, still a success code, so its row is accepted; E_FAIL is negative and is
    // refused even with the flag set.
    HRESULT hr;
    // The row with flag 1 is accepted although VARIANT_TRUE is -1, so an equality test against
    // VARIANT_TRUE would break it.
    VARIANT_BOOL flag;
    bool accepted;
  } cases[] = {{S_OK, VARIANT_TRUE, true},   {S_FALSE, VARIANT_TRUE, true}, {S_OK, VARIANT_FALSE, false},
               {E_FAIL, VARIANT_TRUE, false}, {S_OK, 1, true},               {E_FAIL, VARIANT_FALSE, false}};
  for (const auto& c : cases) EXPECT_EQ(IsAccepted(c.hr, c.flag), c.accepted) << c.hr << " " << c.flag;
}

TEST(FrameServicesTest, SaveRequestOutcomesAreLoggedNotRaised) {
  DtmLogCapture log;
  auto container = com::MakeObject<FakeFdtContainer>();
  com::Bstr tag(L"DTM-1");
  container->SetSaveAnswer(S_OK, VARIANT_TRUE);
  EXPECT_TRUE(RequestSave(container.get(), tag.get(), "FieldbusDeviceDtmBase::SetParameters"));
  container->SetSaveAnswer(S_OK, VARIANT_FALSE);
  EXPECT_FALSE(RequestSave(container.get(), tag.get(), "FieldbusDeviceDtmBase::SetParameters"));
  // The flag stays true here, so only the failed HRESULT can turn the result to false.
  container->SetSaveAnswer(E_FAIL, VARIANT_TRUE);
  EXPECT_FALSE(RequestSave(container.get(), tag.get(), "FieldbusDeviceDtmBase::SetParameters"));
  EXPECT_FALSE(RequestSave(nullptr, tag.get(), "FieldbusDeviceDtmBase::SetParameters"));
  // Four calls were made, but the one with a null container has no object to reach, which leaves
  // three.
  EXPECT_EQ(container->CountOf(L"SaveRequest"), 3u);
  // Three calls returned false, yet only two lines with this text are expected.
  EXPECT_EQ(log.At("ERROR", "FieldbusDeviceDtmBase::SetParameters SaveRequest failed hr = ").size(), 2u);
}

}  // namespace
