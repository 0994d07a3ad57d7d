/*
 * Finds one statement's text in the Command-file store, cuts it into words, and reports a fault at
 * a place within it. Everything rests on statement_place, which turns a statement number into
 * checked 1-based ends; statement_of cuts out the text and next_word walks it, the caller passing
 * each returned offset back in. The fault functions turn such an offset into a store place and
 * show the statement before its messages, and statement_fault then also sets the status.
 */
#include "cmdfile/statement_words.h"

#include <algorithm>

#include "cmdfile/statement_lookups.h"
#include "runenv/error_reports.h"
#include "runenv/messages.h"

namespace morvick {

bool statement_place(const QXCM& cm, int64_t num, int64_t& s, int64_t& e) {
  const int64_t n =
      std::min<int64_t>(cm.NCM, static_cast<int64_t>(std::min(cm.CMST.size(), cm.CMEN.size())));
  if (num < 1 || num > n) return false;
  s = cm.CMST[static_cast<std::size_t>(num - 1)];
  // The start may be stored negative; its absolute value is the place.
  if (s < 0) s = -s;
  e = cm.CMEN[static_cast<std::size_t>(num - 1)];
  return s >= 1 && e >= s && e <= static_cast<int64_t>(cm.CMCH.size());
}

std::string_view statement_of(const QXCM& cm, int64_t num) {
  int64_t s = 0, e = 0;
  if (!statement_place(cm, num, s, e)) return {};
  return {cm.CMCH.data() + (s - 1), static_cast<std::size_t>(e - s + 1)};
}

bool next_word(const QXCM& cm, int64_t num, int64_t pos, std::string_view& word, int64_t& first,
               int64_t& next) {
  const std::string_view text = statement_of(cm, num);
  int64_t i = std::max<int64_t>(pos, 1) - 1;
  const int64_t n = static_cast<int64_t>(text.size());
  while (i < n && text[static_cast<std::size_t>(i)] == ' ') ++i;
  if (i >= n) return false;
  int64_t j = i;
  // Blanks inside quotes belong to the word: from "a b"c d the word is "a b"c, as the scan goes on
  // from the closing quote to the next blank. An unclosed quote runs to the statement's end.
  if (text[static_cast<std::size_t>(j)] == '"') {
    ++j;
    while (j < n && text[static_cast<std::size_t>(j)] != '"') ++j;
  }
  while (j < n && text[static_cast<std::size_t>(j)] != ' ') ++j;
  word = text.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(j - i));
  first = i + 1;
  // Offset of the blank after the word: for ab cd from offset 1, first is 1 and next is 3.
  next = j + 1;
  return true;
}

int64_t FaultPlace::in_store(const QXCM& cm, int64_t num) const {
  if (stored_ || num < 1 || num > static_cast<int64_t>(cm.CMST.size())) return value_;
  const int64_t s = cm.CMST[static_cast<std::size_t>(num - 1)];
  // Both count from 1: offset 3 in a statement starting at place 50 is place 52.
  return (s < 0 ? -s : s) + value_ - 1;
}

bool show_fault(const QXCM& cm, int64_t num, FaultPlace place,
                std::span<const FaultMessage> messages, std::string_view routine, Status& st) {
  if (num != 0) {
    CMSEP("sm", cm, num, place.in_store(cm, num), st);
    if (trace_failed(st, routine)) return false;
  }
  // An empty piece is not a template: "\x" stands for none.
  const auto piece = [](std::string_view p) { return p.empty() ? std::string_view(R"(\x)") : p; };
  for (const FaultMessage& m : messages) {
    QXTOG(m.destination, m.unit, m.piece1, piece(m.piece2), piece(m.piece3), m.text1, m.text2,
          m.text3, m.int1, m.int2, 0.0f, 0.0f, st);
    if (trace_failed(st, routine)) return false;
  }
  return true;
}

bool show_fault(const QXCM& cm, int64_t num, FaultPlace place,
                std::initializer_list<FaultMessage> messages, std::string_view routine,
                Status& st) {
  return show_fault(cm, num, place, std::span(messages.begin(), messages.size()), routine, st);
}

bool statement_fault(const QXCM& cm, int64_t num, FaultPlace place,
                     std::span<const FaultMessage> messages, std::string_view status,
                     std::string_view routine, Status& st) {
  // When show_fault fails, its own failure stays in st and status is not set over it.
  if (show_fault(cm, num, place, messages, routine, st)) fail_traced(status, routine, st);
  return false;
}

bool statement_fault(const QXCM& cm, int64_t num, FaultPlace place,
                     std::initializer_list<FaultMessage> messages, std::string_view status,
                     std::string_view routine, Status& st) {
  return statement_fault(cm, num, place, std::span(messages.begin(), messages.size()), status,
                         routine, st);
}

}  // namespace morvick
