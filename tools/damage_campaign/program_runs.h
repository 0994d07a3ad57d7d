// The damage campaign over whole runs: the program run, as a user runs it,
// on copies of the files of one run with one input damaged, each run in a
// folder of its own, with the outcome of every run counted.
//
// The inputs of the run are the Command file and the data files of an
// example folder and the two auxiliary files beside the program.  Each input
// is damaged as what it is:
//   - a file of records (the data files, both auxiliary files): the copies
//     of damaged_copies (cuts, lengths, leading words, flipped bytes);
//   - a Header Array file (the data files, the Auxiliary Table file): also
//     its values (damaged_values): every integer of its integer arrays and
//     the first character of its letters and codes;
//   - a text file (the Command file): the copies of damaged_text_copies.
//
// A run ends as
//   success         exit status 0 (the damage went unnoticed or touched
//                   nothing the run uses);
//   own error       exit status 1 or 2; counted as naming the damaged file
//                   when its failure report does (failure_names_file), or
//                   as an arithmetic error in a formula (a damaged number
//                   is still a number: the report names the formula);
//   internal error  exit status 4;
//   crash           a signal, a sanitizer report on standard error, any
//                   other exit status, or an input of the run changed;
//   hang            more than the time allowed (the run is then killed).
//
//   RunSettings s{.program = "build/asan/model/morvick", .example = "examples"};
//   Tally tally;
//   tally.names_required = true;
//   run_program_campaign(s, tally);
//   print_tally(tally);
#ifndef MORVICK_TOOLS_DAMAGE_CAMPAIGN_PROGRAM_RUNS_H
#define MORVICK_TOOLS_DAMAGE_CAMPAIGN_PROGRAM_RUNS_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/damage_campaign/campaign.h"

namespace morvick::campaign {

// Damaged copies of the values of a Header Array file: each integer of its
// "2I" arrays set to -1, 0, 1, one more than it is, 2^31-1 and -2^31; the
// first character of each string of its "1C" arrays of at most 3
// characters (letters and codes, not names) set to a blank, "y", "n" and
// "?" (those it is not already).
// With most above 0, the copies of at most that many values, spread evenly
// over the file.  A file that is not a chain of records gives none.
std::vector<Damage> damaged_values(std::string_view bytes, std::size_t most = 0);

// Which input of a run is damaged, where that decides what names it.
enum class DamagedInput { other, command_file, table_file };

// Whether the terminal output of a failed run names the file at path as
// the one at fault: a line holding the path that is a line of a failure
// report (" %% ..." other than information and warnings, "File is: ...",
// "... is damaged ...", an error or a stop).  The Command file of a run is
// one, so a report line about "the Command file" or "your Command file"
// names it too, and so does the report of a file it names that cannot be
// opened ("UNABLE TO OPEN ... '<name>'", the name it gave).  So is the
// program's Auxiliary Table file: a report line about "Auxiliary Table
// file" names it.
bool failure_names_file(std::string_view output, std::string_view path, DamagedInput input);

struct RunSettings {
  std::string program;             // the program; its auxiliary files are beside it
  std::string example;             // folder holding the Command file run.cmf and the data
  std::vector<std::string> files;  // inputs to damage, by name; empty: every input
  std::size_t most = 0;            // copies of each input at most, spread evenly; 0: all
  // Of a file of records: the damaged records, its values, or both.
  enum class Damages { records, values, both };
  Damages damages = Damages::both;
  int seconds = 60;                // time allowed for one run
  int jobs = 1;                    // runs at the same time
};

// Runs the program on every damaged copy of every input the settings name,
// with "-cmf run.cmf" in a scratch folder holding a copy of every input,
// and adds the outcomes to tally (examples labelled "<input>: <damage>").
// False, with a line on standard error, when the folder of the run cannot
// be made.
bool run_program_campaign(const RunSettings& settings, Tally& tally);

}  // namespace morvick::campaign

#endif
