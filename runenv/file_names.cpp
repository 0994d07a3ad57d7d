// File names: full paths, short names, suffixes and quotes; asking for a
// file name (or taking the one given) and opening the file.
#include "runenv/file_names.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "runenv/answers.h"
#include "runenv/error_reports.h"
#include "runenv/file_identity.h"
#include "runenv/file_open.h"
#include "runenv/file_roles.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// The longest name the naming routines produce.
constexpr std::size_t kMaxName = 512;
// The work texts of the quote routines.
constexpr int32_t kQuoteWork = 1024;

bool ends_with_ignoring_case(std::string_view text, std::string_view tail) {
  bool equal = false;
  Status ignored;
  if (tail.size() <= text.size())
    ICCHEQ(text.substr(text.size() - tail.size()), tail, equal, ignored);
  return equal;
}

// The folder separator of this build.
char separator(Status& st) {
  int32_t code = '/';
  QXBNF1("dirsep", code, st);
  return static_cast<char>(code);
}

// The full path of relative taken from directory; `routine` names the
// caller in traces.
void full_path(std::string_view directory, std::string_view relative, std::string& full,
               std::string_view routine, Status& st) {
  const std::string os = QXWOPSYS();
  if (!fequal(os, "unix"))
    return fail_internal(
        "E-Unexpected operating system: " + std::string(without_trailing_blanks(os)), routine, st);
  const char sep = separator(st);
  if (trace_failed(st, routine)) return;

  // The folder built so far ("" stands for the root) and what is left of
  // the relative name.
  std::string d(without_trailing_blanks(directory));
  std::string_view r = without_trailing_blanks(relative);
  std::string result;
  if (!r.empty() && r.front() == sep) {
    result.assign(r);  // an absolute name is used as it is
  } else {
    for (;;) {
      if (!d.empty() && d.back() == sep) {
        d.pop_back();
        continue;
      }
      // An empty component (a doubled separator) is skipped.
      if (!r.empty() && r.front() == sep) {
        r.remove_prefix(1);
        continue;
      }
      if (r.empty() || r == ".") {
        result = d.empty() ? std::string(1, sep) : d;
        break;
      }
      if (r == ".." || (r.size() > 2 && r.substr(0, 2) == ".." && r[2] == sep)) {
        const std::size_t last = d.rfind(sep);
        if (last != std::string::npos) {
          d.resize(last);
        } else if (!d.empty()) {
          // A relative folder without a separator has no parent to go to.
          Status mine;
          QXTO2(R"(\n Making full path name. Illegal combination:)",
                R"(\n DirectoryName="%t", \n RelativeName="%t"\n)", d, r, 0, 0, mine);
          return fail_internal(std::string("E-Expect ") + sep + " in DirectoryName here", routine,
                               st);
        }
        // ".." at the root stays at the root.
        r.remove_prefix(std::min<std::size_t>(r.size(), 3));
        continue;
      }
      if (r.size() > 1 && r[0] == '.' && r[1] == sep) {
        r.remove_prefix(2);
        continue;
      }
      // Any other name, ".profile" included, is an ordinary component.
      const std::size_t p = r.find(sep);
      if (p == std::string_view::npos) {
        result = d;
        result += sep;
        result += r;
        break;
      }
      d += sep;
      d += r.substr(0, p);
      r.remove_prefix(p + 1);
    }
  }
  if (result.size() > kMaxName) {
    Status mine;
    QXTOG('t', 0, R"(Length %i of output name is %t %i.)", "", "",
          "larger than the allowed maximum of", "", "", static_cast<int32_t>(result.size()),
          static_cast<int32_t>(kMaxName), 0.0f, 0.0f, mine);
    return fail_traced("E-Output name too long", routine, st);
  }
  fassign(full, result);
}

// The quoted form of a significant part s into quoted.
void put_quoted(std::string_view s, std::string& quoted, std::string_view routine, Status& st) {
  std::string q;
  q.reserve(s.size() + 2);
  q += '"';
  q += s;
  q += '"';
  if (q.size() > quoted.size()) return fail_internal("E-OutputString too short", routine, st);
  fassign(quoted, q);
}

void put_as_is(std::string_view s, std::string& quoted, std::string_view routine, Status& st) {
  if (s.size() > quoted.size()) return fail_internal("E-OutputString too short", routine, st);
  fassign(quoted, s);
}

}  // namespace

void QXFLPN(std::string_view directory, std::string_view relative, std::string& full, Status& st) {
  full_path(directory, relative, full, "QXFLPN", st);
}

void QXFLFN(std::string_view directory, std::string_view relative, std::string& full, Status& st) {
  full_path(directory, relative, full, "QXFLFN", st);
}

void QXSHFN(std::string_view name, std::string& short_name, Status& st) {
  const char sep = separator(st);
  if (trace_failed(st, "QXSHFN")) return;
  std::string_view n = without_trailing_blanks(name);
  const std::size_t last = n.rfind(sep);
  if (last != std::string_view::npos) n.remove_prefix(last + 1);
  fassign(short_name, n);
}

bool same_name_text(std::string_view a, std::string_view b) {
  Status mine;
  int32_t case_sensitive = 1;
  QXBNF1("case-sensitive file names", case_sensitive, mine);
  if (case_sensitive == 1) return a == b;
  if (a.size() != b.size()) return false;
  bool equal = false;
  ICCHEQ(a, b, equal, mine);
  return equal;
}

bool same_file(std::string_view a, std::string_view b) {
  a = sig(a);
  b = sig(b);
  if (a.empty() || b.empty() || a == " " || b == " ") return false;
  if (same_name_text(a, b)) return true;
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  // A relative name whose full name could be longer than the naming
  // routines allow is compared on disk only: QXFLPN would report it.
  const auto fits = [&](std::string_view n) {
    return n.front() == '/' || here.native().size() + 1 + n.size() <= kMaxName;
  };
  if (!ec && fits(a) && fits(b)) {
    std::string full_a(512, ' ');
    std::string full_b(512, ' ');
    Status mine;
    QXFLPN(here.string(), a, full_a, mine);
    QXFLPN(here.string(), b, full_b, mine);
    if (!mine.failed() && same_name_text(sig(full_a), sig(full_b))) return true;
  }
  FileIdentity file_a, file_b;
  return identity_of_file(a, file_a) && identity_of_file(b, file_b) && file_a.same_as(file_b);
}

void QXCFE(std::string_view name, std::string_view suffix, std::string& new_name, Status& st) {
  const char sep = separator(st);
  if (trace_failed(st, "QXCFE")) return;
  const std::string_view n = without_trailing_blanks(name);
  // Only a '.' in the last component starts the suffix.
  const std::size_t last_sep = n.rfind(sep);
  const std::size_t component = last_sep == std::string_view::npos ? 0 : last_sep + 1;
  const std::size_t dot = n.rfind('.');
  const std::size_t stem = dot != std::string_view::npos && dot >= component ? dot : n.size();
  const std::string_view s = without_trailing_blanks(suffix);
  if (stem + s.size() > new_name.size())
    return fail_internal("E-NEWFN not long enough", "QXCFE", st);
  std::string result(n.substr(0, stem));
  result += s;
  fassign(new_name, result);
}

int32_t NLFNAM(std::string_view name, Status&) { return KRSLL(name); }

void QXOMQ(std::string& name, Status& st) {
  if (KRSLL(name) > kQuoteWork) return fail_internal("E-NEWSTR not long enough", "QXOMQ", st);
  if (name.size() <= 2 || name[0] != '"') return;
  const std::size_t close = name.find('"', 1);
  // The closing quote at position 3 or later, only blanks after it.
  if (close == std::string::npos || close < 2) return;
  if (name.find_first_not_of(' ', close + 1) != std::string::npos) return;
  const std::string inner = name.substr(1, close - 1);
  fassign(name, inner);
}

void QXOMSF(std::string& name, std::string_view suffix, Status& st) {
  if (KRSLL(name) > kQuoteWork) return fail_internal("E-STR2 too short", "QXOMSF", st);
  QXOMQ(name, st);
  if (trace_failed(st, "QXOMSF")) return;
  const std::string_view n = without_trailing_blanks(name);
  const std::string_view s = without_trailing_blanks(suffix);
  if (n.size() > s.size() && ends_with_ignoring_case(n, s))
    std::fill(name.begin() + static_cast<std::ptrdiff_t>(n.size() - s.size()), name.end(), ' ');
}

void QXADQN(std::string_view name, std::string& quoted, Status& st) {
  const std::string_view s = sig(name);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
    return put_as_is(s, quoted, "QXADQN", st);
  put_quoted(s, quoted, "QXADQN", st);
}

void QXADQN1(std::string_view name, std::string& quoted, Status& st) {
  const std::string_view s = without_trailing_blanks(name);
  if (s.find(' ') != std::string_view::npos) return put_quoted(s, quoted, "QXADQN1", st);
  put_as_is(s, quoted, "QXADQN1", st);
}

namespace {

// OPSFL's arguments, as given.
struct OpenSuffixedArgs {
  int32_t unit;
  bool name_given;
  std::string_view name, status_word, type_word;
  bool want_suffix;
  std::string_view suffix;
  bool has_default;
  std::string_view default_name;
  int32_t width_request;
  int32_t& width_used;
  std::string& full_name;
  int32_t& full_length;
  bool essential;
  bool& opened;
  // How a usable name is opened.
  const OpenChosen& open;
};

// The opening of a file under a name given or asked at the terminal
// (with the default offered), with the suffix added, as often as the
// user asks in recovery mode.  Each step returns false once the call
// must end.
class SuffixedOpen {
 public:
  SuffixedOpen(const OpenSuffixedArgs& a, Status& st) : a_(a), st_(st) {}

  void run() {
    fassign(a_.full_name, "");
    a_.full_length = 1;
    a_.opened = false;
    if (!suffix_and_default()) return;
    for (;;) {
      // A name, opened when it is usable; else perhaps another.
      Choice c;
      if (!choose(c)) return;
      if (c.usable) {
        if (!open_chosen(c)) return;
        if (a_.opened) return;
      }
      if (!try_again()) return;
      if (c.took_default) offer_default_ = false;
    }
  }

 private:
  // The name chosen, and how.
  struct Choice {
    std::string chosen;
    bool typed = false;         // typed at the terminal
    bool took_default = false;  // the default taken
    bool usable = true;
  };

  bool internal(std::string_view text) {
    fail_internal(text, "OPSFL", st_);
    return false;
  }

  // The suffix and the default name checked.
  bool suffix_and_default() {
    if (a_.want_suffix) {
      const int32_t n = NLFNAM(a_.suffix, st_);
      if (n == 0) return internal("E-Invalid SUFFIX");
      sfx_ = a_.suffix.substr(0, static_cast<std::size_t>(n));
    }
    offer_default_ = a_.has_default && !a_.name_given;
    if (!offer_default_) return true;
    const int32_t n = NLFNAM(a_.default_name, st_);
    if (n == 0) return internal("E-Unexpected DEFNM");
    default_text_ = a_.default_name.substr(0, static_cast<std::size_t>(n));
    if (a_.want_suffix && !ends_with_ignoring_case(default_text_, sfx_) &&
        default_text_.size() + sfx_.size() > a_.full_name.size())
      return internal("E-DEFNM plus SUFFIX too long");
    return true;
  }

  bool choose(Choice& c) {
    c.typed = !a_.name_given;
    if (a_.name_given) {
      const int32_t n = NLFNAM(a_.name, st_);
      if (static_cast<std::size_t>(n) > kMaxName) return internal("E-NAMEXS too short");
      c.chosen.assign(a_.name.substr(0, static_cast<std::size_t>(std::max(n, 1))));
      return true;
    }
    return ask(c);
  }

  // The name asked at the terminal.
  bool ask(Choice& c) {
    if (a_.want_suffix) {
      QXTO(R"(\n Input the full name (excluding suffix) of this file.)", st_);
      if (!st_.failed())
        QXTO2(R"(  (The suffix '%s' will be )", R"(appended automatically to your input.))", sfx_,
              "", 0, 0, st_);
    } else {
      QXTO(R"(\n Input the full name (INCLUDING suffix) of this file.)", st_);
    }
    if (!st_.failed() && offer_default_)
      QXTO1(R"(   Enter a CARRIAGE-RETURN to use the name \b   '%t'.)", default_text_, 0, st_);
    if (trace_failed(st_, "OPSFL")) return false;
    std::string answer(kMaxName, ' ');
    QXINCS(answer, st_);
    if (trace_failed(st_, "OPSFL")) return false;
    const bool blank = all_blank(answer);
    if (offer_default_ && blank) {
      c.chosen.assign(default_text_);
      c.took_default = true;
    } else if (!offer_default_ && answer[0] == ' ') {
      QXTO(R"( Filenames should not begin with a blank character.)", st_);
      if (trace_failed(st_, "OPSFL")) return false;
      c.usable = false;
    } else {
      c.chosen.assign(sig(answer));
    }
    return true;
  }

  // The suffix, and the room for the name; checks of the result; the
  // opening: a new file only where it replaces no file of the run, which
  // counts as a failed open.
  bool open_chosen(Choice& c) {
    std::string& chosen = c.chosen;
    const std::size_t room = a_.full_name.size();
    if (a_.want_suffix) {
      if (!ends_with_ignoring_case(chosen, sfx_)) {
        if (chosen.size() + sfx_.size() > room) {
          if (!c.typed) return internal("E-NAME plus SUFFIX too long");
          chosen.resize(room - std::min(room, sfx_.size()));
        }
        chosen += sfx_;
      }
    } else if (chosen.size() > room) {
      if (!c.typed) return internal("E-NAME too long");
      chosen.resize(room);
    }
    const int32_t length = static_cast<int32_t>(chosen.size());
    if (length < 1) return internal("E-Invalid LUSNAME");
    if (length != NLFNAM(chosen, st_)) return internal("E-Unexpected NLFNAM value");
    fassign(a_.full_name, chosen);
    a_.full_length = length;
    a_.open(chosen, a_.opened, st_);
    return !trace_failed(st_, "OPSFL");
  }

  // Not opened: another name, in recovery mode when the user wants one.
  bool try_again() {
    if (a_.essential) {
      fail_traced("E-Unable to open an essential file", "OPSFL", st_);
      return false;
    }
    bool recovery = false;
    QXREC(recovery, st_);
    if (trace_failed(st_, "OPSFL")) return false;
    if (!recovery) {
      fail_traced("E-Unexpected input in non-recovery mode", "OPSFL", st_);
      return false;
    }
    if (a_.name_given) return false;
    if (!invalid_.another("OPSFL", st_)) return false;
    bool again = false;
    QXDFNM(again, st_);
    if (trace_failed(st_, "OPSFL")) return false;
    return again;
  }

  OpenSuffixedArgs a_;
  Status& st_;
  std::string_view sfx_;           // the suffix without trailing blanks
  bool offer_default_ = false;     // the default name is offered
  std::string_view default_text_;  // the default name without trailing blanks
  InvalidAnswers invalid_;         // names refused in a row
};

}  // namespace

void OPSFL(int32_t unit, bool name_given, std::string_view name, std::string_view status_word,
           std::string_view type_word, bool want_suffix, std::string_view suffix, bool has_default,
           std::string_view default_name, int32_t width_request, int32_t& width_used,
           std::string& full_name, int32_t& full_length, bool essential, bool& opened, Status& st) {
  // A new file only where it replaces no file of the run, which counts as
  // a failed open.
  const bool replaces =
      equal_ignoring_case(status_word, "new") || equal_ignoring_case(status_word, "nwk");
  const OpenChosen open = [&](std::string_view chosen, bool& is_open, Status& s) {
    if (!replaces || new_file_is_free(chosen, s))
      OPSFPN(unit, chosen, status_word, type_word, width_request, width_used, is_open, s);
  };
  SuffixedOpen({unit, name_given, name, status_word, type_word, want_suffix, suffix, has_default,
                default_name, width_request, width_used, full_name, full_length, essential,
                opened, open},
               st)
      .run();
}

void OPFILE(int32_t unit, std::string_view status_word, std::string_view type_word,
            std::string& full_name, bool& opened, Status& st) {
  int32_t width_used = 0;
  int32_t length = 0;
  OPSFL(unit, false, "", status_word, type_word, false, "", false, "", 0, width_used, full_name,
        length, false, opened, st);
  trace_failed(st, "OPFILE");
}

void open_asked_file(int32_t unit, std::string_view status_word, const OpenChosen& open,
                     std::string& full_name, bool& opened, Status& st) {
  int32_t width_used = 0;
  int32_t length = 0;
  SuffixedOpen({unit, false, "", status_word, "formatted", false, "", false, "", 0, width_used,
                full_name, length, false, opened, open},
               st)
      .run();
  trace_failed(st, "OPFILE");
}

void OPFLPS(int32_t unit, std::string_view status_word, std::string_view type_word,
            std::string_view name, std::string_view suffix, std::string& full_name, bool& opened,
            Status& st) {
  int32_t width_used = 0;
  int32_t length = 0;
  OPSFL(unit, true, name, status_word, type_word, true, suffix, false, "", 0, width_used, full_name,
        length, false, opened, st);
  trace_failed(st, "OPFLPS");
}

void OPAPPS(int32_t unit, std::string_view status_word, std::string_view type_word,
            std::string_view suffix, std::string& full_name, bool& opened, Status& st) {
  int32_t width_used = 0;
  int32_t length = 0;
  OPSFL(unit, false, "", status_word, type_word, true, suffix, false, "", 0, width_used, full_name,
        length, false, opened, st);
  trace_failed(st, "OPAPPS");
}

}  // namespace morvick
