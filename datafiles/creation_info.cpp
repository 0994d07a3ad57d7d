/*
 * Writes and reads the small records that tell how a data file came about: creation lines,
 * history, write type, blank count, release integers, model and time-date stamps. On Header Array
 * files they are ordinary headers, stored with PUTCV or PUTIV; binary and text files carry a mark
 * followed by the data. A header is read in three steps: a search finds it, back_to_header steps
 * back over it, and GETCVC or GETIMC reads it. Failures travel in the Status argument, with
 * routines adding their name to the trace on the way out.
 */
#include "datafiles/creation_info.h"

#include <algorithm>
#include <array>
#include <string>

#include "datafiles/array_descriptions.h"
#include "datafiles/char_arrays.h"
#include "datafiles/header_records.h"
#include "datafiles/matrices.h"
#include "datafiles/record_checks.h"
#include "datafiles/size_texts.h"
#include "runenv/clocks.h"
#include "runenv/compiler_warnings.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// One width serves all three creation lines. The binary form depends on it, because its reader
// takes the lines as one run of 3 * 70 = 210 bytes.
constexpr std::size_t kCreationLine = 70;
constexpr std::string_view kCreationLongName = "CREATION INFORMATION";
// The long name of XXCP: the language of the compiler that built the
// program, then the fixed words.
constexpr std::string_view kCompilerLongName =
    "GNU C++ compiler used to make EXE which created this file";
// Also the number of entries allocated in KVWHS, whose add does not check for room itself.
constexpr int32_t kHistoryLines = 20;  // called MMHIST in the messages
constexpr std::size_t kHistoryWidth = 60;

// The 70-character texts of a creation record: the program line, the
// release line and the date line.
bool fill_creation_lines(std::string_view program_line, TextArray& lines, std::string_view name,
                         Status& st) {
  // The order is fixed: entry 0 the program, 1 the release, 2 the date. Writers, readers and the
  // report all pick lines by these places.
  lines.reset(3, kCreationLine);
  lines.assign(0, program_line);
  std::string release(kCreationLine, ' ');
  RELINF(release);
  lines.assign(1, release);
  std::string when(kCreationLine, ' ');
  QXTDC(when, st);
  if (trace_failed(st, name)) return false;
  lines.assign(2, when);
  return true;
}

// One line written whole to a text file.
bool write_text_line(int32_t unit, std::string_view text, std::string_view name, Status& st) {
  if (int32_t r = io::write_line(unit, text)) {
    QXWERR(unit, r, st);
    PERET(name);
    return false;
  }
  return true;
}

// Back over the header record that a search (FNDARR, PSFILS) has just
// passed, so that the reader's own search meets it at once.
bool back_to_header(int32_t unit, std::string_view name, Status& st) {
  // One record is enough because the search stops directly after the header record. Without this
  // step the reader's search would begin behind the header it wants.
  QXBSP(unit, 1, st);
  return !trace_failed(st, name);
}

// The report of a creation record that could not be read from the file on
// unit: the file and the run-time text of the IOSTAT value as well.
void creation_read_failure(int32_t unit, std::string_view kind, int32_t iostat, Status& st) {
  // The helpers of RCREPW report under its name, so the trace shows the routine the caller knows.
  constexpr std::string_view kName = "RCREPW";
  QXTO(R"(\n **ERROR reading Creation Information from this file.)", st);
  if (trace_failed(st, kName)) return;
  QXTO1(R"(    (FILE TYPE IS '%t'.))", kind, 0, st);
  if (trace_failed(st, kName)) return;
  QXTO1(R"( (IOSTAT value is %i.))", "", iostat, st);
  if (trace_failed(st, kName)) return;
  QXTUN(unit);
  QXTIOS(iostat);
  // The status is failed last, after the details are out. The message calls before it take the
  // same st and are tested for failures of their own.
  fail_traced("E--ERROR READING CREATION INFORMATION", kName, st);
}

}  // namespace

// ---- Creation information ------------------------------------------------

void WRCREF(int32_t unit, std::string_view program_line, std::string_view kind, Status& st) {
  constexpr std::string_view kName = "WRCREF";
  const bool header = is_keyword(kind, "header");
  const bool formatted = is_keyword(kind, "formatted");
  const bool unformatted = is_keyword(kind, "unformatted");
  const bool print = is_keyword(kind, "print");
  // An unknown kind is refused before the clock is asked or anything is written, so the file stays
  // as it was.
  if (!header && !formatted && !unformatted && !print)
    return fail_internal("E-UNEXPECTED FILE TYPE", kName, st);
  TextArray lines;
  // All three lines are made up before the first write; a failing clock therefore leaves no
  // half-written creation record.
  if (!fill_creation_lines(program_line, lines, kName, st)) return;

  if (header) {
    const std::string long_name = fixed(kCreationLongName, 70);
    // Entries 1 and 2, program and release, share this header. The date goes into a header of its
    // own, so a reader can take the first two from a file that has no date.
    PUTCV(unit, "XXCR", lines, 3, 1, 2, 70, long_name, st);
    if (trace_failed(st, kName)) return;
    PUTCV(unit, "XXCD", lines, 3, 3, 1, 70, long_name, st);
    if (trace_failed(st, kName)) return;
    std::string code(6, ' ');
    QXCCMP(code, st);
    if (trace_failed(st, kName)) return;
    // The six characters of code are viewed in place as an array of one string, without a copy.
    PUTCV(unit, "XXCP", TextArrayView(code.data(), 1, code.size()), 1, 1, 1, 6,
          fixed(kCompilerLongName, 70), st);
    trace_failed(st, kName);
    return;
  }
  if (formatted) {
    // The text form has no date line: the mark and two lines are what text_creation reads back.
    for (std::string_view text : {std::string_view("CREI"), lines[0], lines[1]})
      if (!write_text_line(unit, text, kName, st)) return;
    return;
  }
  if (unformatted) {
    // The mark has a record to itself, so a reader can recognise the file from its first four
    // bytes before it asks for the longer record.
    if (int32_t r = io::write_record(unit, {io::bytes_of("CREI")})) {
      QXWERR(unit, r, st);
      PERET(kName);
      return;
    }
    // Four blanks and three lines of 70 make 214 bytes. unformatted_creation reads exactly these
    // pieces in this order, so both must change together.
    if (int32_t r = io::write_record(unit, {io::bytes_of("    "), io::bytes_of(lines[0]),
                                            io::bytes_of(lines[1]), io::bytes_of(lines[2])})) {
      QXWERR(unit, r, st);
      PERET(kName);
    }
    return;
  }
  // The texts follow the order of the sentence, not of the array: date, program, release.
  QXTOG('f', unit, R"(\n ! This file was created %t by the program)",
        R"(\n !  %t\n ! which accesses some of the routines in)",
        R"( the QUORLAX software release\n !  %t\n)", lines[2], lines[0], lines[1], 0, 0, 0, 0, st);
  trace_failed(st, kName);
}

namespace {

// The creation lines read from a file, and how many there are.
struct CreationLines {
  TextArray lines = TextArray(3, kCreationLine);
  // 3 with a date line, 2 without one; it has meaning only when found is true.
  int32_t nlines = 0;
  bool found = false;
};

// What a read of the creation information came to: read (or looked for),
// a Header Array file met (read it as one), or a failure (status set).
enum class CreationRead { done, header_file, failed };

// A Header Array file: only a report needs its lines.
CreationRead header_creation(int32_t unit, bool print, CreationLines& c, Status& st) {
  constexpr std::string_view kName = "RCREPW";
  // Without a report nothing is searched. Since found stays false, RCREPW then rewinds, and the
  // caller gets the file back at its start.
  if (!print) return CreationRead::done;
  std::string type(2, ' '), long_name(70, ' ');
  int32_t size1 = 0, size2 = 0;
  FNDARR(unit, "XXCR", type, size1, size2, long_name, c.found, st);
  if (trace_failed(st, kName)) return CreationRead::failed;
  if (!c.found) return CreationRead::done;
  if (!back_to_header(unit, kName, st)) return CreationRead::failed;
  GETCVC(unit, "XXCR", c.lines, 3, 1, 2, 70, long_name, st);
  if (trace_failed(st, kName)) return CreationRead::failed;
  bool dated = false;
  // The date has its own flag, so a file without it still counts as having creation information,
  // with two lines.
  FNDARR(unit, "XXCD", type, size1, size2, long_name, dated, st);
  if (trace_failed(st, kName)) return CreationRead::failed;
  c.nlines = 2;
  if (!dated) return CreationRead::done;
  if (!back_to_header(unit, kName, st)) return CreationRead::failed;
  // First is 3 and count 1: the date lands in the third entry and the two lines already read are
  // kept.
  GETCVC(unit, "XXCD", c.lines, 3, 3, 1, 70, long_name, st);
  if (trace_failed(st, kName)) return CreationRead::failed;
  c.nlines = 3;
  return CreationRead::done;
}

// A binary file: its "CREI" record and the lines after it (two in a file
// of an older release).
CreationRead unformatted_creation(int32_t unit, std::string_view kind, CreationLines& c,
                                  Status& st) {
  constexpr std::string_view kName = "RCREPW";
  char first[4];
  // A file whose first record cannot be read counts as having no creation information, which is
  // not an error.
  if (io::read_record(unit, {io::bytes_into(first)}) != 0) return CreationRead::done;
  const std::string_view mark(first, 4);
  // The file was announced as binary but begins with a header name. RCREPW goes round again and
  // treats it as a Header Array file.
  if (mark == "XXCR") return CreationRead::header_file;
  if (mark != "CREI") return CreationRead::done;
  std::string blanks(4, ' ');
  // The longer form is tried first. A record that is too short for three lines makes this read
  // fail, and the form without a date is tried next. End of file is kept apart, because then there
  // is no second record to try again.
  int32_t r = io::read_record(
      unit, {io::bytes_into(blanks),
             io::InBytes(reinterpret_cast<std::byte*>(c.lines.data()), 3 * kCreationLine)});
  if (r == io::kEndOfFile) return (creation_read_failure(unit, kind, r, st), CreationRead::failed);
  if (r == 0) {
    c.nlines = 3;
  } else {
    // A creation record of an older release: no date line.
    QXREW(unit, st);
    if (trace_failed(st, kName)) return CreationRead::failed;
    // The rewind went to the start of the file, so the mark has to be read again to stand before
    // the record with the lines.
    if (io::read_record(unit, {io::bytes_into(first)}) != 0 ||
        std::string_view(first, 4) != "CREI") {
      fail_damaged(unit, "CREI", "E-Expected CREI", kName, st);
      return CreationRead::failed;
    }
    // Clears whatever the failed read of three lines may have left behind.
    c.lines.reset(3, kCreationLine);
    r = io::read_record(
        unit, {io::bytes_into(blanks),
               io::InBytes(reinterpret_cast<std::byte*>(c.lines.data()), 2 * kCreationLine)});
    if (r != 0) return (creation_read_failure(unit, kind, r, st), CreationRead::failed);
    c.nlines = 2;
  }
  // The four blanks are checked for both forms. If they differ, the record is not the one that
  // belongs to the mark, and the file is reported as damaged.
  if (!file_value_holds(blanks == "    ", unit, "CREI", "E 3 210", kName, st))
    return CreationRead::failed;
  c.found = true;
  return CreationRead::done;
}

// A text file: its first four characters decide; a file without line
// ends (a device) is not read on to find the end of its first line.
CreationRead text_creation(int32_t unit, std::string_view kind, CreationLines& c, Status& st) {
  char first[4];
  bool cut = false;
  // Here too an unreadable start means only that there is no information.
  if (io::read_line_within(unit, first, nullptr, cut) != 0) return CreationRead::done;
  if (std::string_view(first, 4) != "CREI") return CreationRead::done;
  // When the first line goes on past the four characters, its rest is read into an empty buffer,
  // so that the next read starts on the program line.
  if (cut && io::read_line(unit, std::span<char>()) != 0) return CreationRead::done;
  for (std::size_t k = 0; k < 2; ++k) {
    // Once the mark has been seen the two lines must follow, so a failure from here on is a real
    // error.
    if (int32_t r = io::read_line(unit, {c.lines.entry(k), kCreationLine}))
      return (creation_read_failure(unit, kind, r, st), CreationRead::failed);
  }
  c.nlines = 2;
  c.found = true;
  return CreationRead::done;
}

// The creation lines on the report unit, with the compiler of a Header
// Array file's program.
void report_creation(int32_t unit, int32_t report_unit, bool header, CreationLines& c,
                     Status& st) {
  constexpr std::string_view kName = "RCREPW";
  if (!c.found) {
    QXTOG('u', report_unit, R"(\n !  (There is no CREATION information on this file.)\n)", R"(\x)",
          R"(\x)", "", "", "", 0, 0, 0, 0, st);
    trace_failed(st, kName);
    return;
  }
  // The report text has a place for the date in any case; an empty third entry makes it print as
  // blanks.
  if (c.nlines == 2) c.lines.assign(2, "");
  QXTOG('u', report_unit, R"(\n !  This file was created %t by the program\n !    %t)",
        R"(\n !  which accesses some of the routines in the )",
        R"(QUORLAX software release\n !    %t)", c.lines[2], c.lines[0], c.lines[1], 0, 0, 0, 0,
        st);
  if (trace_failed(st, kName)) return;
  bool compiled = false;
  std::string code(6, ' ');
  // Only a Header Array file has a compiler record, so for the other kinds compiled stays false
  // and a blank line is printed instead.
  if (header) {
    std::string type(2, ' '), long_name(70, ' ');
    int32_t size1 = 0, size2 = 0;
    FNDARR(unit, "XXCP", type, size1, size2, long_name, compiled, st);
    if (trace_failed(st, kName)) return;
    if (compiled) {
      if (!back_to_header(unit, kName, st)) return;
      GETCVC(unit, "XXCP", TextArraySpan(code), 1, 1, 1, 6, long_name, st);
      if (trace_failed(st, kName)) return;
    }
  }
  if (compiled) {
    QXTOG('u', report_unit, R"( !  [The program which created this file was %t %t.]\n)", R"(\x)",
          R"(\x)", "compiled with", code, "", 0, 0, 0, 0, st);
  } else {
    QXTOG('u', report_unit, " ", R"(\x)", R"(\x)", "", "", "", 0, 0, 0, 0, st);
  }
  trace_failed(st, kName);
}

}  // namespace

void RCREPW(int32_t unit, std::string_view kind, bool print, int32_t report_unit, Status& st) {
  constexpr std::string_view kName = "RCREPW";
  // The "print" form is written for people to read, and there is no way to read it back.
  if (is_keyword(kind, "print")) return fail_internal("E-Print file creation read error", kName, st);
  bool header = is_keyword(kind, "header");
  const bool formatted = is_keyword(kind, "formatted");
  const bool unformatted = is_keyword(kind, "unformatted");
  if (!header && !formatted && !unformatted)
    return fail_traced("E-UNEXPECTED FILE TYPE", kName, st);

  CreationLines c;
  // Runs twice at most. Only unformatted_creation can answer header_file, and header is true from
  // then on, so the second pass goes to header_creation, which never gives that answer.
  for (;;) {
    QXREW(unit, st);
    if (trace_failed(st, kName)) return;
    c.found = false;
    c.nlines = 0;
    const CreationRead read = header        ? header_creation(unit, print, c, st)
                              : unformatted ? unformatted_creation(unit, kind, c, st)
                                            : text_creation(unit, kind, c, st);
    if (read == CreationRead::failed) return;
    if (read == CreationRead::done) break;
    header = true;  // a Header Array file: read it as one
  }
  // When nothing was found the file goes back to its start, ready for normal reading. After a find
  // it stays behind the creation records that were read.
  if (!c.found) {
    QXREW(unit, st);
    if (trace_failed(st, kName)) return;
  }
  if (print) report_creation(unit, report_unit, header, c, st);
}

// ---- History ---------------------------------------------------------------

void KVWHS(int32_t unit, std::string_view kind, std::string_view program_line, int32_t nsim,
           std::span<const int32_t> steps, std::string_view method, Status& st) {
  constexpr std::string_view kName = "KVWHS";
  std::string when(40, ' ');
  QXTDC(when, st);
  if (trace_failed(st, kName)) return;
  // The date is used without its trailing blanks, since more words follow it on the same line.
  const auto when_length = static_cast<std::size_t>(KRSLL(when));

  std::string_view word;
  bool method_wanted = false;
  if (fequal(kind, "header") || fequal(kind, "text")) {
    word = "updated data";
    method_wanted = true;
  } else if (fequal(kind, "eq4")) {
    word = "Equations";
  } else if (fequal(kind, "slc")) {
    word = "SLC";
  } else if (fequal(kind, "sl4")) {
    word = "Solution";
    method_wanted = true;
  } else {
    return fail_internal("E-Unexpected FTYPE: " + std::string(kind), kName, st);
  }

  // Lines are appended through add, and used is both the next free entry and the number of lines
  // filled.
  TextArray history(kHistoryLines, kHistoryWidth);
  int32_t used = 0;
  auto add = [&](std::string_view text) { history.assign(static_cast<std::size_t>(used++), text); };
  const std::string_view program = sig(program_line);
  MORVICK_FALSE_RESTRICT_BEGIN  // GCC 12, see runenv/compiler_warnings.h
  add("This " + std::string(word) + " file was created");
  // The date has at most 40 characters, so the line needs no more than 1 + 40 + 15 = 56 of its 60.
  add(" " + std::string(when.substr(0, std::min<std::size_t>(when_length, 59))) +
      " by the program");
  add("  " + std::string(program.substr(0, std::min<std::size_t>(program.size(), 58))) + ".");
  MORVICK_FALSE_RESTRICT_END

  if (method_wanted) {
    // Must come before steps[0] is looked at, as nsim is the caller's word and the span may be
    // shorter.
    if (!storage_holds(nsim, steps.size(), kName, st)) return;
    std::string line;
    // One simulation of a single step has its own name and does not depend on method, which is not
    // even checked in this case.
    if (nsim == 1 && steps[0] == 1) {
      line = "Simulation used Johansen's method.";
    } else {
      std::string_view method_words;
      if (fequal(method, "euler")) {
        method_words = "Euler's method.";
      } else if (fequal(method, "midpt")) {
        method_words = "the midpoint method.";
      } else if (fequal(method, "gragg")) {
        method_words = "Gragg's method.";
      } else {
        return fail_internal("E-Unexpected METHOD", kName, st);
      }
      line = "A ";
      // Eleven characters hold any 32-bit integer, the longest being -2147483648.
      std::string digits(11, ' ');
      // The step counts are joined with commas: 2, 4 and 6 with "gragg" become "A 2,4,6-step
      // simulation using Gragg's method."
      for (int32_t i = 0; i < nsim; ++i) {
        int32_t count = 0;
        QXPITC(steps[static_cast<std::size_t>(i)], digits, count, st);
        if (trace_failed(st, kName)) return;
        if (i > 0) line += ',';
        line.append(digits, 0, static_cast<std::size_t>(count));
      }
      line += "-step simulation using ";
      line += method_words;
    }
    add(line);
  }

  bool command_file = false;
  QXCMDF(command_file, st);
  if (trace_failed(st, kName)) return;
  if (command_file) {
    const std::string_view name = sig(qxbas1().cmf_name);
    // The words before the name take 18 characters and the closing quote one, so 41 is the longest
    // name that fits a line of 60.
    if (name.size() <= 41) {
      add("Command file was \"" + std::string(name) + "\"");
    } else {
      add("Command file was:");
      // A longer name is cut into pieces of 60 under a heading line: 130 characters take three
      // lines, of 60, 60 and 10.
      for (std::size_t from = 0; from < name.size(); from += kHistoryWidth) {
        // The room is tested before each piece, since add would write past the last entry. At most
        // five lines are in use when the pieces begin, which leaves 15 for the name.
        INCPAR(used + 1, kHistoryLines, "MMHIST in KVWHS ", st);
        if (trace_failed(st, kName)) return;
        add(name.substr(from, kHistoryWidth));
      }
    }
  }

  // In a text file the history becomes lines starting with "!", set between two blank lines. The
  // other kinds store it as a header through WRHIST.
  if (fequal(kind, "text")) {
    QXTOG('f', unit, " ", R"(\x)", R"(\x)", "", "", "", 0, 0, 0, 0, st);
    if (trace_failed(st, kName)) return;
    for (int32_t i = 0; i < used; ++i) {
      QXTOG('f', unit, " ! %t", R"(\x)", R"(\x)", history[static_cast<std::size_t>(i)], "", "", 0,
            0, 0, 0, st);
      if (trace_failed(st, kName)) return;
    }
    QXTOG('f', unit, " ", R"(\x)", R"(\x)", "", "", "", 0, 0, 0, 0, st);
    trace_failed(st, kName);
    return;
  }
  WRHIST(unit, kHistoryLines, history, used, st);
  trace_failed(st, kName);
}

void WRHIST(int32_t unit, int32_t declared_lines, TextArrayView lines, int32_t used, Status& st) {
  constexpr std::string_view kName = "WRHIST";
  // Rows of another width are refused because PUTCV is told below to write 60 characters of each.
  if (lines.width() != kHistoryWidth)
    return fail_traced("E-UNEXPECTED LENGTH OF HISTORY RECORDS", kName, st);
  PUTCV(unit, "XXHS", lines, declared_lines, 1, used, static_cast<int32_t>(kHistoryWidth),
        fixed("HISTORY OF THIS HEADER ARRAY FILE", 70), st);
  trace_failed(st, kName);
}

// ---- Write type, blanks, release integers, model ----------------------------

void QXFLWT(std::string_view action, int32_t unit, std::string& write_type, Status& st) {
  constexpr std::string_view kName = "QXFLWT";
  // The action is compared exactly, so "WR" is refused, while the write type itself goes through
  // fequal.
  const bool write = action == "wr";
  if (!write && action != "rd")
    return fail_internal("E-Unexpected ACTION:" + std::string(action), kName, st);
  if (write) {
    PUTCV(unit, "XXWT", TextArrayView(write_type.data(), 1, write_type.size()), 1, 1, 1, 2,
          fixed("How this file is written - ha or 4b", 70), st);
    if (trace_failed(st, kName)) return;
  } else {
    QXREW(unit, st);
    if (trace_failed(st, kName)) return;
    // Limits the search to the first headers, so a large file without this record is not read to
    // its end.
    constexpr int32_t kHeadersLooked = 6;
    int32_t headers = 0;
    bool found = false;
    for (;;) {
      char first[4];
      const int32_t r = io::read_record(unit, {io::bytes_into(first)});
      if (r == io::kEndOfFile) break;
      if (r != 0) {
        QXRERR(unit, r, st);
        PERET(kName);
        return;
      }
      const std::string_view mark(first, 4);
      // Records that begin with four blanks carry the data of a header. They are passed over and
      // do not count toward the limit.
      if (mark == "    ") continue;
      ++headers;
      if (mark == "XXWT") {
        found = true;
        break;
      }
      // Tested after the comparison, so the sixth header can still be the one wanted; a seventh is
      // never reached.
      if (headers >= kHeadersLooked) break;
    }
    if (found) {
      if (!back_to_header(unit, kName, st)) return;
      std::string value(2, ' '), long_name(70, ' ');
      GETCVC(unit, "XXWT", TextArraySpan(value), 1, 1, 1, 2, long_name, st);
      if (trace_failed(st, kName)) return;
      fassign(write_type, value);
    } else {
      // A file that does not say how it was written is taken as "4b".
      fassign(write_type, "4b");
    }
  }
  // Serves both branches: the value just written as well as the one found or assumed.
  if (!fequal(write_type, "4b") && !fequal(write_type, "ha"))
    return fail_internal("E-Unexpected WriteType:" + std::string(write_type), kName, st);
  if (!write) {
    // Reading leaves the file at its start, so a caller such as RHMD1H can search it from the
    // beginning. Writing leaves it where the new header ends.
    QXREW(unit, st);
    trace_failed(st, kName);
  }
}

void QXFLNB(std::string_view action, int32_t unit, int32_t& blanks, Status& st) {
  constexpr std::string_view kName = "QXFLNB";
  if (action == "wr") {
    // PUTIV takes an array, so the single number is wrapped as a 1 by 1 matrix.
    const std::array<int32_t, 1> value{blanks};
    PUTIV(unit, "XXNB", value, 1, 1, 1, 1,
          fixed("How many blanks before each non-header record on this file", 70), st);
    trace_failed(st, kName);
    return;
  }
  if (action != "rd") return fail_internal("E-Unexpected ACTION:" + std::string(action), kName, st);
  std::string work(4, ' ');
  bool found = false;
  PSFILS(unit, "XXNB", work, found, st);
  if (trace_failed(st, kName)) return;
  if (!found) {
    // A file without this header is taken to have four blanks before each record, and this is no
    // error.
    blanks = 4;
    return;
  }
  if (!back_to_header(unit, kName, st)) return;
  std::array<int32_t, 1> value{};
  std::string long_name(70, ' ');
  GETIMC(unit, "XXNB", value, 1, 1, 1, 1, long_name, st);
  if (trace_failed(st, kName)) return;
  blanks = value[0];
}

void RHMD1H(int32_t unit, std::string_view header, int64_t& amount, Status& st) {
  constexpr std::string_view kName = "RHMD1H";
  std::string write_type(2, ' ');
  QXFLWT("rd", unit, write_type, st);
  // The write type has to be known first, as RHMDV2 needs it to read the header. If finding it
  // failed, the second step is left out and both failures share the report below.
  if (!st.failed()) {
    bool found = false;
    RHMDV2(unit, write_type, header, true, found, amount, st);
  }
  if (!st.failed()) return;
  // st already holds the failure that the caller must see, so the extra message gets a status of
  // its own.
  Status mine;
  QXTO1("Header is %t", header, 0, mine);
  PERET(kName);
}

void QXWPRI(int32_t unit, Status& st) {
  std::string release(kCreationLine, ' ');
  RELINF(release);  // makes sure the release integer is set
  // The program's integer comes first and the release's second. RELINF has to run before this
  // line, because the second value is taken from the run's settings.
  const std::array<int32_t, 2> values{QXPVI(), qxruni(run_integer::release_integer)};
  PUTIV(unit, "XXPR", values, 2, 1, 2, 1, fixed("Program and QUORLAX Release version integers", 70),
        st);
  trace_failed(st, "QXWPRI");
}

void WMODEL(int32_t unit, std::string_view write_type, std::string_view model_name, int32_t version,
            std::string_view model_id, Status& st) {
  constexpr std::string_view kName = "WMODEL";
  if (fequal(write_type, "ha")) {
    TextArray lines(3, 60);
    lines.assign(0, model_name);
    std::string digits(60, ' ');
    int32_t count = 0;
    QXPITC(version, digits, count, st);
    if (trace_failed(st, kName)) return;
    // A header holds strings of one length only, so the version is stored as decimal text between
    // the two names.
    lines.assign(1, digits);
    lines.assign(2, model_id);
    PUTCV(unit, "MODL", lines, 3, 1, 3, 60,
          fixed("Model name, version number and model identifier", 70), st);
    trace_failed(st, kName);
    return;
  }
  // For any other write type nothing is written and no failure is set.
  if (!fequal(write_type, "4b")) return;
  if (int32_t r = io::write_record(unit, {io::bytes_of("MODL")})) {
    QXWERR(unit, r, st);
    PERET(kName);
    return;
  }
  // Here the version is stored as a binary integer, and both texts go out at the size the caller
  // gave them, not brought to 60 as in the header form.
  if (int32_t r = io::write_record(unit, {io::bytes_of("    "), io::bytes_of(model_name),
                                          io::bytes_of(version), io::bytes_of(model_id)})) {
    QXWERR(unit, r, st);
    PERET(kName);
  }
}

// ---- Time-date stamps --------------------------------------------------------

void WRTMDT(int32_t unit, std::string_view kind, std::string_view stamp, std::string_view header,
            std::string_view long_name, Status& st) {
  constexpr std::string_view kName = "WRTMDT";
  // Both forms need exactly 40 characters, the length RDTMDT asks for when it reads the stamp.
  if (stamp.size() != 40) return fail_internal("E-Unexpected TMDATE length", kName, st);
  if (fequal(kind, "unformatted")) {
    PUTCV(unit, header, TextArrayView(stamp.data(), 1, stamp.size()), 1, 1, 1, 40, long_name, st);
    trace_failed(st, kName);
    return;
  }
  if (!fequal(kind, "formatted")) return fail_internal("E-Unexpected FILTYP", kName, st);
  // In a text file the header stands on one line and the stamp on the next; long_name is not used.
  if (!write_text_line(unit, header, kName, st)) return;
  write_text_line(unit, stamp, kName, st);
}

void RDTMDT(int32_t unit, std::string_view kind, std::string_view header, bool& found,
            std::string& stamp, std::string& long_name, Status& st) {
  constexpr std::string_view kName = "RDTMDT";
  found = false;
  fassign(stamp, "??");
  fassign(long_name, "?");
  if (stamp.size() != 40) return fail_internal("E-Unexpected TMDATE length", kName, st);
  if (fequal(kind, "unformatted")) {
    std::string work(header.size(), ' ');
    PSFILS(unit, header, work, found, st);
    // A missing header is no failure: the caller learns of it from found alone.
    if (trace_failed(st, kName) || !found) return;
    if (!back_to_header(unit, kName, st)) return;
    GETCVC(unit, header, TextArraySpan(stamp), 1, 1, 1, 40, long_name, st);
    trace_failed(st, kName);
    return;
  }
  if (!fequal(kind, "formatted")) return fail_internal("E-Unexpected FILTYP", kName, st);
  QXREW(unit, st);
  if (trace_failed(st, kName)) return;
  constexpr std::size_t kLine = 80;
  // The line buffer must be longer than the header, or the comparison below would look at only
  // part of a line.
  if (header.size() >= kLine) return fail_internal("E-TEMPLN too short", kName, st);
  std::string line(kLine, ' ');
  for (;;) {
    const int32_t r = io::read_line(unit, line);
    // The whole file was read without meeting the header, so found stays false and st is left
    // unfailed.
    if (r == io::kEndOfFile) return;
    if (r != 0) {
      QXRERR(unit, r, st);
      PERET(kName);
      return;
    }
    if (fequal(line, header)) break;
  }
  // Set as soon as the header line is met. If the stamp line then cannot be read, found is true
  // but st has failed, so st must be looked at first. In the text form long_name keeps its "?".
  found = true;
  read_ok(unit, io::read_line(unit, stamp), kName, st);
}

// ---- The echo line -------------------------------------------------------------

void RPRWHS(std::string_view action, std::string_view type, int32_t ndim,
            std::span<const int32_t> sizes, bool has_header, std::string_view header,
            int32_t line_width, Status& st) {
  constexpr std::string_view kName = "RPRWHS";
  std::string echo(5, ' ');
  QXEHA(echo, st);
  if (trace_failed(st, kName)) return;
  // The setting is compared with its padding, as echo is five characters wide. With the echo off,
  // none of the arguments is checked.
  if (echo == "off  ") return;
  if (action.size() != 1 || type.size() != 1) return fail_internal("E-length error", kName, st);
  if ((action[0] != 'r' && action[0] != 'w') || (type[0] != 'r' && type[0] != 'i'))
    return fail_internal("E-ACT or TYPE incorrect", kName, st);
  TSTLEI(ndim, 7, "E 1 110", st);
  if (trace_failed(st, kName)) return;
  Extents7 seven;
  // Dimensions that are not given count as 1, which leaves the product of the sizes unchanged.
  seven.fill(1);
  // Never takes more sizes than the span holds, even if ndim is larger; those left over keep their
  // 1.
  const int32_t given = std::min<int32_t>(ndim, static_cast<int32_t>(sizes.size()));
  for (int32_t i = 0; i < given; ++i)
    seven[static_cast<std::size_t>(i)] = sizes[static_cast<std::size_t>(i)];

  std::string line = action[0] == 'r' ? "(Read " : "(Written ";
  line += type[0] == 'r' ? "real array, size " : "integer array, size ";
  std::string size_text(100, ' ');
  int32_t count = -1, used = 0;
  QXCXSZ2(count, seven, size_text, used, st);
  if (trace_failed(st, kName)) return;
  line.append(size_text, 0, static_cast<std::size_t>(used));
  if (has_header) {
    const int32_t header_length = KRSLL(header);
    // Tested before the header is added, and in 64 bits, so that a long header cannot overflow the
    // sum. A line that is too long is an error, not cut.
    if (static_cast<int64_t>(line.size()) + header_length + 1 > line_width)
      return fail_internal("E-LINWID too small", kName, st);
    line += ", header \"";
    line += sig(header);
    line += '"';
  }
  line += ".)";
  QXTO1("%t", line, 0, st);
  trace_failed(st, kName);
}

}  // namespace morvick
