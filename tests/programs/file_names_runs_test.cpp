// "<cmf>" in the names of the Command file, in runs on a copy of the
// bundled example: it stands for the Command file's name less ".cmf" (in
// any letter case), and is refused when the name does not end so.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/programs/example_outputs.h"

namespace morvick {
namespace {

namespace fs = std::filesystem;
using test::Outcome;

class CommandFileNameRuns : public test::ExampleOutputRuns {};

TEST_F(CommandFileNameRuns, CmfStandsForTheStemOrIsRefused) {
  struct Statement {
    std::string what;
    std::string from, to;  // the example's statement and its replacement
    std::string more;
    std::string made;      // the file "<cmf>" names for the Command files run.*
  };
  const std::vector<Statement> statements = {
      {"log file", "log file = run.log ;", "log file = <cmf>.log ;", "", "run.log"},
      {"file DETAIL", "file DETAIL = detail.har ;", "file DETAIL = <cmf>.har ;", "", "run.har"},
      {"display file", "", "", "display file = <cmf>.dis ;\nxdisplay EXPTS ;\n", "run.dis"},
  };
  // The input read through "<cmf>" holds other values than detail.har, so
  // that the weights show which file was read.
  const fs::path other = temp_dir() / "other";
  fs::create_directory(other);
  const Outcome made =
      test::run_program(MORVICK_GEN_EXE, {"data", "--out", other.string(), "--seed", "7"}, other);
  ASSERT_EQ(made.code, 0) << made.out;
  fs::rename(other / "detail.har", temp_dir() / "run.har");
  const std::vector<float> from_run_har = exports("run.har");
  ASSERT_NE(from_run_har, exports("detail.har"));
  for (const std::string name : {"run.cmf", "run.CMF", "run.txt"}) {
    for (const Statement& s : statements) {
      SCOPED_TRACE(s.what + " with -cmf " + name);
      for (const char* old : {"run.log", "run.dis", ".log", ".har", ".dis", "weights.har"})
        fs::remove(temp_dir() / old);
      const Outcome o = run_file(command_file(s.more, s.from, s.to), name);
      ASSERT_TRUE(o.exited);
      if (name == "run.txt") {
        EXPECT_EQ(o.code, 1) << o.out;
        EXPECT_TRUE(has(o, "  %% You are not allowed to use \"<cmf>\" as a replacement string in your"))
            << o.out;
        EXPECT_TRUE(has(o, "   Command file since its name does not end with \".cmf\"")) << o.out;
        EXPECT_TRUE(has(o, "   (E-<cmf> replacement not allowed here)")) << o.out;
        for (const char* nameless : {".log", ".har", ".dis"})
          EXPECT_FALSE(fs::exists(temp_dir() / nameless)) << nameless;
        continue;
      }
      EXPECT_EQ(o.code, 0) << o.out;
      EXPECT_TRUE(fs::exists(temp_dir() / s.made));
      if (s.what == "file DETAIL") {
        test::SetInformation info;
        Status st;
        const std::vector<float> written =
            array_at("weights.har", "EXPT", test::dims({static_cast<int32_t>(from_run_har.size())}),
                     info, st);
        ASSERT_FALSE(st.failed()) << st;
        expect_same(written, from_run_har);
      }
      if (s.what == "display file") {
        EXPECT_NE(test::file_text(temp_dir() / "run.dis").find("Display of (all of) 'EXPTS(DREG)'."),
                  std::string::npos);
      }
    }
  }
}

}  // namespace
}  // namespace morvick
