// Opening and closing files.
//
// Every file of the run is opened on a unit handed out by the unit table
// (QXUNI2 "new") and closed here with "keep" or "delete"; the owner frees
// the unit afterwards.  The openers add to the record layer: status and type
// words, retries against files another program still has in use, deletion
// of an existing file before a new one of that name is made (with a test
// write), the other binary record layout, an echo of each file opened and
// long explanations when an open fails.
//
//   int32_t unit = 0; std::string desc = "SOLFIL";
//   QXUNI2("new", unit, desc, st);
//   bool opened = false;
//   OPFLPN(unit, name, "new", "header", opened, st);
//   if (trace_failed(st, "KVDEMO")) return;
//   if (!opened) { ... the opener has explained why; the caller decides ... }
//   ...
//   CLSEQ(unit, "keep", st);
//   QXUNIT("end", unit, st);
//
// Status words ("old", "new", "nwk", "wro") have exactly three characters
// in any case; type and form words ("header", "formatted", "unformatted",
// "print") are compared at their exact length in any case; close words
// ("keep", "delete") must be lower case.  A failed open is not an error of
// the openers: opened is false and the status is unchanged.  Only wrong
// words and impossible states are internal errors.
#ifndef MORVICK_RUNENV_FILE_OPEN_H
#define MORVICK_RUNENV_FILE_OPEN_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/context.h"
#include "runenv/hooks.h"
#include "runenv/name_standing.h"
#include "runenv/status.h"

namespace morvick {

// A word of an open or close (status, form, type) against the one expected:
// equal ignoring case, at exactly the same length.
bool word_is(std::string_view word, std::string_view expected);

// The last open through OPSFPN: whether the file opened is a converted
// temporary copy ('y' or 'n'), the name opened and the name given.
struct QXCVNM {
  char converted = ' ';
  std::string opened = std::string(512, ' ');
  std::string given = std::string(512, ' ');
};
inline QXCVNM& qxcvnm() { return ctx().part<QXCVNM>(); }

// What the openers ask the data-file layer about a binary file: before an
// existing one is opened, its record layout (QXVMKTBF for the sequential
// opener, QXCVBF, which also converts a file of the other layout, for the
// opener by name; datafiles/record_layout.h); after it is opened, its
// creation information (RCREPW, datafiles/creation_info.h).  Installed at
// start-up.
struct BinaryFileServices {
  Hook<"QXVMKTBF", void(std::string_view, int32_t&, Status&)> record_layout;
  Hook<"QXCVBF", void(std::string_view, bool&, std::string&, Status&)> converted_copy;
  Hook<"RCREPW", void(int32_t, std::string_view, bool, int32_t, Status&)> creation_report;
};
inline BinaryFileServices& binary_file_services() {
  return installed_hooks<BinaryFileServices>;
}

// ---- Openers -------------------------------------------------------------

// The general opener.  type: "header" (Header Array, binary), "formatted"
// (text), "unformatted" (binary), "print" (text, new files only).  For a
// formatted file a width request of 1 or more sets the record width (at
// least 80, at most 32000; the unit table keeps at most 999); width_used
// is the width set, or 0.  The name is at most 512 characters.
void OPSFPN(int32_t unit, std::string_view name, std::string_view status_word,
            std::string_view type_word, int32_t width_request, int32_t& width_used, bool& opened,
            Status& st);
// OPSFPN "new" for a file made only where nothing is (a scratch file named
// after a temporary stem; io::Making::where_nothing_is,
// runenv/name_standing.h): whatever stands at the name, or is made there
// by another program between the look and the open, is left alone; taken
// is then true, and nothing is opened or said.
void make_file_where_free(int32_t unit, std::string_view name, std::string_view type_word,
                          bool& opened, bool& taken, Status& st);
// OPSFPN with width request 0.
void OPFLPN(int32_t unit, std::string_view name, std::string_view status_word,
            std::string_view type_word, bool& opened, Status& st);

// The sequential opener with retries (form "formatted" or "unformatted").
// Records failures in OSEQ (runenv/open_failures.h) and does not explain
// them.
void OPSEQ2(int32_t unit, std::string_view name, std::string_view status_word,
            std::string_view form_word, int32_t width_request, int32_t& width_used, bool& opened,
            Status& st);
// OPSEQ2 "nwk" for a file made only where nothing is, as way says
// (runenv/name_standing.h): io::Making::replace_own for the temporary LOG,
// io::Making::where_nothing_is for a scratch file named after a temporary
// stem.  A file, folder or link found at the name, or made there by
// another program between the look and the open, is never deleted; taken
// is then true and nothing is opened, at once.  With replace_own a file
// this run itself made there (left by its own failed try) is deleted as
// OPSEQ2 deletes it.  A failure is not explained (explain_new_file_not_made).
void make_sequential_file(int32_t unit, std::string_view name, std::string_view form_word,
                          io::Making way, bool& opened, bool& taken, Status& st);
// After a sequential opener failed to make a new file: OPSFPN's
// explanation, the name and why ("%% UNABLE TO CREATE NEW FILE '<name>'.",
// what stands at the name, the advice, the system's reason).
void explain_new_file_not_made(std::string_view name, Status& st);
// Gives the new file open on unit, written so far under another name (a
// staging name, runenv/file_roles.h), its own name as the sequential opener
// makes a new file there: what stands at the name is deleted first, as that
// opener deletes it ("(Existing file ... has been deleted.)"); what cannot
// be deleted, or is no file (a folder, a FIFO), is refused with the lines
// of a new file that cannot be made ("%% UNABLE TO CREATE NEW FILE ...")
// and the reason, and the file keeps its staging name.  Nothing that
// appears at the name meanwhile is replaced.  True when the file has its
// name.
bool rename_as_new_file(int32_t unit, std::string_view name, Status& st);
// OPSEQ2 under its own name.
void OPSEQ(int32_t unit, std::string_view name, std::string_view status_word,
           std::string_view form_word, int32_t width_request, int32_t& width_used, bool& opened,
           Status& st);

// Explains an open that failed for want of file handles; speaks only for a
// build whose runtime reports that as IOSTAT 141 (not this one).
void OPNOFH(std::string_view name, int32_t name_length, int32_t iostat, Status& st);

// A file of fixed-length records to open on `unit`: status word "old" or
// "new", form word "formatted" or "unformatted".  The record length is
// `characters` for a formatted file and 4 * (integers + reals) +
// characters bytes for an unformatted one.
struct DirectFile {
  int32_t unit = 0;
  std::string_view name = {};
  std::string_view status_word = {};
  std::string_view form_word = {};
  int32_t characters = 0;
  int32_t integers = 0;
  int32_t reals = 0;
};
// Opens the file.
void open_direct_file(const DirectFile& file, bool& opened, Status& st);
// open_direct_file with an echo of the file opened and an explanation of a
// failure.
void open_direct_file_explained(const DirectFile& file, bool& opened, Status& st);

// open_direct_file_explained for a new file made only where nothing is (a
// scratch file named after a temporary stem): whatever stands at the name,
// or is made there meanwhile, is left alone; taken is then true, and
// nothing is opened or said.
void make_direct_file_where_free(const DirectFile& file, bool& opened, bool& taken, Status& st);

// open_direct_file and open_direct_file_explained under their own names and
// argument lists.
inline void OPDIR(int32_t unit, std::string_view name, std::string_view status_word,
                  std::string_view form_word, int32_t characters, int32_t integers,
                  int32_t reals, bool& opened, Status& st) {
  open_direct_file({unit, name, status_word, form_word, characters, integers, reals}, opened,
                   st);
}
inline void OPDPFN(int32_t unit, std::string_view name, std::string_view status_word,
                   std::string_view form_word, int32_t characters, int32_t integers,
                   int32_t reals, bool& opened, Status& st) {
  open_direct_file_explained(
      {unit, name, status_word, form_word, characters, integers, reals}, opened, st);
}

// Asks for a file name, appends the suffix and opens the file (OPSFL with
// no name given, no default, width request 0, not essential).  full_name
// (512 characters or more) receives the name opened.
void OPAPPS(int32_t unit, std::string_view status_word, std::string_view type_word,
            std::string_view suffix, std::string& full_name, bool& opened, Status& st);

// ---- Closing and positioning ----------------------------------------------

// Closes a sequential file: rewind, close, Header Array flag false.
void CLSEQ(int32_t unit, std::string_view action, Status& st);
// Closes a unit with retries; a temporary converted copy is deleted even
// on "keep".  The unit stays handed out.
void CLFILE(int32_t unit, std::string_view action, Status& st);

void QXREW(int32_t unit, Status& st);
// Backspaces count records (nothing for count <= 0).
void QXBSP(int32_t unit, int32_t count, Status& st);
// Writes an end-of-file record.
void QXWNDF(int32_t unit, Status& st);

// Positions an open sequential file ("header", "unformatted" or
// "formatted") after its last record; done is true on success.
void ENDSEQ(int32_t unit, std::string_view type_word, bool& done, Status& st);

// ---- Echo ----------------------------------------------------------------

// Writes "(<text> '<full name of the file on file_unit>'.)" to out_unit
// (0: the terminal, with its LOG copy; another unit: as a "!" comment),
// on two lines when text and name are long.
void QXIEFN(int32_t out_unit, int32_t file_unit, std::string_view text, Status& st);
// The same for a file known by its full name (one no longer on a unit);
// quiet is QXIEFN's "E" status on entry: no line through the formatter.
void echo_file_name(int32_t out_unit, std::string_view text, std::string_view name, bool quiet);
// The echo of a new text file opened (OPSFPN's "new" and "nwk" with
// "formatted").
inline constexpr std::string_view kOpenedNewTextFile = "Opened new text file";
// The closing lines' note of an output left as it was when the run failed:
// "(%%Information. Retained (possibly incomplete) file '<name>'.)".
inline constexpr std::string_view kRetainedIncomplete =
    "%%Information. Retained (possibly incomplete) file";

}  // namespace morvick

#endif
