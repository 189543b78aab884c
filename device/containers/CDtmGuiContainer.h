// CDtmGuiContainer: the screen container ("DTMVarn.DtmGuiContainer"), which
// shows one property sheet of screens, and CDtmMethod: the method container
// ("DTMVarn.DtmMethod"), which shows one method wizard. Both are the
// container template for their own class; which functions each serves is set
// by the configuration's progId.
//
// Home thread: the frame's user-interface thread.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmGuiImpl.h"
#include "device/containers/ContainerIds.h"

namespace dtmvarn {

class CDtmGuiContainer : public DtmLib::DtmGuiImpl<CDtmGuiContainer, &CLSID_DtmGuiContainer> {
 public:
  static constexpr UINT kDialogTemplateId = 2004;
  static constexpr const char* kContainerClassName = "CDtmGuiContainer";

  static HRESULT UpdateRegistry(BOOL registerClass);
  // "SensorMismatchgroupPostProcessor" of the device library.
  void RegisterPostProcessors() override;
};

class CDtmMethod : public DtmLib::DtmGuiImpl<CDtmMethod, &CLSID_DtmMethod> {
 public:
  static constexpr UINT kDialogTemplateId = 7015;
  static constexpr const char* kContainerClassName = "CDtmMethod";
  // The frame control of the method container's template.
  static constexpr UINT kFrameControlId = 6201;

  static HRESULT UpdateRegistry(BOOL registerClass);

 protected:
  // Moving the window refreshes the page; a command of the frame control
  // (notification 0) is swallowed; there is no cursor handling.
  bool ClassMessageMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

}  // namespace dtmvarn
