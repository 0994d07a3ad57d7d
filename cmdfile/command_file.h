// The Command-file reader: two passes over the Command file against the
// statement prototypes, filling the in-memory store (struct QXCM,
// tables/stores.h).
//
// The main program, when the run has a Command file:
//
//   QXCM& cm = qxcm();
//   QXCM_QXALCM('p', 1, 1, st);
//   KVRCMF(unit, cm, 1, debug, st);              // sizing pass: silent
//   QXCM_QXALCM('d', cm.NCM, cm.characters_needed, st);
//   KVRCMF(unit, cm, 0, debug, st);              // filling pass: echo, errors
//
// The sizing pass reads the file once and keeps its lines (each cut at 512
// characters); the filling pass works on the kept lines, so both passes see
// the same text.  The sizing pass leaves the statement count in NCM and the
// number of characters the statements need in QXCM::characters_needed (and
// in CMST(1) when the store has an entry).
#ifndef MORVICK_CMDFILE_COMMAND_FILE_H
#define MORVICK_CMDFILE_COMMAND_FILE_H

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runenv/context.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "tables/stores.h"

namespace morvick {

// The longest line kept; the rest of a longer line is lost.
inline constexpr std::size_t kCommandLineWidth = 512;
// The longest line allowed before its comment (filling pass).
inline constexpr int32_t kCommandLineAllowed = 500;
// Marker between the stored lines of a verbal statement (code 1).
inline constexpr char kVerbalMarker = '\x01';

// The lines of the Command file as the sizing pass read them: one block of
// text, line k from starts[k-1] with lengths[k-1] characters (at most
// 512, a CR before LF already dropped).  Kept between the passes for the
// unit they were read from; the filling pass clears them.
struct CMRDF1 {
  int32_t unit = 0;           // 0: nothing kept
  bool complete = false;      // the whole file was read
  std::string text;
  std::vector<int64_t> starts;
  std::vector<int32_t> lengths;
};
inline CMRDF1& cmrdf1() { return ctx().part<CMRDF1>(); }

// Fills the prototype table (cmdfile/statement_prototypes.h) and reads
// the Command file on `unit` into the store.  pass nonzero: sizing pass;
// 0: filling pass, which after any statement error writes the closing
// report and fails with "E-Error in command file input".  debg is the
// debug table (debg[129] is DEBG(130)).
void KVRCMF(int32_t unit, QXCM& cm, int32_t pass, std::span<const int32_t> debg, Status& st);

// One pass over the file.  prototypes holds nprot entries (any width,
// normally 256).  On return all_correct tells whether no statement error
// was found; NCM is the number of statements; in the sizing pass
// characters_needed (and CMST(1) when MMCM >= 1) is the number of
// characters the statements need; in the filling pass CMST, CMEN and CMCH
// hold the statements.
void CMRDF(int32_t unit, int32_t nprot, TextArrayView prototypes, int32_t pass, QXCM& cm,
           bool& all_correct, Status& st);

}  // namespace morvick

#endif
