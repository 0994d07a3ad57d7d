// The examples of docs/COMMAND-FILE.md, run as the page says they run: a
// block whose first line is one of the page's two marks is added at the
// end of the bundled example's run.cmf, or is the whole Command file, in a
// fresh folder with a copy of the program beside morvick-gen's auxiliary
// files and example data.  Every run must end with exit code 0, so the
// page cannot show a statement the program does not accept.
//
// The outputs are read as a user of the pages would read them, by the
// pages' rules alone and not by the program's readers: Header Array files
// by the layout of docs/HEADER-ARRAY-FILES.md, text data files by the
// rule for the order of values of the page's "Text files".  So the blocks
// of "Statements kept without effect" must leave every data file equal,
// array by array, to the example's own, and the text files of "Text
// files" must give, read back, the values of the same arrays on Header
// Array files of the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/programs/generated_folder.h"
#include "tests/programs/program_runs.h"
#include "tests/support/exact_length_folder.h"
#include "tests/support/printed_text.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAddedExampleMark = "! Added at the end of examples/run.cmf";
constexpr std::string_view kWholeExampleMark = "! A whole Command file, run in a copy of examples/";

// A fenced block of the page.
struct PageExample {
  int line = 0;          // the page's line of the block's first line
  std::string section;   // the "## " heading the block stands under
  bool marked = false;   // an example, run by the tests
  bool whole = false;    // the whole Command file (else added to the example's)
  std::string text;      // the block's lines, the mark included
};

// Every fenced block of the page, in page order.
std::vector<PageExample> page_blocks(const std::string& page) {
  std::vector<PageExample> found;
  std::istringstream in(page);
  bool fenced = false;
  std::string section;
  PageExample block;
  int n = 0;
  for (std::string l; std::getline(in, l);) {
    ++n;
    if (l.starts_with("```")) {
      if (fenced) found.push_back(block);
      fenced = !fenced;
      block = PageExample{};
      block.section = section;
      continue;
    }
    if (!fenced) {
      if (l.starts_with("## ")) section = l.substr(3);
      continue;
    }
    if (block.line == 0) {
      block.line = n;
      block.whole = l == kWholeExampleMark;
      block.marked = block.whole || l == kAddedExampleMark;
    }
    block.text += l + "\n";
  }
  return found;
}

// The examples of the page (the marked blocks), those of one section when
// it is named.
std::vector<PageExample> page_examples(const std::string& page, std::string_view section = {}) {
  std::vector<PageExample> found;
  for (const PageExample& b : page_blocks(page))
    if (b.marked && (section.empty() || b.section == section)) found.push_back(b);
  return found;
}

// ---- Header Array files, by the layout of docs/HEADER-ARRAY-FILES.md ----

// One array as the page describes it.
struct PageArray {
  std::string header;  // the header (the long header of the longer form)
  bool longer = false; // written in the longer form
  std::string type;    // "1C", "2I", "RE" or "RL"
  std::string long_name;
  std::vector<int32_t> sizes;
  std::vector<std::string> strings;   // 1C
  std::vector<int32_t> integers;      // 2I, column after column
  std::vector<float> reals;           // RE, RL: first index fastest
  std::vector<std::string> set_info;  // RE: the coefficient, its sets, their codes, the blocks
};

bool same_page_array(const PageArray& a, const PageArray& b) {
  return a.header == b.header && a.type == b.type && a.long_name == b.long_name &&
         a.sizes == b.sizes && a.strings == b.strings && a.integers == b.integers &&
         a.set_info == b.set_info && a.reals.size() == b.reals.size() &&
         (a.reals.empty() ||
          std::memcmp(a.reals.data(), b.reals.data(), a.reals.size() * sizeof(float)) == 0);
}

// The items of one record, taken from its front; a read past its end, or
// a record that does not begin with 4 blanks where the page says it does,
// sets `bad`.
class PageRecordItems {
 public:
  PageRecordItems(const std::string& record, bool blanks_first, std::string& bad)
      : record_(record), bad_(bad) {
    if (blanks_first && text(4) != "    " && bad_.empty()) bad_ = "a record without its 4 blanks";
  }
  int32_t integer() {
    int32_t v = 0;
    if (take(4)) std::memcpy(&v, record_.data() + at_ - 4, 4);
    return v;
  }
  float real() {
    float v = 0;
    if (take(4)) std::memcpy(&v, record_.data() + at_ - 4, 4);
    return v;
  }
  std::string text(std::size_t n) { return take(n) ? record_.substr(at_ - n, n) : std::string(); }
  bool at_end() const { return at_ == record_.size(); }

 private:
  bool take(std::size_t n) {
    if (at_ + n > record_.size()) {
      if (bad_.empty()) bad_ = "a record shorter than its items";
      return false;
    }
    at_ += n;
    return true;
  }
  const std::string& record_;
  std::string& bad_;
  std::size_t at_ = 0;
};

std::string without_trailing_blanks(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string trimmed_text(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : without_trailing_blanks(s.substr(first));
}

// Reads the arrays of a Header Array file by the page's rules.
class PageHeaderArrayReader {
 public:
  explicit PageHeaderArrayReader(const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size() && bad_.empty();) {
      int32_t n = -1, again = -2;
      if (bytes.size() - at >= 8) std::memcpy(&n, bytes.data() + at, 4);
      if (n >= 0 && bytes.size() - at - 8 >= static_cast<std::size_t>(n))
        std::memcpy(&again, bytes.data() + at + 4 + n, 4);
      if (n < 0 || again != n) {
        bad_ = "a record whose lengths do not frame it at byte " + std::to_string(at);
        break;
      }
      records_.push_back(bytes.substr(at + 4, static_cast<std::size_t>(n)));
      at += static_cast<std::size_t>(n) + 8;
    }
  }

  // The arrays, or an empty list and why in `error`.
  std::vector<PageArray> arrays(std::string& error) {
    std::vector<PageArray> out;
    while (bad_.empty() && next_ < records_.size()) {
      PageArray a;
      read_array(a);
      out.push_back(a);
    }
    error = bad_;
    if (!bad_.empty()) out.clear();
    return out;
  }

 private:
  PageRecordItems next_record(bool blanks_first = true) {
    static const std::string none;
    if (next_ >= records_.size()) {
      if (bad_.empty()) bad_ = "the file ends inside an array";
      return PageRecordItems(none, false, bad_);
    }
    return PageRecordItems(records_[next_++], blanks_first, bad_);
  }

  void read_array(PageArray& a) {
    const std::string& head = records_[next_++];
    if (head.size() != 4 || head == "    ") {
      bad_ = "an array without its header record";
      return;
    }
    a.header = without_trailing_blanks(head);
    names_ = Lengths{};
    PageRecordItems d = next_record();
    a.type = d.text(2);
    std::string storage = d.text(4);
    a.long_name = without_trailing_blanks(d.text(70));
    int32_t ndim = d.integer();
    if (a.type == "02") {  // the longer form
      a.longer = true;
      if (ndim != 1 || d.integer() != 2 || !d.at_end())
        bad_ = "a wrong first record of the longer form";
      read_longer_description(a, storage, ndim);
    } else {
      for (int32_t k = 0; k < ndim && k < 7; ++k) a.sizes.push_back(d.integer());
      if (!d.at_end()) bad_ = "a description longer than its items";
    }
    if (a.type == "1C") {
      if (a.sizes.size() != 2) bad_ = "strings without their 2 sizes";
      if (bad_.empty()) a.strings = read_strings(a.sizes[1]);
    } else if (a.type == "2I") {
      read_matrix(a);
    } else if (a.type == "RE" || a.type == "RL") {
      if (a.type == "RE") read_set_record(a);
      read_reals(a, storage);
    } else if (bad_.empty()) {
      bad_ = "an array of type '" + a.type + "'";
    }
  }

  void read_longer_description(PageArray& a, std::string& storage, int32_t& ndim) {
    PageRecordItems d2 = next_record();
    const int32_t five = d2.integer(), lh = d2.integer(), ll = d2.integer();
    names_.set = d2.integer();
    names_.element = d2.integer();
    names_.coefficient = d2.integer();
    PageRecordItems d3 = next_record();
    if (five != 5 || d3.integer() != 1 || d3.integer() != 2) bad_ = "wrong records 2 and 3";
    PageRecordItems d4 = next_record();
    const int32_t passed_over = d4.integer();
    for (int32_t k = 0; k < passed_over; ++k) next_record();
    a.header = without_trailing_blanks(next_record().text(static_cast<std::size_t>(lh)));
    PageRecordItems d6 = next_record();
    a.type = d6.text(2);
    storage = d6.text(4);
    ndim = d6.integer();
    for (int32_t k = 0; k < ndim && k < 7; ++k) a.sizes.push_back(d6.integer());
    a.long_name = without_trailing_blanks(next_record().text(static_cast<std::size_t>(ll)));
    const int32_t last = next_record().integer();
    if (last != (a.type == "1C" ? 1 : 4)) bad_ = "a wrong last record of the longer form";
  }

  // A list of strings of one length in one or more records.
  std::vector<std::string> read_strings(int32_t length) {
    std::vector<std::string> out;
    for (int32_t left = -1; bad_.empty() && left != 1;) {
      PageRecordItems r = next_record();
      const int32_t still = r.integer(), total = r.integer(), here = r.integer();
      if (left != -1 && still != left - 1) bad_ = "a count of records that does not fall by one";
      left = still;
      for (int32_t k = 0; k < here && bad_.empty(); ++k)
        out.push_back(r.text(static_cast<std::size_t>(length)));
      if (still == 1 && static_cast<int32_t>(out.size()) != total)
        bad_ = "a wrong count of strings";
      if (!r.at_end()) bad_ = "a record of strings longer than its items";
    }
    return out;
  }

  void read_matrix(PageArray& a) {
    if (a.sizes.size() != 2) bad_ = "a matrix without its 2 sizes";
    for (int32_t still = 0; bad_.empty() && still != 1;) {
      PageRecordItems r = next_record();
      still = r.integer();
      if (r.integer() != a.sizes[0] || r.integer() != a.sizes[1]) bad_ = "a matrix of other sizes";
      const int32_t row0 = r.integer(), row1 = r.integer(), col0 = r.integer(), col1 = r.integer();
      const int64_t count = int64_t{row1 - row0 + 1} * (col1 - col0 + 1);
      for (int64_t k = 0; k < count && bad_.empty(); ++k) a.integers.push_back(r.integer());
      if (!r.at_end()) bad_ = "a matrix record longer than its items";
    }
  }

  // The set record and the element blocks, kept as texts: the coefficient,
  // then each argument's set, code and element position, then the blocks.
  void read_set_record(PageArray& a) {
    PageRecordItems r = next_record();
    const int32_t blocks = r.integer(), dimension_check = r.integer(), args = r.integer();
    a.set_info.push_back(without_trailing_blanks(r.text(names_.coefficient)));
    const int32_t given = r.integer();
    std::vector<std::string> sets;
    for (int32_t k = 0; k < args; ++k) sets.push_back(without_trailing_blanks(r.text(names_.set)));
    const std::string codes = r.text(static_cast<std::size_t>(std::max(args, 0)));
    for (int32_t k = 0; k < args; ++k)
      a.set_info.push_back(sets[static_cast<std::size_t>(k)] + " " +
                           codes[static_cast<std::size_t>(k)] + " " + std::to_string(r.integer()));
    const int32_t fixed = r.integer();
    for (int32_t k = 0; k < fixed; ++k)
      a.set_info.push_back("= " + without_trailing_blanks(r.text(names_.element)));
    if (dimension_check != 1 || given != 1 || !r.at_end())
      bad_ = "a set record not as the page says";
    for (int32_t b = 0; b < blocks && bad_.empty(); ++b) {
      std::string names = "block";
      for (const std::string& n : read_strings(static_cast<int32_t>(names_.element)))
        names += " " + without_trailing_blanks(n);
      a.set_info.push_back(names);
    }
  }

  void read_reals(PageArray& a, const std::string& storage) {
    int64_t count = 1;
    for (int32_t n : a.sizes) count *= n;
    if (a.sizes.size() != 7 || count < 0) bad_ = "a real array without its 7 sizes";
    if (!bad_.empty()) return;
    a.reals.assign(static_cast<std::size_t>(count), 0.0f);
    if (storage == "FULL") {
      read_full(a);
    } else if (storage == "SPSE") {
      read_sparse(a);
    } else {
      bad_ = "a storage '" + storage + "'";
    }
  }

  void read_full(PageArray& a) {
    PageRecordItems size = next_record();
    int32_t still = size.integer();
    if (size.integer() != 7) bad_ = "a size record without 7";
    for (int32_t n : a.sizes)
      if (size.integer() != n) bad_ = "a size record of other sizes";
    int64_t filled = 0;
    while (bad_.empty() && still > 1) {
      PageRecordItems box = next_record();
      PageRecordItems values = next_record();
      if (box.integer() != still - 1 || values.integer() != still - 2) bad_ = "wrong record counts";
      still -= 2;
      int32_t first[7], last[7];
      for (int d = 0; d < 7; ++d) {
        first[d] = box.integer() - 1;
        last[d] = box.integer() - 1;
      }
      int32_t i[7];
      std::copy(first, first + 7, i);
      bool more = true;
      for (int d = 0; d < 7; ++d) {
        more = more && last[d] >= first[d];
        if (first[d] < 0 || last[d] >= a.sizes[static_cast<std::size_t>(d)])
          bad_ = "a box outside the array";
      }
      while (more && bad_.empty()) {
        int64_t at = 0;
        for (int d = 6; d >= 0; --d) at = at * a.sizes[static_cast<std::size_t>(d)] + i[d];
        a.reals[static_cast<std::size_t>(at)] = values.real();
        ++filled;
        int d = 0;
        for (; d < 7 && ++i[d] > last[d]; ++d) i[d] = first[d];
        more = d < 7;
      }
      if (!values.at_end()) bad_ = "a value record longer than its box";
    }
    if (bad_.empty() && filled != static_cast<int64_t>(a.reals.size()))
      bad_ = "boxes that do not hold every value once";
  }

  void read_sparse(PageArray& a) {
    PageRecordItems count = next_record();
    const int32_t nonzero = count.integer();
    if (count.integer() != 4 || count.integer() != 4 || count.text(80) != std::string(80, ' ') ||
        !count.at_end())
      bad_ = "a count record not as the page says";
    int32_t listed = 0;
    for (int32_t still = 0, left = -1; bad_.empty() && still != 1; left = still) {
      PageRecordItems r = next_record();
      still = r.integer();
      const int32_t total = r.integer(), here = r.integer();
      if ((left != -1 && still != left - 1) || total != nonzero) bad_ = "wrong entry counts";
      std::vector<int32_t> at;
      for (int32_t k = 0; k < here; ++k) at.push_back(r.integer());
      for (int32_t p : at) {
        const float v = r.real();
        if (p < 1 || p > static_cast<int64_t>(a.reals.size())) bad_ = "a value number out of range";
        if (bad_.empty()) a.reals[static_cast<std::size_t>(p - 1)] = v;
      }
      listed += here;
      if (!r.at_end()) bad_ = "an entry record longer than its entries";
    }
    if (bad_.empty() && listed != nonzero) bad_ = "fewer entries than the count record says";
  }

  struct Lengths {  // the lengths of names in the set record
    std::size_t set = 12, element = 12, coefficient = 12;
  };
  std::vector<std::string> records_;
  std::size_t next_ = 0;
  std::string bad_;
  Lengths names_;
};

// The arrays of a Header Array file, read by the page's rules.
std::vector<PageArray> page_arrays(const fs::path& file, std::string& error) {
  PageHeaderArrayReader reader(morvick::test::file_text(file));
  return reader.arrays(error);
}

// The arrays other than the file's own (headers beginning "XX").
std::vector<PageArray> page_data_arrays(const fs::path& file, std::string& error) {
  std::vector<PageArray> out;
  for (const PageArray& a : page_arrays(file, error))
    if (!a.header.starts_with("XX")) out.push_back(a);
  return out;
}

const PageArray* page_array_named(const std::vector<PageArray>& arrays, std::string_view header) {
  for (const PageArray& a : arrays)
    if (a.header == header) return &a;
  return nullptr;
}

// ---- Text data files, by the rule of the page's "Text files" ----

struct TextFileArray {
  std::vector<int64_t> sizes;
  std::string layout;         // "row_order", "col_order", "spreadsheet" or "" (one size)
  std::vector<float> values;  // in the file's order
};

// The words of a line: blanks, the separator and ";" separate them.
std::vector<std::string> value_line_words(const std::string& line, char separator) {
  std::vector<std::string> words;
  std::string w;
  for (char c : line + " ") {
    if (c == ' ' || c == separator || c == ';') {
      if (!w.empty()) words.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  return words;
}

// The arrays of a text data file, read by the rule of the page; `error`
// says where it failed.
std::vector<TextFileArray> text_file_arrays(const std::string& text, char separator,
                                            std::string& error) {
  std::vector<TextFileArray> out;
  std::istringstream in(text);
  int64_t wanted = 0;  // values still to come of the last array
  for (std::string line; std::getline(in, line) && error.empty();) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line[first] == '!') continue;
    line = line.substr(0, line.find('!'));
    const std::vector<std::string> words = value_line_words(line, separator);
    if (wanted == 0) {  // a how-much-data line
      TextFileArray a;
      std::size_t k = 0;
      for (; k < words.size() && words[k] != "real"; ++k)
        a.sizes.push_back(std::atoll(words[k].c_str()));
      if (k == words.size() || a.sizes.empty()) error = "no how-much-data line: " + line;
      if (k + 1 < words.size()) a.layout = words[k + 1];
      wanted = 1;
      for (int64_t n : a.sizes) wanted *= n;
      out.push_back(a);
      continue;
    }
    for (const std::string& w : words) {
      char* end = nullptr;
      const float v = std::strtof(w.c_str(), &end);
      if (*end != '\0' || wanted == 0) error = "not a value where one is due: " + line;
      if (!error.empty()) break;
      out.back().values.push_back(v);
      --wanted;
    }
  }
  if (wanted != 0 && error.empty()) error = "the file ends before the values of its last array";
  return out;
}

// Where value k of the file belongs, by the page's rule, as a position
// with the first index fastest.
int64_t position_by_rule(int64_t k, const std::vector<int64_t>& n, const std::string& layout) {
  if (n.size() < 2) return k;
  const int64_t matrix = n[0] * n[1];
  const int64_t within = k % matrix;
  int64_t i1 = 0, i2 = 0;
  if (layout == "col_order") {
    i1 = within % n[0];
    i2 = within / n[0];
  } else {
    i2 = within % n[1];
    i1 = within / n[1];
  }
  return i1 + n[0] * i2 + matrix * (k / matrix);
}

// The values of a text array placed by the rule, first index fastest.
std::vector<float> placed_by_rule(const TextFileArray& a) {
  std::vector<float> out(a.values.size(), 0.0f);
  for (std::size_t k = 0; k < a.values.size(); ++k)
    out[static_cast<std::size_t>(position_by_rule(static_cast<int64_t>(k), a.sizes, a.layout))] =
        a.values[k];
  return out;
}

// The sizes of a Header Array file's array as a text file shows them:
// sizes of 1 left out.
std::vector<int64_t> text_sizes_of(const PageArray& a) {
  std::vector<int64_t> out;
  for (int32_t n : a.sizes)
    if (n != 1) out.push_back(n);
  return out;
}

// Every value read back equals the Header Array file's: exactly with nine
// significant figures, to within the eighth of a spreadsheet.
void expect_read_back(const std::vector<float>& text, const std::vector<float>& har, bool eight) {
  ASSERT_EQ(text.size(), har.size());
  for (std::size_t k = 0; k < har.size(); ++k) {
    if (eight) {
      EXPECT_LE(std::fabs(text[k] - har[k]), 1.2e-7 * std::fabs(har[k])) << "value " << k;
    } else {
      EXPECT_EQ(text[k], har[k]) << "value " << k;
    }
  }
}

// ---- The figures the pages give of the example's files ----

// A page's text with each line end, and the blanks that indent the next
// line, made one blank: a phrase is found wherever the page breaks its
// lines, and blanks within a line stay as they are.
std::string page_flowing(const std::string& text) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '\n') {
      out += text[k];
      continue;
    }
    out += ' ';
    while (k + 1 < text.size() && text[k + 1] == ' ') ++k;
  }
  return out;
}

// A count as the pages write it in words ("one block", "six times").
std::string figure_in_words(std::size_t n) {
  static const char* const kWords[] = {"no",  "one",   "two",   "three", "four", "five",
                                       "six", "seven", "eight", "nine",  "ten"};
  return n < std::size(kWords) ? kWords[n] : std::to_string(n);
}

// "`A`", "`A` and `B`", "`A`, `B` and `C`".
std::string quoted_list(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k > 0) out += k + 1 == names.size() ? " and " : ", ";
    out += "`" + names[k] + "`";
  }
  return out;
}

// The records of a Header Array file, their contents only, gathered by
// array: a record whose first 4 bytes are not all blank starts the next.
std::vector<std::vector<std::string>> records_by_array(const fs::path& file) {
  const std::string bytes = morvick::test::file_text(file);
  std::vector<std::vector<std::string>> out;
  for (const std::size_t at : morvick::test::record_starts(bytes)) {
    int32_t n = 0;
    std::memcpy(&n, bytes.data() + at, 4);
    const std::string record = bytes.substr(at + 4, static_cast<std::size_t>(std::max(n, 0)));
    if (out.empty() || record.substr(0, 4) != "    ") out.emplace_back();
    out.back().push_back(record);
  }
  return out;
}

// The headers of a file's arrays, in file order.
std::vector<std::string> array_headers(const std::vector<std::vector<std::string>>& arrays) {
  std::vector<std::string> out;
  for (const std::vector<std::string>& a : arrays) out.push_back(without_trailing_blanks(a[0]));
  return out;
}

// The integer at byte `at` of a record (0 past its end).
int32_t record_integer(const std::string& record, std::size_t at) {
  int32_t v = 0;
  if (at + 4 <= record.size()) std::memcpy(&v, record.data() + at, 4);
  return v;
}

// The set record of an RE array as the page describes it, taken from the
// items PageHeaderArrayReader keeps (PageArray::set_info).
struct PageSetRecord {
  std::string coefficient;
  std::vector<std::string> sets;       // each argument's set
  std::vector<std::string> codes;      // each argument's "k", "u" or "e"
  std::vector<std::string> positions;  // each argument's element position ("0": none)
  std::vector<std::string> fixed;      // the names of the fixed elements
  std::vector<std::size_t> blocks;     // the number of names in each element block
};

PageSetRecord page_set_record(const PageArray& a) {
  PageSetRecord r;
  for (std::size_t k = 0; k < a.set_info.size(); ++k) {
    std::istringstream words(a.set_info[k]);
    std::string first, second, third;
    words >> first >> second >> third;
    if (k == 0) {
      r.coefficient = a.set_info[k];
    } else if (first == "block") {
      r.blocks.push_back(
          static_cast<std::size_t>(std::count(a.set_info[k].begin(), a.set_info[k].end(), ' ')));
    } else if (first == "=") {
      r.fixed.push_back(second);
    } else {
      r.sets.push_back(first);
      r.codes.push_back(second);
      r.positions.push_back(third);
    }
  }
  return r;
}

// The lines of a text, with the run's folder as "<dir>" and every digit
// as '#' (times differ between runs), counted.  The elapsed time is
// masked whole: a run may take "less than one second." or " 1 seconds.".
std::map<std::string, int> masked_line_counts(const std::string& text, const std::string& dir) {
  static constexpr std::string_view kElapsed = "Total elapsed time is:";
  std::map<std::string, int> out;
  for (std::string line : morvick::test::lines_of(text)) {
    for (std::size_t at = line.find(dir); at != std::string::npos; at = line.find(dir))
      line.replace(at, dir.size(), "<dir>");
    for (char& c : line)
      if (c >= '0' && c <= '9') c = '#';
    if (const std::size_t at = line.find(kElapsed); at != std::string::npos)
      line.resize(at + kElapsed.size());
    ++out[line];
  }
  return out;
}

// The number of lines of `a` not in `b`, a line that `a` holds n times
// and `b` m times counting n - m times.
int lines_beyond(const std::map<std::string, int>& a, const std::map<std::string, int>& b) {
  int n = 0;
  for (const auto& [line, count] : a) {
    const auto there = b.find(line);
    n += std::max(0, count - (there == b.end() ? 0 : there->second));
  }
  return n;
}

// The how-much-data lines of a text data file, without their leading
// blanks: the lines outside comments that hold "real".
std::vector<std::string> how_much_data_lines(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& line : morvick::test::lines_of(text)) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line[first] == '!') continue;
    if (line.find(" real") != std::string::npos) out.push_back(line.substr(first));
  }
  return out;
}

// A time as the program writes it, "at 14:05:09 on 05-MAR-2026"; the
// date is its first group.
const std::regex& written_time() {
  static const std::regex kTime(R"(at [0-9]{2}:[0-9]{2}:[0-9]{2} on ([0-9]{2}-[A-Z]{3}-[0-9]{4}))");
  return kTime;
}

// Today's date as the program writes it, "05-MAR-2026".
std::string date_today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%d-%b-%Y", &local);
  std::string date = text;
  for (char& c : date) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return date;
}

// True when the text holds a time on one of the dates: the time of a run
// that began or ended on them, not one carried over from the model.
bool holds_time_of(const std::string& text, const std::set<std::string>& dates) {
  for (std::sregex_iterator m(text.begin(), text.end(), written_time()), end; m != end; ++m)
    if (dates.count((*m)[1].str()) != 0) return true;
  return false;
}

// The text with every time in it made the one docs/HEADER-ARRAY-FILES.md
// shows.
std::string with_page_time(const std::string& text) {
  return std::regex_replace(text, written_time(), "at 09:12:13 on 17-DEC-2026");
}

// "first", "second", ...: the pages' words for a line's place.
std::string ordinal_in_words(std::size_t n) {
  static const char* const kWords[] = {"", "first", "second", "third", "fourth", "fifth"};
  return n < std::size(kWords) ? kWords[n] : std::to_string(n) + "th";
}

// Each phrase, made from the files of a run, stands in the page (its
// page_flowing() text): a figure of the page that is not the file's is
// missing there.
void expect_page_says(const std::string& flowing_page, const std::vector<std::string>& phrases,
                      std::string_view page_name) {
  for (const std::string& phrase : phrases)
    EXPECT_NE(flowing_page.find(phrase), std::string::npos)
        << page_name << " does not say: " << phrase;
}

// ---- The runs ----

// A folder with the program, morvick-gen's auxiliary files and the
// example's data, removed at the end.
class PageExampleFolder {
 public:
  PageExampleFolder() { ready_ = made(morvick::test::make_generated_folder(dir_)); }

  // The same files in a folder of the caller's, which stays: one whose
  // full name has the length a figure of the page is given for
  // (tests/support/exact_length_folder.h), so that the lines the program
  // lays out around the full names of its files are the same wherever the
  // test runs.
  explicit PageExampleFolder(const fs::path& given) : dir_(given), owned_(false) {
    ready_ = made(morvick::test::place_generated(dir_));
  }
  ~PageExampleFolder() {
    std::error_code ec;
    if (owned_ && !dir_.empty()) fs::remove_all(dir_, ec);
  }
  PageExampleFolder(const PageExampleFolder&) = delete;
  PageExampleFolder& operator=(const PageExampleFolder&) = delete;

  // Runs the example's Command file with `added` at its end, or `whole`
  // as the Command file.
  morvick::test::Outcome run(const std::string& text, bool whole = false) {
    if (!ready_) return {};
    const std::string before = whole ? "" : morvick::test::file_text(dir_ / "run.cmf");
    std::ofstream(dir_ / "run.cmf", std::ios::binary) << before << text;
    return morvick::test::run_program((dir_ / "morvick").string(), {"-cmf", "run.cmf"}, dir_);
  }

  const fs::path& dir() const { return dir_; }

  // The names of the files in the folder.
  std::set<std::string> files() const {
    std::set<std::string> out;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_))
      out.insert(e.path().filename().string());
    return out;
  }

 private:
  // True when nothing is missing; else a failure that says what is.
  static bool made(const std::string& missing) {
    if (!missing.empty()) ADD_FAILURE() << missing;
    return missing.empty();
  }

  fs::path dir_;
  bool owned_ = true;  // made here, and removed at the end
  bool ready_ = false;
};

class CommandFileExamples : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = morvick::test::file_text(fs::path(MORVICK_SOURCE_DIR) / "docs" / "COMMAND-FILE.md");
  }

  std::string page_;
};

TEST_F(CommandFileExamples, EveryExampleOfThePageRunsToItsEnd) {
  ASSERT_FALSE(page_.empty());
  const std::vector<PageExample> examples = page_examples(page_);
  // Both kinds are found: a mark changed on the page, or misread here,
  // would otherwise leave its examples unrun.
  bool added = false;
  bool whole = false;
  for (const PageExample& e : examples) (e.whole ? whole : added) = true;
  ASSERT_TRUE(added && whole) << "no example of one kind found on the page";
  for (const PageExample& e : examples) {
    SCOPED_TRACE("the example at line " + std::to_string(e.line) + " of docs/COMMAND-FILE.md");
    PageExampleFolder folder;
    const morvick::test::Outcome o = folder.run(e.text, e.whole);
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.code, 0) << e.text << "\n" << o.out;
    // Every Header Array file of the run, read by docs/HEADER-ARRAY-FILES.md.
    for (const std::string& name : folder.files()) {
      const std::string suffix = fs::path(name).extension().string();
      if (suffix != ".har" && suffix != ".cvl") continue;
      std::string error;
      EXPECT_FALSE(page_arrays(folder.dir() / name, error).empty()) << name << ": " << error;
    }
  }
}

// The page shows the bundled example's Command file as it is, each line
// indented as a block of the page.
TEST_F(CommandFileExamples, ThePageShowsTheBundledCommandFile) {
  const std::string cmf =
      morvick::test::file_text(fs::path(MORVICK_SOURCE_DIR) / "examples" / "run.cmf");
  ASSERT_FALSE(cmf.empty());
  std::string shown;
  std::istringstream in(cmf);
  for (std::string l; std::getline(in, l);) shown += "    " + l + "\n";
  EXPECT_NE(page_.find(shown), std::string::npos) << shown;
}

// A ";" left out before the last statement shows as the page's "How a
// Command file is read" says: after most statements as " %% Unexpected
// input '<word>'" under the line of the next statement, whose first word
// it names; after a statement that takes a list, not at all, the next
// statement taken in as more of it; after an extra statement or debug
// options, as an error of the joined statement.
TEST_F(CommandFileExamples, ASemicolonLeftOutShowsAsThePageSays) {
  const std::vector<std::string> example = morvick::test::lines_of(
      morvick::test::file_text(fs::path(MORVICK_SOURCE_DIR) / "examples" / "run.cmf"));
  const auto aggmap = std::find_if(example.begin(), example.end(), [](const std::string& l) {
    return l.starts_with("file AGGMAP = ");
  });
  ASSERT_TRUE(aggmap != example.end() && aggmap + 1 != example.end() && aggmap->ends_with(" ;"));
  const std::string cut = aggmap->substr(0, aggmap->size() - 2);
  const std::string& next = *(aggmap + 1);
  std::string text;
  for (auto l = example.begin(); l != example.end(); ++l) text += (l == aggmap ? cut : *l) + "\n";
  PageExampleFolder folder;
  const morvick::test::Outcome o = folder.run(text, true);
  EXPECT_EQ(o.code, 1) << o.out;
  // The Command file is listed with one blank before each line, and a
  // message line has one before the message.
  const auto listed = std::find(o.lines.begin(), o.lines.end(), " " + next);
  ASSERT_TRUE(listed != o.lines.end() && listed + 1 != o.lines.end()) << o.out;
  const std::string message = (listed + 1)->substr(1);
  EXPECT_TRUE(message.ends_with("'" + next.substr(0, next.find(' ')) + "'")) << message;
  expect_page_says(
      page_flowing(page_),
      {"(`" + cut + "` without its `;`, then `" + next + "`, gives \"" + message + "\")"},
      "docs/COMMAND-FILE.md");

  const std::size_t statements = static_cast<std::size_t>(std::count_if(
      example.begin(), example.end(), [](const std::string& l) { return l.ends_with(";"); }));
  const struct {
    const char* statement;  // without its ";", followed by "CPU = yes ;"
    bool stops;             // with an error of the joined statement, else taking CPU in
  } joined[] = {{"exogenous p_x", false},           {"shock p_x = 1", false},
                {"steps = 2 4 6", false},           {"verbal description = A run", false},
                {"xwrite EXPTS to terminal", true}, {"debug options = 176", true}};
  for (const auto& c : joined) {
    SCOPED_TRACE(c.statement);
    PageExampleFolder joining;
    const morvick::test::Outcome j = joining.run(std::string(c.statement) + "\nCPU = yes ;\n");
    EXPECT_EQ(j.code, c.stops ? 1 : 0) << j.out;
    EXPECT_TRUE(morvick::test::not_printed(j.out, "%% Unexpected input"));
    EXPECT_TRUE(morvick::test::not_printed(j.out, "(Reporting CPU times.)"));
    if (c.stops) {
      EXPECT_TRUE(
          morvick::test::printed(j.out, "%% Semantic error in Command file statement number " +
                                            std::to_string(statements + 1) + " "));
    }
  }
}

// After an arithmetic error the run keeps its assertion-failure file, as
// README.md says, with the arrays docs/HEADER-ARRAY-FILES.md says it
// holds; the report names it, the closing lines do not, and the next run
// of the Command file deletes it before it reads any data.
TEST_F(CommandFileExamples, AnArithmeticErrorKeepsTheAssertionFailureFileAsThePagesSay) {
  const std::string readme =
      page_flowing(morvick::test::file_text(fs::path(MORVICK_SOURCE_DIR) / "README.md"));
  const std::string arrays_page = page_flowing(
      morvick::test::file_text(fs::path(MORVICK_SOURCE_DIR) / "docs" / "HEADER-ARRAY-FILES.md"));
  const std::string model =
      morvick::test::file_text(fs::path(MORVICK_SOURCE_DIR) / "docs" / "MODEL.md");
  ASSERT_FALSE(readme.empty() || arrays_page.empty() || model.empty());
  PageExampleFolder folder;
  ASSERT_TRUE(morvick::test::copy_generated({"tiny", "--arith-error"}, folder.dir()));
  const morvick::test::Outcome failed = folder.run("");
  const std::string kept = "run-assert-arith-fail.har";
  const fs::path kept_file = folder.dir() / kept;
  EXPECT_EQ(failed.code, 1) << failed.out;
  ASSERT_TRUE(fs::is_regular_file(kept_file)) << failed.out;

  // Its arrays, read by the page's rules: the values of the coefficients,
  // at headers numbered from 0001, in the order of docs/MODEL.md, and none
  // of the file's own.
  std::string error;
  const std::vector<PageArray> arrays = page_arrays(kept_file, error);
  ASSERT_EQ(error, "");
  ASSERT_FALSE(arrays.empty());
  std::vector<std::string> names;
  std::size_t model_place = 0;
  for (std::size_t k = 0; k < arrays.size(); ++k) {
    const PageArray& a = arrays[k];
    std::string header = std::to_string(k + 1);
    header.insert(0, header.size() < 4 ? 4 - header.size() : 0, '0');
    EXPECT_EQ(a.header, header);
    EXPECT_EQ(a.type, "RE") << a.header;
    const std::string name = page_set_record(a).coefficient;
    EXPECT_EQ(a.long_name, "Values of " + name);
    const std::size_t place = model.find("| `" + name + "` |");
    EXPECT_TRUE(place != std::string::npos && place > model_place) << name;
    model_place = place;
    names.push_back(name);
  }
  const std::string first = arrays.front().header, last = arrays.back().header;
  expect_page_says(
      arrays_page,
      {"they are `" + first + "` to `" + last + "`, the values of " + quoted_list(names) + "."},
      "docs/HEADER-ARRAY-FILES.md");

  // The run says so in its report only.
  const std::string written =
      " [Have written Coefficient values to headers \"" + first + "\" to \"" + last + "\"";
  const std::string of_file = "of file \"" + kept + "\".]";
  EXPECT_TRUE(morvick::test::printed(failed.out, written));
  EXPECT_TRUE(morvick::test::printed(failed.out, of_file));
  const std::string retained = "(%%Information. Retained (possibly incomplete) file '";
  EXPECT_TRUE(
      morvick::test::printed(failed.out, retained + (folder.dir() / "aggdata.har").string() + "'"));
  EXPECT_TRUE(morvick::test::not_printed(failed.out, retained + kept_file.string()));
  EXPECT_TRUE(morvick::test::not_printed(failed.out, kept_file.string()));
  EXPECT_FALSE(std::regex_search(morvick::test::file_text(kept_file), written_time()));
  std::vector<std::string> said = {
      "the run ends with exit code " + std::to_string(failed.code) + " and keeps `" + kept + "`",
      "arithmetic error report, \"" + written + "\" and \"" + of_file + "\" for that data"};

  // The next run, on data without the error, deletes it before it opens
  // the first data file, and leaves none.
  ASSERT_TRUE(morvick::test::copy_generated({"tiny"}, folder.dir()));
  const morvick::test::Outcome next = folder.run("");
  EXPECT_EQ(next.code, 0) << next.out;
  EXPECT_FALSE(fs::exists(kept_file));
  const std::string deleted = "(Existing file '" + kept + "' has been deleted.)";
  const auto deleted_at = morvick::test::find_printed(next.out, deleted);
  const auto read_at = morvick::test::find_printed(
      next.out, "(Opened, as header, existing file '" + (folder.dir() / "detail.har").string());
  ASSERT_TRUE(deleted_at && read_at) << next.out;
  EXPECT_LT(deleted_at->begin, read_at->begin);
  said.push_back("deletes it before it reads any data (\"" + deleted + "\")");
  expect_page_says(readme, said, "README.md");
}

class CommandFilePageOutputs : public CommandFileExamples {
 protected:
  // The run of the example alone: its files and its data arrays.
  void run_plain() {
    ASSERT_EQ(plain_.run("").code, 0);
    plain_files_ = plain_.files();
    for (const std::string& name : plain_files_) {
      if (fs::path(name).extension() != ".har") continue;
      std::string error;
      plain_arrays_[name] = page_data_arrays(plain_.dir() / name, error);
      ASSERT_EQ(error, "") << name;
      ASSERT_FALSE(plain_arrays_[name].empty()) << name;
    }
  }

  // The folder holds the plain run's files, and each data file the same
  // arrays, value by value.
  void expect_plain_data(const PageExampleFolder& folder) {
    EXPECT_EQ(folder.files(), plain_files_);
    for (const auto& [name, arrays] : plain_arrays_) {
      std::string error;
      const std::vector<PageArray> got = page_data_arrays(folder.dir() / name, error);
      EXPECT_EQ(error, "") << name;
      ASSERT_EQ(got.size(), arrays.size()) << name;
      for (std::size_t k = 0; k < got.size(); ++k)
        EXPECT_TRUE(same_page_array(got[k], arrays[k])) << name << " at " << arrays[k].header;
    }
  }

  PageExampleFolder plain_;
  std::set<std::string> plain_files_;
  std::map<std::string, std::vector<PageArray>> plain_arrays_;
};

// Each block of "Statements kept without effect" runs and leaves the
// run's data files as the example alone leaves them, and no file of its
// own.
TEST_F(CommandFilePageOutputs, KeptStatementsLeaveTheDataFilesAsTheExampleAlone) {
  run_plain();
  const std::vector<PageExample> blocks = page_examples(page_, "Statements kept without effect");
  ASSERT_GE(blocks.size(), 5u) << "the section's blocks not found";
  for (const PageExample& e : blocks) {
    SCOPED_TRACE("the example at line " + std::to_string(e.line) + " of docs/COMMAND-FILE.md");
    PageExampleFolder folder;
    ASSERT_EQ(folder.run(e.text).code, 0);
    expect_plain_data(folder);
  }
}

// The longer form of docs/HEADER-ARRAY-FILES.md holds the same arrays.
TEST_F(CommandFilePageOutputs, ArraysWrittenInTheLongerFormReadAsThePageSays) {
  run_plain();
  PageExampleFolder folder;
  ASSERT_EQ(folder.run("WriteHAV2 = always ;\n").code, 0);
  expect_plain_data(folder);
  std::string error;
  for (const PageArray& a : page_data_arrays(folder.dir() / "aggdata.har", error))
    EXPECT_TRUE(a.longer) << a.header;
}

// The text files of the "Text files" example, read back by the page's
// rule, hold the arrays that Header Array files of the same run hold; the
// lines the section shows are lines of those files, and its figures are
// theirs.
TEST_F(CommandFilePageOutputs, TextFilesReadByThePagesRuleGiveTheArraysWritten) {
  const std::vector<PageExample> blocks = page_examples(page_, "Text files");
  ASSERT_EQ(blocks.size(), 1u);
  PageExampleFolder folder;
  ASSERT_EQ(folder.run(blocks[0].text).code, 0);
  std::string error;
  const std::vector<PageArray> same = page_data_arrays(folder.dir() / "same.har", error);
  const std::vector<PageArray> aggregated = page_data_arrays(folder.dir() / "aggdata.har", error);
  ASSERT_EQ(error, "");
  const PageArray* db07 = page_array_named(same, "DB07");
  const PageArray* cviws = page_array_named(aggregated, "CVWS");
  ASSERT_TRUE(db07 != nullptr && cviws != nullptr);
  // The 2x2x2 part: the first two elements of each argument of CVIWS.
  const std::vector<int64_t> n = text_sizes_of(*cviws);
  ASSERT_EQ(n.size(), 3u);
  std::vector<float> part;
  for (int64_t k = 0; k < 2; ++k)
    for (int64_t j = 0; j < 2; ++j)
      for (int64_t i = 0; i < 2; ++i)
        part.push_back(cviws->reals[static_cast<std::size_t>(i + n[0] * (j + n[1] * k))]);

  const struct {
    const char* file;
    char separator;
    const char* layout;
    std::size_t arrays;  // DB07, CVIWS, the part, as many as the file has
  } files[] = {{"rows.txt", ',', "row_order", 3},
               {"cols.txt", ',', "col_order", 3},
               {"sheet.csv", ',', "spreadsheet", 3},
               {"semicolons.csv", ';', "spreadsheet", 1}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    const std::vector<TextFileArray> read =
        text_file_arrays(morvick::test::file_text(folder.dir() / f.file), f.separator, error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(read.size(), f.arrays);
    const bool eight = std::string_view(f.layout) == "spreadsheet";
    const std::vector<std::vector<int64_t>> sizes = {text_sizes_of(*db07), n, {2, 2, 2}};
    const std::vector<const std::vector<float>*> values = {&db07->reals, &cviws->reals, &part};
    for (std::size_t k = 0; k < read.size(); ++k) {
      EXPECT_EQ(read[k].layout, f.layout);
      EXPECT_EQ(read[k].sizes, sizes[k]);
      expect_read_back(placed_by_rule(read[k]), *values[k], eight);
    }
  }

  // The section's other blocks show lines of these files, in a run.
  std::vector<std::vector<std::string>> written;
  for (const auto& f : files)
    written.push_back(morvick::test::lines_of(morvick::test::file_text(folder.dir() / f.file)));
  int shown = 0;
  for (const PageExample& b : page_blocks(page_)) {
    if (b.marked || b.section != "Text files") continue;
    ++shown;
    const std::vector<std::string> lines = morvick::test::lines_of(b.text);
    bool found = false;
    for (const std::vector<std::string>& w : written)
      for (std::size_t at = 0; at + lines.size() <= w.size() && !found; ++at)
        found = std::equal(lines.begin(), lines.end(), w.begin() + static_cast<std::ptrdiff_t>(at));
    EXPECT_TRUE(found) << "the lines at line " << b.line << " of docs/COMMAND-FILE.md:\n" << b.text;
  }
  EXPECT_EQ(shown, 3);

  // The figures the section gives of these files: how-much-data lines and
  // the rows of DB07.
  std::vector<std::string> said;
  const auto lines_in = [&](const char* file) {
    return how_much_data_lines(morvick::test::file_text(folder.dir() / file));
  };
  const std::vector<std::string> rows = lines_in("rows.txt"), cols = lines_in("cols.txt"),
                                 semicolons = lines_in("semicolons.csv");
  ASSERT_TRUE(!rows.empty() && cols.size() >= 2 && !semicolons.empty());
  said.push_back("as `" + rows[0] + "` for `DB07`, `" + cols[1] + "` for `CVIWS`");
  const auto sizes_in = [](const std::string& line) {
    std::vector<std::size_t> n;
    for (const std::string& w : value_line_words(line, ',')) {
      if (w == "real") break;
      n.push_back(static_cast<std::size_t>(std::atoll(w.c_str())));
    }
    return n;
  };
  const std::vector<std::size_t> db07_sizes = sizes_in(rows[0]), flows_sizes = sizes_in(cols[1]);
  ASSERT_TRUE(db07_sizes.size() == 2 && flows_sizes.size() == 3);
  said.push_back("`DB07` (" + std::to_string(db07_sizes[0]) + " regions by " +
                 std::to_string(db07_sizes[1]) + " indicators), `CVIWS` (" +
                 std::to_string(flows_sizes[0]) + " commodities by " +
                 std::to_string(flows_sizes[1]) + " source regions by " +
                 std::to_string(flows_sizes[2]) + " destination regions)");
  said.push_back("with `separator = \";\"` the line is `" + semicolons[0] + "`");
  // The value lines of DB07 in rows.txt: those between its how-much-data
  // line and the next array's.
  std::vector<std::size_t> values_a_line;
  bool in_db07 = false;
  for (const std::string& line :
       morvick::test::lines_of(morvick::test::file_text(folder.dir() / "rows.txt"))) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line[first] == '!') continue;
    if (line.find(" real") != std::string::npos) {
      if (in_db07) break;
      in_db07 = line.substr(first) == rows[0];
      continue;
    }
    if (in_db07)
      values_a_line.push_back(value_line_words(line.substr(0, line.find('!')), ',').size());
  }
  const std::size_t matrix_rows = db07_sizes[0];
  ASSERT_FALSE(values_a_line.empty());
  EXPECT_EQ(values_a_line.size() % matrix_rows, 0u);
  for (std::size_t count : values_a_line) EXPECT_EQ(count, values_a_line[0]);
  said.push_back("a row of `DB07` in `rows.txt` takes " +
                 figure_in_words(values_a_line.size() / matrix_rows) + " lines of " +
                 figure_in_words(values_a_line[0]) + " values");

  expect_page_says(page_flowing(page_), said, "docs/COMMAND-FILE.md");
}

// The example of duplicate headers in "Options", run with each of the four
// settings: one new file under two logical names gets its header twice,
// and the setting decides how the run ends and whether the file stays.
TEST_F(CommandFileExamples, TheDuplicateHeadersExampleEndsAsThePageSays) {
  PageExample block;
  for (const PageExample& e : page_examples(page_, "Options"))
    if (e.text.find("duplicate headers = warn ;") != std::string::npos) block = e;
  ASSERT_FALSE(block.text.empty()) << "no example with \"duplicate headers = warn ;\" in Options";
  const struct {
    const char* setting;
    int code;
    bool kept;
    const char* says;
  } settings[] = {
      {"warn", 0, true, "%%WARNING. There have been duplicate headers on at least one file."},
      {"ignore", 0, true, "%%WARNING. There have been duplicate headers on at least one file."},
      {"keep", 1, true, "This new Header Array file kept despite the above errors."},
      {"delete", 1, false, "This new Header Array file deleted because of the above errors."}};
  for (const auto& c : settings) {
    SCOPED_TRACE(std::string("duplicate headers = ") + c.setting);
    std::string text = block.text;
    text.replace(text.find("= warn ;"), 8, std::string("= ") + c.setting + " ;");
    PageExampleFolder folder;
    const morvick::test::Outcome o = folder.run(text);
    EXPECT_EQ(o.code, c.code) << o.out;
    EXPECT_NE(o.out.find(c.says), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("/twice.har'.)"), std::string::npos) << o.out;
    ASSERT_EQ(fs::exists(folder.dir() / "twice.har"), c.kept);
    if (!c.kept) continue;
    std::string error;
    const std::vector<PageArray> arrays = page_data_arrays(folder.dir() / "twice.har", error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(arrays.size(), 2u);
    EXPECT_EQ(arrays[0].header, "EXPT");
    EXPECT_EQ(arrays[1].header, "EXPT");
  }
}

// Every count, size and length docs/HEADER-ARRAY-FILES.md gives of a file
// of the bundled example is the file's: each phrase below is made from the
// files of a run and must stand in the page.
TEST_F(CommandFilePageOutputs, TheHeaderArrayPageGivesTheFiguresOfTheExamplesFiles) {
  run_plain();
  const std::string page = page_flowing(
      morvick::test::file_text(fs::path(MORVICK_SOURCE_DIR) / "docs" / "HEADER-ARRAY-FILES.md"));
  ASSERT_FALSE(page.empty());
  std::vector<std::string> said;

  // weights.har, array by array and record by record.
  const fs::path weights_file = plain_.dir() / "weights.har";
  const std::vector<std::vector<std::string>> weights = records_by_array(weights_file);
  std::string error;
  const std::vector<PageArray> weight_arrays = page_arrays(weights_file, error);
  ASSERT_EQ(error, "");
  const std::vector<std::string> headers = array_headers(weights);
  ASSERT_EQ(headers.size(), weight_arrays.size());
  std::string listed;
  std::size_t records = 0, own = 0;
  std::map<std::string, std::size_t> place;
  for (std::size_t k = 0; k < headers.size(); ++k) {
    listed += (k == 0 ? "" : " ") + headers[k];
    records += weights[k].size();
    place[headers[k]] = k;
    if (!headers[k].starts_with("XX")) continue;
    ++own;
    EXPECT_EQ(weights[k].size(), weights[0].size()) << headers[k];
  }
  for (const char* h : {"XXCR", "XXCD", "XXCP", "DRGN", "EXPT", "IMPT"})
    ASSERT_EQ(place.count(h), 1u) << h;
  said.push_back("# the headers: " + listed);
  said.push_back("`weights.har` of the bundled example is " + std::to_string(records) + " records");
  said.push_back("the " + figure_in_words(own) + " arrays above (" +
                 std::to_string(weights[0].size()) + " records each)");
  const std::vector<std::string>& xxcp = weight_arrays[place["XXCP"]].strings;
  said.push_back("`XXCR` (" + figure_in_words(weight_arrays[place["XXCR"]].strings.size()) +
                 " strings: the program and its release)");
  said.push_back("`XXCD` (" + figure_in_words(weight_arrays[place["XXCD"]].strings.size()) +
                 " string: the time it was written");
  said.push_back("`XXCP` (the compiler code, \"" +
                 (xxcp.empty() ? std::string() : without_trailing_blanks(xxcp[0])) + "\")");
  said.push_back("`DRGN` (header, description, " +
                 figure_in_words(weights[place["DRGN"]].size() - 2) + " record of " +
                 std::to_string(weight_arrays[place["DRGN"]].strings.size()) + " strings)");
  const std::vector<std::string>& expt = weights[place["EXPT"]];
  const std::vector<std::string>& impt = weights[place["IMPT"]];
  said.push_back("then `EXPT` and `IMPT`, " + std::to_string(expt.size()) + " records each");
  ASSERT_EQ(impt.size(), expt.size());
  for (std::size_t k = 0; k < expt.size(); ++k) EXPECT_EQ(impt[k].size(), expt[k].size()) << k;
  ASSERT_EQ(expt.size(), 7u);  // header, description, set record, block, size, position, values
  const std::string& description = expt[1];
  const int32_t ndim = record_integer(description, 80);
  std::string sizes;
  for (int32_t d = 0; d < ndim; ++d)
    sizes += (d == 0 ? "" : " ") +
             std::to_string(record_integer(description, 84 + 4 * static_cast<std::size_t>(d)));
  said.push_back("the description (" + std::to_string(description.size()) + " bytes: `" +
                 description.substr(4, 2) + "`, `" + description.substr(6, 4) +
                 "`, the long name, " + std::to_string(ndim) + ", the sizes " + sizes + ")");
  const PageSetRecord exports = page_set_record(weight_arrays[place["EXPT"]]);
  ASSERT_EQ(exports.sets.size(), 1u);
  ASSERT_EQ(exports.blocks.size(), 1u);
  said.push_back("the set record (" + std::to_string(expt[2].size()) +
                 " bytes: " + figure_in_words(exports.blocks.size()) + " block, `" +
                 exports.coefficient + "`, `" + exports.sets[0] + "`, `" + exports.codes[0] + "`)");
  said.push_back("the block of the " + std::to_string(exports.blocks[0]) + " names of `" +
                 exports.sets[0] + "` (" + std::to_string(expt[3].size()) + " bytes)");
  said.push_back("the size record (" + std::to_string(expt[4].size()) + " bytes)");
  const std::string& box = expt[5];
  std::vector<std::string> pairs;
  for (std::size_t d = 0; d < 7; ++d)
    pairs.push_back(std::to_string(record_integer(box, 8 + 8 * d)) + " " +
                    std::to_string(record_integer(box, 12 + 8 * d)));
  const bool rest_alike = std::all_of(pairs.begin() + 2, pairs.end(),
                                      [&](const std::string& p) { return p == pairs[1]; });
  EXPECT_TRUE(rest_alike) << "the position record's dimensions beyond the first differ";
  said.push_back("one position record (" + std::to_string(box.size()) + " bytes: " + pairs[0] +
                 ", then " + pairs[1] + " " + figure_in_words(pairs.size() - 1) + " times)");
  said.push_back("one value record (" + std::to_string(expt[6].size()) + " bytes: the " +
                 std::to_string((expt[6].size() - 8) / 4) + " values)");

  // CVIWS on aggdata.har: its sizes and its element blocks.
  const PageArray* cviws = page_array_named(plain_arrays_["aggdata.har"], "CVWS");
  ASSERT_NE(cviws, nullptr);
  ASSERT_EQ(cviws->sizes.size(), 7u);
  EXPECT_EQ(cviws->sizes[1], cviws->sizes[2]);
  std::string cviws_sizes;
  for (int32_t n : cviws->sizes)
    cviws_sizes += (cviws_sizes.empty() ? "" : " ") + std::to_string(n);
  said.push_back("`CVIWS`, over " + std::to_string(cviws->sizes[0]) + " commodities and twice " +
                 std::to_string(cviws->sizes[1]) + " regions, has the sizes " + cviws_sizes);
  const PageSetRecord flows = page_set_record(*cviws);
  std::string arguments, blocks_of;
  std::vector<std::string> block_sets;
  for (const std::string& set : flows.sets) {
    arguments += (arguments.empty() ? "" : ", ") + set;
    if (std::find(block_sets.begin(), block_sets.end(), set) != block_sets.end()) continue;
    block_sets.push_back(set);
    blocks_of += (blocks_of.empty() ? "`" : " and of `") + set + "`";
  }
  said.push_back("`" + flows.coefficient + "(" + arguments + ")` has " +
                 figure_in_words(flows.blocks.size()) + " blocks, the names of " + blocks_of);

  // An argument given as an element, and the CVL file's own arrays.
  const std::string extras =
      "CVL file = yes ;\n"
      "xfile (new) XOUT \"extra.har\" ;\n"
      "xwrite (all,r,DREG) DB07(r,\"xproc\") to file XOUT header \"X07P\" ;\n"
      "xwrite (all,q,REG)(all,n,REG) CVIWS(\"com1\",q,n) to file XOUT header \"C1QN\" ;\n";
  const std::string run_date = date_today();
  PageExampleFolder folder;
  ASSERT_EQ(folder.run(extras).code, 0);
  const std::vector<PageArray> extra = page_data_arrays(folder.dir() / "extra.har", error);
  ASSERT_EQ(error, "");
  const PageArray* by_region = page_array_named(extra, "X07P");
  const PageArray* from_com1 = page_array_named(extra, "C1QN");
  ASSERT_TRUE(by_region != nullptr && from_com1 != nullptr);
  const PageSetRecord fixed = page_set_record(*by_region);
  std::string items;
  for (std::size_t k = 0; k < fixed.sets.size(); ++k)
    items += "`" + fixed.sets[k] + "` `" + fixed.codes[k] + "` " + fixed.positions[k] + ", ";
  said.push_back("DB07(r,\"xproc\") ...`: " + items + "then " + quoted_list(fixed.fixed) +
                 " at the end of the set record)");
  const PageSetRecord named = page_set_record(*from_com1);
  std::string sets;
  for (const std::string& set : named.sets) sets += (sets.empty() ? "`" : ", `") + set + "`";
  said.push_back("CVIWS(\"com1\",q,n) ...`: the sets " + sets + ")");
  ASSERT_FALSE(named.codes.empty());
  EXPECT_EQ(named.codes[0], "k");
  const std::vector<std::string> cvl = array_headers(records_by_array(folder.dir() / "run.cvl"));
  const auto xxcr = std::find(cvl.begin(), cvl.end(), "XXCR");
  ASSERT_TRUE(cvl.end() - xxcr >= 3 && xxcr[1] == "XXCD" && xxcr[2] == "XXCP");
  std::vector<std::string> before, after;
  for (auto h = cvl.begin(); h != cvl.end(); ++h)
    if (h->starts_with("XX") && (h < xxcr || h > xxcr + 2))
      (h < xxcr ? before : after).push_back(*h);
  said.push_back("which has more of them: " + quoted_list(before) + " before these three, " +
                 quoted_list(after) + " after them");

  // A second run of the same Command file writes the same bytes apart
  // from the time, and the headers that hold it are those the page names
  // (the CVL file's XXTT holds a time of the model's own).
  PageExampleFolder again;
  ASSERT_EQ(again.run(extras).code, 0);
  const std::set<std::string> run_dates = {run_date, date_today()};
  std::vector<std::string> timed, timed_in_cvl;  // the headers that hold it, in file order
  std::vector<std::string> cvl_places;           // where the CVL file holds it besides
  for (const std::string& name : folder.files()) {
    const std::string suffix = fs::path(name).extension().string();
    if (suffix != ".har" && suffix != ".cvl") continue;
    SCOPED_TRACE(name);
    EXPECT_TRUE(with_page_time(morvick::test::file_text(folder.dir() / name)) ==
                with_page_time(morvick::test::file_text(again.dir() / name)))
        << "the two runs' files differ beyond the time";
    for (const PageArray& a : page_arrays(folder.dir() / name, error)) {
      std::vector<std::string>& holding = suffix == ".cvl" ? timed_in_cvl : timed;
      for (std::size_t line = 0; line < a.strings.size(); ++line) {
        if (!holds_time_of(a.strings[line], run_dates)) continue;
        if (std::find(holding.begin(), holding.end(), a.header) == holding.end())
          holding.push_back(a.header);
        if (suffix == ".cvl" && std::find(timed.begin(), timed.end(), a.header) == timed.end())
          cvl_places.push_back(a.strings.size() == 1
                                   ? "in `" + a.header + "`"
                                   : "in the " + ordinal_in_words(line + 1) + " line of `" +
                                         a.header + "` (\"" +
                                         trimmed_text(with_page_time(a.strings[line])) + "\")");
      }
    }
    ASSERT_EQ(error, "");
  }
  ASSERT_FALSE(timed.empty());
  for (const std::string& h : timed)  // the CVL file holds the time where the others do
    EXPECT_NE(std::find(timed_in_cvl.begin(), timed_in_cvl.end(), h), timed_in_cvl.end()) << h;
  std::string besides;
  for (std::size_t k = 0; k < cvl_places.size(); ++k)
    besides += (k == 0 ? "" : k + 1 == cvl_places.size() ? " and " : ", ") + cvl_places[k];
  said.push_back("write the same bytes apart from the time, which stands in " + quoted_list(timed) +
                 " and, in the CVL file, also " + besides + "; no other header holds it.");

  expect_page_says(page, said, "docs/HEADER-ARRAY-FILES.md");
}

// The figures docs/COMMAND-FILE.md gives of runs of the bundled example
// are those of the runs: the headers of xwrite (allsets) and of the CVL
// file's coefficients (those of the "Text files" example are checked with
// its files, above, and those of EAA = no below).
TEST_F(CommandFilePageOutputs, TheCommandFilePageGivesTheFiguresOfTheExamplesRuns) {
  const std::string page = page_flowing(page_);
  std::vector<std::string> said;

  // xwrite (allsets) with a set read a second time, and the CVL file.
  PageExampleFolder sets_run;
  ASSERT_EQ(sets_run
                .run("CVL file = yes ;\n"
                     "xset DNAMES read elements from file DETAIL header \"DRGN\" ;\n"
                     "xfile (new) SETS \"sets.har\" ;\n"
                     "xwrite (allsets) to file SETS ;\n")
                .code,
            0);
  std::string error;
  const std::vector<PageArray> sets = page_data_arrays(sets_run.dir() / "sets.har", error);
  ASSERT_EQ(error, "");
  std::map<std::string, std::pair<std::size_t, std::string>> set_at;  // set: its place, header
  for (std::size_t k = 0; k < sets.size(); ++k) {
    std::istringstream words(sets[k].long_name);
    std::string word, name;
    words >> word >> name;
    set_at[name] = {k + 1, sets[k].header};
  }
  ASSERT_TRUE(set_at.count("RATE") && set_at.count("DREG") && set_at.count("DNAMES"));
  said.push_back("(" + std::to_string(sets.size()) + " sets), `DREG`, set " +
                 std::to_string(set_at["DREG"].first) + ", is written at `\"" +
                 set_at["DREG"].second + "\"` and `DNAMES` at `\"" + set_at["DNAMES"].second +
                 "\"`");
  said.push_back("(`\"" + set_at["RATE"].second + "\"` for `RATE`");
  std::vector<std::string> numbered;
  for (const std::string& h : array_headers(records_by_array(sets_run.dir() / "run.cvl")))
    if (h.size() == 4 &&
        std::all_of(h.begin(), h.end(), [](char c) { return c >= '0' && c <= '9'; }))
      numbered.push_back(h);
  ASSERT_FALSE(numbered.empty());
  for (std::size_t k = 0; k < numbered.size(); ++k)
    EXPECT_EQ(std::atoi(numbered[k].c_str()), static_cast<int>(k + 1)) << numbered[k];
  said.push_back("at the headers `" + numbered.front() + "` to `" + numbered.back() + "`");

  expect_page_says(page, said, "docs/COMMAND-FILE.md");
}

// What EAA = no leaves out of a run of the bundled example, and adds, in
// the folder (one whose full name has a stated length): the lines of its
// terminal and its LOG beyond those of the other run, which must be alike
// for the two.  Both runs are in one folder, the first one's outputs
// removed before the second, so that they name the same files.
struct QuietLines {
  int left_out = -1;
  int added = -1;
  std::ptrdiff_t fewer = 0;  // the terminal's lines without EAA = no, less those with it
};

QuietLines eaa_lines(PageExampleFolder& folder) {
  QuietLines n;
  const std::string dir = folder.dir().string();
  const morvick::test::Outcome loud = folder.run("");
  EXPECT_EQ(loud.code, 0) << loud.out;
  // The full names the program prints are the folder's.
  EXPECT_TRUE(
      morvick::test::printed(loud.out, "'" + (folder.dir() / "indicators.har").string() + "'"));
  const std::string loud_log = morvick::test::file_text(folder.dir() / "run.log");
  std::error_code ec;
  for (const char* output : {"aggdata.har", "weights.har", "run.log"})
    fs::remove(folder.dir() / output, ec);
  const morvick::test::Outcome quiet = folder.run("EAA = no ;\n");
  EXPECT_EQ(quiet.code, 0) << quiet.out;
  const std::string quiet_log = morvick::test::file_text(folder.dir() / "run.log");
  const auto loud_terminal = masked_line_counts(loud.out, dir);
  const auto quiet_terminal = masked_line_counts(quiet.out, dir);
  n.left_out = lines_beyond(loud_terminal, quiet_terminal);
  n.added = lines_beyond(quiet_terminal, loud_terminal);
  const auto loud_lines = masked_line_counts(loud_log, dir);
  const auto quiet_lines = masked_line_counts(quiet_log, dir);
  EXPECT_EQ(lines_beyond(loud_lines, quiet_lines), n.left_out);
  EXPECT_EQ(lines_beyond(quiet_lines, loud_lines), n.added);
  n.fewer = static_cast<std::ptrdiff_t>(loud.lines.size()) -
            static_cast<std::ptrdiff_t>(quiet.lines.size());
  return n;
}

class CommandFileFolderNames : public CommandFileExamples {};

// The figures the page gives for EAA = no at each length of the folder's
// full name: those of runs in folders of the lengths at the ends of each
// stretch it gives one figure for.  The line that names a data file as
// it is opened takes more lines for a longer name, and EAA = no leaves it
// out.
TEST_F(CommandFileFolderNames, EaaLeavesOutTheLinesThePageCountsForTheFoldersName) {
  const std::string page = page_flowing(page_);
  std::map<std::size_t, QuietLines> at;
  for (const std::size_t length : {24, 25, 27, 28, 29, 58, 59}) {
    SCOPED_TRACE("a folder name of " + std::to_string(length) + " characters");
    morvick::test::ExactLengthFolder named(length, "morvick-page-");
    if (named.for_environment()) GTEST_SKIP() << named.why();
    ASSERT_TRUE(named.made()) << named.why();
    PageExampleFolder folder(named.path());
    at[length] = eaa_lines(folder);
  }
  // One figure over each stretch, another at the next, the same lines added.
  EXPECT_EQ(at[25].left_out, at[27].left_out);
  EXPECT_EQ(at[29].left_out, at[58].left_out);
  EXPECT_LT(at[24].left_out, at[25].left_out);
  EXPECT_LT(at[27].left_out, at[28].left_out);
  EXPECT_LT(at[28].left_out, at[29].left_out);
  for (const std::size_t length : {25, 27, 28, 29, 58}) EXPECT_EQ(at[length].added, at[24].added);
  // From 59 on the count grows again (a blank line before the name's own
  // line is also one of those EAA = no adds, so the lines are counted).
  EXPECT_GT(at[59].fewer, at[58].fewer);
  EXPECT_EQ(at[58].fewer, at[58].left_out - at[58].added);

  const std::vector<std::string> said = {
      "run in a folder whose full name (from `/`) is at most 24 characters long, such as "
      "`/tmp/try`, it leaves out " +
          std::to_string(at[24].left_out) +
          " lines, on the terminal and in the LOG alike, and adds " + std::to_string(at[24].added) +
          ":",
      "it leaves out more and adds the same " + std::to_string(at[25].added) + ":",
      "so that it leaves out " + std::to_string(at[25].left_out) +
          " lines at 25 to 27 characters, " + std::to_string(at[28].left_out) + " at 28 and " +
          std::to_string(at[29].left_out) + " at 29 to 58; from 59 characters on,"};
  expect_page_says(page, said, "docs/COMMAND-FILE.md");
}

}  // namespace
