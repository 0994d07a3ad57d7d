// The job, set and output files of master and servant runs.
#include "simulation/servant_exchange.h"

#include <algorithm>
#include <span>
#include <string>

#include "datafiles/array_descriptions.h"
#include "datafiles/char_arrays.h"
#include "datafiles/header_records.h"
#include "datafiles/matrices.h"
#include "datafiles/new_files.h"
#include "datafiles/real_finders.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/units.h"
#include "tables/main_records.h"
#include "tables/model_tables.h"
#include "tables/run_sizes.h"
#include "tables/solution_arrays.h"
#include "tables/store_growth.h"
#include "tables/stores.h"

namespace morvick {

namespace {

// Cuts trailing blanks, so that blank-padded text compares equal to a bare word. The result is a
// view into the caller's text, and text that is all blanks gives an empty view.
std::string_view word_of(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A unit handed out and given back on every way out, its file closed
// first when it was opened.
class ExchangeUnit {
 public:
  ExchangeUnit(std::string_view description, Status& st) {
    std::string desc(description);
    QXUNI2("new", unit_, desc, st);
    // Only a unit that was really handed out may be given back. The test reads st, so the caller
    // must pass a status that has not already failed.
    taken_ = !st.failed();
  }
  // Not copyable, since two owners would both close the file and give back the same unit.
  ExchangeUnit(const ExchangeUnit&) = delete;
  ExchangeUnit& operator=(const ExchangeUnit&) = delete;
  ~ExchangeUnit() {
    // Clean-up has a status of its own, so a failure here cannot replace the error that made the
    // caller leave.
    Status mine;
    if (opened_) CLSEQ(unit_, "keep", mine);
    if (taken_) QXUNIT("end", unit_, mine);
  }
  // Opens name; false when it cannot be opened.
  bool open(std::string_view name, std::string_view status_word, std::string_view type_word,
            Status& st) {
    OPFLPN(unit_, sig(name), status_word, type_word, opened_, st);
    // False has two meanings the callers tell apart: st has failed, or st is still good and the
    // file simply was not opened. In the second case the caller words the error itself.
    return opened_ && !st.failed();
  }
  // Closes a new Header Array file with its checks.
  void close_new(Status& st) {
    // Cleared before the close, so that the destructor does not close the file a second time even
    // when the checks fail. The unit itself is still given back by the destructor.
    opened_ = false;
    CLNWHF(unit_, "keep", st);
  }
  int32_t unit() const { return unit_; }
  bool taken() const { return taken_; }

 private:
  int32_t unit_ = 0;
  bool taken_ = false;
  bool opened_ = false;
};

// The header and opened-file echoes, switched off while the job file is
// read and restored on every way out.
class EchoesOff {
 public:
  explicit EchoesOff(Status& st) {
    // Both settings must be saved before they are switched off below, or the destructor would
    // restore "off".
    QXEHA(header_echo_, st);
    QXEFO(file_echo_, st);
    Status mine;
    QXSEHA("off", mine);
    QXSEFO(false);
  }
  EchoesOff(const EchoesOff&) = delete;
  EchoesOff& operator=(const EchoesOff&) = delete;
  ~EchoesOff() {
    Status mine;
    // A header echo that is still blank, as it was before QXEHA was asked, is no setting to go
    // back to and is skipped.
    if (!word_of(header_echo_).empty()) QXSEHA(word_of(header_echo_), mine);
    QXSEFO(file_echo_);
  }

 private:
  std::string header_echo_ = std::string(5, ' ');
  bool file_echo_ = false;
};

// Reads the integers of header into values (a 2I matrix of that many
// rows and one column).
void read_integers(int32_t unit, std::string_view header, std::span<int32_t> values,
                   Status& st) {
  std::string long_name(70, ' ');
  const int32_t n = static_cast<int32_t>(values.size());
  GETIMC(unit, header, values, n, 1, n, 1, long_name, st);
}

// A flag held as 0 or 1 on the job file.
bool read_flag(int32_t unit, std::string_view header, std::string_view refusal, bool& flag,
               Status& st) {
  int32_t value = 0;
  read_integers(unit, header, std::span<int32_t>(&value, 1), st);
  if (trace_failed(st, "KVRJSL")) return false;
  // Any other value is refused and flag keeps what it held, so a caller that gets false must not
  // go on as if the flag had been read.
  if (value != 0 && value != 1) {
    fail_internal(refusal, "KVRJSL", st);
    return false;
  }
  flag = value == 1;
  return true;
}

// The record after "SIDN": 4 characters and three doubles, exactly.
void read_sidn(int32_t unit, ServantJob& job, Status& st) {
  std::string work(4, ' ');
  // The three values are not under a header of their own: they are in the raw record that follows
  // "SIDN", so the file must be positioned there first.
  POSFIL(unit, "SIDN", work, st);
  if (st.failed()) return;
  int64_t length = 0;
  int32_t iostat = io::peek_record_length(unit, length);
  constexpr int64_t kSidnLength = 4 + 3 * static_cast<int64_t>(sizeof(double));
  // The length is tested before anything is read, so a wrong record leaves job.sidn untouched.
  // With 8-byte doubles the record must be 28 bytes: 20 would give 2012 and 36 would give 2013.
  if (iostat == 0 && length != kSidnLength) iostat = length < kSidnLength ? 2012 : 2013;
  std::string blanks(4, ' ');
  // The 4 characters are read only to bring the doubles into line, and are then dropped.
  if (iostat == 0)
    iostat = io::read_record(unit, {io::bytes_into(blanks), io::bytes_into(job.sidn[0]),
                                    io::bytes_into(job.sidn[1]), io::bytes_into(job.sidn[2])});
  if (iostat != 0) report_read(unit, iostat, st);
}

// Reads as much as the action needs: "psp1" and "cmffile" take one header each and return, "ksint"
// stops after the "SIDN" record, and "rest" reads that same part again and goes on to the end.
void read_job(int32_t unit, std::string_view action, int32_t msts_rows, ServantJob& job,
              Status& st) {
  if (action == "psp1") {
    read_flag(unit, "PSP1", "E-Unexpected integer value for MasterDoPostsimPass1",
              job.MasterDoPostsimPass1, st);
    return;
  }
  if (action == "cmffile") {
    std::string name(512, ' ');
    std::string long_name(70, ' ');
    GETCVC(unit, "MCMF", TextArraySpan(name), 1, 1, 1, 512, long_name, st);
    if (trace_failed(st, "KVRJSL")) return;
    mslave().master_cmf = name;
    return;
  }
  std::array<int32_t, 2> ksnt{};
  read_integers(unit, "KSNT", ksnt, st);
  if (trace_failed(st, "KVRJSL")) return;
  job.KSINT = ksnt[0];
  job.second_ksnt = ksnt[1];
  read_sidn(unit, job, st);
  if (trace_failed(st, "KVRJSL") || action == "ksint") return;

  if (!read_flag(unit, "CPDA", "E-Unexpected integer value for MasterCPDOAC", job.MasterCPDOAC,
                 st))
    return;
  read_integers(unit, "LNZ1", std::span<int32_t>(&job.LNZ1, 1), st);
  if (trace_failed(st, "KVRJSL")) return;
  read_integers(unit, "NZBG", job.NZBG, st);
  if (trace_failed(st, "KVRJSL")) return;
  if (!read_flag(unit, "US48", "E-Unexpected value for USE48", job.USE48, st)) return;
  ZXINC5& z = zxinc5();
  // One column for the whole shock and one for each subtotal. With 5 rows and 2 subtotals, "MSTS"
  // is read as 5 by 3, 15 values, packed without gaps because the row dimension is msts_rows too.
  const int32_t columns = 1 + std::max(z.NSUBTO, 0);
  std::span<float> cumcol(z.CUMCOL.data(), z.CUMCOL.size());
  std::string long_name(70, ' ');
  GETRMC(unit, "MSTS", cumcol, std::max(msts_rows, 0), columns, std::max(msts_rows, 0), columns,
         long_name, st);
  if (trace_failed(st, "KVRJSL")) return;
  // Read into a local first, so the shared record changes only when the file held a proper 0 or 1.
  bool valid = false;
  if (!read_flag(unit, "P2L2", "E-Unexpected value for PIV2LH2Valid", valid, st)) return;
  ctx().part<KVPIV2LH2>().word1 = valid;
}

// The count a header promises, checked against the bytes the file still
// holds before anything is sized from it.
bool count_fits(int32_t unit, int64_t count, int64_t bytes_each, Status& st) {
  int64_t left = 0;
  if (const int32_t iostat = io::bytes_left(unit, left); iostat != 0) {
    QXRERR(unit, iostat, st);
    return false;
  }
  // Dividing the bytes left, instead of multiplying the count, cannot overflow however large the
  // count is. With 120 bytes left and 12 bytes each, 10 entries pass and 11 are refused.
  if (count < 0 || count > left / bytes_each) {
    fail_traced("E-Slave Set file holds less than its headers say", "KVRSSL", st);
    return false;
  }
  return true;
}

}  // namespace

void KVRJSL(std::string_view action, int32_t msts_rows, ServantJob& job, Status& st) {
  const std::string_view a = word_of(action);
  // An unknown action is refused before the echoes are switched off or a unit is taken.
  if (a != "cmffile" && a != "ksint" && a != "rest" && a != "psp1")
    return fail_internal("E-Unexpected ACTION: " + std::string(a), "KVRJSL", st);
  // Declared before the file so that it is destroyed after it: the job file is closed while the
  // echoes are still off, and only then are they restored.
  EchoesOff echoes(st);
  if (trace_failed(st, "KVRJSL")) return;
  ExchangeUnit file("SLJIUN", st);
  if (trace_failed(st, "KVRJSL")) return;
  if (!file.open(mslave().job_file, "old", "unformatted", st)) {
    if (trace_failed(st, "KVRJSL")) return;
    return fail_traced("E-Unable to open Slave Job file", "KVRJSL", st);
  }
  read_job(file.unit(), a, msts_rows, job, st);
}

// Hands back a result for two actions only: the Command file name for "cmffile" and a leading 'y'
// or 'n' for "psp1". For the others the job is dropped and cmf_name stays as it was.
void KVRJSL(std::string_view action, std::string& cmf_name, Status& st) {
  ServantJob job;
  KVRJSL(action, 0, job, st);
  if (st.failed()) return;
  const std::string_view a = word_of(action);
  if (a == "cmffile") {
    fassign(cmf_name, mslave().master_cmf);
  } else if (a == "psp1" && !cmf_name.empty()) {
    cmf_name[0] = job.MasterDoPostsimPass1 ? 'y' : 'n';
  }
}

void KVRSSL(Status& st) {
  ExchangeUnit file("SLSTUN", st);
  if (trace_failed(st, "KVRSSL")) return;
  if (!file.open(mslave().set_file, "old", "header", st)) {
    if (trace_failed(st, "KVRSSL")) return;
    return fail_traced("E-Unable to open Slave Set file", "KVRSSL", st);
  }
  const int32_t unit = file.unit();
  ZXINC5& z = zxinc5();
  // The counts come from this program's own tables, not from the file, and are held to the array
  // sizes so that the spans below stay inside them. A negative count reads as none.
  const int32_t sets = std::clamp(z.NUMST, 0, static_cast<int32_t>(z.SSZ.size()));
  const int32_t subsets = std::clamp(z.NUMSS, 0, static_cast<int32_t>(z.SSIOS.size()));
  std::string long_name(70, ' ');
  read_integers(unit, "SSZ ", std::span<int32_t>(z.SSZ.data(), static_cast<std::size_t>(sets)), st);
  if (trace_failed(st, "KVRSSL")) return;
  read_integers(unit, "ELAD", std::span<int32_t>(z.ELAD.data(), static_cast<std::size_t>(sets)),
                st);
  if (trace_failed(st, "KVRSSL")) return;

  // The element names: the store grows to the count on file first.
  int64_t elements = 0;
  HAHMD1(unit, "STEL", elements, st);
  // The count is tested at 12 bytes a name before the store grows, so a damaged header cannot ask
  // for a huge allocation.
  if (trace_failed(st, "KVRSSL") || !count_fits(unit, elements, 12, st)) return;
  ZXINC3& names = zxinc3();
  KVINCP(elements, names.MMEL, "MMEL", st);
  if (trace_failed(st, "KVRSSL")) return;
  GETCVC(unit, "STEL", names.STEL, static_cast<int32_t>(names.MMEL), 1,
         static_cast<int32_t>(elements), 12, long_name, st);
  if (trace_failed(st, "KVRSSL")) return;

  // The subset maps: the store is made that size (at least 1).
  bool found = false;
  int64_t entries = 0;
  RHMDV2(unit, "ha", "SSMP", true, found, entries, st);
  if (trace_failed(st, "KVRSSL") || !count_fits(unit, entries, 4, st)) return;
  // A model without subset maps still gets a store of one entry, while the read below and NSSMP
  // use the true count, 0.
  ZXINC6_ALLSSM('d', std::max<int64_t>(entries, 1), st);
  if (trace_failed(st, "KVRSSL")) return;
  ZXINC6& maps = zxinc6();
  read_integers(unit, "SSMP",
                std::span<int32_t>(maps.SSMP.data(), static_cast<std::size_t>(entries)), st);
  if (trace_failed(st, "KVRSSL")) return;
  kvtpsi().NSSMP = static_cast<int32_t>(entries);

  read_integers(unit, "SSIO",
                std::span<int32_t>(z.SSIOS.data(), static_cast<std::size_t>(subsets)), st);
  if (trace_failed(st, "KVRSSL")) return;
  // One start more than there are subsets is read, as far as the array has room: 3 subsets take 4
  // starts.
  const std::size_t starts = std::min(static_cast<std::size_t>(subsets) + 1, z.SSMPST.size());
  read_integers(unit, "SSMS", std::span<int32_t>(z.SSMPST.data(), starts), st);
  if (trace_failed(st, "KVRSSL")) return;
  ZXINC1& one = zxinc1();
  // RDTXOR holds one character for each read, so the number of reads is also the number of
  // 1-character strings.
  const std::size_t reads =
      std::min(static_cast<std::size_t>(std::max(one.NUMRD, 0)), one.RDTXOR.size());
  TextArraySpan order(one.RDTXOR.data(), reads, 1);
  GETCVC(unit, "RDTX", order, static_cast<int32_t>(reads), 1, static_cast<int32_t>(reads), 1,
         long_name, st);
  if (trace_failed(st, "KVRSSL")) return;
}

namespace {

// The updated values of calculation k (1..3) and the name of the copy.
StoreArray<float>& updated_copy(int32_t k) {
  ZXINC7& u = zxinc7();
  // Anything but 1 or 2 selects the third copy, so k must have been checked before.
  return k == 1 ? u.UCMEMUD5 : k == 2 ? u.UCMEMUD6 : u.UCMEMUD7;
}
// Calculation 1 gives "UcmemUD5", in step with the choice in updated_copy.
std::string copy_name(int32_t k) { return "UcmemUD" + std::to_string(4 + k); }

// The plane of MSTSOL of calculation k: rows, columns and its values.
std::span<float> plane(int32_t k, int32_t& dim, int32_t& rows, int32_t& columns) {
  ZXINC5& z = zxinc5();
  dim = static_cast<int32_t>(z.DimMSTSOL);
  // The file carries only these rows, although each column takes dim places in memory; that is why
  // callers pass both numbers on.
  rows = z.MBNCOL;
  columns = 1 + std::max(z.NSUBTO, 0);
  const std::size_t size = static_cast<std::size_t>(dim) * static_cast<std::size_t>(columns);
  // The planes follow one another. With dim 100 and 2 subtotals a plane has 300 values, so
  // calculation 2 starts at offset 300.
  const std::size_t start = size * static_cast<std::size_t>(k - 1);
  // A plane that does not lie wholly inside the store comes back empty. The k test has to come
  // first, because the unsigned start means nothing for k below 1.
  if (k < 1 || start + size > z.MSTSOL.size()) return {};
  return {z.MSTSOL.data() + start, size};
}

}  // namespace

void KVWSLO(int32_t complementarities, Status& st) {
  const int32_t k = mslave().ThisSlaveKMSTSL;
  const UpdatedValuesByCalculation& copies = zxinc7();
  // Tested before the output file is opened, so this refusal leaves no file behind for the master
  // to find.
  if (complementarities > 0 && !copies.allocated)
    return fail_internal("E-Expect " + copy_name(k) + " to be allocated", "KVWSLO", st);
  ExchangeUnit file("SLOUN ", st);
  if (trace_failed(st, "KVWSLO")) return;
  if (!file.open(mslave().output_file, "new", "header", st)) {
    if (trace_failed(st, "KVWSLO")) return;
    return fail_traced("E-Unable to open Slave Output file", "KVWSLO", st);
  }
  int32_t dim = 0, rows = 0, columns = 0;
  const std::span<float> values = plane(k, dim, rows, columns);
  PUTRM(file.unit(), "MSTS", values, dim, columns, rows, columns, "MSTSOL results from slave", st);
  if (trace_failed(st, "KVWSLO")) return;
  if (complementarities > 0) {
    const StoreArray<float>& copy = updated_copy(k);
    const int32_t n = static_cast<int32_t>(static_cast<const UpdatedValues&>(zxinc7()).DUCMEM);
    PUTRM(file.unit(), "UCMX", std::span<const float>(copy.data(), copy.size()), n, 1, n, 1,
          copy_name(k) + " results from servant", st);
    if (trace_failed(st, "KVWSLO")) return;
  }
  // Closed here and not left to the destructor, which would drop the outcome of the closing
  // checks. A failure must reach the caller, since the master relies on this file.
  file.close_new(st);
  if (trace_failed(st, "KVWSLO")) return;
}

void KVRSLO(int32_t k, int32_t complementarities, Status& st) {
  // k indexes the table of folders and selects the plane and the copy, so it is checked before any
  // of them is used.
  if (k < 1 || k > 3) return fail_internal("E-Unexpected servant calculation", "KVRSLO", st);
  ExchangeUnit file("SLOUN ", st);
  if (trace_failed(st, "KVRSLO")) return;
  // The master reads from the folder of servant k, whereas KVWSLO writes to the servant's own
  // output_file. The values go into plane k, so the results of different servants do not overlap.
  if (!file.open(mslave().calculation_files[static_cast<std::size_t>(k - 1)].output_file, "old",
                 "header", st)) {
    if (trace_failed(st, "KVRSLO")) return;
    return fail_traced("E-Unable to open Slave Output file", "KVRSLO", st);
  }
  int32_t dim = 0, rows = 0, columns = 0;
  const std::span<float> values = plane(k, dim, rows, columns);
  std::string long_name(70, ' ');
  GETRMC(file.unit(), "MSTS", values, dim, columns, rows, columns, long_name, st);
  if (trace_failed(st, "KVRSLO")) return;
  if (complementarities > 0) {
    const int64_t n = static_cast<const UpdatedValues&>(zxinc7()).DUCMEM;
    // The copies are made when the first result needs them. Later calls find them allocated and
    // must not make them again, or values already read could be lost.
    if (!static_cast<const UpdatedValuesByCalculation&>(zxinc7()).allocated) {
      ZXINC7_ALLUCMEXTRAP(n, st);
      if (trace_failed(st, "KVRSLO")) return;
    }
    StoreArray<float>& copy = updated_copy(k);
    GETRMC(file.unit(), "UCMX", std::span<float>(copy.data(), copy.size()),
           static_cast<int32_t>(n), 1, static_cast<int32_t>(n), 1, long_name, st);
    if (trace_failed(st, "KVRSLO")) return;
  }
}

}  // namespace morvick
