// The dtmframe commands, one function each (see CommandSupport.h); the table
// in Commands.cpp names them with their usage lines.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace frame::cmd {

using CommandArgs = std::vector<std::string>;

// FrameOptionsFrom sends the user here when the store is corrupt or holds no registration, but
// only where StoreWriteRefusal is empty; otherwise it reports why a new store cannot be written.
int Register(const CommandArgs& args, std::ostream& out, std::ostream& err);
// An unreadable data document marked onlyForNewInstances stops FrameOptionsFrom only when
// newInstance is true; without it the user gets a warning and the command goes on.
int New(const CommandArgs& args, std::ostream& out, std::ostream& err);
int Info(const CommandArgs& args, std::ostream& out, std::ostream& err);
int Functions(const CommandArgs& args, std::ostream& out, std::ostream& err);
int Items(const CommandArgs& args, std::ostream& out, std::ostream& err);
int Connect(const CommandArgs& args, std::ostream& out, std::ostream& err);
int Status(const CommandArgs& args, std::ostream& out, std::ostream& err);
int Compare(const CommandArgs& args, std::ostream& out, std::ostream& err);
int Upload(const CommandArgs& args, std::ostream& out, std::ostream& err);
int Download(const CommandArgs& args, std::ostream& out, std::ostream& err);
int Read(const CommandArgs& args, std::ostream& out, std::ostream& err);
int Write(const CommandArgs& args, std::ostream& out, std::ostream& err);
int Doc(const CommandArgs& args, std::ostream& out, std::ostream& err);
// ParseFunctionCommand wants exactly two positionals, the project and a function id, so the
// arguments it gets must not include the command's own name. Ids 1 and 32767 pass; 0 and 32768 are
// refused.
int OpenFunctionCommand(const CommandArgs& args, std::ostream& out, std::ostream& err);
int MethodCommand(const CommandArgs& args, std::ostream& out, std::ostream& err);

}  // namespace frame::cmd
