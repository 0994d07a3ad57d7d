/*
 * Measures how the readers of data files behave when a file is damaged. run_source writes a
 * source's bytes to a scratch path, plan_reads keeps the reads that succeed on them, and
 * damaged_copies makes copies that each carry one change. Each copy is then read in a forked
 * child, where read_copy runs the planned readers in turn; the worst outcome returns through a
 * pipe and is counted in a Tally. The readers work on state shared by the whole process, so
 * fresh_run resets it before each pass, and the plan must be made before the first damaged copy
 * replaces the good bytes. damaged_text_copies makes similar copies of line-based text and leaves
 * running them to its caller.
 */
#include "tools/damage_campaign/campaign.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "datafiles/array_descriptions.h"
#include "datafiles/char_arrays.h"
#include "datafiles/header_records.h"
#include "datafiles/matrices.h"
#include "datafiles/new_files.h"
#include "datafiles/real_finders.h"
#include "includes/hooks.h"
#include "runenv/context.h"
#include "runenv/file_io.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/status.h"
#include "runenv/terminal.h"
#include "runenv/text_array.h"
#include "runenv/units.h"

namespace morvick::campaign {

namespace {

// The largest array the campaign reads (values), and the room for element
// names of the set information.
constexpr int64_t kMostValues = int64_t{1} << 20;
// The room is fixed because the set information of a damaged file cannot be trusted to tell how
// many names it holds.
constexpr int32_t kElementRoom = 4096;
// How many words and bytes at the front of each payload are damaged.
constexpr std::size_t kWordsDamaged = 16;
// Both limits bound the number of copies. A record with 64 or more payload bytes gives 3 x (2 +
// 16) = 54 copies with changed words, 12 with flipped bytes and up to 2 cuts.
constexpr std::size_t kBytesFlipped = 12;

// Copies the bytes instead of casting a pointer, since a record may start at an address not
// aligned for an integer. The caller makes sure that four bytes are there; the byte order is the
// machine's own.
int32_t word_at(std::string_view bytes, std::size_t at) {
  int32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

void put_word(std::string& bytes, std::size_t at, int32_t v) { std::memcpy(&bytes[at], &v, 4); }

// Keeps the lines written, to see whether a failure named the file.
class KeepingTerminal final : public Terminal {
 public:
  bool write_line(std::string_view text) override {
    text_ += text;
    text_ += '\n';
    return true;
  }
  // There is nobody to answer a prompt, so a read returns -1 at once and leaves the string as it
  // was, instead of waiting for input.
  int read_line(std::string&) override { return -1; }
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

KeepingTerminal& terminal() {
  // set_terminal is handed a pointer to this object, so it lives until the process ends and is the
  // same one for each run.
  static KeepingTerminal t;
  return t;
}

// A run as start-up leaves it: hooks, context, run control, units, quiet
// echoes, no Command file.
void fresh_run() {
  install_hooks();
  reset_context();
  fill_run_control_at_start();
  qxrcon(run_control::output_state) = 'n';
  terminal().clear();
  set_terminal(&terminal());
  Status st;
  int32_t unit = 0;
  QXUNIT("begin", unit, st);
  QXSEHA("off", st);
  QXSCMF(false);
  QXSCMP(st);
}

// Returns the unit, or 0 when no unit could be had or the file did not open; callers must test for
// 0 before they read.
int32_t open_input(const std::string& path) {
  Status st;
  int32_t unit = 0;
  std::string desc = "DAMAGE";
  QXUNI2("new", unit, desc, st);
  if (st.failed()) return 0;
  io::OpenRequest how;
  how.form = io::Form::unformatted;
  how.action = io::Action::read;
  how.buffer_bytes = 4096;  // buffer boundaries fall inside records
  if (io::open(unit, path, how) != 0) return 0;
  QXBAS1_SETQXISHAFILE(unit, true, st);
  return unit;
}

void close_input(int32_t unit) {
  io::close(unit);
  Status st;
  QXUNIT("end", unit, st);
}

// Multiplies the seven sizes with a zero counted as one, so sizes 3, 0, 1, 1, 1, 1, 1 give 3 and a
// buffer made from the result has room for at least one value. plan_reads has already dropped
// arrays above kMostValues.
int64_t amount_of(const PlannedRead& p) {
  int64_t n = 1;
  for (int32_t x : p.sizes) n *= std::max(x, 1);
  return n;
}

// One call of a reader and its outcome.
struct Step {
  std::string name;
  std::function<void(Status&)> call;
};

// Chooses the readers that suit the type found in the undamaged file. The closures run later,
// after this function has returned, so they hold copies of the header and sizes. Their buffers
// keep the undamaged sizes on purpose: a damaged file that claims a larger array then meets a
// buffer too small for its claim, and the reader has to notice.
std::vector<Step> steps_for(int32_t unit, const PlannedRead& p) {
  std::vector<Step> steps;
  const std::string h = p.header;
  steps.push_back({"HAHMD7", [unit, h](Status& st) {
                     char letter = ' ';
                     int32_t ndim = 0;
                     std::array<int32_t, 7> sizes{};
                     int64_t amount = 0;
                     HAHMD7(unit, h, true, false, false, 'r', letter, ndim, sizes, amount, st);
                   }});
  const int32_t s0 = p.sizes[0], s1 = p.sizes[1];
  if (p.type == "1C") {
    steps.push_back({"GETCVC", [unit, h, s0, s1](Status& st) {
                       // A size of zero is raised to one for the buffer alone, so there is always
                       // an element to point at; the reader still gets the size as planned.
                       TextArray a(static_cast<std::size_t>(std::max(s0, 1)),
                                   static_cast<std::size_t>(std::max(s1, 1)));
                       std::string long_name(70, ' ');
                       GETCVC(unit, h, a, s0, 1, s0, s1, long_name, st);
                     }});
    steps.push_back({"GETCVN", [unit, h, s0, s1](Status& st) {
                       TextArray a(static_cast<std::size_t>(std::max(s0, 1)),
                                   static_cast<std::size_t>(std::max(s1, 1)));
                       std::string long_name(70, ' ');
                       int32_t count = 0, length = 0;
                       GETCVN(unit, h, a, s0, 1, count, length, long_name, st);
                     }});
  } else if (p.type == "2I") {
    steps.push_back({"GETIMC", [unit, h, s0, s1](Status& st) {
                       std::vector<int32_t> a(static_cast<std::size_t>(s0) *
                                              static_cast<std::size_t>(s1));
                       std::string long_name(70, ' ');
                       GETIMC(unit, h, a, s0, s1, s0, s1, long_name, st);
                     }});
    steps.push_back({"GETIVN", [unit, h, s0, s1](Status& st) {
                       const int32_t n = s0 * s1;
                       std::vector<int32_t> a(static_cast<std::size_t>(n));
                       std::string long_name(70, ' ');
                       int32_t rows = 0, cols = 0;
                       GETIVN(unit, h, a, n, 1, rows, cols, long_name, st);
                     }});
  } else if (p.type == "2R") {
    steps.push_back({"GETRMC", [unit, h, s0, s1](Status& st) {
                       std::vector<float> a(static_cast<std::size_t>(s0) *
                                            static_cast<std::size_t>(s1));
                       std::string long_name(70, ' ');
                       GETRMC(unit, h, a, s0, s1, s0, s1, long_name, st);
                     }});
  }
  if (p.type == "RE" || p.type == "RL" || p.type == "2R") {
    // The sizes with zeros raised to one, the same rule as in amount_of, so their product equals
    // n, the length of the buffer used with them below.
    const std::array<int32_t, 7> d = [&] {
      std::array<int32_t, 7> x{};
      for (std::size_t k = 0; k < 7; ++k) x[k] = std::max(p.sizes[k], 1);
      return x;
    }();
    const int64_t n = amount_of(p);
    steps.push_back({"GTRVAD", [unit, h, n](Status& st) {
                       std::vector<float> a(static_cast<std::size_t>(n));
                       std::array<int32_t, 7> sizes{};
                       std::string long_name(70, ' ');
                       GTRVAD(unit, h, a, n, 1, sizes, 7, long_name, false, st);
                     }});
    // An array of type 2R is read with GETRMC and GTRVAD but not with FGR7CESS, which is tried on
    // RE and RL alone.
    if (p.type != "2R") {
      steps.push_back({"FGR7CESS", [unit, h, d, n](Status& st) {
                         std::vector<float> a(static_cast<std::size_t>(n));
                         const std::array<int32_t, 7> ones{1, 1, 1, 1, 1, 1, 1};
                         const std::array<int32_t, 7> no_maps{};
                         const std::vector<int32_t> none{1};
                         std::string long_name(70, ' ');
                         bool dim_check = false, set_info = false;
                         int32_t acdim = 0, blocks_read = 0, tpstel = 0;
                         std::string coef(12, ' ');
                         TextArray set_names(7, 12), stel(kElementRoom, 12);
                         std::array<int32_t, 7> first_arg{}, positions{}, elad{}, block_sizes{};
                         std::array<char, 7> stelst{};
                         FGR7CESS(unit, h, a, d, ones, d, no_maps, none, none, none, none, false,
                                  long_name, true, dim_check, acdim, coef, set_info, 7, set_names,
                                  first_arg, stelst, positions, elad, blocks_read, block_sizes,
                                  kElementRoom, "MMEL", stel, tpstel, st);
                       }});
    }
  }
  return steps;
}

}  // namespace

// Every step of the plan after the listing of every header; the worst
// outcome, with its reader and status.
CaseResult read_copy(const std::string& path, const std::vector<PlannedRead>& plan) {
  fresh_run();
  CaseResult result;
  const int32_t unit = open_input(path);
  if (unit == 0) {
    result.outcome = Outcome::own_error;
    result.detail = "open";
    return result;
  }
  std::vector<Step> steps;
  steps.push_back({"LSTHD2", [unit](Status& st) {
                     int32_t count = 0;
                     // The first call has no list and only counts the headers; the second fills a
                     // list made to that size. In a damaged file the count itself may be wrong, so
                     // a failure or a count of zero or less ends the step here.
                     LSTHD2(unit, true, 0, "MMHEAD", TextArraySpan(nullptr, 0, 40), count, st);
                     if (st.failed() || count <= 0) return;
                     TextArray list(static_cast<std::size_t>(count), 40);
                     LSTHD2(unit, false, count, "MMHEAD", list, count, st);
                   }});
  for (const PlannedRead& p : plan) {
    for (Step& s : steps_for(unit, p)) {
      // The header joins the name after a blank. The blank matters: the result below keeps only
      // the part in front of it.
      s.name += " " + p.header;
      steps.push_back(std::move(s));
    }
  }
  for (const Step& s : steps) {
    // The flag and the kept text are cleared before each step, so that both describe this reader
    // alone and not a failure of an earlier one. A failed step does not end the loop, as a later
    // reader may fail in a worse way.
    qxbas1().internal_error = 0;
    terminal().clear();
    Status st;
    s.call(st);
    if (!st.failed()) continue;
    const bool internal = qxbas1().internal_error != 0;
    const Outcome o = internal ? Outcome::internal_error : Outcome::own_error;
    const bool named =
        terminal().text().find("is damaged or not a file of this kind.") != std::string::npos;
    // Relies on the outcomes being numbered from harmless to worst. Of several failures of the
    // same rank, the first keeps its place.
    if (o > result.outcome || (o == result.outcome && result.detail.empty())) {
      result.outcome = o;
      // The header is left out of the detail, so the same failure under different headers is
      // counted as one kind: a step named GETIMC XXPR is reported as GETIMC and its status.
      result.detail = s.name.substr(0, s.name.find(' ')) + ": " + std::string(st.significant());
      result.named = named;
    }
  }
  close_input(unit);
  return result;
}

namespace {

void put_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// Splits the bytes into records, each a 4-byte length, the payload and the same length again. A
// payload of 12 bytes thus takes 20, and the next record starts 20 further on. The chain must end
// exactly at the last byte, otherwise there is no result; empty input gives an empty chain, not a
// failure.
std::optional<std::vector<Record>> record_chain(std::string_view bytes) {
  std::vector<Record> records;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 8) return std::nullopt;
    const int32_t n = word_at(bytes, at);
    // At least 8 bytes remain at this point, so the subtraction cannot wrap below zero. This test
    // must come before the next one, which reads the trailing length at a place computed from n.
    if (n < 0 || static_cast<std::size_t>(n) > bytes.size() - at - 8) return std::nullopt;
    if (word_at(bytes, at + 4 + static_cast<std::size_t>(n)) != n) return std::nullopt;
    records.push_back({at, static_cast<std::size_t>(n)});
    at += 8 + static_cast<std::size_t>(n);
  }
  return records;
}

// Finds where the records begin when other bytes stand before them, by trying each of the first 64
// positions until the rest forms a chain up to the end. Three records are asked for because a
// short chain can arise by chance: eight zero bytes already read as one empty record.
std::optional<std::size_t> chain_start(std::string_view bytes) {
  for (std::size_t skip = 0; skip < 64 && skip < bytes.size(); ++skip) {
    const auto chain = record_chain(bytes.substr(skip));
    if (chain && chain->size() >= 3) return skip;
  }
  return std::nullopt;
}

std::optional<std::string> header_array_part(std::string_view bytes) {
  const auto skip = chain_start(bytes);
  if (!skip) return std::nullopt;
  return std::string(bytes.substr(*skip));
}

namespace {

bool separator(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '\r' || c == '\n' || c == '\0';
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// [start, end) of each word of the line (separators between), at most most.
std::vector<std::pair<std::size_t, std::size_t>> words_of(std::string_view text, std::size_t from,
                                                          std::size_t to, std::size_t most) {
  std::vector<std::pair<std::size_t, std::size_t>> words;
  std::size_t i = from;
  while (i < to && words.size() < most) {
    while (i < to && separator(text[i])) ++i;
    const std::size_t s = i;
    while (i < to && !separator(text[i])) ++i;
    if (i > s) words.emplace_back(s, i);
  }
  return words;
}

}  // namespace

std::vector<Damage> damaged_text_copies(std::string_view bytes, std::size_t most_lines) {
  std::vector<Damage> copies;
  const std::string whole(bytes);
  // [start, end) of every line, its LF (if any) at end.
  std::vector<std::pair<std::size_t, std::size_t>> lines;
  // A last line without LF ends at the size of the text, and s then moves past it, which ends the
  // loop. Empty text has no lines at all.
  for (std::size_t s = 0; s < whole.size();) {
    std::size_t e = whole.find('\n', s);
    if (e == std::string::npos) e = whole.size();
    lines.emplace_back(s, e);
    s = e + 1;
  }
  copies.push_back({"empty", ""});
  if (!whole.empty() && whole.back() == '\n')
    copies.push_back({"last LF removed", whole.substr(0, whole.size() - 1)});
  {
    std::string c;
    for (char ch : whole) {
      if (ch == '\n') c += '\r';
      c += ch;
    }
    copies.push_back({"every LF made CR LF", c});
  }
  const std::size_t step =
      most_lines == 0 ? 1 : std::max<std::size_t>(1, (lines.size() + most_lines - 1) / most_lines);
  // A negative number, zero, the largest 32-bit integer, a number too long for 64 bits, and no
  // number at all.
  constexpr std::array<std::string_view, 5> kNumbers{"-1", "0", "2147483647",
                                                     "9999999999999999999999999999999999999999", ""};
  for (std::size_t k = 0; k < lines.size(); k += step) {
    const auto [s, e] = lines[k];
    const bool has_lf = e < whole.size();
    const std::size_t next = has_lf ? e + 1 : e;  // start of the following line
    const std::string at = "line " + std::to_string(k + 1);
    const std::string line = whole.substr(s, next - s);
    if (k > 0) copies.push_back({at + " cut at its start", whole.substr(0, s)});
    if (e > s + 1) copies.push_back({at + " cut in its middle", whole.substr(0, s + (e - s) / 2)});
    copies.push_back({at + " removed", whole.substr(0, s) + whole.substr(next)});
    copies.push_back({at + " doubled", whole.substr(0, next) + line + whole.substr(next)});
    if (k + 1 < lines.size()) {
      const auto [s2, e2] = lines[k + 1];
      const std::size_t next2 = e2 < whole.size() ? e2 + 1 : e2;
      std::string second = whole.substr(s2, next2 - s2);
      // Swapping the last two lines must not join them when the text has no final LF. The LF moves
      // from the first line to the second: a, LF, b becomes b, LF, a, with the length unchanged.
      if (second.empty() || second.back() != '\n') second += '\n';
      std::string first = line;
      if (next2 == whole.size() && e2 == whole.size() && !first.empty() && first.back() == '\n')
        first.pop_back();
      copies.push_back({at + " swapped with the next", whole.substr(0, s) + second + first +
                                                            whole.substr(next2)});
    }
    if (has_lf) {
      copies.push_back({at + " ends CR LF", whole.substr(0, e) + "\r" + whole.substr(e)});
      std::string c = whole;
      // The LF is overwritten, not added to, so for a reader that splits at LF this line and the
      // next become one.
      c[e] = '\r';
      copies.push_back({at + " ends with a lone CR", c});
    }
    // The NUL is built with a count because a literal holding only a NUL would be taken as an
    // empty string and add nothing.
    copies.push_back({at + " NUL in its middle",
                      whole.substr(0, s + (e - s) / 2) + std::string(1, '\0') +
                          whole.substr(s + (e - s) / 2)});
    if (e > s) {
      std::string c = whole;
      // Inverting all eight bits always gives a different byte, so this copy is sure to differ
      // from the original.
      c[s] = static_cast<char>(~c[s]);
      copies.push_back({at + " first byte flipped", c});
      c = whole;
      const std::size_t m = s + (e - s) / 2;
      c[m] = static_cast<char>(~c[m]);
      copies.push_back({at + " middle byte flipped", c});
    }
    const auto words = words_of(whole, s, e, 8);
    int numbers = 0;
    for (const auto& [ws, we] : words) {
      const char c0 = whole[ws];
      // A word counts as a number by its beginning only: a digit, or a sign or point with a digit
      // after it. So -5 and .5 count, and so does 3abc, while a lone minus does not.
      const bool number = digit(c0) || ((c0 == '-' || c0 == '+' || c0 == '.') && we > ws + 1 &&
                                        digit(whole[ws + 1]));
      if (!number || numbers++ == 3) continue;
      for (std::string_view v : kNumbers) {
        copies.push_back({at + " number " + std::to_string(numbers) + " = " +
                              (v.empty() ? std::string("nothing") : std::string(v)),
                          whole.substr(0, ws) + std::string(v) + whole.substr(we)});
      }
    }
    if (!words.empty()) {
      const auto [ws, we] = words.front();
      // The word's own first character is repeated, so a number becomes 5,000 digits and a keyword
      // a run of one letter.
      copies.push_back({at + " first word 5,000 characters long",
                        whole.substr(0, ws) + std::string(5000, whole[ws]) + whole.substr(we)});
    }
  }
  return copies;
}

// Makes the copies of a file of records, each with one change to the original. Bytes that do not
// form a complete chain give no copies, so a caller that passes something else sees an empty list,
// not an error.
std::vector<Damage> damaged_copies(std::string_view bytes, std::size_t most_records) {
  std::vector<Damage> copies;
  const auto chain = record_chain(bytes);
  if (!chain) return copies;
  const std::string whole(bytes);
  constexpr std::array<int32_t, 3> kValues{-1, 0, std::numeric_limits<int32_t>::max()};
  const std::size_t step = most_records == 0 ? 1 : (chain->size() + most_records - 1) / most_records;
  for (std::size_t r = 0; r < chain->size(); r += step) {
    const Record& rec = (*chain)[r];
    const std::string at = "record " + std::to_string(r + 1);
    if (r > 0) copies.push_back({at + " cut at its start", whole.substr(0, rec.start)});
    // The payload begins 4 bytes after the record's start. A record at byte 100 with 8 bytes of
    // payload is cut at 108 here, and its trailing length sits at 112.
    copies.push_back({at + " cut in its payload", whole.substr(0, rec.start + 4 + rec.length / 2)});
    for (int32_t v : kValues) {
      std::string c = whole;
      put_word(c, rec.start, v);
      copies.push_back({at + " leading length = " + std::to_string(v), c});
      c = whole;
      put_word(c, rec.start + 4 + rec.length, v);
      copies.push_back({at + " trailing length = " + std::to_string(v), c});
      // Only whole words inside the payload are changed, so 10 bytes give two words and the last
      // two bytes are left alone. The record's lengths stay right, which lets the damage get past
      // the check of the chain and reach the reader.
      for (std::size_t w = 0; w < kWordsDamaged && 4 * w + 4 <= rec.length; ++w) {
        c = whole;
        put_word(c, rec.start + 4 + 4 * w, v);
        copies.push_back({at + " word " + std::to_string(w + 1) + " = " + std::to_string(v), c});
      }
    }
    for (std::size_t b = 0; b < kBytesFlipped && b < rec.length; ++b) {
      std::string c = whole;
      c[rec.start + 4 + b] = static_cast<char>(~c[rec.start + 4 + b]);
      copies.push_back({at + " byte " + std::to_string(b + 1) + " flipped", c});
    }
  }
  return copies;
}

std::string_view outcome_name(Outcome outcome) {
  switch (outcome) {
    case Outcome::success: return "success";
    case Outcome::own_error: return "own error";
    case Outcome::internal_error: return "internal error";
    case Outcome::crash: return "crash";
    case Outcome::hang: return "hang";
  }
  return "?";
}

// Learns from the undamaged file which headers can be read, with their types and sizes. It runs
// the readers in this process, not in a child, so it must be given the file before any damage.
std::vector<PlannedRead> plan_reads(const std::string& path) {
  std::vector<PlannedRead> plan;
  fresh_run();
  const int32_t unit = open_input(path);
  if (unit == 0) return plan;
  Status st;
  int32_t count = 0;
  LSTHD2(unit, true, 0, "MMHEAD", TextArraySpan(nullptr, 0, 40), count, st);
  if (st.failed() || count <= 0) {
    close_input(unit);
    return plan;
  }
  TextArray list(static_cast<std::size_t>(count), 40);
  LSTHD2(unit, false, count, "MMHEAD", list, count, st);
  for (int32_t k = 0; k < count && !st.failed(); ++k) {
    std::string header(list[static_cast<std::size_t>(k)]);
    header.erase(header.find_last_not_of(' ') + 1);
    if (header.size() != 4) continue;  // the readers take 4-character headers
    bool found = false;
    // Each header has a Status of its own, so one that cannot be described is passed over and the
    // remaining ones are still examined.
    Status s;
    PS4BFS(unit, header, found, s);
    if (s.failed() || !found) continue;
    PlannedRead p;
    p.header = header;
    p.type.assign(2, ' ');
    p.storage.assign(4, ' ');
    std::string long_name(70, ' ');
    int32_t ndim = 0;
    bool v2 = false;
    HaExtraInfo info;
    RDR2HAV2(unit, p.type, p.storage, 7, ndim, p.sizes, long_name, header, false, false, v2, info,
             s);
    if (s.failed()) continue;
    for (int32_t i = std::max(ndim, 0); i < 7; ++i) p.sizes[static_cast<std::size_t>(i)] = 1;
    bool fits = true;
    int64_t n = 1;
    for (int32_t x : p.sizes) {
      // The limit is divided instead of multiplying first. With sizes 1024 and 1024 the quotient
      // is 1024 and the array fits; with 1024 and 1025 it is 1023, less than the 1024 already
      // counted, so the array is left out.
      if (x < 0 || (x > 0 && n > kMostValues / x)) fits = false;
      n *= std::max(x, 1);
    }
    if (fits) plan.push_back(p);
  }
  // The file is closed before the trial reads, because each of them starts a fresh run and opens
  // the file again by itself.
  close_input(unit);
  // Keep only the reads that succeed on the undamaged file.
  std::vector<PlannedRead> kept;
  for (const PlannedRead& p : plan) {
    // Each read is tried alone, so one failing header does not remove the others. A read that
    // fails even on the good file would fail on most copies too and hide what the damage does.
    if (read_copy(path, {p}).outcome == Outcome::success) kept.push_back(p);
  }
  return kept;
}

namespace {
int g_report_fd = -1;  // in a child: the pipe's end its outcome goes to
}  // namespace

// Sends the result to the parent and ends the process, so it does not return. The text is one
// digit for the outcome, 1 or 0 for named, then the detail: outcome 1, named, with detail X is
// sent as 11X and exits with 11. The offset of 10 sets a report apart from the small exit codes of
// a program that stopped for other reasons.
void child_reports(const CaseResult& r) {
  const std::string line =
      std::to_string(static_cast<int>(r.outcome)) + (r.named ? "1" : "0") + r.detail;
  [[maybe_unused]] const ssize_t w = ::write(g_report_fd, line.data(), line.size());
  ::_exit(10 + static_cast<int>(r.outcome));
}

CaseResult run_in_child(const std::function<CaseResult()>& child, const std::string& errors,
                        int seconds) {
  int fds[2];
  if (::pipe(fds) != 0) return {Outcome::crash, "pipe", false};
  // Output still waiting in the buffers would be copied into the child and could appear twice, so
  // it is written out before the fork.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return {Outcome::crash, "fork", false};
  }
  if (pid == 0) {
    ::close(fds[0]);
    g_report_fd = fds[1];
    // The child's error output goes to a file that is emptied first, so a message found there
    // later belongs to this case. If the file cannot be opened, the child keeps the parent's error
    // output.
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) {
      ::dup2(err, 2);
      ::close(err);
    }
    ::alarm(static_cast<unsigned>(seconds));
    // The alarm set just before kills a child that takes too long, since the signal's default
    // action ends the process; the parent sees that as a hang. With seconds at 0 no alarm is set
    // and there is no limit.
    child_reports(child());
  }
  ::close(fds[1]);
  std::string got;
  char buffer[512];
  // The parent has closed its own writing end by now, otherwise this loop would never see the end
  // of the pipe. Reading comes before waiting, so a child with a long report cannot block on a
  // full pipe while the parent waits for it.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, buffer + n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  CaseResult result;
  // A report counts only if the exit code is one that child_reports uses and both leading
  // characters arrived. Anything else falls through to the hang and crash cases below.
  if (WIFEXITED(status) && WEXITSTATUS(status) >= 10 && WEXITSTATUS(status) <= 14 &&
      got.size() >= 2) {
    result.outcome = static_cast<Outcome>(got[0] - '0');
    result.named = got[1] == '1';
    result.detail = got.substr(2);
    return result;
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
    result.outcome = Outcome::hang;
    result.detail = "more than " + std::to_string(seconds) + " s";
    return result;
  }
  result.outcome = Outcome::crash;
  result.detail = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                      : "exit " + std::to_string(WEXITSTATUS(status));
  std::ifstream in(errors);
  for (std::string line; std::getline(in, line);) {
    // Looks for the first line in the style of the sanitizers' reports and adds up to 200
    // characters of it, so crashes with the same signal or exit code can be told apart.
    if (line.find("ERROR") != std::string::npos || line.find("runtime error") != std::string::npos) {
      result.detail += ": " + line.substr(0, 200);
      break;
    }
  }
  return result;
}

// The error file sits beside the copy under the same name with .err added, so cases that run at
// the same time need different paths.
CaseResult run_case(const std::string& path, const std::vector<PlannedRead>& plan, int seconds) {
  return run_in_child([&] { return read_copy(path, plan); }, path + ".err", seconds);
}

void Tally::add(const CaseResult& result, std::string_view example) {
  ++outcomes[result.outcome];
  if (result.outcome == Outcome::own_error && result.named) ++own_named;
  if (result.outcome == Outcome::own_error && result.arithmetic) ++own_arithmetic;
  // An error of the program's own is normally a good answer to damage. When names_required is set
  // it becomes a fault if it neither names the file nor comes from arithmetic on the numbers read.
  const bool unnamed = names_required && result.outcome == Outcome::own_error && !result.named &&
                       !result.arithmetic;
  if (unnamed) ++own_unnamed;
  if (result.outcome == Outcome::internal_error || result.outcome == Outcome::crash ||
      result.outcome == Outcome::hang || unnamed) {
    const std::string kind = unnamed ? "own error not naming the file"
                                     : std::string(outcome_name(result.outcome));
    auto& f = faults[kind + " " + result.detail];
    // Faults of the same kind and detail share one entry with a count. Only the first example is
    // kept, which is enough to make the damage again.
    if (f.first++ == 0) f.second = example;
  }
}

int64_t Tally::total() const {
  int64_t n = 0;
  for (const auto& [o, k] : outcomes) n += k;
  return n;
}

bool Tally::faults_found() const {
  for (const auto& [o, k] : outcomes)
    if (k > 0 && o != Outcome::success && o != Outcome::own_error) return true;
  return own_unnamed > 0;
}

void print_tally(const Tally& tally) {
  for (Outcome o : {Outcome::success, Outcome::own_error, Outcome::internal_error, Outcome::crash,
                    Outcome::hang}) {
    // Outcomes that never occurred have no entry in the map; find is used so that they print as 0
    // without being added to the tally.
    const auto it = tally.outcomes.find(o);
    std::printf("  %-15s %lld\n", std::string(outcome_name(o)).c_str(),
                static_cast<long long>(it == tally.outcomes.end() ? 0 : it->second));
  }
  std::printf("  own errors naming the file and header as damaged: %lld\n",
              static_cast<long long>(tally.own_named));
  if (tally.names_required) {
    std::printf("  own errors not naming the damaged file: %lld\n",
                static_cast<long long>(tally.own_unnamed));
    std::printf("  arithmetic errors on the numbers read: %lld\n",
                static_cast<long long>(tally.own_arithmetic));
  }
  for (const auto& [what, seen] : tally.faults)
    std::printf("%6lld  %s\n        e.g. %s\n", static_cast<long long>(seen.first), what.c_str(),
                seen.second.c_str());
}

void run_source(std::string_view source_label, std::string_view bytes, const std::string& scratch,
                int seconds, Tally& tally) {
  // The good bytes go to the scratch path first because the plan is read from there; each copy
  // then overwrites them. The source label is put before the damage in the example, so one Tally
  // can serve several sources.
  put_file(scratch, bytes);
  const std::vector<PlannedRead> plan = plan_reads(scratch);
  for (const Damage& d : damaged_copies(bytes)) {
    put_file(scratch, d.bytes);
    tally.add(run_case(scratch, plan, seconds), std::string(source_label) + ": " + d.label);
  }
}

}  // namespace morvick::campaign
