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
// Every way out before the user has confirmed the configuration - Cancel,
// a failure's abort page, the method given up - leaves the device as found:
// the hot backup setting and the default sensor, read before the first
// write, and the AI block's units, read before they are written, are held
// (FoundValues.h) and written back, and "HotBackupPutBack" (the first abort
// method from then on) tells the user so before the transducer block's mode
// is asked for; the mode the block was found in is the one proposed there.
// The configuration is the user's once it is complete: hot backup switched
// off, "No" to the units, no AI block on the channel, or the units written.
//
// An AI block the method takes out of service (from the write of its Out of
// Service target until it is back) is held with the target mode it was
// found in (AIBlockHold.h): the method's end returns it to that mode, and so
// does every way out through the abort path, as the abort method sees only
// to the transducer block. A block found Out of Service stays Out of Service.
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include <string>

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/methods/generic/AIBlockHold.h"
#include "device/methods/generic/FoundValues.h"

namespace dtmvarn {

class ConfigureHotBackupWizard : public DtmLib::DtmMethodWizard, public HoldsFoundValues {
  DECLARE_DYNCREATE(ConfigureHotBackupWizard)

 public:
  BOOL OnInitDialog() override;
  // Cancel: what the method holds goes back first, then the abort methods;
  // the mode choice proposes the mode the transducer block was found in.
  int ProcessAbort() override;

  // The AI block (index 0..3) whose Out of Service target was written, and
  // the target mode it was found in.
  void HoldAIBlock(int index, LONG foundMode) { _HeldAIBlock.Hold(index, foundMode); }
  // The block is back in its found mode, or the method is past returning it.
  void ReleaseAIBlock() { _HeldAIBlock.Release(); }
  int HeldAIBlock() const { return _HeldAIBlock.Held(); }
  // The mode the held AI block was found in (Auto when none is held).
  LONG HeldAIBlockMode() const { return _HeldAIBlock.FoundMode(); }

  // The held values back as found (the AI block's units first, while it is
  // still out of service), then the held AI block in its found mode.
  void UndoHeldChanges() override;
  FoundValues& Found() override { return _Found; }

  // When the transducer block's mode choice is the active page: its radio
  // of the mode the block was found in ("original_mode") is checked.
  void ProposeFoundMode();

 private:
  // Synchronous read of one item through the container; false when it failed (logged).
  bool Read(const std::wstring& item, DtmLib::ItemValueResult& result);
  bool ReadInt(const std::wstring& item, LONG& value);

  AIBlockHold _HeldAIBlock;
  FoundValues _Found;
};

class HotBackupPutBack : public FoundValuesPutBack {
  DECLARE_DYNCREATE(HotBackupPutBack)

 protected:
  void OnAbortPathGoesOn() override;
};

}  // namespace dtmvarn
