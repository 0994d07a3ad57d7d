// Extra statements of the Command file in real runs, with their results
// read back: morvick-gen writes the example (or the tiny set) and its
// Command file into a fresh folder, the statements of a case are added at
// its end, "morvick -cmf run.cmf" runs there, and the exit code, the
// messages and the new files (Header Array files through the program's
// readers, the Display file as text) are compared with values worked out
// here from the input files.  No case may end as an internal error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/programs/generated_copies.h"
#include "tests/programs/program_runs.h"
#include "tests/tools/generated_files.h"

namespace morvick {
namespace {

using test::dims;

class ExtraStatementResults : public test::GeneratedFilesTest {
 protected:
  // Writes the data set ("data" for the example, "tiny") and runs the
  // program with the statements added to its Command file.
  test::Outcome run(const std::string& data, const std::string& statements) {
    EXPECT_TRUE(test::copy_generated({data}, temp_dir()));
    std::ofstream(temp_dir() / "run.cmf", std::ios::app) << statements;
    return test::run_program(MORVICK_EXE, {"-cmf", "run.cmf"}, temp_dir());
  }
  test::Outcome run_example(const std::string& statements) { return run("data", statements); }

  static bool has(const test::Outcome& o, const std::string& line) {
    return std::find(o.lines.begin(), o.lines.end(), line) != o.lines.end();
  }
  static bool mentions(const test::Outcome& o, const std::string& part) {
    return o.out.find(part) != std::string::npos;
  }
  // Every run ends by its own exit, never as an internal error.
  static void expect_no_internal_error(const test::Outcome& o) {
    ASSERT_TRUE(o.exited) << o.out;
    EXPECT_NE(o.code, 4) << o.out;
    EXPECT_FALSE(mentions(o, "A fatal error has occurred")) << o.out;
  }

  std::vector<std::string> names(const std::string& file, const std::string& header) {
    Status st;
    std::vector<std::string> n = names_at(file, header, st);
    EXPECT_FALSE(st.failed()) << file << " " << header << ": " << st;
    return n;
  }
  std::vector<float> reals(const std::string& file, const std::string& header,
                           const test::I7& n) {
    test::SetInformation s;
    Status st;
    std::vector<float> v = array_at(file, header, n, s, st);
    EXPECT_FALSE(st.failed()) << file << " " << header << ": " << st;
    return v;
  }
  int32_t size_of(const std::string& file, const std::string& header) {
    return static_cast<int32_t>(names(file, header).size());
  }
  std::string file_text(const std::string& name) { return test::file_text(temp_dir() / name); }
};

const std::string kOut = "xfile (new) OUT ;\nfile OUT = out.har ;\n";

// ---- Quoted element arguments ----------------------------------------------

// The values of a write or display with quoted elements, picked out here
// from the arrays of the input files.
TEST_F(ExtraStatementResults, QuotedElementsSelectTheirValuesFromFixedAndRunTimeSets) {
  struct Case {
    const char* what;
    const char* statement;
    const char* header;  // on out.har
  };
  const Case cases[] = {
      {"an element of a fixed set, last argument",
       "xwrite (all,r,DREG) DB07(r,\"xproc\") to file OUT header \"X07P\" ;", "X07P"},
      {"an element of a fixed set, first argument",
       "xwrite (all,c,DTRAD_COMM)(all,r,DREG)(all,s,DREG) DTAU(\"tariff\",c,r,s) to file OUT "
       "header \"DTTR\" ;",
       "DTTR"},
      {"elements of a set read at run time",
       "xwrite (all,c,DTRAD_COMM) DTRADE(c,\"dreg01\",\"dreg02\") to file OUT header \"DT12\" ;",
       "DT12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(temp_dir() / "out.har");
    const test::Outcome o = run_example(kOut + c.statement + "\n");
    expect_no_internal_error(o);
    ASSERT_EQ(o.code, 0) << o.out;

    const int32_t nreg = size_of("detail.har", "DRGN");
    const int32_t ncom = size_of("detail.har", "DCMN");
    const std::vector<std::string> regions = names("detail.har", "DRGN");
    const std::string header = c.header;
    std::vector<float> expected;
    test::I7 written;
    if (header == "X07P") {
      // DB07(r, xproc): xproc is the first of the model's four export-side
      // indicators, the columns of IX07.
      const std::vector<float> ix07 = reals("indicators.har", "IX07", dims({nreg, 4}));
      expected.assign(ix07.begin(), ix07.begin() + nreg);
      written = dims({nreg});
    } else if (header == "DTTR") {
      const std::vector<float> dtau = reals("detail.har", "DTAU", dims({3, ncom, nreg, nreg}));
      for (std::size_t k = 0; k < dtau.size(); k += 3) expected.push_back(dtau[k]);
      written = dims({1, ncom, nreg, nreg});
    } else {
      ASSERT_EQ(regions[0], "dreg01");
      ASSERT_EQ(regions[1], "dreg02");
      // DTRADE(c, dreg01, dreg02): source 1, destination 2.
      const std::vector<float> dtrd = reals("detail.har", "DTRD", dims({ncom, nreg, nreg}));
      const auto at = static_cast<std::ptrdiff_t>(ncom) * nreg;
      expected.assign(dtrd.begin() + at, dtrd.begin() + at + ncom);
      written = dims({ncom});
    }
    const std::vector<float> got = reals("out.har", header, written);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < got.size(); ++k)
      EXPECT_TRUE(test::same_bits(got[k], expected[k])) << "value " << k + 1;
  }
}

TEST_F(ExtraStatementResults, AQuotedElementOfAFixedSetIsDisplayed) {
  const test::Outcome o = run_example("xdisplay (all,r,DREG) DB07(r,\"xproc\") ;\n");
  expect_no_internal_error(o);
  ASSERT_EQ(o.code, 0) << o.out;
  const std::string display = file_text("run.dis");
  EXPECT_NE(display.find("Display of the DB07(DREG,\"xproc\") part of"), std::string::npos)
      << display;
  // The twelve values of DB07(r, xproc), in region order, with the six
  // decimals of the display.
  const int32_t nreg = size_of("detail.har", "DRGN");
  const std::vector<float> ix07 = reals("indicators.har", "IX07", dims({nreg, 4}));
  std::size_t from = 0;
  for (int32_t r = 0; r < nreg; ++r) {
    char text[32];
    std::snprintf(text, sizeof text, " %.6f", static_cast<double>(ix07[static_cast<std::size_t>(r)]));
    const std::size_t at = display.find(text, from);
    ASSERT_NE(at, std::string::npos) << "region " << r + 1 << text << "\n" << display;
    from = at + 1;
  }
}

// ---- Ranked sets -------------------------------------------------------------

// A set ranked by a coefficient that a formula computes is ordered by the
// values the run writes for that coefficient on weights.har.
TEST_F(ExtraStatementResults, RankedSetsFollowTheValuesTheRunComputes) {
  struct Case {
    const char* data;
    const char* direction;
    const char* coefficient;
    const char* header;  // of the coefficient on weights.har
  };
  const Case cases[] = {
      {"data", "down", "EXPTS", "EXPT"}, {"data", "up", "EXPTS", "EXPT"},
      {"data", "down", "IMPTS", "IMPT"}, {"tiny", "down", "EXPTS", "EXPT"},
      {"tiny", "up", "EXPTS", "EXPT"},   {"tiny", "up", "IMPTS", "IMPT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.data) + " ranked " + c.direction + " by " + c.coefficient);
    const test::Outcome o = run(c.data, std::string("xset DREGR = DREG ranked ") + c.direction +
                                            " by " + c.coefficient +
                                            " ;\nxwrite (set) DREGR to file WEIGHTS header "
                                            "\"DRGR\" ;\n");
    expect_no_internal_error(o);
    ASSERT_EQ(o.code, 0) << o.out;

    const std::vector<std::string> regions = names("weights.har", "DRGN");
    const auto n = static_cast<int32_t>(regions.size());
    const std::vector<float> values = reals("weights.har", c.header, dims({n}));
    // The order worked out here: positions sorted by value, ties in file
    // order (the ranking leaves their order open, so only the values are
    // compared along the set).
    std::vector<std::size_t> order(regions.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    const bool down = std::string(c.direction) == "down";
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return down ? values[a] > values[b] : values[a] < values[b];
    });
    const std::vector<std::string> ranked = names("weights.har", "DRGR");
    ASSERT_EQ(ranked.size(), regions.size());
    std::vector<std::string> sorted_ranked = ranked, sorted_regions = regions;
    std::sort(sorted_ranked.begin(), sorted_ranked.end());
    std::sort(sorted_regions.begin(), sorted_regions.end());
    EXPECT_EQ(sorted_ranked, sorted_regions) << "not the elements of DREG";
    bool distinct = true;
    for (std::size_t k = 1; k < order.size(); ++k)
      distinct = distinct && values[order[k]] != values[order[k - 1]];
    for (std::size_t k = 0; k < ranked.size(); ++k) {
      const auto at = static_cast<std::size_t>(
          std::find(regions.begin(), regions.end(), ranked[k]) - regions.begin());
      ASSERT_LT(at, regions.size());
      EXPECT_EQ(values[at], values[order[k]]) << "position " << k + 1 << ": " << ranked[k];
      if (distinct) {
        EXPECT_EQ(ranked[k], regions[order[k]]);
      }
    }
  }
}

// ---- Set elements read from a file --------------------------------------------

// Element names are read from Header Array files only: a text file or the
// terminal is refused where it is named, and the run stops after the
// checking (exit code 1).
TEST_F(ExtraStatementResults, SetElementsAreReadFromHeaderArrayFilesOnly) {
  struct Case {
    const char* statement;
    std::vector<std::string> messages;  // the lines under the marked statement
  };
  const Case cases[] = {
      {"xset S read elements from file T ;", {"  Header Array file expected."}},
      {"xset S read elements from file T header \"ABCD\" ;",
       {"  Header Array file expected.", "  Header specified but file is not Header Array file."}},
      {"xset S read elements from terminal ;",
       {"  Header Array file required here.", "  Expecting 'FILE' or 'TERMINAL'."}},
      {"xset S maximum size 20 read elements from terminal ;",
       {"  Header Array file required here."}},
      {"xset S size 4 ;\nxsubset (by_numbers) S is subset of DREG read element numbers from file "
       "T header \"ABCD\" ;",
       {"  Header Array file expected."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    std::ofstream(temp_dir() / "t.txt") << "4 strings length 12 ;\nra\nrb\nrc\nrd\n";
    const test::Outcome o =
        run_example(std::string("xfile (text) T ;\nfile T = t.txt ;\n") + c.statement + "\n");
    expect_no_internal_error(o);
    EXPECT_EQ(o.code, 1) << o.out;
    for (const std::string& m : c.messages) EXPECT_TRUE(has(o, m)) << m << "\n" << o.out;
    EXPECT_TRUE(has(o, "  %% Stopping because errors have been found in")) << o.out;
    EXPECT_FALSE(std::filesystem::exists(temp_dir() / "aggdata.har"));
  }
}

TEST_F(ExtraStatementResults, SetElementsReadFromAHeaderArrayFileAreTheNamesAtTheHeader) {
  const test::Outcome o = run_example(kOut +
                                      "xset S read elements from file DETAIL header \"DRGN\" ;\n"
                                      "xwrite (set) S to file OUT header \"SS\" ;\n");
  expect_no_internal_error(o);
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_EQ(names("out.har", "SS"), names("detail.har", "DRGN"));
}

// ---- Intertemporal sets ------------------------------------------------------

// An intertemporal subset is checked at run time only between sets that
// give their elements alike (both listed, or both stem[start] -
// stem[end]); a mixed pair is the user's error at the statement.
TEST_F(ExtraStatementResults, IntertemporalSubsetsOfTwoKindsOfElementsAreRefused) {
  struct Case {
    const char* big;
    const char* small;
    std::vector<std::string> small_names;  // empty: refused
  };
  const Case cases[] = {
      {"(p[0] - p[9])", "(p1, p3)", {}},
      {"(p0, p1, p2, p3)", "(p[1] - p[2])", {}},
      {"(p[0] - p[9])", "(p[2] - p[4])", {"p[2]", "p[3]", "p[4]"}},
      {"(p0, p1, p2, p3)", "(p1, p2)", {"p1", "p2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.small) + " within " + c.big);
    std::filesystem::remove(temp_dir() / "out.har");
    const test::Outcome o =
        run_example(kOut + "xset (intertemporal) T " + c.big + " ;\nxset (intertemporal) T1 " +
                    c.small + " ;\nxsubset T1 is subset of T ;\n"
                    "xwrite (set) T1 to file OUT header \"T1\" ;\n");
    expect_no_internal_error(o);
    if (c.small_names.empty()) {
      EXPECT_EQ(o.code, 1) << o.out;
      EXPECT_TRUE(has(o, "  xsubset T1 is subset of T ;")) << o.out;
      EXPECT_TRUE(has(o, "  Intertemporal sets 'T1' and 'T' must give their elements in")) << o.out;
      EXPECT_TRUE(
          has(o, "   the same way: both as a list or both as stem[start] - stem[end]."))
          << o.out;
      EXPECT_FALSE(std::filesystem::exists(temp_dir() / "out.har"));
    } else {
      ASSERT_EQ(o.code, 0) << o.out;
      EXPECT_TRUE(has(o, " 'T1' as a subset of 'T'")) << o.out;
      EXPECT_EQ(names("out.har", "T1"), c.small_names);
    }
  }
}

// A non-intertemporal copy of an intertemporal set takes its names with
// the brackets of the stem[number] form removed (p[2] becomes p2): an
// ordinary element name has no brackets.  Names of the plain form are
// copied as they are.
TEST_F(ExtraStatementResults, ANonIntertemporalCopyOfAnIntertemporalSetDropsTheBrackets) {
  struct Case {
    const char* elements;
    std::vector<std::string> t, t2;
  };
  const Case cases[] = {
      {"(p[0] - p[3])", {"p[0]", "p[1]", "p[2]", "p[3]"}, {"p0", "p1", "p2", "p3"}},
      {"(p[-2] - p[1])", {"p[-2]", "p[-1]", "p[0]", "p[1]"}, {"p-2", "p-1", "p0", "p1"}},
      {"(p0, p1, p2)", {"p0", "p1", "p2"}, {"p0", "p1", "p2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elements);
    std::filesystem::remove(temp_dir() / "out.har");
    const test::Outcome o = run_example(
        kOut + "xset (intertemporal) T " + c.elements + " ;\nxset (non_intertemporal) T2 = T ;\n" +
        "xwrite (set) T to file OUT header \"TT\" ;\nxwrite (set) T2 to file OUT header \"T2\" ;\n");
    expect_no_internal_error(o);
    ASSERT_EQ(o.code, 0) << o.out;
    EXPECT_EQ(names("out.har", "TT"), c.t);
    EXPECT_EQ(names("out.har", "T2"), c.t2);
  }
}

// ---- One file named twice ----------------------------------------------------

// One new file named twice, the second time by another spelling of its
// name ("sub/../", a folder that is a link to ".", an absolute name through
// a working folder that is such a link), is one file: the run ends as with
// the "./" spelling, with the headers of both names' writes on it.  So
// for a file of its own named by two extra files, and for the model's own
// AGGDATA named again by an extra file.
TEST_F(ExtraStatementResults, AFileNamedTwiceByAnotherSpellingIsOneFile) {
  namespace fs = std::filesystem;
  fs::create_directory(temp_dir() / "sub");
  fs::create_directory_symlink(".", temp_dir() / "here");
  const fs::path linked = temp_dir() / "here";  // a working folder reached by a link
  struct Spelling {
    const char* what;
    std::string prefix;  // put before the file's name
    fs::path folder;     // where the run starts
  };
  const std::vector<Spelling> spellings = {
      {"./", "./", temp_dir()},
      {"sub/../", "sub/../", temp_dir()},
      {"a linked folder", "here/", temp_dir()},
      {"an absolute name through a linked working folder", linked.string() + "/", linked},
  };
  struct File {
    const char* name;
    std::string statements;  // with <B> for the statement of the second name
  };
  const std::vector<File> files = {
      {"x.har",
       "xfile (new) A \"x.har\" ;\n<B>"
       "xwrite EXPTS to file A header \"E\" ;\nxwrite IMPTS to file B header \"I\" ;\n"},
      {"aggdata.har", "<B>xwrite IMPTS to file B header \"I\" ;\n"},
  };
  for (const File& f : files) {
    int reference_code = -1;
    std::vector<std::string> reference_headers;
    for (const Spelling& sp : spellings) {
      SCOPED_TRACE(std::string(f.name) + " named again through " + sp.what);
      for (const char* made : {"x.har", "aggdata.har", "weights.har"})
        fs::remove(temp_dir() / made);
      // An extra file's name in its statement has at most 40 characters;
      // a longer one is given by a "file" statement.
      const std::string second = sp.prefix + f.name;
      std::string statements = f.statements;
      statements.replace(statements.find("<B>"), 3,
                         second.size() <= 40 ? "xfile (new) B \"" + second + "\" ;\n"
                                             : "xfile (new) B ;\nfile B = " + second + " ;\n");
      EXPECT_TRUE(test::copy_generated({"data"}, temp_dir()));
      std::ofstream(temp_dir() / "run.cmf", std::ios::app) << statements;
      const test::Outcome o = test::run_program(MORVICK_EXE, {"-cmf", "run.cmf"}, sp.folder);
      expect_no_internal_error(o);
      Status st;
      const std::vector<std::string> headers = headers_of(f.name, st);
      EXPECT_FALSE(st.failed()) << st;
      if (sp.prefix == "./") {
        // The spelling every other must behave as: both writes land.
        EXPECT_EQ(o.code, 0) << o.out;
        EXPECT_NE(std::find(headers.begin(), headers.end(), "I"), headers.end()) << o.out;
        reference_code = o.code;
        reference_headers = headers;
        continue;
      }
      EXPECT_EQ(o.code, reference_code) << o.out;
      EXPECT_EQ(headers, reference_headers);
    }
  }
}

// ---- Transfers -------------------------------------------------------------

// The headers beginning with XX describe the file that holds them: a
// transfer of one is refused at the statement; a header or the unread
// headers are copied, and the new file has each XX header once.
TEST_F(ExtraStatementResults, TransfersCopyDataHeadersAndRefuseTheFilesOwnHeaders) {
  struct Case {
    const char* statement;
    bool refused;
    std::vector<std::string> copied;  // data headers on out.har
  };
  const Case cases[] = {
      {"xtransfer \"XXCD\" from file DETAIL to file OUT ;", true, {}},
      {"xtransfer \"xxcr\" from file DETAIL to file OUT ;", true, {}},
      {"xtransfer (ifheaderexists) \"Xx\" from file DETAIL to file OUT ;", true, {}},
      {"xtransfer \"DTRD\" from file DETAIL to file OUT ;", false, {"DTRD"}},
      {"xtransfer unread from file INDICATORS to file OUT ;", false, {}},
      {"xtransfer unwritten from file DETAIL to file OUT ;", false, {"DRGN", "DCMN", "DTRD", "DTAU"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    std::filesystem::remove(temp_dir() / "out.har");
    const test::Outcome o = run_example(kOut + c.statement + "\n");
    expect_no_internal_error(o);
    EXPECT_FALSE(mentions(o, "UNABLE TO OPEN")) << o.out;
    if (c.refused) {
      EXPECT_EQ(o.code, 1) << o.out;
      EXPECT_TRUE(has(o, std::string("  ") + c.statement)) << o.out;
      EXPECT_TRUE(has(o, "  Headers beginning with XX are reserved for system use.")) << o.out;
      EXPECT_FALSE(std::filesystem::exists(temp_dir() / "out.har"));
      continue;
    }
    ASSERT_EQ(o.code, 0) << o.out;
    Status st;
    const std::vector<std::string> headers = headers_of("out.har", st);
    ASSERT_FALSE(st.failed()) << st;
    std::vector<std::string> data;
    for (const std::string& h : headers) {
      if (h.starts_with("XX")) {
        EXPECT_EQ(std::count(headers.begin(), headers.end(), h), 1) << h;
      } else {
        data.push_back(h);
      }
    }
    EXPECT_EQ(data, c.copied);
    for (const std::string& h : c.copied) {
      if (h != "DTRD") continue;
      const int32_t nreg = size_of("detail.har", "DRGN");
      const int32_t ncom = size_of("detail.har", "DCMN");
      const std::vector<float> in = reals("detail.har", h, dims({ncom, nreg, nreg}));
      const std::vector<float> out = reals("out.har", h, dims({ncom, nreg, nreg}));
      ASSERT_EQ(out.size(), in.size());
      for (std::size_t k = 0; k < in.size(); ++k)
        ASSERT_TRUE(test::same_bits(out[k], in[k])) << "value " << k + 1;
    }
  }
}

// A new file deleted on the way to the end (two logical files on one
// actual file, a header written twice) is not looked for again when the
// run stops: no message about a file that cannot be opened.
TEST_F(ExtraStatementResults, AFileDeletedByTheFailureIsNotReopenedWhenTheRunStops) {
  const test::Outcome o = run_example(
      "xfile (new) OUT ;\nfile OUT = aggdata.har ;\nxwrite EXPTS to file OUT header \"AREG\" ;\n");
  expect_no_internal_error(o);
  EXPECT_EQ(o.code, 1) << o.out;
  EXPECT_TRUE(has(o, "  This new Header Array file deleted because of the above errors.")) << o.out;
  EXPECT_FALSE(mentions(o, "UNABLE TO OPEN")) << o.out;
  EXPECT_FALSE(mentions(o, "It seems that the file does not exist.")) << o.out;
  EXPECT_FALSE(std::filesystem::exists(temp_dir() / "aggdata.har"));
}

}  // namespace
}  // namespace morvick
