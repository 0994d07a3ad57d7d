// QXDT4B: text files stored as arrays of lines.
#include "datafiles/stored_texts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "datafiles/array_descriptions.h"
#include "datafiles/char_arrays.h"
#include "datafiles/header_records.h"
#include "datafiles/record_checks.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// Moves lines of text between a text unit and a storage unit, through one line buffer of fixed
// length. QXDT4B checks the call before either unit is touched, then picks one path by action.
// Storing measures the source in a first pass and writes in a second. Restoring and copying first
// position the storage file at the header and check the stored count or length, then pass the
// lines on in order. A helper that returns false has already reported and traced the failure in
// the shared status, so its callers just return.
constexpr std::string_view kStoredName = "QXDT4B";
// Also the size of the line buffers. A stored length read from a 4b file is checked against it
// before any line is read, because read_stored_line puts that many bytes straight into the buffer.
constexpr int32_t kLongestStoredLine = 256;
// The stored lines of a 1C header are held in entries of this length.
constexpr int32_t kDeclaredLine = 512;

// Tries the known headers in turn and takes the name of the first that ICCHEQ calls the same. The
// comparisons use a status of their own that is dropped, so a failure in one does not stop the
// store; an unknown header gets the general text.
std::string_view long_name_of(std::string_view header) {
  bool same = false;
  Status quiet;
  for (const auto& [h, name] : {std::pair<std::string_view, std::string_view>{
                                    "KRFL", "Lines of the KOVRA Input file"},
                                {"CMDF", "Lines of the Command file"},
                                {"STFL", "Lines of the STI file used to run KOVRA"}}) {
    ICCHEQ(header, h, same, quiet);
    if (same) return name;
  }
  return "[Written by QXDT4B]";
}

// The outcome of a read of unit: false after the end of the file or a
// read error (reported, with the trace).
bool read_fine(int32_t unit, int32_t r, Status& st) {
  if (r == 0) return true;
  report_read(unit, r, st);
  PERETM(kStoredName, st);
  return false;
}

// The counterpart of read_fine for writes. Any value of r but 0 is a failure, reported and traced
// here.
bool write_fine(int32_t unit, int32_t r, Status& st) {
  if (r == 0) return true;
  QXWERR(unit, r, st);
  PERETM(kStoredName, st);
  return false;
}

// One line of the source into line (256 characters, blank padded): a text
// line or direct-access record i.
bool read_source_line(bool direct, int32_t unit, int32_t i,
                      std::string& line, std::string& record, Status& st) {
  // A direct-access record is chosen by i. For a text file i is not used and the next line is
  // read, so there the calls must run in order from a rewound unit.
  if (direct) {
    KRGTRC(unit, i, record, st);
    if (st.failed()) {
      PERETM(kStoredName, st);
      return false;
    }
    fassign(line, record);
    return true;
  }
  return read_fine(unit, io::read_line(unit, line), st);
}

// Two passes are needed because the count and the common length stand before the lines in the
// stored form. Lines "ab" and "abcd" give n = 2 and length = 4, and "ab" is then stored with two
// blanks after it.
void store_lines(bool direct, bool as_header_array, int32_t text_unit, int32_t storage_unit,
                 int32_t record_length, std::string_view header, int32_t& nlines, Status& st) {
  // The number of records of a direct-access source comes from the caller. Pass 1 stops when n
  // equals nlines, which counting up from 0 would not meet for a negative number.
  if (direct && nlines < 1) return fail_internal("E-Number of lines below 1", kStoredName, st);
  if (!direct) {
    QXREW(text_unit, st);
    if (trace_failed(st, kStoredName)) return;
  }
  std::string line(kLongestStoredLine, ' ');
  // Only direct access has its record length checked by QXDT4B. For a text file it may be 0 or
  // less, which must not become a huge unsigned size.
  std::string record(static_cast<std::size_t>(std::max(record_length, 1)), ' ');
  // Pass 1: the stored length and, from a text file, the number of lines.
  int32_t length = 1;
  int32_t n = 0;
  for (;;) {
    if (direct) {
      if (n == nlines) break;
      if (!read_source_line(true, text_unit, n + 1, line, record, st)) return;
    } else {
      fassign(line, "");
      const int32_t r = io::read_line(text_unit, line);
      // The end of the file is the normal way out of this pass, so it is tested before read_fine,
      // which would report it as a failure.
      if (r == io::kEndOfFile) break;
      if (!read_fine(text_unit, r, st)) return;
    }
    ++n;
    // Starting from 1 keeps the length at 1 when all lines are blank.
    length = std::max(length, KRSLL(line));
  }
  if (!direct) {
    // Pass 2 has to meet the lines from the first again. Direct-access records are fetched by
    // number and need no rewind.
    QXREW(text_unit, st);
    if (trace_failed(st, kStoredName)) return;
    nlines = n;
  }
  TextArray lines;
  if (as_header_array) lines.reset(static_cast<std::size_t>(std::max(n, 1)), static_cast<std::size_t>(length));
  // Pass 2; at least line 1 is read, so an empty text file fails here
  // before anything is written.
  for (int32_t i = 1; i == 1 || i <= n; ++i) {
    fassign(line, "");
    if (!read_source_line(direct, text_unit, i, line, record, st)) return;
    // No line loses text in this cut, since length is the maximum over all of them.
    const std::string_view kept = std::string_view(line).substr(0, static_cast<std::size_t>(length));
    if (as_header_array) {
      lines.assign(static_cast<std::size_t>(i - 1), kept);
      continue;
    }
    // The header and count records go out after the first line has been read, so a failure on that
    // line leaves the storage unit as it was.
    if (i == 1) {
      if (!write_fine(storage_unit, io::write_record(storage_unit, {io::bytes_of(header)}), st))
        return;
      if (!write_fine(storage_unit,
                      io::write_record(storage_unit, {io::bytes_of(kBlanks4), io::bytes_of(n),
                                                      io::bytes_of(length)}),
                      st))
        return;
    }
    if (!write_fine(storage_unit,
                    io::write_record(storage_unit, {io::bytes_of(kBlanks4), io::bytes_of(kept)}),
                    st))
      return;
  }
  if (as_header_array) {
    // The declared length of 512 decides how many strings share a record, although the array
    // itself is only as wide as the longest line.
    put_strings_as_declared(storage_unit, header, lines, n, length, kDeclaredLine,
                            fixed(long_name_of(header), 70), st);
    trace_failed(st, kStoredName);
  }
}

// Puts a stored line back: record i of the direct-access file, or a text
// line without its trailing blanks.
bool put_back(bool direct, int32_t text_unit, int32_t record_length, int32_t i,
              std::string_view line, Status& st) {
  // The line is brought to exactly the record length. The callers have checked that the stored
  // length is no greater, so what is cut off a wider buffer is padding.
  if (direct) {
    KRPTRC(text_unit, i, fixed(line, static_cast<std::size_t>(record_length)), st);
    if (st.failed()) {
      PERETM(kStoredName, st);
      return false;
    }
    return true;
  }
  // For "ab  " the last non-blank is at 1 and two characters are written. An all-blank line finds
  // none and becomes an empty line.
  const std::size_t n = line.find_last_not_of(' ');
  return write_fine(text_unit,
                    io::write_line(text_unit, n == std::string_view::npos ? "" : line.substr(0, n + 1)),
                    st);
}

// Record 2 of the stored form: n and L (checked against 256, and first
// against the record length of a direct-access target).
bool read_count_record(int32_t unit, int32_t& n, int32_t& length, int32_t record_length,
                       Status& st) {
  char blanks[4];
  if (!read_fine(unit, io::read_record(unit, {io::bytes_into(blanks), io::bytes_into(n),
                                              io::bytes_into(length)}),
                 st))
    return false;
  // Callers without a direct-access target pass INT32_MAX, which switches this test off.
  if (length > record_length) {
    fail_damaged(unit, "E-LLDAF,MAXL problem", kStoredName, st);
    return false;
  }
  if (length > kLongestStoredLine) {
    fail_damaged(unit, "E-MMLINE is too small", kStoredName, st);
    return false;
  }
  // A negative length would turn into a huge byte count in read_stored_line. Length 0 passes and
  // gives blank lines.
  if (length < 0) {
    fail_damaged(unit, "E-Stored line length below 0", kStoredName, st);
    return false;
  }
  return true;
}

// A stored line: 4 characters and the line's first `length` characters
// into line (blank padded).
bool read_stored_line(int32_t unit, int32_t length, std::string& line, Status& st) {
  char blanks[4];
  // The read fills only the first length characters; the rest must not keep text of an earlier
  // line.
  fassign(line, "");
  return read_fine(unit,
                   io::read_record(unit, {io::bytes_into(blanks),
                                          io::InBytes(reinterpret_cast<std::byte*>(line.data()),
                                                      static_cast<std::size_t>(length))}),
                   st);
}

// PS4BFS has to leave the unit just after the header record, because the count record is read
// next. When the header is not found, nothing is written and nlines keeps its value.
void restore_from_4b(bool direct, int32_t text_unit, int32_t storage_unit, int32_t record_length,
                     std::string_view header, bool& found, int32_t& nlines, Status& st) {
  PS4BFS(storage_unit, header, found, st);
  if (trace_failed(st, kStoredName) || !found) return;
  int32_t n = 0;
  int32_t length = 0;
  if (!read_count_record(storage_unit, n, length, direct ? record_length : INT32_MAX, st)) return;
  // Set before the lines are put back, so after a later failure it holds the stored count, not the
  // number of lines written.
  nlines = n;
  std::string line(kLongestStoredLine, ' ');
  for (int32_t i = 1; i <= n; ++i) {
    if (!read_stored_line(storage_unit, length, line, st)) return;
    if (!put_back(direct, text_unit, record_length, i, line, st)) return;
  }
}

// Reads all strings into memory and then puts them back one by one. The description is checked
// against the bytes left on the file before memory is taken, so a damaged size cannot ask for more
// than the file could fill.
void restore_from_header_array(bool direct, int32_t text_unit, int32_t storage_unit,
                               int32_t record_length, std::string_view header, bool& found,
                               int32_t& nlines, Status& st) {
  PS4BFSBS(storage_unit, header, found, st);
  if (trace_failed(st, kStoredName) || !found) return;
  const auto [letter, ndim, sizes, amount] = describe_array(storage_unit, header, st);
  if (trace_failed(st, kStoredName)) return;
  // The strings must be on the file before room is made for them.
  const int64_t length_on_file = letter == 'c' ? std::max(sizes[1], 1) : 1;
  int64_t left = 0;
  if (!read_fine(storage_unit, io::bytes_left(storage_unit, left), st)) return;
  // The tests on amount come first so that the product cannot overflow: both factors then fit 31
  // bits. 1000 strings of length 80 need 80000 bytes still on the file.
  if (amount < 0 || amount > INT32_MAX || amount * length_on_file > left) {
    QXEOFE(storage_unit, st);
    PERETM(kStoredName, st);
    return;
  }
  const auto n = static_cast<int32_t>(amount);
  TextArray strings(static_cast<std::size_t>(std::max(n, 1)),
                    static_cast<std::size_t>(std::min<int64_t>(length_on_file, kDeclaredLine)));
  int32_t count = 0;
  int32_t length = 0;
  std::string long_name(70, ' ');
  GETCVN(storage_unit, header, strings, std::max(n, 1), 1, count, length, long_name, st);
  if (trace_failed(st, kStoredName)) return;
  // The count read must agree with the description, as the loop below takes n entries from the
  // array.
  if (count != n) return fail_damaged(storage_unit, header, "E-NSRead problem", kStoredName, st);
  if (direct && length > record_length)
    return fail_damaged(storage_unit, header, "E-ChLRead is too large", kStoredName, st);
  nlines = n;
  for (int32_t i = 1; i <= n; ++i) {
    const std::string_view s = strings[static_cast<std::size_t>(i - 1)];
    // At most 256 characters of a string are put back, the same limit as for storing.
    if (!put_back(direct, text_unit, record_length, i,
                  s.substr(0, std::min<std::size_t>(s.size(), kLongestStoredLine)), st))
      return;
  }
}

// The source is rewound before the search, while the target is written at its present position.
// Its header record waits until the source's count record has passed its checks, so a bad length
// leaves the target unwritten.
void copy_4b(int32_t from, int32_t to, std::string_view header, bool& found, int32_t& nlines,
             Status& st) {
  QXREW(from, st);
  if (trace_failed(st, kStoredName)) return;
  PS4BFS(from, header, found, st);
  if (trace_failed(st, kStoredName) || !found) return;
  int32_t n = 0;
  int32_t length = 0;
  if (!read_count_record(from, n, length, INT32_MAX, st)) return;
  nlines = n;
  if (!write_fine(to, io::write_record(to, {io::bytes_of(header)}), st)) return;
  if (!write_fine(to, io::write_record(to, {io::bytes_of(kBlanks4), io::bytes_of(n),
                                            io::bytes_of(length)}),
                  st))
    return;
  std::string line(kLongestStoredLine, ' ');
  for (int32_t i = 1; i <= n; ++i) {
    if (!read_stored_line(from, length, line, st)) return;
    const std::string_view kept = std::string_view(line).substr(0, static_cast<std::size_t>(length));
    if (!write_fine(to, io::write_record(to, {io::bytes_of(kBlanks4), io::bytes_of(kept)}), st))
      return;
  }
}

}  // namespace

// The steps follow the layout on the file: header records first, then the block of strings. The
// arguments are checked ahead of both, so a wrong length writes nothing.
void put_strings_as_declared(int32_t unit, std::string_view header, TextArrayView strings,
                             int32_t count, int32_t length, int32_t declared,
                             std::string_view long_name, Status& st) {
  constexpr std::string_view me = "PUTCVD";
  int32_t limit = 0;
  QXBNF1("mmrlch", limit, st);
  if (trace_failed(st, me)) return;
  // Requires 1 <= length <= declared.
  if (!arguments_hold({{1, length, "E 1 110"}, {length, declared, "E 1 120"}}, me, st)) return;
  int32_t version = 0;
  WRITER2HAM(unit, header, "1C", "FULL", long_name, count, length, version, st);
  if (trace_failed(st, me)) return;
  // The record limit that makes the block writer put as many strings of
  // this width in a record as it puts from entries of the declared length.
  const int64_t per_record = (limit - 4) / std::max(declared, 1);
  // With a limit of 5124 and a declared length of 512, (5124 - 4) / 512 = 10 strings go in a
  // record. Held at width 80, the limit passed on is 10 * 80 + 4 = 804, which again gives 10.
  const int64_t width_limit = per_record * static_cast<int64_t>(strings.width()) + 4;
  XMPWCB(unit, static_cast<int32_t>(strings.size()), strings, 1, count, length,
         sat32(width_limit), kBlanks4, st);
  if (trace_failed(st, me)) return;
  echo_array(header, R"(  (%i character strings, each of length %i)", R"( written. Header '%s'))",
             count, length, me, st);
}

void QXDT4B(std::string_view action, int32_t text_unit, int32_t storage_unit,
            int32_t record_length, std::string_view header, bool& found, int32_t& nlines,
            Status& st) {
  const std::string_view a = sig(action);
  const bool known = a == "dto4b" || a == "tto4b" || a == "dtoha" || a == "ttoha" ||
                     a == "4bto4b" || a == "4btod" || a == "4btot" || a == "hatod" ||
                     a == "hatot";
  if (!known) return fail_internal("E-Unexpected ACTION: " + std::string(action), kStoredName, st);
  const bool direct = a == "dto4b" || a == "dtoha" || a == "4btod" || a == "hatod";
  // A longer record would not fit the line buffer and would lose its end.
  if (direct && record_length > kLongestStoredLine)
    return fail_internal("E-MMLINE is too small", kStoredName, st);
  if (direct && record_length < 1) return fail_internal("E-Record length below 1", kStoredName, st);
  // The header is written as a record of its own bytes, so its size is part of the file's form.
  if (header.size() != 4) return fail_internal("E-HEADER problem", kStoredName, st);
  if (a == "dto4b" || a == "tto4b" || a == "dtoha" || a == "ttoha") {
    // Storing searches for nothing, so found is set at once and stays true even if the store then
    // fails.
    found = true;
    store_lines(direct, a.ends_with("ha"), text_unit, storage_unit, record_length, header, nlines,
                st);
  } else if (a == "4btod" || a == "4btot") {
    restore_from_4b(direct, text_unit, storage_unit, record_length, header, found, nlines, st);
  } else if (a == "hatod" || a == "hatot") {
    restore_from_header_array(direct, text_unit, storage_unit, record_length, header, found,
                              nlines, st);
  } else {
    // The check of known actions leaves just "4bto4b" here. In this case text_unit is the source
    // and storage_unit the target, both in 4b form.
    copy_4b(text_unit, storage_unit, header, found, nlines, st);
  }
}

}  // namespace morvick
