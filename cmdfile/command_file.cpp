// The Command-file reader: splits each line into words, matches every
// statement against the prototypes and stores the accepted statements in
// canonical form.
#include "cmdfile/command_file.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cmdfile/run_file_names.h"
#include "cmdfile/statement_prototypes.h"
#include "datafiles/record_checks.h"
#include "runenv/command_line.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/file_roles.h"
#include "runenv/fixed_text.h"
#include "runenv/answers.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/staged_outputs.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// Blank or tab only.
bool is_blank_line(std::string_view line, char tab) {
  for (char c : line)
    if (c != ' ' && c != tab) return false;
  return true;
}

// A verbal line longer than 79 characters broken by markers: at the blank
// nearest the end among the characters 79 to 50 after the previous break,
// else by a marker put after the 49th, so that no character is lost.
std::string break_verbal_line(std::string_view text, char marker) {
  std::string out(text);
  std::size_t p = 0;  // characters up to and including the previous break
  while (out.size() - p > 79) {
    bool broken = false;
    for (std::size_t q = p + 79; q >= p + 50; --q) {
      if (out[q - 1] == ' ') {
        out[q - 1] = marker;
        p = q;
        broken = true;
        break;
      }
    }
    if (!broken) {
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(p + 49), marker);
      p += 50;
    }
  }
  return out;
}

class Reader {
 public:
  Reader(int32_t unit, const PrototypeTable& prototypes, bool filling, QXCM& cm, Status& st)
      : unit_(unit), protos_(prototypes), filling_(filling), cm_(cm), st_(st) {}

  // One pass; answers false when the pass failed (status set).
  bool run(bool& all_correct);

 private:
  bool failed() { return trace_failed(st_, "CMRDF"); }
  bool next_line(std::string_view& raw, bool& end);
  bool line(std::string_view raw);
  bool words(std::string_view text);
  bool word(std::string_view w, bool& rest_taken);
  bool verbal_line(std::string_view text);
  bool put(std::string_view text);
  bool end_statement();
  bool statement_error(std::string_view message, std::string_view w);
  bool unmatched_quote(std::string_view text, int32_t position);
  bool pass_over_statement();
  bool control_z_report(int32_t position, int64_t line_number);
  bool too_long(std::string_view text);

  int32_t unit_;
  const PrototypeTable& protos_;
  bool filling_;
  QXCM& cm_;
  Status& st_;

  char tab_ = '\t';
  char ctrlz_ = '\x1a';
  char marker_ = '\x01';
  bool all_correct_ = true;
  int64_t used_ = 0;  // characters of the store used (the next free is used_ + 1)
  int64_t line_number_ = 0;
  int32_t prototype_ = 0;
  int32_t next_word_ = 0;
  bool at_start_ = true;
  bool skipping_ = false;
  bool verbal_ = false;
  bool control_z_ = false;
  bool unended_ = false;  // the line read had not ended when the bound was reached
  int32_t control_z_position_ = 0;
  int64_t control_z_line_ = 0;
  std::string last_word_;  // the last word found, as typed (filling pass)

  // Line source: the file, or the lines the sizing pass kept.
  CMRDF1 kept_;
  bool from_kept_ = false;
  CMRDF1* keep_ = nullptr;  // where the sizing pass keeps the lines
  std::size_t kept_next_ = 0;
  char buffer_[kCommandLineWidth];
  std::string work_ = std::string(kCommandLineWidth, ' ');
};

bool Reader::run(bool& all_correct) {
  all_correct = false;
  int32_t code = 0;
  QXBNF1("tab", code, st_);
  if (failed()) return false;
  tab_ = static_cast<char>(code);
  QXBNF1("ctrlz", code, st_);
  if (failed()) return false;
  ctrlz_ = static_cast<char>(code);
  if (!protos_.ok()) {
    fail_internal("E-first word of a prototype command not found", "CMRDF", st_);
    return false;
  }
  if (filling_) {
    QXTO(R"(\n --> Reading the Command file.\n)", st_);
    if (failed()) return false;
    // The lines the sizing pass kept for this unit, when it read them all.
    CMRDF1& k = cmrdf1();
    if (k.unit == unit_ && k.complete) {
      kept_ = std::move(k);
      from_kept_ = true;
    }
    k = CMRDF1{};
  } else {
    keep_ = &cmrdf1();
    *keep_ = CMRDF1{};
    keep_->unit = unit_;
  }
  QXREW(unit_, st_);
  if (failed()) return false;
  cm_.NCM = 0;
  // The kept text is at most the file's size: one block, grown rarely.
  int64_t left = 0;
  if (keep_ != nullptr && io::bytes_left(unit_, left) == 0)
    keep_->text.reserve(static_cast<std::size_t>(std::min<int64_t>(left, int64_t{1} << 28)));

  for (;;) {
    std::string_view raw;
    bool end = false;
    if (!next_line(raw, end)) return false;
    if (end) break;
    ++line_number_;
    if (!line(raw)) return false;
  }
  if (keep_ != nullptr) keep_->complete = true;

  // End of file inside a statement (not while passing over a bad one).
  if (!at_start_ && !skipping_) {
    if (!statement_error("Last command not complete", last_word_)) return false;
  }
  if (!filling_) {
    cm_.characters_needed = used_;
    if (cm_.MMCM >= 1 && !cm_.CMST.empty()) cm_.CMST[0] = used_;
  } else {
    QXTO(R"(\n (Finished reading the command file.))", st_);
    if (failed()) return false;
    CLSEQ(unit_, "keep", st_);
    if (failed()) return false;
  }
  all_correct = all_correct_;
  return true;
}

bool Reader::next_line(std::string_view& raw, bool& end) {
  end = false;
  if (from_kept_) {
    unended_ = false;  // the sizing pass kept only lines that ended
    if (kept_next_ >= kept_.starts.size()) {
      end = true;
      return true;
    }
    raw = std::string_view(kept_.text).substr(static_cast<std::size_t>(kept_.starts[kept_next_]),
                                              static_cast<std::size_t>(kept_.lengths[kept_next_]));
    ++kept_next_;
    return true;
  }
  // What lies beyond the buffer is lost, but the line is read to its end,
  // and no further than a bound: a line that has not ended by then (a file
  // without line ends) is refused as too long rather than waited on.
  io::pass_byte_order_mark(unit_);
  io::LineRead got;
  const int32_t r =
      io::read_line_bounded(unit_, std::span<char>(buffer_, sizeof buffer_), io::kUnendedLine, got);
  unended_ = r == 0 && !got.ended;
  const std::size_t n = got.stored;
  if (r == io::kEndOfFile) {
    end = true;
    return true;
  }
  if (r != 0) {
    QXTO2(R"(\n  **STOP since error during read from unit number %i.)",
          R"(\n     (IOSTAT value is %i.))", "", "", unit_, r, st_);
    if (failed()) return false;
    fail_traced("E--READ ERROR", "CMRDF", st_);
    return false;
  }
  raw = std::string_view(buffer_, n);
  if (keep_ != nullptr) {
    keep_->starts.push_back(static_cast<int64_t>(keep_->text.size()));
    keep_->lengths.push_back(static_cast<int32_t>(n));
    keep_->text.append(raw);
  }
  return true;
}

bool Reader::control_z_report(int32_t position, int64_t line_number) {
  QXTOG('t', 0, R"(\n \%\% Found a Control-Z character in the Command file)",
        R"(\n   at character position %i of line number %i.)",
        R"(\n   Please remove this character and try again.\n)", "", "", "", position,
        sat32(line_number), 0.0f, 0.0f, st_);
  if (failed()) return false;
  QXTO2(R"([Having such a character before the end of the file will)",
        R"(  confuse some compilers and editors.]\n)", "", "", 0, 0, st_);
  if (failed()) return false;
  fail_traced("E-Control character in Command file", "CMRDF", st_);
  return false;
}

// The line-too-long report, quoting the last 41 characters of the line
// before its comment (of what the buffer kept, when the line had not ended).
bool Reader::too_long(std::string_view text) {
  QXTOG('t', 0, R"(\n \%\% This line of the Command file is too long.)",
        R"(\n  At most %i characters are allowed in each line.)",
        R"(\n The line in question ends with \n  '%t'.)",
        text.substr(text.size() - std::min<std::size_t>(text.size(), 41)), "", "",
        kCommandLineAllowed, 0, 0.0f, 0.0f, st_);
  if (failed()) return false;
  fail_traced("E-Line too long", "CMRDF", st_);
  return false;
}

bool Reader::line(std::string_view raw) {
  // A Control-Z accepted earlier must be followed by blank lines only.
  if (control_z_ && !is_blank_line(raw, tab_))
    return control_z_report(control_z_position_, control_z_line_);

  // Tabs and other control characters become blanks; the first control
  // character fails the read unless it is a Control-Z ending the line.
  // One plain loop: a character-set search per character would dominate
  // the reading of a large file.
  int32_t position = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    const unsigned char u = static_cast<unsigned char>(c);
    const bool control = c != tab_ && (u < 32 || u == 127);
    if (control && position == 0) position = static_cast<int32_t>(i + 1);
    work_[i] = c == tab_ || control ? ' ' : c;
  }
  if (position != 0) {
    const char c = raw[static_cast<std::size_t>(position - 1)];
    const bool ends_line =
        is_blank_line(raw.substr(static_cast<std::size_t>(position)), tab_);
    if (c == ctrlz_ && ends_line) {
      control_z_ = true;
      control_z_position_ = position;
      control_z_line_ = line_number_;
    } else if (c == ctrlz_) {
      return control_z_report(position, line_number_);
    } else {
      QXTOG('t', 0, R"(\n \%\% Found a Control Character in the Command file)",
            R"(\n   at character position %i of line number %i.)",
            R"(\n   Please remove this character and try again.\n)", "", "", "", position,
            sat32(line_number_), 0.0f, 0.0f, st_);
      if (failed()) return false;
      QXTO1(R"(   [The offending character has ICHAR value %i.]\n)", "",
            static_cast<int32_t>(static_cast<unsigned char>(c)), st_);
      if (failed()) return false;
      fail_traced("E-Control character in Command file", "CMRDF", st_);
      return false;
    }
  }
  if (unended_) return too_long(std::string_view(work_).substr(0, raw.size()));
  int32_t length = static_cast<int32_t>(
      without_trailing_blanks(std::string_view(work_).substr(0, raw.size())).size());
  if (filling_) {
    QXTO1("%t", std::string_view(work_).substr(0, static_cast<std::size_t>(length)), 0, st_);
    if (failed()) return false;
  }
  QXISEX(std::span<char>(work_.data(), static_cast<std::size_t>(length)), length, st_);
  if (failed()) return false;
  if (length == 0) return true;
  const std::string_view text = std::string_view(work_).substr(0, static_cast<std::size_t>(length));
  if (filling_ && length > kCommandLineAllowed) return too_long(text);
  if (verbal_ && !at_start_ && !skipping_) {
    const PrototypeWord* w = protos_.word(prototype_, next_word_);
    if (w != nullptr && w->kind == PrototypeWord::Kind::rest) return verbal_line(text);
  }
  return words(text);
}

bool Reader::words(std::string_view text) {
  int32_t pos = 1;
  bool rest_taken = false;  // a "..." of a verbal statement took words on this line
  for (;;) {
    int32_t first = 0;
    int32_t last = 0;
    const WordFound found = find_word(text, pos, true, "=;", true, first, last);
    if (found == WordFound::unmatched_quote) return unmatched_quote(text, first);
    if (found == WordFound::none) break;
    pos = last + 1;
    if (!word(text.substr(static_cast<std::size_t>(first - 1),
                          static_cast<std::size_t>(last - first + 1)),
              rest_taken))
      return false;
  }
  // The description lines of a verbal statement are kept apart by markers,
  // also after a first line whose description words were split.
  if (rest_taken && verbal_ && !at_start_ && !skipping_) return put(std::string_view(&marker_, 1));
  return true;
}

bool Reader::word(std::string_view w, bool& rest_taken) {
  if (filling_) last_word_.assign(w);
  if (skipping_) {
    if (w == ";") {
      skipping_ = false;
      at_start_ = true;
    }
    return true;
  }
  std::string_view stored;
  if (at_start_) {
    int32_t k = 0;
    const int32_t count = protos_.match_first(w, k, stored);
    if (count >= 2) return statement_error("Ambiguous keyword", w);
    if (count == 0) return statement_error("Unknown keyword", w);
    prototype_ = k;
    verbal_ = protos_.word(k, 1)->text == "verbal";
    if (verbal_) {
      std::string npch(1, ' ');
      int32_t n = 0;
      QXBNFC("npch", npch, n, st_);
      if (failed()) return false;
      marker_ = npch[0];
    }
    ++cm_.NCM;
    if (filling_) {
      const int64_t room = std::min<int64_t>(
          cm_.MMCM, static_cast<int64_t>(std::min(cm_.CMST.size(), cm_.CMEN.size())));
      INCPAR(sat32(cm_.NCM), sat32(room), "MMCM", st_);
      if (failed()) return false;
      cm_.CMST[static_cast<std::size_t>(cm_.NCM - 1)] = used_ + 1;
    }
    at_start_ = false;
    next_word_ = 2;
    return put(stored);
  }
  const PrototypeWord* pw = protos_.word(prototype_, next_word_);
  if (pw == nullptr) {
    fail_internal("E-Word not found in prototype command", "CMRDF", st_);
    return false;
  }
  if (!match_prototype_word(w, *pw, stored)) return statement_error("Unexpected input", w);
  if (!put(" ") || !put(stored)) return false;
  if (w == ";") return end_statement();
  if (pw->kind == PrototypeWord::Kind::rest) {
    if (verbal_) rest_taken = true;
  } else {
    ++next_word_;
  }
  return true;
}

bool Reader::verbal_line(std::string_view text) {
  const std::string_view line = text.substr(0, without_trailing_blanks(text).size());
  if (line.empty()) return true;
  if (filling_) {
    const std::size_t blank = line.find_last_of(' ');
    last_word_.assign(blank == std::string_view::npos ? line : line.substr(blank + 1));
  }
  if (line.size() > 79) {
    if (!put(break_verbal_line(line, marker_))) return false;
  } else if (!put(line)) {
    return false;
  }
  if (line.back() == ';') return end_statement();
  return put(std::string_view(&marker_, 1));
}

bool Reader::put(std::string_view text) {
  const int64_t n = static_cast<int64_t>(text.size());
  if (filling_) {
    const int64_t room =
        std::min<int64_t>(cm_.MMCMCH, static_cast<int64_t>(cm_.CMCH.size()));
    QXCSCA(text, room, "MMCMCH", std::span<char>(cm_.CMCH.data(), cm_.CMCH.size()), used_, n,
           st_);
    if (failed()) return false;
  }
  used_ += n;
  return true;
}

bool Reader::end_statement() {
  if (filling_) cm_.CMEN[static_cast<std::size_t>(cm_.NCM - 1)] = used_;
  at_start_ = true;
  verbal_ = false;
  return true;
}

bool Reader::statement_error(std::string_view message, std::string_view w) {
  if (filling_) {
    QXTO2(R"( \%\% %t '%t')", R"(\x)", message, w, 0, 0, st_);
    if (failed()) return false;
  }
  return pass_over_statement();
}

// A double quote with no closing quote on its line: the rest of the line
// would be lost, and the statement read on with another meaning (a name cut
// short, a later line's words taken for the lost ones), so it is an error
// of the file, reported as the word reader reports it, once (in the filling
// pass; the sizing pass reads the same text).  The rest of the line goes
// with the statement passed over.
bool Reader::unmatched_quote(std::string_view text, int32_t position) {
  if (filling_) {
    report_unmatched_quote(text, position, st_);
    if (failed()) return false;
  }
  return pass_over_statement();
}

bool Reader::pass_over_statement() {
  all_correct_ = false;
  skipping_ = true;
  verbal_ = false;
  return true;
}

}  // namespace

void KVRCMF(int32_t unit, QXCM& cm, int32_t pass, std::span<const int32_t> debg, Status& st) {
  const bool path = debg.size() >= 130 && debg[129] != 0;
  const TextArray table = prototype_table(path);
  bool all_correct = false;
  CMRDF(unit, kPrototypeCount, table.view(), pass, cm, all_correct, st);
  if (trace_failed(st, "KVRCMF")) return;
  if (pass != 0) return;
  if (all_correct) {
    // The data files named, the outputs named before them that waited
    // (a LOG, the file that stores the inputs) take their own names (or
    // the run ends here, nothing replaced).  A Command file with errors may
    // lack a statement that names a file, so they go on waiting.
    note_command_file_names(cm);
    settle_waiting_outputs("KVRCMF", st);
    return;
  }
  QXTO(R"(\n There is at least one error in your Command file.)", st);
  if (trace_failed(st, "KVRCMF")) return;
  char state = 'n';
  int32_t log_unit = 0;
  QXLOG(state, log_unit, st);
  if (trace_failed(st, "KVRCMF")) return;
  if (state != 'n') {
    QXIEFN(0, log_unit, "To see the error(s), look at the LOG file", st);
    if (trace_failed(st, "KVRCMF")) return;
    QXTO(R"((Search for \%\% in this LOG file.))", st);
    if (trace_failed(st, "KVRCMF")) return;
  }
  fail_traced("E-Error in command file input", "KVRCMF", st);
}

void CMRDF(int32_t unit, int32_t nprot, TextArrayView prototypes, int32_t pass, QXCM& cm,
           bool& all_correct, Status& st) {
  const std::size_t count =
      std::min(prototypes.size(), static_cast<std::size_t>(std::max(nprot, 0)));
  const PrototypeTable table(prototypes.slice(0, count));
  Reader reader(unit, table, pass == 0, cm, st);
  reader.run(all_correct);
}

}  // namespace morvick
