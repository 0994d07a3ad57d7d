// What stands at a name and what an opener may do there
// (runenv/name_standing.h): each thing that can stand at a name, put there
// for real, is looked at, and each way of making a file gets its decision
// and reason.
#include "runenv/name_standing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "runenv/file_holds.h"
#include "runenv/file_io.h"
#include "runenv/made_files.h"
#include "runenv/os_services.h"
#include "tests/runenv/file_contents.h"
#include "tests/support/bound_socket.h"
#include "tests/support/morvick_test.h"

namespace morvick {
namespace name_standing_tests {
namespace {

namespace fs = std::filesystem;
using io::AtName;
using io::Decision;
using io::Making;
using io::Refusal;
using io::Verdict;
using test::write_file;

using NameStandingTest = test::MorvickTest;

constexpr int32_t kUnit = 51;

// Makes the file name as the run makes its files, closed and kept.
void make_file(const fs::path& name) {
  io::OpenRequest how;
  how.status = io::OpenStatus::new_file;
  ASSERT_EQ(io::open(kUnit, name.string(), how), 0);
  ASSERT_EQ(io::write_line(kUnit, "made"), 0);
  ASSERT_EQ(io::close(kUnit), 0);
}

constexpr Decision kOpen{Verdict::open, Refusal::none};
constexpr Decision kReplace{Verdict::delete_then_make, Refusal::none};
constexpr Decision refused(Refusal why) { return {Verdict::refuse, why}; }
constexpr Decision kTaken = refused(Refusal::taken);
constexpr Decision kNotMade = refused(Refusal::not_the_file_made);

// One thing put at the name, what the look must tell, and the decision of
// each way: where nothing is, replace own, replace a file, empty in place,
// open what is there.
struct Case {
  const char* what;
  std::function<void(const fs::path& folder, const fs::path& name)> put;
  AtName at;
  std::vector<Decision> by_way;
  io::Holding holding = io::Holding::look_only;
  io::Special special = io::Special::none;
};

std::vector<Case> cases(std::vector<FileHolds>& other_runs) {
  const auto link = [](const char* to) {
    return [to](const fs::path&, const fs::path& name) { fs::create_symlink(to, name); };
  };
  return {
      {"nothing", [](const fs::path&, const fs::path&) {}, AtName::nothing,
       {kOpen, kOpen, kOpen, kOpen, refused(Refusal::nothing_there)}},
      {"the file this run made", [](const fs::path&, const fs::path& name) { make_file(name); },
       AtName::made_file, {kTaken, kReplace, kReplace, kOpen, kOpen}},
      {"a file this run did not make",
       [](const fs::path&, const fs::path& name) { write_file(name, "another's"); },
       AtName::other_file, {kTaken, kTaken, kReplace, kOpen, kOpen}},
      {"a link to a file",
       [](const fs::path& folder, const fs::path& name) {
         write_file(folder / "target", "another's");
         fs::create_symlink("target", name);
       },
       AtName::link_to_file,
       {kTaken, kTaken, kReplace, refused(Refusal::link), kOpen}},
      {"a link to the file this run made, moved away",
       [](const fs::path& folder, const fs::path& name) {
         make_file(name);
         fs::rename(name, folder / "kept");
         fs::create_symlink("kept", name);
       },
       AtName::made_file, {kTaken, kReplace, kReplace, kOpen, kOpen}},
      {"a link that leads nowhere", link("nowhere"), AtName::dangling_link,
       {kTaken, kTaken, kReplace, refused(Refusal::link), refused(Refusal::nothing_there)}},
      {"a link to a folder",
       [](const fs::path& folder, const fs::path& name) {
         fs::create_directory(folder / "elsewhere");
         fs::create_directory_symlink("elsewhere", name);
       },
       AtName::link_to_folder, std::vector<Decision>(5, refused(Refusal::link_to_folder))},
      {"a folder", [](const fs::path&, const fs::path& name) { fs::create_directory(name); },
       AtName::folder, std::vector<Decision>(5, refused(Refusal::folder))},
      // A FIFO, a socket or a device is never deleted nor emptied, and may
      // be read from.
      {"a FIFO",
       [](const fs::path&, const fs::path& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); },
       AtName::special_file,
       {kTaken, kTaken, refused(Refusal::special_file), refused(Refusal::special_file), kOpen},
       io::Holding::look_only, io::Special::fifo},
      {"a socket",
       [](const fs::path&, const fs::path& name) { ASSERT_TRUE(test::leave_socket_at(name)); },
       AtName::special_file,
       {kTaken, kTaken, refused(Refusal::special_file), refused(Refusal::special_file), kOpen},
       io::Holding::look_only, io::Special::socket},
      // A link to one is refused as what it leads to is, and names its kind.
      {"a link to a device",
       [](const fs::path&, const fs::path& name) { fs::create_symlink("/dev/null", name); },
       AtName::link_to_special_file,
       {kTaken, kTaken, refused(Refusal::link_to_special_file), refused(Refusal::link), kOpen},
       io::Holding::look_only, io::Special::device},
      {"a link to a FIFO",
       [](const fs::path& folder, const fs::path& name) {
         ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
         fs::create_symlink("fifo", name);
       },
       AtName::link_to_special_file,
       {kTaken, kTaken, refused(Refusal::link_to_special_file), refused(Refusal::link), kOpen},
       io::Holding::look_only, io::Special::fifo},
      {"a name another run holds",
       [&other_runs](const fs::path&, const fs::path& name) {
         ASSERT_EQ(hold_file_name(name.string()), NameHold::held);
         other_runs.push_back(std::exchange(file_holds(), FileHolds{}));
       },
       AtName::held_by_another, std::vector<Decision>(5, refused(Refusal::held_by_another)),
       io::Holding::hold_first},
      {"another file moved over the file this run made",
       [](const fs::path& folder, const fs::path& name) {
         make_file(name);
         write_file(folder / "other", "another's");
         fs::rename(folder / "other", name);
       },
       AtName::not_the_file_made, std::vector<Decision>(5, kNotMade)},
      {"a link to another file put at the name of the file this run made",
       [](const fs::path& folder, const fs::path& name) {
         write_file(folder / "other", "another's");
         make_file(name);
         fs::remove(name);
         fs::create_symlink("other", name);
       },
       AtName::not_the_file_made, std::vector<Decision>(5, kNotMade)},
      {"the made file's folder replaced, a file at the name",
       [](const fs::path& folder, const fs::path& name) {
         make_file(name);
         fs::rename(folder, folder.string() + ".old");
         fs::create_directory(folder);
         write_file(name, "another's");
       },
       AtName::not_the_file_made, std::vector<Decision>(5, kNotMade)},
      {"the made file's folder replaced, nothing at the name",
       [](const fs::path& folder, const fs::path& name) {
         make_file(name);
         fs::rename(folder, folder.string() + ".old");
         fs::create_directory(folder);
       },
       AtName::made_folder_replaced, {kOpen, kOpen, kOpen, kNotMade, kNotMade}},
      {"a link that leads to itself", link("name"), AtName::unknown,
       std::vector<Decision>(5, refused(Refusal::look_failed))},
  };
}

constexpr Making kWays[] = {Making::where_nothing_is, Making::replace_own, Making::replace_file,
                            Making::empty_in_place, Making::open_existing};
constexpr const char* kWayNames[] = {"where nothing is", "replace own", "replace a file",
                                     "empty in place", "open what is there"};
static_assert(std::size(kWays) == io::kMakingCount);

// Each thing at a name is looked at as it is, and each way of making gets
// its decision with its reason.
TEST_F(NameStandingTest, EachThingAtANameGetsADecisionForEachWayOfMaking) {
  std::vector<FileHolds> other_runs;
  const std::vector<Case> all = cases(other_runs);
  std::vector<bool> met(io::kAtNameCount, false);
  for (std::size_t k = 0; k < all.size(); ++k) {
    const Case& c = all[k];
    SCOPED_TRACE(c.what);
    const fs::path folder = temp_dir() / ("case" + std::to_string(k));
    fs::create_directory(folder);
    const fs::path name = folder / "name";
    c.put(folder, name);
    const io::Standing at = io::standing_at(name.string(), c.holding);
    EXPECT_EQ(static_cast<int>(at.at), static_cast<int>(c.at));
    met[static_cast<std::size_t>(c.at)] = true;
    EXPECT_EQ(at.error, c.at == AtName::unknown ? ELOOP : 0);
    EXPECT_EQ(static_cast<int>(at.special), static_cast<int>(c.special));
    ASSERT_EQ(c.by_way.size(), std::size(kWays));
    for (std::size_t w = 0; w < std::size(kWays); ++w) {
      SCOPED_TRACE(kWayNames[w]);
      const Decision d = io::decide(c.at, kWays[w]);
      EXPECT_EQ(static_cast<int>(d.verdict), static_cast<int>(c.by_way[w].verdict));
      EXPECT_EQ(static_cast<int>(d.reason), static_cast<int>(c.by_way[w].reason));
    }
  }
  for (int a = 0; a < io::kAtNameCount; ++a) EXPECT_TRUE(met[static_cast<std::size_t>(a)]) << a;
}

// A device is a special file of its own kind, never replaced by a new
// file (the machine's own null device: no device is made for the test).
TEST_F(NameStandingTest, ADeviceIsASpecialFile) {
  const io::Standing at = io::standing_at("/dev/null");
  EXPECT_EQ(static_cast<int>(at.at), static_cast<int>(AtName::special_file));
  EXPECT_EQ(static_cast<int>(at.special), static_cast<int>(io::Special::device));
  EXPECT_EQ(io::decide(at.at, Making::replace_file), refused(Refusal::special_file));
}

// Looking at a name changes nothing, and only a look that holds it first
// tells another run's hold: a name held by another with nothing at it is
// nothing to a look alone, and a name with something at it is what is
// there whoever holds it.
TEST_F(NameStandingTest, AnotherRunsHoldIsToldOnlyWhereNothingStands) {
  const fs::path free = temp_dir() / "free";
  const fs::path taken = temp_dir() / "taken";
  write_file(taken, "another's");
  for (const fs::path& p : {free, taken}) ASSERT_EQ(hold_file_name(p.string()), NameHold::held);
  const FileHolds other_run = std::exchange(file_holds(), FileHolds{});
  EXPECT_EQ(io::standing_at(free.string()).at, AtName::nothing);
  EXPECT_EQ(io::standing_at(free.string(), io::Holding::hold_first).at, AtName::held_by_another);
  EXPECT_EQ(io::standing_at(taken.string(), io::Holding::hold_first).at, AtName::other_file);
  EXPECT_FALSE(fs::exists(free));
  EXPECT_EQ(test::read_file(taken), "another's");
  EXPECT_FALSE(io::something_at(free.string()));
  EXPECT_TRUE(io::something_at(taken.string()));
  fs::create_symlink("nowhere", temp_dir() / "dangling");
  EXPECT_TRUE(io::something_at((temp_dir() / "dangling").string()));
  EXPECT_FALSE(io::something_at(""));
}

// A folder of its own for the k-th case of a table.
fs::path case_folder(const fs::path& temp, const char* table, std::size_t k) {
  const fs::path folder = temp / (table + std::to_string(k));
  fs::create_directory(folder);
  return folder;
}

// What a case puts in its folder, and the name it asks about.
using PutAndName = std::function<std::string(const fs::path& folder)>;

// The usual name of a case, with what the case puts there.
PutAndName at_name(std::function<void(const fs::path& folder, const fs::path& name)> put) {
  return [put](const fs::path& folder) {
    put(folder, folder / "name");
    return (folder / "name").string();
  };
}

void put_nothing(const fs::path&, const fs::path&) {}
void put_file(const fs::path&, const fs::path& name) { write_file(name, "another's"); }
void put_folder(const fs::path&, const fs::path& name) { fs::create_directory(name); }
void put_link_to_file(const fs::path& folder, const fs::path& name) {
  write_file(folder / "target", "kept");
  fs::create_symlink("target", name);
}
void put_dangling_link(const fs::path&, const fs::path& name) {
  fs::create_symlink("nowhere", name);
}
void put_link_to_folder(const fs::path& folder, const fs::path& name) {
  fs::create_directory(folder / "elsewhere");
  write_file(folder / "elsewhere" / "inside", "kept");
  fs::create_directory_symlink("elsewhere", name);
}
void put_link_to_itself(const fs::path&, const fs::path& name) {
  fs::create_symlink("name", name);
}
// A name under a file: no folder holds it.
std::string under_a_file(const fs::path& folder) {
  write_file(folder / "file", "kept");
  return (folder / "file" / "name").string();
}
std::string holding_a_nul(const fs::path& folder) {
  return (folder / "name").string() + std::string(1, '\0') + "x";
}

// One thing at a name, and what each question about the name on disk
// answers: the look itself (its kind, its error, whether something stands
// at the name itself), something_at, io::exists (its return and found),
// QXJOBS_QXFILEEXISTS and QXJOBS_QXDIREXISTS.
struct DiskCase {
  const char* what;
  PutAndName put;
  AtName at;
  int32_t error;
  bool something;
  int32_t exists_returns;
  bool found;
  bool file;
  bool folder;
};

// Each question keeps its own meaning, and all answer from the one look:
// io::exists and the QXJOBS checks follow links and count a folder (the
// QXJOBS ones apart); something_at sees the name itself, a link of any
// kind; a name that cannot be looked at is an error to io::exists only.
TEST_F(NameStandingTest, EachQuestionOfWhatIsOnDiskAnswersFromTheOneLook) {
  const DiskCase all[] = {
      {"nothing", at_name(put_nothing), AtName::nothing, 0, false, 0, false, false, false},
      {"a file", at_name(put_file), AtName::other_file, 0, true, 0, true, true, false},
      {"a pipe",
       at_name([](const fs::path&, const fs::path& name) {
         ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
       }),
       AtName::special_file, 0, true, 0, true, true, false},
      {"a link to a file", at_name(put_link_to_file), AtName::link_to_file, 0, true, 0, true,
       true, false},
      {"a link that leads nowhere", at_name(put_dangling_link), AtName::dangling_link, 0, true, 0,
       false, false, false},
      {"a link to a folder", at_name(put_link_to_folder), AtName::link_to_folder, 0, true, 0,
       true, false, true},
      {"a folder", at_name(put_folder), AtName::folder, 0, true, 0, true, false, true},
      {"a link that leads to itself", at_name(put_link_to_itself), AtName::unknown, ELOOP, true,
       ELOOP, false, false, false},
      {"a name under a file", under_a_file, AtName::nothing, 0, false, 0, false, false, false},
      {"a name holding a NUL", holding_a_nul, AtName::unknown, io::kBadFileName, false,
       io::kBadFileName, false, false, false},
      {"an empty name", [](const fs::path&) { return std::string(); }, AtName::unknown,
       io::kBadFileName, false, 0, false, false, false},
  };
  for (std::size_t k = 0; k < std::size(all); ++k) {
    const DiskCase& c = all[k];
    SCOPED_TRACE(c.what);
    const fs::path folder = case_folder(temp_dir(), "disk", k);
    const std::string name = c.put(folder);
    const io::OnDisk look = io::on_disk(name);
    EXPECT_EQ(static_cast<int>(look.at), static_cast<int>(c.at));
    EXPECT_EQ(look.error, c.error);
    EXPECT_EQ(look.something, c.something);
    EXPECT_EQ(io::something_at(name), c.something);
    // With no file of the run there, what stands there for an opener is the look.
    EXPECT_EQ(static_cast<int>(io::standing_at(name).at), static_cast<int>(c.at));
    bool found = !c.found;
    EXPECT_EQ(io::exists(name, found), c.exists_returns);
    EXPECT_EQ(found, c.found);
    Status st;
    bool done = false;
    bool exists = !c.file;
    QXJOBS_QXFILEEXISTS(name, done, exists, st);
    EXPECT_TRUE(done);
    EXPECT_EQ(exists, c.file);
    exists = !c.folder;
    QXJOBS_QXDIREXISTS(name, done, exists, st);
    EXPECT_EQ(exists, c.folder);
    EXPECT_TRUE(st.blank()) << st;
  }
}

// Everything in a folder, its sub-folders walked (links not followed).
std::vector<std::string> everything_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
    names.push_back(e.path().lexically_relative(folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

// One thing at a name, whether io::remove_unless_folder removes it, and
// everything its folder holds afterwards.
struct RemovalCase {
  const char* what;
  PutAndName put;
  bool removed;
  std::vector<std::string> left;
  std::errc fails = std::errc{};
};

// What QXTD1FL ("opsys"), QXDFLD and the servant folders' clean-up remove:
// anything at the name but a folder, a link of any kind itself (never what
// it leads to), and the register of made files forgets a made file
// removed.  A folder stays, even one put at the name of a file this run
// made, which the register takes for another file in its place.
TEST_F(NameStandingTest, AnythingButAFolderIsRemovedAndALinkNeverFollowed) {
  const RemovalCase all[] = {
      {"nothing", at_name(put_nothing), false, {}},
      {"a file", at_name(put_file), true, {}},
      {"the file this run made",
       at_name([](const fs::path&, const fs::path& name) { make_file(name); }), true, {}},
      {"a link to a file", at_name(put_link_to_file), true, {"target"}},
      {"a link that leads nowhere", at_name(put_dangling_link), true, {}},
      {"a pipe",
       at_name([](const fs::path&, const fs::path& name) {
         ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
       }),
       true, {}},
      {"a link to a folder", at_name(put_link_to_folder), true, {"elsewhere", "elsewhere/inside"}},
      {"a link that leads to itself", at_name(put_link_to_itself), true, {}},
      {"an empty folder", at_name(put_folder), false, {"name"}},
      {"a folder with a file in it",
       at_name([](const fs::path&, const fs::path& name) {
         fs::create_directory(name);
         write_file(name / "inside", "kept");
       }),
       false, {"name", "name/inside"}},
      {"an empty folder put at the name of a file this run made",
       at_name([](const fs::path&, const fs::path& name) {
         make_file(name);
         fs::remove(name);
         fs::create_directory(name);
       }),
       false, {"name"}},
      {"a name under a file", under_a_file, false, {"file"}},
      {"a name holding a NUL", holding_a_nul, false, {}, std::errc::invalid_argument},
  };
  for (std::size_t k = 0; k < std::size(all); ++k) {
    const RemovalCase& c = all[k];
    SCOPED_TRACE(c.what);
    const fs::path folder = case_folder(temp_dir(), "removal", k);
    const std::string name = c.put(folder);
    std::error_code ec;
    EXPECT_EQ(io::remove_unless_folder(name, ec), c.removed);
    EXPECT_TRUE(c.fails == std::errc{} ? !ec : ec == c.fails) << ec.message();
    EXPECT_EQ(everything_in(folder), c.left);
    for (const std::string& kept : c.left) {
      if (fs::is_regular_file(folder / kept)) {
        EXPECT_EQ(test::read_file(folder / kept), "kept");
      }
    }
    if (c.removed) {
      EXPECT_EQ(io::made_file_at(name), io::MadeName::not_made);
    }
  }
}

}  // namespace
}  // namespace name_standing_tests
}  // namespace morvick
