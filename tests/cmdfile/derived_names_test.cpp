// Names derived from the Command file: its stem and "<cmf>" in file names.
#include <string>
#include <vector>

#include "cmdfile/derived_names.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/morvick_test.h"
#include "tests/support/printed_text.h"

namespace morvick::test {
namespace {

// Passes blank-padded file names through the routines that take the stem of the Command file's
// name and put it in place of "<cmf>". KVCMRT2 and QXREPS get the name or stem as arguments, while
// KVCMRT and KVECMF read it from qxbas1().cmf_name, which a test must set first. Results are
// compared as whole fields, so blanks after the text count too. internal_error() tells a caller's
// mistake, which sets the flag, from a refused user name, which only gives a status.
class DerivedNamesTest : public MorvickTest {
 protected:
  bool internal_error() const { return qxbas1().internal_error != 0; }
};

// Text longer than width is not cut: the string grows to the length of the text. Callers that need
// an exact field width must pass text that fits.
std::string field(const std::string& text, std::size_t width = 512) {
  std::string f(width, ' ');
  f.replace(0, text.size(), text);
  return f;
}

}  // namespace

TEST_F(DerivedNamesTest, StemOfTheCommandFile) {
  const struct {
    const char* name;
    bool flag;
    const char* stem;
  } cases[] = {
      {"model.CMF", true, "model"},
      {"model.cmf", true, "model"},
      {"runs/sub dir/base.Cmf", true, "runs/sub dir/base"},
      {"x.cmf", true, "x"},
      {".cmf", false, ""},   // 4 characters: no stem
      {"model.txt", false, ""},
      {"model.cmfx", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    Status st;
    // The three outputs start with values no case expects, so a routine that leaves one of them
    // unset fails. The 'z' filling also shows that the field is blanked right to its end, even
    // where there is no stem.
    bool flag = !c.flag;
    std::string root(512, 'z');
    int32_t length = -1;
    KVCMRT2(field(c.name), flag, root, length, st);
    ASSERT_TRUE(st.blank()) << c.name;
    EXPECT_EQ(flag, c.flag) << c.name;
    EXPECT_EQ(root, field(c.stem)) << c.name;
    EXPECT_EQ(length, static_cast<int32_t>(std::string(c.stem).size())) << c.name;
  }
  // The run's own Command file.
  fassign(qxbas1().cmf_name, "/data/Sim.CMF");
  Status st;
  bool flag = false;
  std::string root(20, ' ');
  int32_t length = 0;
  KVCMRT(flag, root, length, st);
  EXPECT_TRUE(flag);
  EXPECT_EQ(root, field("/data/Sim", 20));
  // A field shorter than the stem is the caller's fault.
  std::string tiny(3, ' ');
  // The stem "model" needs 5 characters and the field has 3.
  KVCMRT2("model.cmf", flag, tiny, length, st);
  EXPECT_EQ(st, "E-CMROOT not long enough");
  EXPECT_TRUE(internal_error());
}

TEST_F(DerivedNamesTest, ReplacementOfCmf) {
  const struct {
    const char* name;
    const char* result;
  } cases[] = {
      {"out-<cmf>.sl4", "out-model.sl4"},
      {"out-<CMF>.sl4", "out-model.sl4"},
      {"<cmf>-<Cmf>.har", "model-model.har"},
      {"\"my <cmf> dir/a.har\"", "my model dir/a.har"},
      {"<cmfx>.har", "<cmfx>.har"},
      {"a<cmf", "a<cmf"},
      {"a<", "a<"},
      {"<<cmf>>", "<model>"},
      {"plain.har", "plain.har"},
      {"\"quoted.har\"", "quoted.har"},
  };
  for (const auto& c : cases) {
    Status st;
    std::string name = field(c.name);
    // The stem arrives padded to 512 characters, but only its text may go in: "out-<cmf>.sl4" has
    // to become "out-model.sl4" with no blanks before the dot.
    QXREPS("cmf", true, field("model"), name, st);
    ASSERT_TRUE(st.blank()) << c.name << " " << st;
    EXPECT_EQ(name, field(c.result)) << c.name;
  }
  EXPECT_TRUE(terminal_lines().empty());
}

TEST_F(DerivedNamesTest, RefusalWithoutAStem) {
  // Names without "<cmf>" pass whatever the Command file is called.
  Status st;
  std::string name = field("plain<x>.har");
  QXREPS("cmf", false, field(""), name, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(name, field("plain<x>.har"));

  name = field("out-<cmf>.sl4");
  QXREPS("cmf", false, field(""), name, st);
  EXPECT_EQ(st, "E-<cmf> replacement not allowed here");
  // A refused name must come back unchanged, since the caller still holds it.
  EXPECT_EQ(name, field("out-<cmf>.sl4"));
  EXPECT_EQ(nonblank(terminal_lines()),
            (std::vector<std::string>{
                "  %% You are not allowed to use \"<cmf>\" as a replacement string in your",
                "   Command file since its name does not end with \".cmf\"",
                "   (ERROR RETURN FROM ROUTINE: QXREPS)",
                "   (E-<cmf> replacement not allowed here)"}));
  EXPECT_FALSE(internal_error());

  // Through the run's Command file name.
  fassign(qxbas1().cmf_name, "model.txt");
  Status st2;
  name = field("<cmf>.log");
  KVECMF(name, st2);
  EXPECT_EQ(st2, "E-<cmf> replacement not allowed here");
  fassign(qxbas1().cmf_name, "dir/model.cmf");
  Status st3;
  // Works on the name the refused call left behind, still "<cmf>.log". The stem keeps its folder,
  // which gives "dir/model.log".
  KVECMF(name, st3);
  EXPECT_TRUE(st3.blank());
  EXPECT_EQ(name, field("dir/model.log"));
}

TEST_F(DerivedNamesTest, NamesTooLongOnceReplaced) {
  const std::string stem(300, 's');
  // The limit is the smaller of the field width and 1024. With a stem of 300, the first name grows
  // to 300+1+300+4 = 605, over 512; the second to 4*300+3+4 = 1207, which its field of 2048 would
  // hold but 1024 does not.
  const struct {
    std::string name;
    std::size_t width;
    int32_t limit;
  } cases[] = {
      // Passes the caller's field.
      {"<cmf>/<cmf>.har", 512, 512},
      // Passes 1024 characters.
      {"<cmf>/<cmf>/<cmf>/<cmf>.har", 2048, 1024},
      // Already longer than 1024 characters as given.
      {std::string(1030, 'n'), 2048, 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    clear_terminal();
    Status st;
    std::string name = field(c.name, c.width);
    const std::string given = name;
    QXREPS("cmf", true, stem, name, st);
    EXPECT_EQ(st, "E-Name too long after <cmf> replacement");
    EXPECT_EQ(name, given);
    const std::vector<std::string> out = nonblank(terminal_lines());
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], "  %% This file name is too long once \"<cmf>\" is replaced:");
    // Only the short names are expected whole on one line; the name of 1030 characters is left to
    // the printed() check below.
    if (c.name.size() < 70) {
      EXPECT_EQ(out[1], "   '" + c.name + "'");
    }
    EXPECT_TRUE(test::printed(out, "replaced:\n   '" + c.name + "'\n"));
    EXPECT_TRUE(has_line(terminal_lines(),
                         "   At most " + std::to_string(c.limit) + " characters are allowed."));
    EXPECT_FALSE(internal_error());
  }
  // Exactly at the limit is fine.
  Status st;
  // 300 characters of stem and 212 of text fill the field of 512 exactly, so the expected value
  // needs no padding.
  std::string name = field("<cmf>" + std::string(212, 'a'));
  QXREPS("cmf", true, stem, name, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(name, stem + std::string(212, 'a'));
}

}  // namespace morvick::test
