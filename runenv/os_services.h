// Operating-system services: existence of files and folders, the current
// folder and the program's path, pauses, processes, environment variables,
// memory and version, making and emptying folders.
//
// Nothing here passes a name or a command to a command interpreter: folders
// are made and emptied, files deleted, directly through the file system, and
// a process is started from its words.  Names are fixed-length texts; a name
// passed on is cut at its last non-blank character, a text that comes back
// is blank padded to the caller's text.
//
// The QXJOBS queries report failure through their ok flag or result and
// leave any status alone, except QXJOBS_QXISJOBDONE.
#ifndef MORVICK_RUNENV_OS_SERVICES_H
#define MORVICK_RUNENV_OS_SERVICES_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/calls.h"
#include "runenv/context.h"
#include "runenv/status.h"

namespace morvick {

// How often the run has paused (QXJOBS_QXSLEEP) and for how long in all.
// Pauses belong to failure paths: a normal open or close never sleeps.  A
// test may act during each pause (make the file a retry is to find): the
// call starts as doing nothing.
struct PauseCount {
  int32_t pauses = 0;
  int64_t milliseconds = 0;
  Call<void()> during_pause = [] {};
};
inline PauseCount& pause_count() { return ctx().part<PauseCount>(); }

// ---- The process's surroundings ---------------------------------------------

// Opens on /dev/null each of the standard input, output and error that the
// process was started without, so that no file the run opens takes its
// number: a LOG on descriptor 0 would be read as the answers, one on 1 or 2
// would get the terminal's lines.  Called first thing, before any file is
// opened.
void open_closed_standard_streams();

// ---- QXJOBS ----------------------------------------------------------------

// The number of processors the system has online.
int32_t QXJOBS_GETNUMLOGICALPROC();

// done is always true; exists is true for anything that exists and is not
// a folder (QXDIREXISTS: that is a folder), links followed: a link to a
// file is a file, a link to a folder a folder, a link that leads nowhere
// nothing.  The name is taken up to its last non-blank character; a blank
// name, one holding a NUL and one that cannot be looked at are nothing.
// Answered from the one look at a name on disk (io::on_disk,
// runenv/name_standing.h).
void QXJOBS_QXFILEEXISTS(std::string_view name, bool& done, bool& exists, Status& st);
void QXJOBS_QXDIREXISTS(std::string_view name, bool& done, bool& exists, Status& st);

// The current folder, blank padded into text; a folder longer than text
// (or than 512 characters) gives ok false and a blank text, never a cut one.
void QXJOBS_QXGETCURRENTDIRECTORY(std::string& text, bool& ok);
// The full path of the running program; relative is always false.
void QXJOBS_QXGETPROGRAMPATHNAME(std::string& text, bool& ok, bool& relative);

// Starts a program from a command line (split into words by the
// command-line quote rule; no shell) in folder (blank: the current one),
// in a process group of its own.  Returns 0 with both handles set to the
// process id, or -1 with both 0.  show_window is accepted and not used.
int32_t QXJOBS_QXLAUNCHJOB(std::string_view command_line, std::string_view folder,
                           int16_t show_window, int32_t& thread_handle, int32_t& process_handle);
// Waits up to timeout_ms for a process started by QXLAUNCHJOB: 1 when it
// has ended (and is reaped), 0 when the time ran out; -1 "E-Wait for job
// failed" (not our child, for example), -3 "E-Unknown Wait error".  flag
// is set to 0.
int32_t QXJOBS_QXISJOBDONE(int32_t thread_handle, int32_t process_handle, int32_t timeout_ms,
                           int32_t& flag, Status& st);
// Launches and waits until the process ends: 0 when it ended, else the
// failing result.
int32_t QXJOBS_WINEXECWAIT(std::string_view command_line, std::string_view folder,
                           int16_t show_window);

// Pauses for that many milliseconds.
void QXJOBS_QXSLEEP(int32_t milliseconds);

// The operating system's value of an environment variable: ok true and
// length 1 with a blank value when it is not set; ok false, "?" and length
// 1 when it does not fit value (or 512 characters).
void QXJOBS_QXGETENVWIN32(std::string_view name, std::string& value, int32_t& length, bool& ok);

// Memory figures in bytes, each capped at 2147483647.
struct MemoryStatus {
  int32_t length = 0;       // of the record, in bytes
  int32_t memory_load = 0;  // percent in use
  int32_t total_physical = 0;
  int32_t available_physical = 0;
  int32_t total_page_file = 0;
  int32_t available_page_file = 0;
  int32_t total_virtual = 0;
  int32_t available_virtual = 0;
};
void QXJOBS_MEM_STAT(MemoryStatus& status);
// Total physical memory in bytes (capped at 2147483647).
void QXJOBS_QXGETPHYSICALRAM(int32_t& bytes);

// The operating system's platform identifier and version numbers; all -1
// and ok false when they cannot be had.
void QXJOBS_QXOSVERSION(int32_t& platform, int32_t& major, int32_t& minor, int32_t& build,
                        bool& ok);
// The major, minor and build numbers of a kernel release text such as
// "6.1.0-18-amd64"; false (numbers untouched) when it does not start with
// three numbers joined by dots.
bool parse_os_release(std::string_view release, int32_t& major, int32_t& minor, int32_t& build);

// ---- Commands, folders, environment ----------------------------------------

// Accepts only "rmdir <folder>" (the folder quoted or not) and removes that
// folder when it is empty; its failure is not reported.  Any other command
// line is refused (QXNCAL) and nothing is run.
void QXSYST(std::string_view command_line, Status& st);
// Makes one folder; a failure is not reported.
void QXMKDIR(std::string_view folder, Status& st);
// Deletes the files (and links, never followed) directly inside a folder;
// sub-folders stay (io::remove_unless_folder, runenv/file_io.h).
void QXDFLD(std::string_view folder, Status& st);

// The value of an environment variable cut to value.size() - 2
// characters; length -1 when it is not set or blank.
void QXGETENV(std::string_view name, std::string& value, int32_t& length, Status& st);

// Replaces every in_char of text (up to its last non-blank) by out_char;
// both must be one character long.
void QXRCST(std::string& text, std::string_view in_char, std::string_view out_char, Status& st);

}  // namespace morvick

#endif
