// The loop over the stored actions of the extra statements, on EXS files
// made here, with doubles in place of the executors.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "extra/stored_actions.h"
#include "tests/runenv/terminal_lines.h"
#include "runenv/file_io.h"
#include "runenv/units.h"
#include "tables/pass_flags.h"
#include "tables/run_sizes.h"
#include "tests/extra/extra_fixture.h"

namespace morvick {
namespace {

// Runs the action loop and KVDEAC on small unformatted EXS files written by the tests. SetUp
// installs four executor doubles that append a short string to ran, so a test can compare the
// order, the callers and the values of a whole pass with one list. The model sizes set in SetUp
// feed the subset map arithmetic, and run carries its state from call to call within a test.
class StoredActionTest : public test::ExtraTest {
 protected:
  void SetUp() override {
    ExtraTest::SetUp();
    put_statements({"method = euler ;"});
    size_model();
    Status st;
    ZXINC6_ALLSSM('p', 4, st);
    ASSERT_TRUE(st.blank()) << st;
    zxinc5().SSZ[1] = 3;  // IND
    zxinc5().SSZ[2] = 5;  // PS
    // Doubles that read their own records and note what ran.
    ExtraActionExecutors& e = extra_action_executors();
    // With caller "kv" the file stands at the action's header, so the double consumes the header
    // record before the number; with "zx" the number comes first. The lambdas capture this, so
    // they are valid only while this fixture object lives.
    e.set_action = [this](std::string_view caller, int32_t unit, ExtraActionRun&, int32_t& setno,
                          Status& s) {
      char tag[4], code[2];
      int32_t n = 0;
      if (caller == "kv") read({io::bytes_into(tag), io::bytes_into(code)}, unit, s);
      read({io::bytes_into(n)}, unit, s);
      setno = n;
      ran.push_back("st" + std::string(caller) + std::to_string(n));
    };
    // Reads nothing: the loop has already read the subset record and passes its fields as
    // arguments. Subset 1, type n, set 2 and a blank form are noted as "ss1n2 ", with the trailing
    // blank.
    e.subset_action = [this](int32_t, ExtraActionRun&, int32_t ssno, char type, int32_t setno,
                             char form, Status&) {
      ran.push_back("ss" + std::to_string(ssno) + type + std::to_string(setno) + form);
    };
    e.read_write_display = [this](std::string_view caller, int32_t unit, ExtraActionRun&,
                                  bool& wrote, int32_t& number, Status& s) {
      int32_t n = 0;
      read({io::bytes_into(n)}, unit, s);
      // A positive number stands for an action that wrote something and zero for one that did not,
      // so the record's value selects the outcome a test wants.
      wrote = n > 0;
      number = n;
      ran.push_back("3t" + std::string(caller) + std::to_string(n));
    };
    // This executor has no number to hand back, which is why a "tr" action leaves the caller's
    // number at 0.
    e.transfer = [this](std::string_view caller, int32_t unit, ExtraActionRun&, Status& s) {
      int32_t n = 0;
      read({io::bytes_into(n)}, unit, s);
      ran.push_back("tr" + std::string(caller) + std::to_string(n));
    };
  }
  // Touches s only on failure, so an earlier status survives a good read. The doubles note their
  // call even after a failed read.
  void read(std::initializer_list<io::InBytes> items, int32_t unit, Status& s) {
    if (io::read_record(unit, items) != 0) s.set("E-double could not read");
  }

  // An EXS file of these records, open on a new unit and rewound.
  int32_t exs_file(const std::vector<std::vector<io::OutBytes>>& records) {
    Status st;
    int32_t unit = 0;
    std::string desc = "EXSUN ";
    QXUNI2("new", unit, desc, st);
    io::OpenRequest how;
    how.status = io::OpenStatus::replace_file;
    how.form = io::Form::unformatted;
    // The counter gives the files of one test different names (run1.exs, run2.exs), so several can
    // be open at once.
    const std::string name = "run" + std::to_string(++files_) + ".exs";
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
    EXPECT_EQ(io::open(unit, (temp_dir() / name).string(), how), 0);
    for (const auto& r : records) EXPECT_EQ(io::write_record(unit, r), 0);
    // Writing leaves the unit after the last record; a reader has to begin at the first.
    EXPECT_EQ(io::rewind(unit), 0);
    return unit;
  }
  // An action header is one record of two items, four blanks and the two-character code. The
  // length 2 keeps the terminating null out, and code must have at least two characters.
  static std::vector<io::OutBytes> header(const char* code) {
    return {io::bytes_of("    "), io::bytes_of(std::string_view(code, 2))};
  }
  // Takes a reference so that the item is made from the caller's variable and not from a local
  // copy; the constants below serve as such variables.
  static std::vector<io::OutBytes> number(const int32_t& n) { return {io::bytes_of(n)}; }

  // KVDEAC on a file of one data record.
  Status one_action(std::string_view caller, std::string_view code) {
    Status st;
    std::string result(2, ' ');
    int32_t n = 0;
    // The file has no header record, since the code is given as an argument.
    KVDEAC(caller, exs_file({number(one)}), code, run, result, n, st);
    return st;
  }
  Status run_pass(int32_t unit) {
    Status st;
    run_extra_actions(unit, run, st);
    return st;
  }

  // Shared by the calls of a test, so a changed flag stays changed until it is set back.
  ExtraActionRun run;
  std::vector<std::string> ran;
  int files_ = 0;
  const int32_t one = 1, two = 2, zero = 0, seven = 7;
};

TEST_F(StoredActionTest, ActionsRunInFileOrderInEveryPass) {
  const int32_t ss = 1, set = 2;
  const char type = 'n', form = ' ';
  const int32_t unit = exs_file({header("st"), number(seven), header("ss"),
                                 {io::bytes_of("    "), io::bytes_of(ss), io::bytes_of(type),
                                  io::bytes_of(set), io::bytes_of(form)},
                                 header("3t"), number(two), header("3t"), number(zero),
                                 header("tr"), number(one), header("dn")});
  // The second pass gets the unit as the first one left it, with no rewind here, so the same list
  // twice also shows that the loop starts again from the first record.
  for (int pass = 0; pass < 2; ++pass) {
    ran.clear();
    const Status st = run_pass(unit);
    // In the list below, "stkv7" is the code, the caller and the number read. The loop passes "kv"
    // to the set and "3t" executors but "zx" to the transfer executor.
    EXPECT_TRUE(st.blank()) << st << terminal_text();
    // The set action reads its header itself ("kv" after the step back).
    EXPECT_EQ(ran, (std::vector<std::string>{"stkv7", "ss1n2 ", "3tkv2", "3tkv0", "trzx1"}));
  }
  // Only the end action: nothing runs.
  const int32_t only_end = exs_file({header("dn")});
  ran.clear();
  EXPECT_TRUE(run_pass(only_end).blank());
  EXPECT_TRUE(ran.empty());
}

TEST_F(StoredActionTest, SubsetMapsAreReservedOnceOnTheirPass) {
  struct Case {
    const char* what;
    bool preliminary, postsim2;
    char subset_letter, type, form;
    bool placed;
  };
  // A place is expected in the preliminary pass for a subset not marked 'y', unless its type is
  // 'i' without the form 'C'. A subset marked 'y' waits for the second post-simulation pass.
  const std::vector<Case> cases = {
      {"ordinary, preliminary pass", true, false, 'n', 'n', ' ', true},
      {"complement of an intertemporal set", true, false, 'n', 'i', 'C', true},
      {"intertemporal", true, false, 'n', 'i', ' ', false},
      {"post-simulation, preliminary pass", true, false, 'y', 'n', ' ', false},
      {"post-simulation, second post-simulation pass", false, true, 'y', 'n', ' ', true},
      {"ordinary, second post-simulation pass", false, true, 'n', 'n', ' ', false},
      {"ordinary, later pass", false, false, 'n', 'n', ' ', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZXINC5& z = zxinc5();
    // The pass changes this state, so it is set anew for each case. The start value is negative
    // because a place above zero counts as taken.
    z.SSMPST[0] = -9653;
    z.SSPOSTSIM[0] = c.subset_letter;
    kvtpsi().NSSMP = 4;
    kvprei().running = c.preliminary;
    kvpostsim1().pass2 = c.postsim2;
    const int32_t ss = 1, set = 3;
    const int32_t unit = exs_file({header("ss"),
                                   {io::bytes_of("    "), io::bytes_of(ss), io::bytes_of(c.type),
                                    io::bytes_of(set), io::bytes_of(c.form)},
                                   header("dn")});
    ran.clear();
    ASSERT_TRUE(run_pass(unit).blank());
    EXPECT_EQ(ran.size(), 1u);  // the executor still runs
    if (c.placed) {
      // Set 3 has size 5 (SSZ[2]) and 4 places are in use, so the map starts at 4 + 1 = 5 and the
      // count in use becomes 4 + 5 = 9.
      EXPECT_EQ(z.SSMPST[0], 5);
      EXPECT_EQ(kvtpsi().NSSMP, 9);
      EXPECT_GE(zxinc6().DSSMP, 9);
      // A later pass finds the place taken and does not move it.
      ASSERT_TRUE(run_pass(unit).blank());
      EXPECT_EQ(z.SSMPST[0], 5);
      EXPECT_EQ(kvtpsi().NSSMP, 9);
    } else {
      EXPECT_LE(z.SSMPST[0], 0);
      EXPECT_EQ(kvtpsi().NSSMP, 4);
    }
    io::close(unit);
  }
}

TEST_F(StoredActionTest, BrokenFilesAreTheUsersErrors) {
  struct Case {
    const char* what;
    std::vector<std::vector<io::OutBytes>> records;
    std::string status;
    std::string message;
  };
  const int32_t ss = 1;
  const std::string end_message = "  **STOP since end of file reached during";
  const std::string read_message = "  **STOP since error during read from unit number";
  // In the first case the "3t" action runs and the search for the next header meets the end of the
  // file. The second has a 3-byte record where a header has 6. The third stops after the subset
  // number, before type, set and form.
  const std::vector<Case> cases = {
      {"no end action", {header("3t"), number(one)}, "E--END OF FILE DURING READ", end_message},
      {"truncated header", {{io::bytes_of("   ")}}, "E-Read error", read_message},
      {"truncated subset record",
       {header("ss"), {io::bytes_of("    "), io::bytes_of(ss)}, header("dn")}, "E-Read error",
       read_message},
  };
  kvprei().running = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_terminal();
    const int32_t unit = exs_file(c.records);
    const Status st = run_pass(unit);
    EXPECT_EQ(std::string(st.significant()), c.status);
    // A damaged file must give an error status without raising the internal error flag, unlike the
    // cases of the next test.
    EXPECT_FALSE(internal_error());
    EXPECT_TRUE(shown("(ERROR RETURN FROM ROUTINE: run_extra_actions)")) << terminal_text();
    EXPECT_TRUE(shown(c.message)) << terminal_text();
    io::close(unit);
  }
}

TEST_F(StoredActionTest, InternalErrorsOfTheActions) {
  struct Case {
    const char* what;
    std::function<Status()> body;
    std::string status;
  };
  // The bodies are stored as functions so that each runs only after the flag is reset in the loop.
  // KVDEAC refuses "3t" from caller "kv", although the loop itself hands that pair to the
  // executor.
  const std::vector<Case> cases = {
      {"unknown code",
       [&] { return run_pass(exs_file({header("zz"), header("dn")})); },
       "E-Unexpected ThisACTP on extra (EXS) file"},
      {"generated program with a write", [&] { return one_action("kv", "3t"); },
       "E-CALLER=kv. Unexpected ACTP:3t"},
      {"low memory",
       [&] {
         run.LOWMEM = true;
         const Status st = one_action("zx", "tr");
         // The next case uses the same run, so the flag must not stay on.
         run.LOWMEM = false;
         return st;
       },
       "E-Cannot work when LOWMEM is true"},
      {"unknown code for one action", [&] { return one_action("zx", "xx"); },
       "E-Unexpected ACTP"},
  };
  for (const Case& c : cases) {
    // Without the reset, the flag raised by one case would satisfy the check of the next.
    qxbas1().internal_error = 0;
    SCOPED_TRACE(c.what);
    EXPECT_EQ(std::string(c.body().significant()), c.status);
    EXPECT_TRUE(internal_error());
  }
}

TEST_F(StoredActionTest, ResultsOfOneAction) {
  struct Case {
    const char* code;
    int32_t payload;
    std::string result;
    int32_t number;
  };
  for (const Case& c : std::vector<Case>{{"3t", 4, "wr", 4}, {"3t", 0, "??", 0},
                                         {"st", 6, "st", 6}, {"tr", 2, "tr", 0}}) {
    const int32_t unit = exs_file({number(c.payload)});
    std::string result(2, ' ');
    int32_t n = 0;
    Status st;
    KVDEAC("zx", unit, c.code, run, result, n, st);
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_EQ(result, c.result) << c.code;
    EXPECT_EQ(n, c.number) << c.code;
    io::close(unit);
  }
  EXPECT_EQ(ran, (std::vector<std::string>{"3tzx4", "3tzx0", "stzx6", "trzx2"}));
}

TEST_F(StoredActionTest, ReadWriteDisplayActionsReachTheDataStatementExecutor) {
  // Replaces the doubles from SetUp with default-constructed executors, so the "3t" action goes to
  // the routine named in the expected terminal line.
  extra_action_executors() = ExtraActionExecutors{};
  // A record too short to be the head record of a data statement.
  const int32_t unit = exs_file({header("3t"), number(one), header("dn")});
  EXPECT_EQ(std::string(run_pass(unit).significant()), "E--READ ERROR");
  EXPECT_TRUE(test::has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: KVSCRS)")) << terminal_text();
}

}  // namespace
}  // namespace morvick
