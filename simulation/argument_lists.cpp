#include "simulation/argument_lists.h"

#include <string>

#include "runenv/context.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/text_helpers.h"
#include "simulation/marked_lines.h"

namespace morvick {

namespace {

// The parser's state between the calls for one list.
struct ArgumentListState {
  int32_t state = 0;
};

constexpr std::string_view kMe = "CLAS";

// One reading of an argument list: the words are taken one at a time and
// handled by the method of the parser's state (1 before "(", 2 at a set or
// element, 3 after an argument, 4 after an element when ":" and a set may
// follow).  A word that does not fit gives a reason, shown under the line.
class ArgumentListReader {
 public:
  // What the list may hold.
  struct Rules {
    std::string_view text;
    int32_t nsets;
    TextArrayView set_names;
    bool elements_allowed;
    int32_t max_args;
    bool qualifiers;  // ":" and a set may follow an element
  };
  // What the reading gives (CLAS's outputs).
  struct Result {
    int32_t& narg;
    std::span<int32_t> arg_sets;
    TextArraySpan arg_texts;
    bool& ok;
    bool& valid;
    bool& ended;
    int32_t& end_pos;
  };

  ArgumentListReader(const Rules& r, const Result& out, int32_t& state, Status& st)
      : text_(r.text), nsets_(r.nsets), set_names_(r.set_names),
        elements_allowed_(r.elements_allowed), max_args_(r.max_args), narg_(out.narg),
        arg_sets_(out.arg_sets), arg_texts_(out.arg_texts), ok_(out.ok), valid_(out.valid),
        ended_(out.ended), end_pos_(out.end_pos), qualifiers_(r.qualifiers), state_(state),
        st_(st) {}

  // The words from the start of the text (the list goes on from the state
  // of an earlier call for "c").
  void run(char action) {
    const std::string_view separators = qualifiers_ ? "(),:" : "(),";
    const int32_t length = static_cast<int32_t>(text_.size());
    int32_t pos = 1;
    for (;;) {
      bool found = false;
      int32_t first = 0, last = 0;
      if (pos <= length) QXGNW2(text_, pos, true, separators, found, first, last, st_);
      if (trace_failed(st_, kMe)) return;
      if (!found) {
        if (action == 'w') unfinished();
        return;
      }
      const std::string_view word = text_.substr(static_cast<std::size_t>(first - 1),
                                                 static_cast<std::size_t>(last - first + 1));
      reason_.clear();
      if (!take(word, first)) return;
      if (!reason_.empty()) {
        show_marked_line(text_, first, reason_, kMe, st_);
        if (st_.failed()) return;
        if (!ok_) return;
      }
      pos = last + 1;
    }
  }

 private:
  // The text ends before the list: what was expected, shown at its end.
  void unfinished() {
    ok_ = false;
    switch (state_) {
      case 1:
        reason_ = "Expecting '('.";
        break;
      case 2:
        reason_ = elements_allowed_ ? "Expecting set/element followed by ')' to end arguments"
                                    : "Expecting set followed by ')' to end arguments";
        break;
      case 3:
        reason_ = "Expecting ')' to end arguments";
        break;
      default:
        reason_ = "Expected ':' and setname.";
        break;
    }
    show_marked_line(text_, KRSLL(text_) + 1, reason_, kMe, st_);
  }

  // One word in the current state; false when the call ends here.
  bool take(std::string_view word, int32_t first) {
    switch (state_) {
      case 1:
        opening(word);
        return true;
      case 2:
        return argument(word);
      case 3:
        return after_argument(word, first);
      case 4:
        qualifier(word);
        return true;
      default:
        fail_internal("E-Unexpected state?", kMe, st_);
        return false;
    }
  }

  void refuse(std::string_view reason) {
    reason_ = reason;
    ok_ = false;
  }

  void opening(std::string_view word) {
    if (word == "(") {
      state_ = 2;
    } else {
      refuse("Expecting '('.");
    }
  }

  // A set name or a quoted element name; false after a failure.
  bool argument(std::string_view word) {
    if (word[0] == '"') {
      element(word);
      return true;
    }
    if (!QXISLT(word[0])) {
      refuse("Expecting a set name");
      return true;
    }
    return set_name(word);
  }

  void element(std::string_view word) {
    if (word.size() < 3 || word.back() != '"') {
      reason_ = R"(Element name must begin and end with " and contain no spaces.)";
      ok_ = valid_ = false;
      return;
    }
    if (!elements_allowed_) {
      reason_ = "Element names not allowed here";
      valid_ = false;
    } else if (word.size() - 2 > 12) {
      reason_ = "Element names are restricted to 12 characters.";
      valid_ = false;
    } else if (next_argument()) {
      arg_sets_[static_cast<std::size_t>(narg_ - 1)] = 0;
      arg_texts_.assign(static_cast<std::size_t>(narg_ - 1), word.substr(1, word.size() - 2));
    }
    state_ = qualifiers_ ? 4 : 3;
  }

  bool set_name(std::string_view word) {
    bool known = false;
    int32_t set = 0;
    GICFD(word, nsets_, set_names_, 1, nsets_, known, set, st_);
    if (trace_failed(st_, kMe)) return false;
    if (!known) {
      reason_ = "Unknown set name '" + std::string(word.substr(0, 62)) + "'.";
      valid_ = false;
    } else if (colon_pending_) {
      if (narg_ >= 1 && narg_ <= max_args_) arg_sets_[static_cast<std::size_t>(narg_ - 1)] = -set;
      colon_pending_ = false;
    } else if (next_argument()) {
      arg_sets_[static_cast<std::size_t>(narg_ - 1)] = set;
      arg_texts_.assign(static_cast<std::size_t>(narg_ - 1), "");
    }
    state_ = 3;
    return true;
  }

  // A new argument, unless a colon is pending; false when there are too many.
  bool next_argument() {
    if (colon_pending_) return narg_ >= 1 && narg_ <= max_args_;
    ++narg_;
    if (narg_ > max_args_) {
      reason_ = "Too many arguments. At most " + std::to_string(max_args_) + " are allowed.";
      valid_ = false;
      return false;
    }
    return true;
  }

  // "," for another argument, ")" ends the list (false: the call ends).
  bool after_argument(std::string_view word, int32_t first) {
    if (word == ",") {
      state_ = 2;
    } else if (word == ")") {
      ended_ = true;
      end_pos_ = first;
      return false;
    } else {
      refuse("Expected ',' or ')'.");
    }
    return true;
  }

  void qualifier(std::string_view word) {
    if (word == ":") {
      state_ = 2;
      colon_pending_ = true;
    } else {
      refuse("Expected ':' and setname.");
    }
  }

  const std::string_view text_;
  const int32_t nsets_;
  const TextArrayView set_names_;
  const bool elements_allowed_;
  const int32_t max_args_;
  int32_t& narg_;
  const std::span<int32_t> arg_sets_;
  TextArraySpan arg_texts_;
  bool& ok_;
  bool& valid_;
  bool& ended_;
  int32_t& end_pos_;
  const bool qualifiers_;
  int32_t& state_;
  Status& st_;
  bool colon_pending_ = false;
  std::string reason_;
};

}  // namespace

void CLAS(char action, std::string_view text, int32_t nsets, int32_t, TextArrayView set_names,
          bool elements_allowed, int32_t max_args, int32_t& narg, std::span<int32_t> arg_sets,
          TextArraySpan arg_texts, bool& ok, bool& valid, bool& ended, int32_t& end_pos,
          bool qualifiers, Status& st) {
  CLAS(action, text, SetTableView{.count = nsets, .names = set_names}, elements_allowed, max_args,
       narg, arg_sets, arg_texts, ok, valid, ended, end_pos, qualifiers, st);
}

void CLAS(char action, std::string_view text, const SetTableView& sets, bool elements_allowed,
          int32_t max_args, int32_t& narg, std::span<int32_t> arg_sets, TextArraySpan arg_texts,
          bool& ok, bool& valid, bool& ended, int32_t& end_pos, bool qualifiers, Status& st) {
  if (action != 's' && action != 'w' && action != 'c')
    return fail_internal("E-Unexpected ACTION", kMe, st);
  if (max_args < 0 || static_cast<std::size_t>(max_args) > arg_sets.size() ||
      static_cast<std::size_t>(max_args) > arg_texts.size())
    return fail_internal("E-ARGSET or ARGTXT shorter than MAXARG", kMe, st);
  int32_t& state = ctx().part<ArgumentListState>().state;
  if (action != 'c') {
    narg = 0;
    state = 1;
    ok = valid = true;
    ended = false;
    end_pos = 0;
    for (int32_t k = 0; k < max_args; ++k) arg_texts.assign(static_cast<std::size_t>(k), "");
  }
  const ArgumentListReader::Rules rules{text,     sets.count, sets.names, elements_allowed,
                                       max_args, qualifiers};
  const ArgumentListReader::Result out{narg, arg_sets, arg_texts, ok, valid, ended, end_pos};
  ArgumentListReader(rules, out, state, st).run(action);
}

}  // namespace morvick
