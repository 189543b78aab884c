// The screens of the screen base tests, served by a page registry of their
// own (the configuration's class provider is this library's
// GetDtmRuntimeClass): two screens on the device screen base that record the
// items of every refresh read they start.
#include <string>
#include <vector>

#include "device/pages/CVarnDtmPropertyPage.h"
#include "device/pages/PageRegistry.h"

namespace {
std::vector<std::vector<std::wstring>>& Reads() {
  static std::vector<std::vector<std::wstring>> reads;
  return reads;
}
}  // namespace

// The item names of each refresh read the test screens started, in order.
extern "C" __attribute__((visibility("default"))) std::vector<std::vector<std::wstring>>* ScreenTestReads() {
  return &Reads();
}

namespace dtmvarn {

void Record(const DtmLib::ItemCollection& items) {
  std::vector<std::wstring> names;
  for (const DtmLib::Item& item : items) names.push_back(item.GetName());
  Reads().push_back(std::move(names));
}

class RevisionScreen : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(RevisionScreen)

 public:
  RevisionScreen() : CVarnDtmPropertyPage(9901) {}
  using CVarnDtmPropertyPage::AsyncReadItems;
  void AsyncReadItems(DtmLib::ItemCollection& items) override {
    Record(items);
    CVarnDtmPropertyPage::AsyncReadItems(items);
  }
};

class ModeScreen : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(ModeScreen)

 public:
  ModeScreen() : CVarnDtmPropertyPage(9902) {}
  using CVarnDtmPropertyPage::AsyncReadItems;
  void AsyncReadItems(DtmLib::ItemCollection& items) override {
    Record(items);
    CVarnDtmPropertyPage::AsyncReadItems(items);
  }
};

IMPLEMENT_DYNCREATE(RevisionScreen, CVarnDtmPropertyPage)
IMPLEMENT_DYNCREATE(ModeScreen, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(RevisionScreen, 9901)
DTMVARN_REGISTER_PAGE(ModeScreen, 9902)

}  // namespace dtmvarn
