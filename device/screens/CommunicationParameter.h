// CommunicationParameter: the screen of the three FF H1 communication
// parameters of the device's connection (link id, selector, VFD tag). They
// are no device parameters: the DTM object keeps them as its application
// data ("PARAM_LINK_ID", "PARAM_SELECTOR", "PARAM_VFD_TAG") in its persisted
// data set. So the screen reads them from the application data (at once when
// it opens, online or offline, and on every refresh - no FF request is
// sent) and Apply stores the edited values there after the frame granted
// write access to the data set (LockDataSet). A refused lock stores nothing,
// tells the frame and marks every edited field failed (0x8000002B).
//
// Stored values leave their controls not edited, so the framework's own
// write that follows finds nothing more of them: each item has one result.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class CommunicationParameter : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(CommunicationParameter)

 public:
  static constexpr UINT kTemplateId = 8317;
  // The status of each edited item when the frame refused write access.
  static constexpr DtmLib::StatusCode kLockRefusedStatus = static_cast<DtmLib::StatusCode>(0x8000002Bu);

  CommunicationParameter() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;
  using DtmLib::DtmUIBase::AsyncReadItems;
  void AsyncReadItems(DtmLib::ItemCollection& items) override;
  DtmLib::StatusCode WriteHotItems(DtmLib::ItemResultCollection& results) override;

  void SetApplicationData(const DtmLib::ItemValueCollection& values, DtmLib::ItemResultCollection& results);
  DtmLib::ItemValueResult GetApplicationData(const std::wstring& itemName);

 private:
  // Marks the controls of `itemName` edited or not.
  void SetHot(const std::wstring& itemName, bool hot);
};

}  // namespace dtmvarn
