// The program's command line: its words and the keys the run environment
// owns.
#include "runenv/command_line.h"

#include <string>
#include <vector>

#include "runenv/context.h"
#include "runenv/error_reports.h"
#include "runenv/file_names.h"
#include "runenv/file_roles.h"
#include "runenv/os_services.h"
#include "runenv/fixed_text.h"
#include "runenv/log_file.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/suffixes.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// The arguments main() handed over, after the program's name.
struct ProgramArguments {
  std::vector<std::string> words;
};

constexpr std::size_t kNameLength = 512;

// The arguments as one line: empty ones skipped, one holding a blank or a
// tab in double quotes, joined with one blank.
std::string joined_arguments() {
  std::string line;
  for (const std::string& w : ctx().part<ProgramArguments>().words) {
    if (w.empty()) continue;
    if (!line.empty()) line += ' ';
    if (w.find_first_of(" \t") != std::string::npos) {
      line += '"';
      line += w;
      line += '"';
    } else {
      line += w;
    }
  }
  return line;
}

bool is_space(char c, char tab) { return c == ' ' || c == tab; }

// A 512-character name from a word as typed, enclosing quotes removed.
std::string unquoted_name(std::string_view word, Status& st) {
  std::string name(kNameLength, ' ');
  fassign(name, word);
  QXOMQ(name, st);
  return name;
}

// The parts of QXPCML that keep its state between words.
class CommandLineReader {
 public:
  CommandLineReader(std::string_view kind, Status& st)
      : kind_(kind), st_(st), b_(qxbas1()) {}

  void run();

 private:
  // Writes a message; false (with the trace) when the write failed.
  bool wrote_ok() {
    if (!st_.failed()) return true;
    PERET("QXPCML");
    return false;
  }
  void fail(std::string_view status_text) { fail_traced(status_text, "QXPCML", st_); }
  void repeated(std::string_view key) {
    QXTO1(R"(\n \%\% "-%t" appears twice on the command line.)", key, 0, st_);
    if (wrote_ok()) fail("E-Repeated key on command line");
  }
  bool next_word(int32_t from, bool& found, int32_t& first, int32_t& last) {
    QXGNW3(line_, from, false, "", true, found, first, last, st_);
    return !trace_failed(st_, "QXPCML");
  }
  bool list_entry(std::string_view word, std::string_view lower, bool in);
  bool extra_word(std::string_view word);
  bool file_key(std::string_view key, std::string_view lower_word, int32_t& pos);
  bool derive_log_name(std::string_view typed);
  bool log_is_not_an_input();
  void note_program_files();
  void clear_record();
  bool words_fit();
  bool quoted_value(std::string& word, std::string& lower, int32_t first, int32_t& last,
                    int32_t& pos);
  bool words();

  std::string_view kind_;
  Status& st_;
  QXBAS1& b_;
  std::string line_;
  bool los_ = false;
};

bool CommandLineReader::list_entry(std::string_view word, std::string_view lower, bool in) {
  const std::size_t eq = lower.find('=');
  std::string_view rest = lower.substr(eq + 1);
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  std::string name = unquoted_name(rest, st_);
  if (trace_failed(st_, "QXPCML")) return false;
  int32_t& count = in ? b_.in_count : b_.out_count;
  const int32_t maximum = in ? b_.max_in : b_.max_out;
  ++count;
  if (count > maximum) {
    QXTO1(R"( \%\% Found %t on the Command line)", word, 0, st_);
    if (!wrote_ok()) return false;
    if (in) {
      fail(maximum > 0 ? "E-Too many -in=<filename> on the Command line"
                       : "E-No -in=<filename> allowed on the Command line here");
    } else {
      fail(maximum > 0 ? "E-Too many -out=<filename> on the Command line"
                       : "E-No -out=<filename> allowed on the Command line here");
    }
    return false;
  }
  (in ? b_.in_names : b_.out_names).assign(static_cast<std::size_t>(count - 1), name);
  return true;
}

bool CommandLineReader::extra_word(std::string_view word) {
  std::string stored = unquoted_name(word, st_);
  if (trace_failed(st_, "QXPCML")) return false;
  ++b_.extra_count;
  if (b_.extra_count > b_.max_extra) {
    if (b_.max_extra > 0) {
      QXTO1(R"( \%\% Found %t on the Command line)", word, 0, st_);
      if (wrote_ok()) fail("E-Too many extra words on the Command line");
    } else {
      QXTO1(R"( \%\% Found unexpected word %t on the Command line.)", word, 0, st_);
      if (wrote_ok()) fail("E-No extra words allowed on the Command line");
    }
    return false;
  }
  b_.extra_words.assign(static_cast<std::size_t>(b_.extra_count - 1), stored);
  return true;
}

// A LOG name "%sti..." / "#sti..." (or cmf) is made from the Stored-input
// (Command) file's name: "%" gives the suffix ".log", "#" the rest of the
// word.
bool CommandLineReader::derive_log_name(std::string_view typed) {
  std::string head(typed.substr(0, 4));
  for (char& c : head) c = ascii_lower(c);
  const bool sti = head == "%sti" || head == "#sti";
  const bool cmf = head == "%cmf" || head == "#cmf";
  if (!sti && !cmf) return true;
  const bool given = sti ? b_.sti_given : b_.cmf_given;
  if (!given) {
    QXTO2(sti ? R"(\n \%\% "-log %t" can only appear after "-sti" part of )"
              : R"(\n \%\% "-log %t" can only appear after "-cmf" part of )",
          "%t", typed, "the command line.", 0, 0, st_);
    if (wrote_ok()) fail(sti ? R"(E-Need "-sti" first)" : R"(E-Need "-cmf" first)");
    return false;
  }
  const std::string_view suffix = head[0] == '%' ? std::string_view(".log") : typed.substr(4);
  const std::string source = sti ? b_.sti_name : b_.cmf_name;
  QXCFE(sig(source), suffix, b_.log_name, st_);
  return !trace_failed(st_, "QXPCML");
}

// The program's own file and, for a generated program, the auxiliary
// files its start-up will look for beside it (the path with the suffixes
// of "axs" and "axt").
void CommandLineReader::note_program_files() {
  std::string path(512, ' ');
  bool found = false, relative = false;
  QXJOBS_QXGETPROGRAMPATHNAME(path, found, relative);
  if (!found) return;
  note_run_file("program's own file", path, FileUse::input, FileGroup::program);
  if (!fequal(kind_, "KVPROG")) return;
  for (const auto& [code, role] : {std::pair{"axs", "Auxiliary Statement file"},
                                   std::pair{"axt", "Auxiliary Table file"}}) {
    Status mine;
    std::string suffix(20, ' ');
    int32_t length = 0;
    QXSUF(code, suffix, length, mine);
    if (mine.failed()) continue;
    const std::string name =
        std::string(sig(path)) + suffix.substr(0, static_cast<std::size_t>(length));
    note_run_file(role, name, FileUse::input, FileGroup::auxiliary);
  }
}

// The LOG is opened as a new file, which deletes what is there: it may not
// be a file the run reads that is known now (the Command file, the
// Stored-input file, the program's own file, its auxiliary files), nor one
// another run of the program is using.  The LOG is noted among the run's
// files, so that the files named later are checked against it.
bool CommandLineReader::log_is_not_an_input() {
  if (!b_.log_given && !b_.lon_given) return true;
  const std::string log_name(sig(b_.log_name));
  const RunFile* input = clashing_run_file(log_name, FileUse::output, FileGroup::log);
  if (input == nullptr) {
    if (!held_for_this_run("LOG file", log_name, st_)) {
      if (wrote_ok()) fail("E-File in use by another run");
      return false;
    }
    note_run_file("LOG file", log_name, FileUse::output, FileGroup::log);
    return true;
  }
  QXTO2(R"(\n \%\% The LOG file '%t' is the )", "%t the run reads; it would replace it.",
        log_name, input->role, 0, 0, st_);
  if (wrote_ok()) fail("E-LOG file is an input file");
  return false;
}

bool CommandLineReader::file_key(std::string_view key, std::string_view lower_word,
                                 int32_t& pos) {
  bool found = false;
  int32_t first = 0, last = 0;
  if (!next_word(pos, found, first, last)) return false;
  if (!found) {
    QXTO2(R"(\n \%\% Expected a file name to follow '%t' %s.)", R"(\x)", lower_word,
          "on the command line", 0, 0, st_);
    if (wrote_ok()) fail("E-File name missing on command line");
    return false;
  }
  pos = last + 1;
  const std::string_view typed =
      std::string_view(line_).substr(static_cast<std::size_t>(first - 1),
                                     static_cast<std::size_t>(last - first + 1));
  std::string name = unquoted_name(typed, st_);
  if (trace_failed(st_, "QXPCML")) return false;

  // Each check writes its message and fails; the first that applies ends
  // the word.
  const auto refused = [&](bool applies, std::string_view message, std::string_view status) {
    if (!applies) return false;
    QXTO(message, st_);
    if (wrote_ok()) fail(status);
    return true;
  };
  constexpr std::string_view kStiAndCmf =
      R"(\n \%\% Both "-sti" and "-cmf" appear on the command line.)";
  if (key == "sti" || key == "cmf") {
    const bool sti = key == "sti";
    if (sti ? b_.sti_given : b_.cmf_given) {
      repeated(key);
      return false;
    }
    if (refused(sti ? b_.cmf_given : b_.sti_given, kStiAndCmf,
                "E-sti and cmf both on command line") ||
        refused(!sti && !fequal(kind_, "KVPROG") && !fequal(kind_, "ZANTEX") &&
                    !fequal(kind_, "PELUN"),
                R"(\n \%\% "-cmf" cannot appear on the command line with this program.)",
                R"(E-"-cmf" not allowed here on command line)"))
      return false;
    (sti ? b_.sti_given : b_.cmf_given) = true;
    fassign(sti ? b_.sti_name : b_.cmf_name, name);
    return true;
  }
  // "log", "lon" and "los".
  const bool log = key == "log";
  if (log && b_.log_given) {
    repeated(key);
    return false;
  }
  if (refused(log ? b_.lon_given : b_.log_given,
              R"(\n \%\% Both "-log" and "-lon" appear on the command line.)",
              "E-log and lon both on command line"))
    return false;
  if (!log && b_.lon_given) {
    repeated(key);
    return false;
  }
  (log ? b_.log_given : b_.lon_given) = true;
  fassign(b_.log_name, name);
  return derive_log_name(sig(name));
}

// Everything but the maxima is cleared.
void CommandLineReader::clear_record() {
  fassign(b_.command_line, "");
  b_.sti_given = b_.cmf_given = b_.log_given = b_.lon_given = false;
  fassign(b_.sti_name, "");
  fassign(b_.cmf_name, "");
  fassign(b_.log_name, "");
  b_.in_count = b_.out_count = b_.extra_count = 0;
  b_.in_names.reset(static_cast<std::size_t>(std::max(b_.max_in, 0)), kNameLength);
  b_.out_names.reset(static_cast<std::size_t>(std::max(b_.max_out, 0)), kNameLength);
  b_.extra_words.reset(static_cast<std::size_t>(std::max(b_.max_extra, 0)), kNameLength);
}

// Words that could not come back as they were typed are refused, and so
// is a line too long for its record.
bool CommandLineReader::words_fit() {
  for (const std::string& w : ctx().part<ProgramArguments>().words) {
    if (w.find('"') != std::string::npos) {
      QXTO1(R"(\n \%\% A command-line word holds a double quote: %t)", w, 0, st_);
      if (wrote_ok()) fail("E-Double quote in command-line word");
      return false;
    }
    // Every word is kept in a 512-character field; a word that holds a
    // blank or a tab reaches it with the two double quotes that keep it one
    // word on the line, so it has two characters less.
    const std::size_t room =
        w.find_first_of(" \t") == std::string::npos ? kNameLength : kNameLength - 2;
    if (w.size() > room) {
      QXTO2I(R"(\n \%\% A command-line word has %i characters; at most %i are allowed.)",
             R"(\x)", dim_of(w.size()), static_cast<int32_t>(room), st_);
      if (wrote_ok()) fail("E-Command-line word too long");
      return false;
    }
  }
  const std::string joined = joined_arguments();
  if (joined.size() <= kCommandLineLength) return true;
  QXTO2I(R"(\n \%\% The command line has %i characters; at most %i are allowed.)", R"(\x)",
         dim_of(joined.size()), static_cast<int32_t>(kCommandLineLength), st_);
  if (wrote_ok()) fail("E-Command line too long");
  return false;
}

// -key="a b" stays one word: a '=' then a '"' without its partner runs on
// to the next '"' of the line.
bool CommandLineReader::quoted_value(std::string& word, std::string& lower, int32_t first,
                                     int32_t& last, int32_t& pos) {
  if (word[0] != '-') return true;
  const std::size_t eq = word.find("=\"");
  if (eq == std::string::npos || word.find('"', eq + 2) != std::string::npos) return true;
  const std::size_t close = line_.find('"', static_cast<std::size_t>(last));
  if (close == std::string::npos) {
    QXTO2(R"(\n \%\% Processing command line. Did %t " after %t.)", R"(\x)", "not find matching",
          word, 0, 0, st_);
    if (wrote_ok()) fail("E-Did not find matching \" after " + word);
    return false;
  }
  last = static_cast<int32_t>(close + 1);
  word = line_.substr(static_cast<std::size_t>(first - 1),
                      static_cast<std::size_t>(last - first + 1));
  lower = word;
  KRTRCS(lower, "LOWER", st_);
  if (trace_failed(st_, "QXPCML")) return false;
  pos = last + 1;
  return true;
}

// The words of the line, each a key with its file, an entry of the
// in= or out= lists, or an extra word.
bool CommandLineReader::words() {
  int32_t pos = 1;
  for (;;) {
    bool found = false;
    int32_t first = 0, last = 0;
    if (!next_word(pos, found, first, last)) return false;
    if (!found) return true;
    std::string word = line_.substr(static_cast<std::size_t>(first - 1),
                                    static_cast<std::size_t>(last - first + 1));
    std::string lower = word;
    KRTRCS(lower, "LOWER", st_);
    if (trace_failed(st_, "QXPCML")) return false;
    pos = last + 1;
    if (!quoted_value(word, lower, first, last, pos)) return false;
    const std::string_view key = lower[0] == '-' ? std::string_view(lower).substr(1) : "";
    if (key == "log" || key == "lon" || key == "los" || key == "sti" || key == "cmf") {
      if (key == "los") los_ = true;
      if (!file_key(key == "los" ? std::string_view("lon") : key, lower, pos)) return false;
    } else if (key.starts_with("in=") || key.starts_with("out=")) {
      if (!list_entry(word, lower, key.starts_with("in="))) return false;
    } else {
      if (!extra_word(word)) return false;
    }
  }
}

void CommandLineReader::run() {
  clear_record();
  if (!words_fit()) return;
  QXCML(b_.command_line);
  line_ = b_.command_line;
  // A blank line has no words; the program's own files are its inputs all
  // the same.
  if (!all_blank(line_) && !words()) return;

  // The inputs known now, against which every output of the run is checked.
  if (b_.cmf_given)
    note_run_file("Command file", b_.cmf_name, FileUse::input, FileGroup::command_file);
  if (b_.sti_given)
    note_run_file("Stored-input file", b_.sti_name, FileUse::input, FileGroup::stored_input);
  note_program_files();
  if (!log_is_not_an_input()) return;
  if (los_) {
    int32_t unit = 0;
    if (!log_in_state('b', "QXPCML", unit, st_)) return;
    QXSLOG(true, unit, 'l', st_);
    if (trace_failed(st_, "QXPCML")) return;
  }
  QXSSIL(los_);
}

}  // namespace

void set_program_arguments(int argc, const char* const* argv) {
  std::vector<std::string>& words = ctx().part<ProgramArguments>().words;
  words.clear();
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i] != nullptr ? argv[i] : "");
}

void set_program_arguments(std::span<const std::string> arguments) {
  ctx().part<ProgramArguments>().words.assign(arguments.begin(), arguments.end());
}

void QXCML(std::string& line) {
  fassign(line, "");
  fassign(line, joined_arguments());
}

void QXPCML(std::string_view program_kind, Status& st) {
  CommandLineReader(program_kind, st).run();
}

WordFound find_word(std::string_view line, int32_t pos, bool use_separators,
                    std::string_view separators, bool quotes, int32_t& first, int32_t& last) {
  // Called for every word of a Command file: the tab code is the constant
  // of the basic facts, and separators are tested without a search call.
  constexpr char tab = '\t';
  const auto separator = [&](char d) {
    if (!use_separators) return false;
    for (char s : separators)
      if (s == d) return true;
    return false;
  };
  const int32_t n = static_cast<int32_t>(line.size());
  int32_t i = pos < 1 ? 1 : pos;
  while (i <= n && is_space(line[static_cast<std::size_t>(i - 1)], tab)) ++i;
  if (i > n) return WordFound::none;
  first = i;
  const char c = line[static_cast<std::size_t>(i - 1)];
  if (separator(c)) {
    last = i;
    return WordFound::word;
  }
  if (quotes && c == '"') {
    const std::size_t close = line.find('"', static_cast<std::size_t>(i));
    if (close == std::string_view::npos) return WordFound::unmatched_quote;
    last = static_cast<int32_t>(close + 1);
    return WordFound::word;
  }
  int32_t j = i;
  while (j < n) {
    const char d = line[static_cast<std::size_t>(j)];
    if (is_space(d, tab) || separator(d)) break;
    ++j;
  }
  last = j;
  return WordFound::word;
}

void report_unmatched_quote(std::string_view line, int32_t position, Status& st) {
  std::string marker(static_cast<std::size_t>(position > 1 ? position - 1 : 0), ' ');
  marker += '?';
  QXTO1(R"(\n%t)", line, 0, st);
  if (st.failed()) return;
  QXTO1(R"(\n%t)", marker, 0, st);
  if (st.failed()) return;
  QXTO1(R"(\n \%\% No matching quote for quote in position %i.)", "", position, st);
}

void QXGNW3(std::string_view line, int32_t pos, bool use_separators,
            std::string_view separators, bool quotes, bool& found, int32_t& first,
            int32_t& last, Status& st) {
  int32_t from = 0;
  int32_t to = 0;
  const WordFound w = find_word(line, pos, use_separators, separators, quotes, from, to);
  found = w == WordFound::word;
  if (found) {
    first = from;
    last = to;
  } else if (w == WordFound::unmatched_quote) {
    report_unmatched_quote(line, from, st);
    trace_failed(st, "QXGNW3");
  }
}

}  // namespace morvick
