// Set-up of log4cxx for the DTM library: the environment variables LOGPID and
// LOGDIR that the XML configuration file refers to, the configuration itself,
// the sweep of old log files, and the pair of operations with which a
// user-interface container asks its DTM object whether logging is wanted.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

struct IGenericDtm;

namespace DtmLib {

// The process name of an executable path: the part after the last path
// separator ('\\' or '/'), then the part before its last full stop (the whole
// name when it has none), in lower case, trimmed of white space.
std::wstring ProcessNameFromModulePath(std::wstring_view modulePath);

// The value of LOGPID: "<process name>-<process id>" ("Frame.EXE", 1234 ->
// "frame-1234"; "dtmframe", 1234 -> "dtmframe-1234"). Narrow (UTF-8).
std::string LogPidValue(std::wstring_view modulePath, long processId);

// Whether a file name is one of the log files that this library's log4cxx
// configuration writes, i.e. "${LOGPID}.log" and its rollover files:
//   <name>-<digits>.log                    the current file
//   <name>-<digits>.log.<yyyy>-<mm>-<dd>   a daily rollover (4, 2 and 2 digits)
//   <name>-<digits>.log.<digits>           a size-based backup
// where <name> is any text (the process name; it may be empty or contain
// '-') and <digits> one or more decimal digits. Nothing else matches, so the
// sweep never touches other files of a (possibly shared) log folder.
bool IsLogFileName(std::wstring_view fileName);

// Sets LOGPID and LOGDIR in the process environment, configures log4cxx from
// configurationFile and, when logLifeDays > 0, deletes old log files of
// logDirectory. Reports nothing to the caller.
void InitializeLogger(const std::wstring& logDirectory, std::int32_t logLifeDays,
                      const std::wstring& configurationFile);

// Deletes the log files (IsLogFileName) of directory whose last write is
// strictly earlier than now - lifeDays * 86400 seconds. Sub-folders are not
// entered, folders and names that begin with a full stop are skipped, only
// regular files are deleted. Does nothing when lifeDays <= 0 or the folder
// cannot be read; a file that cannot be deleted stays.
void DeleteOldLogFiles(const std::wstring& directory, std::int32_t lifeDays);
// The same with an explicit current time (seconds since the epoch).
void DeleteOldLogFiles(const std::wstring& directory, std::int32_t lifeDays, std::time_t now);

// Asks the DTM object for "EnableLog". True when logging needs no set-up by the
// caller: dtm is null -> false; the key is unknown or the call fails -> true;
// VARIANT_TRUE -> whether the root logger already has an appender; false ->
// the root logger's appenders are removed and the answer is false.
bool EnableLog(IGenericDtm* dtm);

// Sets log4cxx up with the DTM object's settings (DTM_LOG_DIRECTORY_PATH,
// DTM_LOGFILE_PATH, DTM_LOG_LIFE); nothing when dtm is null or either path is
// unknown or empty.
void ConfigureLogging(IGenericDtm* dtm);

}  // namespace DtmLib
