// Answers from the terminal, the Stored-input file and text files.
#include "runenv/answers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "runenv/context.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/measured_lines.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// The input counters of the terminal (0) and the Stored-input file (1),
// with the control character remembered for each.
struct QXSTILCounters {
  struct Source {
    int32_t count = 0;
    char character = ' ';
    int32_t line = 0;
    int32_t position = 0;
  };
  std::array<Source, 2> sources{};
};

// What QXINC2 keeps between calls: the character codes it looks for and
// its line buffers (nothing is allocated per line).
struct QXINC2State {
  bool codes_known = false;
  char tab = '\t';
  char control_z = '\x1a';
  int32_t read_length = kReadLength;
  char line[kReadLength];
  std::string clean = std::string(kReadLength, ' ');
};

// A read from the terminal that fails again and again cannot be mended by
// asking again: after this many failures in a row the read gives up.
constexpr int kReadErrorsInARow = 5;

constexpr std::string_view kControlCharacterStatus =
    "E-Control character in Stored-input file/terminal input";

// The length of text[0..n) without trailing blanks (0 when all blank).
std::size_t trimmed_length(const char* text, std::size_t n) {
  while (n > 0 && text[n - 1] == ' ') --n;
  return n;
}

// Copies the first n characters of text into out, blank padded or cut.
void copy_to(std::string& out, const char* text, std::size_t n) {
  const std::size_t k = std::min(n, out.size());
  std::memcpy(out.data(), text, k);
  std::memset(out.data() + k, ' ', out.size() - k);
}

QXINC2State& qxinc2_state(Status& st) {
  QXINC2State& s = ctx().part<QXINC2State>();
  if (!s.codes_known) {
    int32_t tab = 9, control_z = 26, max_read = kReadLength;
    QXBNF1("tab", tab, st);
    QXBNF1("ctrlz", control_z, st);
    QXBNF1("max read length", max_read, st);
    s.tab = static_cast<char>(tab);
    s.control_z = static_cast<char>(control_z);
    s.read_length = std::clamp(max_read, 1, kReadLength);
    s.codes_known = !st.failed();
  }
  return s;
}

// In recovery mode true; in batch mode the status batch_status and false.
bool recovering(std::string_view batch_status, std::string_view routine, Status& st) {
  bool recovery = false;
  QXREC(recovery, st);
  if (trace_failed(st, routine)) return false;
  if (!recovery) fail_traced(batch_status, routine, st);
  return recovery;
}

// After an invalid answer: true when the caller may ask again, in recovery
// mode until the prompt has had too many in a row.
bool asking_again(std::string_view batch_status, std::string_view routine,
                  InvalidAnswers& invalid, Status& st) {
  return recovering(batch_status, routine, st) && invalid.another(routine, st);
}

void having_such_a_character(Status& st) {
  QXTO2(R"([Having such a character before the end of the file will)",
        R"(  confuse some compilers and editors.]\n)", "", "", 0, 0, st);
}

// A line of a text file (unit other than 0).
void read_file_line(int32_t unit, std::string& line, bool& got, bool& cut, Status& st) {
  QXINC2State& s = qxinc2_state(st);
  if (trace_failed(st, "QXINC2")) return;
  const std::span<char> buffer(s.line, static_cast<std::size_t>(s.read_length));
  for (;;) {
    std::size_t n = 0;
    bool longer = false;
    int64_t usable_end = 0;
    if (read_measured_line(unit, buffer, n, longer, usable_end) != 0) {
      QXTO(R"(\n Error reading from file.)", st);
      if (trace_failed(st, "QXINC2")) return;
      (void)recovering(kNonRecovery, "QXINC2", st);
      return;
    }
    // A blank line has length 1 and is an answer; a line that begins with a
    // single '!' is skipped.
    int32_t length = std::max<int32_t>(static_cast<int32_t>(trimmed_length(s.line, n)), 1);
    QXISEX(buffer, length, st);
    if (trace_failed(st, "QXINC2")) return;
    if (length == 0) continue;
    copy_to(line, s.line, buffer.size());
    // Usable characters beyond the line's declared length, in the buffer
    // or past it, do not reach the caller.
    if (longer) {
      cut = usable_end > static_cast<int64_t>(line.size());
    } else {
      const std::size_t from = std::min(line.size(), buffer.size());
      cut = std::any_of(buffer.begin() + static_cast<std::ptrdiff_t>(from), buffer.end(),
                        [](char c) { return c != ' '; });
    }
    got = true;
    return;
  }
}

// A line from the terminal or the Stored-input file, as QXINC2 reads it:
// read, checked for control characters, echoed (and stored for a later
// run), its comment removed; lines that hold no answer are passed over.
class TerminalAnswer {
 public:
  TerminalAnswer(QXINC2State& s, std::string& line, bool& got, Status& st)
      : s_(s), buffer_(s.line, static_cast<std::size_t>(s.read_length)), line_(line), got_(got),
        st_(st) {}

  void run() {
    QXCPMT(st_);
    while (one_line() == Turn::again) {
    }
  }

 private:
  // What a line leads to: another line, or the end of the call (an answer
  // or a failure).
  enum class Turn { again, done };
  // What a read leads to: a line to look at, or a turn.
  enum class Read { line, again, done };

  bool failed() { return trace_failed(st_, "QXINC2"); }
  Turn fail(std::string_view status) {
    fail_traced(status, "QXINC2", st_);
    return Turn::done;
  }
  // The prompt again, then another line.
  Turn prompt_again() {
    QXCPMT(st_);
    return Turn::again;
  }

  Turn one_line() {
    state_ = 'n';
    sti_unit_ = 0;
    QXSTI(state_, sti_unit_, st_);
    if (failed()) return Turn::done;
    character_ = ' ';
    at_line_ = at_position_ = count_ = 0;
    QXSTIL("i", state_, character_, at_line_, at_position_, count_, st_);
    if (failed()) return Turn::done;
    got_line_ = io::LineRead{};
    Read read = Read::line;
    if (state_ == 'n') {
      read = read_terminal();
    } else if (state_ == 'u' || state_ == 'a') {
      read = read_stored();
    } else {
      fail_internal("E-Unexpected ISSTI", "QXINC2", st_);
      return Turn::done;
    }
    if (read == Read::again) return Turn::again;
    if (read == Read::done) return Turn::done;
    if (r_ != 0) return read_error();
    read_errors_ = 0;
    if (!controls_allowed()) return Turn::done;
    if (!got_line_.ended) return unended();
    return answer();
  }

  // From either source a line is kept to the buffer's length (the rest of
  // it is lost) and read no further than a bound, so that input without
  // line ends is refused rather than waited on.
  Read read_terminal() {
    r_ = io::read_line_bounded(0, buffer_, io::kUnendedLine, got_line_);
    if (r_ != io::kEndOfFile) return Read::line;
    QXTO1(R"(\n  **STOP since end of file reached during\n%s)",
          "    a read statement from default input unit *.", 0, st_);
    if (!failed()) fail("E--END OF FILE DURING READ");
    return Read::done;
  }

  Read read_stored() {
    io::pass_byte_order_mark(sti_unit_);
    r_ = io::read_line_bounded(sti_unit_, buffer_, io::kUnendedLine, got_line_);
    if (r_ != io::kEndOfFile) return Read::line;
    if (state_ == 'u') {
      QXTO2(R"(\n  ** END OF FILE reached during a read from)",
            R"(\n    the Stored-input file on unit number %i.)", "", "", sti_unit_, 0, st_);
      if (!failed()) fail("E--END OF FILE DURING READ");
      return Read::done;
    }
    return terminal_after_stored() ? Read::again : Read::done;
  }

  // The end of an incomplete Stored-input file: the answers now come from
  // the terminal and are added to the file.
  bool terminal_after_stored() {
    QXSSTI('n', sti_unit_, st_);
    if (failed()) return false;
    QXSSIF(true, sti_unit_);
    char log_state = 'n';
    int32_t log_unit = 0;
    QXLOG(log_state, log_unit, st_);
    if (failed()) return false;
    if (log_state != 'n') {
      QXSLOG(true, log_unit, 'b', st_);
      if (failed()) return false;
    }
    bool done = false;
    ENDSEQ(sti_unit_, "formatted", done, st_);
    if (failed()) return false;
    if (!done) return (fail("E-ENDSEQ failed"), false);
    QXIEFN(0, sti_unit_, "Finished reading incomplete Stored-input file", st_);
    if (failed()) return false;
    QXTO2(R"(\n  Please respond to the previous prompt )", R"(and to all that follow.\n%s)",
          "  Your answers will be added to this Stored-input file.", "", 0, 0, st_);
    if (failed()) return false;
    QXCPMT(st_);
    return true;
  }

  // A read that failed: asked again in recovery mode, a few times at most.
  Turn read_error() {
    QXTO(R"(\n Error reading your input.)", st_);
    if (failed()) return Turn::done;
    bool recovery = false;
    QXREC(recovery, st_);
    if (failed()) return Turn::done;
    if (!recovery || ++read_errors_ >= kReadErrorsInARow)
      return fail("E-Unexpected input in non-recovery mode");
    QXTO(R"(\n Please input it again.)", st_);
    if (failed()) return Turn::done;
    return prompt_again();
  }

  // Control characters, for both sources: refused, except a Control-Z
  // that ends the last line of a file; tabs become blanks.
  bool controls_allowed() {
    length_ = trimmed_length(s_.line, got_line_.stored);
    source_ = state_ == 'n' ? "terminal data (or input file)" : "Stored-input file";
    QXSTIL("?", state_, character_, at_line_, at_position_, count_, st_);
    if (failed()) return false;
    if (character_ == s_.control_z && length_ > 0) {
      QXTOG('t', 0, R"(\n \%\% Found a Control-Z character in the %t)",
            R"(\n   at character position %i in line %i.)",
            R"(\n   Please remove this character and try again.\n)", source_, "", "",
            at_position_, at_line_, 0.0f, 0.0f, st_);
      return refuse_control_z();
    }
    const std::string_view raw(s_.line, length_);
    bool found = false;
    int32_t p = 0;
    QXRMCC(raw, std::string_view(&s_.tab, 1), "", s_.clean, found, p, st_);
    if (failed()) return false;
    if (found && !control_at(raw, p)) return false;
    std::memcpy(s_.line, s_.clean.data(), length_);
    return true;
  }

  // The control character at position p of the line.
  bool control_at(std::string_view raw, int32_t p) {
    const char c = raw[static_cast<std::size_t>(p - 1)];
    if (c == s_.control_z && static_cast<std::size_t>(p) == length_) {
      // A Control-Z may end the last line of a file.
      char z = c;
      int32_t line_no = count_, position = p;
      QXSTIL("s", state_, z, line_no, position, count_, st_);
      return !failed();
    }
    if (c == s_.control_z) {
      QXTOG('t', 0, R"(\n \%\% Found a Control-Z character in the %t)",
            R"(\n   at character position %i in line %i \n%t)",
            R"(\n   Please remove this character and try again.\n)", source_, raw, "", p, count_,
            0.0f, 0.0f, st_);
      return refuse_control_z();
    }
    QXTOG('t', 0, R"(\n \%\% Found a Control Character in the %t)",
          R"(\n   at character position %i in line %i\n%t)",
          R"(\n   Please remove this character and try again.\n)", source_, raw, "", p, count_,
          0.0f, 0.0f, st_);
    if (failed()) return false;
    QXTO1(R"(   [The offending character has ICHAR value %i.]\n)", "",
          static_cast<int32_t>(static_cast<unsigned char>(c)), st_);
    if (failed()) return false;
    fail(kControlCharacterStatus);
    return false;
  }

  bool refuse_control_z() {
    if (failed()) return false;
    having_such_a_character(st_);
    if (failed()) return false;
    fail(kControlCharacterStatus);
    return false;
  }

  // Echo (comment included), and the copy for a later run; then the
  // comment goes, and a line with nothing before it is not an answer.
  Turn answer() {
    const std::size_t echo_length = trimmed_length(s_.line, length_);
    const std::string_view echo(s_.line, echo_length);
    QXTO1("%t", echo, 0, st_);
    if (failed()) return Turn::done;
    bool storing = false;
    int32_t store_unit = 0;
    QXSIF(storing, store_unit, st_);
    if (failed()) return Turn::done;
    if (storing) {
      QXTOG('f', store_unit, "%t", R"(\x)", R"(\x)", echo, " ", " ", 0, 0, 0.0f, 0.0f, st_);
      if (failed()) return Turn::done;
    }
    int32_t kept = std::max<int32_t>(static_cast<int32_t>(echo_length), 1);
    QXISEX(buffer_, kept, st_);
    if (failed()) return Turn::done;
    if (kept == 0) return prompt_again();
    copy_to(line_, s_.line, buffer_.size());
    if (kept > kLongestAnswer)
      return too_long(R"(\n   input line has at least %i non-comment characters.\n)", kept);
    got_ = true;
    return Turn::done;
  }

  // A line that had not ended when the bound was reached: no answer can be
  // taken from it, whatever it holds.
  Turn unended() {
    return too_long(R"(\n   input line has not ended after %i characters.\n)",
                    static_cast<int32_t>(got_line_.length));
  }

  // The refusal of a line too long for an answer: how it is too long, with
  // count, follows the most accepted.
  Turn too_long(std::string_view how, int32_t count) {
    QXTOG('t', 0, R"(\n \%\% Problem reading input from terminal (or STI file).)",
          R"(\n  Maximum number of characters accepted is %i but)", how, "", "", "",
          kLongestAnswer, count, 0.0f, 0.0f, st_);
    if (failed()) return Turn::done;
    return fail("E-Terminal input too long");
  }

  QXINC2State& s_;
  const std::span<char> buffer_;
  std::string& line_;
  bool& got_;
  Status& st_;
  int read_errors_ = 0;  // failed reads in a row
  // The source of this line and its position counters.
  char state_ = 'n';
  int32_t sti_unit_ = 0;
  char character_ = ' ';
  int32_t at_line_ = 0, at_position_ = 0, count_ = 0;
  std::string_view source_;
  // The line read.
  int32_t r_ = 0;
  io::LineRead got_line_;
  std::size_t length_ = 0;  // without trailing blanks
};

}  // namespace

void QXINC2(int32_t unit, std::string& line, bool& got, Status& st) {
  bool cut = false;
  QXINC2(unit, line, got, cut, st);
}

void QXINC2(int32_t unit, std::string& line, bool& got, bool& cut, Status& st) {
  got = false;
  cut = false;
  if (unit != 0) return read_file_line(unit, line, got, cut, st);
  QXINC2State& s = qxinc2_state(st);
  if (trace_failed(st, "QXINC2")) return;
  TerminalAnswer(s, line, got, st).run();
}

bool InvalidAnswers::another(std::string_view routine, Status& st) {
  if (++count_ < kInvalidAnswersInARow) return true;
  QXTO1(R"(\n \%\% Stopping after %i invalid answers in a row to the same question.)", "",
        count_, st);
  if (!trace_failed(st, routine)) fail_traced("E-Too many invalid answers", routine, st);
  return false;
}

void QXINCS(std::string& answer, Status& st) {
  bool got = false;
  QXINC2(0, answer, got, st);
  if (trace_failed(st, "QXINCS")) return;
  if (!got) fail_internal("E-DONEOK problem", "QXINCS", st);
}

void menu_selection(std::string_view prompt, std::string& line, Status& st) {
  QXTO(prompt, st);
  if (st.failed()) return;
  line.assign(70, ' ');
  QXINCS(line, st);
  if (!st.failed()) KRTRCS(line, "lower", st);
}

void ANSCK(std::string& answer, std::string_view choices, Status& st) {
  TSTEQI(static_cast<int32_t>(answer.size()), 1, "E 1 130", st);
  if (trace_failed(st, "ANSCK")) return;
  InvalidAnswers invalid;
  for (;;) {
    QXINCS(answer, st);
    if (trace_failed(st, "ANSCK")) return;
    if (choices.find(answer[0]) != std::string_view::npos) return;
    char swapped = answer[0];
    CHCS1(answer[0], swapped, st);
    if (trace_failed(st, "ANSCK")) return;
    if (choices.find(swapped) != std::string_view::npos) {
      answer[0] = swapped;
      return;
    }
    QXTO1(R"( Your choice '%t' is not one of those expected.)", answer, 0, st);
    if (trace_failed(st, "ANSCK")) return;
    if (choices.size() <= 20) {
      QXTO(R"( Your choice must be one of the following:)", st);
      if (trace_failed(st, "ANSCK")) return;
      std::string list;
      for (char c : choices) {
        list += "  ";
        list += c;
      }
      QXTO1("%t", list, 0, st);
      if (trace_failed(st, "ANSCK")) return;
    }
    if (!asking_again("E-Unexpected choice in batch", "ANSCK", invalid, st)) return;
    QXTO(R"(Please enter your choice again.)", st);
    if (trace_failed(st, "ANSCK")) return;
  }
}

void QXINIA(int32_t capacity, std::span<int32_t> values, int32_t first, int32_t count,
            int32_t stride, Status& st) {
  bool ok = false;
  answer_services().read_integers(0, "qx", capacity, values, first, count, stride, ok, st);
  if (trace_failed(st, "QXINIA")) return;
  if (!ok) fail_internal("E-DONEOK problem", "QXINIA", st);
}

void QXINNT(int32_t& value, Status& st) {
  int32_t v[1] = {value};
  QXINIA(1, v, 1, 1, 1, st);
  if (trace_failed(st, "QXINNT")) return;
  value = v[0];
}

void QXINIM(int32_t& value, int32_t minimum, Status& st) {
  InvalidAnswers invalid;
  for (;;) {
    QXINNT(value, st);
    if (trace_failed(st, "QXINIM")) return;
    if (value >= minimum) return;
    QXTO1(R"(\n Your response must be greater than or equal to %i.)", "", minimum, st);
    if (trace_failed(st, "QXINIM")) return;
    if (!asking_again(kNonRecovery, "QXINIM", invalid, st)) return;
    QXTO(R"( Please enter your response again.)", st);
    if (trace_failed(st, "QXINIM")) return;
  }
}

void QXBET(int32_t minimum, int32_t maximum, int32_t& value, Status& st) {
  TSTLEI(minimum, maximum, "E 1 110", st);
  if (trace_failed(st, "QXBET")) return;
  InvalidAnswers invalid;
  for (;;) {
    QXINNT(value, st);
    if (trace_failed(st, "QXBET")) return;
    if (value < minimum) {
      QXTO2(R"(\n Your input %i is lower than expected.)", R"(\n  It must be at least %i.)", "",
            "", value, minimum, st);
    } else if (value > maximum) {
      QXTO2(R"(\n Your input %i is larger than expected.)",
            R"(\n  It must not be more than %i.)", "", "", value, maximum, st);
    } else {
      return;
    }
    if (trace_failed(st, "QXBET")) return;
    if (!asking_again("E-INVALID INPUT IN NON-RECOVERY MODE", "QXBET", invalid, st)) return;
    QXTO2(R"(\n Please input the integer again.)", R"(\n  (It must be between %i and %i.))",
          "", "", minimum, maximum, st);
    if (trace_failed(st, "QXBET")) return;
  }
}

void QXDFNM(bool& again, Status& st) {
  if (!recovering(kNonRecovery, "QXDFNM", st)) return;
  QXTO(R"(\n Do you wish to enter a different file name?    [Y/n])", st);
  if (trace_failed(st, "QXDFNM")) return;
  std::string answer(1, ' ');
  ANSCK(answer, " yn", st);
  if (trace_failed(st, "QXDFNM")) return;
  again = answer[0] != 'n';
  if (!again) {
    QXTO(R"(  (Not attempting again to open the file.))", st);
    trace_failed(st, "QXDFNM");
  }
}

void QXSTIL(std::string_view action, char state, char& character, int32_t& line,
            int32_t& position, int32_t& count, Status& st) {
  QXSTILCounters& c = ctx().part<QXSTILCounters>();
  QXSTILCounters::Source& s = c.sources[state == 'n' ? 0 : 1];
  if (action == "s") {
    s.character = character;
    s.line = line;
    s.position = position;
  } else if (action == "i") {
    // A 32-bit counter that wraps rather than overflows.
    s.count = static_cast<int32_t>(static_cast<uint32_t>(s.count) + 1u);
    count = s.count;
  } else if (action == "?") {
    character = s.character;
    line = s.line;
    position = s.position;
    count = s.count;
  } else if (action == "L") {
    count = s.count;
  } else if (action == "b") {
    c.sources = {};
  } else {
    fail_internal("E-Unexpected ACTION=" + std::string(action), "QXSTIL", st);
  }
}

void QXISEX(std::span<char> line, int32_t& length, Status&) {
  std::size_t n = std::min(static_cast<std::size_t>(std::max(length, 0)), line.size());
  std::size_t i = 0;
  while (i < n) {
    const void* hit = std::memchr(line.data() + i, '!', n - i);
    if (hit == nullptr) break;
    i = static_cast<std::size_t>(static_cast<const char*>(hit) - line.data());
    if (i + 1 == n) {
      // A '!' that is the last character.
      line[i] = ' ';
      --n;
      break;
    }
    if (line[i + 1] == '!') {
      // "!!" stands for one '!': the rest moves one place left.
      std::memmove(line.data() + i + 1, line.data() + i + 2, n - i - 2);
      line[n - 1] = ' ';
      --n;
      ++i;
      continue;
    }
    std::fill(line.begin() + static_cast<std::ptrdiff_t>(i), line.end(), ' ');
    n = i;
    break;
  }
  length = static_cast<int32_t>(n);
}

void QXCPMT(Status&) {}

int32_t QXYNO(int32_t year) { return year < 90 ? 2000 + year : 1900 + year; }

}  // namespace morvick
