// The register of the files the run made (runenv/made_files.h), as the I/O
// layer keeps and asks it: a file the run made by name is opened again
// only while its name is still that file, so another file put in its place
// (moved there, a link to another file) is neither opened, emptied nor
// deleted; deleting and renaming follow the made file; and at the end of
// the run made_file_at tells what has become of it.
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/made_files.h"
#include "runenv/os_services.h"
#include "runenv/run_control.h"
#include "runenv/units.h"
#include "tests/runenv/file_contents.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/morvick_test.h"

namespace morvick {
namespace made_files_tests {
namespace {

namespace fs = std::filesystem;
using test::has_block;
using test::read_file;
using test::write_file;

using MadeFilesTest = test::MorvickTest;

constexpr int32_t kMadeUnit = 51;

io::OpenRequest made_request(io::OpenStatus status) {
  io::OpenRequest how;
  how.status = status;
  how.form = io::Form::unformatted;
  return how;
}

// Makes the file name with one record in it, closed and kept.
void make_file(const fs::path& name) {
  ASSERT_EQ(io::open(kMadeUnit, name.string(), made_request(io::OpenStatus::new_file)), 0);
  ASSERT_EQ(io::write_record(kMadeUnit, {io::bytes_of("made")}), 0);
  ASSERT_EQ(io::close(kMadeUnit), 0);
}

// Another file put in the place of one the run made (moved there, a link
// to another file) is neither opened nor emptied; the made file itself
// (reached through a link, or moved away and back), or a name the run
// never made, opens as before.
TEST_F(MadeFilesTest, AFileInThePlaceOfOneMadeIsNotOpenedAgain) {
  const fs::path dir = temp_dir();
  const fs::path input = dir / "indicators.har";
  const std::string input_bytes = "the input's own bytes";
  enum class Place { moved_over, link_to_input, link_to_made, made_moved_back, never_made };
  struct Case {
    const char* what;
    Place place;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"another file moved over it", Place::moved_over, true},
      {"a link to another file", Place::link_to_input, true},
      {"a link to the made file", Place::link_to_made, false},
      {"the made file moved away and back", Place::made_moved_back, false},
      {"a file the run did not make", Place::never_made, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A name of its own: a name the run made stays tied to its file.
    const fs::path made = dir / (std::string(c.what) + ".har");
    write_file(input, input_bytes);
    if (c.place == Place::never_made) {
      write_file(made, "someone else's");
    } else {
      make_file(made);
    }
    switch (c.place) {
      case Place::moved_over:
        write_file(dir / "other.har", input_bytes);
        fs::rename(dir / "other.har", made);
        break;
      case Place::link_to_input:
        fs::remove(made);
        fs::create_symlink(input.filename(), made);
        break;
      case Place::link_to_made:
        fs::rename(made, dir / "kept.har");
        fs::create_symlink("kept.har", made);
        break;
      case Place::made_moved_back:
        fs::rename(made, dir / "kept.har");
        fs::rename(dir / "kept.har", made);
        break;
      case Place::never_made:
        break;
    }
    const std::string before = read_file(made);
    for (io::OpenStatus status : {io::OpenStatus::old_file, io::OpenStatus::replace_file}) {
      const int32_t r = io::open(kMadeUnit, made.string(), made_request(status));
      EXPECT_EQ(r, c.refused ? io::kNotTheFileMade : 0);
      EXPECT_EQ(io::connected(kMadeUnit), !c.refused);
      if (r == 0) {
        ASSERT_EQ(io::close(kMadeUnit), 0);
      }
    }
    if (c.refused) {
      EXPECT_EQ(read_file(made), before);
    }
    EXPECT_EQ(read_file(input), input_bytes);
    fs::remove(made);
    fs::remove(dir / "kept.har");
  }
}

// The folder a file was made in replaced since (removed and made again,
// renamed and another put at its path, a link to another folder put
// there): the file found at the name in the folder there now is neither
// opened nor emptied, whatever it is, and where nothing stands there an
// opening that would make a file in place (replace_file) makes none; a
// file made there where none is (new_file) touches nothing found and
// becomes the name's made file.
TEST_F(MadeFilesTest, ANameWhoseFolderWasReplacedOpensNothingFoundThere) {
  const fs::path dir = temp_dir();
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> changes = {
      {"made again",
       [](const fs::path& folder) {
         fs::remove_all(folder);
         fs::create_directory(folder);
       }},
      {"renamed, another put there",
       [&](const fs::path& folder) {
         fs::rename(folder, dir / "out.old");
         fs::create_directory(folder);
       }},
      {"renamed, a link to another folder put there",
       [&](const fs::path& folder) {
         fs::rename(folder, dir / "out.old");
         fs::create_directory(dir / "elsewhere");
         fs::create_directory_symlink("elsewhere", folder);
       }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    for (const char* f : {"out", "out.old", "elsewhere"}) fs::remove_all(dir / f);
    const fs::path made = dir / "out" / "aggdata.har";
    fs::create_directory(made.parent_path());
    make_file(made);
    change(made.parent_path());
    for (const bool file_there : {false, true}) {
      SCOPED_TRACE(file_there ? "another program's file at the name" : "nothing at the name");
      if (file_there) write_file(made, "another program's");
      for (io::OpenStatus status : {io::OpenStatus::old_file, io::OpenStatus::replace_file}) {
        EXPECT_EQ(io::open(kMadeUnit, made.string(), made_request(status)), io::kNotTheFileMade);
        EXPECT_FALSE(io::connected(kMadeUnit));
      }
      if (file_there) {
        EXPECT_EQ(read_file(made), "another program's");
      } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(made)));
      }
    }
    EXPECT_EQ(io::made_file_at(made.string()), io::MadeName::folder_replaced);
    fs::remove(made);
    make_file(made);
    EXPECT_EQ(io::made_file_at(made.string()), io::MadeName::in_place);
  }
}

// A unit that deletes its file when it closes leaves alone another file
// that has taken the name meanwhile; a file the run made and then deleted
// is no longer taken for its own, and a file renamed by the run (on its
// unit or by name) is its own under its new name.
TEST_F(MadeFilesTest, DeletingAndRenamingFollowTheFileTheRunMade) {
  const fs::path dir = temp_dir();
  const fs::path name = dir / "run.exs";
  ASSERT_EQ(io::open(kMadeUnit, name.string(), made_request(io::OpenStatus::new_file)), 0);
  fs::remove(name);
  write_file(name, "another program's");
  EXPECT_EQ(io::close(kMadeUnit, io::Disposition::remove), 0);
  EXPECT_EQ(read_file(name), "another program's");

  fs::remove(name);
  make_file(name);
  ASSERT_EQ(io::open(kMadeUnit, name.string(), made_request(io::OpenStatus::old_file)), 0);
  ASSERT_EQ(io::close(kMadeUnit, io::Disposition::remove), 0);
  write_file(name, "made later by another program");
  EXPECT_EQ(io::open(kMadeUnit, name.string(), made_request(io::OpenStatus::old_file)), 0);
  ASSERT_EQ(io::close(kMadeUnit), 0);

  // Renamed on its unit (a LOG from its staging name) or by name (a
  // servant's marker from its ".part" name): another file moved over the
  // new name is not the made file; a file at the old name is no longer
  // taken for it.
  const auto expect_renamed = [&](const fs::path& from, const fs::path& to) {
    write_file(dir / "moved", "another program's");
    fs::rename(dir / "moved", to);
    EXPECT_EQ(io::open(kMadeUnit, to.string(), made_request(io::OpenStatus::old_file)),
              io::kNotTheFileMade);
    write_file(from, "a name taken by another");
    EXPECT_EQ(io::open(kMadeUnit, from.string(), made_request(io::OpenStatus::old_file)), 0);
    ASSERT_EQ(io::close(kMadeUnit), 0);
  };
  const fs::path staging = dir / "run.log.qxnew";
  const fs::path log = dir / "run.log";
  ASSERT_EQ(io::open(kMadeUnit, staging.string(), made_request(io::OpenStatus::new_file)), 0);
  ASSERT_EQ(io::rename_connected(kMadeUnit, log.string()), 0);
  ASSERT_EQ(io::close(kMadeUnit), 0);
  expect_renamed(staging, log);

  const fs::path part = dir / "finished.part";
  const fs::path marker = dir / "finished";
  make_file(part);
  std::error_code ec;
  io::rename_file(part.string(), marker.string(), ec);
  ASSERT_FALSE(ec) << ec.message();
  expect_renamed(part, marker);
}

// A file made under one spelling of its name is the made file under every
// other ("./", "sub/../", a folder that is a link to ".", a name through
// a link to the folder): a file moved over it is refused under
// each, a close that deletes under one forgets it under all, so the name
// is free for a file made later.  A link as the last component is a name of
// its own.
TEST_F(MadeFilesTest, AMadeFileIsOneNameUnderEverySpelling) {
  const fs::path dir = temp_dir();
  fs::create_directory(dir / "sub");
  fs::create_directory_symlink(".", dir / "here");
  fs::create_directory_symlink(dir, dir / "linked");
  const fs::path made = dir / "x.har";
  const std::vector<std::string> spellings = {
      (dir / "." / "x.har").string(), (dir / "sub" / ".." / "x.har").string(),
      (dir / "here" / "x.har").string(), (dir / "linked" / "x.har").string()};
  for (const std::string& other : spellings) {
    SCOPED_TRACE(other);
    fs::remove(made);
    make_file(made);
    write_file(dir / "moved.har", "another program's");
    fs::rename(dir / "moved.har", made);
    EXPECT_EQ(io::open(kMadeUnit, other, made_request(io::OpenStatus::old_file)),
              io::kNotTheFileMade);
    fs::remove(made);
    make_file(other);
    ASSERT_EQ(io::open(kMadeUnit, made.string(), made_request(io::OpenStatus::old_file)), 0);
    ASSERT_EQ(io::close(kMadeUnit, io::Disposition::remove), 0);
    write_file(made, "made later by another program");
    EXPECT_EQ(io::open(kMadeUnit, other, made_request(io::OpenStatus::old_file)), 0);
    ASSERT_EQ(io::close(kMadeUnit), 0);
  }
  // A link named "y.har" to the made file is a name the run did not make.
  fs::remove(made);
  make_file(made);
  fs::create_symlink("x.har", dir / "y.har");
  write_file(dir / "moved.har", "another program's");
  fs::rename(dir / "moved.har", made);
  EXPECT_EQ(io::open(kMadeUnit, (dir / "y.har").string(), made_request(io::OpenStatus::old_file)),
            0);
  ASSERT_EQ(io::close(kMadeUnit), 0);
}

// What is at the name of a made file at the end of a run: the file, or
// what happened to it; a name the run never made, or made and removed
// itself, is none of its own.
TEST_F(MadeFilesTest, TheNameOfAMadeFileTellsWhatHappenedToIt) {
  const fs::path dir = temp_dir();
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;
    io::MadeName expected;
  };
  const std::vector<Case> cases = {
      {"left alone", [](const fs::path&) {}, io::MadeName::in_place},
      {"removed", [](const fs::path& p) { fs::remove(p); }, io::MadeName::removed},
      {"its folder removed", [](const fs::path& p) { fs::remove_all(p.parent_path()); },
       io::MadeName::folder_removed},
      {"a link put there",
       [&](const fs::path& p) {
         fs::remove(p);
         fs::create_symlink(dir / "input", p);
       },
       io::MadeName::replaced_by_link},
      {"another file moved there",
       [&](const fs::path& p) {
         write_file(dir / "moved", "another program's");
         fs::rename(dir / "moved", p);
       },
       io::MadeName::replaced},
      {"a folder put there",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       io::MadeName::replaced_by_folder},
      {"its folder removed and made again",
       [](const fs::path& p) {
         fs::remove_all(p.parent_path());
         fs::create_directory(p.parent_path());
       },
       io::MadeName::folder_replaced},
      {"its folder replaced by a link to another",
       [&](const fs::path& p) {
         fs::rename(p.parent_path(), dir / "out.old");
         fs::create_directory(dir / "elsewhere");
         fs::create_directory_symlink("elsewhere", p.parent_path());
       },
       io::MadeName::folder_replaced},
      {"its folder moved and a link to it put at its path",
       [&](const fs::path& p) {
         fs::rename(p.parent_path(), dir / "out.old");
         fs::create_directory_symlink("out.old", p.parent_path());
       },
       io::MadeName::in_place},
  };
  write_file(dir / "input", "an input");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path made = dir / "out" / "aggdata.har";
    fs::create_directories(made.parent_path());
    make_file(made);
    c.change(made);
    EXPECT_EQ(io::made_file_at(made.string()), c.expected);
    EXPECT_EQ(read_file(dir / "input"), "an input");
    for (const char* f : {"out", "out.old", "elsewhere"}) fs::remove_all(dir / f);
  }
  EXPECT_EQ(io::made_file_at((dir / "input").string()), io::MadeName::not_made);
  make_file(dir / "gone.har");
  ASSERT_EQ(io::open(kMadeUnit, (dir / "gone.har").string(),
                     made_request(io::OpenStatus::old_file)),
            0);
  ASSERT_EQ(io::close(kMadeUnit, io::Disposition::remove), 0);
  EXPECT_EQ(io::made_file_at((dir / "gone.har").string()), io::MadeName::not_made);
}

// The opener by name gives up at once on a file put in the place of one
// the run made, and says why instead of its advice for a file in use.
TEST_F(MadeFilesTest, TheOpenerNamesAFileInThePlaceOfOneMade) {
  int32_t unit = 0;
  Status st;
  QXUNIT("begin", unit, st);
  QXUNIT("new", unit, st);
  ASSERT_EQ(unit, kMadeUnit);
  QXSEFO(false);
  const fs::path made = temp_dir() / "aggdata.har";
  for (const char* word : {"wro", "new"}) {
    SCOPED_TRACE(word);
    fs::remove(made);
    make_file(made);
    fs::remove(made);
    write_file(temp_dir() / "other", "another program's");
    fs::rename(temp_dir() / "other", made);
    clear_terminal();
    pause_count() = PauseCount{};
    bool opened = true;
    OPFLPN(unit, made.string(), word, "header", opened, st);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_EQ(pause_count().pauses, 0);
    EXPECT_EQ(read_file(made), "another program's");
    EXPECT_TRUE(has_block(terminal_lines(),
                          {" %% Tarnu error message is:",
                           " The file is no longer the one this run made: another file has been "
                           "put in its place"}))
        << terminal_text();
    EXPECT_TRUE(test::has_line(terminal_lines(), "      [IOSTAT value is 2019.]"))
        << terminal_text();
    EXPECT_EQ(terminal_text().find("in use"), std::string::npos) << terminal_text();
  }
}

}  // namespace
}  // namespace made_files_tests
}  // namespace morvick
