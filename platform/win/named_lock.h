// Whether a named mutex made now would be seen by other processes.
//
// A named mutex is shared with the other processes of one registry store
// through a lock file of its own in the store's kernel-object folder (see
// detail/named_lock.h). Where that folder or file cannot be made or locked,
// CreateMutexW still gives a mutex, but one that only this process sees: a
// caller that relies on the name keeping other processes out (one method at
// a time per device) asks first.
#pragma once

#include <string>

namespace platform::win {

// Why a named mutex `name` made now would stay in this process ("cannot
// create /x/registry.ini.objects: Permission denied", ...), in words a user
// can act on; empty when other processes would see it. Makes the folder and
// the name's lock file as a mutex of that name does (they stay), and locks
// nothing: a name another process holds is shared.
std::string NamedMutexStaysLocal(const std::wstring& name);

}  // namespace platform::win
