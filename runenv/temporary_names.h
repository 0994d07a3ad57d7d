// Temporary names: the names a run gives files of its own where nothing
// names them (the temporary LOG before the run knows its LOG, the scratch
// files of a run without a Command file), and the one search for a free
// one that every such file goes through.
//
// The names are a stem of five characters whose end gives way to a number
// and a suffix, in this order: "qxxx1" ... "qxxx9", "qxx10" ... "qxx99",
// then "qxxxx" itself; 100 names in all, never longer than the stem and
// the suffix.  Other runs of the program may be choosing among the same
// names in the same folder, so a name is held for this run before it is
// looked at (temporary_name_state), and a file is made there only where
// nothing is (an exclusive create): what another program has at a name, or
// makes there the moment after the look, is never deleted, and the next
// name is tried.  When every name is taken, the file that needed one is not
// made and the run stops, saying so; nothing else is tried in their place
// (QXTMPN, which only names, gives the last name then).  A current folder
// that takes no new file, or whose name leaves no room for its files' full
// names, is refused before any name is tried (current_folder_takes_files).
//
// The scratch files of a run named after one stem ("qxxx1.rdt" and
// "qxxx1-assert-arith-fail.har") are files of the run (runenv/file_roles.h)
// from the moment the stem is chosen, and no longer once it is passed over:
//
//   const StemName derived[] = {{"-assert-arith-fail.har", "Assert Fail file"}};
//   if (!make_at_temporary_stem({".rdt", "RDT scratch file", derived, "KVONDF"}, name,
//                               make_both, st))
//     return ...;  // said why, or the status failed
#ifndef MORVICK_RUNENV_TEMPORARY_NAMES_H
#define MORVICK_RUNENV_TEMPORARY_NAMES_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// The stem of every temporary name: its last characters give way to the
// number ("qxxx1", "qxx12"), so a temporary name is never longer than the
// stem and its suffix.
inline constexpr std::string_view kTemporaryStem = "qxxxx";

// Whether a new file whose name has name_length characters can be made in
// the current folder and named by its full name: 0 when it can, else why
// not, as an error number: ENOENT when the folder has been removed,
// ENAMETOOLONG when the folder's name cannot be formed or leaves no room
// for the file's within the system's limit on a name (PATH_MAX), or the
// system's answer for a folder one may not write into (EACCES, EROFS).
// folder gets the folder's path as far as it is known (empty when it is
// not).  The temporary LOG asks it before any temporary name is tried:
// in a folder that takes no file, every name would fail alike.
int32_t current_folder_takes_files(std::string& folder, std::size_t name_length);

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

// The search for a free temporary name, which QXTMPN, the temporary LOG
// and the scratch files share: QXTMN2's names in turn, each passed name
// avoided from then on, until one is free (temporary_name_state) with
// every name derived from it, or the names run out.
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

// A file named after the same stem as a scratch file, with it.
struct StemName {
  std::string_view tail;  // after the stem: "-assert-arith-fail.har"
  std::string_view role;  // its role among the run's files: "Assert Fail file"
};
// The scratch files of a run named after one temporary stem.
struct ScratchStem {
  std::string_view suffix;  // of the file made first: ".rdt"
  // Its role among the run's files, which the messages call it by too:
  // "RDT scratch file".
  std::string_view role;
  std::span<const StemName> derived = {};  // the other files of the stem
  std::string_view routine;                // a clash with a file of the run is traced under it
};

// A file the run names after a temporary stem (a scratch file of a run
// without a Command file: "qxxx1.rdt" and its "qxxx1-assert-arith-fail.har",
// "qxxx1.el2", "qxxx1.exs"), made by make only where nothing is: the
// search above, every name of a stem found free noted as a file of the run
// in its role (run_file_is_free, runenv/file_roles.h: a clash with another
// file of the run fails the run), then make tried there (after the test
// checkpoint "temporary-stem<suffix>", runenv/test_checkpoints.h).  A make that
// finds its name taken, or made there meanwhile, answers NameTry::taken:
// the stem is passed over, its names no longer files of the run, and the
// next stem tried.  True when made, name holding its name.  When the names
// run out, each taken or held by another run, the current folder and why
// are said ("Unable to create the <role> in the current folder ...: each
// name tried is taken.") and nothing found is deleted; a try refused has
// been explained by its opener.  False then, the status changed only by a
// clash or a failure of make or of the search; the caller ends with its own
// status.
bool make_at_temporary_stem(const ScratchStem& stem, std::string& name,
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

}  // namespace morvick

#endif
