/*
 * Writes tables of sets and their elements to data files and reads them back, in two layouts
 * chosen by the write type, "ha" or "4b". WRSTEL drives one SetElementWrite through a fixed order:
 * record length, storage checks, the choice of sets to leave out, then codes, names and positions.
 * RDSTE2 bundles its arguments for helpers that read the codes first, because the codes and the
 * caller's sizes decide the positions and the names to expect. QXHMEL only counts element names,
 * and RDSTS reads set names, sizes and labels. Helpers return false to end the call, with the
 * failure, if there is one, in the shared Status.
 */
#include "datafiles/set_tables.h"

#include <algorithm>
#include <string>
#include <vector>

#include "datafiles/array_descriptions.h"
#include "datafiles/char_arrays.h"
#include "datafiles/chunk_records.h"
#include "datafiles/creation_info.h"
#include "datafiles/header_records.h"
#include "datafiles/matrices.h"
#include "datafiles/record_checks.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"

namespace morvick {

namespace {

// Element names are written and read at this width, and RDSTS rejects an "ha" file whose set names
// have another, so changing it cuts off files already written.
constexpr std::size_t kNameWidth = 12;
constexpr std::size_t kLabelWidth = 80;

// The header of the element names of known set `set` on a "4b" file:
// "E" and the set number in three digits.  Sets beyond 999 have none.
bool element_header(int32_t set, std::string& header, std::string_view name, Status& st) {
  // Three digits are all the header can hold: set 1000 would come out as E000. The number is shown
  // in a message first, as the failure text does not carry it.
  if (set > 999) {
    QXTO1("Unable to write header Eddd for set %i", "", set, st);
    if (trace_failed(st, name)) return false;
    fail_internal("E - too many sets ", name, st);
    return false;
  }
  header = "E000";
  // Fills the digits from the right, so lower numbers keep their leading zeros: set 45 puts 5 in
  // place 3, 4 in place 2 and 0 in place 1, giving E045.
  for (int k = 3, v = set; k >= 1; --k, v /= 10)
    header[static_cast<std::size_t>(k)] = static_cast<char>('0' + v % 10);
  return true;
}

// The header is a record of its own, written before the data records it names. A nonzero result of
// the write is reported here, so callers need only stop on false.
bool write_header_record(int32_t unit, std::string_view header, std::string_view name, Status& st) {
  if (int32_t r = io::write_record(unit, {io::bytes_of(header)})) {
    QXWERR(unit, r, st);
    PERET(name);
    return false;
  }
  return true;
}

// PS4BFS: the file stands just after the header record when found.
bool find_header(int32_t unit, std::string_view header, bool& found, std::string_view name,
                 Status& st) {
  // An absent header is no failure: the result is still true and only found is false. Callers
  // therefore have to test both.
  PS4BFS(unit, header, found, st);
  if (trace_failed(st, name)) return false;
  return true;
}

// Back over the header record just found, so that a reader that searches
// again meets it at once.
bool back_over_header(int32_t unit, std::string_view name, Status& st) {
  QXBSP(unit, 1, st);
  return !trace_failed(st, name);
}

// The number of element names of the known sets among 1..numst.
int64_t known_names(int32_t numst, std::span<const int32_t> ssz, std::span<const char> stelst) {
  // Summed in 64 bits, since sizes that each fit 32 bits may not do so together. Both spans must
  // hold numst entries; callers check that beforehand.
  int64_t total = 0;
  for (int32_t i = 0; i < numst; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Sizes 3, 5, 2 with codes "kuk" give 5: the unknown set adds nothing, and a negative size is
    // passed over.
    if (ssz[k] >= 0 && stelst[k] == 'k') total += ssz[k];
  }
  return total;
}

// Views the codes as strings of width 1 over the same storage, so what a reader puts there lands
// directly in the caller's span.
TextArraySpan codes_span(std::span<char> codes) { return {codes.data(), codes.size(), 1}; }

constexpr std::string_view kWrstel = "WRSTEL";

// WRSTEL over one file: ELST, the element headers of a "4b" file, STEL and
// ELAD, each of the sets kept (those that are not post-simulation sets when
// these are left out).  The columns are declared with the entries they
// hold.  Each step returns false when the call must end (reported).
class SetElementWrite {
 public:
  // The view is kept by reference and must outlive this object. The declared dimensions come from
  // the lengths of the columns, while numst_ is the number of sets in use and may be smaller.
  SetElementWrite(int32_t unit, bool four_b, const SetTableView& sets, Status& st)
      : unit_(unit), four_b_(four_b), sets_(sets), numst_(sets.count),
        mmnst_(dim_of(sets.element_status.size())), mmel_(dim_of(sets.elements.size())),
        st_(st) {}

  // The record length of a "4b" file.
  bool start() {
    // limit_ stays 0 for an "ha" file, where nothing uses it. On a "4b" file it must be set before
    // the first chunk records are written.
    if (!four_b_) return true;
    QXBNF1("mmrlch", limit_, st_);
    return !trace_failed(st_, kWrstel);
  }

  // The storage of the columns written holds the sets (and ELAD, when
  // written) as declared.
  bool holds(bool write_elad) {
    // Columns are handed over with mmnst_ as their dimension, so the first positions must cover
    // that many entries, not just the sets in use. They are checked only when ELAD is wanted,
    // which lets a caller without ELAD pass an empty column.
    return storage_holds(numst_, sets_.sizes.size(), kWrstel, st_) &&
           storage_holds(std::max(mmnst_, numst_), sets_.element_status.size(), kWrstel, st_) &&
           (!write_elad ||
            storage_holds(std::max(mmnst_, numst_), sets_.first_positions.size(), kWrstel, st_));
  }

  // The post-simulation flags of the sets, when those sets are left out.
  bool leave_out() {
    // Must run before the write steps, which rely on leaving_ and ordinary_. Flags "nyn" give
    // ordinary_ 2 and leaving_ true. With "n" throughout, leaving_ stays false and the columns are
    // written straight from the view, as if no sets were to be left out.
    if (dim_of(sets_.postsim_flags.size()) < numst_) return internal("E-DimSTPostsim error");
    for (int32_t s = 1; s <= numst_; ++s) {
      const char c = sets_.postsim_flags[at(s)];
      if (c == 'n') {
        ++ordinary_;
      } else if (c == 'y') {
        leaving_ = true;
      } else {
        // A flag other than "n" or "y" ends the call before anything has been written to the file.
        return internal("E-Unexpected STPostsim value:" + std::string(1, c));
      }
    }
    return true;
  }

  // ELST: whether the sets kept have known elements.
  bool write_codes() {
    std::string stelst2;
    TextArrayView codes(sets_.element_status.data(), sets_.element_status.size(), 1);
    // Two numbers go with the column: the entries it is declared with and the entries to write.
    // They differ when the caller's column is longer than the number of sets.
    int32_t ncodes = numst_, dim_codes = mmnst_;
    if (leaving_) {
      // At least one character, so that the column has storage even when every set is left out;
      // ncodes is then 0.
      stelst2.assign(static_cast<std::size_t>(std::max(ordinary_, 1)), ' ');
      int32_t n = 0;
      // Closes the gaps: codes "kuk" with flags "nyn" become "kk". From here on an entry's place
      // is its rank among the kept sets, no longer its set number.
      for (int32_t s = 1; s <= numst_; ++s)
        if (kept(s)) stelst2[static_cast<std::size_t>(n++)] = sets_.status(s);
      if (n != ordinary_) return internal("E-NumOrdSets problem");
      codes = TextArrayView(stelst2.data(), stelst2.size(), 1);
      ncodes = ordinary_;
      dim_codes = static_cast<int32_t>(stelst2.size());
    }
    if (four_b_) {
      if (!write_header_record(unit_, "ELST", kWrstel, st_)) return false;
      WR1C1B(unit_, dim_codes, codes, 1, ncodes, limit_, kBlanks4, st_);
    } else {
      PUTCV(unit_, "ELST", codes, dim_codes, 1, ncodes, 1,
            fixed("STELST(NUMST) - whether sets have known elements (k means known)", 70), st_);
    }
    return !trace_failed(st_, kWrstel);
  }

  // A "4b" file: the elements of each set with known elements under a
  // header of its own.
  bool write_element_headers() {
    if (!four_b_) return true;
    // p is the position in the element column of the next known set's first name. It relies on the
    // names being packed set after set from 1: known sets of sizes 3 and 2 start at 1 and 4.
    int64_t p = 1;
    for (int32_t s = 1; s <= numst_; ++s) {
      // read_element_headers skips by the same test, so the two must change together. A known set
      // of size 0 still gets its header, and the reader looks for it.
      if (sets_.size(s) < 0 || !sets_.known(s)) continue;
      std::string header;
      if (!element_header(s, header, kWrstel, st_)) return false;
      if (!write_header_record(unit_, header, kWrstel, st_)) return false;
      WR1C1B(unit_, mmel_, sets_.elements, sat32(p), sets_.size(s), limit_, kBlanks4, st_);
      if (trace_failed(st_, kWrstel)) return false;
      p += sets_.size(s);
    }
    return true;
  }

  // STEL: the element names of the sets kept.
  bool write_names() {
    // Counts before writing, because PUTCV needs the number of names and the packed copy is
    // allocated from it.
    int64_t count = 0;
    for (int32_t s = 1; s <= numst_; ++s)
      if (sets_.size(s) >= 0 && sets_.known(s) && kept(s)) count += sets_.size(s);
    // The element headers go out between ELST and STEL; on an "ha" file this step does nothing.
    if (!write_element_headers()) return false;
    // The width is passed on as kNameWidth, so a column of another width is refused. An empty
    // column is let through, as it has no names to measure.
    if (mmel_ > 0 && sets_.elements.width() != kNameWidth)
      return internal("E-Unexpected size of STEL(1)");
    // With no set left out, the first count entries of the view's own column are written without a
    // copy, which again relies on packed names.
    if (!leaving_) {
      PUTCV(unit_, "STEL", sets_.elements, mmel_, 1, sat32(count),
            static_cast<int32_t>(kNameWidth), fixed("STEL array", 70), st_);
      return !trace_failed(st_, kWrstel);
    }
    // The names of the kept sets are gathered into a packed copy, as those of the sets left out
    // may lie between them. One entry is allocated even for a count of 0.
    TextArray stel2(static_cast<std::size_t>(std::max<int64_t>(count, 1)), kNameWidth);
    if (!kept_names(stel2, count)) return false;
    PUTCV(unit_, "STEL", stel2, static_cast<int32_t>(stel2.size()), 1, sat32(count),
          static_cast<int32_t>(kNameWidth), fixed("STEL array", 70), st_);
    return !trace_failed(st_, kWrstel);
  }

  // ELAD: the first position of each set's elements, among the names
  // written.
  void write_first_positions() {
    // With every set kept, the names keep their places, so the view's own positions still hold.
    if (!leaving_) {
      PUTIV(unit_, "ELAD", sets_.first_positions, mmnst_, 1, numst_, 1, fixed("ELAD array", 70),
            st_);
      trace_failed(st_, kWrstel);
      return;
    }
    // Leaving sets out moves the later names forward, so the positions are worked out afresh.
    // Known sets of sizes 3, 2 and 4 with the second left out give 1 and 4, where the full table
    // has 1, 4 and 6.
    std::vector<int32_t> elad2(static_cast<std::size_t>(std::max(ordinary_, 1)), 0);
    int32_t n = 0;
    int64_t next = 1;
    for (int32_t s = 1; s <= numst_; ++s) {
      if (!kept(s)) continue;
      if (n >= ordinary_) return (void)internal("E-NumOrdSets3 problem");
      elad2[static_cast<std::size_t>(n++)] = sat32(next);
      // A kept set that is unknown or empty is given the next free position but does not move it,
      // so the following set gets the same one.
      if (sets_.known(s) && sets_.size(s) > 0) next += sets_.size(s);
    }
    if (n != ordinary_) return (void)internal("E-NumOrdSets3 problem");
    PUTIV(unit_, "ELAD", elad2, static_cast<int32_t>(elad2.size()), 1, ordinary_, 1,
          fixed("ELAD array", 70), st_);
    // This is the last step, so there is nothing to stop: the call only adds the trace, and the
    // caller finds the failure in the Status.
    trace_failed(st_, kWrstel);
  }

 private:
  // Returns false so that a step can report and end in one statement.
  bool internal(std::string_view text) {
    fail_internal(text, kWrstel, st_);
    return false;
  }

  // When leaving_ is false the flags are not looked at, which matters because their column may
  // then be empty or unchecked.
  bool kept(int32_t s) const { return !leaving_ || sets_.postsim_flags[at(s)] == 'n'; }

  // The names of the sets kept into stel2 (count of them).
  bool kept_names(TextArray& stel2, int64_t count) {
    int64_t n = 0;
    for (int32_t s = 1; s <= numst_; ++s) {
      if (!sets_.known(s) || !kept(s)) continue;
      if (sets_.size(s) < 0) return internal("E-STSZ should not be negative here");
      // Tests the set's last position before any name is copied, in 64 bits so the sum cannot
      // overflow: first position 4 and size 2 need 5 entries.
      if (!storage_holds(int64_t{sets_.first(s)} + sets_.size(s) - 1,
                         static_cast<std::size_t>(mmel_), kWrstel, st_))
        return false;
      for (int32_t m = 1; m <= sets_.size(s); ++m) {
        // stel2 was allocated for count names, so this stops a write past its end; the test after
        // the loops catches too few.
        if (n >= count) return internal("E-NumEltToWrite2 problem");
        stel2.assign(static_cast<std::size_t>(n++), sets_.element_at(sets_.position(s, m)));
      }
    }
    return n == count || internal("E-NumEltToWrite2 problem");
  }

  const int32_t unit_;
  const bool four_b_;
  const SetTableView& sets_;
  const int32_t numst_;
  const int32_t mmnst_;          // the entries of STELST, as declared
  const int32_t mmel_;           // the element names, as declared
  Status& st_;
  int32_t limit_ = 0;            // the record length of a "4b" file
  bool leaving_ = false;         // some sets are left out
  int32_t ordinary_ = 0;         // the sets kept, when some are left out
};

}  // namespace

// The write type a reader uses: the one given (its first two characters)
// or the file's own.
bool reader_write_type(int32_t unit, bool given, std::string_view write_type, std::string& wt,
                       std::string_view name, Status& st) {
  // Blank first and two characters long, so that fassign fills a text of fixed length and a
  // shorter write type is not read past its end.
  wt.assign(2, ' ');
  if (given) {
    fassign(wt, write_type.substr(0, std::min<std::size_t>(2, write_type.size())));
    return true;
  }
  // The file is consulted only when no write type is given.
  QXFLWT("rd", unit, wt, st);
  return !trace_failed(st, name);
}

void WRSTEL(int32_t unit, std::string_view write_type, const SetTableView& sets,
            bool postsim_known, bool leave_out, bool write_elad, Status& st) {
  const bool four_b = fequal(write_type, "4b");
  if (!four_b && !fequal(write_type, "ha"))
    return fail_internal("E-Unexpected WriteType:" + std::string(write_type), kWrstel, st);
  SetElementWrite w(unit, four_b, sets, st);
  // Storage and flags are checked ahead of the first write, so a failure there leaves no partial
  // tables behind.
  if (!w.start() || !w.holds(write_elad)) return;
  if (postsim_known && leave_out && !w.leave_out()) return;
  if (!w.write_codes() || !w.write_names()) return;
  if (write_elad) w.write_first_positions();
}

namespace {

constexpr std::string_view kRdste2 = "RDSTE2";

// RDSTE2's arguments, as given, and the write type of the file.
struct SetElementsRead {
  // numst, elad_found, names_read and n_read are references to the caller's variables, so helpers
  // that take this struct as const still set them. It is filled by position in RDSTE2, so the
  // order of the members matters.
  int32_t unit;
  std::string wt;
  int32_t mmnst;
  std::string_view mmnst_name;
  int32_t& numst;
  std::span<const int32_t> ssz;
  std::span<int32_t> elad;
  bool& elad_found;
  bool& names_read;
  std::span<char> stelst;
  int32_t mmel;
  std::string_view mmel_name;
  TextArraySpan stel;
  int32_t& n_read;
};

// ELST: the kind of each set's elements.
bool read_elst(const SetElementsRead& r, std::string& long_name, Status& st) {
  if (r.wt == "4b") {
    bool found = false;
    // Without ELST on a "4b" file the call ends quietly: no failure is raised, and names_read
    // remains false.
    if (!find_header(r.unit, "ELST", found, kRdste2, st) || !found) return false;
    int32_t count = 0;
    std::string work(4, ' ');
    R1C1BD(r.unit, r.mmnst, r.mmnst_name, codes_span(r.stelst), 1, count, kBlanks4, work, st);
    if (trace_failed(st, kRdste2)) return false;
    // Here numst is an input: the file must hold exactly as many codes as the caller has sets. In
    // the "ha" branch it is an output, taken from the file.
    if (!file_value_holds(count == r.numst, r.unit, "ELST", "E 1 110", kRdste2, st)) return false;
  } else if (r.wt == "ha") {
    int32_t count = 0, length = 0;
    GETCVN(r.unit, "ELST", codes_span(r.stelst), r.mmnst, 1, count, length, long_name, st);
    if (trace_failed(st, kRdste2)) return false;
    r.numst = count;
    if (length != 1) {
      fail_damaged(r.unit, "ELST", "E-NCRead problem", kRdste2, st);
      return false;
    }
  }
  // Checked only now because an "ha" file has just supplied numst. The loops that follow index all
  // three tables up to it without further tests.
  return storage_holds(r.numst, r.ssz.size(), kRdste2, st) &&
         storage_holds(r.numst, r.stelst.size(), kRdste2, st) &&
         storage_holds(r.numst, r.elad.size(), kRdste2, st);
}

// ELAD: read, or rebuilt from the sizes (known sets packed from 1).
bool read_elad(const SetElementsRead& r, std::string& long_name, Status& st) {
  // The search only tells whether ELAD is there; stepping back lets GETIMC meet the header itself.
  if (!find_header(r.unit, "ELAD", r.elad_found, kRdste2, st)) return false;
  if (r.elad_found) {
    if (!back_over_header(r.unit, kRdste2, st)) return false;
    GETIMC(r.unit, "ELAD", r.elad, r.mmnst, 1, r.numst, 1, long_name, st);
    return !trace_failed(st, kRdste2);
  }
  // Sizes 3, 5, 2 with codes "kuk" give positions 1, 0, 4: an unknown set gets 0 and takes up no
  // room among the names.
  int64_t next = 1;
  for (int32_t i = 0; i < r.numst; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (r.ssz[k] < 0) return (fail_internal("E-Expect STSZ at least zero", kRdste2, st), false);
    if (r.stelst[k] == 'k') {
      r.elad[k] = sat32(next);
      next += r.ssz[k];
    } else if (r.stelst[k] == 'u') {
      r.elad[k] = 0;
    } else {
      fail_damaged(r.unit, "ELST", "E-Unexpected STELST:" + std::string(1, r.stelst[k]), kRdste2,
                   st);
      return false;
    }
  }
  return true;
}

// STEL: every element name at one header.
void read_stel(const SetElementsRead& r, std::string& long_name, Status& st) {
  int64_t amount = 0;
  HAHMD1(r.unit, "STEL", amount, st);
  if (trace_failed(st, kRdste2)) return;
  // The file may hold more names than the known sets need, and all of them are read: with 5
  // expected and 7 found, n_read becomes 7. Fewer than expected is treated as damage.
  const int64_t expected = known_names(r.numst, r.ssz, r.stelst);
  if (expected > amount) {
    QXTO2I("NEltExpect=%i, NEltFound=%i", R"(\x)", sat32(expected), sat32(amount), st);
    if (trace_failed(st, kRdste2)) return;
    return fail_damaged(r.unit, "STEL", "E-NEltExpect too large", kRdste2, st);
  }
  // Compared with the amount on the file, not the expected number, since the whole amount is read
  // into stel.
  if (r.mmel < amount) {
    QXTO2I("MMEL=%i, NEltFound=%i", R"(\x)", r.mmel, sat32(amount), st);
    if (trace_failed(st, kRdste2)) return;
    return fail_internal("E-MMEL not large enough", kRdste2, st);
  }
  GETCVC(r.unit, "STEL", r.stel, r.mmel, 1, sat32(amount), static_cast<int32_t>(kNameWidth),
         long_name, st);
  if (trace_failed(st, kRdste2)) return;
  r.n_read = sat32(amount);
  r.names_read = true;
}

// A "4b" file without STEL: one element header per known set.
void read_element_headers(const SetElementsRead& r, Status& st) {
  for (int32_t i = 0; i < r.numst; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (r.stelst[k] != 'k' || r.ssz[k] < 0) continue;
    std::string header;
    if (!element_header(i + 1, header, kRdste2, st)) return;
    bool found = false;
    if (!find_header(r.unit, header, found, kRdste2, st)) return;
    // A known set without its header ends the read with no failure. names_read then stays false,
    // though n_read already counts the sets before it.
    if (!found) return;
    // The last position this set will fill is tested against mmel before the read: first position
    // 4 and size 2 need 5.
    INCPAR(sat32(int64_t{r.elad[k]} + r.ssz[k] - 1), r.mmel, r.mmel_name, st);
    if (trace_failed(st, kRdste2)) return;
    int32_t count = 0;
    std::string work(4, ' ');
    // Reads straight into the set's own place in stel, starting at its ELAD position, so read_elad
    // must have run.
    R1C1BD(r.unit, r.mmel, r.mmel_name, r.stel, r.elad[k], count, kBlanks4, work, st);
    if (trace_failed(st, kRdste2)) return;
    if (!file_value_holds(count == r.ssz[k], r.unit, header, "E 1 210", kRdste2, st)) return;
    r.n_read = sat32(int64_t{r.n_read} + r.ssz[k]);
  }
  // Reached only after every known set has been read, so true means the names are complete.
  r.names_read = true;
}

}  // namespace

void RDSTE2(int32_t unit, bool wt_given, std::string_view write_type, int32_t mmnst,
            std::string_view mmnst_name, int32_t& numst, std::span<const int32_t> ssz,
            std::span<int32_t> elad, bool& elad_found, bool& names_read, std::span<char> stelst,
            int32_t mmel, std::string_view mmel_name, TextArraySpan stel, int32_t& n_read,
            Status& st) {
  std::string wt;
  if (!reader_write_type(unit, wt_given, write_type, wt, kRdste2, st)) return;
  // Cleared before the checks and reads, so that an early return from any of them cannot pass for
  // a finished read.
  elad_found = false;
  names_read = false;
  n_read = 0;
  if (!storage_holds(mmnst, stelst.size(), kRdste2, st) ||
      !storage_holds(mmnst, elad.size(), kRdste2, st) ||
      !storage_holds(mmel, stel.size(), kRdste2, st))
    return;
  const SetElementsRead r{unit, wt, mmnst, mmnst_name, numst, ssz, elad, elad_found,
                          names_read, stelst, mmel, mmel_name, stel, n_read};
  std::string long_name(70, ' ');
  if (!read_elst(r, long_name, st) || !read_elad(r, long_name, st)) return;
  // Only a "4b" file is searched for STEL; an "ha" file goes straight to read_stel. When a "4b"
  // file has STEL, it is used in preference to the element headers.
  bool present = true;
  if (wt == "4b") {
    if (!find_header(unit, "STEL", present, kRdste2, st)) return;
    if (present && !back_over_header(unit, kRdste2, st)) return;
  }
  if (present) return read_stel(r, long_name, st);
  read_element_headers(r, st);
}

void QXHMEL(int32_t unit, int32_t mmnst, int32_t numst, std::span<const int32_t> ssz, bool& found,
            std::span<char> stelst, int32_t& n_names, Status& st) {
  constexpr std::string_view kName = "QXHMEL";
  n_names = 0;
  if (!find_header(unit, "STEL", found, kName, st)) return;
  // With STEL present its own count is the answer, and stelst and ssz are left untouched.
  if (found) {
    if (!back_over_header(unit, kName, st)) return;
    int64_t amount = 0;
    HAHMD1(unit, "STEL", amount, st);
    if (trace_failed(st, kName)) return;
    n_names = sat32(amount);
    return;
  }
  // This search overwrites found, so it ends up false only when neither header is there.
  if (!find_header(unit, "ELST", found, kName, st) || !found) return;
  if (!storage_holds(mmnst, stelst.size(), kName, st)) return;
  int32_t count = 0;
  std::string work(4, ' ');
  R1C1BD(unit, mmnst, "MMNST", codes_span(stelst), 1, count, kBlanks4, work, st);
  if (trace_failed(st, kName)) return;
  // The sum pairs codes with the caller's sizes entry by entry, so it makes sense only if the file
  // has as many codes as the caller has sets.
  if (count != numst) return fail_damaged(unit, "ELST", "E-NUMST problem", kName, st);
  if (!storage_holds(numst, ssz.size(), kName, st)) return;
  n_names = sat32(known_names(numst, ssz, stelst));
}

void RDSTS(int32_t unit, bool wt_given, std::string_view write_type, int32_t mmnst,
           std::string_view mmnst_name, bool& found, int32_t& nsets, TextArraySpan stnm,
           std::span<int32_t> ssz, TextArraySpan stlb, Status& st) {
  constexpr std::string_view kName = "RDSTS";
  std::string wt;
  if (!reader_write_type(unit, wt_given, write_type, wt, kName, st)) return;
  found = false;
  if (!storage_holds(mmnst, stnm.size(), kName, st) ||
      !storage_holds(mmnst, ssz.size(), kName, st) || !storage_holds(mmnst, stlb.size(), kName, st))
    return;
  // All three headers are needed. If one is absent the call returns without a failure and with
  // found false, though tables read before it are already filled.
  if (wt == "4b") {
    std::string work(4, ' ');
    bool here = false;
    if (!find_header(unit, "STNM", here, kName, st) || !here) return;
    R1C1BD(unit, mmnst, mmnst_name, stnm, 1, nsets, kBlanks4, work, st);
    if (trace_failed(st, kName)) return;
    if (!find_header(unit, "STSZ", here, kName, st) || !here) return;
    int32_t sizes = 0;
    R1I1BD(unit, mmnst, mmnst_name, ssz, 1, sizes, kBlanks4, work, st);
    if (trace_failed(st, kName)) return;
    if (!find_header(unit, "STLB", here, kName, st) || !here) return;
    int32_t labels = 0;
    R1C1BD(unit, mmnst, mmnst_name, stlb, 1, labels, kBlanks4, work, st);
    if (trace_failed(st, kName)) return;
    // STNM set nsets; the sizes and labels must match it, or entries of the three tables would not
    // belong to the same sets.
    if (!file_value_holds(sizes == nsets, unit, "STSZ", "E 1 110", kName, st)) return;
    if (!file_value_holds(labels == nsets, unit, "STLB", "E 1 120", kName, st)) return;
    found = true;
    return;
  }
  if (wt == "ha") {
    std::string long_name(70, ' ');
    int32_t length = 0;
    GETCVN(unit, "STNM", stnm, mmnst, 1, nsets, length, long_name, st);
    if (trace_failed(st, kName)) return;
    // The width on the file must be exactly 12; this is tested before the sizes are read.
    if (length != static_cast<int32_t>(kNameWidth))
      return fail_damaged(unit, "STNM", "E-NCRead/LLST problem", kName, st);
    GETIMC(unit, "SSZ", ssz, mmnst, 1, nsets, 1, long_name, st);
    if (trace_failed(st, kName)) return;
    GETCVN(unit, "STLB", stlb, mmnst, 1, nsets, length, long_name, st);
    if (trace_failed(st, kName)) return;
    if (length != static_cast<int32_t>(kLabelWidth))
      return fail_damaged(unit, "STLB", "E-NCRead/LLABEL problem", kName, st);
  }
  found = true;
}

}  // namespace morvick
