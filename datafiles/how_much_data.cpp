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

constexpr std::size_t kLineBuffer = 512;
constexpr int64_t kLongestLine = 500;

std::string decimal(int64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, static_cast<std::size_t>(r.ptr - buf));
}

// A keyword, in full and without regard to case.
bool is_word(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != keyword[i]) return false;
  }
  return true;
}

// The format help after a fault, then the fault itself.  type: the type
// expected or found so far (' ' when none).
void explain_format(char type, std::string_view fault, Status& st) {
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
  bool type_seen = false;
  bool order_seen = false;
  bool named = false;         // "header" or "longname" given
  bool header_text = false;   // a quoted header text comes next
  bool long_name_text = false;
  bool coefficient_next = false;  // the coefficient's name comes next
  bool coefficient_read = false;
  bool want_length = false;       // after "strings": the word "length"
  bool want_string_length = false;  // after "length": the string length
};

}  // namespace

void TXHMDF(int32_t unit, std::span<int32_t, 7> sizes, int32_t& nsizes, bool type_test, char& type,
            std::string& order, bool& nothing_found, bool& ok, bool& header_found,
            std::string& header, bool& long_name_found, std::string& long_name, bool set_check,
            bool& coefficient_found, int32_t set_table_size, int32_t nsets,
            TextArrayView set_names, std::string& coefficient_name,
            std::span<int32_t, 7> arg_sets, TextArraySpan arg_elements, Status& st) {
  constexpr std::string_view me = "TXHMDF";
  if (unit == 0) return fail_internal("E-Unexpected ACTUN", me, st);
  std::fill(sizes.begin(), sizes.end(), 1);
  nsizes = 0;
  nothing_found = true;
  ok = true;
  fassign(header, "");
  fassign(long_name, "");
  header_found = long_name_found = coefficient_found = false;
  std::fill(arg_sets.begin(), arg_sets.end(), 0);
  for (std::size_t i = 0; i < arg_elements.size(); ++i) arg_elements.assign(i, "");

  ParseState ps;
  if (type_test) ps.type = type;
  std::array<char, kLineBuffer> raw;  // the line as read
  std::array<char, kLineBuffer> line;  // its usable part
  raw.fill(' ');
  std::string fault;       // the fault found (with the format help)
  bool explained = false;  // a fault reported without the format help

  // Every fault ends here: the help (unless explained), the line, then
  // recovery or the fatal status.
  auto failure_exit = [&]() {
    if (!explained) {
      explain_format(ps.type, fault, st);
      if (trace_failed(st, me)) return;
    }
    QXTO1(R"(Line: %t \n)", std::string_view(raw.data(), raw.size()), 0, st);
    if (trace_failed(st, me)) return;
    ok = false;
    if (!type_test) type = 'x';
    fassign(order, "xxx");
    bool recovery = false;
    QXREC(recovery, st);
    if (trace_failed(st, me)) return;
    if (!recovery) fail_traced("E-Unexpected input in non-recovery mode", me, st);
  };
  auto fail = [&](std::string text) {
    fault = std::move(text);
    if (fault.size() > 128) fault.resize(128);
    failure_exit();
  };
  auto fail_explained = [&]() {
    explained = true;
    failure_exit();
  };
  // Compares a type with the one expected (QXCDT explains a difference).
  auto type_is_expected = [&](char found_type, bool& same) {
    same = true;
    if (!type_test) return true;
    QXCDT(type, found_type, same, st);
    return !trace_failed(st, me);
  };

  for (;;) {
    std::size_t stored = 0;
    bool longer = false;
    int64_t usable_end = 0;
    const int32_t r = read_measured_line(unit, raw, stored, longer, usable_end);
    if (r == io::kEndOfFile) {
      if (nothing_found) return;
      QXTO1(R"(\n  End of file reached unexpectedly while reading %s)", "data from a text file.", 0,
            st);
      if (trace_failed(st, me)) return;
      return fail_explained();
    }
    if (r != 0) {
      QXTO1(R"(\n  There was an error reading %s)", "data from a text file.", 0, st);
      if (trace_failed(st, me)) return;
      return fail_explained();
    }
    line = raw;
    int32_t usable = static_cast<int32_t>(kLineBuffer);
    QXISEX(line, usable, st);
    if (trace_failed(st, me)) return;
    const std::string_view text(line.data(), static_cast<std::size_t>(usable));

    std::string unused(1, ' ');
    bool any = false;
    int32_t first_control = 0;
    int32_t controls = 0;
    QXRMCC2(text, "", "", ' ', false, unused, any, first_control, controls, st);
    if (trace_failed(st, me)) return;
    if (controls > 0) {
      QXTOG('t', 0, R"(\n ?? The "how much data" line contains %i control characters.)",
            R"(\n %t Is this really a text file (or perhaps a binary file)?\n)", R"(\x)",
            "%%WARNING.", " ", " ", controls, 0, 0.0f, 0.0f, st);
      if (trace_failed(st, me)) return;
      QXWRN("in", 1);
      st.set("W-Is this really a text file?");
    }

    const bool too_long =
        longer ? usable_end > kLongestLine
               : usable > kLongestLine &&
                     text.substr(static_cast<std::size_t>(kLongestLine)).find_first_not_of(' ') !=
                         std::string_view::npos;
    if (too_long) {
      QXTO1(R"(\n %s)", std::string_view(raw.data(), raw.size()), 0, st);
      if (trace_failed(st, me)) return;
      QXTO1(R"(\n \%\% Unable to read the file since the \n%s)",
            " above line from the file has more than 500 characters.", 0, st);
      if (trace_failed(st, me)) return;
      QXTO1(R"(\n  Please modify the file to break this line %s)", "into shorter lines.", 0, st);
      if (trace_failed(st, me)) return;
      return fail_explained();
    }
    if (usable == 0) continue;

    int32_t pos = 1;
    for (;;) {
      const std::string_view delimiters =
          ps.coefficient_next ? "(;" : (ps.coefficient_read ? "();" : ";,");
      bool found = false;
      int32_t f = 0;
      int32_t l = 0;
      QXGNW2(text, pos, true, delimiters, found, f, l, st);
      if (trace_failed(st, me)) return;
      if (!found) break;
      pos = l + 1;
      nothing_found = false;
      const std::string_view word = text.substr(static_cast<std::size_t>(f - 1),
                                                static_cast<std::size_t>(l - f + 1));

      if (word == ",") continue;

      if (ps.header_text || ps.long_name_text) {
        if (word[0] != '"') return fail(R"(was expecting ")");
        const std::size_t close = text.find('"', static_cast<std::size_t>(f));
        if (close == std::string_view::npos) return fail(R"(was expecting closing ")");
        if (close == static_cast<std::size_t>(f)) return fail(R"(did not expect two adjacent ")");
        const std::string_view quoted =
            text.substr(static_cast<std::size_t>(f), close - static_cast<std::size_t>(f));
        std::string& into = ps.header_text ? header : long_name;
        if (quoted.size() > into.size()) {
          return fail(ps.header_text ? "found header name with more than " +
                                           decimal(static_cast<int64_t>(into.size())) +
                                           " characters"
                                     : "found a long name with more than " +
                                           decimal(static_cast<int64_t>(into.size())) +
                                           " characters");
        }
        fassign(into, quoted);
        (ps.header_text ? header_found : long_name_found) = true;
        ps.header_text = ps.long_name_text = false;
        pos = static_cast<int32_t>(close) + 2;
        continue;
      }

      if (ps.want_length) {
        if (!is_word(word, "length")) return fail("expecting 'length'");
        ps.want_length = false;
        ps.want_string_length = true;
        continue;
      }
      if (ps.want_string_length) {
        bool valid = false;
        int32_t v = 0;
        QXCTIP(word, valid, v, st);
        if (trace_failed(st, me)) return;
        if (!valid) return fail("expecting integer to indicate length of each string");
        sizes[1] = v;
        nsizes = 2;
        ps.want_string_length = false;
        continue;
      }

      if (word == ";") {
        if (!ps.type_seen) {
          bool same = true;
          if (!type_is_expected('r', same)) return;
          if (!same) return fail_explained();
          ps.type = 'r';
        }
        if (!ps.order_seen) fassign(order, "row");
        if (nsizes == 0) return fail("no sizes were specified");
        if (ps.type == 'r' && nsizes > 7) return fail("too many sizes were specified");
        if (ps.type == 'i' && nsizes > 2)
          return fail("more than 2 sizes were specified for integer data");
        if (ps.coefficient_next) return fail("no coefficient name was specified");
        if (!type_test) type = ps.type;
        return;
      }

      if (is_word(word, "strings") || is_word(word, "string")) {
        if (ps.type_seen) return fail("Type already specified in character case");
        bool same = true;
        if (!type_is_expected('c', same)) return;
        if (!same) return fail_explained();
        ps.type = 'c';
        ps.type_seen = true;
        if (nsizes == 0) return fail("no sizes were specified");
        if (nsizes > 1) return fail("more than one size was given before the word 'strings'");
        ps.want_length = true;
        continue;
      }

      bool integer = false;
      int32_t value = 0;
      QXCTIP(word, integer, value, st);
      if (trace_failed(st, me)) return;
      if (integer) {
        if (ps.type_seen || ps.order_seen || ps.named)
          return fail("found an integer after one of order, type etc was specified");
        if (nsizes >= 7) return fail("found more than 7 sizes");
        sizes[static_cast<std::size_t>(nsizes++)] = value;
        continue;
      }

      if (is_word(word, "real") || is_word(word, "integer")) {
        if (ps.type_seen) return fail("type was specified twice");
        const char found_type = is_word(word, "real") ? 'r' : 'i';
        bool same = true;
        if (!type_is_expected(found_type, same)) return;
        if (!same) return fail_explained();
        ps.type = found_type;
        ps.type_seen = true;
        continue;
      }
      if (is_word(word, "col_order") || is_word(word, "row_order") ||
          is_word(word, "spreadsheet")) {
        if (ps.order_seen) return fail("order found specified twice");
        fassign(order, is_word(word, "col_order") ? "col"
                       : is_word(word, "row_order") ? "row"
                                                    : "sso");
        ps.order_seen = true;
        continue;
      }
      if (is_word(word, "header") || is_word(word, "longname")) {
        (is_word(word, "header") ? ps.header_text : ps.long_name_text) = true;
        ps.named = true;
        continue;
      }
      if (is_word(word, "coefficient")) {
        ps.coefficient_next = true;
        continue;
      }
      if (ps.coefficient_next) {
        fassign(coefficient_name, word);
        coefficient_found = true;
        ps.coefficient_next = false;
        ps.coefficient_read = true;
        continue;
      }
      if (ps.coefficient_read) {
        if (word != "(") continue;  // anything else after the name is passed over
        const std::size_t close = text.find(')', static_cast<std::size_t>(f));
        if (close == std::string_view::npos) {
          QXTO(R"( Expecting closing ))", st);
          if (trace_failed(st, me)) return;
          return fail_explained();
        }
        if (close == static_cast<std::size_t>(f)) {
          QXTO(R"( Did not expect adjacent brackets ())", st);
          if (trace_failed(st, me)) return;
          return fail_explained();
        }
        std::string list(100, ' ');
        fassign(list, text.substr(static_cast<std::size_t>(f - 1),
                                  close - static_cast<std::size_t>(f) + 2));
        pos = static_cast<int32_t>(close) + 2;
        QXTO2(R"(\n Coefficient = %t %t.)", R"(\x)", coefficient_name, list, 0, 0, st);
        if (trace_failed(st, me)) return;
        if (!set_check) continue;
        if (nsets == 0) {
          QXTO(R"( No sets defined for coefficients.)", st);
          if (trace_failed(st, me)) return;
          coefficient_found = false;
          continue;
        }
        int32_t nargs = 0, end_pos = 0;
        bool syntax_ok = false, names_ok = false, ended = false;
        argument_list_services().parse('w', list, nsets, set_table_size, set_names,
                                       /*elements_allowed=*/true, /*max_args=*/7, nargs,
                                       arg_sets, arg_elements, syntax_ok, names_ok, ended,
                                       end_pos, /*qualifiers=*/true, st);
        if (trace_failed(st, me)) return;
        if (syntax_ok && names_ok && ended) continue;
        QXTO(!syntax_ok  ? R"( Error in syntax for coefficient information)"
             : !names_ok ? R"( Error in set names for coefficient information)"
                         : R"( Error in finding closing bracket)",
             st);
        if (trace_failed(st, me)) return;
        return fail_explained();
      }
      return fail("encoutered unexpected word '" +
                  std::string(word.substr(0, std::min<std::size_t>(word.size(), 100))) + "'");
    }
  }
}

void TXPHMD(char action, int32_t unit, char type, bool sizes_given, bool keep_all,
            std::string& order, char separator, bool solution_style, bool show_size,
            std::span<const int32_t, 7> expected, bool& reading, bool& writing, bool& terminal,
            std::span<int32_t, 7> sizes, int32_t& nsizes, std::span<int32_t, 7> dimnum,
            bool labelled, bool& match, bool& ok, bool header_flag, std::string_view header,
            std::string_view long_name, Status& st) {
  constexpr std::string_view me = "TXPHMD";
  ok = true;
  if (action != 'r' && action != 'w') return fail_internal("E-Unexpected ACTTP", me, st);
  reading = action == 'r';
  writing = !reading;
  terminal = unit == 0;
  if (type != 'r' && type != 'i' && type != 'c') return fail_internal("E-Unexpected RQDTP", me, st);
  if (!sizes_given && (writing || terminal)) return fail_internal("E-Unexpected KNOWSZ", me, st);

  if (sizes_given) {
    std::fill(sizes.begin(), sizes.end(), 1);
    std::fill(dimnum.begin(), dimnum.end(), 0);
    if (keep_all) {
      nsizes = 1;
      for (int32_t k = 0; k < 7; ++k) {
        sizes[static_cast<std::size_t>(k)] = expected[static_cast<std::size_t>(k)];
        dimnum[static_cast<std::size_t>(k)] = k + 1;
        if (expected[static_cast<std::size_t>(k)] != 1) nsizes = k + 1;
      }
    } else {
      nsizes = 0;
      for (int32_t k = 0; k < 7; ++k) {
        if (expected[static_cast<std::size_t>(k)] == 1) continue;
        sizes[static_cast<std::size_t>(nsizes)] = expected[static_cast<std::size_t>(k)];
        dimnum[static_cast<std::size_t>(nsizes)] = k + 1;
        ++nsizes;
      }
      nsizes = std::max(nsizes, 1);
    }
  }

  auto size_text = [&](std::string& text) {
    std::string buffer(100, ' ');
    int32_t used = 0;
    QXCXSZ(nsizes, sizes, buffer, used, st);
    text += buffer.substr(0, static_cast<std::size_t>(std::max(used, 0)));
    return !trace_failed(st, me);
  };
  if (writing && show_size) {
    std::string text = " ! Showing this as an array of size ";
    if (!size_text(text)) return;
    QXTOG('u', unit, R"(\n%s)", R"(\x)", R"(\x)", text, " ", " ", 0, 0, 0.0f, 0.0f, st);
    if (trace_failed(st, me)) return;
  }
  if (reading && terminal) {
    std::string text = " Expecting input of an array of size ";
    if (!size_text(text)) return;
    QXTO1(R"(\n%s)", text, 0, st);
    trace_failed(st, me);
    return;
  }

  if (reading) {
    Extents7 found{};
    int32_t nfound = 0;
    char file_type = type;
    bool nothing = false, read_ok = false, header_found = false, long_name_found = false;
    bool coefficient_found = false;
    std::string file_header(4, ' '), file_long_name(70, ' '), coefficient(12, ' ');
    Extents7 arg_sets{};
    TextArray arg_elements(7, 12);
    TXHMDF(unit, found, nfound, true, file_type, order, nothing, read_ok, header_found,
           file_header, long_name_found, file_long_name, false, coefficient_found, 0, 0, {},
           coefficient, arg_sets, arg_elements, st);
    if (trace_failed(st, me)) return;
    if (nothing) {
      QXTO(R"(\n There is no "how much data" information on the file.)", st);
      if (trace_failed(st, me)) return;
    }
    if (nothing || !read_ok) {
      ok = false;
      return;
    }
    std::copy(found.begin(), found.end(), sizes.begin());
    nsizes = nfound;
    if (sizes_given) {
      bool exact = false;
      QXCHMD(expected, nfound, found, match, exact, st);
      if (trace_failed(st, me)) return;
      if (!match) ok = false;
    }
    return;
  }

  // Writing: the comment line that describes the layout.
  const bool sso = fequal(order, "sso");
  const bool sse = fequal(order, "sse");
  if (nsizes > 1) {
    const std::string d = labelled && type == 'r' ? "4" : "5";
    std::string comment;
    bool write_it = true;
    if (fequal(order, "col")) {
      comment = solution_style
                    ? " ! Solutions in rows, each column is a different component (max of " + d +
                          "/line),"
                    : R"( ! (Entries are written one "column" at a time - maximum of )" + d +
                          " per line.)";
    } else if (fequal(order, "row")) {
      comment = solution_style ? " ! Solutions in columns (max of " + d +
                                     "/line) - each row is a different component"
                               : R"( ! (Entries are written one "row" at a time - maximum of )" +
                                     d + " per line.)";
    } else if (sso || sse) {
      comment = solution_style
                    ? " ! Solutions in columns - each row is a different component"
                    : R"( ! (Entries are written one "row" at a time - to the maximum record length.))";
      write_it = sso && solution_style;
    } else if (fequal(order, "sho")) {
      comment = " ! (A maximum of " + d + " entries are written per line.)";
    } else {
      write_it = false;
    }
    if (write_it) {
      QXTOG('u', unit, R"(\n%t)", R"(\x)", R"(\x)", comment, " ", " ", 0, 0, 0.0f, 0.0f, st);
      if (trace_failed(st, me)) return;
    }
  }
  if ((sso || (sse && !labelled)) && nsizes >= 3 && !solution_style) {
    int64_t matrices = 1;
    for (int32_t k = 2; k < nsizes; ++k) matrices *= sizes[static_cast<std::size_t>(k)];
    const std::string text = " ! (The next array is shown as " + decimal(matrices) +
                             " matrices - each of size " + decimal(sizes[0]) + "x" +
                             decimal(sizes[1]) + ".)";
    QXTOG('u', unit, R"(\n%t)", R"(\x)", R"(\x)", text, " ", " ", 0, 0, 0.0f, 0.0f, st);
    if (trace_failed(st, me)) return;
  }
  if (sse) return;

  std::string text = " ";
  for (int32_t k = 0; k < nsizes; ++k) {
    text += decimal(sizes[static_cast<std::size_t>(k)]);
    text += sso ? separator : ' ';
  }
  text += ' ';
  if (type == 'r') text += "real ";
  if (type == 'i') text += "integer ";
  if (sso) {
    text += "spreadsheet";
  } else if (nsizes > 1) {
    if (fequal(order, "col")) {
      text += "col_order";
    } else if (fequal(order, "row")) {
      text += "row_order";
    } else {
      return fail_internal("E-Unexpected DFTOPT", me, st);
    }
  }
  if (header_flag) {
    text += R"( header ")";
    text += header;
    text += R"(" longname)";
    QXTOG('u', unit, R"(\n%t)", R"(\x)", R"(\x)", text, " ", " ", 0, 0, 0.0f, 0.0f, st);
    if (trace_failed(st, me)) return;
    const std::string_view name = sig(long_name);
    std::string second = R"( ")";
    second += name.substr(0, std::min<std::size_t>(name.size(), 126));
    second += R"(" ;)";
    QXTOG('u', unit, R"(%t\n)", R"(\x)", R"(\x)", second, " ", " ", 0, 0, 0.0f, 0.0f, st);
    trace_failed(st, me);
    return;
  }
  QXTOG('u', unit, R"(\n)", R"(\x)", R"(\x)", " ", " ", " ", 0, 0, 0.0f, 0.0f, st);
  if (trace_failed(st, me)) return;
  text += ';';
  QXTOG('u', unit, R"(%t\n)", R"(\x)", R"(\x)", text, " ", " ", 0, 0, 0.0f, 0.0f, st);
  trace_failed(st, me);
}

void TXORTR(int32_t nsizes, std::string& order, Status& st) {
  constexpr std::string_view me = "TXORTR";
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
  fassign(order, answer[0] == 'c' ? "col" : "row");
}

void TXSMHD(bool heading, int32_t unit, int32_t ndim, bool labels, std::string_view name,
            char separator, std::span<const int32_t, 7> sets, std::span<int32_t, 7> indexes,
            int32_t row_dim, int32_t col_dim, int32_t size1, int32_t size2,
            TextArrayView set_names, std::string_view set_flags,
            std::span<const int32_t> set_first, TextArrayView element_names,
            std::string& expression, int32_t& length, Status& st) {
  constexpr std::string_view me = "TXSMHD";
  if (row_dim < 1 || row_dim > 7 || col_dim < 1 || col_dim > 7)
    return fail_internal("E-Unexpected matrix dimension", me, st);
  const auto row = static_cast<std::size_t>(row_dim - 1);
  const auto col = static_cast<std::size_t>(col_dim - 1);
  const std::string_view array_name = sig(name);
  std::string text(512, ' ');
  int32_t used = 0;
  // A heading line: one blank and "+" up to column 78, at most 78 columns.
  auto write = [&](std::string line, bool pluses) {
    if (pluses) {
      line += ' ';
      while (line.size() < 78) line += '+';
    }
    if (line.size() > 78) line.resize(78);
    QXTOG('u', unit, "%t", R"(\x)", R"(\x)", line, " ", " ", 0, 0, 0.0f, 0.0f, st);
    return !trace_failed(st, me);
  };
  auto set_name = [&](std::size_t dim) -> std::string_view {
    const int32_t s = sets[dim];
    if (s < 1 || static_cast<std::size_t>(s) > set_names.size()) return "";
    return sig(set_names[static_cast<std::size_t>(s - 1)]);
  };

  if (heading) {
    indexes[row] = -1;
    indexes[col] = -1;
    if (labels) {
      QXSES2(ndim, separator, sets, indexes, set_names, set_flags, set_first, element_names, text,
             used, st);
      if (trace_failed(st, me)) return;
      std::string line = " ! The matrix ";
      line += array_name.substr(0, std::min<std::size_t>(array_name.size(), 64));
      line += std::string_view(text).substr(0, static_cast<std::size_t>(used));
      const std::string_view s1 = set_name(row);
      const std::string_view s2 = set_name(col);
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
      if (line.size() > 72) return fail_internal("E-Line too long", me, st);
      if (!write(line, true)) return;
    }
  }
  if (!labels) return;
  indexes[row] = 0;
  indexes[col] = 0;
  QXSES2(ndim, separator, sets, indexes, set_names, set_flags, set_first, element_names, text, used,
         st);
  if (trace_failed(st, me)) return;
  const std::string result =
      std::string(array_name) + std::string(std::string_view(text).substr(0, static_cast<std::size_t>(used)));
  if (result.size() > expression.size()) return fail_internal("E-CSEXP too short", me, st);
  fassign(expression, result);
  length = static_cast<int32_t>(result.size());
}

}  // namespace morvick
