// Internal to platform/win: how a named mutex is seen by other processes.
//
// Each named mutex that a process creates is published as an open file
// description lock on a file of its own in the kernel-object folder, which
// lies next to the registry store's file (so every process that shares a
// store shares the names, and a test's private store keeps its names
// private). The lock belongs to the process that holds the descriptor: it
// goes away when the mutex's last handle in that process is closed (the
// file with it, so the folder keeps no file of a name no one holds) and,
// without any help, when the process ends or is killed. The folder and its
// files are open to the users the store's folder admits, so every user of a
// shared store shares the names. Other processes only
// test for the lock (F_OFD_GETLK), which places nothing, so two processes
// that test at the same time never see each other's test as a mutex.
//
// A process killed while it held a name leaves the name's file (unlocked).
// Taking any name first removes the folder's files that no one holds: a
// file is removed only under its own lock, and a lock on the folder keeps
// that removal apart from a process between opening a file and locking it.
//
// File names are the mutex name's UTF-8 bytes with every byte other than a
// letter, a digit, '.', '_' or '-' written as %XX, so no name can reach
// outside the folder; a name whose file name would be too long is named by a
// hash of it instead.
#pragma once

#include <filesystem>
#include <string>

namespace platform::win::detail {

// The folder of the lock files: "<store file>.objects" beside the registry
// store's file (the file its links lead to, as for its lock).
std::filesystem::path NamedObjectFolder();
// The lock file of a name inside that folder.
std::filesystem::path NamedObjectLockFile(const std::wstring& name);

enum class PublishResult {
  kPublished,      // *descriptor holds the lock now
  kHeldElsewhere,  // another process holds the name
  kUnavailable,    // the folder or file cannot be used (logged); the mutex stays local
};
PublishResult PublishNamedObject(const std::wstring& name, int* descriptor);
// Whether another process holds the name's lock.
bool NamedObjectHeldElsewhere(const std::wstring& name);
// Drops the lock of `name` held on `descriptor` (removes the name's file and
// closes the descriptor).
void UnpublishNamedObject(const std::wstring& name, int descriptor);

}  // namespace platform::win::detail
