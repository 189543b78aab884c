// CDtmBO: the COM class of the DTM, created by the frame for every device
// instance (ProgID "DTMVarn.DtmBO"). DtmLib::DtmImpl gives it every FDT and
// in-house interface; it owns the device DTM object CVarnDeviceDtm for its
// whole life and forwards every call there.
//
// Home thread: the thread that created it (a single-threaded apartment, the
// frame's user-interface thread).
#pragma once

#include "CoreLib/DtmLib/DtmImpl.h"
#include "device/dtm/CVarnDeviceDtm.h"
#include "device/module/DTMVarnIds.h"
#include "platform/com/classreg.h"

namespace dtmvarn {

class CDtmBO : public DtmLib::DtmImpl<CDtmBO, &CLSID_DtmBO> {
 public:
  // Creates the device DTM object.
  CDtmBO();
  // Deletes the device DTM object.
  ~CDtmBO() override;

  // Initialises the device DTM object from HKLM\SOFTWARE\Corvane\DTMVarn and
  // hands it the DTM device type identifier (the class identifier without
  // braces, version "1"). S_OK also when the initialisation failed (the
  // device DTM object has logged it).
  HRESULT FinalConstruct();

  // Writes (TRUE) or removes (FALSE) the class's registration: the two
  // ProgIDs, the class key with its server, threading model, type library
  // and the three FDT categories.
  static HRESULT UpdateRegistry(BOOL registerClass);
  // What UpdateRegistry writes through the class registry.
  static com::ServerClass Registration();

  // The device validation read completes into the device DTM object with its
  // status (also when the frame refused it); other reads go to the DTM object.
  HRESULT ReadAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG status) override;

  CVarnDeviceDtm* GetVarnDeviceDtm() const { return static_cast<CVarnDeviceDtm*>(_DeviceDtm); }
};

}  // namespace dtmvarn
