// Two runs and one folder: the names a run holds for its outputs, which a
// second run may not take.
//
// A second run is played in this process by setting the first run's holds
// aside (moved out of the context, their descriptors still open) and
// holding again from a fresh record: each record has descriptors of its own,
// so the two meet as two processes do.
#include "runenv/file_holds.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "runenv/file_roles.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/morvick_test.h"

namespace morvick {
namespace file_holds_tests {
namespace {

namespace fs = std::filesystem;
using test::has_block;

class FileHoldsTest : public test::MorvickTest {
 protected:
  // The holds of the run so far, set aside as another run's: the context
  // starts a fresh record, as a second process would.
  FileHolds other_run() { return std::exchange(file_holds(), FileHolds{}); }
};

// A name the first run holds is refused to the second however the second
// spells its folder; other names, and the same name in another folder, are
// free.  Once the first run's holds end, the name is free again.
TEST_F(FileHoldsTest, ANameAnotherRunHoldsIsRefusedUntilThatRunEnds) {
  const fs::path dir = temp_dir();
  fs::create_directories(dir / "sub");
  fs::create_directories(dir / "elsewhere");
  fs::create_directory_symlink(dir / "sub", dir / "link");
  const fs::path held = dir / "sub" / "aggdata.har";
  ASSERT_EQ(hold_file_name(held.string()), NameHold::held);
  ASSERT_EQ(hold_file_name(held.string() + "   "), NameHold::held);  // a padded text: the same
  FileHolds first = other_run();

  struct Case {
    fs::path name;
    NameHold expected;
  };
  const std::vector<Case> cases = {
      {held, NameHold::other_run},
      {dir / "link" / "aggdata.har", NameHold::other_run},
      {dir / "sub" / "." / "aggdata.har", NameHold::other_run},
      {dir / "elsewhere" / ".." / "sub" / "aggdata.har", NameHold::other_run},
      {dir / "sub" / "weights.har", NameHold::held},
      {dir / "sub" / "Aggdata.har", NameHold::held},
      {dir / "elsewhere" / "aggdata.har", NameHold::held},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.string());
    EXPECT_EQ(hold_file_name(c.name.string()), c.expected);
  }
  // The refused name is not the second run's: asked again, still refused.
  EXPECT_EQ(hold_file_name(held.string()), NameHold::other_run);
  // The first run's own holds stay its own, however many names it holds.
  EXPECT_EQ(first.folders.size(), 1u);

  first = FileHolds{};  // the first run ends
  EXPECT_EQ(hold_file_name(held.string()), NameHold::held);
  // And now the second run holds it against a third.
  FileHolds second = other_run();
  EXPECT_EQ(hold_file_name((dir / "link" / "aggdata.har").string()), NameHold::other_run);
}

// One run never meets its own holds, and keeps one descriptor per folder
// however the folder is named.
TEST_F(FileHoldsTest, ARunHoldsManyNamesOfOneFolderThroughOneDescriptor) {
  const fs::path dir = temp_dir();
  fs::create_directory_symlink(dir, dir.string() + "-link");
  for (const char* name : {"run.log", "run.exs", "run.rdt", "aggdata.har"}) {
    EXPECT_EQ(hold_file_name((dir / name).string()), NameHold::held) << name;
    EXPECT_EQ(hold_file_name(dir.string() + "-link/" + name), NameHold::held) << name;
  }
  EXPECT_EQ(file_holds().folders.size(), 1u);
  fs::remove(dir.string() + "-link");
}

// A name whose folder does not exist yet cannot be held; it is held once
// the folder is there.
TEST_F(FileHoldsTest, ANameInAFolderNotYetMadeIsHeldOnceTheFolderExists) {
  const fs::path name = temp_dir() / "later" / "out.har";
  EXPECT_EQ(hold_file_name(name.string()), NameHold::held);
  fs::create_directories(temp_dir() / "later");
  EXPECT_EQ(hold_file_name(name.string()), NameHold::held);
  FileHolds first = other_run();
  EXPECT_EQ(hold_file_name(name.string()), NameHold::other_run);
}

// The check of an output's role holds the name too: a name another run
// holds ends the run with its own status and a report naming the role and
// the file, and is not noted; a name typed at a prompt is refused in the
// same words and leaves the status alone.  An input is never held.
TEST_F(FileHoldsTest, AnOutputAnotherRunHoldsIsRefusedByTheRoleCheck) {
  test::InTempDir here(temp_dir());
  const fs::path log = "run.log";
  ASSERT_EQ(hold_file_name(log.string()), NameHold::held);
  FileHolds first = other_run();

  const std::vector<std::string> report = {
      "  %% The LOG file 'run.log'",
      "   is in use by another run of this program, or another program.",
      "  Two runs may not write or delete one file at once:",
      "   rerun when that run has ended, or give this run other names."};
  Status st;
  EXPECT_FALSE(
      run_file_is_free("LOG file", log.string(), FileUse::output, FileGroup::log, "KVOPCF", st));
  EXPECT_EQ(st, "E-File in use by another run");
  EXPECT_TRUE(has_block(terminal_lines(), report)) << terminal_text();
  EXPECT_TRUE(run_file_roles().files.empty());

  clear_terminal();
  Status typed;
  EXPECT_FALSE(
      typed_file_is_free(log.string(), "LOG file", FileUse::output, FileGroup::log, typed));
  EXPECT_TRUE(typed.blank());
  EXPECT_TRUE(has_block(terminal_lines(), report)) << terminal_text();

  // Read, not written: the other run's hold is no matter.
  EXPECT_TRUE(run_file_is_free("Command file", log.string(), FileUse::input,
                               FileGroup::command_file, "KVRCMF", st));
}

// A read lock on the folder taken by another program (here a process
// that locks the whole folder as a backup tool might) refuses the names of
// that folder as another run's holds do, and the report says that it may
// be another program.
TEST_F(FileHoldsTest, AFolderAnotherProgramLocksIsRefusedNamingEitherKind) {
  test::InTempDir here(temp_dir());
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    ::close(ready[0]);
    ::close(done[1]);
    const int folder = ::open(".", O_RDONLY | O_DIRECTORY);
    struct flock whole {};
    whole.l_type = F_RDLCK;
    whole.l_whence = SEEK_SET;
    const bool locked = folder >= 0 && ::fcntl(folder, F_SETLK, &whole) == 0;
    const char said = locked ? 'y' : 'n';
    (void)!::write(ready[1], &said, 1);
    char c = 0;
    while (::read(done[0], &c, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(done[0]);
  char said = 'n';
  ASSERT_EQ(::read(ready[0], &said, 1), 1);
  EXPECT_EQ(said, 'y');

  Status st;
  EXPECT_FALSE(run_file_is_free("Display file", "run.dis", FileUse::output, FileGroup::display,
                                "KVONDF", st));
  EXPECT_EQ(st, "E-File in use by another run");
  EXPECT_TRUE(has_block(terminal_lines(),
                        {"  %% The Display file 'run.dis'",
                         "   is in use by another run of this program, or another program."}))
      << terminal_text();

  ::close(done[1]);
  ::close(ready[0]);
  ASSERT_EQ(::waitpid(other, nullptr, 0), other);
  // Once the other program has let go, the name is this run's.
  file_holds() = FileHolds{};
  EXPECT_EQ(hold_file_name("run.dis"), NameHold::held);
}

}  // namespace
}  // namespace file_holds_tests
}  // namespace morvick
