// Fuzzes the persisted data set of the fieldbus DTM: the bytes a frame's
// project hands to Load, in the stream form and in the property-bag form.
//
// Input: the first byte picks the form (even: stream, odd: property bag); the
// rest is a stream of records in the persisted stream format. The stream form
// reads it as it stands; the bag form reads it as key record + value record
// pairs into a property bag (records that do not read end the bag).
//
// A load that succeeds must survive a Save -> Load round trip: the data set
// written after the load reads back in both forms and is then written again
// byte for byte the same. A load that fails must leave the DTM as it was; the
// harness checks that by writing the data set before and after.
//
// One DTM object serves every input (creating one loads the whole device
// configuration); each input starts from the same baseline data set, loaded
// before it.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "CoreLib/DtmLib/PersistManager.h"
#include "CoreLib/FieldbusLib/FieldbusDeviceDtmBase.h"
#include "fuzz/fuzz_support.h"
#include "platform/com/apartment.h"
#include "platform/com/classreg.h"
#include "platform/com/persist.h"
#include "platform/log.h"
#include "platform/win/module.h"
#include "platform/win/registry.h"
#include "tests/support/DeviceDtmShim.h"

namespace {

using Bytes = std::vector<BYTE>;

[[noreturn]] void Fail(const char* what) { fuzz::Finding("persist harness", what); }

// The fieldbus DTM with the device layer's two operations filled in the least way.
class PersistFuzzDtm : public FieldbusLib::FieldbusDeviceDtmBase {
 public:
  void UpdateDeviceTag() override {}
  LONG DeviceSpecificCheck() override { return 1; }
};


Bytes StreamBytes(IStream* stream) {
  Bytes bytes;
  if (com::GetMemoryStreamBytes(stream, &bytes) != S_OK) Fail("stream bytes");
  return bytes;
}

// The data set as the stream form writes it.
Bytes Saved(PersistFuzzDtm& dtm) {
  auto stream = com::CreateMemoryStream();
  DtmLib::PersistManager store(stream.get());
  if (dtm.WriteToStream(store) != S_OK) Fail("WriteToStream");
  return StreamBytes(stream.get());
}

// Reads the data set; false when the load is refused.
bool LoadStream(PersistFuzzDtm& dtm, const Bytes& bytes) {
  auto stream = com::CreateMemoryStream(bytes);
  DtmLib::PersistManager store(stream.get());
  try {
    dtm.ReadFromStream(store);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

bool LoadBag(PersistFuzzDtm& dtm, IPropertyBag* bag) {
  DtmLib::PersistManager store(bag, nullptr);
  try {
    dtm.ReadFromStream(store);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// Key record + value record pairs into a bag, up to the first that does not read.
com::ComPtr<com::MemoryPropertyBag> BagOf(const std::uint8_t* data, std::size_t size) {
  com::ComPtr<com::MemoryPropertyBag> bag = com::MakeObject<com::MemoryPropertyBag>();
  auto stream = com::CreateMemoryStream(Bytes(data, data + size));
  for (;;) {
    com::Variant key;
    com::Variant value;
    if (FAILED(DtmLib::ReadValueRecord(stream.get(), key.get())) || key.vt() != VT_BSTR) break;
    if (FAILED(DtmLib::ReadValueRecord(stream.get(), value.get()))) break;
    bag->Write(key.raw().bstrVal ? key.raw().bstrVal : L"", value.get());
  }
  return bag;
}

class PersistWorld {
 public:
  // Created once and kept until the process ends: its objects belong to the
  // thread's COM apartment, which the thread's exit tears down before
  // static destructors would run. The temporary folder goes at exit.
  static PersistWorld& Instance() {
    static PersistWorld* const world = new PersistWorld;
    return *world;
  }

  PersistFuzzDtm& Dtm() { return *dtm_; }
  const Bytes& Baseline() const { return baseline_; }

 private:
  PersistWorld() {
    static const fuzz::InputFile scratch;  // removed at exit, unlike the world
    folder_ = scratch.Folder();
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) Fail("CoInitializeEx");
    ::setenv("DTM_REGISTRY", (folder_ / "registry.ini").c_str(), 1);
    for (const wchar_t* library : {L"GenericVarnP", L"FieldbusVarnP", L"KelFdtDtmComponent"}) {
      if (com::RegisterServerLibrary(library) != S_OK) Fail("a server library does not register");
    }
    const wchar_t* key = L"SOFTWARE\\Corvane\\DTMVarn";
    const std::wstring data = platform::Widen(DTM_SOURCE_DIR "/data/");
    if (platform::registry::SetString(HKEY_LOCAL_MACHINE, key, L"AppData", data) != ERROR_SUCCESS ||
        platform::registry::SetString(HKEY_LOCAL_MACHINE, key, L"AppPath", platform::GetProgramFolder()) !=
            ERROR_SUCCESS) {
      Fail("registry settings");
    }
    shim_ = com::MakeObject<DeviceDtmShim>();
    dtm_ = std::make_unique<PersistFuzzDtm>();
    shim_->dtm = dtm_.get();
    dtm_->SetGenericDtm(static_cast<IGenericDtm*>(shim_.get()));
    dtm_->DtmFinalConstruct(L"Corvane\\DTMVarn");
    dtm_->InitializeDtmInformation();
    dtm_->HandleInitializeChannel(DtmLib::ChannelInitializeNew);
    baseline_ = Saved(*dtm_);
    if (!LoadStream(*dtm_, baseline_) || Saved(*dtm_) != baseline_) Fail("the baseline data set does not round-trip");
  }

  std::filesystem::path folder_;
  com::ComPtr<DeviceDtmShim> shim_;
  std::unique_ptr<PersistFuzzDtm> dtm_;
  Bytes baseline_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceLogging();
  (void)PersistWorld::Instance();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  PersistWorld& world = PersistWorld::Instance();
  PersistFuzzDtm& dtm = world.Dtm();
  if (!LoadStream(dtm, world.Baseline())) Fail("the baseline does not load");

  bool loaded = false;
  if (data[0] % 2 == 0) {
    loaded = LoadStream(dtm, Bytes(data + 1, data + size));
  } else {
    loaded = LoadBag(dtm, BagOf(data + 1, size - 1).get());
  }
  const Bytes first = Saved(dtm);
  if (!loaded) {
    if (first != world.Baseline()) Fail("a refused load changed the data set");
    return 0;
  }

  // Save -> Load -> Save, through the stream and through a bag.
  if (!LoadStream(dtm, first)) Fail("a saved data set does not load again");
  if (Saved(dtm) != first) Fail("the stream round trip changed the data set");
  com::ComPtr<com::MemoryPropertyBag> bag = com::MakeObject<com::MemoryPropertyBag>();
  {
    DtmLib::PersistManager store(bag.get(), nullptr);
    if (dtm.WriteToStream(store) != S_OK) Fail("WriteToStream to a bag");
  }
  if (!LoadBag(dtm, bag.get())) Fail("a data set saved to a bag does not load again");
  if (Saved(dtm) != first) Fail("the property-bag round trip changed the data set");
  return 0;
}
