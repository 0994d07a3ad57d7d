// Set and element information of RE arrays: the set-element record, the
// element blocks, the writer's two passes and the readers.
#include "datafiles/set_info.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "runenv/fixed_text.h"
#include "tests/datafiles/array_files.h"

namespace morvick {
namespace {

using test::framed;
using test::le32;
using test::nonblank;
using test::pad;

// One coefficient's arguments as the writers pass them.
struct Arguments {
  // The name is 4 characters long, so version 1 pads it to 12 in the record while version 2 stores
  // just these 4.
  std::string coef = "COEF";
  std::vector<std::string> sets;   // set names
  std::string codes;               // "k", "u", "e" per argument
  std::vector<int32_t> sizes;      // ARDIM per argument
  // Positions count from 1 and name the set's first element in stel_, or the one fixed element for
  // an "e" argument. The cases give 0 to a "u" argument, which has no elements in the store.
  std::vector<int32_t> elad;       // positions in the element store
  // Left empty when no argument is fixed; write() then passes 0 for each argument.
  std::vector<int32_t> positions;  // element positions ("e" only)
  bool set_info = true;
};

// What the reader gives back.
struct ReadBack {
  // The starting values below differ from what a successful read gives, so a result the reader
  // never set shows up as a mismatch.
  bool dim_check = false, set_info = false;
  // -1 is no possible count, so the case without arguments can tell a 0 set by the reader from an
  // untouched field.
  int32_t acdim = -1, blocks_read = -1, tpstel = -1;
  std::string coef = std::string(12, ' ');
  TextArray set_names = TextArray(7, 12);
  std::array<int32_t, 7> first_arg{}, positions{}, elad{}, block_sizes{};
  // Tests compare all 7 characters with a blank-padded string, so the reader must also blank the
  // codes past the last argument.
  std::string codes = std::string(7, '?');
  TextArray stel;
};

// Fixture that drives the writer and the readers over one shared element store. SetUp() fills the
// store, write() turns an Arguments into the writer's fixed-size arrays, and round_trip() writes a
// file, reads it back and records where the reader stopped. The elad values in the tests are
// positions in this store, so changing its names or their order changes the expected results.
class SetInfo : public test::ArrayFileTest {
 protected:
  void SetUp() override {
    test::ArrayFileTest::SetUp();
    // The element store: REG r1..r3, COM c1..c3, a set "reg" repeating
    // REG, and "REG" with other elements.
    stel_ = TextArray(12, 12);
    const std::vector<std::string> names = {"r1", "r2", "r3", "c1", "c2", "c3",
                                            "R1", "R2", "R3", "x1", "x2", "x3"};
    // assign() counts from 0 but elad from 1: REG starts at position 1, COM at 4, the upper-case
    // copy of REG at 7 and the different elements at 10.
    for (std::size_t i = 0; i < names.size(); ++i) stel_.assign(i, names[i]);
  }

  // Calls the writer (counting only, or counting and writing) on unit.
  void write(int32_t unit, const Arguments& a, int32_t version, bool writing, Status& st,
             std::array<int32_t, 4>* counts = nullptr) {
    const int32_t acdim = static_cast<int32_t>(a.sets.size());
    // Dimensions past the last argument stay 1, so arrays of fewer than 7 arguments still pass a
    // full set of sizes.
    std::array<int32_t, 7> ardim{1, 1, 1, 1, 1, 1, 1};
    TextArray sets(7, 40);
    std::array<int32_t, 7> elad{}, positions{};
    for (int32_t i = 0; i < acdim; ++i) {
      const auto k = static_cast<std::size_t>(i);
      ardim[k] = a.sizes[k];
      sets.assign(k, a.sets[k]);
      elad[k] = a.elad[k];
      // sizes and elad must have an entry for each set, as they are indexed without a check; only
      // positions may be left empty.
      positions[k] = a.positions.empty() ? 0 : a.positions[k];
    }
    std::array<int32_t, 4> c{};
    // The four counts come back in the order blocks, names in total, longest set name, longest
    // element name.
    WRITESETELTINFO(unit, "HEAD", version, ardim, true, acdim, a.coef, a.set_info, sets,
                    pad(a.codes, 7), positions, elad, 12, stel_, writing, c[0], c[1], c[2], c[3],
                    st);
    if (counts != nullptr) *counts = c;
  }

  // Writes the information to a new file, then reads it back with RDHASE.
  ReadBack round_trip(const Arguments& a, int32_t version, Status& st) {
    int32_t unit = fresh("se.har", false);
    std::array<int32_t, 4> counts{};
    write(unit, a, version, true, st, &counts);
    // A record after the set information lets after_read_ show that the reader consumed its own
    // records and no more.
    io::write_record(unit, {io::bytes_of("DATA")});
    close(unit);
    ReadBack back;
    // After a failed write there is nothing sensible to read, so the caller gets the starting
    // values and the failed status.
    if (st.failed()) return back;
    HaExtraInfo info;
    // A version 2 record holds names without their lengths, so the reader must be told them. The
    // writer's third and fourth counts supply two of the three.
    if (version != 1) {
      info.version = 2;
      info.set_name_length = counts[2];
      info.element_name_length = counts[3];
      info.coefficient_name_length = KRSLL(a.coef);
    }
    std::array<int32_t, 7> ardim{1, 1, 1, 1, 1, 1, 1};
    for (std::size_t k = 0; k < a.sizes.size(); ++k) ardim[k] = a.sizes[k];
    back.stel = TextArray(20, 12);
    unit = open_old("se.har", false);
    RDHASE(unit, ardim, true, info, back.dim_check, back.acdim, back.coef, back.set_info, 7,
           back.set_names, back.first_arg, back.codes, back.positions, back.elad, back.blocks_read,
           back.block_sizes, 20, "MMEL", back.stel, back.tpstel, st);
    // Looked at only after a successful read; a failure leaves it empty, which cannot be mistaken
    // for "DATA".
    after_read_ = st.failed() ? "" : next_lead(unit);
    close(unit);
    return back;
  }

  TextArray stel_;
  std::string after_read_;
};

TEST_F(SetInfo, Version1RecordAndBlockAsLaidOut) {
  Arguments a;
  a.sets = {"REG", "COM"};
  a.codes = "ke";
  a.sizes = {3, 1};
  // Position 5 is c2, the second element of COM (4 to 6), which agrees with element position 2
  // below.
  a.elad = {1, 5};
  a.positions = {0, 2};
  const int32_t unit = fresh("v1.har", false);
  Status st;
  std::array<int32_t, 4> counts{};
  // The fixed element c2 travels inside the first record, and only REG, a "k" argument, gets a
  // block of its own. That gives one block but 3 + 1 = 4 names.
  write(unit, a, 1, true, st, &counts);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);
  // One block, 3 + 1 names, longest set name 3, longest element name 2.
  EXPECT_EQ(counts, (std::array<int32_t, 4>{1, 4, 3, 2}));
  EXPECT_EQ(
      test::file_bytes(path("v1.har")),
      framed("    " + le32(1) + le32(1) + le32(2) + pad("COEF", 12) + le32(1) + pad("REG", 12) +
             pad("COM", 12) + "ke" + le32(0) + le32(2) + le32(1) + pad("c2", 12)) +
          framed("    " + le32(1) + le32(3) + le32(3) + pad("r1", 12) + pad("r2", 12) +
                 pad("r3", 12)));

  // Version 2: names at their longest lengths, the coefficient at its own.
  const int32_t v2 = fresh("v2.har", false);
  write(v2, a, 2, true, st);
  close(v2);
  // With set names of length 3 and element names of length 2, the names here fill their fields
  // exactly and run together without blanks.
  EXPECT_EQ(test::file_bytes(path("v2.har")),
            framed("    " + le32(1) + le32(1) + le32(2) + "COEF" + le32(1) + "REGCOM" + "ke" +
                   le32(0) + le32(2) + le32(1) + "c2") +
                framed("    " + le32(1) + le32(3) + le32(3) + "r1r2r3"));
}

TEST_F(SetInfo, ReadBackInBothVersions) {
  struct Case {
    std::string what;
    Arguments a;
    int32_t blocks, tpstel;
    // Expected addresses refer to the reader's own store, which it fills from position 1, and not
    // to stel_.
    std::array<int32_t, 7> elad, first_arg;
    std::vector<std::string> stel;
  };
  // The elements at 7 to 9 differ from those at 1 to 3 only in case, so the two arguments share
  // one block. Both read back with address 1 and first argument 1, and only three names are
  // stored.
  Arguments repeat;  // the same set twice, its name in another case
  repeat.sets = {"REG", "reg", "COM"};
  repeat.codes = "kku";
  repeat.sizes = {3, 3, 3};
  repeat.elad = {1, 7, 0};
  // The fixed element c3 (position 6) comes first in the reader's store, at 1, and the three names
  // of REG follow from 2, making four in all.
  Arguments fixed_element;
  fixed_element.sets = {"COM", "REG"};
  fixed_element.codes = "ek";
  fixed_element.sizes = {1, 3};
  fixed_element.elad = {6, 1};
  fixed_element.positions = {3, 0};
  Arguments no_args;
  no_args.sets = {};
  no_args.codes = "";
  Arguments no_info = fixed_element;
  no_info.set_info = false;
  const std::vector<Case> cases = {
      {"repeat", repeat, 1, 3, {1, 1, 0}, {1, 1, 3}, {"r1", "r2", "r3"}},
      {"element", fixed_element, 1, 4, {1, 2}, {1, 2}, {"c3", "r1", "r2", "r3"}},
      {"no arguments", no_args, 0, 0, {}, {}, {}},
      {"no information", no_info, 0, -1, {}, {}, {}},
  };
  for (int32_t version : {1, 2}) {
    for (const Case& c : cases) {
      Status st;
      const ReadBack back = round_trip(c.a, version, st);
      ASSERT_FALSE(st.failed()) << c.what << " v" << version << ": " << st;
      // Holds for every case, including those with no blocks, where "DATA" directly follows the
      // first record.
      EXPECT_EQ(after_read_, "DATA") << c.what;
      const auto acdim = c.a.sets.size();
      EXPECT_EQ(back.acdim, static_cast<int32_t>(acdim));
      EXPECT_EQ(back.coef, pad("COEF", 12));
      EXPECT_EQ(back.set_info, c.a.set_info);
      EXPECT_TRUE(back.dim_check);
      EXPECT_EQ(back.blocks_read, c.blocks) << c.what;
      EXPECT_EQ(back.codes, pad(c.a.codes, 7)) << c.what;
      for (std::size_t k = 0; k < acdim; ++k) {
        // A repeated set keeps its own spelling: "reg" comes back as "reg" although its elements
        // are shared with "REG".
        EXPECT_EQ(back.set_names[k], pad(c.a.sets[k], 12)) << c.what;
        EXPECT_EQ(back.positions[k], c.a.positions.empty() ? 0 : c.a.positions[k]) << c.what;
      }
      // Without set information the element store and its addresses are not compared, but the
      // names, codes and positions above still are.
      if (!c.a.set_info) continue;
      EXPECT_EQ(back.tpstel, c.tpstel) << c.what;
      // The whole array of 7 is compared, so entries past the last argument must come back as 0.
      EXPECT_EQ(back.elad, c.elad) << c.what;
      EXPECT_EQ(back.first_arg, c.first_arg) << c.what;
      for (std::size_t k = 0; k < c.stel.size(); ++k)
        EXPECT_EQ(back.stel[k], pad(c.stel[k], 12)) << c.what << " " << k;
    }
  }
}

TEST_F(SetInfo, Version2KeepsLongNamesWhole) {
  // An unknown set whose name is longer than every known set's.
  Arguments a;
  a.coef = "coefficient";
  a.sets = {"REG", "a_long_set_name"};
  a.codes = "ku";
  a.sizes = {3, 5};
  // The unknown set has size 5 but no elements to point at, hence address 0.
  a.elad = {1, 0};
  Status st;
  int32_t unit = fresh("long.har", false);
  std::array<int32_t, 4> counts{};
  write(unit, a, 2, false, st, &counts);
  close(unit);
  EXPECT_EQ(counts[2], 15);                           // every set name counts, "u" ones too
  EXPECT_EQ(test::file_bytes(path("long.har")), "");  // counting pass only

  unit = fresh("long.har", false);
  write(unit, a, 2, true, st);
  close(unit);
  HaExtraInfo info;
  info.version = 2;
  // These are the lengths of "a_long_set_name", of "r1" and of "coefficient"; they must match what
  // the writer used or the fields would be split in the wrong places.
  info.set_name_length = 15;
  info.element_name_length = 2;
  info.coefficient_name_length = 11;
  std::array<int32_t, 7> ardim{3, 5, 1, 1, 1, 1, 1};
  TextArray sets(7, 40), elt_names(7, 40);
  std::string coef(40, ' '), codes(7, ' ');
  std::array<int32_t, 7> first_arg{}, positions{};
  bool dim_check = false, set_info = false;
  int32_t acdim = 0, n_blocks = 0, neltrd = 0, tpstel = 0;
  unit = open_old("long.har", false);
  RDHSET(unit, ardim, true, info, dim_check, acdim, coef, n_blocks, neltrd, elt_names, set_info, 7,
         sets, first_arg, codes, positions, tpstel, st);
  close(unit);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(coef, pad("coefficient", 40));
  EXPECT_EQ(sets[1], pad("a_long_set_name", 40));
  // Three names for REG; the five elements of the unknown set add nothing. The count is known
  // without calling RDHSEB.
  EXPECT_EQ(tpstel, 3);
}

TEST_F(SetInfo, DataErrorsBeforeAnythingIsWritten) {
  struct Case {
    Arguments a;
    std::string status;
    std::vector<std::string> lines;
  };
  // Both arguments start at position 1, so only the sizes, 3 and 2, disagree.
  Arguments sizes;
  sizes.sets = {"REG", "reg"};
  sizes.codes = "kk";
  sizes.sizes = {3, 2};
  sizes.elad = {1, 1};
  // Sizes now agree, but position 4 makes the second set c1 to c3 against r1 to r3.
  Arguments elements = sizes;
  elements.sizes = {3, 3};
  elements.elad = {1, 4};
  // The sizes still disagree here, so the expected status also shows that the unknown code is
  // reported ahead of the size mismatch.
  Arguments unconverted = sizes;
  unconverted.codes = "kf";
  const std::vector<Case> cases = {
      {sizes,
       "E-Size mismatch for arguments over same set",
       {"  %% Two arguments corresponding to set \"reg\" have",
        "     different sizes, namely 3 and 2.", "     That is not allowed."}},
      {elements,
       "E-Set has different elements in 2 places",
       {"  %% Sets corresponding to arguments number 1 and 2",
        "    are both called \"reg\". But the sets over which these",
        "    arguments range have different elements."}},
      {unconverted, "E-Unexpected STELST f", {}},
  };
  for (const Case& c : cases) {
    // The counting pass must find the same errors as the writing pass.
    for (bool writing : {false, true}) {
      clear_terminal();
      const int32_t unit = fresh("err.har", false);
      Status st;
      write(unit, c.a, 1, writing, st);
      close(unit);
      EXPECT_EQ(text(st), c.status);
      EXPECT_EQ(test::file_bytes(path("err.har")), "") << c.status;
      const std::vector<std::string> lines = nonblank(terminal_lines());
      // Guards the iterator arithmetic below, which would run past the end if fewer lines were
      // printed. Further lines are allowed.
      ASSERT_GE(lines.size(), c.lines.size());
      EXPECT_EQ(std::vector<std::string>(
                    lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(c.lines.size())),
                c.lines);
    }
  }
}

TEST_F(SetInfo, SkippingAndRefusals) {
  Arguments a;
  a.sets = {"REG", "COM"};
  a.codes = "kk";
  a.sizes = {3, 3};
  a.elad = {1, 4};
  int32_t unit = fresh("skip.har", false);
  Status st;
  write(unit, a, 1, true, st);
  io::write_record(unit, {io::bytes_of("DATA")});
  close(unit);

  // "t" then "b": at the first data record, nothing read.
  HaExtraInfo info;
  std::array<int32_t, 7> ardim{3, 3, 1, 1, 1, 1, 1};
  // The element store has a single slot: enough while blocks are skipped, too small once they are
  // read.
  TextArray sets(7, 12), elt_names(7, 40), stel(1, 12);
  std::string coef(12, ' '), codes(7, ' ');
  std::array<int32_t, 7> first_arg{}, positions{}, elad{}, block_sizes{};
  bool dim_check = false, set_info = false;
  int32_t acdim = 0, n_blocks = 0, neltrd = 0, tpstel = 0, blocks_read = 0;
  unit = open_old("skip.har", false);
  // With the reading flag false the block count is still delivered, because RDHSEB needs it to
  // know how many records to pass.
  RDHSET(unit, ardim, false, info, dim_check, acdim, coef, n_blocks, neltrd, elt_names, set_info, 7,
         sets, first_arg, codes, positions, tpstel, st);
  EXPECT_EQ(n_blocks, 2);
  // Must follow RDHSET on the same unit, since it continues from the position and the n_blocks
  // left there.
  RDHSEB(unit, ardim, false, info, acdim, n_blocks, neltrd, elt_names, set_info, 7, sets, first_arg,
         codes, positions, elad, blocks_read, block_sizes, 1, "MMEL", stel, tpstel, st);
  EXPECT_FALSE(st.failed()) << st;
  EXPECT_EQ(next_lead(unit), "DATA");

  // A store too small for the blocks: the parameter problem.
  io::rewind(unit);
  // REG and COM bring six names, and the capacity passed is 1.
  RDHASE(unit, ardim, true, info, dim_check, acdim, coef, set_info, 7, sets, first_arg, codes,
         positions, elad, blocks_read, block_sizes, 1, "MMEL", stel, tpstel, st);
  EXPECT_EQ(text(st), "E-Parameter value problem");
  close(unit);

  // Version-2 name lengths above the 40-character slots are refused
  // before the record is read.
  clear_terminal();
  // The status still holds the error expected just above.
  st.clear();
  info.version = 2;
  info.set_name_length = 41;
  info.coefficient_name_length = 4;
  unit = open_old("skip.har", false);
  RDHSET(unit, ardim, true, info, dim_check, acdim, coef, n_blocks, neltrd, elt_names, set_info, 7,
         sets, first_arg, codes, positions, tpstel, st);
  EXPECT_EQ(text(st), "E-Name length above 40 in set-element record");
  EXPECT_TRUE(test::has_line(terminal_lines(), " LS=41, LC=4, LE=12"));
  // The blank lead belongs to the set-element record, still next in line.
  EXPECT_EQ(next_lead(unit), "    ");  // the record was not read
  close(unit);

  // Blocks promised beyond the end of the file.
  unit = fresh("cut.har", false);
  write(unit, a, 1, true, st = Status());
  close(unit);
  std::string bytes = test::file_bytes(path("cut.har"));
  // Each record has its 4-byte length before and after it, so the first record takes its length
  // plus 8 bytes.
  const std::size_t record =
      static_cast<std::size_t>(*reinterpret_cast<const int32_t*>(bytes.data())) + 8;
  // The first record promises two blocks, for REG and COM, but a single short record follows.
  // RDHSET itself reports this, before any call of RDHSEB.
  test::put_file(path("cut.har"), bytes.substr(0, record) + framed("    " + le32(1)));
  // Drops the version 2 settings, as the file was written as version 1.
  info = HaExtraInfo();
  unit = open_old("cut.har", false);
  RDHSET(unit, ardim, true, info, dim_check, acdim, coef, n_blocks, neltrd, elt_names, set_info, 7,
         sets, first_arg, codes, positions, tpstel, st);
  EXPECT_EQ(text(st), "E--END OF FILE DURING READ");
  close(unit);

  // DDSET below 7, an unknown code.
  st.clear();
  unit = open_old("skip.har", false);
  // Same call as before except for 6 in place of 7 as the number of set slots.
  RDHSET(unit, ardim, true, info, dim_check, acdim, coef, n_blocks, neltrd, elt_names, set_info, 6,
         sets, first_arg, codes, positions, tpstel, st);
  EXPECT_EQ(text(st), "E-DDSET problem");
  st.clear();
  RDHSE(unit, ardim, info, 'x', dim_check, acdim, coef, n_blocks, neltrd, elt_names, set_info, 7,
        sets, first_arg, codes, positions, elad, blocks_read, block_sizes, 1, "MMEL", stel, tpstel,
        st);
  EXPECT_EQ(text(st), "E-Unexpected HMTORD");
  close(unit);
}

}  // namespace
}  // namespace morvick
