#include "controls/library/ControlClasses.h"

namespace DtmControls {

std::span<const ControlClassInfo> ControlLibraryClasses() {
  static const ControlClassInfo classes[] = {
      {L"DTMDataTextBox", CLSID_DTMDataTextBox, nullptr},
      {L"DTMDataMultiLnTextBox", CLSID_DTMDataMultiLnTextBox, nullptr},
      {L"DTMDataComboBox", CLSID_DTMDataComboBox, nullptr},
      {L"DTMDataComboBox2", CLSID_DTMDataComboBox2, nullptr},
      {L"DTMListControl", CLSID_DTMListControl, nullptr},
      {L"DTMDataCheckBox", CLSID_DTMDataCheckBox, nullptr},
      {L"DTMDateTimeControl", CLSID_DTMDateTimeControl, nullptr},
      {L"DTMDataLabel", CLSID_DTMDataLabel, nullptr},
      {L"DTMDataLaunchLabel", CLSID_DTMDataLaunchLabel, nullptr},
      {L"DTMDataPictureButton", CLSID_DTMDataPictureButton, nullptr},
      {L"DTMDataPictureFnButton", CLSID_DTMDataPictureFnButton, nullptr},
      {L"DTMStatusControl", CLSID_DTMStatusControl, nullptr},
      {L"DtmStaticLabel", CLSID_DtmStaticLabel, nullptr},
      {L"DTMLaunchButton", CLSID_DTMLaunchButton, nullptr},
      {L"DTMFunctionButton", CLSID_DTMFunctionButton, nullptr},
      {L"DTMDataGuageControl", CLSID_DTMDataGuageControl, nullptr},
      {L"DTMDataAngularGuage", CLSID_DTMDataAngularGuage, nullptr},
      {L"DTMDynamicGuageControl", CLSID_DTMDynamicGuageControl, nullptr},
      {L"DTMDataTrendControl", CLSID_DTMDataTrendControl, nullptr},
      {L"DTMDynamicTrendControl", CLSID_DTMDynamicTrendControl, nullptr},
      {L"DTMMultiTrendControl", CLSID_DTMMultiTrendControl, nullptr},
      {L"DTMWaveFormControl", CLSID_DTMWaveFormControl, nullptr},
      {L"DtmNavigation", CLSID_DtmNavigation, nullptr},
  };
  return classes;
}

}  // namespace DtmControls
