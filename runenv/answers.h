// Answers from the terminal, a Stored-input file or a text file.
//
// Every answer the program needs is one line read through QXINC2.  Unit 0 is
// the terminal, or the Stored-input file when one is in use (run-control
// position stored_input); any other unit is an open text file.  A line accepted
// from unit 0 is checked for control characters, echoed, copied to the
// store-inputs file when there is one, and has its '!' comment removed.
//
//   std::string answer(70, ' ');
//   QXINCS(answer, st);                 // one line, blank padded
//   std::string yn(1, ' ');
//   ANSCK(yn, "yn", st);                // 'y' or 'n'
//   int32_t n = 0;
//   QXBET(1, 10, n, st);                // an integer from 1 to 10
//
// In recovery mode (run-control position recovery) an invalid answer is asked
// again; in batch mode it ends the run with an error status.
#ifndef MORVICK_RUNENV_ANSWERS_H
#define MORVICK_RUNENV_ANSWERS_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/hooks.h"
#include "runenv/status.h"

namespace morvick {

// The longest answer accepted from the terminal or the Stored-input file
// (characters before the comment), and the longest line read.
inline constexpr int32_t kLongestAnswer = 500;
inline constexpr int32_t kReadLength = 512;
// The status of an invalid answer in batch (non-recovery) mode.
inline constexpr std::string_view kNonRecovery = "E-Unexpected input in non-recovery mode";

// The invalid answers in a row that one prompt takes before the run stops:
// input that gives nothing else (a file or pipe that repeats one wrong
// answer) would otherwise be asked again without end.
inline constexpr int32_t kInvalidAnswersInARow = 100;

// The invalid answers given in a row to one prompt, kept by the prompt
// while it asks again in recovery mode:
//
//   InvalidAnswers invalid;
//   for (;;) {
//     ... read an answer; when it is valid, return ...
//     if (!invalid.another("ROUTINE", st)) return;  // the run stops
//     ... "Please enter it again." ...
//   }
class InvalidAnswers {
 public:
  // One more invalid answer: true while the prompt may ask again; at the
  // limit a message saying so, the status "E-Too many invalid answers" and
  // false.
  bool another(std::string_view routine, Status& st);
  // A valid answer: the count starts again.
  void reset() { count_ = 0; }

 private:
  int32_t count_ = 0;
};

// One line into line (blank padded or cut to line.size()), without its
// comment.  got is true when a line was accepted; false when a read from a
// file unit failed in recovery mode.
void QXINC2(int32_t unit, std::string& line, bool& got, Status& st);
// The same; cut tells that a line of a file held usable characters (before
// its comment) beyond line.size(), which line does not show.
void QXINC2(int32_t unit, std::string& line, bool& got, bool& cut, Status& st);
// One answer from the terminal or Stored-input file; no line accepted is
// "E-DONEOK problem".
void QXINCS(std::string& answer, Status& st);
// A menu's prompt shown, then one answer of up to 70 characters read into
// line (QXINCS) and put in lower case.
void menu_selection(std::string_view prompt, std::string& line, Status& st);
// A one-character answer (answer.size() must be 1) that is one of the
// characters of choices, either case.
void ANSCK(std::string& answer, std::string_view choices, Status& st);
// The free-format reader of integers that QXINIA reads its answers with:
// QXINI2 (datafiles/text_values.h) on unit 0, installed at start-up.
struct AnswerServices {
  Hook<"QXINI2", void(int32_t, std::string_view, int32_t, std::span<int32_t>, int32_t, int32_t,
                      int32_t, bool&, Status&)>
      read_integers;
};
inline AnswerServices& answer_services() { return installed_hooks<AnswerServices>; }

// count integers into values[first-1], values[first-1+stride], ...;
// capacity is the array's declared size.
void QXINIA(int32_t capacity, std::span<int32_t> values, int32_t first, int32_t count,
            int32_t stride, Status& st);
// One integer.
void QXINNT(int32_t& value, Status& st);
// One integer not below minimum.
void QXINIM(int32_t& value, int32_t minimum, Status& st);
// One integer from minimum to maximum.
void QXBET(int32_t minimum, int32_t maximum, int32_t& value, Status& st);
// After a failed open: whether to type another file name.
void QXDFNM(bool& again, Status& st);

// The input counters of the two sources (the terminal when state is 'n',
// else the Stored-input file).  Actions "s" store character, line and
// position; "i" add 1 to the counter and return it in count; "?" return
// character, line, position and count; "L" return count; "b" clear both
// sources.
void QXSTIL(std::string_view action, char state, char& character, int32_t& line,
            int32_t& position, int32_t& count, Status& st);

// Removes a '!' comment from the first length characters of line: "!!"
// stands for one '!'.  length becomes the length before the comment.
void QXISEX(std::span<char> line, int32_t& length, Status& st);

// The prompt mark before each read from the terminal: nothing on this
// build.
void QXCPMT(Status& st);

// A two-digit year in four digits: below 90 is 20xx, else 19xx.
int32_t QXYNO(int32_t year);

}  // namespace morvick

#endif
