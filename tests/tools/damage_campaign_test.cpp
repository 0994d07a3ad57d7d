// The damage campaign's own checks, and the campaign over the example data
// in this process: no damaged copy may end as an internal error, and the
// readers must notice the damage the copies carry.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tests/datafiles/record_files.h"
#include "tools/damage_campaign/campaign.h"

namespace morvick::campaign {
namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using test::framed;

TEST(DamageCampaign, CopiesCoverEveryRecord) {
  const std::string file = framed("ABCD") + framed(std::string(8, 'x')) + framed("");
  const auto chain = record_chain(file);
  ASSERT_TRUE(chain.has_value());
  ASSERT_EQ(chain->size(), 3u);
  EXPECT_EQ((*chain)[1].start, 12u);
  EXPECT_EQ((*chain)[1].length, 8u);
  // Two cuts per record but the first (one), 3 values for each marker and
  // each word, and a flip for each payload byte (at most 12).
  const std::size_t expected = (1 + 3 * (2 + 1) + 4) + (2 + 3 * (2 + 2) + 8) + (2 + 3 * 2);
  EXPECT_EQ(damaged_copies(file).size(), expected);
  // A fuzz input's leading choices are dropped; a broken chain is no source.
  EXPECT_EQ(header_array_part("\x01XYZ" + file), file);
  EXPECT_FALSE(record_chain(file.substr(0, file.size() - 1)).has_value());
  EXPECT_FALSE(header_array_part("not records at all").has_value());
}

TEST(DamageCampaign, TextCopiesDamageLinesNumbersAndEnds) {
  const std::string text = "3 real\n1 2\n";
  std::map<std::string, std::string> by_label;
  for (Damage& d : damaged_text_copies(text, 0)) {
    EXPECT_NE(d.bytes, text) << d.label;
    EXPECT_TRUE(by_label.emplace(d.label, d.bytes).second) << "twice: " << d.label;
  }
  const std::pair<const char*, std::string> expected[] = {
      {"empty", ""},
      {"last LF removed", "3 real\n1 2"},
      {"every LF made CR LF", "3 real\r\n1 2\r\n"},
      {"line 2 cut at its start", "3 real\n"},
      {"line 1 removed", "1 2\n"},
      {"line 1 doubled", "3 real\n3 real\n1 2\n"},
      {"line 1 swapped with the next", "1 2\n3 real\n"},
      {"line 1 ends with a lone CR", "3 real\r1 2\n"},
      {"line 2 ends CR LF", "3 real\n1 2\r\n"},
      {"line 1 NUL in its middle", std::string("3 r\0eal\n1 2\n", 12)},
      {"line 2 number 2 = 2147483647", "3 real\n1 2147483647\n"},
      {"line 2 number 1 = nothing", "3 real\n 2\n"},
      {"line 1 first word 5,000 characters long", std::string(5000, '3') + " real\n1 2\n"},
  };
  for (const auto& [label, bytes] : expected) {
    ASSERT_TRUE(by_label.count(label)) << label;
    EXPECT_EQ(by_label[label], bytes) << label;
  }
  // At most one line damaged: only the first.
  for (const Damage& d : damaged_text_copies(text, 1))
    EXPECT_EQ(d.label.find("line 2"), std::string::npos) << d.label;
}

// A child's outcome comes back whole; one that dies or runs past its time
// is a crash or a hang.
TEST(DamageCampaign, ChildOutcomes) {
  const std::string errors =
      (fs::temp_directory_path() / ("morvick-child-" + std::to_string(::getpid()))).string();
  const CaseResult own = run_in_child([] { return CaseResult{Outcome::own_error, "E-x", true}; },
                                      errors, 5);
  EXPECT_EQ(own.outcome, Outcome::own_error);
  EXPECT_EQ(own.detail, "E-x");
  EXPECT_TRUE(own.named);
  const CaseResult crash = run_in_child(
      [] {
        ::raise(SIGKILL);
        return CaseResult{};
      },
      errors, 5);
  EXPECT_EQ(crash.outcome, Outcome::crash);
  EXPECT_EQ(crash.detail, "signal 9");
  const CaseResult hang = run_in_child(
      [] {
        for (;;) ::pause();
        return CaseResult{};
      },
      errors, 1);
  EXPECT_EQ(hang.outcome, Outcome::hang);
  fs::remove(errors);
}

// Damaged copies of an example data file (character strings and real arrays
// with their set information) read through every reader in this process (a
// crash or a sanitizer report ends the test): no internal error.
TEST(DamageCampaign, ExampleDataDamagedEndsAsOwnErrorsOnly) {
  const fs::path dir =
      fs::temp_directory_path() / ("morvick-damage-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string scratch = (dir / "copy.har").string();
  const std::string source =
      bytes_of(fs::path(MORVICK_SOURCE_DIR) / "examples" / "indicators.har");
  std::ofstream(scratch, std::ios::binary) << source;
  const std::vector<PlannedRead> plan = plan_reads(scratch);
  ASSERT_GE(plan.size(), 4u);
  Tally tally;
  for (const Damage& d : damaged_copies(source)) {
    std::ofstream(scratch, std::ios::binary | std::ios::trunc) << d.bytes;
    tally.add(read_copy(scratch, plan), d.label);
  }
  fs::remove_all(dir);
  EXPECT_EQ(tally.outcomes[Outcome::internal_error], 0);
  for (const auto& [what, seen] : tally.faults)
    ADD_FAILURE() << seen.first << " x " << what << ", e.g. " << seen.second;
  EXPECT_GT(tally.outcomes[Outcome::own_error], tally.total() / 4);
  EXPECT_GT(tally.own_named, 0);
}

}  // namespace
}  // namespace morvick::campaign
