// The words of one statement of the Command-file store, read one after
// another from an offset, and the report of a fault at one of them: the
// one splitter of stored statements into words, which the lookups
// (cmdfile/statement_lookups.h), the names of a run's files and the
// readers of closure, shock and choice statements share.
//
// Offsets start at 1 (the statement's first character); the store keeps
// one blank between words and quoted words whole, so a word runs to the
// next blank, or for a word beginning with a double quote past its
// closing quote.
//
//   std::string_view word;
//   int64_t first = 0, pos = 1;
//   while (next_word(cm, num, pos, word, first, pos)) { ... }
//   statement_fault(cm, num, first, R"(\n '%t' is wrong here.)", R"(\x)", word,
//                   "E-Wrong word", "KVDEMO", st);
#ifndef MORVICK_CMDFILE_STATEMENT_WORDS_H
#define MORVICK_CMDFILE_STATEMENT_WORDS_H

#include <cstdint>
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

// The place in the store of offset within statement num.
int64_t store_position(const QXCM& cm, int64_t num, int64_t offset);

// The first piece of a fault's report: statement num with a "?" under the
// place of offset (a semantic error).  False, with routine's trace line,
// when it could not be written.
bool show_fault_place(const QXCM& cm, int64_t num, int64_t offset, std::string_view routine,
                      Status& st);

// A fault in statement num at offset: the statement with a "?" under that
// place (show_fault_place), the two message pieces with text, then the
// status with routine's trace line.
void statement_fault(const QXCM& cm, int64_t num, int64_t offset, std::string_view piece1,
                     std::string_view piece2, std::string_view text, std::string_view status,
                     std::string_view routine, Status& st);

}  // namespace morvick

#endif
