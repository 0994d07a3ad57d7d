// The model-description headers: the writers, byte for byte against
// records assembled here ("4b") or written with the plain Header Array
// writers ("ha"), and the readers on what the writers wrote.
#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "datafiles/char_arrays.h"
#include "datafiles/creation_info.h"
#include "datafiles/matrices.h"
#include "datafiles/set_tables.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "solution/description_readers.h"
#include "solution/description_writers.h"
#include "solution/set_headers.h"
#include "tests/datafiles/record_files.h"

namespace morvick::test {
namespace {

using Ints = std::vector<int32_t>;
using Lines = std::vector<std::string>;

// At least one entry is allocated even for an empty list, because max lifts a size of 0 to 1. The
// loop then assigns nothing, so the single entry keeps what TextArray gave it on construction.
TextArray texts(const std::vector<std::string>& values, std::size_t width) {
  TextArray t(std::max<std::size_t>(values.size(), 1), width);
  for (std::size_t i = 0; i < values.size(); ++i) t.assign(i, values[i]);
  return t;
}

// "4b" records assembled by hand.
std::string header4(const std::string& h) { return framed(h); }
// One record of an integer list, built as four blanks, left, total, the count in this record, then
// the values. Here left counts the records still to come including this one, so the last or only
// record has 1. The total is the length of the whole list and is given by the caller, while the
// count is taken from values.
std::string int_chunk(int32_t left, int32_t total, const Ints& values) {
  std::string p = "    " + le32(left) + le32(total) + le32(static_cast<int32_t>(values.size()));
  for (int32_t v : values) p += le32(v);
  return framed(p);
}
// Same layout as int_chunk, but the values are text, padded to width and set end to end with no
// length or separator between them. The width does not appear in the record, so it must match the
// one the writer under test uses.
std::string text_chunk(int32_t left, int32_t total, const std::vector<std::string>& values,
                       std::size_t width) {
  std::string p = "    " + le32(left) + le32(total) + le32(static_cast<int32_t>(values.size()));
  for (const std::string& v : values) p += pad(v, width);
  return framed(p);
}

// The model described in the tests: variables p (3 components, condensed),
// q (1, backsolved), r (2, omitted); sets COM (2), REG (3), TIME (4, a
// post-simulation set); one subset TIME of REG's... (see each test).
struct Description {
  // The arrays here are parallel: entry i of names, counts, vcstat, vcnind and labels belongs to
  // variable i. Changing one of them shifts the expected records in many tests below.
  TextArray names = texts({"p", "q", "r"}, 15);
  Ints counts{3, 1, 2};
  // One letter per variable, c condensed, b backsolved and o omitted. The omitted variable stands
  // last, so the condensed and backsolved ones are simply the first two entries.
  std::string vcstat = "cbo";
  Ints vcnind{2, 1, 1};
  // Argument set numbers of the variables run together, cut up by vcnind: p takes 1 and 2, q takes
  // 1, r takes 3. Dropping r therefore leaves the first 3 numbers, which is why the tests pass 3
  // as the number of arguments.
  Ints vcstn{1, 2, 1, 3};
  TextArray labels = texts({"prices", "quantities", "rest"}, 80);
};

// Fixture shared by the writer and reader tests. A test hands a lambda to written or expected,
// which creates the file, runs the lambda on its unit, closes it and returns the raw bytes for
// comparison.
class DescriptionHeaders : public BinaryFileTest {
 protected:
  void SetUp() override {
    BinaryFileTest::SetUp();
    Status st;
    QXSEHA("off", st);
  }
  // The bytes fn writes on a new file.
  std::string written(const std::function<void(int32_t, Status&)>& fn, Status& st,
                      const std::string& name = "w.bin") {
    // An earlier call in the same test may have left a file of this name, so it is removed before
    // create makes a new one. The unit is closed before the bytes are read back.
    std::filesystem::remove(path(name));
    const int32_t unit = create(name);
    fn(unit, st);
    close(unit);
    return file_bytes(path(name));
  }
  // For calls that must succeed: a status that is not blank fails the test, and the terminal text
  // is added to the message. Tests of refused input use the overload above and look at the status
  // themselves.
  std::string written(const std::function<void(int32_t, Status&)>& fn) {
    Status st;
    std::string bytes = written(fn, st);
    EXPECT_TRUE(st.blank()) << st << terminal_text();
    return bytes;
  }
  // The reference side of a comparison, run the same way but under another file name, so it does
  // not replace the file that written left on disk.
  std::string expected(const std::function<void(int32_t, Status&)>& fn) {
    Status st;
    std::string bytes = written(fn, st, "expected.bin");
    EXPECT_TRUE(st.blank()) << st;
    return bytes;
  }
  Description d;
};

TEST_F(DescriptionHeaders, FourByteFormsRecordByRecord) {
  // The letter 'x' is no valid choice under "ha", where WriterFaults expects it to be refused.
  // Here it has no effect on the records.
  EXPECT_EQ(written([&](int32_t u, Status& st) { WRVARS(u, "4b", 'x', 3, 3, d.names, d.counts, st); }),
            header4("VARS") + text_chunk(1, 3, {"p", "q", "r"}, 15) + int_chunk(1, 3, {3, 1, 2}));
  // An empty positions list is one record [4 blanks, 1, 0, 0]; a header
  // ending in "L" is allowed in this form.
  EXPECT_EQ(written([&](int32_t u, Status& st) {
              WRPTR(u, "ORNL", "4b", "x", 3, 3, Ints{0, 1, 3}, 0, 0, Ints{}, st);
            }),
            header4("ORNL") + int_chunk(1, 3, {0, 1, 3}) + int_chunk(1, 0, {}));
  // The position array holds 5 entries but only 2 are declared in use, so the trailing 9s must not
  // reach the file. The counts 2, 0, 2 go with components 3, 1, 2: only p is listed in part, so
  // only p has positions, 1 and 3. A variable listed not at all or in full needs none.
  EXPECT_EQ(written([&](int32_t u, Status& st) {
              WRPTR(u, "OREX", "4b", "x", 3, 3, Ints{2, 0, 2}, 2, 5, Ints{1, 3, 9, 9, 9}, st);
            }),
            header4("OREX") + int_chunk(1, 3, {2, 0, 2}) + int_chunk(1, 2, {1, 3}));
  EXPECT_EQ(written([&](int32_t u, Status& st) {
              // Both writers work on one unit, so their headers follow each other in call order.
              // Two variables are declared, so the third count, the fourth argument and the label
              // "rest" stay out of the records.
              WRVCAL(u, "4b", 'x', 2, d.vcnind, 3, d.vcstn, d.labels, st);
              WRVCST(u, "4b", 2, "cb", st);
            }),
            header4("VCNA") + int_chunk(1, 2, {2, 1}) + header4("VCAR") +
                int_chunk(1, 3, {1, 2, 1}) + header4("VCLB") +
                text_chunk(1, 2, {"prices", "quantities"}, 80) + header4("VCST") +
                text_chunk(1, 2, {"c", "b"}, 1));
  // 8000 integers: 7996 in a first record, 4 in a second.
  Ints many(8000);
  std::iota(many.begin(), many.end(), 1);
  // The split falls where a record's contents reach 32000 bytes: 16 bytes of blanks and counters
  // plus 7996 times 4. Both records repeat the full total of 8000, while the first counter runs
  // from 2 down to 1.
  const std::string bytes = written([&](int32_t u, Status& st) {
    WRPTR(u, "SHCK", "4b", "x", 1, 1, Ints{0}, 8000, 8000, many, st);
  });
  EXPECT_EQ(bytes, header4("SHCK") + int_chunk(1, 1, {0}) +
                       int_chunk(2, 8000, Ints(many.begin(), many.begin() + 7996)) +
                       int_chunk(1, 8000, Ints(many.begin() + 7996, many.end())));
}

TEST_F(DescriptionHeaders, HeaderArrayFormsAndTheirLongNames) {
  // Each case pairs a description writer with the plain writer calls that should give the same
  // file. Comparing whole files covers the header names, long names, dimensions and order at once.
  struct Case {
    const char* what;
    std::function<void(int32_t, Status&)> write, expect;
  };
  const TextArray ab = texts({"p", "q"}, 15);
  // Long enough to force a cut in the list's long name. "LIST for " takes 9 characters, so 61 of
  // the 71 characters here fit in a long name of 70, and the tail "bcdefghij" must be lost.
  const std::string long61 = std::string(61, 'a') + "bcdefghij";
  const Case cases[] = {
      {"WRVARS b", [&](int32_t u, Status& st) { WRVARS(u, "ha", 'b', 3, 3, d.names, d.counts, st); },
       [&](int32_t u, Status& st) {
         PUTCV(u, "VARS", d.names, 3, 1, 3, 15,
               fixed("Names of the variables (condensed+backsolved)", 70), st);
         PUTIV(u, "VNCP", d.counts, 3, 1, 3, 1,
               "Number of components of variables at header VARS", st);
       }},
      {"WRVARS ?", [&](int32_t u, Status& st) { WRVARS(u, "ha", '?', 3, 3, d.names, d.counts, st); },
       [&](int32_t u, Status& st) {
         PUTCV(u, "VARS", d.names, 3, 1, 3, 15, "Names of the variables", st);
         PUTIV(u, "VNCP", d.counts, 3, 1, 3, 1,
               "Number of components of variables at header VARS", st);
       }},
      {"WRPTR", [&](int32_t u, Status& st) {
         WRPTR(u, "OREX", "ha", long61, 3, 3, Ints{2, 0, 2}, 2, 2, Ints{1, 3}, st);
       },
       [&](int32_t u, Status& st) {
         PUTIV(u, "OREX", Ints{2, 0, 2}, 3, 1, 3, 1, long61, st);
         // The list goes under a second header made by putting L in the fourth place, so OREX
         // gives OREL. Its long name is that of the counts with "LIST for " in front.
         PUTIV(u, "OREL", Ints{1, 3}, 2, 1, 2, 1, "LIST for " + std::string(61, 'a'), st);
       }},
      {"WRPTR empty", [&](int32_t u, Status& st) {
         WRPTR(u, "ORND", "ha", "Endogenous", 2, 2, Ints{0, 0}, 0, 0, Ints{}, st);
       },
       [&](int32_t u, Status& st) {
         PUTIV(u, "ORND", Ints{0, 0}, 2, 1, 2, 1, "Endogenous", st);
         // An empty list still gets its header, with 0 entries, so a file has both headers whether
         // or not there are positions.
         PUTIV(u, "ORNL", Ints{}, 0, 1, 0, 1, "LIST for Endogenous", st);
       }},
      {"KVWCVA b", [&](int32_t u, Status& st) {
         KVWCVA('b', u, "ha", 3, d.vcstat, d.vcnind, d.vcstn, d.labels, false, 3, 3, "nny", st);
       },
       [&](int32_t u, Status& st) {
         // Action 'b' keeps the variables with letter c or b, here p and q. Their counts 2 and 1
         // take the first three of the four argument numbers.
         PUTIV(u, "VCNA", Ints{2, 1}, 2, 1, 2, 1,
               "VCNIND - number of arguments for variables (condensed+backsolved)", st);
         PUTIV(u, "VCAR", Ints{1, 2, 1}, 3, 1, 3, 1,
               "VCSTN - arguments for variables (condensed+backsolved)", st);
         PUTCV(u, "VCLB", d.labels, 2, 1, 2, 80,
               "VCLB - labelling information for variables (condensed+backsolved)", st);
         // The status letters are stored as an array of one-character entries, here "c" and "b".
         // Action 'c' below expects no such header, since its variables would all have the same
         // letter.
         PUTCV(u, "VCST", TextArrayView("cb", 2, 1), 2, 1, 2, 1,
               "VCSTAT(NUMBVC) c=condensed b=backsolved [condensed+backsolve var only]", st);
       }},
      // Action "c" with the post-simulation set 2 left out: set 3 becomes 2.
      {"KVWCVA c", [&](int32_t u, Status& st) {
         // With "bco" only the second variable is kept. Its arguments start after the one argument
         // of the first, so they are 3 and 1. Leaving out set 2 renumbers 3 to 2 and keeps 1,
         // which gives 2 and 1.
         KVWCVA('c', u, "ha", 3, "bco", Ints{1, 2, 1}, Ints{1, 3, 1, 2}, d.labels, true, 3, 3,
                "nyn", st);
       },
       [&](int32_t u, Status& st) {
         PUTIV(u, "VCNA", Ints{2}, 1, 1, 1, 1,
               "VCNIND - number of arguments for variables (condensed only)", st);
         PUTIV(u, "VCAR", Ints{2, 1}, 2, 1, 2, 1, "VCSTN - arguments for variables (condensed only)",
               st);
         // The slice starts at index 1 and has length 1, so it picks the label of the second
         // variable, "quantities", to match the one condensed variable.
         PUTCV(u, "VCLB", TextArrayView(d.labels).slice(1, 1), 1, 1, 1, 80,
               "VCLB - labelling information for variables (condensed only)", st);
       }},
  };
  for (const Case& c : cases) EXPECT_EQ(written(c.write), expected(c.expect)) << c.what;
}

TEST_F(DescriptionHeaders, WriterFaults) {
  struct Case {
    const char* what;
    std::function<void(int32_t, Status&)> write;
    const char* status;
  };
  // These inputs must be refused before anything is written. In "arguments" the counts 2 and 1 add
  // up to 3 but only 2 arguments are declared. In "positions" 2 are declared in an array of size
  // 1. In "list header" the name ORNL already ends in L, so counts and list would share one
  // header.
  const Case cases[] = {
      {"type", [&](int32_t u, Status& st) { WRVARS(u, "hb", 'b', 3, 3, d.names, d.counts, st); },
       "E-Unexpected WriteType:hb"},
      {"ptr type", [&](int32_t u, Status& st) { WRPTR(u, "OREX", "xx", "", 1, 1, Ints{0}, 0, 0, Ints{}, st); },
       "E-Unexpected WriteType:xx"},
      {"which", [&](int32_t u, Status& st) { WRVARS(u, "ha", 'x', 3, 3, d.names, d.counts, st); },
       "E-Unexpected WhichVar:x"},
      {"which vcal", [&](int32_t u, Status& st) { WRVCAL(u, "ha", 'x', 2, d.vcnind, 3, d.vcstn, d.labels, st); },
       "E-Unexpected WhichVar:x"},
      {"no variables ha", [&](int32_t u, Status& st) { WRPTR(u, "OREX", "ha", "", 0, 1, Ints{0}, 0, 0, Ints{}, st); },
       "E--TYPE: 1  POSITION: 120"},
      {"no variables 4b", [&](int32_t u, Status& st) { WRPTR(u, "OREX", "4b", "", 0, 1, Ints{0}, 0, 0, Ints{}, st); },
       "E--TYPE: 1  POSITION: 120"},
      {"positions", [&](int32_t u, Status& st) { WRPTR(u, "OREX", "ha", "", 1, 1, Ints{0}, 2, 1, Ints{1, 2}, st); },
       "E--TYPE: 1  POSITION: 110"},
      {"list header", [&](int32_t u, Status& st) { WRPTR(u, "ORNL", "ha", "", 1, 1, Ints{0}, 0, 0, Ints{}, st); },
       "E-Headers must not agree"},
      {"arguments", [&](int32_t u, Status& st) { WRVCAL(u, "ha", 'b', 2, d.vcnind, 2, d.vcstn, d.labels, st); },
       "E--TYPE: 1  POSITION: 110"},
      {"action", [&](int32_t u, Status& st) {
         KVWCVA('x', u, "ha", 3, d.vcstat, d.vcnind, d.vcstn, d.labels, false, 3, 3, "nnn", st);
       }, "E-Unexpected ACTION"},
      {"no condensed", [&](int32_t u, Status& st) {
         // The letters "bbo" contain no c, so action 'c' selects no variable at all. That is an
         // error and not an empty set of headers.
         KVWCVA('c', u, "ha", 3, "bbo", d.vcnind, d.vcstn, d.labels, false, 3, 3, "nnn", st);
       }, "E-Unexpected TempNUMVC"},
      {"postsim letter", [&](int32_t u, Status& st) {
         // The flag before the two set counts turns on the leaving out of post-simulation sets,
         // and with it the check of the letters. Only n and y are accepted.
         KVWCVA('b', u, "ha", 3, d.vcstat, d.vcnind, d.vcstn, d.labels, true, 3, 3, "nxn", st);
       }, "E-Unexpected STPOSTSIM: x"},
  };
  for (const Case& c : cases) {
    // The flag is shared state that stays at 1 after a refused call. Without this reset a later
    // case could pass on the mark left by an earlier one.
    qxbas1().internal_error = 0;
    Status st;
    const std::string bytes = written(c.write, st);
    EXPECT_EQ(st, c.status) << c.what;
    EXPECT_EQ(qxbas1().internal_error, 1) << c.what;
    // An empty file shows that the check comes before the first record, so a refused call leaves
    // no half-written header behind.
    EXPECT_EQ(bytes, "") << c.what;
  }
  // "4b" does not look at the which-letter.
  EXPECT_NE(written([&](int32_t u, Status& st) { WRVCAL(u, "4b", 'x', 2, d.vcnind, 3, d.vcstn, d.labels, st); }),
            "");
  // KVORDS fills the numbers before the faulty letter.
  Ints numbers(4, -1);
  Status st;
  // Kept sets are numbered in sequence and post-simulation sets get 0, so n, y, n give 1, 0, 2.
  // The last entry keeps its initial -1 because the letter z stops the loop there.
  KVORDS(4, "nynz", numbers, st);
  EXPECT_EQ(st, "E-Unexpected STPOSTSIM: z");
  EXPECT_EQ(numbers, (Ints{1, 0, 2, -1}));
}

// Sets A (n), B (y), C (n); one subset C of A.
struct Sets {
  // Set B is the post-simulation one and stands in the middle, so leaving it out has to move C
  // from number 3 to number 2. If it stood last, no renumbering would be seen.
  TextArray names = texts({"A", "B", "C"}, 12);
  Ints sizes{3, 1, 2};
  TextArray labels = texts({"set a", "set b", "set c"}, 80);
  std::string types = "nin";
  std::string postsim = "nyn";
  // The subset has small set 3 (C) and big set 1 (A). Its mappings start at place 1 of maps and
  // number 2, the size of C: the elements of C are elements 2 and 3 of A.
  Ints small{3}, big{1}, offsets{0}, starts{1}, maps{2, 3};
  std::string ss_postsim = "n";
  // Writes the set headers and then the subset headers on the same unit, with the same know and
  // ignore flags and postsim letters, so both parts agree on which sets are left out. A failure in
  // the first writer skips the second and leaves its status in st.
  void write(int32_t u, std::string_view type, bool know, bool ignore, Status& st) const {
    WRSTS(u, type, 3, 3, names, sizes, labels, know, ignore, 3, postsim, st);
    if (st.failed()) return;
    WRSSMP(u, type, /*mmnss=*/1, /*numss=*/1, small, big, offsets, starts, /*mmnst=*/3,
           /*numst=*/3, types, sizes, /*dim_ssmp=*/2, /*nssmp=*/2, maps, know, ignore,
           /*dim_postsim=*/3, postsim, ss_postsim, st);
  }
};

TEST_F(DescriptionHeaders, SetAndSubsetHeaders) {
  Sets s;
  // Unfiltered "4b": sizes under "STSZ", the subsets as one group "SSI1".
  EXPECT_EQ(written([&](int32_t u, Status& st) { s.write(u, "4b", true, false, st); }),
            header4("STNM") + text_chunk(1, 3, {"A", "B", "C"}, 12) + header4("STSZ") +
                int_chunk(1, 3, {3, 1, 2}) + header4("STLB") +
                text_chunk(1, 3, {"set a", "set b", "set c"}, 80) + header4("STTP") +
                text_chunk(1, 3, {"n", "i", "n"}, 1) + header4("SSI1") + int_chunk(1, 1, {3}) +
                int_chunk(1, 1, {1}) + int_chunk(1, 1, {0}) + int_chunk(1, 1, {1}) +
                header4("SSMP") + int_chunk(1, 2, {2, 3}));
  // Filtered "ha": A and C, the subset's sets renumbered, mappings kept.
  const TextArray ac = texts({"A", "C"}, 12), ac_labels = texts({"set a", "set c"}, 80);
  // B drops out of names, sizes, labels and types alike, so the sizes 3, 1, 2 become 3, 2. The
  // small set number goes from 3 to 2 and the big one stays 1. The mappings are element positions
  // within A and not set numbers, so 2, 3 are unchanged.
  EXPECT_EQ(written([&](int32_t u, Status& st) { s.write(u, "ha", true, true, st); }),
            expected([&](int32_t u, Status& st) {
              PUTCV(u, "STNM", ac, 2, 1, 2, 12, "STNAM(NUMST) - names of the sets", st);
              PUTIV(u, "SSZ ", Ints{3, 2}, 2, 1, 2, 1, "SSZ(NUMST) - sizes of the sets", st);
              PUTCV(u, "STLB", ac_labels, 2, 1, 2, 80,
                    "STLB(NUMST) - labelling information for the sets", st);
              PUTCV(u, "STTP", TextArrayView("nn", 2, 1), 2, 1, 2, 1,
                    "STTP(NUMST) - set types (n=nonintertemporal, i=intertemporal)", st);
              PUTIV(u, "SSLS", Ints{2}, 1, 1, 1, 1, "SSLTSN(NUMSS) - Subsets. Small set numbers",
                    st);
              PUTIV(u, "SSBS", Ints{1}, 1, 1, 1, 1, "SSBGSN(NUMSS) - Subsets. Big set numbers", st);
              PUTIV(u, "SSIO", Ints{0}, 1, 1, 1, 1,
                    "SSIOS(NUMSS) - Subsets. Offsets when sets are intertemporal", st);
              PUTIV(u, "SSMS", Ints{1}, 1, 1, 1, 1,
                    "SSMPST(NUMSS) - Start position in SSMP of subset mappings", st);
              PUTIV(u, "SSMP", Ints{2, 3}, 2, 1, 2, 1,
                    "SSMP(NSSMP) - Values of subset mappings - starts at header SSMS", st);
            }));
  // With both flags and nothing post-simulation the output is unfiltered.
  Sets plain;
  plain.postsim = "nnn";
  EXPECT_EQ(written([&](int32_t u, Status& st) { plain.write(u, "ha", true, true, st); }),
            written([&](int32_t u, Status& st) { plain.write(u, "ha", true, false, st); }));
  // A post-simulation subset alone: subsets filtered, set numbers kept.
  Sets two = plain;
  // Two subsets of A: C with mappings 2, 3 starting at place 1, and B with mapping 1 starting at
  // place 3. The letters "yn" mark only the first as post-simulation.
  two.small = {3, 2};
  two.big = {1, 1};
  two.offsets = {0, 0};
  two.starts = {1, 3};
  two.maps = {2, 3, 1};
  two.ss_postsim = "yn";
  const std::string filtered = written([&](int32_t u, Status& st) {
    WRSSMP(u, "4b", /*mmnss=*/2, /*numss=*/2, two.small, two.big, two.offsets, two.starts,
           /*mmnst=*/3, /*numst=*/3, two.types, two.sizes, /*dim_ssmp=*/3, /*nssmp=*/3, two.maps,
           true, true, /*dim_postsim=*/3, two.postsim, two.ss_postsim, st);
  });
  // Only the subset B of A is left. The two mappings of the dropped subset go too, so the start
  // place of the other falls from 3 to 1 and the list shrinks to the one value 1. Small set number
  // 2 stays, because no set was dropped.
  EXPECT_EQ(filtered, header4("STTP") + text_chunk(1, 3, {"n", "i", "n"}, 1) + header4("SSI1") +
                          int_chunk(1, 1, {2}) + int_chunk(1, 1, {1}) + int_chunk(1, 1, {0}) +
                          int_chunk(1, 1, {1}) + header4("SSMP") + int_chunk(1, 1, {1}));
  // No subsets: "4b" still writes the group with empty lists.
  const std::string none = written([&](int32_t u, Status& st) {
    WRSSMP(u, "4b", /*mmnss=*/1, /*numss=*/0, {}, {}, {}, {}, /*mmnst=*/3, /*numst=*/3,
           plain.types, plain.sizes, /*dim_ssmp=*/0, /*nssmp=*/0, {}, true, false,
           /*dim_postsim=*/3, plain.postsim, /*sspostsim=*/"", st);
  });
  // The four subset lists and the mappings are each one record with a total and count of 0, so the
  // sequence of records is the same with or without subsets.
  EXPECT_EQ(none, header4("STTP") + text_chunk(1, 3, {"n", "i", "n"}, 1) + header4("SSI1") +
                      int_chunk(1, 0, {}) + int_chunk(1, 0, {}) + int_chunk(1, 0, {}) +
                      int_chunk(1, 0, {}) + header4("SSMP") + int_chunk(1, 0, {}));
  // Faults.
  Sets bad;
  bad.postsim = "nxn";
  Status st;
  // With filtering asked for, the letters are checked before the first record, so the file stays
  // empty although the set headers themselves would have been valid.
  EXPECT_EQ(written([&](int32_t u, Status& s2) { bad.write(u, "ha", true, true, s2); }, st), "");
  EXPECT_EQ(st, "E-Unexpected STPostsim value:x");
  st.clear();
  // The same faulty letters pass when filtering is off, since they are then not needed for
  // choosing sets.
  EXPECT_EQ(written([&](int32_t u, Status& s2) { bad.write(u, "ha", true, false, s2); }, st) != "",
            true);
  EXPECT_TRUE(st.blank()) << st;
  // The form names are case-sensitive: "HA" is refused although "ha" is valid.
  written([&](int32_t u, Status& s2) { s.write(u, "HA", true, true, s2); }, st);
  EXPECT_EQ(st, "E-Unexpected WriteType:HA");
}

// ---- Readers ----------------------------------------------------------------------------

class DescriptionReaders : public DescriptionHeaders {
 protected:
  // A Solution-like file: XXWT (unless without_xxwt), MODL, the variables,
  // a component list, the sets (with ELST), the arguments and subsets.
  int32_t description_file(const std::string& type, bool without_xxwt = false) {
    Status st;
    std::filesystem::remove(path("d.sl4"));
    const int32_t u = create("d.sl4", type == "ha");
    std::string wt = type;
    if (!without_xxwt) QXFLWT("wr", u, wt, st);
    WMODEL(u, type, "MODELNAM", 7, fixed("the model identifier", 60), st);
    WRVARS(u, type, 'b', 3, 3, d.names, d.counts, st);
    WRPTR(u, "OREX", type, "Exogenous", 3, 3, Ints{2, 0, 2}, 2, 2, Ints{1, 3}, st);
    Sets s;
    s.write(u, type, true, false, st);
    // The element names of the three sets are run together in set order, so the 6 names must match
    // the sizes 3, 1 and 2.
    WRSTEL(u, type, 3, 3, s.sizes, "kkk", 6, texts({"a1", "a2", "a3", "b1", "c1", "c2"}, 12),
           true, false, 3, s.postsim, false, Ints{}, st);
    KVWCVA('b', u, type, 3, d.vcstat, d.vcnind, d.vcstn, d.labels, false, 3, 3, "nnn", st);
    EXPECT_TRUE(st.blank()) << st << terminal_text();
    close(u);
    // The file is written, closed and opened again, so the readers work on finished contents. The
    // unit returned is open and the caller has to close it.
    return open_old("d.sl4", type == "ha");
  }
};

TEST_F(DescriptionReaders, WhatTheWritersWroteReadsBack) {
  for (const std::string type : {"ha", "4b"}) {
    for (const bool without_xxwt : {false, true}) {
      if (type == "ha" && without_xxwt) continue;  // read as "4b": not this file's form
      SCOPED_TRACE(type + (without_xxwt ? " without XXWT" : ""));
      int32_t u = description_file(type, without_xxwt);
      Status st;
      std::string name(8, ' '), id(60, ' ');
      int32_t version = 0;
      // With false and a blank type the caller does not say which form the file has, so the reader
      // has to settle it from the file.
      RMODEL(u, false, "", name, version, id, st);
      ASSERT_TRUE(st.blank()) << st << terminal_text();
      EXPECT_EQ(name, "MODELNAM");
      EXPECT_EQ(version, 7);
      EXPECT_EQ(sig(id), "the model identifier");

      // One entry more than the file needs, so the arrays are not an exact fit. The count must
      // come from the file as 3, and only that many entries are compared.
      TextArray names(4, 15);
      Ints counts(4, -1);
      int32_t largest = 0, n = 0;
      RDVARS(u, false, "", 4, "MMNVC", largest, n, names, counts, st);
      ASSERT_TRUE(st.blank()) << st << terminal_text();
      EXPECT_EQ(n, 3);
      EXPECT_EQ(sig(names[2]), "r");
      EXPECT_EQ(Ints(counts.begin(), counts.begin() + 3), d.counts);
      EXPECT_EQ(largest, 3);

      ModelSizes sizes;
      // The flag says whether the type is given by the caller. It is off for the file without
      // XXWT, so that the reader also has to work out the sizes without being told the form.
      RDNEQSL(u, !without_xxwt, type, sizes, st);
      ASSERT_TRUE(st.blank()) << st << terminal_text();
      EXPECT_EQ(sizes.nvars, 3);
      EXPECT_EQ(sizes.largest_count, 3);
      // The argument total covers p and q only, 2 plus 1, because action 'b' left out the omitted
      // variable and its one argument.
      EXPECT_EQ(sizes.nargs, 3);
      EXPECT_TRUE(sizes.labels_present);
      EXPECT_TRUE(sizes.stnm_present);
      EXPECT_TRUE(sizes.elst_present);
      EXPECT_EQ(sizes.nsets, 3);
      // The sum of the set sizes 3, 1 and 2, matching the element names written by WRSTEL.
      EXPECT_EQ(sizes.nelements, 6);
      EXPECT_TRUE(sizes.subsets_present);
      EXPECT_EQ(sizes.nsubsets, 1);
      EXPECT_EQ(sizes.nmaps, 2);
      close(u);
    }
  }
}

TEST_F(DescriptionReaders, ModelIdentityAndVariablesFaults) {
  Status st;
  std::string name(8, ' '), id(60, ' ');
  int32_t version = 0;
  // A version that is not a number.
  int32_t u = create("bad.sl4");
  // The second entry of MODL holds the version as text, so a word there gives a header that can be
  // read but not converted.
  TextArray modl = texts({"M", "three", "id"}, 60);
  PUTCV(u, "MODL", modl, 3, 1, 3, 60, "x", st);
  // Names 12 characters wide where the reader's array has 15. The header itself is well formed, so
  // it is the width check that has to catch it.
  TextArray short_names = texts({"a", "b"}, 12);
  PUTCV(u, "VARS", short_names, 2, 1, 2, 12, "x", st);
  close(u);
  u = open_old("bad.sl4");
  RMODEL(u, true, "ha", name, version, id, st);
  EXPECT_EQ(st, "E-Problem getting model version number");
  st.clear();
  TextArray names(2, 15);
  Ints counts(2);
  int32_t largest = 0, n = 0;
  RDVARS(u, true, "ha", 2, "MMNVC", largest, n, names, counts, st);
  EXPECT_EQ(st, "E-NCRead/LLVC problem");
  // Unknown read types: internal errors, nothing read.
  st.clear();
  // A known value is put in first, so that a reader touching its outputs before checking the type
  // would be noticed.
  fassign(name, "KEEP");
  RMODEL(u, true, "hx", name, version, id, st);
  EXPECT_EQ(st, "E-Unexpected ReadType:hx");
  EXPECT_EQ(sig(name), "KEEP");
  st.clear();
  RDVARS(u, true, "xx", 2, "MMNVC", largest, n, names, counts, st);
  EXPECT_EQ(st, "E-Unexpected ReadType:xx");
  st.clear();
  ModelSizes sizes;
  RDNEQSL(u, true, "h", sizes, st);
  EXPECT_EQ(st, "E-Unexpected ThisReadType:h ");
  close(u);

  // "4b": 3 names but 2 counts; a list longer than the arrays.
  put_file(path("b.sl4"), header4("MODL") + header4("VARS") + text_chunk(1, 3, {"a", "b", "c"}, 15) +
                              int_chunk(1, 2, {1, 1}));
  u = open_old("b.sl4", false);
  st.clear();
  RDVARS(u, true, "4b", 3, "MMNVC", largest, n, TextArraySpan(names.entry(0), 2, 15), counts, st);
  EXPECT_TRUE(st.failed());  // storage smaller than declared
  st.clear();
  // Arrays large enough for 3 variables remove the storage problem, so the call gets as far as
  // comparing the 3 names with the 2 counts.
  TextArray three(3, 15);
  Ints three_counts(3);
  RDVARS(u, true, "4b", 3, "MMNVC", largest, n, three, three_counts, st);
  EXPECT_EQ(st, "E--TYPE: 2  POSITION: 110");
  st.clear();
  // Here the declared limit of 2 is below the 3 names in the file. The parameter name passed in
  // has to appear on the terminal, to tell the user which limit is too small.
  RDVARS(u, true, "4b", 2, "MMNVC", largest, n, names, counts, st);
  EXPECT_EQ(st, "E-Parameter value problem");
  EXPECT_NE(terminal_text().find("MMNVC"), std::string::npos) << terminal_text();
  // MODL's header record without its record.
  st.clear();
  RMODEL(u, true, "4b", name, version, id, st);
  EXPECT_TRUE(st.failed());
  close(u);
}

TEST_F(DescriptionReaders, IdentityOnTheTerminal) {
  Status st;
  TMODEL(0, "MODELNAM", 3, std::string(60, 'i'), st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(terminal_lines(), (Lines{"  ", "  THE UNDERLYING MODEL IS 'MODELNAM'.",
                                     "   VERSION NUMBER IS 3",
                                     "    IDENTIFIER IS '" + std::string(60, 'i') + "'"}));
  // An identifier longer than the line breaks before its quote.
  clear_terminal();
  // With 60 characters the identifier line above is exactly 80 long: 19 up to and including the
  // opening quote, 60, and the closing quote. With 64 it would be 84, so the text moves to a line
  // of its own.
  TMODEL(0, "M", 3, std::string(64, 'i'), st);
  EXPECT_EQ(terminal_lines().back(), " '" + std::string(64, 'i') + "'");
  EXPECT_EQ(terminal_lines()[terminal_lines().size() - 2], "    IDENTIFIER IS");
  TMODEL(-1, "M", 3, "i", st);
  EXPECT_EQ(st, "E--TYPE: 1  POSITION: 110");
}

// Equations files made by hand: which headers must be there.
TEST_F(DescriptionReaders, SizesOfAnEquationsFile) {
  struct Case {
    std::string type;
    std::vector<std::string> leave_out;
    const char* status;
    // A value of -1 is what the reader reports when the equation names or arguments are absent
    // from a "4b" file, as distinct from an empty list. Under "ha" a missing EQNM is an error
    // instead.
    int32_t nequations, nargs;
    bool labels;
  };
  const Case cases[] = {
      {"ha", {}, "", 2, 5, true},
      {"ha", {"EQLB"}, "", 2, 5, false},
      {"ha", {"EQNM"}, "E-Header not found", 0, 0, false},
      {"ha", {"CPTR"}, "E-Header not found", 0, 0, false},
      {"4b", {}, "", 2, 5, true},
      {"4b", {"EQNM"}, "", -1, 0, false},
      {"4b", {"EQAR"}, "", 2, -1, false},
      {"4b", {"NONZ"}, "E-Header not found", 0, 0, false},
      {"4b", {"NROW"}, "E-Header", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " without " + (c.leave_out.empty() ? "" : c.leave_out[0]));
    Status st;
    std::filesystem::remove(path("e.eq4"));
    const int32_t u = create("e.eq4", c.type == "ha");
    std::string wt = c.type;
    QXFLWT("wr", u, wt, st);
    WRVARS(u, c.type, 'b', 3, 3, d.names, d.counts, st);
    Sets s;
    WRSTS(u, c.type, 3, 3, s.names, s.sizes, s.labels, true, false, 3, s.postsim, st);
    KVWCVA('b', u, c.type, 3, d.vcstat, d.vcnind, d.vcstn, d.labels, false, 3, 3, "nnn", st);
    // Writes a list of ones unless the case leaves that header out. Only the length matters, since
    // the test reads sizes and not contents, so even the labels header can hold an integer.
    auto ints = [&](const std::string& h, const Ints& v) {
      if (std::find(c.leave_out.begin(), c.leave_out.end(), h) != c.leave_out.end()) return;
      if (c.type == "ha") {
        PUTIV(u, h, v, static_cast<int32_t>(v.size()), 1, static_cast<int32_t>(v.size()), 1, "x",
              st);
      } else {
        write_header_record4(u, h, "test", st);
        write_int_list(u, v, static_cast<int32_t>(v.size()), "test", st);
      }
    };
    // In the "4b" form the row count is a bare record of four blanks and one integer, without the
    // left, total and count fields of a list, so the ints helper cannot write it. Under "ha" it is
    // an ordinary list of one value.
    if (c.type == "4b" && std::find(c.leave_out.begin(), c.leave_out.end(), "NROW") == c.leave_out.end()) {
      write_header_record4(u, "NROW", "test", st);
      io::write_record(u, {io::bytes_of(std::string_view("    ")), io::bytes_of(int32_t{9})});
    }
    if (c.type == "ha") ints("NROW", {9});
    ints("NONZ", Ints(12, 1));
    ints("CPTR", Ints(4, 1));
    ints("EQNM", Ints(2, 1));
    ints("EQAR", Ints(5, 1));
    ints("EQLB", Ints(1, 1));
    EXPECT_TRUE(st.blank()) << st;
    close(u);
    const int32_t r = open_old("e.eq4", c.type == "ha");
    ModelSizes sizes;
    EquationSizes eq;
    RDNEQ(r, false, "", sizes, eq, st);
    close(r);
    if (*c.status != '\0') {
      // Only the beginning of the status is compared, as long as the expected text, so a case may
      // give just the common start of a message. After a failure the sizes are not looked at.
      EXPECT_EQ(std::string(st.significant()).substr(0, std::string(c.status).size()), c.status);
      continue;
    }
    ASSERT_TRUE(st.blank()) << st << terminal_text();
    EXPECT_EQ(eq.nrows, 9);
    EXPECT_EQ(eq.nonzeros, 12);
    EXPECT_EQ(eq.column_pointers, 4);
    EXPECT_EQ(eq.nequations, c.nequations);
    EXPECT_EQ(eq.nargs, c.nargs);
    EXPECT_EQ(eq.labels_present, c.labels);
    EXPECT_EQ(sizes.nvars, 3);
    EXPECT_TRUE(sizes.stnm_present);
    EXPECT_FALSE(sizes.elst_present);  // no ELST: no elements, tables not read
    EXPECT_EQ(sizes.nelements, 0);
    EXPECT_FALSE(sizes.subsets_present);
  }
}

TEST_F(DescriptionReaders, ComplementOfAComponentList) {
  struct Case {
    const char* what;
    // Components per variable, how many of them are listed, and the listed positions run together.
    // Positions are present only for variables listed in part, neither in full nor not at all.
    Ints vncp, counts, positions;
    int32_t dim;
    const char* status;
    Ints comp_counts, comp_positions;
  };
  // In the first case variable 1 lists 2 and 4 of 4, so 1 and 3 remain. Variable 2 is listed in
  // full and leaves 0, variable 3 is not listed and leaves all 4, and neither adds positions. In
  // the MMLIST case 4 of 5 components remain but the output holds only 3.
  const Case cases[] = {
      {"mixed, all, none", {4, 4, 4}, {2, 4, 0}, {2, 4}, 8, "", {2, 0, 4}, {1, 3}},
      {"two mixed", {3, 2}, {1, 1}, {3, 1}, 8, "", {2, 1}, {1, 2, 2}},
      {"repeated position", {4}, {2}, {2, 2}, 8, "E-addition check failed", {}, {}},
      {"beyond the variable", {3}, {1}, {5}, 8, "E-addition check failed", {}, {}},
      {"too many listed", {2}, {3}, {1, 2, 3}, 8, "E-addition check failed", {}, {}},
      {"MMLIST", {5}, {1}, {1}, 3, "E-Parameter value problem", {}, {}},
  };
  for (const Case& c : cases) {
    qxbas1().internal_error = 0;
    clear_terminal();
    const int32_t n = static_cast<int32_t>(c.vncp.size());
    Ints comp(c.vncp.size(), -1), positions(static_cast<std::size_t>(c.dim), -1), work(8);
    int32_t length = -1;
    Status st;
    OPPTR(n, c.vncp, c.counts, c.positions, c.dim, comp, length, positions, work, st);
    EXPECT_EQ(st, c.status) << c.what;
    if (*c.status == 'E') {
      // The two kinds of failure differ: a result too long for the array sets the internal error
      // flag to 1, while a list that does not add up leaves it at 0.
      EXPECT_EQ(qxbas1().internal_error, std::string(c.status) == "E-Parameter value problem")
          << c.what;
      if (std::string(c.status) == "E-Parameter value problem") {
        EXPECT_NE(terminal_text().find("MMLIST"), std::string::npos) << terminal_text();
      }
      continue;
    }
    EXPECT_EQ(comp, c.comp_counts) << c.what;
    // Only the first length entries are results; the rest of the array is spare room.
    EXPECT_EQ(Ints(positions.begin(), positions.begin() + length), c.comp_positions) << c.what;
  }
}

}  // namespace
}  // namespace morvick::test
