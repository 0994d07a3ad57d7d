/*
 * Turns the in-memory model into two files that must agree: sequential records in statement order,
 * and a Header Array file of columns with a row per statement, coefficient, set, file and so on.
 * The public function checks the model, derives the joined lists, writes the statement file and
 * then the table file, so a failure of the second also takes away the first. The record writer
 * reports each step by a bool and a shared error text. The table writer keeps one Status instead:
 * after a failure its calls do nothing, and the caller checks once at the end.
 */
#include "tools/morvick-gen/auxiliary_files.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "datafiles/char_arrays.h"
#include "datafiles/chunk_records.h"
#include "datafiles/creation_info.h"
#include "datafiles/matrices.h"
#include "includes/main_program.h"
#include "runenv/compiler_warnings.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/text_array.h"
#include "tools/morvick-gen/output_files.h"
#include "tools/records/data_statement_records.h"

namespace morvick::gen {

namespace {

using Ints = std::vector<int32_t>;

// The files the model compiler's run names in TSFN: its model file and the
// Stored-input file it was run with.
constexpr std::string_view kModelFile = "morvick.wep";
constexpr std::string_view kStoredInputFile = "morvick.sti";
// The Information file of that run (BPNF record 4).
constexpr std::string_view kInformationFile = "morvick.inf";

// Flags of BPNF record 1 that this model sets, by number.
constexpr int kFlagDisplays = 1;
// Flag numbers count from 1, so flag 8 is element 7 of the vector that head() fills.
constexpr int kFlagWrites = 8;

// Coefficient numbers count from 1: c = 3 is m.coefficients[2]. There is no range check, so c must
// be between 1 and the number of coefficients; 0 would wrap to a huge index.
const CoefficientDef& coefficient(const Model& m, int32_t c) {
  return m.coefficients[static_cast<std::size_t>(c - 1)];
}
// Same rule as coefficient(): s counts from 1. Callers holding a negated set number must turn its
// sign first.
const SetDef& set(const Model& m, int32_t s) { return m.sets[static_cast<std::size_t>(s - 1)]; }

// ---- The statement file ------------------------------------------------

class StatementFileWriter {
 public:
  // Keeps references to both arguments, so the file and the error text must outlive the writer,
  // and the file must be open before the first put().
  StatementFileWriter(OutputFile& file, std::string& error) : file_(file), error_(error) {}

  bool put(const std::string& payload) {
    return file_.check_io(io::write_record(file_.unit(), {io::bytes_of(std::string_view(payload))}),
                          error_);
  }
  // Stops at the first payload that cannot be written. The braced list is built in full before the
  // call, so every payload of a group exists before its first record goes out.
  bool put_all(std::initializer_list<std::string> payloads) {
    for (const std::string& p : payloads)
      if (!put(p)) return false;
    return true;
  }

  // Takes everything from the model's counts except the version and the stamp, which come from the
  // overrides; a pair made not to match differs from the normal statement file in these two
  // records alone.
  bool head(const Model& m, const TableOverrides& o) {
    const HeadCounts& h = m.head;
    std::vector<bool> flags(17, false);
    flags[kFlagWrites - 1] = h.NUMWR > 0;
    flags[kFlagDisplays - 1] = false;
    using test::IntegersRecord;
    using test::payload;
    // The order is the format: each marker comes before the records of its section, and BCBC must
    // be last because the statement records follow it. The number of writes appears in two records
    // and also decides flag 8; all three use h.NUMWR, so they cannot disagree.
    return put_all({
        test::marker_payload("XSVN"),
        payload(IntegersRecord{.values = {o.version}}),
        test::marker_payload("BENF"),
        payload(IntegersRecord{.values = {0, 0, 0, 0}}),
        payload(IntegersRecord{.values = {h.NUMIG, h.CSRIG, 0}}),
        payload(IntegersRecord{.values = {h.indices}}),
        payload(IntegersRecord{.values = {h.formulas}}),
        payload(IntegersRecord{.values = {0, 0}}),
        test::marker_payload("ZXEN"),
        payload(IntegersRecord{.values = Ints(8, 0)}),
        test::marker_payload("BPNF"),
        payload(test::FlagsRecord{.flags = flags}),
        payload(IntegersRecord{.values = {h.coefficients, 0, 0, h.NUMFL, h.NUMST, h.NUMSS, h.reads,
                                          h.NUMWR, 0, 0, 0, h.CSSTN, 0, 0, 0}}),
        payload(IntegersRecord{.values = {0, 0, h.NUMWR, 0, 0}}),
        payload(test::TextRecord{.text = std::string(kInformationFile), .width = 512}),
        payload(test::TextRecord{.text = o.axs_stamp, .width = 40}),
        test::marker_payload("BCBC"),
    });
  }

  bool set_statement(const Model& m, int32_t number) {
    const SetDef& s = set(m, number);
    test::SetRecord r;
    r.tag = "    ";
    r.N1 = number;
    r.name = s.name;
    r.size = s.SZUB;
    // SZST has only two values here: a set with ELST 'f' gets 'f', any other gets 'e'. So ELST 'r'
    // is stored as SZST 'e' while the ELST field itself keeps 'r'.
    r.SZST = s.ELST == 'f' ? 'f' : 'e';
    r.ELST = s.ELST;
    r.file = s.file;
    r.header = s.header;
    r.ISCN = -1;
    r.IECN = -1;
    return put_all({test::kind_payload("st"), test::payload(r)});
  }

  bool subset_statement(const Model& m, int32_t number) {
    const SubsetDef& ss = m.subsets[static_cast<std::size_t>(number - 1)];
    test::OrdinarySubsetRecord r;
    r.tag = "    ";
    r.SSNO = number;
    r.small = ss.small;
    r.big = ss.big;
    r.source = 'e';
    // The names are looked up from the same numbers stored above, so number and name in the record
    // always mean the same set.
    r.small_name = set(m, ss.small).name;
    r.big_name = set(m, ss.big).name;
    return put_all({test::kind_payload("ss"), test::payload(r)});
  }

  bool read_statement(const Model& m, int32_t statement, int32_t number) {
    const ReadDef& r = m.reads[static_cast<std::size_t>(number - 1)];
    // Returning true without writing counts as success, so the caller goes on to the next
    // statement.
    if (r.by_names) return true;  // read by the statement routine itself: no records
    const CoefficientDef& c = coefficient(m, r.coefficient);
    test::ObjectRecord o = object(r.coefficient, c.sets, r.file, r.header, c.type, c.name);
    // 'S' goes with the extra subset record written at the end of this function, 's' with a read
    // that has none; the two tests on r.subset must stay in step.
    o.ACTP = r.subset > 0 ? 'S' : 's';
    o.READNO = number;
    if (!put_all({test::payload(test::DataHeadRecord{.IGTYPE = "rd", .statement = statement}),
                  test::payload(o)}))
      return false;
    if (r.subset == 0) return true;
    test::SubsetArgumentRecord a;
    a.IEINT.assign(c.sets.size(), 0);
    a.data_sets = r.data_sets;
    // One mark per argument: 0 where the data has the coefficient's own set, 1 where it has
    // another. With c.sets {5, 1} and data_sets {5, 2} the marks are 0, 1. data_sets must be at
    // least as long as c.sets.
    for (std::size_t k = 0; k < c.sets.size(); ++k)
      a.NSSMAP.push_back(r.data_sets[k] == c.sets[k] ? 0 : 1);
    a.entries = {r.subset};
    return put(test::payload(a));
  }

  bool write_statement(const Model& m, int32_t statement, int32_t number) {
    const WriteDef& w = m.writes[static_cast<std::size_t>(number - 1)];
    test::ObjectRecord o;
    test::LongNameRecord long_name;
    // The sign of object tells what is written: above 0 it is a coefficient number, below 0 a
    // negated set number, so -6 means set 6. It must not be 0, which would fall into the set
    // branch and index before the first set.
    if (w.object > 0) {
      const CoefficientDef& c = coefficient(m, w.object);
      o = object(w.object, c.sets, w.file, w.header, c.type, c.name);
      MORVICK_FALSE_RESTRICT_BEGIN  // GCC 12, see runenv/compiler_warnings.h
      long_name.text = " ";  // none: the program takes the coefficient's label
      MORVICK_FALSE_RESTRICT_END
    } else {
      const SetDef& s = set(m, -w.object);
      // The record keeps the negative number as it is, with no argument sets and type 's', so a
      // reader can tell a set from a coefficient.
      o = object(w.object, {}, w.file, w.header, 's', s.name);
      long_name.text = s.label;
    }
    // Taken only after the text is chosen, so that it matches the record that follows: 1 for a
    // coefficient (the single blank), the label's length for a set.
    o.long_name_length = static_cast<int32_t>(long_name.text.size());
    return put_all({test::payload(test::DataHeadRecord{.IGTYPE = "wr", .statement = statement}),
                    test::payload(o), test::payload(long_name)});
  }

  // One stored array of token records ("B" chunk records of 4-character
  // strings).
  bool formula(const Model& m, int32_t number) {
    const FormulaDef& f = m.formulas[static_cast<std::size_t>(number - 1)];
    TextArray tokens(f.tokens.size(), 4);
    for (std::size_t k = 0; k < f.tokens.size(); ++k) tokens.assign(k, f.tokens[k]);
    Status st;
    int32_t limit = 0;
    QXBNF1("mmrlch", limit, st);
    const auto n = static_cast<int32_t>(f.tokens.size());
    // A failure of QXBNF1 skips the write, since limit would then have no usable value. Both calls
    // share st, so the one check below reports either failure.
    if (!st.failed()) WR1C1B(file_.unit(), n, tokens, 1, n, limit, "    ", st);
    return file_.check(st, error_);
  }

 private:
  // Fills the updated file and header with the same values as the original ones, so both pairs of
  // fields name one place.
  static test::ObjectRecord object(int32_t object, const std::vector<int32_t>& sets, int32_t file,
                                   const std::string& header, char type, const std::string& name) {
    test::ObjectRecord o;
    o.object = object;
    o.sets = sets;
    o.FLNO = file;
    o.NWFLNO = file;
    o.HEADER = header;
    o.updated_header = header;
    o.CSTP = type;
    o.CVNAME = name;
    return o;
  }

  OutputFile& file_;
  std::string& error_;
};

bool write_statement_file(const std::filesystem::path& path, const Model& m,
                          const TableOverrides& o, std::string& error) {
  OutputFile file;
  if (!file.open(path, false, error)) return false;
  StatementFileWriter w(file, error);
  if (!w.head(m, o)) return false;
  // Two numbers are in play: statement is the position among all statements, from 1, and s.object
  // the number within the statement's own kind. The fifth statement may be read number 2:
  // statement 5, s.object 2.
  for (std::size_t i = 0; i < m.statements.size(); ++i) {
    const StatementDef& s = m.statements[i];
    const auto statement = static_cast<int32_t>(i + 1);
    // At most one of the tests below matches. A kind that none of them names leaves ok true and
    // writes no record.
    bool ok = true;
    if (s.kind == "st") ok = w.set_statement(m, s.object);
    if (s.kind == "ss") ok = w.subset_statement(m, s.object);
    if (s.kind == "rd") ok = w.read_statement(m, statement, s.object);
    if (s.kind == "fm") ok = w.formula(m, s.object);
    if (s.kind == "wr") ok = w.write_statement(m, statement, s.object);
    if (!ok) return false;
  }
  return file.close(error);
}

// ---- The table file ----------------------------------------------------

class TableFileWriter {
 public:
  explicit TableFileWriter(int32_t unit) : unit_(unit) {}

  void texts(std::string_view header, const std::vector<std::string>& values, int32_t width,
             std::string_view long_name) {
    // After a failure nothing more is written and st keeps that failure, so callers may write a
    // long row of headers without testing each one.
    if (st.failed()) return;
    const auto n = static_cast<int32_t>(values.size());
    // With no values the array still gets one element and a dimension of 1, while the count n
    // passed on stays 0. The header is therefore still asked for, as an empty column.
    TextArray a(std::max<std::size_t>(values.size(), 1), static_cast<std::size_t>(width));
    for (std::size_t k = 0; k < values.size(); ++k) a.assign(k, values[k]);
    PUTCV(unit_, header, a, std::max(n, 1), 1, n, width, fixed(long_name, 70), st);
  }
  // The width is the length of letter itself: "n" gives a column of width 1, "row" one of width 3.
  void letters(std::string_view header, std::size_t count, std::string_view letter,
               std::string_view long_name) {
    texts(header, std::vector<std::string>(count, std::string(letter)),
          static_cast<int32_t>(letter.size()), long_name);
  }
  // values holds the array column after column and must have rows x columns elements; nothing here
  // checks that.
  void ints(std::string_view header, const Ints& values, int32_t rows, int32_t columns,
            std::string_view long_name) {
    if (st.failed()) return;
    const auto n = static_cast<int32_t>(values.size());
    PUTIV(unit_, header, values, n, 1, rows, columns, fixed(long_name, 70), st);
  }
  void vector(std::string_view header, const Ints& values, std::string_view long_name) {
    ints(header, values, static_cast<int32_t>(values.size()), 1, long_name);
  }

  // Public because the caller also passes it to WRCREF and checks it; a failure there stops the
  // tables too.
  Status st;

 private:
  int32_t unit_;
};

// Keeps the order of rows, so element k belongs to item k + 1 of the model. rows.front() stands
// inside decltype and is never evaluated, so an empty list is allowed. f must return a value, not
// a reference, as the result is a vector of its return type.
template <typename T, typename F>
auto column(const std::vector<T>& rows, F f) {
  std::vector<decltype(f(rows.front()))> out;
  for (const T& r : rows) out.push_back(f(r));
  return out;
}

// Returns nothing: the caller must check w.st afterwards. d must be derived from this same m,
// because columns from both are read side by side.
void write_tables(TableFileWriter& w, const Model& m, const Derived& d) {
  // Statements, indices and formulas.
  w.texts("IGTP", column(m.statements, [](const StatementDef& s) { return s.kind; }), 2,
          "Statement types");
  w.vector("IGLN", column(m.statements, [](const StatementDef& s) { return s.line; }),
           "Statement lines in the model file");
  // NCSR cuts the joined list CSRI into statements. With NCSR 2, 0, 3, entries 1 and 2 of CSRI
  // belong to statement 1, none to statement 2, and entries 3 to 5 to statement 3.
  w.vector("NCSR", d.NCSR, "Coefficients listed for each statement");
  w.vector("CSRI", d.CSRI, "Coefficients of the statements, one list after another");
  w.letters("IGPS", m.statements.size(), "n", "Post-simulation statements");
  w.vector("IGTN", d.IGTN, "Statement numbers within their kind");
  w.letters("FMHR", m.formulas.size(), "n", "Formulas using RAS balancing");
  w.texts("INNM", m.indices, 12, "Index names");

  // Coefficients.
  const std::vector<CoefficientDef>& cs = m.coefficients;
  const std::size_t ncs = cs.size();
  // The one test for a set mapping, used for both CSSM and CSMT so that "y" and "ep" fall on the
  // same rows.
  auto mapping = [](const CoefficientDef& c) { return c.map_domain > 0; };
  w.texts("CSNM", column(cs, [](const CoefficientDef& c) { return c.name; }), 12,
          "Coefficient names");
  // Cuts CSTN below into coefficients in the way NCSR cuts CSRI, so both must follow the order of
  // m.coefficients.
  w.vector("CNIN",
           column(cs, [](const CoefficientDef& c) { return static_cast<int32_t>(c.sets.size()); }),
           "Numbers of arguments of the coefficients");
  w.vector("CSTN", d.CSSTN, "Argument sets of the coefficients, one list after another");
  w.letters("CSOW", ncs, "n", "Coefficients not held in memory");
  // The std::string around the choice is needed: bare literals would make a vector of const char*,
  // which texts() does not take.
  w.texts("CSSM", column(cs, [&](const CoefficientDef& c) { return std::string(mapping(c) ? "y" : "n"); }),
          1, "Set mappings");
  w.texts("CSTP", column(cs, [](const CoefficientDef& c) { return std::string(1, c.type); }), 1,
          "Coefficient types");
  w.letters("CSAS", ncs, "a", "Coefficient kinds");
  w.letters("CSNU", ncs, "n", "Coefficients needed on every pass of a simulation");
  w.vector("CSMD", column(cs, [](const CoefficientDef& c) { return c.map_domain; }),
           "Domains of the set mappings");
  w.vector("CSMC", column(cs, [](const CoefficientDef& c) { return c.map_codomain; }),
           "Codomains of the set mappings");
  w.letters("CSIU", ncs, "n", "Coefficients with updated values");
  w.vector("CSDI", Ints(ncs, 0), "Coefficient differences");
  w.texts("CSLB", column(cs, [](const CoefficientDef& c) { return c.label; }), 80,
          "Coefficient labels");
  w.vector("CSRP", Ints(ncs, 0), "Coefficient range-test positions");
  // The count 0 goes with the empty CSRT below; the two have to change together.
  w.vector("TPCR", {0}, "Number of range-test texts");
  w.texts("CSRT", {}, 1, "Range-test texts");
  w.vector("NUCS", {static_cast<int32_t>(ncs)}, "Coefficients for the coefficient-value files");
  w.letters("CSPI", ncs, "n", "Post-simulation coefficients");
  w.texts("CSMT", column(cs, [&](const CoefficientDef& c) { return std::string(mapping(c) ? "ep" : ""); }),
          2, "Kinds of the set mappings");
  w.letters("CSRC", ncs, "n", "Coefficients the range checks need from the start");

  // Sets and subsets.
  const std::vector<SetDef>& ss = m.sets;
  const std::size_t nst = ss.size();
  w.texts("STNM", column(ss, [](const SetDef& s) { return s.name; }), 12, "Set names");
  w.vector("SZUB", column(ss, [](const SetDef& s) { return s.SZUB; }), "Set sizes");
  w.vector("ELAD", column(ss, [](const SetDef& s) { return s.ELAD; }),
           "Positions of the sets' first elements");
  w.texts("STLB", column(ss, [](const SetDef& s) { return s.label; }), 80, "Set labels");
  w.texts("STEH", column(ss, [](const SetDef& s) { return s.header; }), 4,
          "Headers of the sets' elements");
  w.vector("STEF", column(ss, [](const SetDef& s) { return s.file; }),
           "Files of the sets' elements");
  w.texts("ELST", column(ss, [](const SetDef& s) { return std::string(1, s.ELST); }), 1,
          "Element status of the sets");
  w.letters("STTP", nst, "n", "Set types");
  w.vector("STIS", Ints(nst, -1), "Coefficients added to the first element numbers");
  w.vector("STIE", Ints(nst, -1), "Coefficients added to the last element numbers");
  w.vector("STSI", Ints(nst, 0), "First element numbers");
  w.vector("STEI", Ints(nst, 0), "Last element numbers");
  // As many empty texts as there are sets, not an empty list, so the column keeps its row for each
  // set.
  w.texts("STTM", std::vector<std::string>(nst), 6, "Element stems");
  w.letters("STPS", nst, "n", "Post-simulation sets");
  w.texts("STEL", d.STEL, 12, "Elements the model lists");
  w.vector("SSLS", column(m.subsets, [](const SubsetDef& s) { return s.small; }),
           "Sets of the subsets");
  w.vector("SSBS", column(m.subsets, [](const SubsetDef& s) { return s.big; }),
           "Supersets of the subsets");
  w.vector("SSEF", Ints(m.subsets.size(), 0), "Files of the subsets' element numbers");
  w.texts("SSEH", std::vector<std::string>(m.subsets.size()), 4,
          "Headers of the subsets' element numbers");
  w.letters("SSPS", m.subsets.size(), "n", "Post-simulation subsets");

  // Logical files.
  const std::size_t nfl = m.files.size();
  w.letters("FLSM", nfl, "y", "Files named in the model");
  w.texts("FLTP", column(m.files, [](const FileDef& f) { return f.type; }), 3, "File types");
  w.letters("FLST", nfl, " ", "File states");
  w.letters("FLFM", nfl, "h", "File forms");
  w.texts("FLLN", column(m.files, [](const FileDef& f) { return f.logical; }), 20,
          "Logical file names");
  w.texts("FLAN", std::vector<std::string>(nfl), 40, "Actual file names");
  w.letters("FLTO", nfl, "row", "Text-file orders");
  w.letters("FLSP", nfl, " ", "Text-file separators");
  // One entry more than there are files, unlike the other columns of this group: 4 files give 5
  // letters.
  w.letters("FLUS", nfl + 1, "n", "File update states");

  // Reads and writes.
  const std::vector<ReadDef>& rd = m.reads;
  Ints args(rd.size() * 7, 0);  // reads x 7, column after column
  // Argument k of read r goes to k * reads + r, both from 0. With 3 reads, the third argument of
  // the second read lands at 2 * 3 + 1 = 7. Arguments a read does not have stay 0, and a read may
  // have at most 7.
  for (std::size_t r = 0; r < rd.size(); ++r)
    for (std::size_t k = 0; k < rd[r].data_sets.size(); ++k) args[k * rd.size() + r] = rd[r].data_sets[k];
  w.vector("RDFN", column(rd, [](const ReadDef& r) { return r.file; }), "Files of the reads");
  w.ints("RDAG", args, static_cast<int32_t>(rd.size()), 7, "Argument sets of the reads");
  w.letters("RDIN", rd.size(), "y", "Reads done at the start");
  w.texts("RDHD", column(rd, [](const ReadDef& r) { return r.header; }), 4, "Headers read");
  w.texts("RDLN", std::vector<std::string>(rd.size()), 70, "Long names read");
  const std::vector<WriteDef>& wr = m.writes;
  w.vector("WRFN", column(wr, [](const WriteDef& x) { return x.file; }), "Files written");
  w.texts("WRHD", column(wr, [](const WriteDef& x) { return x.header; }), 4, "Headers written");
  // Uses the same sign test as write_statement(), so table and statement records agree on what
  // each write holds.
  w.texts("WRVL", column(wr, [](const WriteDef& x) { return std::string(x.object > 0 ? "c" : "s"); }),
          1, "What the writes write");
  w.vector("PGCN", Ints(13, 0), "Counts of the model's parts");
}

bool write_table_file(const std::filesystem::path& path, const Model& m, const Derived& d,
                      const TableOverrides& o, std::string& error) {
  OutputFile file;
  if (!file.open(path, true, error)) return false;
  TableFileWriter w(file.unit());

  // The creation information names the compiler code of this build, or the
  // one a test pair asks for (XXCP also serves the compiler check).
  if (!o.compiler.empty()) {
    // Must come before WRCREF, which writes the creation information holding this code.
    set_run_control_text(run_control::compiler_code, o.compiler);
  }
  WRCREF(file.unit(), kTablesProgramLine, "header", w.st);
  Status restore;
  // Called before the check below, so a failed WRCREF cannot skip it. Its own status leaves the
  // outcome of WRCREF in w.st untouched.
  QXSCMP(restore);
  if (!file.check(w.st, error)) return false;

  w.texts("DTXT", {o.axt_stamp}, 40, "Creation time of the auxiliary files");
  w.texts("TSFN", {std::string(kModelFile), std::string(kStoredInputFile)}, 256,
          "Model file and Stored-input file of the model compiler's run");
  // Only the second integer can be overridden; the program's own version always stands first.
  w.ints("XXPR", {kProgramVersion, o.release}, 2, 1, "Program and QUORLAX Release version integers");
  w.texts("90CD", {std::string(1, o.letter_90cd)}, 1, "Generation of the libraries");
  write_tables(w, m, d);
  // Covers every header since the previous check, as w.st still holds the first failure among
  // them.
  if (!file.check(w.st, error)) return false;
  return file.close(error);
}

}  // namespace

bool write_auxiliary_files(const std::filesystem::path& dir, const Model& model,
                           const TableOverrides& overrides, std::string& error) {
  std::string problem;
  // Must pass before derive() and the writers run, since they look items up by number without
  // range checks. No file has been opened at this point.
  if (!check_model(model, problem)) {
    error = "the model is not consistent: " + problem;
    return false;
  }
  const std::filesystem::path axs = dir / kStatementFileName;
  const std::filesystem::path axt = dir / kTableFileName;
  const Derived d = derive(model);
  // A file that fails removes itself; the statement file goes too when the
  // table file fails.
  if (!write_statement_file(axs, model, overrides, error)) return false;
  if (write_table_file(axt, model, d, overrides, error)) return true;
  std::error_code ec;
  // The overload with ec does not throw, and its result is dropped so that error still tells why
  // the table file failed.
  std::filesystem::remove(axs, ec);
  return false;
}

}  // namespace morvick::gen
