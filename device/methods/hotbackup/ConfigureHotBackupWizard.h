// ConfigureHotBackupWizard: the method that switches the transmitter's hot
// backup on or off, picks the default sensor and, when the user wants it,
// changes the units of the AI block fed by the hot-backup channel (13).
//
// Start: a write-locked device shows "DtmMethodMessage"; a sensor not used
// (0xFFFE) or an input selector already on hot backup (select type 6) ends
// on the abort page before anything is written. Only once these checks pass
// does "AbortSendConfigSnsr" become the abort method (Cancel lets the user
// choose the mode the sensor transducer block is left in), so that none of
// these ends writes a mode. The transducer block's target mode is kept as
// "original_mode"; a block already out of service goes straight to the
// enable/disable question, any other to "ChangeToOutofServiceModeHotBackup".
//
// While the method holds an AI block out of service (from the write of its
// Out of Service target until it is back in Auto), every way out through the
// abort path - Cancel or a failure's abort page - first writes that block's
// target back to Auto, so that the abort method, which sees only to the
// transducer block, does not leave the AI block out of service.
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include <string>

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/methods/generic/AIBlockHold.h"
#include "device/pages/MethodUndo.h"

namespace dtmvarn {

class ConfigureHotBackupWizard : public DtmLib::DtmMethodWizard, public MethodUndo {
  DECLARE_DYNCREATE(ConfigureHotBackupWizard)

 public:
  BOOL OnInitDialog() override;
  // Cancel: the held AI block back to Auto first, then the abort methods.
  int ProcessAbort() override;

  // The AI block (index 0..3) whose Out of Service target was written.
  void HoldAIBlock(int index) { _HeldAIBlock.Hold(index); }
  // The block is back in Auto, or the method is past the point of returning it.
  void ReleaseAIBlock() { _HeldAIBlock.Release(); }
  int HeldAIBlock() const { return _HeldAIBlock.Held(); }
  // Writes Auto to the held block's target mode (when one is held) and
  // releases it; a failed write is logged.
  void ReturnHeldAIBlockToAuto();
  // Before an abort page: the held AI block back to Auto.
  void UndoHeldChanges() override { ReturnHeldAIBlockToAuto(); }

 private:
  // Synchronous read of one item through the container; false when it failed (logged).
  bool Read(const std::wstring& item, DtmLib::ItemValueResult& result);
  bool ReadInt(const std::wstring& item, LONG& value);

  AIBlockHold _HeldAIBlock;
};

}  // namespace dtmvarn
