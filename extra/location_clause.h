// The location clause of the statements that read or write data: where the
// data comes from (FROM FILE name [HEADER "h"]) or goes to (TO TERMINAL, or
// TO FILE name [HEADER "h" [LONGNAME "text"]]).  It is driven one token at
// a time by the statement checker.
//
//   int32_t state = 1; Location where; bool complete = false, wrong = false, used = true;
//   char kind = 'w';
//   do { KRSNT2(1, cls, pos, text, len, st); ...
//        KRSLOC(kind, state, text.substr(0, len), cls, pos, false, where, complete,
//               wrong, used, st);
//   } while (!complete && !wrong);
//   // used false: the token that completed the clause belongs to what follows
#ifndef MORVICK_EXTRA_LOCATION_CLAUSE_H
#define MORVICK_EXTRA_LOCATION_CLAUSE_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// The results of a location clause.
struct Location {
  int32_t file = 0;  // logical file; -1 TERMINAL, 0 none or unknown
  std::string header = std::string(4, ' ');
  std::string long_name = std::string(70, ' ');
};

// One token of a location clause.  kind: 'r' a read, 'w' a write, 'S' a
// write of all sets (comes back as 'w': the caller sets it again before
// each call), 'W' a write of updated values.  state: 1 at the start of the
// clause.  ha_required refuses TERMINAL and files that are not Header Array
// files.  The logical files are the checking pass's (NUMFL of the checking
// context, names, types and forms of the model's file table).
void KRSLOC(char& kind, int32_t& state, std::string_view token, char cls, int64_t position,
            bool ha_required, Location& where, bool& complete, bool& wrong, bool& used,
            Status& st);

}  // namespace morvick

#endif
