// What the phases of KVOADF share: the originals and new files
// (statements/data_file_opening.cpp) and the updated and intermediate
// versions (statements/file_names_update.cpp).
#ifndef MORVICK_STATEMENTS_DATA_FILE_PHASES_H
#define MORVICK_STATEMENTS_DATA_FILE_PHASES_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runenv/status.h"
#include "statements/data_file_opening.h"
#include "tables/model_tables.h"
#include "tables/stores.h"

namespace morvick {

// KVOADF's name in its traces and its two failure helpers: failed() adds
// the trace when st has failed; fail() sets the status text with the trace
// and answers false, so that a step can `return fail("E-...", st);`.
namespace kvoadf {
inline constexpr std::string_view kName = "KVOADF";
bool failed(Status& st);
bool fail(std::string_view text, Status& st);
// The report that the files with logical names first and second have one
// name though one is an existing file and the other a new one, and the
// failure "E-File name conflict".
void name_conflict(std::string_view first, std::string_view second, Status& st);
}  // namespace kvoadf

struct Opening {
  Opening(DataFileSetup& setup, DataFileUnits& units, FileTable& table, QXCM& store)
      : s(setup), u(units), t(table), cm(store) {}
  DataFileSetup& s;
  DataFileUnits& u;
  FileTable& t;
  QXCM& cm;
  bool command_file = false;
  bool recovery = false;
  bool servant = false;
  bool report = false;  // a report file is open
  int32_t report_unit = 0;
  std::string cmroot{};                 // the Command file's stem (may be empty)
  bool cmf_suffix = false;              // its name ends ".cmf": "<cmf>" may be used
  std::array<std::string, 7> suffix{};  // of "ud3" ... "ud9"
  int32_t suffix_length = 0;
  std::vector<std::string> as_named{};  // AFNOrig1: each original's name as named

  int32_t MMNFL() const { return t.MMNFL; }
  std::string_view logical_name(int32_t row) const;
  std::string_view type(int32_t row) const;
  char form(int32_t row) const { return t.FLFM[static_cast<std::size_t>(row - 1)]; }
  bool used(int32_t row) const { return t.FLSM[static_cast<std::size_t>(row - 1)] != 0; }
  bool updated(int32_t row) const { return t.FLUDST[static_cast<std::size_t>(row - 1)] == 'y'; }
  std::string_view name(int32_t row, int32_t kind) const { return afn(t, row, kind); }
  void set_name(int32_t row, int32_t kind, std::string_view text);
};

// Word n (1-based) of Command-file statement num into word (512
// characters); first: the offset of its first character in the statement,
// where a report of the word marks it.
bool statement_word(Opening& o, int64_t num, int32_t n, std::string& word, int64_t& first,
                    Status& st);
// A logical name of a statement looked up among the model's files
// (without regard to case); 0 after "Unknown logical file name" has been
// reported (the status is then set).
int32_t known_logical_file(Opening& o, int64_t num, int32_t n, Status& st);
// "<cmf>" in name replaced by the Command file's stem.
bool replace_cmf(Opening& o, std::string& name, Status& st);
// The heading of a question at the terminal, underlined.
bool underlined(std::string_view tmpl, std::string_view text, Status& st);
// Two report-file lines for the file open on unit (kind: "input  ",
// "output " or "updated"; form "HA  " or "text"; for an original named on
// the Command file the name as named is written, else the full name of the
// file on unit).
bool report_lines(Opening& o, std::string_view form, std::string_view kind,
                  std::string_view logical, bool original, std::string_view as_named, int32_t unit,
                  Status& st);

// The updated and intermediate versions.
bool name_updated_and_intermediate_files(Opening& o, Status& st);

}  // namespace morvick

#endif
