// File names and whole files: full paths, short names, suffixes, quotes,
// asking for a name and opening it, temporary names, existence, deletion,
// appending one text file to another, the comment block of text files.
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
#include <span>
#include <string>
#include <string_view>

#include "runenv/file_roles.h"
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

// The suffix of a codeword ("sln" -> ".sl4"); length is always 4.
void QXSUF(std::string_view codeword, std::string& suffix, int32_t& length, Status& st);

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
// OPFILE, "formatted", for a file of the run in a known role and group
// (file_roles.h): the Command file or Stored-input file chosen at the
// options menu, the LOG, the store-inputs file or the report file chosen
// there.  A name that is a file of the run in another role is refused
// like a file that cannot be opened, the report naming both roles; a file
// opened is noted in its role; a new file ("new", "nwk") whose name is an
// existing file is written under a staging name until the run knows the
// files it reads (wait_for_name).
void open_asked_run_file(int32_t unit, std::string_view status_word, std::string_view role,
                         FileGroup group, std::string& full_name, bool& opened, Status& st);
// Opens the given name, made to end with suffix.
void OPFLPS(int32_t unit, std::string_view status_word, std::string_view type_word,
            std::string_view name, std::string_view suffix, std::string& full_name, bool& opened,
            Status& st);

// ---- Temporary names, existence, deletion ------------------------------------

// The stem of every temporary name: its last characters give way to the
// number ("qxxx1", "qxx12"), so a temporary name is never longer than the
// stem and its suffix.
inline constexpr std::string_view kTemporaryStem = "qxxxx";

// What a temporary name is to this run.
enum class TemporaryName {
  free,             // held for this run, and nothing is at it
  taken,            // something is at it: a file, a folder, a link
  held_by_another,  // nothing is at it, but another run (or program) holds it
};
// The one rule for a temporary name that other runs may choose as well:
// the name is held for this run first (hold_file_name, runenv/file_holds.h),
// so that no other run of the program takes it from then on, and only then
// looked at (io::standing_at, runenv/name_standing.h), so that a file
// another run made there before the hold is seen.  Free is where a file is
// made only where nothing is.
TemporaryName temporary_name_state(std::string_view name);

// A name "qxxx<k>" + suffix (k 1..99) of no existing file, different from
// avoid (ignoring case, equal only at the same declared length);
// "qxxxx" + suffix when all 99 exist.
void QXTMN2(std::string_view suffix, std::string_view avoid, std::string& name, Status& st);
// The same, different from every name of avoid (a caller's earlier tries
// found taken: by a folder or a link, or chosen by another run).
void QXTMN2(std::string_view suffix, std::span<const std::string> avoid, std::string& name,
            Status& st);

// The search for a free temporary name, which QXTMPN and the temporary LOG
// share: QXTMN2's names in turn, each passed name avoided from then on,
// until one is free (temporary_name_state) with every name derived from it,
// or the names run out.
struct TemporarySearch {
  std::string_view suffix;
  // What the run puts after the stem (the name without its suffix) for the
  // other files it names after it ("-assert-arith-fail.har"): a stem is
  // free only where these names are free as well.
  std::span<const std::string_view> derived;
  // At most this many names tried; 0 for no bound but the names.
  int tries = 0;
};
// How a try to make a file at a free name ended.
enum class NameTry {
  made,     // the file is made
  taken,    // something was made there meanwhile: the next name
  refused,  // the folder or the system refuses the file: no other name helps
};
// The try of an opener that makes its file only where nothing is: made
// when it opened the file, taken when it found the name taken.
inline NameTry name_try(bool opened, bool taken) {
  return opened ? NameTry::made : taken ? NameTry::taken : NameTry::refused;
}
// How the search ended.
enum class TemporaryEnd {
  free,     // name is free (and made, where a try was given)
  taken,    // no name was free: something at some of those tried
  locked,   // no name was free: every one tried held by another, nothing at it
  refused,  // the try at a free name was refused, or the status failed
};
// The search; make, when given, is tried at each free name (name then holds
// the last name tried).
TemporaryEnd find_temporary_name(const TemporarySearch& search, std::string& name,
                                 const std::function<NameTry(const std::string&)>& make,
                                 Status& st);

// A file the run names after a temporary stem (a scratch file of a run
// without a Command file: "qxxx1.rdt" and its "qxxx1-assert-arith-fail.har",
// "qxxx1.el2", "qxxx1.exs"), made by make only where nothing is: the
// search above, make tried at each free name (after the test checkpoint
// "temporary-stem<suffix>", runenv/os_services.h; a make that finds its
// name taken, or made there
// meanwhile, answers NameTry::taken and the next stem is tried).  True when
// made, name holding its name.  When the names run out, each taken or held
// by another run, the current folder and why are said ("Unable to create
// the <what> in the current folder ...: each name tried is taken.") and
// nothing found is deleted; a try refused has been explained by its
// opener.  False then, the status changed only by a failure of make or of
// the search; the caller ends with its own status.
bool make_at_temporary_stem(const TemporarySearch& search, std::string_view what,
                            std::string& name,
                            const std::function<NameTry(const std::string&)>& make, Status& st);
// The lines of a file named after a temporary stem that could not be made
// in the current folder (folder; empty when unknown): that every name tried
// is taken, that the folder is locked, or, for a refused try, the folder
// alone.
void temporary_file_not_made(std::string_view what, const std::string& folder, TemporaryEnd why);

// QXTMN2 with nothing to avoid, for a file this run makes at once: the
// first of its names that is free for this run (temporary_name_state; it
// stays held), or its last name when none is.
void QXTMPN(std::string_view suffix, std::string& name, Status& st);
// The same, a stem free only where the names derived from it are free too
// (TemporarySearch::derived).
void QXTMPN(std::string_view suffix, std::span<const std::string_view> derived,
            std::string& name, Status& st);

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
