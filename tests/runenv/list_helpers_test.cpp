// Searching lists, totals, sorting with positions, duplicate names and the
// scratch records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "runenv/file_io.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/morvick_test.h"

namespace morvick {
namespace {

using test::has_line;
using test::nonblank;

class ListHelpers : public test::MorvickTest {};

// Elements are filled from index 0 here, while the routines under test take and return positions
// counted from 1.
TextArray names_of(const std::vector<std::string>& names, std::size_t width) {
  TextArray a(names.size(), width);
  for (std::size_t i = 0; i < names.size(); ++i) a.assign(i, names[i]);
  return a;
}

// A match needs the whole name apart from case and trailing blanks, so "COM" passes over "COMM"
// and stops at position 2. The index counts from the start of the list, not of the searched range:
// "com" searched from 3 gives 3. An empty name matches the blank element at 4, and a 13-character
// name cannot match in a list 12 wide.
TEST_F(ListHelpers, CaseBlindNameSearch) {
  const TextArray list = names_of({"COMM", "Com", "com", "", "x"}, 12);
  const struct {
    const char* name;
    int32_t first;
    int32_t count;
    bool found;
    int32_t index;
  } cases[] = {
      {"COM", 1, 5, true, 2},   {"COM   ", 1, 5, true, 2}, {"com", 3, 3, true, 3},
      {"COMM", 1, 5, true, 1},  {"CO", 1, 5, false, 0},    {"COM", 1, 1, false, 0},
      {"X", 1, 5, true, 5},     {"COM", 1, 0, false, 0},   {"abcdefghijklm", 1, 5, false, 0},
      {"", 1, 5, true, 4},
  };
  for (const auto& c : cases) {
    // Starting from the opposite of the expected answer shows that the search sets the flag
    // itself.
    bool found = !c.found;
    int32_t index = 0;
    Status st;
    GICFD(c.name, 5, list, c.first, c.count, found, index, st);
    EXPECT_EQ(found, c.found) << c.name << " from " << c.first;
    if (c.found) {
      EXPECT_EQ(index, c.index) << c.name;
    }
    EXPECT_TRUE(st.blank());
  }
  bool found = false;
  int32_t index = 0;
  Status st;
  // A start below 1 is refused with position 110. The next call starts at 3 for 4 elements, so it
  // would end at 3 + 4 - 1 = 6 in a list of 5, and is refused with position 120.
  GICFD("COM", 5, list, 0, 2, found, index, st);
  EXPECT_TRUE(st == "E--TYPE: 1  POSITION: 110");
  st.clear();
  GICFD("COM", 5, list, 3, 4, found, index, st);
  EXPECT_TRUE(st == "E--TYPE: 1  POSITION: 120");
  // Names longer than 200 characters are beyond the search.
  st.clear();
  clear_terminal();
  // The list is 250 wide but the message asks for at least 201, so the needed size comes from the
  // name's length and not from the list's width.
  const TextArray wide = names_of({std::string(201, 'a')}, 250);
  GICFD(std::string(201, 'a'), 1, wide, 1, 1, found, index, st);
  EXPECT_TRUE(st == "E-Parameter value problem");
  const std::vector<std::string> lines = nonblank(terminal_lines());
  EXPECT_EQ(lines[0], "  Must increase parameter MMLEN declared locally in subroutine 'GICFD'.");
  EXPECT_EQ(lines[1], "  (Parameter problem with 'MMLEN'.)");
  EXPECT_EQ(lines[2], "  (Current value is 200 but should be at least 201.)");
  EXPECT_EQ(lines.back(), "   (ERROR RETURN FROM ROUTINE: GICFD)");
}

TEST_F(ListHelpers, IntegerSearchAndTotal) {
  const std::vector<int32_t> values = {5, 7, 9, 7};
  const struct {
    int32_t value;
    int32_t first;
    int32_t count;
    bool found;
    int32_t index;
  } cases[] = {{7, 1, 4, true, 2}, {7, 3, 2, true, 4}, {8, 1, 4, false, 0}, {5, 1, 0, false, 0}};
  for (const auto& c : cases) {
    bool found = !c.found;
    // Starting at -1 shows that a miss writes index 0 rather than leaving the caller's value.
    int32_t index = -1;
    Status st;
    IARFD(c.value, 4, values, c.first, c.count, found, index, st);
    EXPECT_EQ(found, c.found) << c.value;
    EXPECT_EQ(index, c.index) << c.value;
  }
  bool found = false;
  int32_t index = 0;
  Status st;
  // Elements 2 to 5 are asked for in an array of 4.
  IARFD(7, 4, values, 2, 4, found, index, st);
  EXPECT_TRUE(st == "E-END too large");

  int32_t total = -1;
  st.clear();
  // The first argument is the array's size and the second how many elements to add: 5 + 7 + 9 =
  // 21, leaving out the last 7.
  INTTOT(4, 3, values, total, st);
  EXPECT_EQ(total, 21);
  INTTOT(0, 0, values, total, st);
  EXPECT_EQ(total, 0);
  // The total wraps around on overflow and the status stays blank, so a caller gets no sign of it.
  const std::vector<int32_t> big = {INT32_MAX, 1};
  INTTOT(2, 2, big, total, st);
  EXPECT_EQ(total, INT32_MIN);
  EXPECT_TRUE(st.blank());
  // A negative count still sets the total, to 0, besides reporting the error.
  INTTOT(4, -1, values, total, st);
  EXPECT_EQ(total, 0);
  EXPECT_TRUE(st == "E--TYPE: 1  POSITION: 110");
}

TEST_F(ListHelpers, SortingWithPositions) {
  std::vector<float> keys = {3, 1, 2};
  std::vector<int32_t> positions(3);
  // positions[k] tells where the k-th sorted key stood before, counted from 1. For 3, 1, 2
  // ascending, the 1 came from place 2, the 2 from place 3 and the 3 from place 1. The second
  // argument asks for descending order.
  QXQSORT(3, false, keys, positions);
  EXPECT_EQ(keys, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(positions, (std::vector<int32_t>{2, 3, 1}));
  keys = {3, 1, 2};
  QXQSORT(3, true, keys, positions);
  EXPECT_EQ(keys, (std::vector<float>{3, 2, 1}));
  EXPECT_EQ(positions, (std::vector<int32_t>{1, 3, 2}));

  const std::vector<float> input = {0.5f, -2, 7, 7, 1};
  std::vector<float> sorted(5);
  std::vector<int32_t> order(5);
  // Unlike QXQSORT, this leaves its input as it was and writes the sorted keys to a separate
  // array. The order of the two equal 7s is not checked, so callers should not rely on it.
  QXRANK(5, false, input, sorted, order);
  EXPECT_EQ(sorted, (std::vector<float>{-2, 0.5f, 1, 7, 7}));
  EXPECT_EQ(input[static_cast<std::size_t>(order[0] - 1)], -2);
  EXPECT_EQ(input, (std::vector<float>{0.5f, -2, 7, 7, 1}));
}

TEST_F(ListHelpers, SortingLargeAndAwkwardInputs) {
  // A fixed seed gives the same keys in each run, so a failing round can be repeated.
  std::mt19937 gen(12345);
  for (int round = 0; round < 20; ++round) {
    // Rounds 0 to 9 sort as many keys as their number, the empty list included; the later ones
    // sort 5000.
    const std::size_t n = round < 10 ? static_cast<std::size_t>(round) : 5000;
    std::vector<float> keys(n);
    for (float& k : keys) {
      switch (round % 4) {
        case 0: k = static_cast<float>(gen() % 1000); break;   // many repeats
        case 1: k = 1.0f; break;                               // all equal
        case 2: k = static_cast<float>(gen()) / 7.0f; break;    // distinct
        default: k = static_cast<float>(gen() % 3); break;     // three values
      }
    }
    if (round == 13) std::sort(keys.begin(), keys.end());
    if (round == 17) std::sort(keys.rbegin(), keys.rend());
    // The sort works in place, so the unsorted keys are kept to check each position against the
    // key it claims.
    const std::vector<float> original = keys;
    std::vector<int32_t> positions(n);
    QXQSORT(static_cast<int32_t>(n), round % 2 == 1, keys, positions);
    for (std::size_t k = 0; k < n; ++k)
      ASSERT_EQ(keys[k], original[static_cast<std::size_t>(positions[k] - 1)]);
    if (round % 2 == 1) {
      // Ascending order read from the back is descending order from the front.
      EXPECT_TRUE(std::is_sorted(keys.rbegin(), keys.rend()));
    } else {
      EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    }
    // The positions must be exactly 1 to n, each once. With equal keys the check above would also
    // pass if one position were repeated and another lost.
    std::vector<int32_t> seen = positions;
    std::sort(seen.begin(), seen.end());
    for (std::size_t k = 0; k < n; ++k) ASSERT_EQ(seen[k], static_cast<int32_t>(k + 1));
  }
  // Keys that are not numbers end the sort like any others.
  std::vector<float> keys(100);
  // Every seventh key, 15 of the 100, is a NaN. Comparisons with NaN are false, so no sorted order
  // can be expected; the test asks only that the sort returns and that the lowest and highest
  // positions are still present.
  for (std::size_t k = 0; k < keys.size(); ++k)
    keys[k] = k % 7 == 0 ? std::nanf("") : static_cast<float>(k % 13);
  std::vector<int32_t> positions(100);
  QXQSORT(100, false, keys, positions);
  std::vector<int32_t> seen = positions;
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen.front(), 1);
  EXPECT_EQ(seen.back(), 100);
}

// run() is for calls that must succeed, since it expects a blank status after each; the test of
// refused actions calls QXCDA directly.
class DuplicateNames : public ListHelpers {
 protected:
  void run(const char* action, const TextArray& names, bool upper, bool& found, int32_t& first,
           int32_t& second) {
    Status st;
    QXCDA(action, static_cast<int32_t>(names.size()), names, upper, found, first, second, st);
    EXPECT_TRUE(st.blank()) << st;
  }
};

TEST_F(DuplicateNames, FirstPair) {
  bool found = false;
  int32_t first = -1;
  int32_t second = -1;
  run("first", names_of({"A", "B", "A"}, 12), false, found, first, second);
  EXPECT_TRUE(found);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 3);
  // Names differing only in case are duplicates only when the upper flag is set; without a pair,
  // first comes back as 0.
  run("first", names_of({"abc", "ABC"}, 12), false, found, first, second);
  EXPECT_FALSE(found);
  EXPECT_EQ(first, 0);
  run("first", names_of({"abc", "ABC"}, 12), true, found, first, second);
  EXPECT_TRUE(found);
}

// Pairs come in order of their second position, each later copy paired with the name's first
// occurrence. The third "A" is therefore reported as (1, 5), and (3, 5) never appears. The call
// after the last pair returns found as false.
TEST_F(DuplicateNames, AllPairsInTurn) {
  const TextArray names = names_of({"A", "B", "A", "B", "A"}, 12);
  bool found = false;
  int32_t first = 0;
  int32_t second = 0;
  run("allfirst", names, false, found, first, second);
  EXPECT_EQ(std::make_pair(first, second), std::make_pair(1, 3));
  run("allcontinue", names, false, found, first, second);
  EXPECT_EQ(std::make_pair(first, second), std::make_pair(2, 4));
  run("allcontinue", names, false, found, first, second);
  EXPECT_EQ(std::make_pair(first, second), std::make_pair(1, 5));
  EXPECT_TRUE(found);
  run("allcontinue", names, false, found, first, second);
  EXPECT_FALSE(found);
}

TEST_F(DuplicateNames, ProbeCountOnRequest) {
  debg(185) = 1;
  bool found = false;
  int32_t first = 0;
  int32_t second = 0;
  run("first", names_of({"A", "B"}, 12), false, found, first, second);
  const std::vector<std::string> lines = nonblank(terminal_lines());
  // Stops the test here if nothing was printed, since lines[0] would then read past the end of an
  // empty vector.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "  [QXCDA. SKIPS=0]");
}

TEST_F(DuplicateNames, ActionsAreChecked) {
  bool found = true;
  int32_t first = 0;
  int32_t second = 0;
  Status st;
  const TextArray names = names_of({"A"}, 4);
  QXCDA("bogus", 1, names, false, found, first, second, st);
  EXPECT_TRUE(st == "E-Unexpected Action: bogus");
  st.clear();
  // A refused action does not open a sequence, so there is nothing to continue.
  QXCDA("allcontinue", 1, names, false, found, first, second, st);
  EXPECT_TRUE(st == "E-PreviousAction problem");
  // With no names only the action is remembered.
  st.clear();
  // An empty list still counts as a start, so "allcontinue" is accepted after it. The later
  // "first" replaces the remembered action, and the same "allcontinue" is then refused.
  QXCDA("allfirst", 0, names, false, found, first, second, st);
  EXPECT_FALSE(found);
  QXCDA("allcontinue", 0, names, false, found, first, second, st);
  EXPECT_TRUE(st.blank());
  QXCDA("first", 0, names, false, found, first, second, st);
  QXCDA("allcontinue", 0, names, false, found, first, second, st);
  EXPECT_TRUE(st == "E-PreviousAction problem");
}

TEST_F(ListHelpers, ScratchRecords) {
  const std::string path = (temp_dir() / "scratch.dat").string();
  io::OpenRequest how;
  how.status = io::OpenStatus::replace_file;
  how.access = io::Access::direct;
  how.form = io::Form::formatted;
  how.record_length = 10;
  ASSERT_EQ(io::open(61, path, how), 0);
  Status st;
  // Record 3 is written before record 1 to show that records are placed by number and not by order
  // of writing.
  KRPTRC(61, 3, "third", st);
  KRPTRC(61, 1, "first", st);
  // The z's show that reading overwrites the whole field: the five characters of "third" are
  // followed by five blanks.
  std::string text(10, 'z');
  KRGTRC(61, 3, text, st);
  EXPECT_EQ(text, "third     ");
  KRGTRC(61, 1, text, st);
  EXPECT_EQ(text, "first     ");
  EXPECT_TRUE(st.blank());
  // Record 9 lies beyond the last one written, so the read fails; the message names the record
  // number.
  KRGTRC(61, 9, text, st);
  EXPECT_TRUE(st == "E-Read error");
  EXPECT_TRUE(has_line(terminal_lines(),
                       "  [Attempting to read record number 9 of direct access file.]"));
  EXPECT_EQ(nonblank(terminal_lines()).back(), "   (ERROR RETURN FROM ROUTINE: KRGTRC)");
  ASSERT_EQ(io::close(61), 0);

  // The same file is opened again for reading only, which makes the following write fail.
  how.status = io::OpenStatus::old_file;
  how.action = io::Action::read;
  ASSERT_EQ(io::open(62, path, how), 0);
  // Removes the output of the failed read, so the lines checked below come from KRPTRC.
  clear_terminal();
  st.clear();
  KRPTRC(62, 2, "second", st);
  EXPECT_TRUE(st == "E-WRITE ERROR");
  EXPECT_TRUE(has_line(terminal_lines(),
                       "  [Attempting to write record number 2 of direct access file.]"));
  EXPECT_EQ(nonblank(terminal_lines()).back(), "   (ERROR RETURN FROM ROUTINE: KRPTRC)");
  io::close(62);
  // Failed reads and writes are reported through the status and are not counted as internal
  // errors.
  EXPECT_EQ(qxbas1().internal_error, 0);
}

}  // namespace
}  // namespace morvick
