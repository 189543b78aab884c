// The classes of the control library DTMControlsVarnP and their fixed class
// identifiers. The identifiers are shared with the libraries whose dialog
// templates place the controls; never change one.
#pragma once

#include <span>

#include "controls/common/UserControlServer.h"

namespace DtmControls {

// The library name that prefixes every class's ProgID.
inline constexpr const wchar_t* kControlLibraryName = L"DTMControlsVarnP";

inline constexpr CLSID CLSID_DTMDataTextBox{0x4605AEB8, 0x9DCB, 0x40BD, {0xAE, 0x33, 0x58, 0x37, 0x3E, 0x4F, 0x04, 0xB0}};
inline constexpr CLSID CLSID_DTMDataMultiLnTextBox{0x3199484B, 0x93BB, 0x4193, {0x86, 0xB4, 0x66, 0x0C, 0x80, 0xF6, 0x0C, 0x2F}};
inline constexpr CLSID CLSID_DTMDataComboBox{0xB0FCA905, 0x7C9A, 0x4B4E, {0x9C, 0x49, 0x06, 0xB9, 0x03, 0xB4, 0x61, 0x0E}};
inline constexpr CLSID CLSID_DTMDataComboBox2{0xB95CA1AD, 0xD05D, 0x40CD, {0x8A, 0xC6, 0xCC, 0xC0, 0x60, 0xA2, 0xB4, 0xD6}};
inline constexpr CLSID CLSID_DTMListControl{0xA52EF1E3, 0x1650, 0x4A93, {0xB4, 0xFD, 0xA3, 0x82, 0xD7, 0xEA, 0xDC, 0xC5}};
inline constexpr CLSID CLSID_DTMDataCheckBox{0x877ADBB7, 0x330F, 0x4AD4, {0x9B, 0x0B, 0x30, 0x5D, 0xDA, 0xAF, 0xBD, 0x98}};
inline constexpr CLSID CLSID_DTMDateTimeControl{0x3A8E4ECD, 0x0F58, 0x4504, {0x8C, 0x57, 0x52, 0xDE, 0x84, 0xB2, 0x08, 0x83}};
inline constexpr CLSID CLSID_DTMDataLabel{0x55A88BB8, 0x3953, 0x4873, {0x80, 0x70, 0xFF, 0x5C, 0x51, 0xC9, 0x55, 0xD6}};
inline constexpr CLSID CLSID_DTMDataLaunchLabel{0xA9F81BE7, 0x11BA, 0x470D, {0xBB, 0x77, 0xC4, 0xE5, 0xAE, 0x15, 0x75, 0xC8}};
inline constexpr CLSID CLSID_DTMDataPictureButton{0x188FB8E1, 0xB062, 0x4B2B, {0xA8, 0x25, 0x5D, 0x68, 0xD4, 0x1D, 0xD1, 0x7F}};
inline constexpr CLSID CLSID_DTMDataPictureFnButton{0x0F83ADF0, 0x3C01, 0x4FBB, {0x92, 0x2E, 0x70, 0x1D, 0xA5, 0x74, 0xCA, 0xF1}};
inline constexpr CLSID CLSID_DTMStatusControl{0x405A3CB7, 0x06DD, 0x4F75, {0xB4, 0x17, 0x20, 0x9A, 0x11, 0xCC, 0x36, 0x0B}};
inline constexpr CLSID CLSID_DtmStaticLabel{0x49C51D6F, 0x2613, 0x41F7, {0x98, 0x87, 0xFD, 0x2E, 0x58, 0xE6, 0x7B, 0x62}};
inline constexpr CLSID CLSID_DTMLaunchButton{0xA1D08595, 0xCAF6, 0x4B4F, {0x9C, 0x44, 0xAF, 0xD3, 0xC7, 0x55, 0x1E, 0x21}};
inline constexpr CLSID CLSID_DTMFunctionButton{0xEAAE8993, 0x3930, 0x40D4, {0x90, 0x29, 0xB1, 0x35, 0x92, 0xAA, 0xD4, 0x2E}};
inline constexpr CLSID CLSID_DTMDataGuageControl{0xA2A52F35, 0x1F41, 0x4C28, {0x9F, 0xF8, 0xA4, 0x45, 0xC0, 0xF8, 0x05, 0xE6}};
inline constexpr CLSID CLSID_DTMDataAngularGuage{0x47C7C1C1, 0x5AC1, 0x4077, {0xB0, 0xBF, 0x09, 0x31, 0x1C, 0x5C, 0x83, 0x02}};
inline constexpr CLSID CLSID_DTMDynamicGuageControl{0x59FC1186, 0x92D9, 0x433A, {0x8D, 0xE2, 0x90, 0xE3, 0x53, 0x3E, 0xC2, 0x79}};
inline constexpr CLSID CLSID_DTMDataTrendControl{0x278ECE45, 0x830F, 0x4C17, {0x83, 0x32, 0x7D, 0xD6, 0x7D, 0xCE, 0xBB, 0x5A}};
inline constexpr CLSID CLSID_DTMDynamicTrendControl{0x8D327159, 0x64DB, 0x4F57, {0xBD, 0xC0, 0x2A, 0x86, 0xDF, 0x6B, 0xB3, 0xA6}};
inline constexpr CLSID CLSID_DTMMultiTrendControl{0xB95A72BA, 0x2977, 0x41DD, {0xAD, 0xE0, 0x87, 0xA5, 0xE7, 0x14, 0x5B, 0x85}};
inline constexpr CLSID CLSID_DTMWaveFormControl{0xC78164A0, 0xB330, 0x4974, {0xB3, 0x04, 0x1E, 0xC6, 0x68, 0xA2, 0x3F, 0xCE}};
inline constexpr CLSID CLSID_DtmNavigation{0x9861A112, 0xB518, 0x4384, {0xA9, 0xE4, 0xCD, 0xA5, 0x73, 0x9D, 0x9E, 0x32}};

struct ControlClassId {
  const wchar_t* name;
  CLSID clsid;
};

// Every class of the library by name and identifier.
inline constexpr ControlClassId kControlClassIds[] = {
    {L"DTMDataTextBox", CLSID_DTMDataTextBox},
    {L"DTMDataMultiLnTextBox", CLSID_DTMDataMultiLnTextBox},
    {L"DTMDataComboBox", CLSID_DTMDataComboBox},
    {L"DTMDataComboBox2", CLSID_DTMDataComboBox2},
    {L"DTMListControl", CLSID_DTMListControl},
    {L"DTMDataCheckBox", CLSID_DTMDataCheckBox},
    {L"DTMDateTimeControl", CLSID_DTMDateTimeControl},
    {L"DTMDataLabel", CLSID_DTMDataLabel},
    {L"DTMDataLaunchLabel", CLSID_DTMDataLaunchLabel},
    {L"DTMDataPictureButton", CLSID_DTMDataPictureButton},
    {L"DTMDataPictureFnButton", CLSID_DTMDataPictureFnButton},
    {L"DTMStatusControl", CLSID_DTMStatusControl},
    {L"DtmStaticLabel", CLSID_DtmStaticLabel},
    {L"DTMLaunchButton", CLSID_DTMLaunchButton},
    {L"DTMFunctionButton", CLSID_DTMFunctionButton},
    {L"DTMDataGuageControl", CLSID_DTMDataGuageControl},
    {L"DTMDataAngularGuage", CLSID_DTMDataAngularGuage},
    {L"DTMDynamicGuageControl", CLSID_DTMDynamicGuageControl},
    {L"DTMDataTrendControl", CLSID_DTMDataTrendControl},
    {L"DTMDynamicTrendControl", CLSID_DTMDynamicTrendControl},
    {L"DTMMultiTrendControl", CLSID_DTMMultiTrendControl},
    {L"DTMWaveFormControl", CLSID_DTMWaveFormControl},
    {L"DtmNavigation", CLSID_DtmNavigation},
};

// Every class of the library with the creation function of each class the
// library builds (null for a class not built in it yet: not registered and
// not served, so a template naming it leaves the control out). Defined in
// the library only.
std::span<const ControlClassInfo> ControlLibraryClasses();

}  // namespace DtmControls
