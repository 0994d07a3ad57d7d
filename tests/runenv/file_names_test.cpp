// File names: full paths, short names, suffixes, quotes, temporary names,
// deletion, appending text files and the comment block.
#include "runenv/file_names.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/os_services.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/suffixes.h"
#include "runenv/temporary_names.h"
#include "runenv/units.h"
#include "tests/runenv/file_contents.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/morvick_test.h"

namespace morvick {
namespace {

namespace fs = std::filesystem;
using test::has_line;
using test::MorvickTest;
using test::read_file;
using test::write_file;


// Brings each test to the same starting state: units handed out afresh, terminal echo off,
// recovery mode on. The unit numbers serve as evidence. The first unit given out is 51 and the
// next 52, so a test asks for one more unit at its end and reads from its number whether the
// routine gave back the one it took for itself.
class FileNamesTest : public MorvickTest {
 protected:
  void SetUp() override {
    MorvickTest::SetUp();
    int32_t unused = 0;
    // The integer goes in by reference because other actions of QXUNIT use it both ways; "width",
    // for one, takes the unit number in it and returns the width. For "begin" a variable must be
    // there, but its value is not looked at.
    QXUNIT("begin", unused, st_);
    // With the echo of opened files and the creation information off, a quiet call leaves the
    // terminal empty, which several tests demand. Recovery mode lets a failed open come back with
    // a blank status; GivenNameThatDoesNotOpen switches it off to see the other outcome.
    QXSEFO(false);
    QXSECI(false);
    QXSREC(true);
  }

  // Looks through the whole terminal text gathered so far, so in a test with two failing calls the
  // answer belongs to the second one only if clear_terminal stood between them.
  bool banner_written() const {
    return terminal_text().find("A fatal error has occurred") != std::string::npos;
  }

  // Hands out the next free unit, without opening anything on it. The description is a variable,
  // not a literal, because QXUNI2 also returns answers through that argument, as "tempc?" does in
  // the tests of opening.
  int32_t new_unit() {
    int32_t unit = 0;
    std::string description = "TEST  ";
    QXUNI2("new", unit, description, st_);
    return unit;
  }

  // Collects the outcome of the calls of a test. After an expected error it still holds that
  // error, so a further call that must start without one is given a local Status instead.
  Status st_;
};

// ---- QXFLPN ----------------------------------------------------------------

TEST_F(FileNamesTest, FullPathNames) {
  struct Case {
    const char* directory;
    const char* relative;
    const char* full;
  };
  // The folder gives the same result with and without its last '/'. For "./a/../b.txt" in /work
  // the "." is dropped, "a" is entered, ".." leaves it again and "b.txt" remains, so the full name
  // is /work/b.txt. Blanks at the end of either part do not count.
  const Case cases[] = {
      {"/work", "../data/x.har", "/data/x.har"},
      {"/work", "./a/../b.txt", "/work/b.txt"},
      {"/work/", "../data/x.har", "/data/x.har"},
      {"/work/", "./a/../b.txt", "/work/b.txt"},
      {"/work", "/tmp/x", "/tmp/x"},
      {"/work", "./b.txt", "/work/b.txt"},
      {"/work", "a/b.txt", "/work/a/b.txt"},
      {"/work", "x.har", "/work/x.har"},
      // An empty component is skipped; it does not make the rest absolute.
      {"/work", "a//b.txt", "/work/a/b.txt"},
      // A name that starts with '.' is an ordinary name.
      {"/work", ".profile", "/work/.profile"},
      {"/work", ".cfg/run.cmf", "/work/.cfg/run.cmf"},
      {"/work", "...", "/work/..."},
      {"/work", "a/.x/../b", "/work/a/b"},
      // "." and ".." as whole names; ".." at the root stays there.
      {"/work", ".", "/work"},
      {"/work", "..", "/"},
      {"/work/sub", "..", "/work"},
      {"/work", "../../../x", "/x"},
      {"/", "x", "/x"},
      {"/", "../x", "/x"},
      {"/work  ", "x.har   ", "/work/x.har"},
  };
  for (const Case& c : cases) {
    // A Status of its own for each pair, so that a failure in one row cannot colour the rows after
    // it.
    Status st;
    // Filled with 'z' rather than blanks: if the routine did not blank the rest of the text, the
    // leftover letters would show up in sig(full). The size must stay 512, since the result is
    // laid into the caller's text and does not resize it.
    std::string full(512, 'z');
    QXFLPN(c.directory, c.relative, full, st);
    EXPECT_TRUE(st.blank()) << c.directory << " + " << c.relative << ": " << st;
    EXPECT_EQ(sig(full), c.full) << c.directory << " + " << c.relative;
    EXPECT_EQ(full.size(), 512u);
  }
  // None of the odd but legal names above may have gone through the internal-error path, which a
  // blank status alone would not tell.
  EXPECT_EQ(qxbas1().internal_error, 0);
}

TEST_F(FileNamesTest, FullPathCutToTheCallersText) {
  std::string full(10, ' ');
  // The full name /work/a/b/c/d.txt has 17 characters and the text takes 10. The caller's text
  // being short is no error here: the name is cut and the status stays blank, so a caller has to
  // provide enough room itself.
  QXFLPN("/work", "a/b/c/d.txt", full, st_);
  EXPECT_TRUE(st_.blank());
  EXPECT_EQ(full, "/work/a/b/");
}

TEST_F(FileNamesTest, FullPathLongerThan512Fails) {
  // 597 characters of folder, one '/' and the 2 of "xy" make 600. The receiving text has 1024, so
  // it is the routine's own limit of 512 that is met and not the size of the text.
  const std::string directory = "/" + std::string(596, 'a');
  std::string full(1024, ' ');
  QXFLPN(directory, "xy", full, st_);
  EXPECT_EQ(st_, "E-Output name too long");
  EXPECT_TRUE(has_line(terminal_lines(),
                       " Length 600 of output name is larger than the allowed maximum of 512."))
      << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: QXFLPN)"))
      << terminal_text();
  // 512 characters exactly is allowed.
  Status st;
  // 509 characters of folder, one '/' and 2 more make 512, the longest name that passes. KRSLL
  // then finds the last nonblank character at 512 of the 1024.
  QXFLPN("/" + std::string(508, 'a'), "xy", full, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(KRSLL(full), 512);
}

// same_file takes full names only where they fit; longer ones are
// compared as texts and on disk, and nothing reaches the terminal.
TEST_F(FileNamesTest, SameFileOfNamesTooLongForAFullName) {
  // The names below are relative, so the test's own temporary folder is made the current one while
  // this object lives.
  test::InTempDir here(temp_dir());
  // "f" is made and "g" is not. That is what separates the last two cases: the two spellings of
  // "f" can be found to be one file on disk, while those of "g" have nothing there to prove them
  // the same.
  std::ofstream("f") << "x";
  // With the folder in front, each of these is over 512 characters.
  const std::string long_name(505, 'n');
  // 250 times "./" gives 500 characters, yet each component is short, so the system can still open
  // dots + "f". The name long_name is one component of 505 characters, more than a usual Linux
  // file system allows, so it can be judged as text but not found on disk.
  std::string dots;
  while (dots.size() < 500) dots += "./";
  struct Case {
    std::string a, b;
    bool same;
  };
  // The second pair differs in its last character alone. Cutting folder and name to 512 characters
  // would drop just that character and make the two look equal.
  const std::vector<Case> cases = {
      {long_name, long_name, true},
      {long_name, std::string(504, 'n') + "m", false},
      {dots + "f", "f", true},
      {dots + "g", "g", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a.substr(c.a.size() - 4) + " ~ " + c.b.substr(c.b.size() - 1));
    EXPECT_EQ(same_file(c.a, c.b), c.same);
    // Asked both ways round, because the long name may come as either argument and the answer must
    // not depend on it.
    EXPECT_EQ(same_file(c.b, c.a), c.same);
  }
  // A too long name makes QXFLPN write a report, as the test before shows; same_file has to reach
  // its answer without causing one.
  EXPECT_TRUE(terminal_lines().empty()) << terminal_text();
}

TEST_F(FileNamesTest, ParentOfAFolderWithoutSeparatorIsAnInternalError) {
  std::string full(512, ' ');
  // "work" holds no '/', so there is no parent for ".." to go back to. The folder is expected to
  // be a full name by this point, which is why this is reported as an internal error, with both
  // parts quoted, and not as a wrong name.
  QXFLFN("work", "../x", full, st_);
  EXPECT_EQ(st_, "E-Expect / in DirectoryName here");
  EXPECT_TRUE(banner_written());
  EXPECT_TRUE(has_line(terminal_lines(), "  Making full path name. Illegal combination:"))
      << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), "  DirectoryName=\"work\",")) << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), "  RelativeName=\"../x\"")) << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: QXFLFN)"))
      << terminal_text();
}

// ---- Short names, suffixes ---------------------------------------------------

TEST_F(FileNamesTest, ShortNames) {
  // A name that ends in '/' has an empty last component and gives a blank short name, as the empty
  // name does; neither is an error.
  const std::pair<const char*, const char*> cases[] = {
      {"/a/b/c.txt", "c.txt"}, {"c.txt", "c.txt"}, {"a/", ""}, {"/x   ", "x"}, {"", ""}};
  for (const auto& [name, expected] : cases) {
    std::string short_name(512, 'z');
    QXSHFN(name, short_name, st_);
    // Compares all 512 characters, so a 'z' left behind the short name fails the test.
    EXPECT_EQ(fixed(expected, 512), short_name) << name;
  }
  EXPECT_TRUE(st_.blank());
}

TEST_F(FileNamesTest, ChangingTheSuffix) {
  struct Case {
    std::string name;
    const char* suffix;
    const char* result;
  };
  // The new suffix replaces everything from the last '.' of the last component, so x.tar.gz
  // becomes x.tar.log. Without such a '.' it is added after the last nonblank character: "run"
  // padded to 512 still gives run.log. Blanks at the end of the suffix itself are dropped.
  const Case cases[] = {
      {"run.cmf", ".log", "run.log"},
      {fixed("run", 512), ".log", "run.log"},
      {"x.tar.gz", ".log", "x.tar.log"},
      // Only a '.' of the last component starts the suffix.
      {"./run", ".log", "./run.log"},
      {"a.b/run", ".log", "a.b/run.log"},
      {"/work/a.b/run.cmf", ".log", "/work/a.b/run.log"},
      {"run.cmf", ".sl4    ", "run.sl4"},
  };
  for (const Case& c : cases) {
    std::string out(512, ' ');
    QXCFE(c.name, c.suffix, out, st_);
    EXPECT_EQ(sig(out), c.result) << c.name;
  }
  EXPECT_TRUE(st_.blank());

  // run.log needs 7 characters and the text has 6. Unlike QXFLPN, which cuts the name, this
  // routine stops with an internal error, so the name of a different file is not handed back.
  std::string small(6, ' ');
  QXCFE("run.cmf", ".log", small, st_);
  EXPECT_EQ(st_, "E-NEWFN not long enough");
  EXPECT_TRUE(banner_written());
}

TEST_F(FileNamesTest, SuffixTable) {
  // Many suffixes cannot be worked out from their codeword ("for" gives .cpp, "tormak_print" gives
  // .pi5), so the pairs are spelled out. A changed suffix would change the names under which files
  // are made and looked for.
  const std::pair<const char*, const char*> rows[] = {
      {"sln", ".sl4"}, {"eq", ".eq4"},  {"env", ".en4"}, {"lu", ".lu4"},  {"rhs", ".rh4"},
      {"lhs", ".lh4"}, {"sbt", ".sbt"}, {"stp", ".st4"}, {"smd", ".d4t"}, {"tormak_print", ".pi5"},
      {"for", ".cpp"}, {"cdc", ".krc"}, {"cds", ".kr7"}, {"csw", ".kr8"}, {"cmw", ".krm"},
      {"axs", ".axs"}, {"axt", ".axt"}, {"zxs", ".zxs"}, {"zxt", ".zxt"}, {"exs", ".exs"},
      {"log", ".log"}, {"wep", ".wep"}, {"inf", ".inf"}, {"rec", ".krr"}, {"inr", ".kr0"},
      {"tbl", ".krt"}, {"elt", ".kre"}, {"cve", ".kr5"}, {"cnw", ".kr3"}, {"bcv", ".bcv"},
      {"cwk", ".cwk"}, {"swk", ".swk"}, {"pwk", ".pwk"}, {"ewk", ".ewk"}, {"uwk", ".uwk"},
      {"dwk", ".dwk"}, {"iwk", ".iwk"}, {"xac", ".xac"}, {"ud3", ".ud3"}, {"ud4", ".ud4"},
      {"ud5", ".ud5"}, {"ud6", ".ud6"}, {"ud7", ".ud7"}, {"ud8", ".ud8"}, {"ud9", ".ud9"},
      {"inx", ".inx"},
  };
  // Guards this list, not the routine: a row lost while editing would otherwise go unnoticed.
  ASSERT_EQ(std::size(rows), 46u);
  for (const auto& [codeword, suffix] : rows) {
    std::string out(20, 'z');
    int32_t length = 0;
    QXSUF(codeword, out, length, st_);
    EXPECT_EQ(sig(out), suffix) << codeword;
    // The length includes the '.', so ".sl4" counts 4.
    EXPECT_EQ(length, 4) << codeword;
  }
  EXPECT_TRUE(st_.blank());

  // The codeword is blank padded: "eq " is "eq"; no case folding.
  std::string out(4, ' ');
  int32_t length = 0;
  QXSUF("eq ", out, length, st_);
  EXPECT_EQ(out, ".eq4");
  // "sl" is the start of "sln" and "SLN" is the same word in capitals; both are refused, so the
  // match is on the whole codeword as written. Each word gets a fresh Status, since each is
  // expected to fail.
  for (const char* unknown : {"SLN", "sl", "xyz", ""}) {
    Status st;
    QXSUF(unknown, out, length, st);
    EXPECT_EQ(st, "E-Unknown codeword") << unknown;
  }
}

TEST_F(FileNamesTest, NameLengths) {
  // Blanks at the end are not counted, but an all-blank name counts as 1 and an empty one as 0.
  // The sequential opener makes the same distinction: it tries to open a blank name and returns at
  // once for an empty one.
  EXPECT_EQ(NLFNAM("run.cmf   ", st_), 7);
  EXPECT_EQ(NLFNAM("    ", st_), 1);
  EXPECT_EQ(NLFNAM("", st_), 0);
}

// ---- Quotes --------------------------------------------------------------------

TEST_F(FileNamesTest, RemovingQuotes) {
  // The quotes go only when the first quote after the opening one is also the last nonblank
  // character and something stands between the two. For "ab"c" that first quote is followed by c,
  // so the name stays as it is.
  const std::pair<std::string, std::string> cases[] = {
      {"\"my file.har\"", "my file.har"},
      {"\"my file.har\"    ", "my file.har"},
      {"\"a\"", "a"},
      {"\"\"", "\"\""},        // declared length 2
      {"\"\"  ", "\"\"  "},    // closing quote at position 2
      {"\"ab\"c", "\"ab\"c"},  // something after the closing quote
      {"\"ab\"c\"", "\"ab\"c\""},
      {"\"open", "\"open"},
      {"plain", "plain"},
  };
  for (const auto& [in, expected] : cases) {
    std::string name = in;
    QXOMQ(name, st_);
    // The name is changed in place and keeps its length: "a" with its quotes, 3 characters,
    // becomes a and two blanks.
    EXPECT_EQ(name, fixed(expected, in.size())) << in;
  }
  EXPECT_TRUE(st_.blank());
  // A name of 1025 characters is refused before it matters that it has no quotes to remove.
  std::string long_name(1025, 'a');
  QXOMQ(long_name, st_);
  EXPECT_EQ(st_, "E-NEWSTR not long enough");
  EXPECT_TRUE(banner_written());
}

TEST_F(FileNamesTest, RemovingQuotesAndSuffix) {
  // Quotes go first and the suffix after them, so "my model.Cmf" in quotes ends as my model. The
  // suffix matches in capitals or small letters. A name that is nothing but the suffix is left
  // alone; taking it off would leave no name.
  const std::pair<std::string, std::string> cases[] = {
      {"MODEL.CMF", "MODEL"},           {"model.cmf   ", "model"},
      {"\"my model.Cmf\"", "my model"}, {".cmf", ".cmf"},  // not longer than the suffix
      {"model.har", "model.har"},
  };
  for (const auto& [in, expected] : cases) {
    std::string name = in;
    QXOMSF(name, ".cmf", st_);
    EXPECT_EQ(sig(name), expected) << in;
    EXPECT_EQ(name.size(), in.size());
  }
  EXPECT_TRUE(st_.blank());
  std::string long_name(1025, 'a');
  QXOMSF(long_name, ".cmf", st_);
  EXPECT_EQ(st_, "E-STR2 too short");
}

TEST_F(FileNamesTest, AddingQuotes) {
  struct Case {
    const char* name;
    const char* always;      // QXADQN
    const char* when_blank;  // QXADQN1
  };
  // QXADQN adds quotes unless the name already has them. QXADQN1 looks only for a blank inside the
  // name, so a quoted name with a blank gets a second pair, and a quoted one without a blank is
  // left as it is. The blanks after my file.har are dropped before the closing quote is set.
  const Case cases[] = {
      {"run.cmf", "\"run.cmf\"", "run.cmf"},
      {"my file.har  ", "\"my file.har\"", "\"my file.har\""},
      {"\"quoted\"", "\"quoted\"", "\"quoted\""},
      {"\"in quotes\"", "\"in quotes\"", "\"\"in quotes\"\""},
  };
  for (const Case& c : cases) {
    std::string a(40, ' ');
    std::string b(40, ' ');
    QXADQN(c.name, a, st_);
    QXADQN1(c.name, b, st_);
    EXPECT_EQ(sig(a), c.always) << c.name;
    EXPECT_EQ(sig(b), c.when_blank) << c.name;
  }
  EXPECT_TRUE(st_.blank());
  // run.cmf needs 9 characters with its quotes and "a b c d e" needs 11, so neither fits in 8. The
  // result is refused and not cut, since a cut would lose the closing quote.
  std::string small(8, ' ');
  QXADQN("run.cmf", small, st_);
  EXPECT_EQ(st_, "E-OutputString too short");
  Status st;
  QXADQN1("a b c d e", small, st);
  EXPECT_EQ(st, "E-OutputString too short");
}

// ---- Temporary names, existence, deletion ----------------------------------------

TEST_F(FileNamesTest, TemporaryNames) {
  test::InTempDir here(temp_dir());
  // The numbers 1 and 2 are taken on disk, so the search must go on to 3.
  write_file("qxxx1.tmp", "");
  write_file("qxxx2.tmp", "");
  std::string name(512, ' ');
  QXTMPN(".tmp", name, st_);
  EXPECT_EQ(sig(name), "qxxx3.tmp");

  // The name to avoid is compared ignoring case at the same declared length.
  QXTMN2(".tmp", fixed("QXXX3.TMP", 512), name, st_);
  EXPECT_EQ(sig(name), "qxxx4.tmp");
  // Here the name to avoid has a length of 9 against the 512 of the result, so the two do not
  // count as equal and qxxx3.tmp is chosen again. It also shows that choosing a name does not make
  // the file: the calls before left 3 free.
  QXTMN2(".tmp", "qxxx3.tmp", name, st_);
  EXPECT_EQ(sig(name), "qxxx3.tmp");
  EXPECT_TRUE(st_.blank());

  // One digit keeps one more 'x', so that the names have the same length: 3 gives qxxx3.tmp and 10
  // gives qxx10.tmp. The two checks after the loop make sure that names of both shapes exist
  // before the search is tried against them.
  for (int k = 3; k <= 99; ++k)
    write_file("qxx" + std::string(k < 10 ? "x" : "") + std::to_string(k) + ".tmp", "");
  ASSERT_TRUE(fs::exists("qxx99.tmp"));
  ASSERT_TRUE(fs::exists("qxx10.tmp"));
  QXTMPN(".tmp", name, st_);
  // With 1 to 99 all taken the search ends in a name without a number, and the status stays blank;
  // the caller is not told that the numbers ran out.
  EXPECT_EQ(sig(name), "qxxxx.tmp");
  EXPECT_TRUE(st_.blank());
}

TEST_F(FileNamesTest, FileExistence) {
  const fs::path file = temp_dir() / "a file.txt";
  write_file(file, "x");
  bool exists = false;
  // The blank inside "a file.txt" belongs to the name, while those that pad it to 512 do not.
  QXFLEXST(fixed(file.string(), 512), exists, st_);
  EXPECT_TRUE(exists);
  // The variable is still true from the call before, so false here must have been set by this
  // call.
  QXFLEXST(temp_dir().string(), exists, st_);
  EXPECT_FALSE(exists);  // a folder is not a file
  QXFLEXST((temp_dir() / "none").string(), exists, st_);
  EXPECT_FALSE(exists);
  EXPECT_TRUE(st_.blank());
}

TEST_F(FileNamesTest, DeletingAFile) {
  const fs::path file = temp_dir() / "gone.txt";
  write_file(file, "x");
  // The true asks for a report if the file cannot be deleted; AFileThatCannotBeDeleted shows both
  // settings.
  QXD1FL(fixed(file.string(), 512), true, st_);
  EXPECT_TRUE(st_.blank());
  EXPECT_FALSE(fs::exists(file));
  // The first attempt worked: one pause of 12 ms to let it settle.
  EXPECT_EQ(pause_count().pauses, 1);
  EXPECT_EQ(pause_count().milliseconds, 12);
  EXPECT_TRUE(terminal_lines().empty());

  // A folder is never deleted.
  const fs::path folder = temp_dir() / "folder";
  // An empty folder is what the C library's remove() would delete without complaint, so the folder
  // survives only if its kind is looked at first. Meeting one is not an error.
  fs::create_directory(folder);
  QXTD1FL(folder.string(), "opsys", st_);
  EXPECT_TRUE(fs::exists(folder));
  EXPECT_TRUE(st_.blank());
}

TEST_F(FileNamesTest, DeletingALinkLeavesItsTarget) {
  const fs::path target = temp_dir() / "target.txt";
  const fs::path link = temp_dir() / "link.txt";
  write_file(target, "x");
  fs::create_symlink(target, link);
  QXTD1FL(link.string(), "opsys", st_);
  // Asks about the link itself. Following it would give the same answer if the target had been
  // deleted and the link left behind, which is the very mistake looked for.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_TRUE(fs::exists(target));
}

TEST_F(FileNamesTest, AFileThatCannotBeDeleted) {
  // The kernel's own files cannot be removed, not even by root.
  const std::string name = "/proc/version";
  bool exists = false;
  QXFLEXST(name, exists, st_);
  ASSERT_TRUE(exists);

  // With false the caller does not want to hear of a failure: the status stays blank and the
  // closing message is missing, though all the attempts are made.
  QXD1FL(name, false, st_);
  EXPECT_TRUE(st_.blank()) << st_;
  // Six attempts: 12 ms after each, 28 ms more between them.
  // The three record-layer attempts each try their close 4 times.
  EXPECT_EQ(pause_count().milliseconds, 6 * 12 + 5 * 28 + 3 * 3 * 15) << terminal_text();
  EXPECT_FALSE(has_line(terminal_lines(), "  Unable to delete file \"/proc/version\""));

  clear_terminal();
  // The same failure, now with a report: the message names the file and the status carries the
  // error.
  QXD1FL(name, true, st_);
  EXPECT_EQ(st_, "E-Unable to delete file");
  EXPECT_TRUE(has_line(terminal_lines(), "  Unable to delete file \"/proc/version\""))
      << terminal_text();
}

TEST_F(FileNamesTest, DeletionMethodWords) {
  // The file x is not made here, because the word for the method is refused whatever the file is.
  // "opsys" and "iolayer", used in the neighbouring tests, are accepted words.
  QXTD1FL("x", "shell", st_);
  EXPECT_EQ(st_, "E-Unexpected MethodToUse shell");
  EXPECT_TRUE(banner_written());
}

TEST_F(FileNamesTest, DeletingThroughTheRecordLayerRestoresTheEcho) {
  const fs::path file = temp_dir() / "by layer.txt";
  write_file(file, "a line\n");
  // Switched on against SetUp, because a routine that left the echo off would go unnoticed if it
  // had been off before.
  QXSEFO(true);
  QXTD1FL(fixed(file.string(), 512), "iolayer", st_);
  EXPECT_TRUE(st_.blank()) << st_;
  EXPECT_FALSE(fs::exists(file));
  bool echo = false;
  QXEFO(echo, st_);
  EXPECT_TRUE(echo);
  // The echo was off while the file was opened; the unit was given back.
  EXPECT_TRUE(terminal_lines().empty()) << terminal_text();
  // The deletion needs a unit for its own open. Getting 51, the first number, shows that it was
  // returned.
  EXPECT_EQ(new_unit(), 51);
}

// ---- Text files ----------------------------------------------------------------

TEST_F(FileNamesTest, AppendingATextFile) {
  const fs::path source = temp_dir() / "source.txt";
  const fs::path target = temp_dir() / "target.txt";
  // Four lines with one peculiarity each: a carriage return, blanks at the end, nothing at all,
  // and 300 characters. They come out as first, second, a line of one blank, and the first 256
  // characters.
  write_file(source, "first\r\nsecond   \n\n" + std::string(300, 'x') + "\n");
  const int32_t unit = new_unit();
  io::OpenRequest how;
  how.status = io::OpenStatus::new_file;
  ASSERT_EQ(io::open(unit, target.string(), how), 0);
  ASSERT_EQ(io::write_line(unit, "before"), 0);
  QXAPTF(unit, fixed(source.string(), 512), st_);
  EXPECT_TRUE(st_.blank()) << st_;
  ASSERT_EQ(io::close(unit), 0);
  EXPECT_EQ(read_file(target), "before\nfirst\nsecond\n \n" + std::string(256, 'x') + "\n");
  // The source's unit was given back.
  EXPECT_EQ(new_unit(), 52);
}

TEST_F(FileNamesTest, AppendingAFileThatCannotBeOpened) {
  const int32_t unit = new_unit();
  QXAPTF(unit, (temp_dir() / "none.txt").string(), st_);
  EXPECT_EQ(st_, "E-Unable to open old text file");
  EXPECT_TRUE(has_line(terminal_lines(), "   It seems that the file does not exist."))
      << terminal_text();
  // The failed open has to return the source's unit too; otherwise each missing file would use up
  // one unit and this would be 53.
  EXPECT_EQ(new_unit(), 52);
}

TEST_F(FileNamesTest, CommentBlockOfTextFiles) {
  const fs::path target = temp_dir() / "data.txt";
  const int32_t unit = new_unit();
  io::OpenRequest how;
  how.status = io::OpenStatus::new_file;
  ASSERT_EQ(io::open(unit, target.string(), how), 0);
  TXTBGF("top", unit, st_);
  EXPECT_TRUE(st_.blank());
  ASSERT_EQ(io::close(unit), 0);
  // Compared whole because order and blanks matter here: the empty-looking lines hold one blank,
  // and the two lines starting with '$' come after the comment lines.
  EXPECT_EQ(read_file(target),
            "*\n"
            "* In what follows, any part of a line beginning with !\n"
            "* is treated as a comment.\n"
            "* [This is the QUORLAX comment style.]\n"
            "*\n"
            " \n"
            "$offeolcom\n"
            "$eolcom !\n"
            " \n");
  // The target is closed by now, yet the error is about the word, so ACTION is judged before
  // anything is written.
  TXTBGF("bottom", unit, st_);
  EXPECT_EQ(st_, "E-Unexpected ACTION");
  EXPECT_TRUE(banner_written());
}

// ---- Naming and opening --------------------------------------------------------

TEST_F(FileNamesTest, GivenNameMadeToEndWithTheSuffix) {
  test::InTempDir here(temp_dir());
  // results.SL4 already ends in the suffix if case is ignored, so it is kept as typed and does not
  // become results.SL4.sl4. The plain name gets the suffix in the small letters given.
  const std::pair<const char*, const char*> cases[] = {{"results.SL4", "results.SL4"},
                                                       {"results", "results.sl4"}};
  for (const auto& [given, opened_name] : cases) {
    const int32_t unit = new_unit();
    std::string full(512, ' ');
    bool opened = false;
    OPFLPS(unit, "new", "unformatted", given, ".sl4", full, opened, st_);
    EXPECT_TRUE(st_.blank()) << st_;
    EXPECT_TRUE(opened);
    EXPECT_EQ(sig(full), opened_name);
    CLSEQ(unit, "keep", st_);
    EXPECT_TRUE(fs::exists(opened_name));
  }
}

TEST_F(FileNamesTest, GivenNameThatDoesNotOpen) {
  const int32_t unit = new_unit();
  std::string full(512, ' ');
  // Starts as true so that the false expected below must come from the opener.
  bool opened = true;
  const std::string missing = (temp_dir() / "missing").string();
  OPFLPS(unit, "old", "formatted", missing, ".txt", full, opened, st_);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(st_.blank());  // recovery mode: the caller decides
  // Even when the open fails the caller gets the name that was tried, suffix included, and can
  // show it or ask again.
  EXPECT_EQ(sig(full), missing + ".txt");

  // The same in batch mode is an error; an essential file always is.
  QXSREC(false);
  OPFLPS(unit, "old", "formatted", missing, ".txt", full, opened, st_);
  EXPECT_EQ(st_, "E-Unexpected input in non-recovery mode");
  Status st;
  int32_t width_used = 0;
  int32_t length = 0;
  // The true before "opened" marks the file as essential. The true after the unit says that a name
  // is given; the two false values say that neither a suffix nor a default name is, so the empty
  // texts after them are not used.
  OPSFL(unit, true, missing, "old", "formatted", false, "", false, "", 0, width_used, full, length,
        true, opened, st);
  EXPECT_EQ(st, "E-Unable to open an essential file");
}

TEST_F(FileNamesTest, GivenNameTooLongForTheSuffix) {
  const int32_t unit = new_unit();
  // results and .sl4 make 11 characters and the text for the full name takes 10.
  std::string full(10, ' ');
  bool opened = false;
  OPFLPS(unit, "new", "formatted", "results", ".sl4", full, opened, st_);
  EXPECT_EQ(st_, "E-NAME plus SUFFIX too long");
  EXPECT_TRUE(banner_written());
  Status st;
  int32_t width_used = 0;
  int32_t length = 0;
  // No suffix this time, but results.txt alone has 11 characters. The message differs from the one
  // before, so the two causes can be told apart.
  OPSFL(unit, true, "results.txt", "new", "formatted", false, "", false, "", 0, width_used, full,
        length, false, opened, st);
  EXPECT_EQ(st, "E-NAME too long");
  Status blank_suffix;
  // results has 7 characters and would fit; the error is that a suffix is announced and then left
  // empty.
  OPSFL(unit, true, "results", "new", "formatted", true, "", false, "", 0, width_used, full, length,
        false, opened, blank_suffix);
  EXPECT_EQ(blank_suffix, "E-Invalid SUFFIX");
}

TEST_F(FileNamesTest, DefaultAndSuffixTooLongIsAnInternalError) {
  const int32_t unit = new_unit();
  std::string full(10, ' ');
  bool opened = false;
  int32_t width_used = 0;
  int32_t length = 0;
  // No name is given, so the default takes its place: results and .sl4 again make 11 characters
  // for a text of 10, and this time the message speaks of the default.
  OPSFL(unit, false, "", "new", "formatted", true, ".sl4", true, "results", 0, width_used, full,
        length, false, opened, st_);
  EXPECT_EQ(st_, "E-DEFNM plus SUFFIX too long");
  EXPECT_TRUE(banner_written());
}

}  // namespace
}  // namespace morvick
