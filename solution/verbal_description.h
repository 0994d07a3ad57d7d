// The verbal description of a simulation: the user's lines (typed at the
// terminal or a Stored-input file, or from the Command file's "verbal
// description = ... ;") followed by summary lines that the program adds:
//
//   [Solution method is gragg. Steps = 2,4,6.]
//   [CMF file: <the Command file's name, over as many lines as it needs>]
//
// Lines hold 79 characters.  The summary goes only into spare lines: one
// after a typed description, three after one from the Command file.
#ifndef MORVICK_SOLUTION_VERBAL_DESCRIPTION_H
#define MORVICK_SOLUTION_VERBAL_DESCRIPTION_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/context.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "tables/stores.h"

namespace morvick {

inline constexpr std::size_t kDescriptionWidth = 79;

// The description: DESC (MMDES lines of 79 characters), NUMDES in use.
struct VERBAL_DESCRIPTION {
  TextArray DESC;
  int32_t MMDES = 0;
  int32_t NUMDES = 0;
};
inline VERBAL_DESCRIPTION& verbal_description() { return ctx().part<VERBAL_DESCRIPTION>(); }

// How the run solves: the method's name, the step counts of its nsim
// multi-step calculations, the subintervals and automatic accuracy.
struct SolutionSummary {
  std::string_view method;
  int32_t nsim = 0;
  std::span<const int32_t> steps;
  int32_t subintervals = 1;
  bool automatic_accuracy = false;
};

// Asks for the description, line by line, until "**end".
void VBDSC(const SolutionSummary& how, Status& st);

// Takes the description from the one "verbal description" statement of
// the Command-file store and echoes it.
void PLVDCF(QXCM& cm, const SolutionSummary& how, Status& st);

// Appends the summary line and, with a Command file, its name to lines
// 1..numdes of desc (mmdes lines allocated).
void VBDSCE(int32_t mmdes, int32_t& numdes, TextArraySpan desc, const SolutionSummary& how,
            Status& st);

}  // namespace morvick

#endif
