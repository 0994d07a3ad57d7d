// The model tables from the Auxiliary Table file (KVIAFS, KVRXT1, KVRXT2).
#include "cmdfile/auxiliary_tables.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/array_descriptions.h"
#include "datafiles/char_arrays.h"
#include "datafiles/header_records.h"
#include "datafiles/matrices.h"
#include "datafiles/record_checks.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/text_array.h"
#include "tables/model_tables.h"
#include "tables/run_file_records.h"
#include "tables/set_expressions.h"
#include "tables/stores.h"

namespace morvick {

namespace {

// The ends of a range that is open on one side.
constexpr int64_t kNoLow = std::numeric_limits<int64_t>::min();
constexpr int64_t kNoHigh = std::numeric_limits<int64_t>::max();

// The two auxiliary files give different numbers of entries for a header.
constexpr std::string_view kAuxiliaryFilesDisagree = "E-Auxiliary files disagree";

// Reads whole headers into tables, adding the routine's name to the trace
// of a failure.  Every read names the table's allocated size (dim) and the
// number of entries the file must hold.
class HeaderReader {
 public:
  HeaderReader(int32_t unit, std::string_view routine, Status& st)
      : unit_(unit), routine_(routine), st_(st) {}

  // Where the number of entries a read expects comes from: the head of the
  // statement file (checked against the table file first), or the table
  // file itself and the program.
  enum class Count { from_statement_file, own };

  // Strings of the array's width.
  bool texts(std::string_view header, TextArray& array, int32_t dim, int32_t count,
             Count from = Count::from_statement_file) {
    if (from == Count::from_statement_file && !count_agrees(header, count)) return false;
    GETCVC(unit_, header, array, dim, 1, count, static_cast<int32_t>(array.width()), long_name_,
           st_);
    return !trace_failed(st_, routine_);
  }
  // Names of the model (of sets, files, coefficients ...): as texts, each
  // of characters a name can hold (table_names_readable).
  bool names(std::string_view header, TextArray& array, int32_t dim, int32_t count) {
    return texts(header, array, dim, count) &&
           table_names_readable(unit_, header, array, count, routine_, st_);
  }
  // One letter per entry.
  bool letters(std::string_view header, std::vector<char>& array, int32_t dim, int32_t count,
               Count from = Count::from_statement_file) {
    if (from == Count::from_statement_file && !count_agrees(header, count)) return false;
    GETCVC(unit_, header, TextArraySpan(array.data(), array.size(), 1), dim, 1, count, 1,
           long_name_, st_);
    return !trace_failed(st_, routine_);
  }
  // An integer vector of count entries (count x 1).
  bool integers(std::string_view header, std::span<int32_t> array, int32_t dim, int32_t count) {
    return matrix(header, array, dim, 1, count, 1);
  }
  // An integer matrix rows x columns into an array declared dim1 x dim2.
  bool matrix(std::string_view header, std::span<int32_t> array, int32_t dim1, int32_t dim2,
              int32_t rows, int32_t columns, Count from = Count::from_statement_file) {
    if (from == Count::from_statement_file && !count_agrees(header, int64_t{rows} * columns))
      return false;
    GETIMC(unit_, header, array, dim1, dim2, rows, columns, long_name_, st_);
    return !trace_failed(st_, routine_);
  }
  // One integer (1 x 1).
  bool integer(std::string_view header, int32_t& value) {
    return matrix(header, std::span<int32_t>(&value, 1), 1, 1, 1, 1, Count::own);
  }

  // A value of the file that the program cannot use: the table file is
  // damaged (an own error naming the file and the header).
  bool damaged(std::string_view header, const std::string& what,
               std::string_view status_text = kTableDamaged) {
    fail_table_damaged(unit_, header, what, status_text, routine_, st_);
    return false;
  }
  // Entry k (1-based) of header, value v, within low..high.
  bool within(std::string_view header, int64_t k, int64_t v, int64_t low, int64_t high) {
    if (v >= low && v <= high) return true;
    return damaged(header, "entry " + std::to_string(k) + " is " + std::to_string(v) +
                               ", expected " + range_text(low, high));
  }
  // Entries 1..n of header all within low..high.
  bool entries_within(std::string_view header, std::span<const int32_t> list, int32_t n,
                      int64_t low, int64_t high) {
    for (int32_t k = 0; k < n; ++k)
      if (!within(header, k + 1, list[static_cast<std::size_t>(k)], low, high)) return false;
    return true;
  }
  // Numbers of arguments: 0..7 each, the lengths of the lists in the list
  // of argument sets (list_header).
  bool argument_counts(std::string_view header, std::span<const int32_t> counts, int32_t n,
                       int64_t list_size, std::string_view list_header) {
    return list_lengths(header, counts, n, list_size, list_header, kMaxArguments);
  }
  // The arguments of n objects: their numbers of arguments (counts_header,
  // into counts declared dim), then the list of their argument sets
  // (list_header, list_size entries into list declared list_dim), each a
  // set of the model (1..numst).
  bool argument_sets(std::string_view counts_header, std::span<int32_t> counts, int32_t dim,
                     int32_t n, std::string_view list_header, std::span<int32_t> list,
                     int32_t list_dim, int32_t list_size, int32_t numst) {
    return integers(counts_header, counts, dim, n) &&
           argument_counts(counts_header, counts, n, list_size, list_header) &&
           integers(list_header, list, list_dim, list_size) &&
           entries_within(list_header, list, list_size, 1, numst);
  }

  // Entries 1..n of header, one letter each, among `allowed`.
  bool letters_among(std::string_view header, std::span<const char> list, int32_t n,
                     std::string_view allowed) {
    for (int32_t k = 0; k < n; ++k) {
      const char c = list[static_cast<std::size_t>(k)];
      if (allowed.find(c) == std::string_view::npos)
        return damaged(header, "entry " + std::to_string(k + 1) + " is \"" + std::string(1, c) +
                                   "\", expected one of \"" + std::string(allowed) + "\"");
    }
    return true;
  }
  // Entries 1..n of header, texts, among `allowed`.
  bool texts_among(std::string_view header, const TextArray& list, int32_t n,
                   std::initializer_list<std::string_view> allowed) {
    for (int32_t k = 0; k < n; ++k) {
      const std::string_view t = list[static_cast<std::size_t>(k)];
      if (std::find(allowed.begin(), allowed.end(), t) != allowed.end()) continue;
      std::string expected;
      for (std::string_view a : allowed) expected += (expected.empty() ? "\"" : ", \"") + std::string(a) + "\"";
      return damaged(header, "entry " + std::to_string(k + 1) + " is \"" + std::string(t) +
                                 "\", expected " + expected);
    }
    return true;
  }

  // Lengths of lists that lie one after another and together fill the list
  // of list_header (list_size entries), each at most `longest`.
  bool list_lengths(std::string_view header, std::span<const int32_t> lengths, int32_t n,
                    int64_t list_size, std::string_view list_header, int64_t longest = kNoHigh) {
    if (!entries_within(header, lengths, n, 0, longest)) return false;
    return adds_up(header, lengths, n, list_size, list_header);
  }
  bool adds_up(std::string_view header, std::span<const int32_t> counts, int32_t n,
               int64_t list_size, std::string_view list_header) {
    int64_t total = 0;
    for (int32_t k = 0; k < n; ++k) total += counts[static_cast<std::size_t>(k)];
    if (total == list_size) return true;
    // The list's size comes from the statement file: when the list on the
    // table file has another, the two files disagree.
    if (!count_agrees(list_header, list_size)) return false;
    return damaged(header, "entries add up to " + std::to_string(total) + " but " +
                               std::string(list_header) + " holds " + std::to_string(list_size));
  }

  static std::string range_text(int64_t low, int64_t high) {
    if (high < low) return "nothing (the model has none)";
    if (low == kNoLow) return "at most " + std::to_string(high);
    if (high == kNoHigh) return std::to_string(low) + " or more";
    return low == high ? std::to_string(low) : std::to_string(low) + " to " + std::to_string(high);
  }

  // The number of entries the statement file gives for header against the
  // number the table file holds there.  When they differ one of the two
  // files is damaged and the run cannot tell which: both are named, the
  // statement file first.  A header that is not there is left to the read
  // to report, unless `counted`: then a count above 0 for it disagrees too.
  bool count_agrees(std::string_view header, int64_t count, bool counted = false) {
    bool found = false;
    PS4BFS(unit_, header, found, st_);
    if (trace_failed(st_, routine_)) return false;
    if (!found && counted && count > 0)
      return disagree("the statement file's count for header '" + std::string(header) + "' is " +
                      std::to_string(count) + ", the table file does not hold it");
    if (!found) return true;
    char letter = ' ';
    int32_t ndim = 0;
    std::array<int32_t, 7> sizes{};
    int64_t amount = 0;
    HAHMD7(unit_, header, /*search=*/false, /*backspace=*/true, /*check_type=*/false, 'r', letter,
           ndim, sizes, amount, st_);
    if (trace_failed(st_, routine_)) return false;
    if (amount == count) return true;
    return disagree("the statement file's count for header '" + std::string(header) + "' is " +
                    std::to_string(count) + ", the table file holds " + std::to_string(amount) +
                    " entries there");
  }
  // A header the statement file's flags ask for: when the table file does
  // not hold it, the two files disagree.
  bool held(std::string_view header) {
    bool found = false;
    PS4BFS(unit_, header, found, st_);
    if (trace_failed(st_, routine_)) return false;
    if (found) return true;
    return disagree("the statement file's flags ask for header '" + std::string(header) +
                    "', which the table file does not hold");
  }
  // The report of a disagreement: what differs, then both files named, the
  // statement file first.  False.
  bool disagree(const std::string& what) {
    QXTOWE('t', 0, 'x',
           " %% The Auxiliary Statement file and the Auxiliary Table file disagree: " + what +
               ". One of them is damaged.");
    QXTUN(kvun1().axsun);
    QXTUN(unit_);
    fail_traced(kAuxiliaryFilesDisagree, routine_, st_);
    return false;
  }

  Status& status() { return st_; }
  int32_t unit() const { return unit_; }

 private:
  int32_t unit_;
  std::string_view routine_;
  Status& st_;
  std::string long_name_ = std::string(70, ' ');
};

// Saves the echo of headers and switches it off for the readers.
bool echo_off(std::string& saved, std::string_view routine, Status& st) {
  saved.assign(5, ' ');
  QXEHA(saved, st);
  if (trace_failed(st, routine)) return false;
  QXSEHA("off", st);
  return !trace_failed(st, routine);
}

// Start of each object's arguments in its list of argument sets:
// start(1) = 1, start(i + 1) = start(i) + count(i).
void argument_starts(std::span<const int32_t> counts, std::span<int32_t> starts, int32_t n) {
  int32_t next = 1;
  for (int32_t i = 0; i < n; ++i) {
    starts[static_cast<std::size_t>(i)] = next;
    next += counts[static_cast<std::size_t>(i)];
  }
}

// ---- KVRXT1, group by group ------------------------------------------------

// Every count of the statement file's head that sizes a header of the
// table file, against that header, before any group is read: a group the
// head calls empty is not read at all, a group it counts must be there,
// and the values of one group are checked against the counts of others (a
// coefficient number against the coefficients, a set number against the
// sets), so a damaged count would otherwise be blamed on the table file
// alone.
bool head_counts_agree(HeaderReader& r, const AuxiliaryHead& h) {
  const struct {
    std::string_view header;
    int64_t count;
  } sized[] = {{"IGTP", h.NUMIG},  {"CSRI", h.DCSRIG}, {"FMHR", h.NUMFM}, {"INNM", h.NUMIN},
               {"CSNM", h.NUMCS},  {"CSTN", h.DCSSTN}, {"STNM", h.NUMST}, {"SSLS", h.NUMSS},
               {"FLTP", h.NUMFL},  {"RDFN", h.NUMRD},  {"TRF1", h.NUMTR}, {"WRFN", h.NUMWR}};
  for (const auto& c : sized)
    if (!r.count_agrees(c.header, c.count, /*counted=*/true)) return false;
  return true;
}

bool read_statements(HeaderReader& r, const AuxiliaryHead& h) {
  ZXINC5& z = zxinc5();
  if (!r.texts("IGTP", z.IGTP, z.MMNIG, h.NUMIG)) return false;
  if (!r.integers("IGLN", z.IGLNO, z.MMNIG, h.NUMIG)) return false;
  if (!r.integers("NCSR", z.NCSRIG, z.MMNIG, h.NUMIG)) return false;
  // The lists lie one after another and fill CSRI.
  if (!r.list_lengths("NCSR", z.NCSRIG, h.NUMIG, h.DCSRIG, "CSRI")) return false;
  if (!r.integers("CSRI", z.CSRIG, z.DCSRIG, h.DCSRIG)) return false;
  if (!r.letters("IGPS", z.IGPOSTSIM, z.MMNIG, h.NUMIG)) return false;
  if (!r.integers("IGTN", z.IGTBN, z.MMNIG, h.NUMIG)) return false;
  if (!r.letters("FMHR", z.FMHasRAS, z.MMNFM, h.NUMFM)) return false;
  return r.names("INNM", z.INNAM, z.MMNIN, h.NUMIN);
}

bool read_coefficients(HeaderReader& r, const AuxiliaryHead& h, int32_t& NUCS) {
  ZXINC1& c = zxinc1();
  const int32_t n = h.NUMCS;
  if (!r.names("CSNM", c.CSNAM, c.MMNCS, n)) return false;
  if (!r.argument_sets("CNIN", c.CSNIND, c.MMNCS, n, "CSTN", c.CSSTN, c.DCSSTN, h.DCSSTN, h.NUMST))
    return false;
  // CSOW through a buffer of its own: "y" and "n" only.
  std::vector<char> owned(static_cast<std::size_t>(std::max(n, 1)), ' ');
  if (!r.letters("CSOW", owned, n, n)) return false;
  for (int32_t i = 0; i < n; ++i) {
    const char letter = owned[static_cast<std::size_t>(i)];
    if (letter != 'y' && letter != 'n')
      return r.damaged("CSOW",
                       "entry " + std::to_string(i + 1) + " is \"" + std::string(1, letter) +
                           "\", expected \"y\" or \"n\"",
                       "E-Unexpected CSOW");
    c.CSOW[static_cast<std::size_t>(i)] = letter == 'y' ? 1 : 0;
  }
  if (!r.letters("CSSM", c.CSSMCH, c.MMNCS, n)) return false;
  if (!r.letters("CSTP", c.CSTP, c.MMNCS, n)) return false;
  if (!r.letters("CSAS", c.CSAS, c.MMNCS, n)) return false;
  if (!r.letters("CSNU", c.CSNUD, c.MMNCS, n)) return false;
  // The domain and codomain of a set mapping (none when not positive).
  if (!r.integers("CSMD", c.CSMPDM, c.MMNCS, n)) return false;
  if (!r.entries_within("CSMD", c.CSMPDM, n, kNoLow, h.NUMST)) return false;
  if (!r.integers("CSMC", c.CSMPCD, c.MMNCS, n)) return false;
  if (!r.entries_within("CSMC", c.CSMPCD, n, kNoLow, h.NUMST)) return false;
  if (!r.letters("CSIU", c.CSIUFM, c.MMNCS, n)) return false;
  if (!r.integers("CSDI", c.CSDIF, c.MMNCS, n)) return false;
  if (!r.texts("CSLB", c.CSLB, c.MMNCS, n)) return false;
  if (!r.integers("CSRP", c.CSVRP, c.MMNCS, n)) return false;
  int32_t letters = 0;
  if (!r.integer("TPCR", letters)) return false;
  if (!r.within("TPCR", 1, letters, 0, kNoHigh)) return false;
  if (!r.letters("CSRT", c.CSVRST, c.DCSVRST, letters, HeaderReader::Count::own)) return false;
  if (!r.integer("NUCS", NUCS)) return false;
  if (!r.within("NUCS", 1, NUCS, 0, n)) return false;
  if (!r.letters("CSPI", c.CSPOSTSIM, c.MMNCS, n)) return false;
  if (!r.texts("CSMT", c.CSMPTP, c.MMNCS, n)) return false;
  argument_starts(c.CSNIND, c.CSSTNP, n);
  return true;
}

// The element names the model lists (sets whose ELST is "f") fill the
// element store from position 1, set after set in set order, as the SET
// statements and the EL2 file take them; the other sets have no place
// there (ELAD not positive) until their names are read in the run.
bool element_blocks(HeaderReader& r, int32_t n) {
  const ZXINC5& z = zxinc5();
  int64_t next = 1;
  for (int32_t s = 1; s <= n; ++s) {
    const auto k = static_cast<std::size_t>(s - 1);
    if (z.STELST[k] == 'f') {
      if (!r.within("ELAD", s, z.ELAD[k], next, next)) return false;
      next += z.SZUB[k];
    } else if (!r.within("ELAD", s, z.ELAD[k], kNoLow, 0)) {
      return false;
    }
  }
  return true;
}

bool read_sets(HeaderReader& r, const AuxiliaryHead& h) {
  ZXINC5& z = zxinc5();
  const int32_t n = h.NUMST;
  if (n > 0) {
    if (!r.names("STNM", z.STNM, z.MMNST, n)) return false;
    if (!r.integers("SZUB", z.SZUB, z.MMNST, n)) return false;
    if (!r.entries_within("SZUB", z.SZUB, n, 0, kNoHigh)) return false;
    if (!r.integers("ELAD", z.ELAD, z.MMNST, n)) return false;
    if (!r.texts("STLB", z.STLB, z.MMNST, n)) return false;
    if (!r.texts("STEH", z.STELHD, z.MMNST, n)) return false;
    if (!r.integers("STEF", z.STELFN, z.MMNST, n)) return false;
    if (!r.letters("ELST", z.STELST, z.MMNST, n)) return false;
    if (!element_blocks(r, n)) return false;
    if (!r.letters("STTP", z.STTP, z.MMNST, n)) return false;
    if (!r.integers("STIS", z.STISCN, z.MMNST, n)) return false;
    if (!r.integers("STIE", z.STIECN, z.MMNST, n)) return false;
    if (!r.integers("STSI", z.STISIN, z.MMNST, n)) return false;
    if (!r.integers("STEI", z.STIEIN, z.MMNST, n)) return false;
    if (!r.texts("STTM", z.STISTM, z.MMNST, n)) return false;
    if (!r.letters("STPS", z.STPOSTSIM, z.MMNST, n)) return false;
    if (!r.letters_among("STPS", z.STPOSTSIM, n, "yn")) return false;
  }
  for (std::size_t s = static_cast<std::size_t>(std::max(n, 0)); s < z.STPOSTSIM.size(); ++s)
    z.STPOSTSIM[s] = '?';
  return true;
}

bool read_subsets(HeaderReader& r, const AuxiliaryHead& h) {
  ZXINC5& z = zxinc5();
  const int32_t n = h.NUMSS;
  if (!r.integers("SSLS", z.SSLTSN, z.MMNSS, n)) return false;
  if (!r.entries_within("SSLS", z.SSLTSN, n, 1, h.NUMST)) return false;
  if (!r.integers("SSBS", z.SSBGSN, z.MMNSS, n)) return false;
  if (!r.entries_within("SSBS", z.SSBGSN, n, 1, h.NUMST)) return false;
  if (!r.integers("SSEF", z.SSENFN, z.MMNSS, n)) return false;
  if (!r.texts("SSEH", z.SSENHD, z.MMNSS, n)) return false;
  if (!r.letters("SSPS", z.SSPOSTSIM, z.MMNSS, n)) return false;
  if (!r.letters_among("SSPS", z.SSPOSTSIM, n, "yn")) return false;
  for (int32_t s = std::max(n, 0); s < z.MMNSS; ++s) {
    const auto k = static_cast<std::size_t>(s);
    z.SSPOSTSIM[k] = '?';
    z.SSENHD.assign(k, " ");
    z.SSENFN[k] = 0;
  }
  return true;
}

bool read_files(HeaderReader& r, const AuxiliaryHead& h) {
  ZXINC5& z = zxinc5();
  const int32_t n = h.NUMFL;
  if (n > 0) {
    // FLSM through a buffer of its own: "y" is true, anything else false.
    std::vector<char> marks(static_cast<std::size_t>(n), ' ');
    if (!r.letters("FLSM", marks, n, n)) return false;
    for (int32_t i = 0; i < n; ++i)
      z.FLSM[static_cast<std::size_t>(i)] = marks[static_cast<std::size_t>(i)] == 'y' ? 1 : 0;
    if (!r.texts("FLTP", z.FLTYP, z.MMNFL, n)) return false;
    if (!r.texts_among("FLTP", z.FLTYP, n, {"old", "new", "wuv"})) return false;
    if (!r.letters("FLST", z.FLSTAT, z.MMNFL, n)) return false;
    if (!r.letters("FLFM", z.FLFM, z.MMNFL, n)) return false;
    if (!r.letters_among("FLFM", z.FLFM, n, "htg")) return false;
    if (!r.names("FLLN", z.FLLNAM, z.MMNFL, n)) return false;
    if (!r.texts("FLAN", z.FLANAM, z.MMNFL, n)) return false;
    if (!r.texts("FLTO", z.FLTOO, z.MMNFL, n)) return false;
    if (!r.letters("FLSP", z.FLSPSP, z.MMNFL, n)) return false;
  }
  return r.letters("FLUS", z.FLUDST, z.MMNFL, n + 1);
}

bool read_reads(HeaderReader& r, const AuxiliaryHead& h) {
  if (h.NUMRD <= 0) return true;
  ZXINC1& c = zxinc1();
  const int32_t n = h.NUMRD;
  if (!r.integers("RDFN", c.RDFLN, c.MMNRD, n)) return false;
  if (!r.matrix("RDAG", c.RDARG, c.MMNRD, kMaxArguments, n, kMaxArguments)) return false;
  if (!r.letters("RDIN", c.RDINIT, c.MMNRD, n)) return false;
  if (!r.texts("RDHD", c.RDHD, c.MMNRD, n)) return false;
  return r.texts("RDLN", c.RDLNM, c.MMNRD, n);
}

bool read_transfers_and_writes(HeaderReader& r, const AuxiliaryHead& h) {
  ZXINC5& z = zxinc5();
  if (h.NUMTR > 0) {
    const int32_t n = h.NUMTR;
    if (!r.integers("TRF1", z.TRFLN1, z.MMNTR, n)) return false;
    if (!r.integers("TRF2", z.TRFLN2, z.MMNTR, n)) return false;
    if (!r.texts("TRHD", z.TRHD, z.MMNTR, n)) return false;
    if (!r.letters("TRIH", z.TRIfHeaderExists, z.MMNTR, n)) return false;
  }
  if (h.NUMWR > 0) {
    const int32_t n = h.NUMWR;
    if (!r.integers("WRFN", z.WRFLN, z.MMNWR, n)) return false;
    if (!r.texts("WRHD", z.WRHD, z.MMNWR, n)) return false;
    if (!r.letters("WRVL", z.WRVLTP, z.MMNWR, n)) return false;
  }
  return true;
}

// The logical files the model's reads, writes and sets name: a file
// number (-1 for the terminal where a read or write may use it, 0 for none
// where a set or subset may have none) of a file the model's statements
// use (FLSM), as the files opened for the run are those.
bool files_used(HeaderReader& r, const AuxiliaryHead& h) {
  const ZXINC5& z = zxinc5();
  const ZXINC1& c = zxinc1();
  const auto used = [&](std::string_view header, std::span<const int32_t> list, int32_t n,
                        int32_t none) {
    for (int32_t k = 0; k < n; ++k) {
      const int32_t f = list[static_cast<std::size_t>(k)];
      if (f == none) continue;
      if (!r.within(header, k + 1, f, 1, h.NUMFL)) return false;
      if (z.FLSM[static_cast<std::size_t>(f - 1)] == 0)
        return r.damaged("FLSM", "entry " + std::to_string(f) + " says the model does not use file " +
                                     std::to_string(f) + ", but " + std::string(header) + " entry " +
                                     std::to_string(k + 1) + " names it");
    }
    return true;
  };
  return (h.NUMRD <= 0 || used("RDFN", c.RDFLN, h.NUMRD, -1)) &&
         (h.NUMWR <= 0 || used("WRFN", z.WRFLN, h.NUMWR, -1)) &&
         (h.NUMST <= 0 || used("STEF", z.STELFN, h.NUMST, 0)) && used("SSEF", z.SSENFN, h.NUMSS, 0);
}

// The lists of the statements (NCSR, CSRI) as the pass plan takes them, by
// the kind of each statement (IGTP): a READ lists the coefficient it reads;
// a formula the coefficient it assigns (or -1 for none, -100 for an
// assertion), its formula number (IGTN) within the formulas, 7 or 8 entries
// when it uses RAS balancing, and the coefficients it uses (not positive
// only in the post-simulation part); a WRITE or DISPLAY one entry, a write
// of a coefficient or variable (positive entry) saying which in WRVL; a
// zero-divide default at most one coefficient; a SET statement
// coefficients.  The statements of each kind "rd" and "wr" are the model's
// reads and writes, in order: RDCSN(k) is the coefficient of the k-th read.
class StatementLists {
 public:
  StatementLists(HeaderReader& r, const AuxiliaryHead& h) : r_(r), h_(h) {}

  bool check() {
    const ZXINC5& z = zxinc5();
    ZXINC1& c = zxinc1();
    if (!counted("rd", h_.NUMRD) || !counted("wr", h_.NUMWR)) return false;
    int64_t start = 0;
    int32_t reads = 0, writes = 0;
    for (int32_t i = 1; i <= h_.NUMIG; ++i) {
      const auto s = static_cast<std::size_t>(i - 1);
      i_ = i;
      n_ = z.NCSRIG[s];
      start_ = start;
      start += n_;
      const std::string_view kind = z.IGTP[s].substr(0, 2);
      bool ok = true;
      if (kind == "rd") {
        ok = length_within(1, kNoHigh) && entry(1, 1, h_.NUMCS);
        if (ok) c.RDCSN[static_cast<std::size_t>(reads++)] = e(1);
      } else if (kind == "fm") {
        ok = formula(z.IGPOSTSIM[s] == 'y', z.IGTBN[s]);
      } else if (kind == "wr" || kind == "ds") {
        ok = length_within(1, 1) && entry(1, kNoLow, h_.NUMCS);
        if (ok && kind == "wr") ok = write(++writes);
      } else if (kind == "zd") {
        ok = length_within(0, 1) && (n_ == 0 || entry(1, 1, h_.NUMCS));
      } else if (kind == "st") {
        for (int32_t k = 1; k <= n_ && ok; ++k) ok = entry(k, 1, h_.NUMCS);
      }
      if (!ok) return false;
    }
    return true;
  }

 private:
  int32_t e(int32_t k) const { return zxinc5().CSRIG[static_cast<std::size_t>(start_ + k - 1)]; }
  std::string statement() const {
    return "statement " + std::to_string(i_) + " (\"" +
           std::string(zxinc5().IGTP[static_cast<std::size_t>(i_ - 1)].substr(0, 2)) + "\")";
  }

  // The statements of kind `kind` are `count`.
  bool counted(std::string_view kind, int32_t count) {
    const ZXINC5& z = zxinc5();
    int32_t found = 0;
    for (int32_t i = 0; i < h_.NUMIG; ++i)
      if (z.IGTP[static_cast<std::size_t>(i)].substr(0, 2) == kind) ++found;
    if (found == count) return true;
    return r_.damaged("IGTP", "holds " + std::to_string(found) + " statements \"" +
                                  std::string(kind) + "\" but the model has " +
                                  std::to_string(count));
  }
  bool length_within(int64_t low, int64_t high) {
    if (n_ >= low && n_ <= high) return true;
    return r_.damaged("NCSR", "entry " + std::to_string(i_) + " is " + std::to_string(n_) +
                                  ", expected " + HeaderReader::range_text(low, high) + " for " +
                                  statement());
  }
  bool entry(int32_t k, int64_t low, int64_t high) {
    const int32_t v = e(k);
    if (v >= low && v <= high) return true;
    return r_.damaged("CSRI", "entry " + std::to_string(start_ + k) + " is " + std::to_string(v) +
                                  ", expected " + HeaderReader::range_text(low, high) +
                                  " in the list of " + statement());
  }
  bool formula(bool postsim, int32_t number) {
    if (!length_within(1, kNoHigh)) return false;
    const int32_t c = e(1);
    if (c != kNoCoefficient && c != kAssertion && !entry(1, 1, h_.NUMCS)) return false;
    if (number < 1 || number > h_.NUMFM)
      return r_.damaged("IGTN", "entry " + std::to_string(i_) + " is " + std::to_string(number) +
                                    ", expected the number of a formula, " +
                                    HeaderReader::range_text(1, h_.NUMFM));
    const char ras = zxinc5().FMHasRAS[static_cast<std::size_t>(number - 1)];
    if ((ras == 'y' || ras == 'Y') && !length_within(7, 8)) return false;
    for (int32_t k = 2; k <= n_; ++k)
      if (!entry(k, postsim ? kNoLow : 1, h_.NUMCS)) return false;
    return true;
  }
  bool write(int32_t w) {
    if (e(1) <= 0) return true;
    const char what = zxinc5().WRVLTP[static_cast<std::size_t>(w - 1)];
    if (what == 'c' || what == 'v') return true;
    return r_.damaged("WRVL", "entry " + std::to_string(w) + " is \"" + std::string(1, what) +
                                  "\", expected \"c\" or \"v\" for the write of " + statement());
  }

  static constexpr int32_t kNoCoefficient = -1;  // a formula that assigns none
  static constexpr int32_t kAssertion = -100;    // an assertion

  HeaderReader& r_;
  const AuxiliaryHead& h_;
  int32_t i_ = 0;
  int32_t n_ = 0;
  int64_t start_ = 0;
};

// ---- KVRXT2 -----------------------------------------------------------------

bool read_variables(HeaderReader& r, const AuxiliaryHead& h) {
  ZXINC1& c = zxinc1();
  const int32_t n = h.NUMVC;
  if (!r.names("VCNM", c.VCNAM, c.MMNVC, n)) return false;
  if (!r.letters("VCST", c.VCSTAT, c.MMNVC, n)) return false;
  if (!r.argument_sets("VNIN", c.VCNIND, c.MMNVC, n, "VSTN", c.VCSTN, c.DVCSTN, h.NVCSTN, h.NUMST))
    return false;
  if (!r.letters("VCPG", c.VCPGCH, c.MMNVC, n)) return false;
  if (!r.texts("VCLB", c.VCLB, c.MMNVC, n)) return false;
  if (!r.integers("NCSV", c.NCSMVC, c.MMNVC, n)) return false;
  if (!r.integers("CSMV", c.CSMVC, c.DCSMVC, h.DCSMVC)) return false;
  if (!r.integers("VCLV", c.VCLEV, c.MMNVC, n)) return false;
  if (!r.texts("VCLC", c.VCLEVC, c.MMNVC, n)) return false;
  if (!r.letters("VCTP", c.VCTP, c.MMNVC, n)) return false;
  if (h.flag(5)) {
    if (!r.letters("CVTP", c.CVCTP, c.MMNCVC, h.NCVC)) return false;
    if (!r.letters("BVTP", c.BVCTP, c.MMNBVC, h.NBVC)) return false;
  }
  argument_starts(c.VCNIND, c.VCSTNP, n);
  c.NUMVC = n;
  return true;
}

bool read_equations(HeaderReader& r, const AuxiliaryHead& h) {
  ZXINC1& c = zxinc1();
  const int32_t n = h.NUMEQ;
  if (!r.names("EQNM", c.EQNAM, c.MMNEQ, n)) return false;
  if (!r.texts("EQLB", c.EQLB, c.MMNEQ, n)) return false;
  if (!r.letters("EQST", c.EQSTAT, c.MMNEQ, n)) return false;
  if (!r.argument_sets("ENIN", c.EQNIND, c.MMNEQ, n, "ESTN", c.EQSTN, c.DEQSTN, h.DEQSTN, h.NUMST))
    return false;
  if (!r.letters("EQPG", c.EQPGCH, c.MMNEQ, n)) return false;
  if (!r.integers("ENSB", c.EqNSubmat, c.MMNEQ, n)) return false;
  if (!r.integers("EOIN", c.EqOccInfo, c.DEqOccInfo, h.DEqOccInfo)) return false;
  if (!r.integers("VOIN", c.VcOccInfo, c.DVcOccInfo, h.DVcOccInfo)) return false;
  if (!r.integers("VOSI", c.VcOccsInfo, c.DVcOccInfo, h.DVcOccInfo)) return false;
  argument_starts(c.EQNIND, c.EQSTNP, n);
  return true;
}

}  // namespace

bool table_names_readable(int32_t unit, std::string_view header, TextArrayView names,
                          int32_t count, std::string_view routine, Status& st) {
  for (int32_t k = 0; k < count; ++k) {
    for (const char c : names[static_cast<std::size_t>(k)]) {
      const auto code = static_cast<unsigned char>(c);
      if (code >= 0x20 && code < 0x7f) continue;
      fail_table_damaged(unit, header,
                         "entry " + std::to_string(k + 1) + " holds the character code " +
                             std::to_string(code) + ", which no name holds",
                         kTableDamaged, routine, st);
      return false;
    }
  }
  return true;
}

void KVIAFS(int32_t MMNFL, std::span<char> AFS, std::span<char> FLTEMPCOPY, Status& st) {
  const auto files = static_cast<std::size_t>(std::max(MMNFL, 0));
  if (!storage_holds(int64_t{kFileNameSlots} * MMNFL, AFS.size(), "KVIAFS", st) ||
      !storage_holds(MMNFL, FLTEMPCOPY.size(), "KVIAFS", st))
    return;
  std::fill_n(AFS.begin(), files * kFileNameSlots, 'n');
  std::fill_n(FLTEMPCOPY.begin(), files, 'n');
}

void KVRXT1(int32_t AXTUN, const AuxiliaryHead& head, std::string& creation, int32_t& NUCS,
            Status& st) {
  constexpr std::string_view kName = "KVRXT1";
  std::string echo;
  if (!echo_off(echo, kName, st)) return;
  HeaderReader r(AXTUN, kName, st);
  creation.assign(40, ' ');
  TextArray dtxt(1, 40);
  if (!r.texts("DTXT", dtxt, 1, 1, HeaderReader::Count::own)) return;
  fassign(creation, dtxt[0]);
  NUCS = 0;

  ZXINC5& z = zxinc5();
  ZXINC1& c = zxinc1();
  z.NUMIG = head.NUMIG;
  z.NUMST = head.NUMST;
  z.NUMSS = head.NUMSS;
  z.NUMWR = head.NUMWR;
  z.NUMTR = head.NUMTR;
  z.NUMFL = head.NUMFL;
  c.NUMCS = head.NUMCS;
  c.NUMRD = head.NUMRD;

  if (!head_counts_agree(r, head)) return;
  if (!read_statements(r, head)) return;
  if (head.NUMCS > 0 && !read_coefficients(r, head, NUCS)) return;
  if (!read_sets(r, head)) return;
  KVBAS1_KVRDSETEXPINFO(head.NUMST, AXTUN, st);
  if (trace_failed(st, kName)) return;
  KVBAS1_KVASETEXPSTACK(debg(211) != 0, st);
  if (trace_failed(st, kName)) return;
  if (!read_subsets(r, head)) return;
  if (!read_files(r, head)) return;
  if (!read_reads(r, head)) return;
  if (!read_transfers_and_writes(r, head)) return;
  if (!files_used(r, head)) return;
  if (!StatementLists(r, head).check()) return;
  QXSEHA(sig(echo), st);
  trace_failed(st, kName);
}

void KVRXT2(int32_t AXTUN, const AuxiliaryHead& head, Status& st) {
  constexpr std::string_view kName = "KVRXT2";
  std::string echo;
  if (!echo_off(echo, kName, st)) return;
  HeaderReader r(AXTUN, kName, st);
  const bool equations_used = head.flag(2);
  if (equations_used && head.NUMVC > 0 && !read_variables(r, head)) return;
  if (equations_used && head.NUMEQ > 0 && !read_equations(r, head)) return;
  ZXCOMP& cp = zxcomp();
  if (!r.held("CPIN")) return;
  if (!r.matrix("CPIN", cp.CPINT, 11, cp.DimCP, 11, head.NUMCP)) return;
  if (!r.texts("CPCH", cp.CPCHAR, cp.DimCP, head.NUMCP)) return;
  cp.NUMCP = head.NUMCP;
  QXSEHA(sig(echo), st);
  trace_failed(st, kName);
}

}  // namespace morvick
