// The damage campaign's own checks, and the campaign over the example data
// in this process: no damaged copy may end as an internal error, and the
// readers must notice the damage the copies carry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/damage_campaign/campaign.h"

namespace morvick::campaign {
namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string framed(const std::string& payload) {
  const auto n = static_cast<int32_t>(payload.size());
  std::string m(4, '\0');
  std::memcpy(m.data(), &n, 4);
  return m + payload + m;
}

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
