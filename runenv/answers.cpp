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

// After an invalid answer: in recovery mode true (the caller asks again);
// in batch mode the status batch_status and false.
bool asking_again(std::string_view batch_status, std::string_view routine, Status& st) {
  bool recovery = false;
  QXREC(recovery, st);
  if (trace_failed(st, routine)) return false;
  if (!recovery) fail_traced(batch_status, routine, st);
  return recovery;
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
      (void)asking_again("E-Unexpected input in non-recovery mode", "QXINC2", st);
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
  const std::span<char> buffer(s.line, static_cast<std::size_t>(s.read_length));
  int read_errors = 0;
  QXCPMT(st);
  for (;;) {
    char state = 'n';
    int32_t sti_unit = 0;
    QXSTI(state, sti_unit, st);
    if (trace_failed(st, "QXINC2")) return;
    char character = ' ';
    int32_t at_line = 0, at_position = 0, count = 0;
    QXSTIL("i", state, character, at_line, at_position, count, st);
    if (trace_failed(st, "QXINC2")) return;

    std::size_t n = 0;
    int32_t r = 0;
    bool overlong = false;  // a Stored-input line goes on past the buffer, outside a comment
    if (state == 'n') {
      r = io::read_line(0, buffer, &n);
      if (r == io::kEndOfFile) {
        QXTO1(R"(\n  **STOP since end of file reached during\n%s)",
              "    a read statement from default input unit *.", 0, st);
        if (trace_failed(st, "QXINC2")) return;
        return fail_traced("E--END OF FILE DURING READ", "QXINC2", st);
      }
    } else if (state == 'u' || state == 'a') {
      // Read no further than the buffer, so that a file without line ends
      // is refused rather than read without end; the rest of a line whose
      // comment began inside is skipped.
      r = io::read_line_within(sti_unit, buffer, &n, overlong);
      if (r == 0 && overlong && comment_begins(std::string_view(s.line, n))) {
        overlong = false;
        r = io::read_line(sti_unit, std::span<char>(), nullptr);
      }
      if (r == io::kEndOfFile && state == 'u') {
        QXTO2(R"(\n  ** END OF FILE reached during a read from)",
              R"(\n    the Stored-input file on unit number %i.)", "", "", sti_unit, 0, st);
        if (trace_failed(st, "QXINC2")) return;
        return fail_traced("E--END OF FILE DURING READ", "QXINC2", st);
      }
      if (r == io::kEndOfFile) {
        // The end of an incomplete Stored-input file: the answers now come
        // from the terminal and are added to the file.
        QXSSTI('n', sti_unit, st);
        if (trace_failed(st, "QXINC2")) return;
        QXSSIF(true, sti_unit);
        char log_state = 'n';
        int32_t log_unit = 0;
        QXLOG(log_state, log_unit, st);
        if (trace_failed(st, "QXINC2")) return;
        if (log_state != 'n') {
          QXSLOG(true, log_unit, 'b', st);
          if (trace_failed(st, "QXINC2")) return;
        }
        bool done = false;
        ENDSEQ(sti_unit, "formatted", done, st);
        if (trace_failed(st, "QXINC2")) return;
        if (!done) return fail_traced("E-ENDSEQ failed", "QXINC2", st);
        QXIEFN(0, sti_unit, "Finished reading incomplete Stored-input file", st);
        if (trace_failed(st, "QXINC2")) return;
        QXTO2(R"(\n  Please respond to the previous prompt )", R"(and to all that follow.\n%s)",
              "  Your answers will be added to this Stored-input file.", "", 0, 0, st);
        if (trace_failed(st, "QXINC2")) return;
        QXCPMT(st);
        continue;
      }
    } else {
      return fail_internal("E-Unexpected ISSTI", "QXINC2", st);
    }
    if (r != 0) {
      QXTO(R"(\n Error reading your input.)", st);
      if (trace_failed(st, "QXINC2")) return;
      bool recovery = false;
      QXREC(recovery, st);
      if (trace_failed(st, "QXINC2")) return;
      if (!recovery || ++read_errors >= kReadErrorsInARow)
        return fail_traced("E-Unexpected input in non-recovery mode", "QXINC2", st);
      QXTO(R"(\n Please input it again.)", st);
      if (trace_failed(st, "QXINC2")) return;
      QXCPMT(st);
      continue;
    }
    read_errors = 0;

    // Control characters, for both sources.
    const std::size_t length = trimmed_length(s.line, n);
    const std::string_view source =
        state == 'n' ? "terminal data (or input file)" : "Stored-input file";
    QXSTIL("?", state, character, at_line, at_position, count, st);
    if (trace_failed(st, "QXINC2")) return;
    if (character == s.control_z && length > 0) {
      QXTOG('t', 0, R"(\n \%\% Found a Control-Z character in the %t)",
            R"(\n   at character position %i in line %i.)",
            R"(\n   Please remove this character and try again.\n)", source, "", "",
            at_position, at_line, 0.0f, 0.0f, st);
      if (trace_failed(st, "QXINC2")) return;
      having_such_a_character(st);
      if (trace_failed(st, "QXINC2")) return;
      return fail_traced(kControlCharacterStatus, "QXINC2", st);
    }
    const std::string_view raw(s.line, length);
    bool found = false;
    int32_t p = 0;
    QXRMCC(raw, std::string_view(&s.tab, 1), "", s.clean, found, p, st);
    if (trace_failed(st, "QXINC2")) return;
    if (found) {
      const char c = raw[static_cast<std::size_t>(p - 1)];
      if (c == s.control_z && static_cast<std::size_t>(p) == length) {
        // A Control-Z may end the last line of a file.
        char z = c;
        int32_t line_no = count, position = p;
        QXSTIL("s", state, z, line_no, position, count, st);
        if (trace_failed(st, "QXINC2")) return;
      } else if (c == s.control_z) {
        QXTOG('t', 0, R"(\n \%\% Found a Control-Z character in the %t)",
              R"(\n   at character position %i in line %i \n%t)",
              R"(\n   Please remove this character and try again.\n)", source, raw, "", p,
              count, 0.0f, 0.0f, st);
        if (trace_failed(st, "QXINC2")) return;
        having_such_a_character(st);
        if (trace_failed(st, "QXINC2")) return;
        return fail_traced(kControlCharacterStatus, "QXINC2", st);
      } else {
        QXTOG('t', 0, R"(\n \%\% Found a Control Character in the %t)",
              R"(\n   at character position %i in line %i\n%t)",
              R"(\n   Please remove this character and try again.\n)", source, raw, "", p,
              count, 0.0f, 0.0f, st);
        if (trace_failed(st, "QXINC2")) return;
        QXTO1(R"(   [The offending character has ICHAR value %i.]\n)", "",
              static_cast<int32_t>(static_cast<unsigned char>(c)), st);
        if (trace_failed(st, "QXINC2")) return;
        return fail_traced(kControlCharacterStatus, "QXINC2", st);
      }
    }
    std::memcpy(s.line, s.clean.data(), length);
    const std::size_t echo_length = trimmed_length(s.line, length);
    const std::string_view echo(s.line, echo_length);

    // Echo (comment included), and the copy for a later run.
    QXTO1("%t", echo, 0, st);
    if (trace_failed(st, "QXINC2")) return;
    bool storing = false;
    int32_t store_unit = 0;
    QXSIF(storing, store_unit, st);
    if (trace_failed(st, "QXINC2")) return;
    if (storing) {
      QXTOG('f', store_unit, "%t", R"(\x)", R"(\x)", echo, " ", " ", 0, 0, 0.0f, 0.0f, st);
      if (trace_failed(st, "QXINC2")) return;
    }

    // The comment goes; a line with nothing before it is not an answer.
    int32_t kept = std::max<int32_t>(static_cast<int32_t>(echo_length), 1);
    QXISEX(buffer, kept, st);
    if (trace_failed(st, "QXINC2")) return;
    if (kept == 0) {
      QXCPMT(st);
      continue;
    }
    copy_to(line, s.line, buffer.size());
    if (kept > kLongestAnswer || overlong) {
      QXTOG('t', 0, R"(\n \%\% Problem reading input from terminal (or STI file).)",
            R"(\n  Maximum number of characters accepted is %i but)",
            R"(\n   input line has at least %i non-comment characters.\n)", "", "", "",
            kLongestAnswer, overlong ? static_cast<int32_t>(n) : kept, 0.0f, 0.0f, st);
      if (trace_failed(st, "QXINC2")) return;
      return fail_traced("E-Terminal input too long", "QXINC2", st);
    }
    got = true;
    return;
  }
}

void QXINCS(std::string& answer, Status& st) {
  bool got = false;
  QXINC2(0, answer, got, st);
  if (trace_failed(st, "QXINCS")) return;
  if (!got) fail_internal("E-DONEOK problem", "QXINCS", st);
}

void ANSCK(std::string& answer, std::string_view choices, Status& st) {
  TSTEQI(static_cast<int32_t>(answer.size()), 1, "E 1 130", st);
  if (trace_failed(st, "ANSCK")) return;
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
    if (!asking_again("E-Unexpected choice in batch", "ANSCK", st)) return;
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
  for (;;) {
    QXINNT(value, st);
    if (trace_failed(st, "QXINIM")) return;
    if (value >= minimum) return;
    QXTO1(R"(\n Your response must be greater than or equal to %i.)", "", minimum, st);
    if (trace_failed(st, "QXINIM")) return;
    if (!asking_again("E-Unexpected input in non-recovery mode", "QXINIM", st)) return;
    QXTO(R"( Please enter your response again.)", st);
    if (trace_failed(st, "QXINIM")) return;
  }
}

void QXBET(int32_t minimum, int32_t maximum, int32_t& value, Status& st) {
  TSTLEI(minimum, maximum, "E 1 110", st);
  if (trace_failed(st, "QXBET")) return;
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
    if (!asking_again("E-INVALID INPUT IN NON-RECOVERY MODE", "QXBET", st)) return;
    QXTO2(R"(\n Please input the integer again.)", R"(\n  (It must be between %i and %i.))",
          "", "", minimum, maximum, st);
    if (trace_failed(st, "QXBET")) return;
  }
}

void QXDFNM(bool& again, Status& st) {
  if (!asking_again("E-Unexpected input in non-recovery mode", "QXDFNM", st)) return;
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
