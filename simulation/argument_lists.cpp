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

}  // namespace

void CLAS(char action, std::string_view text, int32_t nsets, int32_t, TextArrayView set_names,
          bool elements_allowed, int32_t max_args, int32_t& narg, std::span<int32_t> arg_sets,
          TextArraySpan arg_texts, bool& ok, bool& valid, bool& ended, int32_t& end_pos,
          bool qualifiers, Status& st) {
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
  const std::string_view separators = qualifiers ? "(),:" : "(),";
  const int32_t length = static_cast<int32_t>(text.size());
  bool colon_pending = false;
  int32_t pos = 1;
  std::string reason;

  // A new argument, unless a colon is pending; false when there are too many.
  auto next_argument = [&]() {
    if (colon_pending) return narg >= 1 && narg <= max_args;
    ++narg;
    if (narg > max_args) {
      reason = "Too many arguments. At most " + std::to_string(max_args) + " are allowed.";
      valid = false;
      return false;
    }
    return true;
  };

  for (;;) {
    bool found = false;
    int32_t first = 0, last = 0;
    if (pos <= length) QXGNW2(text, pos, true, separators, found, first, last, st);
    if (trace_failed(st, kMe)) return;
    if (!found) {
      if (action != 'w') return;
      ok = false;
      switch (state) {
        case 1:
          reason = "Expecting '('.";
          break;
        case 2:
          reason = elements_allowed ? "Expecting set/element followed by ')' to end arguments"
                                    : "Expecting set followed by ')' to end arguments";
          break;
        case 3:
          reason = "Expecting ')' to end arguments";
          break;
        default:
          reason = "Expected ':' and setname.";
          break;
      }
      show_marked_line(text, KRSLL(text) + 1, reason, kMe, st);
      return;
    }
    const std::string_view word = text.substr(static_cast<std::size_t>(first - 1),
                                              static_cast<std::size_t>(last - first + 1));
    reason.clear();
    switch (state) {
      case 1:
        if (word == "(") {
          state = 2;
        } else {
          reason = "Expecting '('.";
          ok = false;
        }
        break;
      case 2:
        if (word[0] == '"') {
          if (word.size() < 3 || word.back() != '"') {
            reason = R"(Element name must begin and end with " and contain no spaces.)";
            ok = valid = false;
          } else if (!elements_allowed) {
            reason = "Element names not allowed here";
            valid = false;
            state = qualifiers ? 4 : 3;
          } else if (word.size() - 2 > 12) {
            reason = "Element names are restricted to 12 characters.";
            valid = false;
            state = qualifiers ? 4 : 3;
          } else {
            if (next_argument()) {
              arg_sets[static_cast<std::size_t>(narg - 1)] = 0;
              arg_texts.assign(static_cast<std::size_t>(narg - 1), word.substr(1, word.size() - 2));
            }
            state = qualifiers ? 4 : 3;
          }
        } else if (!QXISLT(word[0])) {
          reason = "Expecting a set name";
          ok = false;
        } else {
          bool known = false;
          int32_t set = 0;
          GICFD(word, nsets, set_names, 1, nsets, known, set, st);
          if (trace_failed(st, kMe)) return;
          if (!known) {
            reason = "Unknown set name '" + std::string(word.substr(0, 62)) + "'.";
            valid = false;
          } else if (colon_pending) {
            if (narg >= 1 && narg <= max_args) arg_sets[static_cast<std::size_t>(narg - 1)] = -set;
            colon_pending = false;
          } else if (next_argument()) {
            arg_sets[static_cast<std::size_t>(narg - 1)] = set;
            arg_texts.assign(static_cast<std::size_t>(narg - 1), "");
          }
          state = 3;
        }
        break;
      case 3:
        if (word == ",") {
          state = 2;
        } else if (word == ")") {
          ended = true;
          end_pos = first;
          return;
        } else {
          reason = "Expected ',' or ')'.";
          ok = false;
        }
        break;
      case 4:
        if (word == ":") {
          state = 2;
          colon_pending = true;
        } else {
          reason = "Expected ':' and setname.";
          ok = false;
        }
        break;
      default:
        return fail_internal("E-Unexpected state?", kMe, st);
    }
    if (!reason.empty()) {
      show_marked_line(text, first, reason, kMe, st);
      if (st.failed()) return;
      if (!ok) return;
    }
    pos = last + 1;
  }
}

}  // namespace morvick
