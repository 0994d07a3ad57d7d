// The statement prototypes of the Command file: the 106 shapes a statement
// may have, the words of each and the alternatives of each word.
//
// A prototype word is "*" (exactly one user word), "..." (every remaining
// word up to and including ";") or a list of alternatives separated by "|"
// ("=" and ";" match only themselves).  A matched alternative is stored as
// the prototype spells it.
#ifndef MORVICK_CMDFILE_STATEMENT_PROTOTYPES_H
#define MORVICK_CMDFILE_STATEMENT_PROTOTYPES_H

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runenv/text_array.h"

namespace morvick {

inline constexpr int32_t kPrototypeCount = 106;
inline constexpr std::size_t kPrototypeWidth = 256;

// The table in its fixed order; entry 15 (index 14) without "path".
extern const std::array<std::string_view, kPrototypeCount> kPrototypeCommands;
// Entry 15 when debug option 130 is set.
inline constexpr std::string_view kMethodWithPath =
    "method = johansen|euler|midpoint|GRAGG|newton|path ;";

// The prototype of entry k (1-based) as the table is filled with debug
// option 130 set (path true) or not.
std::string_view prototype_command(int32_t k, bool path);

// A table of kPrototypeCount entries of kPrototypeWidth characters, blank
// padded, with entry 15 chosen by path.
TextArray prototype_table(bool path);

// ---- Matching --------------------------------------------------------

// One prototype word: "*", "..." or a list of alternatives.
struct PrototypeWord {
  enum class Kind : uint8_t { one_word, rest, alternatives };
  Kind kind = Kind::alternatives;
  std::string_view text;                       // the word as the prototype writes it
  std::vector<std::string_view> alternatives;  // for Kind::alternatives
};

// Matches a user word (as split, quotes included) against a prototype
// word.  On a match, stored is the form to store: the user word for "*"
// and "...", else the one alternative that the word abbreviates (letters
// compared without regard to case).  Two candidate alternatives are no
// match.
bool match_prototype_word(std::string_view user, const PrototypeWord& word,
                          std::string_view& stored);

// A prototype table split into words once for a reading pass, with the
// prototypes indexed by the first letters of their first words so that a
// statement's first word is compared only with the prototypes it can fit.
// Views point into the table passed, which must outlive this object.
class PrototypeTable {
 public:
  // ok() is false when an entry has no first word.
  explicit PrototypeTable(TextArrayView table);
  bool ok() const { return bad_entry_ == 0; }
  int32_t bad_entry() const { return bad_entry_; }
  int32_t size() const { return static_cast<int32_t>(words_.size()); }
  // Word n (1-based) of prototype k (1-based); nullptr when it has fewer.
  const PrototypeWord* word(int32_t k, int32_t n) const;

  // The prototypes whose first word the user's first word matches: the
  // first in table order (1-based) in first, the count found (0, 1, or 2
  // when at least two match; the search stops at the second).
  int32_t match_first(std::string_view user, int32_t& first, std::string_view& stored) const;

 private:
  std::vector<std::vector<PrototypeWord>> words_;
  std::array<std::vector<int16_t>, 256> by_letter_;
  int32_t bad_entry_ = 0;
};

}  // namespace morvick

#endif
