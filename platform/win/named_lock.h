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
// create /x/registry.ini.objects: Permission denied", "cannot open F: it
// belongs to another user (uid 1001) and is not writable for this one (mode
// 0600)", ...), in words a user can act on; empty when other processes would
// see it. Makes the folder as a mutex of that name does (it stays), and
// leaves no lock: the name's file, where no one holds it, is removed again.
std::string NamedMutexStaysLocal(const std::wstring& name);

// Makes the folder of the named objects beside the registry store (as the
// first named mutex does), for a program that installs what later ones need;
// why it cannot be made, empty when it is there. Removes the files of names
// whose holder is gone (killed), as taking a name does.
std::string MakeNamedObjectFolder();

}  // namespace platform::win
