// The layout of the log lines, once log4cxx's configuration has been read.
#pragma once

namespace platform {

// Gives each appender of the configured loggers whose layout is a pattern
// layout one of the same conversion pattern whose source file name (%F) is
// appended as it is: log4cxx's own decodes the name byte by byte on every
// line, the dearest part of a line's layout. The lines are the same, byte for
// byte (a name that is not ASCII still goes through log4cxx's decoding). A
// pattern made only of literal text, the date in the shipped form, the level
// (plain or padded to five), the thread, the file, the line, the message and
// the line end (the shipped pattern is one) is written in one pass. Only the
// pattern is carried over; the colour options of a pattern layout are not.
// Call it right after the configuration is read, before lines are written.
void UsePlainFileNameLayouts();

}  // namespace platform
