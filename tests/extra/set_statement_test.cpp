// The xset statement through the checking pass: the set tables, the names
// on the element-name scratch file, the reports of refused statements and
// the set action on the EXS file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "extra/set_statement_checker.h"
#include "extra/stored_actions.h"
#include "runenv/file_io.h"
#include "runenv/error_reports.h"
#include "runenv/file_open.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "runenv/run_control.h"
#include "runenv/units.h"
#include "tables/pass_flags.h"
#include "tables/pass_records.h"
#include "tables/run_sizes.h"
#include "tables/set_expressions.h"
#include "tables/subsets.h"
#include "tests/extra/extra_fixture.h"

namespace morvick {
namespace {

namespace fs = std::filesystem;
// Turns a number counted from 1 into a vector index. It serves sets, subsets, statements and
// coefficient entries alike. The number must be at least 1, because 0 would become a huge unsigned
// index.
std::size_t set_at(int32_t k) { return static_cast<std::size_t>(k - 1); }

// The coefficients of the fixture: name, type, arguments, not a parameter,
// not in memory, values assigned.
struct Coefficient {
  const char* name;
  char type;
  int32_t arguments;
  int32_t dif;
  int32_t ow;
  // The letter 'a' means values for the whole coefficient, 's' only some values, which gives a
  // warning, and 'n' none, which refuses the statement.
  char assigned;
};
// The position is the coefficient's number, and tests rely on it: NSZ is 1, NDIF is 7 and RCOM is
// 9. New entries belong at the end, or those expected numbers shift. The four entries with an
// argument match the four argument sets that model() fills in.
const std::vector<Coefficient> kCoefficients = {
    {"NSZ", 'i', 0, 0, 0, 'a'},   {"NSOME", 'i', 0, 0, 0, 's'}, {"NNONE", 'i', 0, 0, 0, 'n'},
    {"RC", 'r', 0, 0, 0, 'a'},    {"RARG", 'r', 1, 1, 0, 'a'},  {"NARG", 'i', 1, 1, 0, 'a'},
    {"NDIF", 'i', 0, 1, 0, 'a'},  {"NOW", 'i', 0, 0, 1, 'a'},   {"RCOM", 'r', 1, 0, 0, 'a'},
    {"RIND", 'r', 1, 0, 0, 'a'},
};

class SetTest : public test::ExtraTest {
 protected:
  // The scratch file is closed before the base class tears down. A unit of 0 means that model()
  // never opened one.
  void TearDown() override {
    if (el2_ != 0) io::close(el2_);
    test::ExtraTest::TearDown();
  }

  // The model of the fixture with COM (c1-c3), IND (i1-i3) and PS (p1-p3)
  // on the element-name scratch file, and the coefficients above.
  void model() {
    // The flags no_spare_, more_sets_ and preliminary_ are read while the model is built, so a
    // test has to set them before it calls run(), check_model() or model().
    size_model(no_spare_);
    Status st;
    std::string desc = "EL2UN ";
    QXUNI2("new", el2_, desc, st);
    bool opened = false;
    // The element-name file is opened for direct access with records of 12 bytes, one name to a
    // record, so a name's record number is also its place in the element store.
    OPDIR(el2_, (temp_dir() / "run.el2").string(), "new", "unformatted", 12, 0, 0, opened, st);
    ASSERT_TRUE(opened && st.blank()) << st;
    ZXINC5& z = zxinc5();
    const char* stems[] = {"c", "i", "p"};
    for (int32_t s = 1; s <= 3; ++s) {
      // Each set takes three consecutive records: COM starts at 1, IND at 4 and PS at 7. Element
      // i2 has s = 2 and e = 2 and so goes to record 3 * 1 + 2 = 5.
      z.ELAD[set_at(s)] = 3 * (s - 1) + 1;
      z.SZUB[set_at(s)] = 3;
      for (int32_t e = 1; e <= 3; ++e) {
        // The name is laid into a field of 12 blanks, because a record is written at its full
        // width.
        std::string name(12, ' ');
        name.replace(0, 2, std::string(stems[s - 1]) + std::to_string(e));
        KRPTRC(el2_, 3 * (s - 1) + e, name, st);
      }
    }
    // Nine records are in use, so the first set that a test defines starts at record 10. Many
    // expected values below count from this 9.
    kvtpei().NEL = 9;
    KVBAS1_KVANTERMNSING(z.MMNST, st);
    KVBAS1_KVASETEXPARRAY(1, st);
    KVBAS1_KVASETSINGLETONARRAY(1, st);
    KVBAS1_KVASETEXPSTACK(false, st);
    kvprei().wanted = preliminary_;
    if (more_sets_) {
      // UNK of elements not known now, TIME intertemporal, SUB (c1, c2)
      // declared within COM.
      const char* names[] = {"UNK", "TIME", "SUB"};
      for (int32_t s = 4; s <= 6; ++s) {
        z.STNM.assign(set_at(s), names[s - 4]);
        z.STTP[set_at(s)] = s == 5 ? 'i' : 'n';
        z.STELST[set_at(s)] = s == 4 ? 'u' : s == 5 ? 'i' : 'f';
        z.STPOSTSIM[set_at(s)] = 'n';
      }
      // SUB gets no records of its own: with size 2 and address 1 it shares c1 and c2 with COM,
      // and NEL can stay at 9.
      z.SZUB[5] = 2;
      z.ELAD[5] = 1;
      z.NUMST = 6;
      z.NUMSS = 2;
      // This is the second subset entry, the smaller set first: set 6 (SUB) lies within set 1
      // (COM). The complement and intersection tests depend on this declaration.
      z.SSLTSN[1] = 6;
      z.SSBGSN[1] = 1;
      z.SSPOSTSIM[1] = 'n';
    }
    // Only the coefficient part of ZXINC1 is replaced by an empty one; variables such as v1 stay,
    // and later tests name them.
    static_cast<CoefficientTable&>(zxinc1()) = CoefficientTable{};
    ZXINC1_ALLCS(static_cast<int32_t>(kCoefficients.size()), st);
    ZXINC1_ALLCSS(4, st);
    ASSERT_TRUE(st.blank()) << st;
    ZXINC1& c = zxinc1();
    // RARG over COM, NARG over COM, RCOM over COM, RIND over IND.
    c.CSSTN = {1, 1, 1, 2};
    c.NUMCS = static_cast<int32_t>(kCoefficients.size());
    for (std::size_t k = 0; k < kCoefficients.size(); ++k) {
      const Coefficient& d = kCoefficients[k];
      c.CSNAM.assign(k, d.name);
      c.CSTP[k] = d.type;
      c.CSNIND[k] = d.arguments;
      c.CSDIF[k] = d.dif;
      c.CSOW[k] = d.ow;
      c.CSAS[k] = d.assigned;
      c.CSPOSTSIM[k] = 'n';
    }
  }
  Status run(const std::vector<std::string>& lines) {
    // Reading has to succeed for a test to mean anything, so its status is checked here. The
    // status returned is that of the checking pass alone.
    Status st = read_lines(lines);
    EXPECT_TRUE(st.blank()) << st;
    return check_model();
  }
  // The checking pass over the statements in the store.
  Status check_model() {
    Status st;
    model();
    // The name of the Command file also fixes where the EXS file goes: exs_records() takes the
    // same path and swaps the extension, giving run.exs.
    qxbas1().cmf_name = test::name_field((temp_dir() / "run.cmf").string());
    // The terminal text is cleared after the model is built, so shown() finds only what the
    // checking pass prints. Setting actions to false likewise means that a true value comes from
    // this pass.
    clear_terminal();
    actions = false;
    st = Status{};
    KVPEAC(kvun1().exsun, kvlg1().exs_open, actions, true, numfl, 0, qxcm(), true, csrig_used, el2_,
           st);
    return st;
  }
  // The names of set s on the element-name scratch file.
  std::vector<std::string> names(int32_t s) {
    // Reads SZUB records starting at ELAD, so it only makes sense for a set whose names are on the
    // scratch file. An empty set gives an empty list without a read.
    const ZXINC5& z = zxinc5();
    std::vector<std::string> out;
    std::string text(12, ' ');
    for (int32_t k = 0; k < z.SZUB[set_at(s)]; ++k) {
      Status st;
      KRGTRC(el2_, z.ELAD[set_at(s)] + k, text, st);
      EXPECT_TRUE(st.blank()) << st;
      out.emplace_back(sig(text));
    }
    return out;
  }
  // The records of the EXS file, without their length framing.
  std::vector<std::string> exs_records() const {
    std::ifstream in(fs::path(sig(qxbas1().cmf_name)).replace_extension(".exs"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> out;
    // Each record is framed by a 4-byte length before and 4 more bytes after it, hence the step of
    // 8 + n. The 6-byte record "    st" thus takes 14 bytes. The loop ends once fewer than 8 bytes
    // remain, and an empty or unopened file gives an empty list.
    for (std::size_t p = 0; p + 8 <= bytes.size();) {
      uint32_t n = 0;
      // The length is copied out byte by byte, because a record may start at an address that is
      // not aligned for an integer.
      std::memcpy(&n, bytes.data() + p, 4);
      out.push_back(bytes.substr(p + 4, n));
      p += 8 + n;
    }
    return out;
  }
  bool stopped(const Status& st) const {
    return std::string(st.significant()) == R"(E-Errors found in "extra" statements on Command file)";
  }

  static bool passed(const Status& st) { return st.blank(); }
  // The subsets after the model's, as (small, big) names.
  std::vector<std::pair<std::string, std::string>> new_subsets(int32_t from) const {
    // The argument is the number of subsets that existed before, so listing starts one after it.
    // An entry holds set numbers, and each is looked up in the set names: entry (1, 7) with set 7
    // called "s" becomes ("COM", "s").
    const ZXINC5& z = zxinc5();
    std::vector<std::pair<std::string, std::string>> out;
    for (int32_t k = from + 1; k <= z.NUMSS; ++k)
      out.emplace_back(sig(z.STNM[set_at(z.SSLTSN[set_at(k)])]), sig(z.STNM[set_at(z.SSBGSN[set_at(k)])]));
    return out;
  }

  // Unit of the element-name scratch file, 0 until model() has opened one.
  int32_t el2_ = 0;
  // Adds UNK, TIME and SUB as sets 4 to 6, so the set defined by a test becomes number 7 instead
  // of 4.
  bool more_sets_ = false;
  // Copied to kvprei().wanted. With it the places of an intertemporal set are not reserved during
  // checking but on the preliminary pass.
  bool preliminary_ = false;
  bool no_spare_ = false;
};

// The 75-byte set record, written field by field.
struct Record {
  int32_t number = 0;
  std::string name;
  int32_t size = 0;
  std::string letters;  // TYPE, SZST, ELST
  int32_t file = 0;
  std::string header = "    ";
  // The codes default to -1, the value expected for sets given by a list of names or by a size.
  // Sets made from other sets or from intertemporal elements carry other codes.
  int32_t start = 0, end = 0, szcn = 0, iscn = -1, iecn = -1;
  std::string stem = "      ";
  char form = ' ';
  int32_t first = 0, second = 0, condition = 0;
  char postsim = 'n';
  // Joins the fields without gaps: 4 blanks, ten 4-byte integers before and after the texts among
  // them, and texts of 12, 3, 4, 6, 1 and 1 bytes. A struct copied as a whole could contain
  // padding and would not match the file.
  std::string bytes() const {
    std::string b = "    ";
    auto i32 = [&](int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    // Adds w blanks and cuts to w characters, so a short text is filled up and a long one
    // shortened: "s" at width 12 becomes "s" and 11 blanks.
    auto text = [&](const std::string& t, std::size_t w) { b += (t + std::string(w, ' ')).substr(0, w); };
    i32(number);
    text(name, 12);
    i32(size);
    text(letters, 3);
    i32(file);
    text(header, 4);
    i32(start);
    i32(end);
    i32(szcn);
    i32(iscn);
    i32(iecn);
    text(stem, 6);
    b += form;
    i32(first);
    i32(second);
    i32(condition);
    b += postsim;
    return b;
  }
};

TEST_F(SetTest, ListsAndRangesEnterTheirNames) {
  struct Case {
    std::string line;
    std::vector<std::string> want;
  };
  // The width of a range's numbers follows how they are written: c08 - c11 keeps the leading zero
  // in c09, while c8 - c11 goes from one digit to two. A reserved word in a list is accepted as a
  // name but stored in capitals, as "sum" becomes "SUM".
  const std::vector<Case> cases = {
      {"xset s (c1 - c3) ;", {"c1", "c2", "c3"}},
      {"xset s (c08 - c11) ;", {"c08", "c09", "c10", "c11"}},
      {"xset s (c8 - c11) ;", {"c8", "c9", "c10", "c11"}},
      {"xset s (c0 - c10) ;",
       {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10"}},
      {"xset s (a, x1-x2, b) ;", {"a", "x1", "x2", "b"}},
      {"xset s (sum, a) ;", {"SUM", "a"}},
      {"xset s #some words# (a, b) ;", {"a", "b"}},
      {"xset s () ;", {}},
  };
  for (const Case& c : cases) {
    restart();
    const Status st = run({c.line});
    ASSERT_TRUE(st.blank()) << c.line << ": " << st << terminal_text();
    const ZXINC5& z = zxinc5();
    ASSERT_EQ(z.NUMST, 4) << c.line;
    EXPECT_EQ(sig(z.STNM[3]), "s");
    EXPECT_EQ(z.STELST[3], 'f');
    // Even the empty set gets address 10, the next free record, although it uses none.
    EXPECT_EQ(z.ELAD[3], 10) << c.line;
    EXPECT_EQ(names(4), c.want) << c.line;
    // The element count rises by the number of names: c0 - c10 has 11, so NEL goes from 9 to 20.
    EXPECT_EQ(kvtpei().NEL, 9 + static_cast<int32_t>(c.want.size()));
    EXPECT_EQ(z.STPOSTSIM[3], 'n');
    EXPECT_EQ(z.IGTP[set_at(z.NUMIG)], "st");
    EXPECT_TRUE(actions);
    if (c.line.find('#') != std::string::npos) {
      EXPECT_EQ(sig(z.STLB[3]), "some words");
    }
    const std::vector<std::string> records = exs_records();
    // One checked set gives three records: the action mark, the set record and the closing "dn".
    ASSERT_EQ(records.size(), 3u) << c.line;
    EXPECT_EQ(records[0], "    st");
    EXPECT_EQ(records[2], "    dn");
    Record r;
    r.number = 4;
    r.name = "s";
    r.size = static_cast<int32_t>(c.want.size());
    // The letters stand for an ordinary set ('n'), a fixed size ('f') and names that are known now
    // ('f').
    r.letters = "nff";
    EXPECT_EQ(records[1], r.bytes()) << c.line;
  }
}

TEST_F(SetTest, SizesAndSizeCoefficients) {
  struct Case {
    std::vector<std::string> lines;
    int32_t size;
    char szst;
    int32_t szcn;
    char postsim;
  };
  // The coefficient name is found whatever its letter case, as "nsz" shows. With a size
  // coefficient the size stays 0 and the record carries the coefficient's number instead, 1 for
  // NSZ and 7 for NDIF.
  const std::vector<Case> cases = {
      {{"xset s size 12 ;"}, 12, 'f', 0, 'n'},
      {{"XSET s SIZE nsz ;"}, 0, 'c', 1, 'n'},
      // Inside a post-simulation block a size coefficient need not be a
      // parameter.
      {{"xpostsim (begin) ;", "xset s size NDIF ;", "xpostsim (end) ;"}, 0, 'c', 7, 'y'},
  };
  for (const Case& c : cases) {
    restart();
    const Status st = run(c.lines);
    ASSERT_TRUE(st.blank()) << c.lines[0] << ": " << st << terminal_text();
    const ZXINC5& z = zxinc5();
    ASSERT_EQ(z.NUMST, 4);
    EXPECT_EQ(z.SZUB[3], c.size);
    EXPECT_EQ(z.STELST[3], 'u');
    // A set given only by its size has no names yet, so it has no address and takes nothing from
    // the element store.
    EXPECT_EQ(z.ELAD[3], 0);
    EXPECT_EQ(kvtpei().NEL, 9);
    EXPECT_EQ(z.STPOSTSIM[3], c.postsim);
    const std::vector<std::string> records = exs_records();
    ASSERT_EQ(records.size(), 3u);
    Record r;
    r.number = 4;
    r.name = "s";
    r.size = c.size;
    r.letters = std::string("n") + c.szst + 'u';
    r.szcn = c.szcn;
    r.postsim = c.postsim;
    EXPECT_EQ(records[1], r.bytes()) << c.lines[0];
    // The size coefficient is the statement's one coefficient entry.
    const int32_t own = model_statements + (c.lines.size() > 1 ? 2 : 1);
    EXPECT_EQ(z.NCSRIG[set_at(own)], c.szcn > 0 ? 1 : 0);
    if (c.szcn > 0) {
      // The entry just added is the last one in use, so csrig_used, updated by the pass, points to
      // it.
      EXPECT_EQ(z.CSRIG[set_at(csrig_used)], c.szcn);
    }
    EXPECT_EQ(z.IGPOSTSIM[set_at(own)], c.postsim);
  }
}

TEST_F(SetTest, ACoefficientWithSomeValuesWarns) {
  const Status st = run({"xset s size NSOME ;"});
  // The warning comes back in the status, yet the set is entered as number 4. Without values the
  // same form of statement stops the pass.
  EXPECT_EQ(std::string(st.significant()),
            R"(W-Only some values assigned to coefficient in "extra" set statement)");
  EXPECT_TRUE(shown(R"(Coefficient 'NSOME' used in "extra" statement to define set 's'.)"))
      << terminal_text();
  EXPECT_TRUE(shown("%%WARNING Only some values have been assigned to this coefficient."));
  EXPECT_EQ(QXWRN("hm", 0), 1);
  EXPECT_EQ(zxinc5().NUMST, 4);
  // Without values the statement is refused (after the set was entered).
  restart();
  EXPECT_TRUE(stopped(run({"xset s size NNONE ;"})));
  EXPECT_TRUE(shown(R"(Coefficient 'NNONE' used in "extra" statement to define set 's'.)"));
  EXPECT_TRUE(shown("%% Semantic problem. No values have been assigned to this coefficient."));
  EXPECT_FALSE(actions);
}

// The statement's end where the keyword or the location belongs is the
// user's syntax error, with the state's expectation text.
TEST_F(SetTest, EndsInsideReadElements) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"xset s read", "Expecting 'ELEMENTS'."},
      {"xset s read elements",
       R"(Expecting 'FROM FILE <file> HEADER "<header>"' or 'FROM TERMINAL'.)"},
      {"xset s (a, b", "Expecting ',' or '-' or ')' as part of list of fixed set elements."},
  };
  for (const auto& [text, expected] : cases) {
    restart();
    // The text goes straight into the store. run() would first require that the reader accepts the
    // lines, and these have no closing ";".
    put_statements({text});
    EXPECT_TRUE(stopped(check_model())) << text;
    EXPECT_TRUE(shown(expected)) << text << terminal_text();
    EXPECT_FALSE(internal_error()) << text;
    EXPECT_EQ(zxinc5().NUMST, 3);
  }
}

// Refused statements: the reports, and nothing entered.
TEST_F(SetTest, RefusedStatements) {
  struct Case {
    std::string line;
    std::vector<std::string> shown;
    // Texts that must not appear. They show that checking ends at the first failure, as RARG,
    // which is neither an integer nor free of arguments, is reported only for its type.
    std::vector<std::string> not_shown = {};
  };
  // Letter case counts for the stem of a range but not for duplicates: "C1 - c3" has no common
  // stem, while "a" and "A" are the same name. Names from a range take part in the duplicate
  // check: in (c9 - c11, c10) the range fills places 1 to 3, so c10 stands at 2 and again at 4.
  const std::vector<Case> cases = {
      {"xset s ;", {"Looking for information, 'MAXIMUM', 'SIZE' or '('."}},
      {"xset s #a# ;", {"Expecting 'MAXIMUM', 'SIZE' or '('."}},
      {"xset s maximum 3 ;", {"Expecting 'SIZE'."}},
      {"xset s size ;", {"Expecting set size."}},
      {"xset s size 3 (a, b, c) ;", {"Expecting ';' or 'READ ELEMENTS FROM ...'."}},
      {"xset s maximum size 10 ;", {"Expecting 'SIZE <coef>' or 'READ ELEMENTS FROM ...'."}},
      {"xset s size 0 ;", {" At present, size zero is not allowed."}},
      {"xset s size 1234567890 ;",
       {" Set sizes are restricted to 9 characters."},
       {"size zero"}},
      {"xset s size 2.5 ;", {" Set sizes cannot contain a decimal point."}},
      {"xset s size 3 x ;", {"Expecting ';' or 'READ ELEMENTS FROM ...'."}},
      {"xset s (a b) ;",
       {"Expecting ',' or '-' or ')' as part of list of fixed set elements."}},
      {"xset s (a, ;", {"Expecting a set element name."}},
      {"xset s ( ;", {R"x(Expecting a set element name [or ")" if defining empty set].)x"}},
      {"xset s (a) b ;", {R"(Expecting ";" to end a SET statement.)"}},
      {"xset ( ;", {"Expecting a SET qualifier 'INTERTEMPORAL' or 'NON_INTERTEMPORAL'."}},
      {"xset (intertemporal ;", {R"x(Expecting ")" to end SET qualifier.)x"}},
      {"xset (intertemporal) #x# ;", {"Expecting set name."}},
      {"xset 2.5 ;", {"Expecting set name or '('."}},
      // A delimiter where the name belongs is an operator.
      {"xset ;", {" ; is reserved as an operator. It cannot be used as a SET name."}},
      {"xset (bogus) s (a) ;",
       {" Unexpected SET qualifier. Expected 'INTERTEMPORAL' or 'NON_INTERTEMPORAL'."}},
      {"xset sum (a) ;",
       {" SUM is reserved as an operator. It cannot be used as a SET name.", "4.2.1"}},
      {"xset (intertemporal) (a) ;",
       {" ( is reserved as an operator. It cannot be used as a SET name.", "4.2.1"}},
      {"xset COM (a) ;", {" This has already been used as a set."}},
      {"xset s #first# #second# (a) ;",
       {" More than one lot of information given.  All but the first are ignored."}},
      {"xset s = (all,c,COM: x(c) > 0) ;",
       {" At present, sets defined by a condition are not",
        R"(  allowed in "extra" statements (that is, those on a Command file).)"}},
      {"xset (intertemporal) s size 3 read elements from file f header \"ABCD\" ;",
       {R"( "READ ELEMENTS" is not allowed for intertemporal sets.)", "3.1"}},
      // The states of the keyword and the location have texts of their own.
      {"xset s read ;", {"Expecting 'ELEMENTS'."}},
      {"xset s read $x ;", {"Expecting 'ELEMENTS'."}},
      {"xset s read elements $x ;",
       {R"(Expecting 'FROM FILE <file> HEADER "<header>"' or 'FROM TERMINAL'.)"}},
      {"xset s size NOPE ;", {" Unknown coefficient."}},
      // The size coefficient's checks in their order: only the first failure.
      {"xset s size RARG ;", {" This is not an integer coefficient."}, {"no arguments"}},
      {"xset s size NARG ;", {" Set size coefficients must have no arguments."}, {"parameters"}},
      {"xset s size NDIF ;", {" Set size coefficients must be parameters."}},
      {"xset s size NOW ;",
       {" Coefficient 'NOW' cannot be used in the definition of",
        R"(  an "extra" set since it is not in memory.)"}},
      // Numbered ranges.
      {"xset s (c08 - c100) ;",
       {" Digits before and after the common stem do not match.",
        "   Expected 'c8 - c100' or 'c008 - c100'"}},
      {"xset s (c01 - c9) ;", {"   Expected 'c1 - c9'"}, {" or '"}},
      {"xset s (c1 - c010) ;", {"   Expected 'c1 - c10' or 'c01 - c10'"}},
      {"xset s (c5 - c5) ;",
       {" After the common stem, expected first integer to be less than the second."}},
      {"xset s (a1 - b2) ;", {" Element names before and after this have no common stem."}},
      {"xset s (C1 - c3) ;", {" Element names before and after this have no common stem."}},
      {"xset s (x - x3) ;",
       {" Expected at least one digit after common stem in names before and after this."}},
      {"xset s (x1a - x3) ;",
       {" Expected digits only after common stem in names before and after this."}},
      {"xset s (c1 - c1234567890) ;", {" After the common stem, at most 9 digits are allowed."}},
      {"xset s (c1 - c999999999) ;",
       {" Too many set elements to form here; at most 10000000 are allowed."}},
      // The duplicate check of a list with commas.
      {"xset s (a, b, A) ;",
       {R"( The same name (ignoring case) "a" has been used for)",
        "  element numbers 1 and 3 in this set."}},
      {"xset s (c9 - c11, c10) ;", {"element numbers 2 and 4 in this set."}},
      {"xset s (1, 2) ;", {"must begin with a letter"}},
  };
  for (const Case& c : cases) {
    restart();
    const Status st = run({c.line});
    EXPECT_TRUE(stopped(st)) << c.line << ": " << st << terminal_text();
    // A refused statement is the user's mistake and must not be reported as an internal error of
    // the program.
    EXPECT_FALSE(internal_error()) << c.line << terminal_text();
    EXPECT_FALSE(shown("E-Must not increase")) << c.line;
    for (const std::string& s : c.shown) EXPECT_TRUE(shown(s)) << c.line << " / " << s << "\n" << terminal_text();
    for (const std::string& s : c.not_shown) EXPECT_FALSE(shown(s)) << c.line << " / " << s;
    const ZXINC5& z = zxinc5();
    EXPECT_EQ(z.NUMST, 3) << c.line;
    EXPECT_EQ(z.NUMSS, 1) << c.line;
    // The refused statement still gets its entry in the statement table; only the set, subset and
    // element counts stay as they were.
    EXPECT_EQ(z.NUMIG, model_statements + 1) << c.line;
    EXPECT_EQ(kvtpei().NEL, 9) << c.line;
    EXPECT_FALSE(actions);
    // Never more names written than the limit allows.
    EXPECT_LE(fs::file_size(temp_dir() / "run.el2"), 12u * (9u + 10'000'000u)) << c.line;
  }
}

TEST_F(SetTest, TwoDuplicateReportsOnlyWithACommaAndRangesGoOn) {
  // Without a comma the list is not checked for duplicates.
  Status st = run({"xset s (c1 - c3) ;", "xset t (a - a2) ;"});
  // The first statement is accepted and becomes set 4. The second is refused because "a" has no
  // digit after the stem it shares with "a2".
  EXPECT_TRUE(stopped(st));
  EXPECT_EQ(reports(), 1) << terminal_text();
  EXPECT_FALSE(shown("The same name"));
  EXPECT_EQ(zxinc5().NUMST, 4);
  // After a refused range the list goes on and later errors are reported.
  restart();
  st = run({"xset s (a1 - b2, c5 - c5) ;"});
  EXPECT_TRUE(stopped(st));
  // Both ranges in the list are reported, the first for its stems and the second for its equal
  // numbers, so a bad range does not end the checking of a list.
  EXPECT_EQ(reports(), 2) << terminal_text();
}

TEST_F(SetTest, SetsFollowEachOtherInTheElementStore) {
  const Status st = run({"xset s (a, b) ;", "xset t (t1 - t3) ;", "xset bad (z, Z) ;",
                         "xset u (u1) ;"});
  EXPECT_TRUE(stopped(st));
  const ZXINC5& z = zxinc5();
  // Sets s, t and u become 4, 5 and 6; the refused one takes no number.
  ASSERT_EQ(z.NUMST, 6);
  EXPECT_EQ(z.ELAD[3], 10);
  EXPECT_EQ(z.ELAD[4], 12);
  // The refused set's names were overwritten by the next set's.
  EXPECT_EQ(sig(z.STNM[5]), "u");
  // Names a and b fill records 10 and 11, t1 to t3 fill 12 to 14. The refused (z, Z) does not move
  // the element count past 14, so u1 goes to record 15.
  EXPECT_EQ(z.ELAD[5], 15);
  EXPECT_EQ(names(6), std::vector<std::string>{"u1"});
  EXPECT_EQ(kvtpei().NEL, 15);
}

// Sets defined from other sets: equality, products, ranked sets and set
// expressions, with the subsets they imply, in their order.
TEST_F(SetTest, SetsFromOtherSets) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::string line;
    char elst;
    int32_t size;
    // Expected in both STISCN and STIECN, where it tells how the set was formed. Two values only
    // steer the test: 0 marks the refused row, and -100 the row refused because UNK is not
    // declared within COM.
    int32_t code;
    // For equality and products these are the numbers of the operand sets; the ranked row has the
    // set and the coefficient that ranks it, 1 for COM and 9 for RCOM. Set expressions with code
    // -150 keep 0 in both.
    int32_t start, end;
    std::vector<std::string> names;
    Pairs subsets;
  };
  // In a product the first set runs fastest, so c1_i1 is followed by c2_i1. The implied subsets
  // follow the operators: an operand of a union lies within the result, an intersection lies
  // within both operands, a complement within its first operand. In (COM - SUB) union IND only IND
  // is certain to lie within the result.
  const std::vector<Case> cases = {
      {"xset s = COM ;", 'f', 3, -130, 1, 1, {"c1", "c2", "c3"}, {{"COM", "s"}, {"s", "COM"}}},
      {"xset s = UNK ;", 'u', 0, 0, 0, 0, {}, {}},  // refused: unknown elements
      {"xset p = COM x IND ;", 'f', 9, -140, 1, 2,
       {"c1_i1", "c2_i1", "c3_i1", "c1_i2", "c2_i2", "c3_i2", "c1_i3", "c2_i3", "c3_i3"}, {}},
      {"xset p = COM x UNK ;", 'u', 0, -140, 1, 4, {}, {}},
      {"xset r = COM ranked down by RCOM ;", 'R', 3, -210, 1, 9, {}, {{"COM", "r"}, {"r", "COM"}}},
      {"xset u = COM union IND + \"z1\" ;", 'f', 7, -150, 0, 0,
       {"c1", "c2", "c3", "i1", "i2", "i3", "z1"}, {{"COM", "u"}, {"IND", "u"}}},
      {"xset i = COM intersect SUB ;", 'f', 2, -150, 0, 0, {"c1", "c2"},
       {{"i", "COM"}, {"i", "SUB"}}},
      {"xset d = COM - SUB ;", 'f', 1, -150, 0, 0, {"c3"}, {{"d", "COM"}}},
      {"xset d = COM \\ SUB ;", 'f', 1, -150, 0, 0, {"c3"}, {{"d", "COM"}}},
      {"xset d = COM - \"c1\" ;", 'f', 2, -150, 0, 0, {"c2", "c3"}, {{"d", "COM"}}},
      {"xset e = (COM - SUB) union IND ;", 'f', 4, -150, 0, 0, {"c3", "i1", "i2", "i3"},
       {{"IND", "e"}}},
      {"xset e = (IND union SUB) intersect COM ;", 'f', 2, -150, 0, 0, {"c1", "c2"},
       {{"e", "COM"}}},
      // A complement of a set whose elements are not known now.
      {"xset k = COM - UNK ;", 'u', 0, -100, 1, 4, {}, {{"k", "COM"}}},
  };
  for (const Case& c : cases) {
    restart();
    more_sets_ = true;
    const Status st2 = run({c.line});
    const ZXINC5& z = zxinc5();
    const bool refused = c.code == 0;
    if (refused) {
      EXPECT_TRUE(stopped(st2)) << c.line << st2 << terminal_text();
      EXPECT_EQ(z.NUMST, 6);
      continue;
    }
    if (c.code == -100) {
      // UNK is not declared within COM here: reported, nothing entered.
      EXPECT_TRUE(stopped(st2)) << c.line << st2 << terminal_text();
      EXPECT_TRUE(shown(" Set 'UNK' is not a subset of set 'COM'.")) << terminal_text();
      continue;
    }
    ASSERT_TRUE(st2.blank()) << c.line << ": " << st2 << terminal_text();
    EXPECT_FALSE(shown("error in Command file")) << c.line << terminal_text();
    ASSERT_EQ(z.NUMST, 7) << c.line;
    EXPECT_EQ(z.STELST[6], c.elst) << c.line;
    EXPECT_EQ(z.SZUB[6], c.size) << c.line;
    EXPECT_EQ(z.STISCN[6], c.code) << c.line;
    EXPECT_EQ(z.STIECN[6], c.code) << c.line;
    EXPECT_EQ(z.STISIN[6], c.start) << c.line;
    EXPECT_EQ(z.STIEIN[6], c.end) << c.line;
    // Names are compared only where they are known now. The ranked set has its size of 3 but
    // letter 'R', and a product with UNK has neither names nor size.
    if (c.elst == 'f') {
      EXPECT_EQ(names(7), c.names) << c.line;
    }
    EXPECT_EQ(new_subsets(2), c.subsets) << c.line;
    // Each implied subset gets a statement entry after that of the set itself; COM union IND +
    // "z1" adds 1 + 2 = 3 entries.
    EXPECT_EQ(z.NUMIG, model_statements + 1 + static_cast<int32_t>(c.subsets.size()));
    if (!st2.blank()) continue;  // the EXS file is gone
    const std::vector<std::string> records = exs_records();
    ASSERT_GE(records.size(), 2u);
    // The first 20 bytes are compared: 4 blanks, the set number 7 with its low byte first, and the
    // name. The explicit length of 4 is needed because the text would otherwise end at the first
    // zero byte.
    EXPECT_EQ(records[1].substr(0, 4 + 4 + 12), std::string("    ") + std::string("\x07\0\0\0", 4) +
                                                   std::string(z.STNM[6].substr(0, 12)));
  }
}

TEST_F(SetTest, AComplementOfUnknownElementsWithItsDeclaredSubset) {
  more_sets_ = true;
  ASSERT_TRUE(read_lines({"xset k = COM - UNK ;"}).blank());
  // The steps of check_model() are spelled out here because the extra subset has to be entered
  // after model() and before the pass. check_model() would build the model again and set the
  // number of subsets back to 2.
  model();
  // UNK declared within COM.
  ZXINC5& z = zxinc5();
  // The third entry puts set 4 (UNK) within set 1 (COM). It is the only difference from the
  // refused row in SetsFromOtherSets, and it makes the same statement acceptable.
  z.NUMSS = 3;
  z.SSLTSN[2] = 4;
  z.SSBGSN[2] = 1;
  z.SSPOSTSIM[2] = 'n';
  qxbas1().cmf_name = test::name_field((temp_dir() / "run.cmf").string());
  clear_terminal();
  Status st;
  KVPEAC(kvun1().exsun, kvlg1().exs_open, actions, true, numfl, 0, qxcm(), true, csrig_used, el2_,
         st);
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  ASSERT_EQ(z.NUMST, 7);
  EXPECT_EQ(z.STELST[6], 'u');
  // Code -100 marks a complement that has to wait for the elements. Unlike the expressions with
  // code -150 it names its operands, sets 1 and 4, so that it can be formed later.
  EXPECT_EQ(z.STISCN[6], -100);
  EXPECT_EQ(z.STIECN[6], -100);
  EXPECT_EQ(z.STISIN[6], 1);
  EXPECT_EQ(z.STIEIN[6], 4);
  // Three subsets existed before the pass, so the listing starts at the fourth.
  EXPECT_EQ(new_subsets(3), (std::vector<std::pair<std::string, std::string>>{{"k", "COM"}}));
  if (!st.blank()) return;  // stopped at the subset action
  const std::vector<std::string> records = exs_records();
  ASSERT_GE(records.size(), 2u);
  Record r;
  r.number = 7;
  r.name = "k";
  r.letters = "neu";
  r.start = 1;
  r.end = 4;
  r.iscn = r.iecn = -100;
  r.form = 'e';
  EXPECT_EQ(records[1], r.bytes());
}

TEST_F(SetTest, RefusedFormsFromOtherSets) {
  struct Case {
    std::string line;
    std::vector<std::string> shown;
  };
  // The "+" operator asks for sets without a common element, unlike "union": COM + SUB share c1
  // and c2 and are refused. A complement needs its second set declared within the first, which IND
  // - COM fails.
  const std::vector<Case> cases = {
      {"xset s = TIME ;", {" Intertemporal sets are only allowed in SET statements"}},
      {"xset (intertemporal) s = TIME ;",
       {R"( Set statments of the form "SET (INTERTEMPORAL) set1 = set2 ;")"}},
      {"xset s = UNK ;", {" Sets in set equality statements must have element names."}},
      {"xset s = NOSET ;", {" Unknown set."}},
      {"xset s = COM y ;", {R"(Expecting "x", "ranked" or ";"  in set product/ranked/equality.)"}},
      {"xset s = COM x ;", {"Expecting second set name as part of set product statement."}},
      {"xset s = TIME x COM ;", {" Intertemporal sets are not allowed in SET"}},
      {"xset r = UNK ranked up by RCOM ;", {"But the earlier set \"UNK\" has unknown elements."}},
      {"xset r = COM ranked sideways ;", {R"(Expecting "UP" or "DOWN" as part of Set Ranked statement.)"}},
      {"xset r = COM ranked up with RCOM ;", {" Expecting 'BY'."}},
      {"xset r = COM ranked up by ;",
       {"Expecting Coefficient or Variable name as part of Set Ranked statement."}},
      {"xset r = COM ranked up by NOPE ;", {" Unknown coefficient or variable."}},
      {"xset r = COM ranked up by NSZ ;", {R"( This Coefficient "NSZ" is not a REAL Coefficient so is not allowed here.)"}},
      {"xset r = COM ranked up by RC ;", {"this Coefficient has 0 arguments."}},
      {"xset r = COM ranked up by RIND ;", {R"( The argument of this Coefficient does not range over the set "COM".)"}},
      {"xset r = COM ranked up by v1 ;", {R"( This variable "v1" is only allowed in Postsim statements.)"}},
      // A ranked set refused at its end enters no subsets.
      {"xset r = COM ranked up by RCOM extra ;", {R"(Expecting ";" to end a SET statement.)"}},
      {"xset e = UNK + COM ;", {"But this set 'UNK' has unknown elements."}},
      {"xset e = COM + TIME ;", {" Intertemporal sets are not allowed in SET statements"}},
      {"xset e = (COM + IND ;", {" Bracket mismatch problem in set expression."}},
      {"xset e = COM + IND) ;", {R"( Is no earlier matching "(")"}},
      {"xset e = COM + ;", {"Expecting set name or element or ( as part of set expression."}},
      {"xset e = COM + IND IND ;", {"Expecting set operator or ) as part of set expression."}},
      {"xset e = IND - COM ;", {R"(Problem forming complement of set "COM" in "IND")"}},
      // A disjoint union of sets that share an element, reported by the
      // evaluation of the expression; checking goes on.
      {"xset u = COM + SUB ;", {"error in Command file statement number 1"}},
      {"xset p = COM x COM ;", {}},
  };
  for (const Case& c : cases) {
    restart();
    // UNK and TIME are needed for the rows on unknown elements and on intertemporal sets, and SUB
    // for the union with a common element.
    more_sets_ = true;
    const Status st = run({c.line});
    const ZXINC5& z = zxinc5();
    if (c.shown.empty()) continue;
    EXPECT_TRUE(stopped(st)) << c.line << ": " << st << terminal_text();
    EXPECT_FALSE(internal_error()) << c.line << terminal_text();
    for (const std::string& s : c.shown)
      EXPECT_TRUE(shown(s)) << c.line << " / " << s << "\n" << terminal_text();
    EXPECT_EQ(z.NUMST, 6) << c.line;
    // Some statements fail only at their last word, such as the ranked set followed by "extra". By
    // then the form is known, yet no implied subset may have been entered.
    EXPECT_EQ(z.NUMSS, 2) << c.line;
    EXPECT_EQ(z.NUMIG, model_statements + 1) << c.line;
    EXPECT_EQ(kvtpei().NEL, 9) << c.line;
  }
}

TEST_F(SetTest, ReportsOfEvaluationAndProductsLetCheckingGoOn) {
  // A disjoint union over a common element: the evaluation's report, at
  // the statement's end; the next statement is still checked.
  more_sets_ = true;
  Status st = run({"xset u = COM + SUB ;", "xset v size 0 ;"});
  EXPECT_TRUE(stopped(st));
  // One report for each statement, which shows that the second was still checked after the
  // evaluation of the first had failed.
  EXPECT_EQ(reports(), 2) << terminal_text();
  EXPECT_TRUE(shown("character number 20.")) << terminal_text();  // the ";"
  EXPECT_TRUE(shown(" At present, size zero is not allowed."));
  EXPECT_FALSE(internal_error());
  // Product names that repeat: the three-piece report.
  restart();
  more_sets_ = false;
  // x with y_z and x_y with z both give "x_y_z". The first set runs fastest, so the clash appears
  // at the fourth product name, made from the second element of each set, and those are the two
  // the report names.
  st = run({"xset A (x, x_y) ;", "xset B (y_z, z) ;", "xset P = A x B ;"});
  EXPECT_TRUE(stopped(st));
  EXPECT_TRUE(shown(" Unable to allocate names for elements of Set product.")) << terminal_text();
  EXPECT_TRUE(shown(R"( [Problem occurs with element "x_y" (number 2) of first)")) << terminal_text();
  EXPECT_TRUE(shown(R"(   set, and element "z" (number 2) of second set.])")) << terminal_text();
  // A and B were entered as sets 4 and 5 before the product was refused.
  EXPECT_EQ(zxinc5().NUMST, 5);
  EXPECT_FALSE(internal_error());
}

TEST_F(SetTest, ExpressionLimits) {
  std::vector<std::string> terms = {"xset e = COM"};
  // An operator counts as a term too: COM and 250 pairs of "union" and a set make 1 + 500 = 501,
  // one over the limit.
  for (int k = 0; k < 250; ++k) terms.push_back(" union IND");  // 501 terms
  // Quoted elements need operators between them: the term limit comes
  // first.
  std::vector<std::string> quoted = {"xset e = \"q0\""};
  // With 500 further quoted elements, each after an operator, the expression has 1001 terms, well
  // past the limit of 500.
  for (int k = 1; k <= 500; ++k) quoted.push_back(" union \"q" + std::to_string(k) + "\"");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {terms, " Set expressions are limited to 500 terms."},
      {quoted, " Set expressions are limited to 500 terms."},
  };
  // The pair is copied, so the closing " ;" can be added to the lines without touching the table.
  for (auto [lines, message] : cases) {
    restart();
    more_sets_ = true;
    lines.push_back(" ;");
    const Status st = run(lines);
    EXPECT_TRUE(stopped(st)) << st;
    EXPECT_TRUE(shown(message)) << terminal_text().substr(0, 2000);
    EXPECT_FALSE(internal_error());
    EXPECT_EQ(zxinc5().NUMST, 6);
  }
}

TEST_F(SetTest, IntertemporalSets) {
  struct Case {
    std::string definition;
    // 'f' when the number of elements is known now, 'i' when it depends on the value of a
    // coefficient.
    char szst;
    int32_t size;
    // The first two are the numbers of the coefficients in the start and end elements, 0 where
    // there is none, and the last two the integers added to them. A plain list of names has -1 for
    // both coefficients instead.
    int32_t iscn, iecn, isin, iein;
    char elst = 'i';
  };
  const std::string t = "xset (intertemporal) t ";
  // The same coefficient at both ends cancels out: p[NSZ + 2] to p[NSZ + 5] has 5 - 2 + 1 = 4
  // elements whatever NSZ is, so its size is fixed. From p[0] to p[NSZ] it is not, and the size
  // stays 0 unless a maximum is given.
  const std::vector<Case> cases = {
      {"(p[0] - p[9])", 'f', 10, 0, 0, 0, 9},
      {"size 10 (p[0] - p[9])", 'f', 10, 0, 0, 0, 9},
      {"(p[0] - p[NSZ])", 'i', 0, 0, 1, 0, 0},
      {"(p[NSZ - 1])", 'f', 1, 1, 1, -1, -1},
      {"(p[NSZ + 2] - p[NSZ+5])", 'f', 4, 1, 1, 2, 5},
      {"(p[-2] - p[2])", 'f', 5, 0, 0, -2, 2},
      {"maximum size 12 (p[0] - p[NSZ])", 'i', 12, 0, 1, 0, 0},
      {"(p0, p1, p2)", 'f', 3, -1, -1, 0, 0, 'f'},
  };
  // The definition must give the same tables with and without a preliminary pass, apart from the
  // address and the element count.
  for (bool preliminary : {false, true}) {
    for (const Case& c : cases) {
      restart();
      preliminary_ = preliminary;
      const Status st = run({t + c.definition + " ;"});
      ASSERT_TRUE(st.blank()) << c.definition << ": " << st << terminal_text();
      const ZXINC5& z = zxinc5();
      ASSERT_EQ(z.NUMST, 4) << c.definition;
      EXPECT_EQ(z.STTP[3], 'i');
      EXPECT_EQ(z.STELST[3], c.elst) << c.definition;
      EXPECT_EQ(z.SZUB[3], c.size) << c.definition;
      EXPECT_EQ(z.STISCN[3], c.iscn) << c.definition;
      EXPECT_EQ(z.STIECN[3], c.iecn) << c.definition;
      EXPECT_EQ(z.STISIN[3], c.isin) << c.definition;
      EXPECT_EQ(z.STIEIN[3], c.iein) << c.definition;
      // Without a preliminary pass the positions of an intertemporal set
      // are reserved now.
      const bool reserved = c.elst == 'f' || !preliminary;
      EXPECT_EQ(z.ELAD[3], reserved ? 10 : 0) << c.definition;
      // With p[0] - p[9] the count becomes 19 if the places are reserved now and stays at 9
      // otherwise. The plain list p0, p1, p2 takes its three places in both runs.
      EXPECT_EQ(kvtpei().NEL, 9 + (reserved ? c.size : 0)) << c.definition;
      // The start and end coefficients are the statement's coefficients.
      const int32_t own = model_statements + 1;
      // A coefficient used at both ends is entered twice: p[NSZ + 2] - p[NSZ + 5] gives 2 entries,
      // both for NSZ.
      EXPECT_EQ(z.NCSRIG[set_at(own)], (c.iscn > 0 ? 1 : 0) + (c.iecn > 0 ? 1 : 0)) << c.definition;
      const std::vector<std::string> records = exs_records();
      ASSERT_EQ(records.size(), 3u);
      Record r;
      r.number = 4;
      r.name = "t";
      r.size = c.size;
      r.letters = std::string("i") + c.szst + c.elst;
      r.start = c.isin;
      r.end = c.iein;
      r.iscn = c.iscn;
      r.iecn = c.iecn;
      // Only elements written with brackets have a stem in the record; for a plain list the field
      // stays blank.
      r.stem = c.elst == 'i' ? "p" : "";
      EXPECT_EQ(records[1], r.bytes()) << c.definition;
    }
  }
}

TEST_F(SetTest, RefusedIntertemporalSets) {
  struct Case {
    std::string definition;
    std::vector<std::string> shown;
    bool preliminary = false;
  };
  const std::string t = "xset (intertemporal) t ";
  // The size given and the elements have to agree in kind as well as in number: a fixed range such
  // as p[0] - p[9] goes with SIZE 10 and not with MAXIMUM SIZE, and a range that ends at a
  // coefficient goes with MAXIMUM SIZE and not with SIZE.
  const std::vector<Case> cases = {
      {"size 12 (p[0] - p[9])", {" Number of elements 10 does not agree with set size 12 specified."}},
      {"maximum size 12 (p[0] - p[9])",
       {" The fixed number 10 of elements does not agree with the",
        "  MAXIMUM SIZE 12 specified. [ Use just 'SIZE', not 'MAXIMUM SIZE'. ]"}},
      {"size 5 (p[0] - p[NSZ])",
       {" Set size fixed but not a fixed number of elements.",
        "  [ Use 'MAXIMUM SIZE', not 'SIZE'. ]"}},
      {"(p[0] - q[9])", {" Intertemporal elements stems are different."}},
      {"(pstem77[0] - pstem77[9])",
       {" Intertemporal element stem names are restricted to 6 characters."}},
      {"(p[RC] - p[9])", {" This is not an integer coefficient."}},
      {"(p[v1] - p[9])", {" Variables are not expected here."}},
      {"(p[NOPE] - p[9])", {" Unknown coefficient."}},
      {"(p[NOW] - p[9])", {" Coefficient 'NOW' cannot be used in the definition of"}},
      {"(p[1234567890] - p[2])",
       {" Integers in intertemporal elements are restricted to 9 characters."}},
      {"(p[0] - p[99999999])",
       {" Too many set elements to form here; at most 10000000 are allowed."}},
      {"size NSZ", {" Intertemporal sets must have fixed elements or intertemporal elements.",
                    "  Fixed elements should be specified as in case (1) of the reference",
                    "3.1"}},
      {"(p[0] p[1])", {"Expecting '-' or ')' as part of intertemporal element specification."}},
      {"(p[0] - p[1] - p[2])", {"Expecting ')' as part of intertemporal element specification."}},
      {"size 1 (p(0))", {"Expecting '[' as part of intertemporal element specification."}},
      {"(p[0 2])", {"Expecting ']' as part of intertemporal element specification."}},
      {"(p[NSZ 2])", {"Expecting '+', '-' or ']' as part of intertemporal element."}},
      {"(p[NSZ + NSZ])", {"Expecting integer as part of intertemporal element."}},
      {"(p[])", {"Expecting coefficient or integer as part of intertemporal element."}},
      {"size 2 ([0] - p[1])", {"Expecting intertemporal element stem."}},
  };
  for (const Case& c : cases) {
    restart();
    const Status st = run({t + c.definition + " ;"});
    EXPECT_TRUE(stopped(st)) << c.definition << ": " << st << terminal_text();
    EXPECT_FALSE(internal_error()) << c.definition;
    for (const std::string& s : c.shown)
      EXPECT_TRUE(shown(s)) << c.definition << " / " << s << "\n" << terminal_text();
    EXPECT_EQ(zxinc5().NUMST, 3) << c.definition;
    EXPECT_EQ(kvtpei().NEL, 9) << c.definition;
  }
  // With a preliminary pass nothing is reserved now: the large set passes.
  restart();
  preliminary_ = true;
  EXPECT_TRUE(run({t + "(p[0] - p[99999999]) ;"}).blank()) << terminal_text();
  // The range from 0 to 99999999 has 100,000,000 elements, ten times what may be formed during
  // checking. Its size is entered, but the element count does not move.
  EXPECT_EQ(zxinc5().SZUB[3], 100000000);
  EXPECT_EQ(kvtpei().NEL, 9);
}

TEST_F(SetTest, ThreeImpliedSubsetsFitWithoutTheSpareEntries) {
  // DEBG(165): the tables hold exactly the counted entries.
  no_spare_ = true;
  // IND occurs twice in the union and is entered as a subset twice, so the statement needs three
  // new entries. Without spare room the tables must have been sized for the repeated one as well.
  const Status st = run({"xset u = COM union IND + \"z\" union IND ;"});
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_FALSE(internal_error());
  EXPECT_EQ(new_subsets(1), (std::vector<std::pair<std::string, std::string>>{
                                {"COM", "u"}, {"IND", "u"}, {"IND", "u"}}));
}

TEST_F(SetTest, PostSimulationLetterOfEveryEntry) {
  const Status st = run({"xpostsim (begin) ;", "xset s = COM ;", "xpostsim (end) ;", "xset t = COM ;"});
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  const ZXINC5& z = zxinc5();
  // The set, its statement entry and both implied subsets take the block's
  // letter.
  const int32_t own = model_statements + 2;
  ASSERT_GE(z.NUMIG, own + 2);
  for (int32_t ig = own; ig <= own + 2; ++ig) EXPECT_EQ(z.IGPOSTSIM[set_at(ig)], 'y') << ig;
  if (!st.blank()) return;  // the checking pass stopped at the subset action
  EXPECT_EQ(z.STPOSTSIM[3], 'y');
  // The model has one subset of its own, so the two implied ones are at index 1 and 2.
  EXPECT_EQ(z.SSPOSTSIM[1], 'y');
  EXPECT_EQ(z.SSPOSTSIM[2], 'y');
}

// The stored actions of checked sets, run by the loop of every pass with
// the set executor: a preliminary pass builds the sets, the first pass
// only reads their records.
TEST_F(SetTest, TheRunBuildsTheCheckedSets) {
  preliminary_ = true;  // the intertemporal set is placed on that pass
  const Status checked = run({"xset s (a, b, c) ;", "xset r (r1 - r4) ;", "xset p = COM x IND ;",
                              "xset (intertemporal) t (p[0] - p[4]) ;"});
  ASSERT_TRUE(checked.blank()) << checked << terminal_text();
  ASSERT_TRUE(actions);
  // The places of s, r and the product are taken during checking, 25 in total with the model's
  // nine. The five of the intertemporal set are missing until the preliminary pass.
  EXPECT_EQ(kvtpei().NEL, 9 + 3 + 4 + 9);
  // The run's element store holds the names of the scratch file, as the
  // table loader leaves them.
  Status st;
  ZXINC3_ALLEL('p', 100, st);
  ZXINC6_ALLSSM('p', 8, st);
  KVSMVL_ALLSMV('p', 1, st);
  QXSSTI('n', 0, st);
  QXSSIF(false, 0);
  ASSERT_TRUE(st.blank()) << st;
  ZXINC5& z = zxinc5();
  std::string name(12, ' ');
  // Record k of the scratch file goes to index k - 1 of STEL, so the addresses entered during
  // checking hold for the run's element store too.
  for (int32_t k = 1; k <= kvtpei().NEL; ++k) {
    KRGTRC(el2_, k, name, st);
    zxinc3().STEL.assign(static_cast<std::size_t>(k - 1), name);
  }
  ASSERT_TRUE(st.blank()) << st;
  kvtpei().counted = true;
  kvtpsi().counted = true;
  kvprei().wanted = true;
  // Marks the preliminary pass as under way, the pass on which the stored actions build the sets.
  kvprei().running = true;
  ExtraActionRun pass;
  clear_terminal();
  run_extra_actions(kvun1().exsun, pass, st);
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  // Uses SSZ, the size the run has set, whereas names() uses SZUB from the checking pass.
  const auto stel = [&](int32_t set) {
    std::vector<std::string> out;
    for (int32_t k = 0; k < z.SSZ[set_at(set)]; ++k)
      out.emplace_back(sig(zxinc3().STEL[static_cast<std::size_t>(z.ELAD[set_at(set)] - 1 + k)]));
    return out;
  };
  EXPECT_EQ(z.SSZ[3], 3);
  EXPECT_EQ(z.SSZ[4], 4);
  EXPECT_EQ(z.SSZ[5], 9);
  EXPECT_EQ(z.SSZ[6], 5);
  EXPECT_EQ(stel(4), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(stel(5), (std::vector<std::string>{"r1", "r2", "r3", "r4"}));
  EXPECT_EQ(stel(6)[0], "c1_i1");
  EXPECT_EQ(stel(6)[8], "c3_i3");
  EXPECT_EQ(stel(7), (std::vector<std::string>{"p[0]", "p[1]", "p[2]", "p[3]", "p[4]"}));
  const int32_t names = kvtpei().NEL;
  // The five names p[0] to p[4] are added at the end of the store, which brings the count from 25
  // to 30.
  EXPECT_EQ(names, 9 + 3 + 4 + 9 + 5);
  // Pass 1: the records are read again, nothing moves.
  const std::vector<int32_t> elad = z.ELAD;
  // The action file has been read to its end, so it is rewound before the next pass can read the
  // same records.
  QXREW(kvun1().exsun, st);
  kvprei().running = false;
  // With the preliminary pass marked as done, the first pass must neither build the sets again nor
  // give them new places; a second placing would move ELAD and raise the element count above 30.
  kvprei().done = true;
  pass.FSTPAS = true;
  run_extra_actions(kvun1().exsun, pass, st);
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_EQ(z.ELAD, elad);
  EXPECT_EQ(kvtpei().NEL, names);
  EXPECT_EQ(stel(5), (std::vector<std::string>{"r1", "r2", "r3", "r4"}));
}

// Counting mode (the model compiler's; never on the Command file): the
// form and the set names of an expression, no table touched.
TEST_F(SetTest, CountingModeLearnsTheForm) {
  struct Case {
    std::string text;
    char form;
    // Set names are counted only for expressions; equality, products and ranked sets give 0
    // although they name sets too.
    int32_t names;
    bool condition = false;
  };
  // The last row is a set defined by a condition, which RefusedStatements expects to be refused on
  // the Command file. In counting mode it passes and only sets the condition flag.
  const std::vector<Case> cases = {
      {"xset u = a union b + c ;", 'e', 3}, {"xset e = (a - b) intersect c ;", 'e', 3},
      {"xset p = a x b ;", 'p', 0},         {"xset r = a ranked up by c ;", 'r', 0},
      {"xset s = a ;", '=', 0},             {"xset s (c1 - c3) ;", ' ', 0},
      {"xset s = (all,c,COM: x(c) > 0) ;", ' ', 0, true},
  };
  put_statements({"xset x ;"});
  model();
  // Index 3 is where a fourth set would put its name. A copy is kept, so a change to the table
  // would show in the comparison below.
  const std::string before(zxinc5().STNM[3]);
  for (const Case& c : cases) {
    put_statements({c.text});
    begin(1);
    bool eof = false;
    CheckedSet set;
    Status st;
    // The third argument switches the counting mode on. The checker is called directly because the
    // checking pass does not use this mode.
    KRSST(eof, set, true, st);
    EXPECT_TRUE(st.blank()) << c.text << ": " << st << terminal_text();
    EXPECT_EQ(set.STFORM, c.form) << c.text;
    EXPECT_EQ(set.name_count, c.names) << c.text;
    EXPECT_EQ(set.condition, c.condition) << c.text;
    EXPECT_EQ(zxinc5().NUMST, 3);
    EXPECT_EQ(std::string(zxinc5().STNM[3]), before);
    EXPECT_EQ(reports(), 0) << c.text << terminal_text();
  }
}

TEST_F(SetTest, ReadElementsLocation) {
  // The location clause settles the file (its number among the logical
  // files) and the header the elements are read from.
  put_statements({"xset s maximum size 10 read elements from file OLD header \"ABCD\" ;"});
  model();
  ZXINC5& z = zxinc5();
  const char* names[] = {"OUT", "TXT", "OLD"};
  const char* types[] = {"new", "new", "old"};
  const char forms[] = {'h', 't', 'h'};
  // The files are entered by hand, and their order gives the numbers: OLD has index 2 and is
  // therefore file 3, the number expected below.
  for (std::size_t k = 0; k < 3; ++k) {
    z.FLLNAM.assign(k, names[k]);
    z.FLTYP.assign(k, types[k]);
    z.FLFM[k] = forms[k];
  }
  extra_checking().NUMFL = 3;
  // KRSST is called without the checking pass around it, so the file count and the unit of the
  // element names have to be set here.
  extra_checking().ELTUN = el2_;
  begin(1);
  bool eof = false;
  CheckedSet set;
  Status st;
  KRSST(eof, set, st);
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_EQ(set.STELFN, 3);
  EXPECT_EQ(set.STELHD, "ABCD");
  EXPECT_EQ(reports(), 0) << terminal_text();
}

TEST_F(SetTest, WithoutAnElementScratchFile) {
  ASSERT_TRUE(read_lines({"xset s (a) ;"}).blank());
  model();
  // Takes the unit away after model() has opened the file. A list of names has to be written
  // somewhere, and a missing unit is an error of the program, returned in the status.
  extra_checking().ELTUN = 0;
  extra_checking().QXOK = true;
  begin(1);
  bool eof = false;
  CheckedSet set;
  Status st;
  KRSST(eof, set, st);
  EXPECT_EQ(std::string(st.significant()).substr(0, 22), "E-Expect ELTUN nonzero");
}

// The form letter, operand sets and condition flag of the action by the
// start and end codes.
TEST_F(SetTest, ActionFormTable) {
  struct Case {
    int32_t start, end;
    char form;
    bool operands;
    int32_t condition;
  };
  // A form needs the same code at both ends, so -130 with -140 gives none. Ordinary values such as
  // 5 and 6 are coefficient numbers and give a blank form as well. The condition flag is set for
  // -200 alone.
  const std::vector<Case> cases = {
      {-130, -130, '=', true, 0}, {-140, -140, 'p', true, 0}, {-200, -200, ' ', true, 1},
      {-210, -210, 'r', false, 0}, {-150, -150, 'e', false, 0}, {-100, -100, 'e', false, 0},
      {-1, -1, ' ', false, 0},     {5, 6, ' ', false, 0},       {-130, -140, ' ', false, 0},
  };
  ASSERT_TRUE(read_lines({"method = euler ;"}).blank());
  model();
  const fs::path file = temp_dir() / "form.exs";
  Status st;
  int32_t unit = 0;
  std::string desc = "EXSUN ";
  QXUNI2("new", unit, desc, st);
  io::OpenRequest how;
  how.status = io::OpenStatus::replace_file;
  how.form = io::Form::unformatted;
  ASSERT_EQ(io::open(unit, file.string(), how), 0);
  ZXINC5& z = zxinc5();
  z.STNM.assign(0, "COM");
  // Unknown elements are required for the row with code -100; the test after this one shows the
  // refusal when they are known.
  z.STELST[0] = 'u';
  // Sets 2 and 3 serve as operands. The record has them as start and end in each row, but as
  // operand sets only where the form calls for it.
  z.STISIN[0] = 2;
  z.STIEIN[0] = 3;
  z.STISTM.assign(0, "d");
  z.STELFN[0] = 4;
  z.STELHD.assign(0, "ABCD");
  for (const Case& c : cases) {
    z.STISCN[0] = c.start;
    z.STIECN[0] = c.end;
    // The arguments after the set number are the post-simulation letter, the size letter and the
    // size coefficient; they return in the record as 'y', the 'e' of "neu" and 9.
    KRCDST(unit, 1, 'y', 'e', 9, st);
    ASSERT_TRUE(st.blank()) << st;
  }
  // The file is closed before it is read back, so that what was written is complete on disk.
  io::close(unit);
  // exs_records() finds the file through this name: form.cmf leads it to form.exs.
  qxbas1().cmf_name = test::name_field((temp_dir() / "form.cmf").string());
  const std::vector<std::string> records = exs_records();
  // Each call writes two records, the action mark and the set record, so case k has its set record
  // at index 2 * k + 1.
  ASSERT_EQ(records.size(), 2 * cases.size());
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    Record r;
    r.number = 1;
    r.name = "COM";
    r.size = 3;
    r.letters = "neu";
    r.file = 4;
    r.header = "ABCD";
    r.start = 2;
    r.end = 3;
    r.szcn = 9;
    r.iscn = c.start;
    r.iecn = c.end;
    r.stem = "d";
    r.form = c.form;
    r.first = c.operands ? 2 : 0;
    r.second = c.operands ? 3 : 0;
    r.condition = c.condition;
    r.postsim = 'y';
    EXPECT_EQ(records[2 * k], "    st");
    EXPECT_EQ(records[2 * k + 1], r.bytes()) << c.start << " " << c.end;
  }
}

TEST_F(SetTest, AComplementOfKnownElementsIsRefused) {
  ASSERT_TRUE(read_lines({"method = euler ;"}).blank());
  model();
  Status st;
  int32_t unit = 0;
  std::string desc = "EXSUN ";
  QXUNI2("new", unit, desc, st);
  io::OpenRequest how;
  how.status = io::OpenStatus::replace_file;
  how.form = io::Form::unformatted;
  ASSERT_EQ(io::open(unit, (temp_dir() / "c.exs").string(), how), 0);
  ZXINC5& z = zxinc5();
  // Code -100 at both ends asks for a complement to be formed later, which is meant for unknown
  // elements; the next line marks them as known, and the two contradict each other.
  z.STISCN[0] = z.STIECN[0] = -100;
  z.STELST[0] = 'f';
  KRCDST(unit, 1, 'n', 'f', 0, st);
  EXPECT_EQ(std::string(st.significant()).substr(0, 36), "E-Expected simple KU set complement");
  // Such a pair of codes cannot come from the user's text, so it is reported as an internal error
  // and not as a mistake in the statement.
  EXPECT_TRUE(internal_error());
  io::close(unit);
}

}  // namespace
}  // namespace morvick
