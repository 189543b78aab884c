// The two group post-processors of the transmitter: classes a container
// registers by name (DtmGui::AddPostProcessor with their run-time class) and
// a page creates after a read when its screen names one of them. Each shows
// or hides a group box of the screen and a fixed list of named controls:
// - SPMgroupPostProcessor: the statistical process monitoring group (box
//   7095, "SPM", "SPM_help1") only when bit 0x04 of rb_dev_options is set;
// - SensorMismatchgroupPostProcessor: per sensor, the Callendar-Van Dusen
//   coefficient group (box 7103 / 7104 and its nine controls) only when the
//   sensor's type is 0x8000.
// A rule item absent from the results, with a negative status or a value
// that is no integer, leaves the screen as it is. The group box is looked up
// among the child windows of the page's window; a page without window or
// without that box still has its named controls shown or hidden.
//
// The objects are both a CObject (created through the run-time class that
// the container registers) and a DtmPostProcessorBase (what the page runs).
// They run on the user-interface thread.
#pragma once

#include "CoreLib/DtmLib/Gui/PostProcessorClass.h"

namespace dtmvarn {

class SPMgroupPostProcessor : public CObject, public DtmLib::DtmPostProcessorBase {
  DTM_DECLARE_POSTPROCESSOR_CLASS(SPMgroupPostProcessor)
 public:
  void Execute() override;
};

class SensorMismatchgroupPostProcessor : public CObject, public DtmLib::DtmPostProcessorBase {
  DTM_DECLARE_POSTPROCESSOR_CLASS(SensorMismatchgroupPostProcessor)
 public:
  void Execute() override;
};

// Dialog ids of the group boxes.
inline constexpr int kSpmGroupBoxId = 7095;
inline constexpr int kSensor1CvdGroupBoxId = 7103;
inline constexpr int kSensor2CvdGroupBoxId = 7104;

}  // namespace dtmvarn
