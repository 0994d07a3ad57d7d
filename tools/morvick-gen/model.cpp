// The model of morvick: a data-aggregation program that sums detailed trade
// flows to regions and commodities, weights rates and border-procedure
// indicators by the flows, and writes the results (docs/MODEL.md gives it
// as model text).
#include "tools/morvick-gen/model.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace morvick::gen {

namespace {

// Token records from a list of records separated by blanks.
void append_records(std::vector<std::string>& out, std::string_view list) {
  // The view is copied into a string because the stream needs one; extraction then splits on any
  // run of blanks, so doubled blanks between joined pieces yield no empty records.
  std::istringstream in{std::string(list)};
  for (std::string r; in >> r;) {
    // Each record becomes exactly four characters, which check_model requires: "p" turns into "p
    // " and "C10" into "C10 ". A longer word would be cut to four, so list entries must not exceed
    // that.
    r.resize(4, ' ');
    out.push_back(r);
  }
}

// SUM(x, set: MAP(x) EQ $POS(y, set_y), ...): the records up to the body.
std::string conditional_sum(int x, int set, int map, int y, int set_y) {
  std::ostringstream s;
  // conditional_sum(10, 5, 2, 9, 7) gives " XRSU I10 S5 XBCO C2 I10 OEQ p I9 S7 XECO ". The sum is
  // left open: the caller appends the body and one XESU for each call. The blanks at both ends
  // keep the records apart when the text is joined to a neighbour such as "O:=".
  s << " XRSU I" << x << " S" << set << " XBCO C" << map << " I" << x << " OEQ p I" << y << " S"
    << set_y << " XECO ";
  return s.str();
}

// uses must be ascending, without duplicates and without the computed coefficient itself, because
// check_model compares it element by element with a sorted set built from the records.
FormulaDef formula(int32_t coefficient, std::vector<int32_t> uses, const std::string& records) {
  FormulaDef f;
  f.coefficient = coefficient;
  f.uses = std::move(uses);
  append_records(f.tokens, records);
  return f;
}

// AEXPDB07 and its three siblings: (ALL,a,REG)(ALL,p,<side>) X(a,p) =
// SUM(i,DREG: REGD(i) EQ a, DB(i,p) * W(i) / SUM(i2,DREG: REGD(i2) EQ a, W(i2))).
FormulaDef indicator_formula(int32_t coefficient, int32_t side_set, int32_t db, int32_t weight) {
  std::ostringstream s;
  // The weight sum is opened inside the body of the first sum, so the division is done for each
  // I10 rather than once on the total. The two XESU close the I11 sum and then the I10 sum, and
  // the two XEAL match the two OALL at the front.
  s << "OBFM OALL I9 S7 OALL I5 S" << side_set << " C" << coefficient << " I9 I5 O:="
    << conditional_sum(10, 5, 2, 9, 7) << "C" << db << " I10 I5 O* C" << weight << " I10 O/"
    << conditional_sum(11, 5, 2, 9, 7) << "C" << weight << " I11 XESU XESU XEAL XEAL OEFM";
  // Coefficient 2 is always used because both conditions map through it. Sorting keeps the list in
  // the order check_model expects whatever numbers db and weight have.
  std::vector<int32_t> uses{2, db, weight};
  std::sort(uses.begin(), uses.end());
  return formula(coefficient, uses, s.str());
}

Model build_model() {
  Model m;
  // For an 'f' set the last two numbers are its size and the position of its first name in the
  // joined element list: BPIND starts at 4 after the 3 names of RATE, IMPIND at 12, EXPIND at 16.
  // An 'r' set gives a file and a header instead and keeps both numbers at 0.
  m.sets = {
      {"RATE", "Kinds of rate on trade flows", 'f', 0, "", {"tariff", "exptax", "freight"}, 3, 1},
      {"BPIND",
       "Border-procedure indicators",
       'f',
       0,
       "",
       {"xproc", "mproc", "xdelay", "mdelay", "xcharge", "mcharge", "xcheck", "mcheck"},
       8,
       4},
      {"IMPIND", "Import-side border-procedure indicators", 'f', 0, "",
       {"mproc", "mdelay", "mcharge", "mcheck"}, 4, 12},
      {"EXPIND", "Export-side border-procedure indicators", 'f', 0, "",
       {"xproc", "xdelay", "xcharge", "xcheck"}, 4, 16},
      {"DREG", "Detailed regions", 'r', 1, "DRGN", {}, 0, 0},
      {"DTRAD_COMM", "Detailed traded commodities", 'r', 1, "DCMN", {}, 0, 0},
      {"REG", "Aggregated regions", 'r', 3, "AREG", {}, 0, 0},
      {"TRAD_COMM", "Aggregated traded commodities", 'r', 3, "ACOM", {}, 0, 0},
  };
  // Small set first, then the big one: sets 3 and 4 both lie within set 2. Together they list all
  // 8 of its names, which lets two part reads fill a coefficient over set 2.
  m.subsets = {{3, 2}, {4, 2}};
  // The two set mappings come first and are the only ones of type 'i'; their last two numbers are
  // the domain set, which must equal the single argument set, and the set they map into.
  m.coefficients = {
      {"COM", "Mapping from detailed to aggregated traded commodities", 'i', {6}, 6, 8},
      {"REGD", "Mapping from detailed to aggregated regions", 'i', {5}, 5, 7},
      {"DTRADE", "Trade flows by commodity, source and destination, detailed", 'r', {6, 5, 5}},
      {"DTAU", "Rates on trade flows by kind, commodity, source, destination (%)", 'r',
       {1, 6, 5, 5}},
      {"DB07", "Border-procedure indicators by detailed region, 2007 edition", 'r', {5, 2}},
      {"DB12", "Border-procedure indicators by detailed region, 2012 edition", 'r', {5, 2}},
      {"EXPTS", "Total exports of each detailed region (export weights)", 'r', {5}},
      {"IMPTS", "Total imports of each detailed region (import weights)", 'r', {5}},
      {"CVIWS", "Trade flows by commodity, source and destination, aggregated", 'r', {8, 7, 7}},
      {"ATAU", "Trade-weighted rates on trade flows, aggregated (%)", 'r', {1, 8, 7, 7}},
      {"AEXPDB07", "Export-side indicators, export-weighted by region, 2007 edition", 'r',
       {7, 4}},
      {"AEXPDB12", "Export-side indicators, export-weighted by region, 2012 edition", 'r',
       {7, 4}},
      {"AIMPDB07", "Import-side indicators, import-weighted by region, 2007 edition", 'r',
       {7, 3}},
      {"AIMPDB12", "Import-side indicators, import-weighted by region, 2012 edition", 'r',
       {7, 3}},
  };
  // Reads and 'r' sets use files by position, and writes do too. check_model lets a read name only
  // an "old" file and a write only a "new" one.
  m.files = {{"DETAIL", "old", "detail.har"},
             {"INDICATORS", "old", "indicators.har"},
             {"AGGMAP", "old", "aggmap.har"},
             {"AGGDATA", "new", "aggdata.har"},
             {"WEIGHTS", "new", "weights.har"}};
  // DB07 and DB12 are each read in two parts. Read 5 has data over sets {5, 3} for a coefficient
  // over {5, 2}, and its subset number 1 says that set 3 lies within set 2. Subset 0 means the
  // data sets must equal the coefficient's own. The mappings are read by name.
  m.reads = {
      {1, 3, "DCOM", {6}, 0, true},      {2, 3, "DREG", {5}, 0, true},
      {3, 1, "DTRD", {6, 5, 5}, 0},      {4, 1, "DTAU", {1, 6, 5, 5}, 0},
      {5, 2, "IM07", {5, 3}, 1},         {5, 2, "IX07", {5, 4}, 2},
      {6, 2, "IM12", {5, 3}, 1},         {6, 2, "IX12", {5, 4}, 2},
  };
  // A positive object is a coefficient and a negative one a set, so -7 writes the element names of
  // REG. Zero is neither and is refused by check_model.
  m.writes = {{-7, 4, "AREG"}, {-8, 4, "ACOM"}, {9, 4, "CVWS"},  {10, 4, "ATAU"},
              {11, 4, "XD07"}, {12, 4, "XD12"}, {13, 4, "MD07"}, {14, 4, "MD12"},
              {-5, 5, "DRGN"}, {7, 5, "EXPT"},  {8, 5, "IMPT"}};
  m.indices = {"c", "r", "s", "t", "p", "q", "n", "k", "a", "i", "i2"};

  // Opens three nested sums: k with COM(k) equal to c, r with REGD(r) equal to q, and s with
  // REGD(s) equal to n. Each formula that uses this text has to supply the body and three XESU.
  const std::string three_sums = conditional_sum(8, 6, 1, 1, 8) +
                                 conditional_sum(2, 5, 2, 6, 7) +
                                 conditional_sum(3, 5, 2, 7, 7);
  // Order matters, since a formula may use the result of an earlier one: ATAU divides by CVIWS,
  // and the four indicator formulas weight by EXPTS or IMPTS. In ATAU the O/ follows the three
  // XESU, so the finished sum is divided once, unlike in indicator_formula.
  m.formulas = {
      // (ALL,r,DREG) EXPTS(r) = SUM(s,DREG,SUM(c,DTRAD_COMM,DTRADE(c,r,s)))
      formula(7, {3},
              "OBFM OALL I2 S5 C7 I2 O:= XRSU I3 S5 XRSU I1 S6 C3 I1 I2 I3 XESU XESU XEAL OEFM"),
      // (ALL,s,DREG) IMPTS(s) = SUM(r,DREG,SUM(c,DTRAD_COMM,DTRADE(c,r,s)))
      formula(8, {3},
              "OBFM OALL I3 S5 C8 I3 O:= XRSU I2 S5 XRSU I1 S6 C3 I1 I2 I3 XESU XESU XEAL OEFM"),
      // (ALL,c,TRAD_COMM)(ALL,q,REG)(ALL,n,REG) CVIWS(c,q,n) = the three
      // conditional sums of DTRADE(k,r,s)
      formula(9, {1, 2, 3},
              "OBFM OALL I1 S8 OALL I6 S7 OALL I7 S7 C9 I1 I6 I7 O:=" + three_sums +
                  "C3 I8 I2 I3 XESU XESU XESU XEAL XEAL XEAL OEFM"),
      // (ALL,t,RATE)(ALL,c,..)(ALL,q,..)(ALL,n,..) ATAU(t,c,q,n) = the
      // sums of DTAU(t,k,r,s)*DTRADE(k,r,s), over CVIWS(c,q,n)
      formula(10, {1, 2, 3, 4, 9},
              "OBFM OALL I4 S1 OALL I1 S8 OALL I6 S7 OALL I7 S7 C10 I4 I1 I6 I7 O:=" +
                  three_sums +
                  "C4 I4 I8 I2 I3 O* C3 I8 I2 I3 XESU XESU XESU O/ C9 I1 I6 I7 "
                  "XEAL XEAL XEAL XEAL OEFM"),
      indicator_formula(11, 4, 5, 7),
      indicator_formula(12, 4, 6, 7),
      indicator_formula(13, 3, 5, 8),
      indicator_formula(14, 3, 6, 8),
  };

  struct Line {
    const char* kind;
    int32_t object;
    int32_t line;
  };
  // One row per statement in program order, giving kind, object number and line. The mappings take
  // coefficient numbers 1 and 2, so the "cs" rows start at 3. The formulas have to land on
  // statements 31, 33, ..., 45, so a row added before them breaks the match with
  // kFormulaStatements.
  const Line lines[] = {
      {"fl", 1, 12},  {"fl", 2, 14},  {"fl", 3, 16},  {"fl", 4, 18},  {"fl", 5, 20},
      {"st", 1, 24},  {"st", 2, 26},  {"st", 3, 29},  {"ss", 1, 30},  {"st", 4, 32},
      {"ss", 2, 33},  {"st", 5, 36},  {"st", 6, 38},  {"st", 7, 40},  {"st", 8, 42},
      {"mp", 1, 46},  {"mp", 2, 47},  {"rd", 1, 49},  {"rd", 2, 50},  {"cs", 3, 54},
      {"cs", 4, 57},  {"cs", 5, 61},  {"cs", 6, 63},  {"rd", 3, 67},  {"rd", 4, 68},
      {"rd", 5, 72},  {"rd", 6, 74},  {"rd", 7, 76},  {"rd", 8, 78},  {"cs", 7, 103},
      {"fm", 1, 106}, {"cs", 8, 111}, {"fm", 2, 113}, {"cs", 9, 116}, {"fm", 3, 119},
      {"cs", 10, 126}, {"fm", 4, 130}, {"cs", 11, 138}, {"fm", 5, 140}, {"cs", 12, 144},
      {"fm", 6, 146}, {"cs", 13, 151}, {"fm", 7, 153}, {"cs", 14, 157}, {"fm", 8, 159},
      {"wr", 1, 166}, {"wr", 2, 167}, {"wr", 3, 168}, {"wr", 4, 169}, {"wr", 5, 170},
      {"wr", 6, 171}, {"wr", 7, 172}, {"wr", 8, 173}, {"wr", 9, 175}, {"wr", 10, 176},
      {"wr", 11, 177},
  };
  for (const Line& l : lines) m.statements.push_back({l.kind, l.object, l.line});

  // These counts are written by hand instead of taken from the tables, so that check_model can
  // notice a table edited without its count. CSRIG is 49 because the 8 reads and 11 writes list
  // one entry each and the formulas list 2 + 2 + 4 + 6 + 4 * 4 = 30.
  m.head = {.NUMIG = 56,
            .CSRIG = 49,
            .indices = 11,
            .formulas = 8,
            .coefficients = 14,
            .NUMFL = 5,
            .NUMST = 8,
            .NUMSS = 2,
            .reads = 8,
            .NUMWR = 11,
            .CSSTN = 30,
            .elements = 19};
  return m;
}

// The tables statements number their objects in; "mp" and "cs" statements
// share the coefficients.
constexpr std::string_view kFamilies[] = {"fl", "st", "ss", "cs", "rd", "fm", "wr"};

// Other kinds come back unchanged, even unknown ones, which check_model then rejects by name. The
// result may view the caller's own text, so it must not outlive the argument.
std::string_view family_of(std::string_view kind) {
  if (kind == "mp" || kind == "cs") return "cs";
  return kind;
}

std::size_t table_size(const Model& m, std::string_view family) {
  if (family == "fl") return m.files.size();
  if (family == "st") return m.sets.size();
  if (family == "ss") return m.subsets.size();
  if (family == "cs") return m.coefficients.size();
  if (family == "rd") return m.reads.size();
  if (family == "fm") return m.formulas.size();
  if (family == "wr") return m.writes.size();
  return 0;
}

// Returns false so that a check can set the message and leave in a single return statement.
bool fail(std::string& problem, const std::string& text) {
  problem = text;
  return false;
}

std::string number(std::size_t n) { return std::to_string(n); }

// Tests a table position counted from 1. The sign is tested before the cast, as a negative number
// would otherwise become a huge unsigned one. Callers subtract 1 only after this has passed.
bool in_range(int32_t v, std::size_t n) { return v >= 1 && static_cast<std::size_t>(v) <= n; }

}  // namespace

const Model& morvick_model() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. Building does not validate the tables; that is left to check_model.
  static const Model model = build_model();
  return model;
}

// Works on a model that has not been checked yet, since check_model calls it first. An object
// number outside its table therefore gives an empty list instead of an access out of bounds.
Derived derive(const Model& m) {
  Derived d;
  std::map<std::string, int32_t> seen;
  for (const StatementDef& s : m.statements) {
    // Counts by kind and not by family, so the number can differ from the object: the statement
    // {"cs", 3, 54} is the first of its kind and gets 1, although its coefficient is 3.
    d.IGTN.push_back(++seen[s.kind]);
    std::vector<int32_t> list;
    if (s.kind == "rd" && in_range(s.object, m.reads.size())) {
      list.push_back(m.reads[static_cast<std::size_t>(s.object - 1)].coefficient);
    } else if (s.kind == "wr" && in_range(s.object, m.writes.size())) {
      // The sign is kept, so a written set appears in the list as a negative number.
      list.push_back(m.writes[static_cast<std::size_t>(s.object - 1)].object);
    } else if (s.kind == "fm" && in_range(s.object, m.formulas.size())) {
      const FormulaDef& f = m.formulas[static_cast<std::size_t>(s.object - 1)];
      // The computed coefficient goes first and the used ones follow; the formula for ATAU gives
      // 10, 1, 2, 3, 4, 9, a list of 6.
      list.push_back(f.coefficient);
      list.insert(list.end(), f.uses.begin(), f.uses.end());
    }
    // Every statement gets a length, 0 included, because the walk below finds a list by adding up
    // the lengths before it.
    d.NCSR.push_back(static_cast<int32_t>(list.size()));
    d.CSRI.insert(d.CSRI.end(), list.begin(), list.end());
  }
  // The coefficient of the k-th read is the first entry of its statement's
  // list, walking the statements with a running position in CSRIG.
  std::size_t p = 0;
  for (std::size_t i = 0; i < m.statements.size(); ++i) {
    // Without the test for an empty list, CSRI[p] would belong to a later statement or lie past
    // the end. A read left out here makes RDCSN shorter than the read table, which check_model
    // reports.
    if (m.statements[i].kind == "rd" && d.NCSR[i] > 0) d.RDCSN.push_back(d.CSRI[p]);
    p += static_cast<std::size_t>(d.NCSR[i]);
  }
  for (const CoefficientDef& c : m.coefficients)
    d.CSSTN.insert(d.CSSTN.end(), c.sets.begin(), c.sets.end());
  // Only the listed names are joined, in set order, so ELAD of an 'f' set is a position in this
  // list counted from 1.
  for (const SetDef& s : m.sets)
    if (s.ELST == 'f') d.STEL.insert(d.STEL.end(), s.elements.begin(), s.elements.end());
  return d;
}

// Stops at the first problem found and describes it in problem, which is left untouched when the
// result is true. Later checks index tables with numbers that earlier ones have verified, so their
// order matters.
bool check_model(const Model& m, std::string& problem) {
  const Derived d = derive(m);
  const HeadCounts& h = m.head;
  // Pairs each hand-written count with the size of the table or derived list it describes; a new
  // count in the head needs a row here to be compared.
  const struct {
    const char* what;
    int32_t head;
    std::size_t table;
  } counts[] = {
      {"statements", h.NUMIG, m.statements.size()},
      {"coefficient-list entries", h.CSRIG, d.CSRI.size()},
      {"indices", h.indices, m.indices.size()},
      {"formulas", h.formulas, m.formulas.size()},
      {"coefficients", h.coefficients, m.coefficients.size()},
      {"logical files", h.NUMFL, m.files.size()},
      {"sets", h.NUMST, m.sets.size()},
      {"subsets", h.NUMSS, m.subsets.size()},
      {"reads", h.reads, m.reads.size()},
      {"writes", h.NUMWR, m.writes.size()},
      {"argument-set entries", h.CSSTN, d.CSSTN.size()},
      {"listed elements", h.elements, d.STEL.size()},
  };
  for (const auto& c : counts)
    if (c.head < 0 || static_cast<std::size_t>(c.head) != c.table)
      return fail(problem, std::string("the head counts ") + std::to_string(c.head) + " " +
                               c.what + " but the tables hold " + number(c.table));

  // Statements: known kinds, lines in order, each family's objects 1, 2, ...
  std::map<std::string, int32_t> next;
  // Starting from 0 means the first statement needs a line of at least 1, and each later line must
  // be strictly greater than the one before.
  int32_t last_line = 0;
  for (std::size_t i = 0; i < m.statements.size(); ++i) {
    const StatementDef& s = m.statements[i];
    const std::string where = "statement " + number(i + 1);
    const std::string family(family_of(s.kind));
    if (std::find(std::begin(kFamilies), std::end(kFamilies), family) == std::end(kFamilies))
      return fail(problem, where + " has the unknown kind \"" + s.kind + "\"");
    if (s.line <= last_line) return fail(problem, where + " is not after the one before it");
    last_line = s.line;
    // The count runs per family, so mp 1, mp 2, cs 3 is one unbroken sequence over the
    // coefficients.
    if (s.object != ++next[family])
      return fail(problem, where + " names " + family + " " + std::to_string(s.object) +
                               " out of order");
    // A number beyond the table is skipped here; it leaves the family's count too high, and the
    // comparison after this loop reports it.
    if (family == "cs" && in_range(s.object, m.coefficients.size())) {
      const bool mapping = m.coefficients[static_cast<std::size_t>(s.object - 1)].map_domain > 0;
      if (mapping != (s.kind == "mp"))
        return fail(problem, where + " declares a set mapping as \"" + s.kind + "\"");
    }
  }
  // Since the numbers ran 1, 2, ... without gaps, an equal total proves that each object is
  // declared exactly once. A family with no statements counts as 0.
  for (std::string_view family : kFamilies)
    if (static_cast<std::size_t>(next[std::string(family)]) != table_size(m, family))
      return fail(problem, "the statements declare " + std::to_string(next[std::string(family)]) +
                               " of the " + number(table_size(m, family)) + " " +
                               std::string(family) + " objects");

  // Sets: the listed ones occupy the element store from position 1 in set
  // order; the others get their names at run time.
  int32_t position = 0;
  for (std::size_t i = 0; i < m.sets.size(); ++i) {
    const SetDef& s = m.sets[i];
    const std::string where = "set " + number(i + 1) + " (" + s.name + ")";
    if (s.name.empty() || s.name.size() > 12 || s.label.size() > 80)
      return fail(problem, where + " has a name or label of the wrong length");
    if (s.ELST == 'f') {
      if (s.elements.empty() || static_cast<std::size_t>(s.SZUB) != s.elements.size())
        return fail(problem, where + " lists " + number(s.elements.size()) +
                                 " names but its size is " + std::to_string(s.SZUB));
      // After RATE the position is 3, so BPIND must start at 4. Sets read at run time do not move
      // the position.
      if (s.ELAD != position + 1)
        return fail(problem, where + " starts at element " + std::to_string(s.ELAD) +
                                 " but the sets before it end at " + std::to_string(position));
      position += s.SZUB;
    } else if (s.ELST == 'r') {
      if (!s.elements.empty() || s.SZUB != 0 || s.ELAD != 0 || !in_range(s.file, m.files.size()) ||
          s.header.size() != 4)
        return fail(problem, where + " is read at a header but its table entries say otherwise");
    } else {
      return fail(problem, where + " has the element status \"" + std::string(1, s.ELST) + "\"");
    }
  }
  for (std::size_t i = 0; i < m.subsets.size(); ++i) {
    const SubsetDef& ss = m.subsets[i];
    if (!in_range(ss.small, m.sets.size()) || !in_range(ss.big, m.sets.size()))
      return fail(problem, "subset " + number(i + 1) + " names a set that does not exist");
    const SetDef& small = m.sets[static_cast<std::size_t>(ss.small - 1)];
    const SetDef& big = m.sets[static_cast<std::size_t>(ss.big - 1)];
    // Only listed names can be compared; a set read at run time has none here.
    for (const std::string& e : small.elements)
      if (std::find(big.elements.begin(), big.elements.end(), e) == big.elements.end())
        return fail(problem, "subset " + number(i + 1) + ": \"" + e + "\" is not in " + big.name);
  }

  for (std::size_t i = 0; i < m.coefficients.size(); ++i) {
    const CoefficientDef& c = m.coefficients[i];
    const std::string where = "coefficient " + number(i + 1) + " (" + c.name + ")";
    if (c.name.empty() || c.name.size() > 12 || c.label.size() > 80 || c.sets.size() > 7)
      return fail(problem, where + " has a name, label or argument list of the wrong length");
    for (int32_t s : c.sets)
      if (!in_range(s, m.sets.size())) return fail(problem, where + " ranges over no set");
    // Either half being set makes it a mapping, so one with only a domain or only a codomain is
    // refused instead of passing as an ordinary coefficient. The argument count is tested before
    // sets[0] is looked at.
    const bool mapping = c.map_domain > 0 || c.map_codomain > 0;
    if (mapping && (c.type != 'i' || c.sets.size() != 1 || c.sets[0] != c.map_domain ||
                    !in_range(c.map_codomain, m.sets.size())))
      return fail(problem, where + " is not a set mapping from its argument's set");
    if (!mapping && c.type != 'r') return fail(problem, where + " has the wrong type");
  }

  for (std::size_t i = 0; i < m.reads.size(); ++i) {
    const ReadDef& r = m.reads[i];
    const std::string where = "read " + number(i + 1);
    // The file number is tested before it is used as an index, so the order of these conditions
    // must stay.
    if (!in_range(r.coefficient, m.coefficients.size()) || !in_range(r.file, m.files.size()) ||
        m.files[static_cast<std::size_t>(r.file - 1)].type != "old" || r.header.size() != 4)
      return fail(problem, where + " names no coefficient, no file to read or no header");
    const CoefficientDef& c = m.coefficients[static_cast<std::size_t>(r.coefficient - 1)];
    // Equal lengths are what allow the loop below to use k in both lists.
    if (r.data_sets.size() != c.sets.size() || r.by_names != (c.map_domain > 0))
      return fail(problem, where + " does not match its coefficient " + c.name);
    for (std::size_t k = 0; k < c.sets.size(); ++k) {
      if (r.data_sets[k] == c.sets[k]) continue;
      // A part read: its data set is the subset's small set.
      const bool through_subset =
          in_range(r.subset, m.subsets.size()) &&
          m.subsets[static_cast<std::size_t>(r.subset - 1)].small == r.data_sets[k] &&
          m.subsets[static_cast<std::size_t>(r.subset - 1)].big == c.sets[k];
      if (!through_subset) return fail(problem, where + " reads over a set its subset does not give");
    }
  }
  // The lengths are compared first so that the loop after it can index RDCSN by read number.
  if (d.RDCSN.size() != m.reads.size())
    return fail(problem, "the statements list " + number(d.RDCSN.size()) + " reads");
  for (std::size_t i = 0; i < m.reads.size(); ++i)
    if (d.RDCSN[i] != m.reads[i].coefficient)
      return fail(problem, "read " + number(i + 1) + " takes coefficient " +
                               std::to_string(d.RDCSN[i]) + " from the statements' lists");

  for (std::size_t i = 0; i < m.writes.size(); ++i) {
    const WriteDef& w = m.writes[i];
    // Zero takes the second branch and fails its range test, so a write without an object is
    // refused.
    const bool object = w.object > 0 ? in_range(w.object, m.coefficients.size())
                                     : in_range(-w.object, m.sets.size());
    if (!object || !in_range(w.file, m.files.size()) ||
        m.files[static_cast<std::size_t>(w.file - 1)].type != "new" || w.header.size() != 4)
      return fail(problem, "write " + number(i + 1) + " names no object, no new file or no header");
  }

  // Formulas: at the statements of their routines, computing their
  // coefficient first and reading exactly the coefficients they list.
  std::vector<int32_t> at;
  for (std::size_t i = 0; i < m.statements.size(); ++i)
    if (m.statements[i].kind == "fm") at.push_back(static_cast<int32_t>(i + 1));
  // The form with four iterators also compares lengths, so a missing or extra formula statement
  // fails as well as a misplaced one.
  if (!std::equal(at.begin(), at.end(), kFormulaStatements.begin(), kFormulaStatements.end()))
    return fail(problem, "the formulas do not stand at statements 31, 33, ..., 45");
  for (std::size_t i = 0; i < m.formulas.size(); ++i) {
    const FormulaDef& f = m.formulas[i];
    const std::string where = "formula " + number(i + 1);
    if (f.tokens.empty() || f.tokens.front() != "OBFM" || f.tokens.back() != "OEFM")
      return fail(problem, where + " is not one formula's records");
    std::vector<int32_t> named;
    for (const std::string& t : f.tokens) {
      if (t.size() != 4) return fail(problem, where + " has a record of the wrong length");
      if (t[0] != 'C') continue;
      int32_t c = 0;
      // Leaves out the padding: for "C10 " the end falls after the 0 and the number is 10. A
      // record such as "C1x " stops the conversion before the end and is refused.
      const char* end = t.data() + t.find_last_not_of(' ') + 1;
      if (std::from_chars(t.data() + 1, end, c).ptr != end)
        return fail(problem, where + " has the record \"" + t + "\"");
      named.push_back(c);
    }
    if (named.empty() || named.front() != f.coefficient)
      return fail(problem, where + " does not compute its coefficient first");
    // The set sorts the numbers and drops repeats. The records of ATAU name 10, 1, 2, 2, 4, 3, 9;
    // without the leading 10 this becomes {1, 2, 3, 4, 9}, which must equal its uses list.
    std::set<int32_t> uses(named.begin() + 1, named.end());
    uses.erase(f.coefficient);
    if (!std::equal(uses.begin(), uses.end(), f.uses.begin(), f.uses.end()))
      return fail(problem, where + " lists other coefficients than its records name");
  }
  return true;
}

}  // namespace morvick::gen
