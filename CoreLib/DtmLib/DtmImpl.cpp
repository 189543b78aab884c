// The non-template parts of the DTM object's COM template: the fixed item
// list and the server library's object count and file.
#include "CoreLib/DtmLib/DtmImpl.h"

#include "platform/win/module.h"

namespace DtmLib {
namespace dtmimpl {
namespace {

std::atomic<LONG>& ModuleLocks() {
  static std::atomic<LONG> locks{0};
  return locks;
}

}  // namespace

const wchar_t kEmptyItemList[] =
    L"<?xml version='1.0'?>"
    L"<FDT xmlns='x-schema:DTMItemListSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
    L" <DtmItemInfoList>  </DtmItemInfoList>"
    L"</FDT>";

void ModuleAddRef() { ++ModuleLocks(); }
void ModuleRelease() { --ModuleLocks(); }
LONG ModuleLockCount() { return ModuleLocks().load(); }

}  // namespace dtmimpl

HRESULT CanUnloadDtmServer() { return dtmimpl::ModuleLockCount() == 0 ? S_OK : S_FALSE; }

std::wstring ThisServerFile() { return platform::ModuleFileNameOf(reinterpret_cast<const void*>(&ThisServerFile)); }

}  // namespace DtmLib
