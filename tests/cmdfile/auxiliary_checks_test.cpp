// What the table file says about the model compiler's run: the name and
// version line (KVIPNV, ABTPNV, SSMNTH), the creation times (KVCAXD) and
// the release and compiler code (KVCGRN).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdfile/auxiliary_files.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "tables/set_expressions.h"
#include "tests/cmdfile/auxiliary_support.h"
#include "tests/support/printed_text.h"

namespace morvick::test {
namespace {

using NameLineTest = AuxiliaryTest;
using CreationTest = AuxiliaryTest;
using ReleaseTest = AuxiliaryTest;

// A program text of exactly n characters without the generated phrase
// ("kv" keeps it whole).
std::string text_of(std::size_t n) {
  // n must be at least 2, one place for each bracket; n - 1 is unsigned, so 0 would wrap to a huge
  // limit. The loop stops at n - 1 characters and the closing bracket brings the text to n: for n
  // = 4 the result is "<bc>".
  std::string t = "<";
  while (t.size() < n - 1) t.push_back(static_cast<char>('a' + t.size() % 26));
  t.push_back('>');
  return t;
}

// The expected lines share 70 columns among the program text, " [", the model file, "," with the
// STI file if there is one, and "]". As room shrinks the STI file gives way first (cut, then
// "<sti>"), then the model file, and at last the whole bracket is left out.
TEST_F(NameLineTest, TheLineTakesTheFilesAsRoomAllows) {
  struct Case {
    std::string what;
    std::string caller;
    std::string prognv;
    std::string model_file;
    std::string sti_file;
    std::string line;
    // Set in the one case where 45 + 2 + 12 = 57 columns are taken before the STI file; KVIPNV is
    // then expected to print its "index #4" line.
    bool index_line = false;
  };
  const std::string a40 = text_of(40);
  const std::string a45 = text_of(45);
  // Serves two cases with 11 columns for the model file: "abcdefgh.wep" can be cut around its
  // suffix, but the 12-letter name without a suffix cannot, and 11 blanks stand in its place.
  const std::string a50 = text_of(50);
  const std::string a58 = text_of(58);
  const std::string a59 = text_of(59);
  const std::string a60 = text_of(60);
  const std::string a61 = text_of(61);
  // 66 + 2 + 1 leaves a single column for a name, too little even when no STI file takes a share.
  const std::string a66 = text_of(66);
  // A shortened name keeps its first letters, two dots and its suffix. With a40, 40 + 2 + 12 + 1
  // and the "]" leave 14 columns, so the 20-letter STI name becomes 8 + 2 + 4. With a50, "<sti>"
  // takes its place and 70 - 50 - 2 - 6 - 1 = 11 columns remain for the model file, cut to 5 + 2 +
  // 4. With a58 three columns remain and "a.." is still written; with a59 only two do, and the
  // text stands alone.
  const std::vector<Case> cases = {
      {"both fit", "kv", "<morvick 15-OCT-2013 (a KOVRA-generated program)>",
       "/models/src/morvick.wep", "/models/src/run.sti",
       "<morvick 15-OCT-2013> [morvick.wep,run.sti]"},
      {"no STI file", "kv", "<morvick 15-OCT-2013 (a KOVRA-generated program)>",
       "/models/src/morvick.wep", "", "<morvick 15-OCT-2013> [morvick.wep]"},
      {"a long program text stays alone", "kv", a61, "/m/abcdefgh.wep", "/m/x.sti", a61},
      {"first worked example: 40 + 12 + 20", "kv", a40, "/m/abcdefgh.wep",
       "/m/abcdefghijklmnop.sti", a40 + " [abcdefgh.wep,abcdefgh...sti]"},
      {"second worked example: 50 + 12 + 20", "kv", a50, "/m/abcdefgh.wep",
       "/m/abcdefghijklmnop.sti", a50 + " [abcde...wep,<sti>]"},
      {"57 columns before the STI file", "kv", a45, "/m/abcdefgh.wep",
       "/m/abcdefghijklmnop.sti", a45 + " [abcdefgh.wep,<sti>]", true},
      {"no STI file, the model file shortened", "kv", a60, "/m/abcdefgh.wep", "",
       a60 + " [a...wep]"},
      {"three columns left", "kv", a58, "/m/abcdefgh.wep", "/m/abcdefghijklmnop.sti",
       a58 + " [a..,<sti>]"},
      {"two columns left", "kv", a59, "/m/abcdefgh.wep", "/m/abcdefghijklmnop.sti", a59},
      {"a name without a suffix", "kv", a50, "/m/abcdefghijkl", "/m/abcdefghijklmnop.sti",
       a50 + " [           ,<sti>]"},
      {"no STI file, too little room", "zx", a66, "/m/abcdefgh.wep", "", a66},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart_files();
    AuxiliaryModel m;
    add_identity(m.table);
    // The order matters: TSFN holds the model file first and the STI file second, and an empty
    // second entry stands for a run without an STI file.
    m.table.find("TSFN")->strings = {c.model_file, c.sti_file};
    write(m);
    open_both();
    Status st;
    // Turned on beforehand so that two things can be seen afterwards: KVIPNV reads its header
    // without echoing it, and it puts the setting back to "on" instead of leaving it off.
    QXSEHA("on", st);
    std::string line(70, ' ');
    KVIPNV(c.caller, fixed(c.prognv, 70), axt, line, st);
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_EQ(line, fixed(c.line, 70));
    EXPECT_LE(c.line.size(), 70u);
    EXPECT_EQ(count_lines_with(terminal_lines(), "KVIPNV: index #4"), c.index_line ? 1 : 0);
    EXPECT_EQ(terminal_lines()[0], " [KOVRA file used here is \"" + c.model_file + "\".]");
    EXPECT_EQ(terminal_lines()[1],
              c.sti_file.empty() ? " [No KOVRA STI file used when KOVRA was run.]"
                                 : " [KOVRA STI file used here is \"" + c.sti_file + "\".]");
    EXPECT_EQ(sig(kvbas1().model_file), c.model_file);
    // Compared over the full 512 columns, so a case without an STI file must blank the whole
    // record and not leave the name from the case before.
    EXPECT_EQ(kvbas1().sti_file, fixed(c.sti_file, 512));
    // No header echoed, the echo setting restored.
    EXPECT_EQ(count_lines_with(terminal_lines(), "read."), 0);
    // The setting comes back as five characters filled with blanks, hence "on   " below.
    std::string echo(5, ' ');
    QXEHA(echo, st);
    EXPECT_EQ(echo, "on   ");
  }
}

TEST_F(NameLineTest, FailuresAreReported) {
  write(AuxiliaryModel{});  // no TSFN on the table file
  open_both();
  std::string line(70, ' ');
  Status st;
  KVIPNV("kv", fixed("<x>", 70), axt, line, st);
  EXPECT_EQ(st.significant(), R"(E-Header "TSFN" not found)");
  // A header absent from the table file is reported through the status alone; the internal error
  // counter is kept for wrong calls from within the program, such as the unknown caller below.
  EXPECT_EQ(qxbas1().internal_error, 0);

  // A fresh status, as st already holds the error of the first call.
  Status caller;
  // The table file still lacks TSFN, yet the status names the caller: the caller must be refused
  // before the missing header is reported.
  KVIPNV("zz", fixed("<x>", 70), axt, line, caller);
  EXPECT_EQ(caller.significant(), "E-Unexpected CALLER: zz");
  EXPECT_EQ(qxbas1().internal_error, 1);
}

TEST(ProgramText, ShortFormsOfTheProgramsText) {
  struct Case {
    std::string caller;
    std::string prognv;
    std::string result;
  };
  // For "kv" only the generated phrase is cut out. For "zx" the text must read as name, "Version",
  // a number starting with a digit, a month and a four-digit year; then "Version 11.0 November"
  // becomes "v11.0 Nov". A tab also separates words and comes out as a blank. The cases from
  // "Release" on each break one part of the pattern, as "20x1" does with the year, and expect the
  // text back whole.
  const std::vector<Case> cases = {
      {"kv", "<morvick 15-OCT-2013 (a KOVRA-generated program)>", "<morvick 15-OCT-2013>"},
      {"kv", "<morvick 15-OCT-2013>", "<morvick 15-OCT-2013>"},
      {"zx", "<ZANTEX Version 11.0 November 2011>", "<ZANTEX v11.0 Nov 2011>"},
      {"zx", "<ZANTEX\tVersion 11 dec 2011>", "<ZANTEX v11 Dec 2011>"},
      {"zx", "<ZANTEX Release 11.0 November 2011>", "<ZANTEX Release 11.0 November 2011>"},
      {"zx", "<Version Version 11.0 November 2011>", "<Version Version 11.0 November 2011>"},
      {"zx", "<ZANTEX Version x11 November 2011>", "<ZANTEX Version x11 November 2011>"},
      {"zx", "<ZANTEX Version 11.0 Smarch 2011>", "<ZANTEX Version 11.0 Smarch 2011>"},
      {"zx", "<ZANTEX Version 11.0 November 11>", "<ZANTEX Version 11.0 November 11>"},
      {"zx", "<ZANTEX Version 11.0 November 20x1>", "<ZANTEX Version 11.0 November 20x1>"},
      {"zx", "<morvick 15-OCT-2013 (a KOVRA-generated program)>",
       "<morvick 15-OCT-2013 (a KOVRA-generated program)>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller + " " + c.prognv);
    Status st;
    std::string result(70, ' ');
    ABTPNV(c.caller, fixed(c.prognv, 70), result, st);
    // A text that does not fit the pattern is no error: the status stays blank and the result is
    // simply the unshortened text.
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_EQ(result, fixed(c.result, 70));
  }
}

TEST_F(NameLineTest, ATextEndingTooSoonAndAnUnknownCallerAreInternalErrors) {
  std::string result(70, ' ');
  Status st;
  // Here the words run out after the number, where a month is due. Unlike a wrong word in that
  // place, which returns the text unchanged, this gives an error status and counts as an internal
  // error.
  ABTPNV("zx", fixed("<ZANTEX Version 11.0", 70), result, st);
  EXPECT_EQ(st.significant(), "E-no word found in PROGNV");
  EXPECT_EQ(qxbas1().internal_error, 1);
  Status caller;
  ABTPNV("zz", fixed("<x>", 70), result, caller);
  EXPECT_EQ(caller.significant(), "E-Unexpected CALLER: zz");
}

TEST(ProgramText, MonthNames) {
  struct Case {
    std::string word;
    bool found;
    std::string month;
  };
  // The first three letters decide, in either case, and a match is returned as "Jan", "Dec" or
  // "Sep". A word that is no month comes back in the three columns as it was, so "Fe" gains a
  // blank.
  for (const Case& c : {Case{"january", true, "Jan"}, Case{"DEC", true, "Dec"},
                        Case{"Sept", true, "Sep"}, Case{"Fe", false, "Fe "},
                        Case{"xyz", false, "xyz"}}) {
    SCOPED_TRACE(c.word);
    // Starts as the opposite of the expected answer, so the check fails if SSMNTH leaves it unset;
    // the question marks in month do the same for the text.
    bool found = !c.found;
    std::string month(3, '?');
    Status st;
    SSMNTH(c.word, found, month, st);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(month, c.month);
  }
}

// ---- Creation times ---------------------------------------------------------

TEST_F(CreationTest, TheThreeTextsMustAgree) {
  // The creation text the fixture's table file carries. Each case varies the statement file's or
  // the program's text against it.
  const std::string same = std::string(kFixtureCreation);
  const std::string other = "at 09:00:00 on 01-JAN-2014";
  struct Case {
    std::string caller;
    std::string statement;
    std::string program;
    std::string status;
    std::vector<std::string> lines;  // the report after the program's line
  };
  // The statement and table files are compared for each caller, but the program's text only for
  // "kv". An unknown caller such as "zz" still gets the error status; it has no file names to
  // report, so no lines are listed for it.
  const std::vector<Case> cases = {
      {"kv", same, same, "", {}},
      {"kv", other, same, "E-AX date problem",
       {"  ", "  %% Auxiliary files were created at different times.", "  ",
        "  AXS file was created at 09:00:00 on 01-JAN-2014 while",
        "  AXT was created at 15:37:46 on 15-OCT-2013."}},
      {"zx", other, same, "E-AX date problem",
       {"  ", "  %% Auxiliary files were created at different times.", "  ",
        "  ZXS file was created at 09:00:00 on 01-JAN-2014 while",
        "  ZXT was created at 15:37:46 on 15-OCT-2013."}},
      {"zz", other, same, "E-AX date problem", {}},
      {"kv", same, other, "E-PG date problem",
       {"  ", "  %% Program and Auxiliary files were created at different times.",
        "  Program was created at 09:00:00 on 01-JAN-2014 while",
        "  AXS,AXT files were created at 15:37:46 on 15-OCT-2013."}},
      {"zx", same, other, "", {}},  // the solver has no creation text of its own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller + " " + c.status);
    restart_files();
    AuxiliaryModel m;
    add_identity(m.table);
    // With the header gone, a search for it under another caller would end in an error status and
    // fail the case.
    if (c.caller != "kv") m.table.remove("90CD");  // read by "kv" only
    write(m);
    open_both();
    std::string dtxt;
    Status st;
    KVCAXD(c.caller, fixed(c.statement, 40), dtxt, axt, fixed(c.program, 40), st);
    // A blank status yields a single blank from significant(), not an empty string, so the empty
    // expectation is turned into " ".
    EXPECT_EQ(std::string(st.significant()), c.status.empty() ? " " : c.status);
    // The text returned is the table file's, blank-filled to 40 columns, and it is expected even
    // when the comparison fails.
    EXPECT_EQ(dtxt, fixed(same, 40));
    std::vector<std::string> lines = terminal_lines();
    // For "kv" the program's own line comes first, also ahead of an error report; it is checked
    // here and removed so that the rest can be compared with c.lines.
    if (c.caller == "kv") {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines[0], " [This KV-program was created by KOVRA " + c.program + ".]");
      lines.erase(lines.begin());
    }
    // A failure prints more after the listed lines, so only the leading ones are kept. For "zz"
    // that leaves nothing to compare. On success nothing is cut, and a single unexpected line
    // fails the case.
    if (!c.status.empty()) {
      ASSERT_GE(lines.size(), c.lines.size());
      lines.resize(c.lines.size());
    }
    EXPECT_EQ(lines, c.lines);
    // Files that do not belong together are the user's affair, not an internal error.
    EXPECT_EQ(qxbas1().internal_error, 0);
    // Different stamps of the two files: the table file is named.
    EXPECT_EQ(count_printed(terminal_text(), "File is: " + axt_path().string()),
              c.status == "E-AX date problem" ? 1u : 0u);
  }
}

TEST_F(CreationTest, TheLibraryGenerationLetter) {
  struct Case {
    std::string letter;
    std::string status;
    int internal;
  };
  // "y" is accepted, "n" marks a program of the older generation, and another letter is refused as
  // unexpected, though without raising the internal error counter.
  for (const Case& c : {Case{"y", "", 0},
                        Case{"n", "E-Older KOVRA program with newer QUORLAX libraries", 0},
                        Case{"x", "E-Unexpected CH90CD", 0}}) {
    SCOPED_TRACE(c.letter);
    restart_files();
    AuxiliaryModel m;
    add_identity(m.table);
    m.table.find("90CD")->strings = {c.letter};
    write(m);
    open_both();
    Status st;
    QXSEHA("on", st);
    std::string dtxt;
    const std::string same = fixed(kFixtureCreation, 40);
    // The three creation texts agree, so the letter alone can decide the status.
    KVCAXD("kv", same, dtxt, axt, same, st);
    EXPECT_EQ(std::string(st.significant()), c.status.empty() ? " " : c.status);
    EXPECT_EQ(qxbas1().internal_error, c.internal);
    // A letter no table file holds: the file is named as damaged; a file
    // of the older generation is named too.
    EXPECT_EQ(count_printed(terminal_text(),
                            " %% The Auxiliary Table file '" + axt_path().string() +
                                "' is damaged: 90CD entry 1 is \"x\", expected \"y\" or \"n\"."),
              c.letter == "x" ? 1u : 0u);
    EXPECT_EQ(count_printed(terminal_text(), "File is: " + axt_path().string()),
              c.letter == "n" ? 1u : 0u);
    EXPECT_EQ(count_lines_with(terminal_lines(), "of the older generation of the"),
              c.letter == "n" ? 1 : 0);
    if (c.letter == "n") {
      EXPECT_EQ(count_lines_with(terminal_lines(),
                                 "it has been linked to QUORLAX libraries of the newer generation."),
                1);
    }
    // The echo setting is only checked after success; nothing is required of it after a refusal.
    if (c.letter == "y") {
      std::string echo(5, ' ');
      QXEHA(echo, st);
      EXPECT_EQ(echo, "on   ");
    }
  }
}

// ---- Release and compiler -------------------------------------------------------

TEST_F(ReleaseTest, ReleaseAndCompilerMustBeThisBuilds) {
  // Chooses which of the two flags in kvbas1() is set, and with it the wording of the report; with
  // neither set only the status and the file's name are expected.
  enum Kind { generated, solver, neither };
  struct Case {
    std::string what;
    Kind kind;
    int32_t release;
    bool other_compiler;
    std::string status;
    std::vector<std::string> some_lines;
  };
  const std::string releases = "E-KOVRA and libraries from different QUORLAX releases";
  const std::string compilers = "E-KOVRA and EXE built with different compilers";
  const std::vector<Case> cases = {
      {"same release and compiler", generated, 110001, false, "", {}},
      {"release, generated program", generated, 110000, false, releases,
       {"  %% The KOVRA which wrote this KOVRA-generated program (from morvick)",
        "   was from a different QUORLAX release than",
        "    the QUORLAX libraries used to make this executable",
        "     version (.EXE file) of the KV-program.",
        "   [Kovra Release number=110000, KV-program Library Release number=110001.]",
        "  Please run KOVRA and then Compile and Link (BKV) again,",
        "   ensuring that you use the same release of QUORLAX for each of these steps."}},
      {"release, solver", solver, 110000, false, releases,
       {"  %% The KOVRA which wrote the ZANTEX Auxiliary files",
        "   you are using was from a different QUORLAX release than",
        "   the QUORLAX libraries used to make EXE image of",
        "   ZANTEX you are currently running.",
        "   [Kovra Release number=110000, ZANTEX Library Release number=110001.]",
        "  Please run KOVRA and then ZANTEX again, ensuring that",
        "   you use the same release of QUORLAX for each of these steps."}},
      {"release, neither kind", neither, 110000, false, releases, {}},
      {"compiler, generated program", generated, 110001, true, compilers,
       {"  %% The KOVRA which wrote this KOVRA-generated program (from morvick)",
        "   was built with the compiler whose code is FXMRK2,",
        "   but this KOVRA-generated program EXE was built with",
        "   the compiler whose code is MORVIK.",
        "  Please run KOVRA and then Compile and Link (BKV) again,",
        "   ensuring that you use the same compiler for each of these steps."}},
      {"compiler, solver", solver, 110001, true, compilers,
       {"  %% The KOVRA which wrote the ZANTEX Auxiliary files",
        "   you are using was built with the compiler whose code is FXMRK2",
        "   but the EXE image of ZANTEX you are running was built",
        "   with the compiler whose code is MORVIK",
        "  Please run KOVRA and then ZANTEX again, ensuring",
        "   that you use the same compiler for each of these steps."}},
      {"compiler, neither kind", neither, 110001, true, compilers, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart_files();
    AuxiliaryModel m;
    add_identity(m.table);
    // The second number is the release of the KOVRA that wrote the file; the first is the same in
    // all the cases.
    m.table.find("XXPR")->ints = {62, c.release};
    // The table file's compiler code is that of the build that wrote it.
    if (c.other_compiler) set_run_control_text(run_control::compiler_code, "f2");
    write(m);
    // Must come after write and before KVCGRN: the file keeps the code in force when it was
    // written, and this sets the code of the running program. With "f2" in the file the report
    // sets FXMRK2 against MORVIK.
    set_run_control_text(run_control::compiler_code, "mv");
    open_both();
    kvbas1().generated_program = c.kind == generated;
    kvbas1().interpreting_solver = c.kind == solver;
    Status st;
    KVCGRN(axt, "morvick", st);
    EXPECT_EQ(std::string(st.significant()), c.status.empty() ? " " : c.status);
    // The release the case table is built around. If it changes, the 110001 entries and the
    // numbers in the expected reports must change with it.
    EXPECT_EQ(qxruni(run_integer::release_integer), 110001);
    // Each line must appear once, but their order is not checked.
    for (const std::string& line : c.some_lines)
      EXPECT_EQ(count_lines_with(terminal_lines(), line), 1) << line;
    // The "%%" lines depend on the kind of program, so a refusal of neither kind prints none of
    // them.
    if (c.kind == neither || c.status.empty()) {
      EXPECT_EQ(count_lines_with(terminal_lines(), "%%"), 0);
    }
    // A refusal names the table file.
    EXPECT_EQ(count_printed(terminal_text(), "File is: " + axt_path().string()),
              c.status.empty() ? 0u : 1u);
    EXPECT_EQ(qxbas1().internal_error, 0);
  }
}

// The first argument is a release number here, where the test above passes the table file's unit.
// KVCGRN must tell them apart by value, and for 99000 it reports the program, not the KOVRA, as
// out of step. No table file is opened for this.
TEST_F(ReleaseTest, AnOlderProgramPassesItsReleaseInPlaceOfTheUnit) {
  Status st;
  KVCGRN(99000, "morvick", st);
  EXPECT_EQ(st.significant(), "E-KVPROG and libraries from different QUORLAX releases");
  EXPECT_EQ(count_lines_with(terminal_lines(), "%% Sorry, this KV-program (from morvick) is too old."),
            1);
  EXPECT_EQ(count_lines_with(terminal_lines(),
                             "ensuring that you use the same release of QUORLAX for each of these steps."),
            1);
}

}  // namespace
}  // namespace morvick::test
