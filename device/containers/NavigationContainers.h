// CNavigationContainer ("DTMVarn.NavigationContainer") and
// CNavigationContainerOne ("DTMVarn.NavigationContainerOne"): the two
// user-interface containers with the navigation tree at the left of the
// shown screen. Both are the navigation container template for their own
// class; they differ in their dialog template (2022 and 7012, each holding
// the navigation control as control 1203) and in the post-processor the
// second one registers.
//
// Home thread: the frame's user-interface thread.
#pragma once

#include "CoreLib/DtmLib/Gui/NavigationContainerImpl.h"
#include "device/containers/ContainerIds.h"

namespace dtmvarn {

// {6A0F2C43-8D14-4E5B-A7C2-3B9E41D07F15}
inline constexpr CLSID CLSID_NavigationContainer{0x6a0f2c43, 0x8d14, 0x4e5b, {0xa7, 0xc2, 0x3b, 0x9e, 0x41, 0xd0, 0x7f, 0x15}};
// {6A0F2C44-8D14-4E5B-A7C2-3B9E41D07F15}
inline constexpr CLSID CLSID_NavigationContainerOne{0x6a0f2c44, 0x8d14, 0x4e5b, {0xa7, 0xc2, 0x3b, 0x9e, 0x41, 0xd0, 0x7f, 0x15}};

inline constexpr ContainerRegistration kNavigationContainerRegistration{
    &CLSID_NavigationContainer, L"DTMVarn.NavigationContainer", L"DTMVarn.NavigationContainer.1",
    L"NavigationContainer Class", 7008, 2022, 7007};
inline constexpr ContainerRegistration kNavigationContainerOneRegistration{
    &CLSID_NavigationContainerOne, L"DTMVarn.NavigationContainerOne", L"DTMVarn.NavigationContainerOne.1",
    L"NavigationContainerOne Class", 7011, 7012, 7010};

// The dialog control id of the navigation control on both templates.
inline constexpr int kNavigationControlId = 1203;

class CNavigationContainer : public DtmLib::NavigationContainerImpl<CNavigationContainer, &CLSID_NavigationContainer> {
 public:
  static constexpr UINT kDialogTemplateId = 2022;
  static constexpr const char* kContainerClassName = "CNavigationContainer";

  CNavigationContainer() { _NavigationControlId = kNavigationControlId; }
  static HRESULT UpdateRegistry(BOOL registerClass);
  // "SensorMismatchgroupPostProcessor" of the device library: the sensor
  // configuration screen of the navigation shows a sensor's coefficient group
  // only for a sensor type that takes coefficients.
  void RegisterPostProcessors() override;
};

class CNavigationContainerOne
    : public DtmLib::NavigationContainerImpl<CNavigationContainerOne, &CLSID_NavigationContainerOne> {
 public:
  static constexpr UINT kDialogTemplateId = 7012;
  static constexpr const char* kContainerClassName = "CNavigationContainerOne";

  CNavigationContainerOne() { _NavigationControlId = kNavigationControlId; }
  static HRESULT UpdateRegistry(BOOL registerClass);
  // "SPMgroupPostProcessor" of the device library.
  void RegisterPostProcessors() override;
};

}  // namespace dtmvarn
