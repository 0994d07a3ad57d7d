// Lookups in the Command-file store: every subsystem takes its own
// statements through these and reports a faulty one with the place marked.
//
// Statement numbers are 1-based indices into the store (1..NCM); a
// statement is used once CMST(k) is negative.  Offsets within a statement
// start at 1 (its first character).  Keywords are written with the full
// canonical words of the prototypes, in any case ("newton shock ="): the
// store holds the words in full, so an abbreviation finds nothing.
//
//   bool found = false; std::string name(512, ' ');
//   word_statement("log file =", 4, found, name, qxcm(), st);
//   if (trace_failed(st, "KVDEMO")) return;
#ifndef MORVICK_CMDFILE_STATEMENT_LOOKUPS_H
#define MORVICK_CMDFILE_STATEMENT_LOOKUPS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/status.h"
#include "tables/stores.h"

namespace morvick {

// The first unused statement whose leading words equal the words of
// keywrd (same length, letters compared without regard to case); marks it
// used.  num 0 when there is none.  A blank keywrd takes the next unused
// statement.
void CMGNCK(std::string_view keywrd, int64_t& num, QXCM& cm, Status& st);

// Word nskip+1 counted from offset pos of statement num (used or not),
// blank padded or cut to word.size(); next is the offset just after it.
// Words are separated by blanks; a quoted word keeps its quotes.  No such
// word: internal error "E-Word not found".
void CMGNWC(std::string& word, int64_t num, int64_t pos, int64_t& next, int32_t nskip,
            const QXCM& cm, Status& st);

// The statement "<keywrd> <value> ;" with its value as word nw.  exval 'c'
// (cval = the word, quotes kept), 'i' (ival) or 'r' (rval).  found false,
// cval blank, ival -1 and rval -1 when absent.  A second such statement
// fails with "E-Repeated command not allowed here".
void CMPSC(std::string_view keywrd, char exval, int32_t nw, bool& found, std::string& cval,
           int32_t& ival, float& rval, QXCM& cm, Status& st);

// Where the statement CMPSC found stands: its number (0 when absent) and
// the offset in it that its reports of the value mark.
struct StatementAt {
  int64_t num = 0;
  int64_t value_offset = 0;
};
// CMPSC that also tells where the statement stands, so that a caller that
// refuses the value can show the statement as CMPSC shows its own refusals.
void value_statement(std::string_view keywrd, char exval, int32_t nw, bool& found,
                     std::string& cval, int32_t& ival, float& rval, StatementAt& where, QXCM& cm,
                     Status& st);

// CMPSC for one kind of value: the word (fitted to word's length, blank
// when absent), the integer or the real (-1 when absent).
void word_statement(std::string_view keywrd, int32_t nw, bool& found, std::string& word, QXCM& cm,
                    Status& st);
void integer_statement(std::string_view keywrd, int32_t nw, bool& found, int32_t& value,
                       QXCM& cm, Status& st);
void integer_statement(std::string_view keywrd, int32_t nw, bool& found, int32_t& value,
                       StatementAt& where, QXCM& cm, Status& st);
void real_statement(std::string_view keywrd, int32_t nw, bool& found, float& value, QXCM& cm,
                    Status& st);

// The statement "<keywrd> = yes|no ;": sets flag and echoes "(<text>.)".
// Absent: flag unchanged, nothing written.  A blank no_text echoes "Not "
// and the yes_text with its first letter's case changed.
void CMPYN(std::string_view keywrd, bool& flag, std::string_view yes_text,
           std::string_view no_text, QXCM& cm, Status& st);

// The statement beginning with keywrd whose word nw is accepted by its
// first letter, one of allowed (either case); ch is the letter as allowed
// writes it.  found false when absent.
void CMPSOC(std::string_view keywrd, int32_t nw, std::string_view allowed, bool& found, char& ch,
            QXCM& cm, Status& st);

// Checks that the word given by pos and nskip (as for CMGNWC) is expected
// (without regard to case and trailing blanks); otherwise a semantic-error
// report and "E-Error in Command file statement".
void CMEXWD(std::string_view expected, int64_t pos, int64_t& next, int32_t nskip,
            const QXCM& cm, int64_t num, Status& st);

// Writes the statement num with a "?" under store position cmchps and the
// line naming a syntax (kind "sy") or semantic ("sm") error.  Only writes:
// the caller sets its own status afterwards.
void CMSEP(std::string_view kind, const QXCM& cm, int64_t num, int64_t cmchps, Status& st);

}  // namespace morvick

#endif
