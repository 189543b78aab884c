// About: the DTM's information screen - its name and version texts and a
// picture (bitmap 7003). Activating it also asks the frame for write access
// to this instance's data set (LockDataSet); a refusal is reported to the
// frame once per activation and the screen still shows. It binds no item and
// starts no refresh; it never unlocks (the DTM object's data-set handling
// does).
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmPropertyPage.h"

namespace dtmvarn {

inline constexpr wchar_t kWriteAccessDeniedMessage[] =
    L"Frame application denied write access. Data exchange impossible!!!";

class About : public DtmLib::DtmPropertyPage {
  DECLARE_DYNCREATE(About)

 public:
  static constexpr UINT kTemplateId = 8146;

  About() : DtmLib::DtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
};

}  // namespace dtmvarn
