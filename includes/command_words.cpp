// The main program's start-up, its own command-line words and servant
// mode.
#include <algorithm>
#include <array>
#include <string>

#include "includes/hooks.h"
#include "includes/main_program.h"
#include "runenv/clocks.h"
#include "runenv/error_reports.h"
#include "runenv/file_names.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/start_stop.h"
#include "runenv/text_helpers.h"
#include "simulation/servants.h"
#include "tables/main_records.h"

namespace morvick {

Next own_error(std::string_view text) {
  errmes().set(text);
  return Next::own_error;
}

Next after_call() { return errmes().failed() ? Next::failed_callee : Next::go_on; }

namespace {

// The parts of one word: whether it is an option, its key (in lower case
// when a value follows "=") and the value, read as an integer where it is
// one.
Next analyse(std::string_view text, CommandWord& w) {
  Status& st = errmes();
  w = CommandWord{};
  const std::string word = fixed(text, 512);
  if (word[0] == '-') {
    w.is_option = true;
    fassign(w.key, std::string_view(word).substr(1));
  }
  const std::size_t p = word.find('=');
  if (p != std::string::npos) {
    w.has_value = true;
    fassign(w.key, p >= 1 ? std::string_view(word).substr(1, p - 1) : std::string_view());
    KRTRCS(w.key, "lower", st);
    if (st.failed()) return Next::failed_callee;
    fassign(w.value, std::string_view(word).substr(p + 1));
    QXCTIP(w.value, w.value_is_integer, w.integer, st);
    if (st.failed()) return Next::failed_callee;
  }
  return Next::go_on;
}

// The integer of a word whose key needs one, or the error "<what> string
// not a positive integer".
bool integer_of(const CommandWord& w, std::string_view what, int32_t& value, Next& next) {
  if (!w.value_is_integer) {
    next = own_error("E-" + std::string(what) + " string not a positive integer");
    return false;
  }
  value = w.integer;
  return true;
}

Next servant_mode(const CommandWord& w);

// "-ap=": the accuracy percent, a real number.
Next accuracy_percent(const CommandWord& w, CommandLineSettings& s) {
  Status& st = errmes();
  const int32_t length = KRSLL(w.value);
  bool valid = false;
  float value = 0.0f;
  QXCHTR(std::string_view(w.value).substr(0, static_cast<std::size_t>(length)), valid, value, st);
  if (st.failed()) return Next::failed_callee;
  if (!valid) return own_error("E-ap string not a positive integer");
  s.words.percent_given = true;
  s.words.percent = value;
  return Next::go_on;
}

// "-aaflsi=" and "-aaflsia=": the first subinterval of the automatic
// accuracy.
Next first_subinterval(const CommandWord& w, CommandLineSettings& s) {
  const std::string_view key = w.key;
  Next next = Next::go_on;
  int32_t value = 0;
  if (!integer_of(w, "aaflsi", value, next)) return next;
  if (fequal(key, "aaflsi")) {
    s.aaflsi = true;
    s.aaflsi_value = value;
  } else if (fequal(key, "aaflsia")) {
    s.aaflsia = true;
    s.aaflsia_value = value;
  } else {
    return own_error("E-Unexpected AAFLSI word:" + std::string(key.substr(0, 45)));
  }
  return Next::go_on;
}

// "-csifludexsi=": the subinterval told, with its line.
Next csifludexsi(const CommandWord& w, CommandLineSettings& s) {
  Next next = Next::go_on;
  if (!integer_of(w, "csifludexsi", s.csifludexsi_value, next)) return next;
  s.csifludexsi = true;
  QXTO1(" [CSIFLUDEXSI set to %i (command line)]", " ", s.csifludexsi_value, errmes());
  return after_call();
}

// "-csiflud=": a subinterval and a calculation, two integers one comma
// apart; a longer list is refused here, not taken for an internal error
// of the list reader.
Next csiflud(const CommandWord& w, CommandLineSettings& s) {
  Status& st = errmes();
  const std::string_view list = sig(w.value);
  if (std::count(list.begin(), list.end(), ',') != 1 || list.size() > 128)
    return own_error(R"(E-Expect two integers after "-csiflud=")");
  std::array<int32_t, 20> values{};
  int32_t count = 0;
  bool all_read = false;
  QXPLI(list, 20, count, values, all_read, st);
  if (st.failed()) return Next::failed_callee;
  if (!all_read || count != 2) return own_error(R"(E-Expect two integers after "-csiflud=")");
  s.csiflud = true;
  s.csiflud_ksint = values[0];
  s.csiflud_kmstsl = values[1];
  QXTO2I(" [CSIFLUD set to KSINT=%i, KMSTSL=%i (command line)]", R"(\x)", values[0], values[1],
         st);
  return after_call();
}

// "-deb=": one debug switch from 1 to 400, with its line.
Next debug_switch(const CommandWord& w) {
  Next next = Next::go_on;
  int32_t n = 0;
  if (!integer_of(w, "deb", n, next)) return next;
  if (n < 1 || n > 400) return own_error(R"(E-"-deb=" value out of range)");
  debg(n) = 1;
  QXTO1("[DEBG(%i) set (from command line)]", " ", n, errmes());
  return after_call();
}

// The option words that only switch a setting on.
struct SwitchWord {
  std::string_view name;
  bool& (*flag)(CommandLineSettings&);
};
constexpr std::array<SwitchWord, 11> kSwitchWords{{
    {"shm", [](CommandLineSettings& s) -> bool& { return s.shm; }},
    {"nrp", [](CommandLineSettings& s) -> bool& { return s.nrp; }},
    {"aa", [](CommandLineSettings& s) -> bool& { return s.words.automatic_accuracy; }},
    {"aafllast", [](CommandLineSettings& s) -> bool& { return s.aafllast; }},
    {"tr", [](CommandLineSettings& s) -> bool& { return s.tr; }},
    {"m28", [](CommandLineSettings& s) -> bool& { return s.m28; }},
    {"nosim", [](CommandLineSettings& s) -> bool& { return s.nosim; }},
    {"nps", [](CommandLineSettings& s) -> bool& { return s.nps; }},
    {"udc", [](CommandLineSettings& s) -> bool& { return s.words.udc; }},
    {"likeserv1", [](CommandLineSettings& s) -> bool& { return s.likeserv1; }},
    {"likeserv2", [](CommandLineSettings& s) -> bool& { return s.likeserv2; }},
}};

// The option words that switch a setting on and keep their value as text.
struct TextWord {
  std::string_view name;
  bool OptionWords::*flag;
  std::string OptionWords::*text;
};
constexpr std::array<TextWord, 4> kTextWords{{
    {"meth", &OptionWords::method_given, &OptionWords::method},
    {"ac", &OptionWords::criterion_given, &OptionWords::criterion},
    {"steps", &OptionWords::steps_given, &OptionWords::steps},
    {"msc", &OptionWords::msc_given, &OptionWords::msc},
}};

// The meaning of one option word.  Every word is matched whole except the
// two read by their start ("aaflsi...", "servant..."), which no whole word
// begins with, so the order of the tests does not matter.
Next apply(const CommandWord& w) {
  CommandLineSettings& s = main_program().settings;
  const std::string_view key = w.key;
  const auto is = [&](std::string_view name) { return fequal(key, name); };
  Next next = Next::go_on;

  for (const SwitchWord& word : kSwitchWords) {
    if (!is(word.name)) continue;
    word.flag(s) = true;
    return next;
  }
  for (const TextWord& word : kTextWords) {
    if (!is(word.name)) continue;
    s.words.*word.flag = true;
    fassign(s.words.*word.text, w.value);
    return next;
  }
  if (is("si")) {
    if (integer_of(w, "si", s.words.subintervals, next)) s.words.subintervals_given = true;
  } else if (is("ap")) {
    return accuracy_percent(w, s);
  } else if (is("af")) {
    if (integer_of(w, "af", s.words.figures, next)) s.words.figures_given = true;
  } else if (key.starts_with("aaflsi")) {
    return first_subinterval(w, s);
  } else if (is("csifludexsi")) {
    return csifludexsi(w, s);
  } else if (is("csiflud")) {
    return csiflud(w, s);
  } else if (is("deb")) {
    return debug_switch(w);
  } else if (is("serv1") || is("serv2")) {
    s.servants_from_command_line = true;
    s.servants = is("serv1") ? 1 : 2;
  } else if (key.starts_with("servant")) {
    return servant_mode(w);
  } else {
    return own_error("E-Unexpected option on command line: " + std::string(key.substr(0, 33)));
  }
  return next;
}

// Servant mode: the servant's number and folder, its Running file, then
// its own files.
Next servant_mode(const CommandWord& w) {
  Status& st = errmes();
  MSLAVE& servant = mslave();
  const char k = w.key[7];
  if (k != '1' && k != '2' && k != '3') return own_error("E-Unexpected -servantx on command line");
  servant.ThisSlaveKMSTSL = k - '0';
  servant.servant = true;
  if (!w.has_value) return own_error(R"(E-Expect "=" after -servantx on command line)");
  fassign(servant.folder, w.value);

  MSLAVE_SLAVESHORTNAMES(st);
  if (st.failed()) return Next::failed_callee;
  QXFLFN(sig(servant.folder), "servant-running.ms0", servant.running_file, st);
  if (st.failed()) return Next::failed_callee;
  MSLAVE_WRITESLAVERUNNINGFILE(st);
  if (st.failed()) return Next::failed_callee;
  std::string when(40, ' ');
  QXTDC(when, st);
  if (st.failed()) return Next::failed_callee;
  QXTO1(" [Servant Running file created %t.]", when, 0, st);
  if (st.failed()) return Next::failed_callee;
  return main_program_servant_files();
}

// Words that are not options go to the front of the run environment's list;
// any left is an error (a servant may keep a redirection "2>" and its
// file), each named on a line of its own first, as an unknown key is in
// its status.
Next non_option_words() {
  QXBAS1& b = qxbas1();
  const MainProgram& m = main_program();
  const std::size_t n = static_cast<std::size_t>(std::max(m.word_count, 0));
  TextArray ordered(n, b.extra_words.width());
  std::size_t count = 0;
  for (const bool options : {false, true}) {
    for (std::size_t i = 0; i < n; ++i)
      if (m.words[i].is_option == options) ordered.assign(count++, b.extra_words[i]);
  }
  std::size_t non_options = 0;
  for (std::size_t i = 0; i < n; ++i) {
    b.extra_words.assign(i, ordered[i]);
    if (!m.words[i].is_option) ++non_options;
  }
  if (mslave().servant && non_options == 2 && fequal(b.extra_words[0], "2>")) non_options = 0;
  if (non_options == 0) return Next::go_on;
  for (std::size_t i = 0; i < non_options; ++i) {
    QXTO1(R"(\n \%\% Unexpected word on command line: %t)", b.extra_words[i], 0, errmes());
    if (errmes().failed()) return Next::failed_callee;
  }
  return own_error("E-Found unknown options on command line");
}

}  // namespace

Next main_program_start_up() {
  install_hooks();
  Status& st = errmes();
  MainProgram& m = main_program();
  QXBAS1& b = qxbas1();
  b.max_extra = kLocalDimOtherWords;
  b.max_in = 0;
  b.max_out = 0;
  QXSTRT(m.PROGNV, kBannerYears, 1, 0, kMainProgramName, kProgramVersion, st);
  if (st.failed()) return Next::failed_callee;
  if (b.log_given || b.lon_given) {
    m.log_name_reported = true;
    m.ask_about_log = false;
  }
  if (b.extra_count > kLocalDimOtherWords) {
    st.set("E-LocalDimOtherWords too small");
    return Next::internal_error;
  }
  m.word_count = b.extra_count;
  return Next::go_on;
}

Next main_program_command_words() {
  Status& st = errmes();
  MainProgram& m = main_program();
  const QXBAS1& b = qxbas1();
  const int32_t n = m.word_count;

  if (n >= 1 && !b.cmf_given) {
    std::string first = fixed(b.extra_words[0], 8);
    KRTRCS(first, "lower", st);
    if (st.failed()) return Next::failed_callee;
    if (first != "-servant")
      return own_error(R"(E-Options on command line allowed only if also have "-cmf")");
  }
  for (int32_t i = 0; i < n; ++i) {
    const Next next = analyse(b.extra_words[static_cast<std::size_t>(i)],
                              m.words[static_cast<std::size_t>(i)]);
    if (next != Next::go_on) return next;
  }
  for (int32_t i = 0; i < n; ++i) {
    const CommandWord& w = m.words[static_cast<std::size_t>(i)];
    if (!w.is_option) continue;
    const Next next = apply(w);
    if (next != Next::go_on) return next;
  }
  if (const Next next = non_option_words(); next != Next::go_on) return next;

  if (debg(47) != 0) {
    const bool d100 = debg(100) != 0, d148 = debg(148) != 0;
    if (d100 && d148) {
      QXTO(" ** DEBG(100,148) set so get Rel 9 reuse of pivots strategy. **", st);
    } else if (!d100 && !d148) {
      QXTO(" ** [Now using Release 10 reuse of pivots strategy.] **", st);
    }
  }
  return after_call();
}

Next main_program_servant_files() {
  Status& st = errmes();
  MSLAVE& s = mslave();
  QXBAS1& b = qxbas1();
  // The short names of the work files become their full names.
  std::array<std::string, kServantWorkFiles> work;
  for (std::size_t i = 0; i < work.size(); ++i) work[i] = std::string(sig(s.work_files[i]));
  name_servant_files(sig(s.folder), work, s, st);
  std::string full(512, ' ');
  if (!st.failed()) QXFLFN(sig(s.folder), sig(b.NZWKFILE), full, st);
  b.NZWKFILE = full;
  if (st.failed()) return Next::failed_callee;

  b.cmf_given = true;
  b.cmf_name = s.cmf_file;
  QXSREC(false);
  return Next::go_on;
}

}  // namespace morvick
