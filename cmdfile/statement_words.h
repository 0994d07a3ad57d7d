// The words of one statement of the Command-file store, read one after
// another from an offset, and the report of a fault at one of them: the
// one splitter of stored statements into words, which the lookups
// (cmdfile/statement_lookups.h), the names of a run's files and the
// readers of closure, shock and choice statements share, and the one
// report of a fault in a statement, which every reader of statements
// calls.
//
// Offsets start at 1 (the statement's first character); the store keeps
// one blank between words and quoted words whole, so a word runs to the
// next blank, or for a word beginning with a double quote past its
// closing quote.
//
//   std::string_view word;
//   int64_t first = 0, pos = 1;
//   while (next_word(cm, num, pos, word, first, pos)) { ... }
//   statement_fault(cm, num, FaultPlace::offset(first),
//                   {{.piece1 = R"(\n '%t' is wrong here.)", .text1 = word}}, "E-Wrong word",
//                   "KVDEMO", st);
#ifndef MORVICK_CMDFILE_STATEMENT_WORDS_H
#define MORVICK_CMDFILE_STATEMENT_WORDS_H

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "runenv/status.h"
#include "tables/stores.h"

namespace morvick {

// Statement num's first and last places in CMCH (1-based), when num is a
// statement of the store (used or not) with a sound place.
bool statement_place(const QXCM& cm, int64_t num, int64_t& s, int64_t& e);

// Statement num of the store (used or not); empty when there is none.
std::string_view statement_of(const QXCM& cm, int64_t num);

// The next word of statement num from offset pos: the word, the offset of
// its first character and the offset just after it.  False when only
// blanks remain.
bool next_word(const QXCM& cm, int64_t num, int64_t pos, std::string_view& word, int64_t& first,
               int64_t& next);

// Where in its statement a fault lies: an offset in the statement's text
// (1 is its first character) or a place in the store's CMCH, for a reader
// that already holds one (the checker of extra statements keeps its
// tokens' places in the store).
class FaultPlace {
 public:
  static constexpr FaultPlace offset(int64_t k) { return FaultPlace(k, false); }
  static constexpr FaultPlace stored(int64_t p) { return FaultPlace(p, true); }
  // The place in the store, within statement num.
  int64_t in_store(const QXCM& cm, int64_t num) const;

 private:
  constexpr FaultPlace(int64_t value, bool stored) : value_(value), stored_(stored) {}
  int64_t value_;
  bool stored_;
};

// One message of a fault's report as QXTOG writes it: up to three pieces of
// template (an empty piece is none) with the texts and integers they name,
// and where it goes: the terminal, or with destination 'b' the terminal and
// unit too.
struct FaultMessage {
  std::string_view piece1;
  std::string_view piece2 = {};
  std::string_view piece3 = {};
  std::string_view text1 = " ";
  std::string_view text2 = " ";
  std::string_view text3 = " ";
  int32_t int1 = 0;
  int32_t int2 = 0;
  char destination = 't';
  int32_t unit = 0;
};

// The report of a fault in statement num, which every reader of
// Command-file statements makes: the statement with a "?" under place (as
// a semantic error, CMSEP), then the messages in order.  num 0 is a fault
// with no statement to show (one found in what the Command file left out,
// or in a choice made at the terminal): the messages alone.  What else a
// caller needs (a line of its own, the status, a flag) it adds itself.
// False, with routine's trace line, when writing failed.
bool show_fault(const QXCM& cm, int64_t num, FaultPlace place,
                std::span<const FaultMessage> messages, std::string_view routine, Status& st);
bool show_fault(const QXCM& cm, int64_t num, FaultPlace place,
                std::initializer_list<FaultMessage> messages, std::string_view routine, Status& st);

// A fault that ends the reading: show_fault, then the status with
// routine's trace line.  Always false, for a reader to return.
bool statement_fault(const QXCM& cm, int64_t num, FaultPlace place,
                     std::span<const FaultMessage> messages, std::string_view status,
                     std::string_view routine, Status& st);
bool statement_fault(const QXCM& cm, int64_t num, FaultPlace place,
                     std::initializer_list<FaultMessage> messages, std::string_view status,
                     std::string_view routine, Status& st);

}  // namespace morvick

#endif
