// The damage campaign: damaged copies of Header Array files read through
// the readers of datafiles/, each copy in a child process, with the outcome
// of every copy counted.
//
// A source file is a chain of records in the fixed-marker layout (the
// 4-byte length before and after each payload); a source may start with a
// few bytes that are not records (a fuzz input's leading choices), which
// are dropped.  The copies of a source: the file cut at the start of every
// record and in the middle of every payload; each length marker and each of
// the first words of every payload set to -1, 0 and 2^31-1; each of the
// first bytes of every payload flipped.
//
// Each copy is read as the program reads data: every header listed, then
// each header of the undamaged source searched for, described and read by
// the reader of its type (character strings, integer and real matrices,
// real arrays with their set and element information).  A copy ends as
//   success         every read succeeded (the damage went unnoticed or hit
//                   nothing the readers use);
//   own error       a read failed with an error of the file, not of the
//                   program (exit status 1 in a run);
//   internal error  a read raised the internal-error flag (exit status 4);
//   crash           the child ended otherwise (a sanitizer report, a
//                   signal);
//   hang            the child took more than the time allowed.
#ifndef MORVICK_TOOLS_DAMAGE_CAMPAIGN_CAMPAIGN_H
#define MORVICK_TOOLS_DAMAGE_CAMPAIGN_CAMPAIGN_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvick::campaign {

// One record of a source: where its leading marker starts and its payload
// length.
struct Record {
  std::size_t start = 0;
  std::size_t length = 0;
};

// The records of bytes when they form one unbroken chain to the end;
// nothing otherwise.
std::optional<std::vector<Record>> record_chain(std::string_view bytes);

// The bytes from the first place (among the first 64) where an unbroken
// chain of at least three records begins; nothing when there is none.
std::optional<std::string> header_array_part(std::string_view bytes);

struct Damage {
  std::string label;  // what was done, e.g. "record 3 word 1 = -1"
  std::string bytes;
};

// Every damaged copy of a chain of records; with most_records above 0,
// of at most that many records spread evenly over the chain.
std::vector<Damage> damaged_copies(std::string_view bytes, std::size_t most_records = 0);

// Damaged copies of a text file, line by line, for every line or (with
// most_lines above 0) at most most_lines lines spread evenly over the file: the file cut at the start and in the
// middle of the line; the line removed, doubled, swapped with the next;
// its LF made CR LF or a lone CR; a NUL put in its middle; its first and
// middle bytes flipped; each of its first numbers set to -1, 0, 2^31-1, a
// number of 40 digits and nothing; its first word made 5,000 characters
// long.  And for the whole file: empty, without its last LF, every LF made
// CR LF.
std::vector<Damage> damaged_text_copies(std::string_view bytes, std::size_t most_lines);

// Where a chain of records starts among the first 64 bytes (a fuzz input's
// leading choices before it); nothing when no chain of at least three
// records is found.
std::optional<std::size_t> chain_start(std::string_view bytes);

// success, own error, internal error as below; crash: a sanitizer report,
// a signal, a failed check; hang: more than the time allowed.
enum class Outcome { success, own_error, internal_error, crash, hang };
std::string_view outcome_name(Outcome outcome);

// A header of the source and how it is read.
struct PlannedRead {
  std::string header;
  std::string type;  // "1C", "2I", "2R", "RE", "RL"
  std::string storage;
  std::array<int32_t, 7> sizes{};
};

// The headers of the undamaged file at path and their types; headers whose
// description cannot be read, or whose data would be larger than the
// campaign reads, are left out.
std::vector<PlannedRead> plan_reads(const std::string& path);

struct CaseResult {
  Outcome outcome = Outcome::success;
  // For an error: the reader and the status; for a crash: how it ended.
  std::string detail;
  // An own error whose message names the file and header as damaged.
  bool named = false;
};

// Reads the file at path as the plan says, in this process (a crash ends
// it; the run's context is reset first).
CaseResult read_copy(const std::string& path, const std::vector<PlannedRead>& plan);

// Runs child() in a child process (its standard error to the file errors)
// allowed seconds of time; its result, or a crash or hang when it ended
// otherwise.  The child may also end early through child_reports.
CaseResult run_in_child(const std::function<CaseResult()>& child, const std::string& errors,
                        int seconds);

// In a child of run_in_child (also from a signal handler): hands the
// result over and ends the child.
[[noreturn]] void child_reports(const CaseResult& r);

// Reads the file at path as the plan says, in a child process allowed
// seconds of time.
CaseResult run_case(const std::string& path, const std::vector<PlannedRead>& plan, int seconds);

struct Tally {
  std::map<Outcome, int64_t> outcomes;
  int64_t own_named = 0;
  // With names_required, an own error that does not name the damaged file
  // is a fault as well (counted in own_unnamed).
  bool names_required = false;
  int64_t own_unnamed = 0;
  // Internal errors, crashes and hangs (and, with names_required, own
  // errors that do not name the file) by reader and status, with one
  // example.
  std::map<std::string, std::pair<int64_t, std::string>> faults;
  void add(const CaseResult& result, std::string_view example);
  int64_t total() const;
  // Any internal error, crash or hang; with names_required also any own
  // error that does not name the file.
  bool faults_found() const;
};

// Prints the counts by outcome, then every fault by reader and status with
// one example.
void print_tally(const Tally& tally);

// Every damaged copy of the source bytes, written to scratch and read as
// the plan of the undamaged bytes says; the outcomes added to tally.
void run_source(std::string_view source_label, std::string_view bytes, const std::string& scratch,
                int seconds, Tally& tally);

}  // namespace morvick::campaign

#endif
