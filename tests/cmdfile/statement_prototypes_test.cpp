// The statement prototypes: the table's shapes, the uniqueness of every
// keyword typed in full, and the matching rule against the reference
// matcher CMMAT.
#include <set>
#include <string>
#include <vector>

#include "cmdfile/statement_prototypes.h"
#include "runenv/text_helpers.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {
namespace {

class StatementPrototypesTest : public MorvickTest {};

// The entries (1-based) whose first word the user's word matches.
std::vector<int32_t> entries_matching(const PrototypeTable& table, std::string_view user) {
  std::vector<int32_t> out;
  for (int32_t k = 1; k <= table.size(); ++k) {
    std::string_view stored;
    if (match_prototype_word(user, *table.word(k, 1), stored)) out.push_back(k);
  }
  return out;
}

// The entries that end with these words (and have no others after their
// first word, with exact).
std::set<int32_t> entries_shaped(const PrototypeTable& table, const std::vector<std::string>& tail,
                                 bool exact = false) {
  std::set<int32_t> out;
  for (int32_t k = 1; k <= table.size(); ++k) {
    int32_t n = 1;
    while (table.word(k, n + 1) != nullptr) ++n;
    if (static_cast<std::size_t>(n) < tail.size() + 1) continue;
    if (exact && static_cast<std::size_t>(n) != tail.size() + 1) continue;
    bool same = true;
    for (std::size_t i = 0; i < tail.size(); ++i) {
      const int32_t w = n - static_cast<int32_t>(tail.size()) + 1 + static_cast<int32_t>(i);
      if (table.word(k, w)->text != tail[i]) same = false;
    }
    if (same) out.insert(k);
  }
  return out;
}

std::set<int32_t> range(std::initializer_list<std::pair<int32_t, int32_t>> spans) {
  std::set<int32_t> out;
  for (auto [a, b] : spans)
    for (int32_t k = a; k <= b; ++k) out.insert(k);
  return out;
}

}  // namespace

TEST_F(StatementPrototypesTest, TheTableHasItsShapes) {
  const TextArray texts = prototype_table(false);
  ASSERT_EQ(texts.size(), 106u);
  ASSERT_EQ(texts.width(), 256u);
  const PrototypeTable table(texts.view());
  ASSERT_TRUE(table.ok());
  for (int32_t k = 1; k <= 106; ++k) {
    int32_t n = 1;
    while (table.word(k, n + 1) != nullptr) ++n;
    EXPECT_EQ(table.word(k, n)->text, ";") << "entry " << k;
  }
  // Switches: keyword, "=", a yes/no pair, ";".
  std::set<int32_t> switches = entries_shaped(table, {"=", "yes|NO", ";"}, true);
  for (int32_t k : entries_shaped(table, {"=", "YES|no", ";"}, true)) switches.insert(k);
  EXPECT_EQ(switches,
            range({{30, 40}, {42, 43}, {47, 53}, {59, 61}, {81, 81}, {84, 84}, {99, 101}}));
  // One value.
  EXPECT_EQ(entries_shaped(table, {"*", ";"}),
            range({{1, 2}, {6, 8}, {12, 13}, {19, 19}, {21, 21}, {23, 25}, {28, 28}, {41, 41},
                   {44, 46}, {63, 64}, {70, 72}, {85, 87}, {90, 90}, {94, 95}, {103, 103},
                   {105, 105}}));
  // Every remaining word.
  EXPECT_EQ(entries_shaped(table, {"...", ";"}),
            range({{3, 4}, {9, 11}, {14, 14}, {16, 16}, {22, 22}, {26, 27}, {54, 58}, {68, 68},
                   {74, 74}, {76, 76}, {78, 79}, {83, 83}, {88, 88}, {91, 91}, {96, 96},
                   {104, 104}}));
  EXPECT_EQ(prototype_command(15, false), "method = johansen|euler|midpoint|GRAGG|newton ;");
  EXPECT_EQ(prototype_command(15, true), "method = johansen|euler|midpoint|GRAGG|newton|path ;");
  EXPECT_EQ(sig(prototype_table(true)[14]), prototype_command(15, true));
}

// Every alternative of every word, typed in full, matches its word and is
// stored as written; every first-word alternative selects its own entry
// and no other.  A slip in copying the table breaks one of these.
TEST_F(StatementPrototypesTest, EveryKeywordTypedInFullIsUnique) {
  for (const bool path : {false, true}) {
    const TextArray texts = prototype_table(path);
    const PrototypeTable table(texts.view());
    for (int32_t k = 1; k <= table.size(); ++k) {
      for (int32_t n = 1; table.word(k, n) != nullptr; ++n) {
        const PrototypeWord& w = *table.word(k, n);
        for (std::string_view a : w.alternatives) {
          std::string_view stored;
          EXPECT_TRUE(match_prototype_word(a, w, stored)) << k << " " << a;
          EXPECT_EQ(stored, a);
          if (n == 1) {
            EXPECT_EQ(entries_matching(table, a), std::vector<int32_t>{k}) << a;
          }
        }
      }
    }
  }
}

TEST_F(StatementPrototypesTest, FirstWordsSelectEntries) {
  const TextArray texts = prototype_table(false);
  const PrototypeTable table(texts.view());
  const struct {
    const char* word;
    std::vector<int32_t> entries;
  } cases[] = {
      {"eq", {1}},
      {"e", {1, 3, 4, 20, 31, 101}},
      {"initiali", {}},
      {"t", {7, 42, 79}},
      {"x", {27, 54, 55, 56, 57, 58, 78, 96}},
      {"xw", {54}},
      {"WRITEHAV2", {106}},
      {"\"file\"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(entries_matching(table, c.word), c.entries) << c.word;
    int32_t first = 0;
    std::string_view stored;
    const int32_t count = table.match_first(c.word, first, stored);
    EXPECT_EQ(count, std::min<int32_t>(2, static_cast<int32_t>(c.entries.size()))) << c.word;
    if (!c.entries.empty()) {
      EXPECT_EQ(first, c.entries.front()) << c.word;
    }
  }
}

// The reader's matcher follows the rule of CMMAT, the prototype word
// passed at its exact length.
TEST_F(StatementPrototypesTest, MatchingAgreesWithCmmat) {
  const TextArray texts = prototype_table(true);
  const PrototypeTable table(texts.view());
  const std::vector<std::string> fixed = {"\"quoted\"", "x y", ";", "=", "NO", "n", "Yes", "YES!"};
  for (int32_t k = 1; k <= table.size(); ++k) {
    for (int32_t n = 1; table.word(k, n) != nullptr; ++n) {
      const PrototypeWord& w = *table.word(k, n);
      // Every prefix of the word's own alternatives, in both cases.
      std::vector<std::string> users = fixed;
      for (std::string_view a : w.alternatives)
        for (std::size_t len = 1; len <= a.size(); ++len) {
          std::string u(a.substr(0, len));
          users.push_back(u);
          for (char& c : u) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
          users.push_back(u + "x");
          users.push_back(u);
        }
      for (const std::string& u : users) {
        std::string_view stored;
        const bool ours = match_prototype_word(u, w, stored);
        Status st;
        bool matched = false;
        std::string match(512, ' ');
        int32_t length = 0;
        CMMAT(u, w.text, matched, match, length, st);
        ASSERT_TRUE(st.blank());
        ASSERT_EQ(ours, matched) << "entry " << k << " word " << w.text << " user " << u;
        if (ours) {
          EXPECT_EQ(std::string(stored), match.substr(0, static_cast<std::size_t>(length)));
        }
      }
    }
  }
}

TEST_F(StatementPrototypesTest, TableWithoutAFirstWordIsRefused) {
  TextArray texts(3, 20);
  texts.assign(0, "a = * ;");
  texts.assign(2, "b ;");
  const PrototypeTable table(texts.view());
  EXPECT_FALSE(table.ok());
  EXPECT_EQ(table.bad_entry(), 2);
}

}  // namespace morvick::test
