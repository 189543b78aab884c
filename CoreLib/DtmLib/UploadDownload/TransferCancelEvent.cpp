#include "CoreLib/DtmLib/UploadDownload/TransferCancelEvent.h"

#include <string>

#include "CoreLib/DtmLib/Utilities.h"
#include "platform/com/guid.h"
#include "platform/win/sync.h"

namespace DtmLib {

bool CreateTransferCancelEvent(TransferCancelHandles* handles) {
  if (handles == nullptr) return false;
  *handles = {};
  // A name no other object has, so that a second handle can be opened to it.
  const std::wstring name = L"DtmTransferCancel-" + GuidToString(com::NewGuid());
  HANDLE owner = CreateEventW(nullptr, TRUE, TRUE, name.c_str());
  if (owner == nullptr) return false;
  ResetEvent(owner);  // created signalled, reset at once
  HANDLE worker = OpenEventW(0, FALSE, name.c_str());
  if (worker == nullptr) {
    CloseHandle(owner);
    return false;
  }
  handles->owner = owner;
  handles->worker = worker;
  return true;
}

}  // namespace DtmLib
