// DisplayTextPage (9677): the page class behind the custom tag and custom
// units pages of the display configuration: a text box (2109) bound to the
// entry's item, named by a wizard variable; the framework never writes it as
// an edited value. Label 2111 shows the page's message.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include <string>

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class DisplayTextPage : public CVarnPDtmMethodPage {
  DECLARE_DYNAMIC(DisplayTextPage)

 public:
  static constexpr UINT kTemplateId = 9677;
  static constexpr int kEntryBox = 2109;
  static constexpr int kMessageLabel = 2111;

  DisplayTextPage() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  DtmLib::StatusCode WriteHotItems(DtmLib::ItemResultCollection& results) override;

 protected:
  // The wizard variable holding the name of the item the box edits.
  virtual const wchar_t* ItemVariable() const = 0;
  // The item the box edits (the value of that variable).
  std::wstring EntryItem();
};

}  // namespace dtmvarn
