// Termination of a data control: what it holds of the DTM object and of its
// container goes with it, even while someone still holds the control.
#include "tests/controls/entry/entry_fixture.h"

namespace entry_test {
namespace {

TEST_F(EntryTest, TerminationLetsGoOfTheDtmObjectAndTheContainer) {
  PageHost page;
  auto box = MakeTextBox(RECT{10, 10, 210, 35}, false);
  ASSERT_TRUE(page.Bind(static_cast<IDtmControl*>(box.get()), ItemNode(L"damping").get()));
  const ULONG dtmRefs = page.dtm->RefCount();
  const ULONG containerRefs = page.container->RefCount();
  com::ComPtr<IDtmContainerControl> held;
  ASSERT_EQ(box->get_DtmContainer(held.Out()), S_OK);
  EXPECT_EQ(held.get(), static_cast<IDtmContainerControl*>(page.container.get()));
  held.Reset();
  // The control holds both before it ends.
  EXPECT_GT(dtmRefs, 1u);
  EXPECT_GT(containerRefs, 1u);

  box->Stop();
  // The test's reference alone is left of each; the control is still alive.
  EXPECT_EQ(page.dtm->RefCount(), 1u);
  EXPECT_EQ(page.container->RefCount(), 1u);
  ASSERT_EQ(box->get_DtmContainer(held.Out()), S_OK);
  EXPECT_EQ(held.get(), nullptr);
}

}  // namespace
}  // namespace entry_test
