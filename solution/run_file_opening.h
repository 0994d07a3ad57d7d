// The phases of one KVONDF call and the state they share.
//
// KVONDF (solution/simulation_options.cpp) runs them in order: the units
// and suffixes, the simulation options, the options of every run, the
// result files (solution/result_files.cpp), then the display, RDT,
// assertion-failure and work files (solution/work_files.cpp).  Each phase
// reports its own failures under KVONDF's name and answers true when the
// call must end.
#ifndef MORVICK_SOLUTION_RUN_FILE_OPENING_H
#define MORVICK_SOLUTION_RUN_FILE_OPENING_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/status.h"
#include "solution/simulation_options.h"
#include "tables/stores.h"

namespace morvick::run_file_opening {

inline constexpr std::string_view kName = "KVONDF";
// The XXNB value of the preamble headers.
inline constexpr int32_t kPreambleBlanks = 4;

struct Opening {
  Opening(RunSetup& setup, const OptionWords& words, QXCM& store)
      : s(setup), w(words), cm(store) {}

  RunSetup& s;
  const OptionWords& w;
  QXCM& cm;

  bool recovery = false;
  bool command_file = false;
  // The Command file's name less ".cmf", when it ended so.
  bool root_found = false;
  std::string root = std::string(512, ' ');
  int32_t root_length = 0;

  // The suffixes looked up by codeword (4 characters each).
  std::string eq_suffix = std::string(4, ' ');
  std::string sln_suffix = std::string(4, ' ');
  std::string xac_suffix = std::string(4, ' ');
  std::string ewk_suffix = std::string(4, ' ');
  std::string uwk_suffix = std::string(4, ' ');
  std::string swk_suffix = std::string(4, ' ');
  std::string pwk_suffix = std::string(4, ' ');
  std::string dwk_suffix = std::string(4, ' ');
  std::string iwk_suffix = std::string(4, ' ');

  // The first letter of the method word.
  char method_letter = 'g';
  // The "steps =" statement read (0: none), for the reports of its faults.
  int64_t steps_statement = 0;

  // The length of the Solution file's name less its suffix: the files of
  // a simulation are named after it.
  int32_t stem_length = 0;
  // The time-date stamp of the Solution file, shared by its companions.
  std::string solution_stamp = std::string(40, ' ');
  // The RDT file's name, which the assertion-failure file follows.
  std::string rdt_name = std::string(512, ' ');

  // The Solution file's stem followed by suffix.
  std::string stem_with(std::string_view suffix) const;
  // True when the user is a servant of a master.
  bool servant() const;
};

// Each answers true when KVONDF must return (the status holds "E" and the
// trace is written).
bool reserve_units(Opening& o, Status& st);
bool read_simulation_options(Opening& o, Status& st);
bool read_options_of_every_run(Opening& o, Status& st);
bool open_result_files(Opening& o, Status& st);
bool open_work_files(Opening& o, Status& st);

// ---- Helpers shared by the phases ------------------------------------------

// The status text with KVONDF's trace; answers true.
bool fail(std::string_view text, Status& st);
// The same for an internal inconsistency (banner, exit code 4).
bool fail_inside(std::string_view text, Status& st);
// On an "E" status, KVONDF's trace line; answers whether it failed.
bool failed(const Status& st);
// A unit from the unit table under description.
bool new_unit(std::string_view description, int32_t& unit, Status& st);
// The value word (word nw) of the statement beginning with keyword, as
// an integer or a real; found false when there is none.  word is made
// 512 characters long.
bool value_word(Opening& o, std::string_view keyword, int32_t nw, bool& found, std::string& word,
                Status& st);
bool value_integer(Opening& o, std::string_view keyword, int32_t nw, bool& found, int32_t& value,
                   Status& st);
bool value_real(Opening& o, std::string_view keyword, int32_t nw, bool& found, float& value,
                Status& st);
// Messages through QXTO and QXTO1.
bool say(std::string_view tmpl, Status& st);
bool say1(std::string_view tmpl, std::string_view text, int32_t value, Status& st);
// The word without trailing blanks, in lower case.
std::string lower_word(std::string_view word);

}  // namespace morvick::run_file_opening

#endif
