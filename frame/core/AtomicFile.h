// The frame's names for the one writer of the files the programs keep
// (platform/files/atomic_file.h): whole-file writes that never leave a
// half-written file, keep a replaced file's mode and links, refuse what is
// no regular file or is read-only, and clean up after a writer that was
// killed; and the reads that refuse what is no regular file.
#pragma once

#include "platform/files/atomic_file.h"

namespace frame {

using platform::files::FileKindName;
using platform::files::FinalLinkTarget;
using platform::files::LongestFileName;
using platform::files::ReadFileStart;
using platform::files::ReadRegularFile;
using platform::files::ReadWholeFile;
using platform::files::SpecialFileKind;
using platform::files::WriteFileAtomically;

}  // namespace frame
