/*
 * Tracks which COM apartment each thread is in and runs calls in the apartment they belong to.
 * CoInitializeEx fills a thread-local slot and counts further calls; CoUninitialize counts down
 * and empties it. Other threads may hold the shared pointer to an apartment longer than its owner
 * does, so an alive flag, not the pointer, tells them that it has ended.
 */
#include "platform/com/apartment.h"

#include <atomic>
#include <utility>

#include "platform/log.h"
#include "platform/win/message.h"
#include "platform/win/sync.h"

namespace com {
namespace {

class ApartmentImpl final : public Apartment {
 public:
  ApartmentImpl(DWORD owner, bool multithreaded) : owner_(owner), multithreaded_(multithreaded) {}
  DWORD OwnerThreadId() const override { return owner_; }
  bool IsMultithreaded() const override { return multithreaded_; }
  bool IsAlive() const override { return alive_.load(std::memory_order_acquire); }
  void End() { alive_.store(false, std::memory_order_release); }

 private:
  const DWORD owner_;
  const bool multithreaded_;
  // Atomic because the owner thread clears it while other threads read it.
  std::atomic<bool> alive_{true};
};

// The multithreaded apartment: one for the process, never ends.
const std::shared_ptr<ApartmentImpl>& Multithreaded() {
  // Allocated once and never deleted, so it stays valid for threads still running during static
  // destruction.
  static auto* mta = new std::shared_ptr<ApartmentImpl>(std::make_shared<ApartmentImpl>(0, true));
  return *mta;
}

// The calling thread's apartment and its initialisation count.
struct ApartmentSlot {
  std::shared_ptr<ApartmentImpl> apartment;
  int count = 0;
  // Runs at thread exit and ends an apartment whose CoUninitialize calls were not all made. The
  // multithreaded one is shared, so it is left alive.
  ~ApartmentSlot() {
    if (apartment && !apartment->IsMultithreaded()) apartment->End();
  }
};

thread_local ApartmentSlot t_apartment;

}  // namespace

ApartmentPtr CurrentApartment() { return t_apartment.apartment; }

HRESULT RunInApartment(const ApartmentPtr& apartment, platform::FunctionRef<void()> call) {
  if (!apartment) return E_INVALIDARG;
  if (!apartment->IsAlive()) return RPC_E_DISCONNECTED;
  if (apartment->IsMultithreaded() || apartment->OwnerThreadId() == GetCurrentThreadId()) {
    call();
    return S_OK;
  }
  bool ran = false;
  const Apartment* target = apartment.get();
  bool delivered = platform::win::RunOnThread(apartment->OwnerThreadId(), [&] {
    // The owner may have left COM after the call was queued.
    if (!target->IsAlive()) return;
    // Tells a call that really ran from one that was delivered after the apartment had ended.
    ran = true;
    call();
  });
  return delivered && ran ? S_OK : RPC_E_DISCONNECTED;
}

}  // namespace com

HRESULT CoInitializeEx(LPVOID, DWORD coInit) {
  auto& slot = com::t_apartment;
  // Only the 0x2 bit decides: 0x8 alone gives the multithreaded apartment, 0x6 a single-threaded
  // one.
  const bool multithreaded = (coInit & COINIT_APARTMENTTHREADED) == 0;
  if (slot.apartment) {
    if (slot.apartment->IsMultithreaded() != multithreaded) return RPC_E_CHANGED_MODE;
    ++slot.count;
    return S_FALSE;
  }
  if (multithreaded) {
    slot.apartment = com::Multithreaded();
  } else {
    slot.apartment = std::make_shared<com::ApartmentImpl>(GetCurrentThreadId(), false);
    platform::win::EnsureMessageQueue();
  }
  slot.count = 1;
  return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  auto& slot = com::t_apartment;
  if (!slot.apartment) {
    PLATFORM_LOG_WARN("CoUninitialize without CoInitialize on thread " << GetCurrentThreadId());
    return;
  }
  // After two initialisations the first call here leaves 1 and returns; the second reaches 0 and
  // ends the apartment.
  if (--slot.count > 0) return;
  if (!slot.apartment->IsMultithreaded()) slot.apartment->End();
  slot.apartment.reset();
}

HRESULT OleInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void OleUninitialize() { CoUninitialize(); }
