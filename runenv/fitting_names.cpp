// Fitting a text into a field, and the naming rules of model objects.
#include <string>

#include "runenv/error_reports.h"
#include "runenv/text_helpers.h"

namespace morvick {

// Works on the text up to its last non-blank and builds the result apart from the field, so text
// may be a view of the field itself. A text that fits is placed by placement; a longer one ignores
// placement and is cut by elision, two dots marking the cut. With an unknown elision letter, or
// 'd' and fewer than three characters after the first dot or no dot, field and status stay as they
// were.
void QXPTCS2(char placement, std::string_view text, std::string& field, char elision,
             Status& st) {
  const std::size_t width = field.size();
  if (width <= 2) return fail_internal("E-WIDTH too small", "QXPTCS2", st);
  const std::string_view s = sig(text);
  const std::size_t length = s.size();
  if (length <= width) {
    std::string placed(width, ' ');
    switch (placement) {
      // An odd spare blank goes to the right: 7 characters in a width of 10 start at offset 1,
      // leaving 2 after them.
      case 'c': s.copy(placed.data() + (width - length) / 2, length); break;
      case 'l': s.copy(placed.data(), length); break;
      case 'r': s.copy(placed.data() + (width - length), length); break;
      default: return fail_internal("E-Unexpected POSCH", "QXPTCS2", st);
    }
    field = placed;
    return;
  }
  const std::size_t room = width - 2;
  std::string out;
  switch (elision) {
    case 'l':
      out = "..";
      out += s.substr(length - room);
      break;
    case 'r':
      out = s.substr(0, room);
      out += "..";
      break;
    case 'c': {
      const std::size_t half = room / 2;
      out = s.substr(0, room - half);
      out += "..";
      // Width 10 gives room 8 and half 4: four characters, the dots, the last three and a blank.
      // At width 3 half is 0; without this test half - 1 would wrap and substr would throw.
      if (half > 1) out += s.substr(length - (half - 1));
      out += ' ';
      break;
    }
    case 'd': {
      const std::size_t dot = s.find('.');
      if (dot == std::string_view::npos || length - dot - 1 < 3) return;
      const std::string_view suffix = s.substr(dot);
      if (suffix.size() > room) {
        // The suffix alone does not fit: keep the start of the text.
        out = s.substr(0, room);
        out += "..";
      } else {
        // Width 10 leaves room 8, so longname.txt becomes long, two dots and .txt.
        out = s.substr(0, room - suffix.size());
        out += "..";
        out += suffix;
      }
      break;
    }
    default:
      return;
  }
  fassign(field, out);
}

void QXPTCS(char placement, std::string_view text, std::string& field, Status& st) {
  QXPTCS2(placement, text, field, 'r', st);
  trace_failed(st, "QXPTCS");
}

namespace {

struct NameRule {
  std::string_view type;
  int32_t longest;
};

constexpr NameRule kNameRules[] = {
    {"coefficient", 12},     {"variable", 15}, {"linear variable", 15},
    {"levels variable", 12}, {"equation", 20}, {"complementarity", 10},
    {"set", 12},             {"set element", 12}, {"logical file", 20},
};

}  // namespace

// A refused name is no error: valid is false and message, cut to its declared length, says why. An
// unknown type fails the status instead.
void QXCHNAME(std::string_view type, std::string_view name, bool check_characters, bool& valid,
              std::string& message, Status& st) {
  valid = false;
  if (KRSLL(type) > 20) return fail_internal("E-MaxLenTypeString is too small", "QXCHNAME", st);
  std::string lower(sig(type));
  KRTRCS(lower, "lower", st);
  if (trace_failed(st, "QXCHNAME")) return;
  const NameRule* rule = nullptr;
  for (const NameRule& r : kNameRules)
    if (lower == r.type) rule = &r;
  if (rule == nullptr)
    return fail_internal("E-Unexpected TypeString: " + lower, "QXCHNAME", st);
  std::string prefix = lower;
  if (!prefix.empty() && QXISLT(prefix[0])) {
    char up;
    CHCS1(prefix[0], up, st);
    prefix[0] = up;
  }
  const std::string_view s = sig(name);
  // A blank name arrives as one blank, so the letter test refuses it.
  if (s.empty() || !QXISLT(s[0])) {
    fassign(message, prefix + " names must begin with a letter.");
    return;
  }
  if (static_cast<int32_t>(s.size()) > rule->longest) {
    fassign(message, prefix + " names are restricted to " + std::to_string(rule->longest) +
                         " characters.");
    return;
  }
  if (check_characters) {
    for (std::size_t i = 1; i < s.size(); ++i) {
      const char c = s[i];
      if (!QXISLT(c) && !QXISDG(c) && c != '_' && c != '@') {
        fassign(message, prefix + " names can contain only " + "letters, digits, \"_\" or \"@\".");
        return;
      }
    }
  }
  valid = true;
}

}  // namespace morvick
