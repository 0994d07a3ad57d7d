// File names and whole files: full paths, short names, suffixes, quotes,
// asking for a name and opening it, existence, deletion, appending one text
// file to another, the comment block of text files.  Temporary names are
// a file of their own, runenv/temporary_names.h.
//
// Names are fixed-length texts (size() is the declared length, blank
// padded), at most 512 characters unless a routine says otherwise.  Output
// texts are sized by the caller; a result longer than the caller's text is
// an internal error or is cut, as each routine says.
//
//   std::string full(512, ' ');
//   QXFLPN("/work", "../data/x.har", full, st);   // "/data/x.har"
//   std::string log(512, ' ');
//   QXCFE("run.cmf", ".log", log, st);             // "run.log"
#ifndef MORVICK_RUNENV_FILE_NAMES_H
#define MORVICK_RUNENV_FILE_NAMES_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// ---- Names ---------------------------------------------------------------

// The full path of `relative` taken from `directory`: "." and ".."
// components are resolved, an absolute name is kept.  A result over 512
// characters fails with "E-Output name too long"; a shorter result is cut
// to full.size().
void QXFLPN(std::string_view directory, std::string_view relative, std::string& full, Status& st);
// QXFLPN under its own name.
void QXFLFN(std::string_view directory, std::string_view relative, std::string& full, Status& st);

// The part of name after its last folder separator (the whole name when
// there is none).
void QXSHFN(std::string_view name, std::string& short_name, Status& st);

// name with its suffix (from a '.' in its last component) replaced by
// suffix, which includes its dot; a name without one gets the suffix
// appended.  A result longer than new_name: "E-NEWFN not long enough".
void QXCFE(std::string_view name, std::string_view suffix, std::string& new_name, Status& st);

// Whether two file names are equal as texts: exactly where file names are
// case-sensitive (QXBNF1 "case-sensitive file names"), else without regard
// to case.
bool same_name_text(std::string_view a, std::string_view b);
// Whether two file names name the same file (equal texts, equal full names
// from the current folder, or one file on disk).  Blank names are
// never the same file.
bool same_file(std::string_view a, std::string_view b);

// The length of a file name: its significant length (1 for an all-blank
// name, 0 only for an empty one).
int32_t NLFNAM(std::string_view name, Status& st);

// Removes enclosing double quotes in place: "\"my file.har\"" -> my
// file.har (declared length kept).
void QXOMQ(std::string& name, Status& st);
// QXOMQ, then cuts suffix off a name that ends with it (any case).
void QXOMSF(std::string& name, std::string_view suffix, Status& st);
// The significant part of name between double quotes, unless it is
// already quoted.
void QXADQN(std::string_view name, std::string& quoted, Status& st);
// Quotes added when, and only when, the name holds a blank.
void QXADQN1(std::string_view name, std::string& quoted, Status& st);

// ---- Asking for a name and opening -----------------------------------------

// Takes (name_given) or asks for a file name, appends the suffix when
// want_suffix, offers the default when has_default, and opens the file
// with OPSFPN.  full_name (its size is the room for the name) and
// full_length receive the name opened.  Not opened: an essential file
// fails; otherwise in recovery mode a typed name may be asked again, a
// given name returns with opened false.
void OPSFL(int32_t unit, bool name_given, std::string_view name, std::string_view status_word,
           std::string_view type_word, bool want_suffix, std::string_view suffix, bool has_default,
           std::string_view default_name, int32_t width_request, int32_t& width_used,
           std::string& full_name, int32_t& full_length, bool essential, bool& opened, Status& st);
// Asks for the full name including its suffix, without default.
void OPFILE(int32_t unit, std::string_view status_word, std::string_view type_word,
            std::string& full_name, bool& opened, Status& st);
// How a name chosen at a prompt is opened on the prompt's unit: opened
// tells whether it is; a name not opened counts as a failed open, after
// which another may be asked for.
using OpenChosen = std::function<void(std::string_view name, bool& opened, Status& st)>;
// OPFILE, "formatted", each name chosen opened by open (status_word tells
// only what the prompt asks for): the opening of a caller that places the
// file (open_asked_run_file, runenv/asked_run_files.h).
void open_asked_file(int32_t unit, std::string_view status_word, const OpenChosen& open,
                     std::string& full_name, bool& opened, Status& st);
// Opens the given name, made to end with suffix.
void OPFLPS(int32_t unit, std::string_view status_word, std::string_view type_word,
            std::string_view name, std::string_view suffix, std::string& full_name, bool& opened,
            Status& st);

// ---- Existence, deletion ------------------------------------------------------

// Whether a file (not a folder) of that name exists.
void QXFLEXST(std::string_view name, bool& exists, Status& st);

// Deletes a file, up to six attempts by alternating methods; with report
// a file that is still there fails with "E-Unable to delete file".
void QXD1FL(std::string_view name, bool report, Status& st);
// One attempt to delete a file: method "opsys" (the operating system's
// deletion of anything at the name but a folder, a link removed and never
// followed: io::remove_unless_folder, runenv/file_io.h) or "iolayer" (open
// it old and close it with "delete").
void QXTD1FL(std::string_view name, std::string_view method, Status& st);

// ---- Text files ----------------------------------------------------------------

// Appends the lines of the named text file to the formatted file on unit.
void QXAPTF(int32_t unit, std::string_view file_name, Status& st);
// action "top": writes the comment block at the top of a text data file.
void TXTBGF(std::string_view action, int32_t unit, Status& st);

}  // namespace morvick

#endif
