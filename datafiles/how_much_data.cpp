// TXHMDF, TXPHMD, TXORTR and TXSMHD.
#include "datafiles/how_much_data.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "datafiles/array_descriptions.h"
#include "datafiles/size_texts.h"
#include "datafiles/text_data_writer.h"
#include "help/manual_refs.h"
#include "runenv/answers.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/measured_lines.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// Reads, checks and writes the text line that says how much data follows: sizes, type, order, and
// optional names, closed by a semicolon. Reading goes through a parser that cuts lines into words,
// where flags set by one word decide how the next is taken, and results go straight into the
// caller's variables. The routine serving both directions settles the sizes first, then either
// runs the parser and compares, or writes comment lines and the data line. Two further routines
// ask for the data order and build the heading and expression of one matrix of a larger array.
constexpr std::size_t kLineBuffer = 512;
// Shorter than the buffer, so a line a little over the limit is still held whole and its extra
// characters can be examined.
constexpr int64_t kLongestDataLine = 500;

std::string decimal(int64_t v) {
  // A 64-bit number needs at most 20 characters, sign included, so the conversion always fits.
  // to_chars adds no terminating zero, hence the length taken from r.ptr.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, static_cast<std::size_t>(r.ptr - buf));
}

// The format help after a fault, then the fault itself.  type: the type
// expected or found so far (' ' when none).
void explain_format(char type, std::string_view fault, Status& st) {
  // A type of ' ' passes both this test and the next one, so both formats are shown; 'r' or 'i'
  // shows only this one and 'c' only the string format.
  if (type != 'c') {
    QXTO2(R"( For real or integer data, the expected format is)",
          R"(\n   <sizes>  <type>  <order>  <header>  <longname> ; \n %s)",
          " where <sizes> is a list of 1 to 7 positive integers,", "", 0, 0, st);
    if (st.failed()) return;
    QXTO2(R"(        <type> is either 'real' or 'integer', and)",
          R"(\n        <order> is either 'row_order', %s)", "'col_order' or 'spreadsheet'.", "", 0,
          0, st);
    if (st.failed()) return;
  }
  if (type != 'r' && type != 'i') {
    QXTOG('t', 0, R"( For character string data, the expected format is)",
          R"(\n   <n1>  strings length <n2>  <header> <longname> ; \n %s %s)", R"(\x)",
          "      where <n1> and <n2> are positive integers specifying", "respectively", " ", 0, 0,
          0.0f, 0.0f, st);
    if (st.failed()) return;
    QXTO(R"(     the number of strings and the length of each string.)", st);
    if (st.failed()) return;
  }
  QXTO2(R"(  <header> and <longname> are optional.)", R"(\n They take the form HEADER "...." and %s.)",
        R"(LONGNAME "....." respectively)", "", 0, 0, st);
  if (st.failed()) return;
  QXTO(R"( In all cases a semicolon ';' is required at the end.)", st);
  if (st.failed()) return;
  QXTO(R"( The documentation has syntax details and examples.)", st);
  if (st.failed()) return;
  QXMANREF_MANREFTT("qxd4.6", "See chapter 6 of QUORLAX document QXD-4.", st);
  if (st.failed()) return;
  QXTO2(R"(\n  When reading "amount of data" information from a )", R"(text file,\n  %t.)", fault,
        "", 0, 0, st);
}

// What the parse of one how-much-data line has seen so far.
struct ParseState {
  char type = ' ';            // 'r', 'i' or 'c' once given
  // Kept apart from type, which already holds the expected type from the start when type_test is
  // on. Only this flag tells whether the statement itself gave one.
  bool type_seen = false;
  bool order_seen = false;
  bool named = false;         // "header" or "longname" given
  // The flags for what comes next outlive the line, so a keyword may end one line and its text may
  // open the next.
  bool header_text = false;   // a quoted header text comes next
  bool long_name_text = false;
  bool coefficient_next = false;  // the coefficient's name comes next
  // Stays on until the end of the statement, where it changes the delimiters and lets unknown
  // words pass.
  bool coefficient_read = false;
  bool want_length = false;       // after "strings": the word "length"
  bool want_string_length = false;  // after "length": the string length
};

// TXHMDF's arguments, as given.
struct HowMuchDataArgs {
  // The references and spans point at the caller's variables, so the parser's copy of this struct
  // still writes to them.
  int32_t unit;
  std::span<int32_t, 7> sizes;
  int32_t& nsizes;
  bool type_test;
  // An input when type_test is on and then left unchanged; otherwise an output, 'r', 'i' or 'c',
  // or 'x' after a fault.
  char& type;
  // Receives "row", "col" or "sso", or "xxx" after a fault.
  std::string& order;
  bool& nothing_found;
  // Stays true when the file ends before any word, so a caller has to look at nothing_found as
  // well.
  bool& ok;
  bool& header_found;
  std::string& header;
  bool& long_name_found;
  std::string& long_name;
  bool set_check;
  bool& coefficient_found;
  SetTableView sets;  // the set count and names (the declared size is not read)
  std::string& coefficient_name;
  std::span<int32_t, 7> arg_sets;
  TextArraySpan arg_elements;
};

constexpr std::string_view kTxhmdf = "TXHMDF";

// The parse of one how-much-data statement: lines are read until its ";",
// each word handled by the method for what it is.  Every method that
// handles a word returns true to go on to the next word and false once the
// parse is over (the statement ended, a fault was reported, or the status
// failed).
class HowMuchDataParser {
 public:
  HowMuchDataParser(const HowMuchDataArgs& a, Status& st) : a_(a), st_(st) {}

  void run() {
    clear_outputs();
    if (a_.type_test) ps_.type = a_.type;
    // The buffer has no initial contents, and failure_exit prints all of it even when the very
    // first read fails.
    raw_.fill(' ');
    for (;;) {
      // Blank lines are passed over and do not count as something found; nothing_found is cleared
      // only by the first word.
      switch (next_line()) {
        case Line::stop: return;
        case Line::blank: continue;
        case Line::words: break;
      }
      if (!words()) return;
    }
  }

 private:
  enum class Line { words, blank, stop };

  void clear_outputs() {
    // Sizes not given stay 1, so a product over all seven is still right. The type, order and
    // coefficient name are not reset: the type may be an input, and the other two change only when
    // the parse sets them.
    std::fill(a_.sizes.begin(), a_.sizes.end(), 1);
    a_.nsizes = 0;
    a_.nothing_found = true;
    a_.ok = true;
    fassign(a_.header, "");
    fassign(a_.long_name, "");
    a_.header_found = a_.long_name_found = a_.coefficient_found = false;
    std::fill(a_.arg_sets.begin(), a_.arg_sets.end(), 0);
    for (std::size_t i = 0; i < a_.arg_elements.size(); ++i) a_.arg_elements.assign(i, "");
  }

  // Every fault ends here: the help (unless explained), the line, then
  // recovery or the fatal status.  Always false (the parse is over).
  bool failure_exit() {
    if (!explained_) {
      explain_format(ps_.type, fault_, st_);
      if (trace_failed(st_, kTxhmdf)) return false;
    }
    QXTO1(R"(Line: %t \n)", std::string_view(raw_.data(), raw_.size()), 0, st_);
    if (trace_failed(st_, kTxhmdf)) return false;
    a_.ok = false;
    // With type_test on, the type is the caller's own expectation and is kept.
    if (!a_.type_test) a_.type = 'x';
    fassign(a_.order, "xxx");
    // With recovery the routine returns with ok false and no fatal status, so callers must test ok
    // as well as the status. Without it the fault becomes a failure.
    bool recovery = false;
    QXREC(recovery, st_);
    if (trace_failed(st_, kTxhmdf)) return false;
    if (!recovery) fail_traced("E-Unexpected input in non-recovery mode", kTxhmdf, st_);
    return false;
  }
  // For faults that need the format help. The result is always false, so a word handler can report
  // and end the parse in one return statement.
  bool fail(std::string text) {
    fault_ = std::move(text);
    if (fault_.size() > 128) fault_.resize(128);
    return failure_exit();
  }
  bool fail_explained() {
    // Tells failure_exit to leave out the format help, because a message has already been shown.
    explained_ = true;
    return failure_exit();
  }
  // A message line, then the fault it explains.
  bool fail_with(std::string_view message) {
    QXTO(message, st_);
    if (trace_failed(st_, kTxhmdf)) return false;
    return fail_explained();
  }

  // Compares a type with the one expected (QXCDT explains a difference).
  // False when the parse is over.
  bool type_matches(char found_type) {
    // Without type_test every type is accepted and the caller learns it from the type output.
    if (!a_.type_test) return true;
    bool same = true;
    QXCDT(a_.type, found_type, same, st_);
    if (trace_failed(st_, kTxhmdf)) return false;
    if (!same) return fail_explained();
    return true;
  }

  // Reads the next line and checks it: its end, its control characters and
  // its length.
  Line next_line() {
    std::size_t stored = 0;
    bool longer = false;
    int64_t usable_end = 0;
    io::pass_byte_order_mark(a_.unit);
    const int32_t r = read_measured_line(a_.unit, raw_, stored, longer, usable_end);
    if (r == io::kEndOfFile) {
      // The end of the file before any word is a normal result, reported by nothing_found. After a
      // word it is a fault, because the closing ";" never came.
      if (a_.nothing_found) return Line::stop;
      QXTO1(R"(\n  End of file reached unexpectedly while reading %s)", "data from a text file.",
            0, st_);
      if (!trace_failed(st_, kTxhmdf)) fail_explained();
      return Line::stop;
    }
    if (r != 0) {
      QXTO1(R"(\n  There was an error reading %s)", "data from a text file.", 0, st_);
      if (!trace_failed(st_, kTxhmdf)) fail_explained();
      return Line::stop;
    }
    // QXISEX is given the copy, so raw_ keeps the line as read for the messages.
    line_ = raw_;
    int32_t usable = static_cast<int32_t>(kLineBuffer);
    QXISEX(line_, usable, st_);
    if (trace_failed(st_, kTxhmdf)) return Line::stop;
    // A view into line_: it and the words cut from it are good only until the next line is read,
    // which is why names are copied out with fassign.
    text_ = std::string_view(line_.data(), static_cast<std::size_t>(usable));
    if (!warn_of_controls()) return Line::stop;
    if (too_long(longer, usable_end)) {
      report_too_long();
      return Line::stop;
    }
    return usable == 0 ? Line::blank : Line::words;
  }

  // The warning for control characters in the line.  False when the
  // status failed.
  bool warn_of_controls() {
    std::string unused(1, ' ');
    bool any = false;
    int32_t first_control = 0;
    int32_t controls = 0;
    QXRMCC2(text_, "", "", ' ', false, unused, any, first_control, controls, st_);
    if (trace_failed(st_, kTxhmdf)) return false;
    // Control characters lead to a warning, not a fault: the message is shown, a warning status is
    // set, and the parse goes on with the line.
    if (controls == 0) return true;
    QXTOG('t', 0, R"(\n ?? The "how much data" line contains %i control characters.)",
          R"(\n %t Is this really a text file (or perhaps a binary file)?\n)", R"(\x)",
          "%%WARNING.", " ", " ", controls, 0, 0.0f, 0.0f, st_);
    if (trace_failed(st_, kTxhmdf)) return false;
    QXWRN("in", 1);
    st_.set("W-Is this really a text file?");
    return true;
  }

  bool too_long(bool longer, int64_t usable_end) const {
    // For a line that did not fit the buffer, usable_end decides. Otherwise the line is too long
    // only if something other than a blank stands beyond character 500: 505 characters ending in
    // five blanks pass, but a letter at 503 does not.
    if (longer) return usable_end > kLongestDataLine;
    return static_cast<int64_t>(text_.size()) > kLongestDataLine &&
           !all_blank(text_.substr(static_cast<std::size_t>(kLongestDataLine)));
  }

  void report_too_long() {
    QXTO1(R"(\n %s)", std::string_view(raw_.data(), raw_.size()), 0, st_);
    if (trace_failed(st_, kTxhmdf)) return;
    QXTO1(R"(\n \%\% Unable to read the file since the \n%s)",
          " above line from the file has more than 500 characters.", 0, st_);
    if (trace_failed(st_, kTxhmdf)) return;
    QXTO1(R"(\n  Please modify the file to break this line %s)", "into shorter lines.", 0, st_);
    if (trace_failed(st_, kTxhmdf)) return;
    fail_explained();
  }

  // The words of the line, one by one.  False when the parse is over.
  bool words() {
    pos_ = 1;
    for (;;) {
      // The "(" is a delimiter only around a coefficient, so that a name written directly against
      // its bracket is split from it. Once the name is read, ")" is added, and the comma no longer
      // separates words.
      const std::string_view delimiters =
          ps_.coefficient_next ? "(;" : (ps_.coefficient_read ? "();" : ";,");
      bool found = false;
      int32_t l = 0;
      QXGNW2(text_, pos_, true, delimiters, found, f_, l, st_);
      if (trace_failed(st_, kTxhmdf)) return false;
      // Running out of words does not end the statement; run() goes on to the next line until a
      // ";" is met.
      if (!found) return true;
      // The next search starts just after this word. The handlers for quoted names and bracketed
      // lists move pos_ further, past their closing character.
      pos_ = l + 1;
      a_.nothing_found = false;
      // f_ and l count from 1, while substr counts from 0: with f_ = 3 and l = 6 the word is the
      // four characters from index 2.
      const std::string_view word = text_.substr(static_cast<std::size_t>(f_ - 1),
                                                 static_cast<std::size_t>(l - f_ + 1));
      if (!one_word(word)) return false;
    }
  }

  bool one_word(std::string_view word) {
    if (word == ",") return true;
    // States that expect one particular thing come first. A ";" straight after "header" is
    // therefore reported as a missing quote and does not end the statement.
    if (ps_.header_text || ps_.long_name_text) return quoted_name(word);
    if (ps_.want_length) return length_word(word);
    if (ps_.want_string_length) return string_length(word);
    if (word == ";") return statement_end();
    if (is_keyword(word, "strings") || is_keyword(word, "string")) return strings_word();
    bool integer = false;
    int32_t value = 0;
    QXCTIP(word, integer, value, st_);
    if (trace_failed(st_, kTxhmdf)) return false;
    // Integers reach size() only from here. The string length is also an integer, but the flag
    // test above has already sent it to string_length().
    if (integer) return size(value);
    if (is_keyword(word, "real") || is_keyword(word, "integer")) return type_word(word);
    if (is_keyword(word, "col_order") || is_keyword(word, "row_order") || is_keyword(word, "spreadsheet"))
      return order_word(word);
    if (is_keyword(word, "header") || is_keyword(word, "longname")) {
      (is_keyword(word, "header") ? ps_.header_text : ps_.long_name_text) = true;
      // From now on size() refuses integers, since sizes must come before a header or long name.
      ps_.named = true;
      return true;
    }
    if (is_keyword(word, "coefficient")) {
      ps_.coefficient_next = true;
      return true;
    }
    if (ps_.coefficient_next) {
      fassign(a_.coefficient_name, word);
      a_.coefficient_found = true;
      ps_.coefficient_next = false;
      ps_.coefficient_read = true;
      return true;
    }
    if (ps_.coefficient_read) {
      // Only an opening bracket matters after the coefficient's name; it starts the list of its
      // sets.
      if (word != "(") return true;  // anything else after the name is passed over
      return coefficient_arguments();
    }
    return fail("encoutered unexpected word '" +
                std::string(word.substr(0, std::min<std::size_t>(word.size(), 100))) + "'");
  }

  // The quoted text after "header" or "longname".
  bool quoted_name(std::string_view word) {
    if (word[0] != '"') return fail(R"(was expecting ")");
    // The search runs over the whole line and not the word, because the text may contain blanks
    // and commas. f_ counts from 1, so as an index it is the character after the opening quote. In
    // header "ABCD" ; the quote is character 8, the search starts at index 8 and finds the closing
    // quote at 12, which leaves ABCD. Both quotes must be on the same line.
    const std::size_t close = text_.find('"', static_cast<std::size_t>(f_));
    if (close == std::string_view::npos) return fail(R"(was expecting closing ")");
    if (close == static_cast<std::size_t>(f_)) return fail(R"(did not expect two adjacent ")");
    const std::string_view quoted =
        text_.substr(static_cast<std::size_t>(f_), close - static_cast<std::size_t>(f_));
    std::string& into = ps_.header_text ? a_.header : a_.long_name;
    // A text longer than the caller's declared length is a fault and is not cut. With a header
    // declared as 4 characters, ABCDE is refused.
    if (quoted.size() > into.size()) {
      return fail(ps_.header_text ? "found header name with more than " +
                                        decimal(static_cast<int64_t>(into.size())) +
                                        " characters"
                                  : "found a long name with more than " +
                                        decimal(static_cast<int64_t>(into.size())) +
                                        " characters");
    }
    fassign(into, quoted);
    (ps_.header_text ? a_.header_found : a_.long_name_found) = true;
    // Cleared only now, because the lines above still use header_text to choose between the header
    // and the long name.
    ps_.header_text = ps_.long_name_text = false;
    // The step of 2 turns the index into a position counted from 1 and passes the quote: a closing
    // quote at index 12 gives 14.
    pos_ = static_cast<int32_t>(close) + 2;
    return true;
  }

  bool length_word(std::string_view word) {
    if (!is_keyword(word, "length")) return fail("expecting 'length'");
    ps_.want_length = false;
    ps_.want_string_length = true;
    return true;
  }

  bool string_length(std::string_view word) {
    bool valid = false;
    int32_t v = 0;
    QXCTIP(word, valid, v, st_);
    if (trace_failed(st_, kTxhmdf)) return false;
    if (!valid) return fail("expecting integer to indicate length of each string");
    // For strings the first size is the number of strings and the second their length;
    // strings_word() has made sure that exactly one size came before.
    a_.sizes[1] = v;
    a_.nsizes = 2;
    ps_.want_string_length = false;
    return true;
  }

  // The ";": the statement is whole (always false).
  bool statement_end() {
    // A statement without a type counts as real and is still compared with the expected type, so
    // leaving the type out where integers are expected is a difference.
    if (!ps_.type_seen) {
      if (!type_matches('r')) return false;
      ps_.type = 'r';
    }
    // Row order is the default when none is named.
    if (!ps_.order_seen) fassign(a_.order, "row");
    if (a_.nsizes == 0) return fail("no sizes were specified");
    if (ps_.type == 'r' && a_.nsizes > 7) return fail("too many sizes were specified");
    // Real data may have seven sizes, but integer data at most two.
    if (ps_.type == 'i' && a_.nsizes > 2)
      return fail("more than 2 sizes were specified for integer data");
    if (ps_.coefficient_next) return fail("no coefficient name was specified");
    if (!a_.type_test) a_.type = ps_.type;
    // The same false as after a fault: it only says that the parse is over. Here ok is still true,
    // and that is how a caller tells the two apart.
    return false;
  }

  bool strings_word() {
    if (ps_.type_seen) return fail("Type already specified in character case");
    if (!type_matches('c')) return false;
    ps_.type = 'c';
    ps_.type_seen = true;
    // The number of strings must stand before the word "strings", and it must be the only size;
    // the length follows later and becomes the second one.
    if (a_.nsizes == 0) return fail("no sizes were specified");
    if (a_.nsizes > 1) return fail("more than one size was given before the word 'strings'");
    ps_.want_length = true;
    return true;
  }

  bool size(int32_t value) {
    // Sizes are accepted only at the front of the statement, before type, order or names.
    if (ps_.type_seen || ps_.order_seen || ps_.named)
      return fail("found an integer after one of order, type etc was specified");
    // Keeps the index below within the seven places of the caller's span.
    if (a_.nsizes >= 7) return fail("found more than 7 sizes");
    a_.sizes[static_cast<std::size_t>(a_.nsizes++)] = value;
    return true;
  }

  bool type_word(std::string_view word) {
    if (ps_.type_seen) return fail("type was specified twice");
    const char found_type = is_keyword(word, "real") ? 'r' : 'i';
    if (!type_matches(found_type)) return false;
    ps_.type = found_type;
    ps_.type_seen = true;
    return true;
  }

  bool order_word(std::string_view word) {
    if (ps_.order_seen) return fail("order found specified twice");
    // The three keywords are reduced to the short codes that the rest of the code compares with.
    fassign(a_.order, is_keyword(word, "col_order")   ? "col"
                      : is_keyword(word, "row_order") ? "row"
                                                   : "sso");
    ps_.order_seen = true;
    return true;
  }

  // The bracketed set list after the coefficient's name, checked against
  // the model's sets with set_check.
  bool coefficient_arguments() {
    // f_ is the bracket's position counted from 1, so as an index it is the character after it.
    // The closing bracket must be on the same line.
    const std::size_t close = text_.find(')', static_cast<std::size_t>(f_));
    if (close == std::string_view::npos) return fail_with(R"( Expecting closing ))");
    if (close == static_cast<std::size_t>(f_))
      return fail_with(R"( Did not expect adjacent brackets ())");
    std::string list(100, ' ');
    // The brackets are kept in the copy. With "(" at position 5 and ")" at index 12, the text is
    // the 9 characters from index 4, such as (REG,COM).
    fassign(list, text_.substr(static_cast<std::size_t>(f_ - 1),
                               close - static_cast<std::size_t>(f_) + 2));
    pos_ = static_cast<int32_t>(close) + 2;
    QXTO2(R"(\n Coefficient = %t %t.)", R"(\x)", a_.coefficient_name, list, 0, 0, st_);
    if (trace_failed(st_, kTxhmdf)) return false;
    // Without set_check the list is shown and passed over, and arg_sets keeps its zeros.
    if (!a_.set_check) return true;
    if (a_.sets.count == 0) {
      QXTO(R"( No sets defined for coefficients.)", st_);
      if (trace_failed(st_, kTxhmdf)) return false;
      // Having no sets is not a fault. The coefficient is reported as not found and the rest of
      // the statement is still read.
      a_.coefficient_found = false;
      return true;
    }
    int32_t nargs = 0, end_pos = 0;
    bool syntax_ok = false, names_ok = false, ended = false;
    argument_list_services().parse('w', list, a_.sets, /*elements_allowed=*/true, /*max_args=*/7,
                                   nargs, a_.arg_sets, a_.arg_elements, syntax_ok, names_ok,
                                   ended, end_pos, /*qualifiers=*/true, st_);
    if (trace_failed(st_, kTxhmdf)) return false;
    if (syntax_ok && names_ok && ended) return true;
    // Only the first of the three failures is named: syntax before set names, and set names before
    // the closing bracket.
    return fail_with(!syntax_ok  ? R"( Error in syntax for coefficient information)"
                     : !names_ok ? R"( Error in set names for coefficient information)"
                                 : R"( Error in finding closing bracket)");
  }

  HowMuchDataArgs a_;
  Status& st_;
  ParseState ps_;
  std::array<char, kLineBuffer> raw_;   // the line as read
  std::array<char, kLineBuffer> line_;  // its usable part
  std::string_view text_;               // the usable part, its length
  int32_t pos_ = 1;                     // where the next word is looked for
  int32_t f_ = 0;                       // where the current word starts
  std::string fault_;                   // the fault found (with the format help)
  bool explained_ = false;              // a fault reported without the format help
};

}  // namespace

void TXHMDF(int32_t unit, std::span<int32_t, 7> sizes, int32_t& nsizes, bool type_test, char& type,
            std::string& order, bool& nothing_found, bool& ok, bool& header_found,
            std::string& header, bool& long_name_found, std::string& long_name, bool set_check,
            bool& coefficient_found, int32_t, int32_t nsets, TextArrayView set_names,
            std::string& coefficient_name, std::span<int32_t, 7> arg_sets,
            TextArraySpan arg_elements, Status& st) {
  // Unit 0 stands for the terminal in TXPHMD, which never passes it on to here; this parser reads
  // from files only.
  if (unit == 0) return fail_internal("E-Unexpected ACTUN", kTxhmdf, st);
  // The arguments are matched by position to the fields of HowMuchDataArgs, so the two lists must
  // keep the same order. Several neighbours are both bool references, and swapping them would
  // still compile.
  HowMuchDataParser({unit, sizes, nsizes, type_test, type, order, nothing_found, ok, header_found,
                     header, long_name_found, long_name, set_check, coefficient_found,
                     SetTableView{.count = nsets, .names = set_names}, coefficient_name, arg_sets,
                     arg_elements},
                    st)
      .run();
}

namespace {

constexpr std::string_view kTxphmd = "TXPHMD";

// TXPHMD's arguments, as given.
struct DataLineArgs {
  char action;
  int32_t unit;
  char type;
  bool sizes_given;
  bool keep_all;
  // An output when a file is read, and an input when a line is written.
  std::string& order;
  char separator;
  bool solution_style;
  bool show_size;
  std::span<const int32_t, 7> expected;
  bool& reading;
  bool& writing;
  bool& terminal;
  std::span<int32_t, 7> sizes;
  int32_t& nsizes;
  std::span<int32_t, 7> dimnum;
  bool labelled;
  // Set only when a file's line is compared with given sizes; on other paths it keeps the caller's
  // value.
  bool& match;
  bool& ok;
  bool header_flag;
  std::string_view header;
  std::string_view long_name;
};

// One line to unit through the message writer: tmpl with one text.
void unit_line(int32_t unit, std::string_view tmpl, std::string_view text, Status& st) {
  QXTOG('u', unit, tmpl, /*piece2=*/R"(\x)", /*piece3=*/R"(\x)", text, /*text2=*/" ",
        /*text3=*/" ", /*int1=*/0, /*int2=*/0, /*real1=*/0.0f, /*real2=*/0.0f, st);
}

// The sizes shown: the expected sizes, those of 1 dropped unless keep_all,
// and each one's place among them.
void shown_sizes(const DataLineArgs& a) {
  std::fill(a.sizes.begin(), a.sizes.end(), 1);
  std::fill(a.dimnum.begin(), a.dimnum.end(), 0);
  // With keep_all the sizes of 1 in between stay and only the trailing ones are left out of the
  // count: 1, 5, 1, 3, 1, 1, 1 gives nsizes 4.
  if (a.keep_all) {
    a.nsizes = 1;
    for (int32_t k = 0; k < 7; ++k) {
      a.sizes[static_cast<std::size_t>(k)] = a.expected[static_cast<std::size_t>(k)];
      a.dimnum[static_cast<std::size_t>(k)] = k + 1;
      if (a.expected[static_cast<std::size_t>(k)] != 1) a.nsizes = k + 1;
    }
    return;
  }
  a.nsizes = 0;
  // The same sizes without keep_all become 5, 3 with places 2 and 4 in dimnum, and nsizes 2.
  for (int32_t k = 0; k < 7; ++k) {
    if (a.expected[static_cast<std::size_t>(k)] == 1) continue;
    a.sizes[static_cast<std::size_t>(a.nsizes)] = a.expected[static_cast<std::size_t>(k)];
    a.dimnum[static_cast<std::size_t>(a.nsizes)] = k + 1;
    ++a.nsizes;
  }
  // An array whose sizes are all 1 is still shown with one size, which the fill above has set to
  // 1; its dimnum stays 0.
  a.nsizes = std::max(a.nsizes, 1);
}

// text followed by the sizes.  False when the status failed.
bool add_size_text(const DataLineArgs& a, std::string& text, Status& st) {
  std::string buffer(100, ' ');
  int32_t used = 0;
  QXCXSZ(a.nsizes, a.sizes, buffer, used, st);
  text += buffer.substr(0, static_cast<std::size_t>(std::max(used, 0)));
  return !trace_failed(st, kTxphmd);
}

// Reading from a file: the file's line, compared with the expected sizes
// when they are given.
void read_data_line(const DataLineArgs& a, Status& st) {
  Extents7 found{};
  int32_t nfound = 0;
  char file_type = a.type;
  bool nothing = false, read_ok = false, header_found = false, long_name_found = false;
  bool coefficient_found = false;
  // The declared lengths are limits here: a longer header or long name on the file is a fault. The
  // texts themselves are dropped after the call.
  std::string file_header(4, ' '), file_long_name(70, ' '), coefficient(12, ' ');
  Extents7 arg_sets{};
  TextArray arg_elements(7, 12);
  TXHMDF(a.unit, found, nfound, /*type_test=*/true, file_type, a.order, nothing, read_ok,
         header_found, file_header, long_name_found, file_long_name, /*set_check=*/false,
         coefficient_found, /*set_table_size=*/0, /*nsets=*/0, /*set_names=*/{}, coefficient,
         arg_sets, arg_elements, st);
  if (trace_failed(st, kTxphmd)) return;
  if (nothing) {
    QXTO(R"(\n There is no "how much data" information on the file.)", st);
    if (trace_failed(st, kTxphmd)) return;
  }
  // Both tests are needed, since the parser leaves its ok true when it found nothing at all. The
  // sizes are then not replaced by those of the file.
  if (nothing || !read_ok) {
    a.ok = false;
    return;
  }
  // These replace the sizes worked out from the expected ones, while dimnum keeps the places that
  // belong to the expected sizes.
  std::copy(found.begin(), found.end(), a.sizes.begin());
  a.nsizes = nfound;
  if (!a.sizes_given) return;
  bool exact = false;
  QXCHMD(a.expected, nfound, found, a.match, exact, st);
  if (trace_failed(st, kTxphmd)) return;
  // A mismatch is no failure of the status; the caller sees it in ok and match.
  if (!a.match) a.ok = false;
}

// The comment line that describes the layout of an array of more than one
// size; empty when none is written.
std::string layout_comment(const DataLineArgs& a) {
  // The number of entries per line appears here only as text, so it has to agree with the code
  // that writes the values.
  const std::string d = a.labelled && a.type == 'r' ? "4" : "5";
  if (fequal(a.order, "col")) {
    return a.solution_style
               ? " ! Solutions in rows, each column is a different component (max of " + d +
                     "/line),"
               : R"( ! (Entries are written one "column" at a time - maximum of )" + d +
                     " per line.)";
  }
  if (fequal(a.order, "row")) {
    return a.solution_style ? " ! Solutions in columns (max of " + d +
                                  "/line) - each row is a different component"
                            : R"( ! (Entries are written one "row" at a time - maximum of )" + d +
                                  " per line.)";
  }
  // Of these two orders only "sso" with solution_style gets a comment; an empty result tells
  // write_comments to write no line.
  if (fequal(a.order, "sso") || fequal(a.order, "sse")) {
    if (!(fequal(a.order, "sso") && a.solution_style)) return "";
    return " ! Solutions in columns - each row is a different component";
  }
  if (fequal(a.order, "sho")) return " ! (A maximum of " + d + " entries are written per line.)";
  return "";
}

// Writing: the comment lines before the how-much-data line.  False when
// the status failed.
bool write_comments(const DataLineArgs& a, Status& st) {
  if (a.nsizes > 1) {
    const std::string comment = layout_comment(a);
    if (!comment.empty()) {
      unit_line(a.unit, R"(\n%t)", comment, st);
      if (trace_failed(st, kTxphmd)) return false;
    }
  }
  const bool sso = fequal(a.order, "sso");
  const bool sse = fequal(a.order, "sse");
  if ((sso || (sse && !a.labelled)) && a.nsizes >= 3 && !a.solution_style) {
    // The sizes from the third on multiply to the number of matrices: 4, 5, 2, 3 gives 6 matrices,
    // each of size 4x5.
    int64_t matrices = 1;
    for (int32_t k = 2; k < a.nsizes; ++k) matrices *= a.sizes[static_cast<std::size_t>(k)];
    const std::string text = " ! (The next array is shown as " + decimal(matrices) +
                             " matrices - each of size " + decimal(a.sizes[0]) + "x" +
                             decimal(a.sizes[1]) + ".)";
    unit_line(a.unit, R"(\n%t)", text, st);
    if (trace_failed(st, kTxphmd)) return false;
  }
  return true;
}

// Writing: the how-much-data line itself.
void write_data_line(const DataLineArgs& a, Status& st) {
  const bool sso = fequal(a.order, "sso");
  std::string text = " ";
  // The separator follows each size, the last one too. Sizes 3 and 4 with a comma give " 3,4, real
  // spreadsheet", which the parser can read back because it passes over commas.
  for (int32_t k = 0; k < a.nsizes; ++k) {
    text += decimal(a.sizes[static_cast<std::size_t>(k)]);
    text += sso ? a.separator : ' ';
  }
  text += ' ';
  if (a.type == 'r') text += "real ";
  if (a.type == 'i') text += "integer ";
  if (sso) {
    text += "spreadsheet";
  } else if (a.nsizes > 1) {
    if (fequal(a.order, "col")) {
      text += "col_order";
    } else if (fequal(a.order, "row")) {
      text += "row_order";
    } else {
      return fail_internal("E-Unexpected DFTOPT", kTxphmd, st);
    }
  }
  // The names are spread over two lines, with "longname" ending the first and its text opening the
  // second. The parser accepts this because its flag for the coming text lasts from one line to
  // the next.
  if (a.header_flag) {
    text += R"( header ")";
    text += a.header;
    text += R"(" longname)";
    unit_line(a.unit, R"(\n%t)", text, st);
    if (trace_failed(st, kTxphmd)) return;
    const std::string_view name = sig(a.long_name);
    std::string second = R"( ")";
    second += name.substr(0, std::min<std::size_t>(name.size(), 126));
    second += R"(" ;)";
    unit_line(a.unit, R"(%t\n)", second, st);
    trace_failed(st, kTxphmd);
    return;
  }
  unit_line(a.unit, R"(\n)", " ", st);
  if (trace_failed(st, kTxphmd)) return;
  text += ';';
  unit_line(a.unit, R"(%t\n)", text, st);
  trace_failed(st, kTxphmd);
}

// TXPHMD over its arguments.
void data_line(const DataLineArgs& a, Status& st) {
  // Set before the argument checks, so an internal failure leaves ok true and shows only in the
  // status.
  a.ok = true;
  if (a.action != 'r' && a.action != 'w') return fail_internal("E-Unexpected ACTTP", kTxphmd, st);
  a.reading = a.action == 'r';
  a.writing = !a.reading;
  a.terminal = a.unit == 0;
  if (a.type != 'r' && a.type != 'i' && a.type != 'c')
    return fail_internal("E-Unexpected RQDTP", kTxphmd, st);
  // Sizes may be unknown only when a file is read, since only then does the line itself supply
  // them.
  if (!a.sizes_given && (a.writing || a.terminal))
    return fail_internal("E-Unexpected KNOWSZ", kTxphmd, st);
  if (a.sizes_given) shown_sizes(a);
  if (a.writing && a.show_size) {
    std::string text = " ! Showing this as an array of size ";
    if (!add_size_text(a, text, st)) return;
    unit_line(a.unit, R"(\n%s)", text, st);
    if (trace_failed(st, kTxphmd)) return;
  }
  // Nothing is parsed from the terminal: the user is told the expected size, and the sizes already
  // worked out from it are what the caller gets.
  if (a.reading && a.terminal) {
    std::string text = " Expecting input of an array of size ";
    if (!add_size_text(a, text, st)) return;
    QXTO1(R"(\n%s)", text, 0, st);
    trace_failed(st, kTxphmd);
    return;
  }
  if (a.reading) return read_data_line(a, st);
  if (!write_comments(a, st)) return;
  // For "sse" only the comments are written and no data line; write_data_line() has no word for
  // that order.
  if (fequal(a.order, "sse")) return;
  write_data_line(a, st);
}

}  // namespace

void TXPHMD(char action, int32_t unit, char type, bool sizes_given, bool keep_all,
            std::string& order, char separator, bool solution_style, bool show_size,
            std::span<const int32_t, 7> expected, bool& reading, bool& writing, bool& terminal,
            std::span<int32_t, 7> sizes, int32_t& nsizes, std::span<int32_t, 7> dimnum,
            bool labelled, bool& match, bool& ok, bool header_flag, std::string_view header,
            std::string_view long_name, Status& st) {
  // Filled by position, so the order here must follow the fields of DataLineArgs; a swap of two
  // bool values would compile without complaint.
  data_line({action, unit, type, sizes_given, keep_all, order, separator, solution_style,
             show_size, expected, reading, writing, terminal, sizes, nsizes, dimnum, labelled,
             match, ok, header_flag, header, long_name},
            st);
}

void TXORTR(int32_t nsizes, std::string& order, Status& st) {
  constexpr std::string_view me = "TXORTR";
  // With fewer than two sizes both orders list the entries alike, so the user is not asked.
  if (nsizes < 2) {
    fassign(order, "col");
    return;
  }
  QXTO2(R"(\n Are you going to input the data in row order [R] %s)",
        R"(                       or in column order     [c] ?)", "  (the default)", "", 0, 0,
        st);
  if (trace_failed(st, me)) return;
  std::string answer(1, ' ');
  ANSCK(answer, "rc ", st);
  if (trace_failed(st, me)) return;
  // Everything but 'c' means row order, the blank answer too, which agrees with the default named
  // in the question.
  fassign(order, answer[0] == 'c' ? "col" : "row");
}

void TXSMHD(bool heading, int32_t unit, int32_t ndim, bool labels, std::string_view name,
            char separator, std::span<const int32_t, 7> sets, std::span<int32_t, 7> indexes,
            int32_t row_dim, int32_t col_dim, int32_t size1, int32_t size2,
            TextArrayView set_names, std::string_view set_flags,
            std::span<const int32_t> set_first, TextArrayView element_names,
            std::string& expression, int32_t& length, Status& st) {
  // Gathers the separate tables into one view and passes on to the form below; the set count is
  // not given and keeps its default.
  TXSMHD(heading, unit, ndim, labels, name, separator, sets, indexes, row_dim, col_dim, size1,
         size2,
         SetTableView{.names = set_names,
                      .first_positions = set_first,
                      .element_status = set_flags,
                      .elements = element_names},
         expression, length, st);
}

void TXSMHD(bool heading, int32_t unit, int32_t ndim, bool labels, std::string_view name,
            char separator, std::span<const int32_t, 7> sets, std::span<int32_t, 7> indexes,
            int32_t row_dim, int32_t col_dim, int32_t size1, int32_t size2,
            const SetTableView& tables, std::string& expression, int32_t& length, Status& st) {
  constexpr std::string_view me = "TXSMHD";
  // Both numbers become indexes into sets and indexes, which have seven places each.
  if (row_dim < 1 || row_dim > 7 || col_dim < 1 || col_dim > 7)
    return fail_internal("E-Unexpected matrix dimension", me, st);
  const auto row = static_cast<std::size_t>(row_dim - 1);
  const auto col = static_cast<std::size_t>(col_dim - 1);
  const std::string_view array_name = sig(name);
  std::string text(512, ' ');
  int32_t used = 0;
  // A heading line: one blank and "+" up to column 78, at most 78 columns.
  auto write = [&](std::string line, bool pluses) {
    // A line of 20 characters becomes 21 with the blank and then gets 57 plus signs, up to column
    // 78.
    if (pluses) {
      line += ' ';
      while (line.size() < 78) line += '+';
    }
    if (line.size() > 78) line.resize(78);
    QXTOG('u', unit, "%t", R"(\x)", R"(\x)", line, " ", " ", 0, 0, 0.0f, 0.0f, st);
    return !trace_failed(st, me);
  };
  auto set_name = [&](std::size_t dim) -> std::string_view {
    return sig(tables.name(sets[dim]));
  };

  if (heading) {
    // indexes belongs to the caller and is changed. After a heading without labels the two matrix
    // dimensions are left at -1, and with labels they end at 0; the other entries are not changed
    // here.
    indexes[row] = -1;
    indexes[col] = -1;
    if (labels) {
      QXSES2(ndim, separator, sets, indexes, tables, text, used, st);
      if (trace_failed(st, me)) return;
      std::string line = " ! The matrix ";
      line += array_name.substr(0, std::min<std::size_t>(array_name.size(), 64));
      line += std::string_view(text).substr(0, static_cast<std::size_t>(used));
      const std::string_view s1 = set_name(row);
      const std::string_view s2 = set_name(col);
      // The 24 counts the fixed words added below: 12 for " with %1 in ", 11 for " and %2 in " and
      // 1 for the full stop. If the whole would pass 72, the first part is written alone, without
      // plus signs, and the set names go on a second line.
      if (line.size() + s1.size() + s2.size() + 24 > 72) {
        if (!write(line, false)) return;
        line = " ! ";
      }
      line += " with %1 in ";
      line += s1;
      line += " and %2 in ";
      line += s2;
      line += '.';
      if (!write(line, true)) return;
    } else {
      const Extents7 ones{1, 1, 1, 1, 1, 1, 1};
      QXCPSZ(ndim, indexes, ones, text, used, st);
      if (trace_failed(st, me)) return;
      std::string line = " ! The ";
      line += std::string_view(text).substr(0, static_cast<std::size_t>(used));
      line += " submatrix with %1=1-" + decimal(size1) + ", %2=1-" + decimal(size2) + ".";
      // This form has no second line to move text to, so a line that is too long is an internal
      // failure.
      if (line.size() > 72) return fail_internal("E-Line too long", me, st);
      if (!write(line, true)) return;
    }
  }
  // Without labels the expression and its length are left as the caller had them.
  if (!labels) return;
  indexes[row] = 0;
  indexes[col] = 0;
  // The heading's text had -1 for the two matrix dimensions, so it is built again with 0 for the
  // expression.
  QXSES2(ndim, separator, sets, indexes, tables, text, used, st);
  if (trace_failed(st, me)) return;
  const std::string result =
      std::string(array_name) + std::string(std::string_view(text).substr(0, static_cast<std::size_t>(used)));
  // Too long a result is refused and not cut, since a shortened expression would no longer name
  // the same matrix.
  if (result.size() > expression.size()) return fail_internal("E-CSEXP too short", me, st);
  fassign(expression, result);
  // The length without the padding that fassign adds up to the declared size.
  length = static_cast<int32_t>(result.size());
}

}  // namespace morvick
