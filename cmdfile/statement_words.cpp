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
  if (text[static_cast<std::size_t>(j)] == '"') {
    ++j;
    while (j < n && text[static_cast<std::size_t>(j)] != '"') ++j;
  }
  while (j < n && text[static_cast<std::size_t>(j)] != ' ') ++j;
  word = text.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(j - i));
  first = i + 1;
  next = j + 1;
  return true;
}

int64_t store_position(const QXCM& cm, int64_t num, int64_t offset) {
  if (num < 1 || num > static_cast<int64_t>(cm.CMST.size())) return offset;
  const int64_t s = cm.CMST[static_cast<std::size_t>(num - 1)];
  return (s < 0 ? -s : s) + offset - 1;
}

bool show_fault_place(const QXCM& cm, int64_t num, int64_t offset, std::string_view routine,
                      Status& st) {
  CMSEP("sm", cm, num, store_position(cm, num, offset), st);
  return !trace_failed(st, routine);
}

void statement_fault(const QXCM& cm, int64_t num, int64_t offset, std::string_view piece1,
                     std::string_view piece2, std::string_view text, std::string_view status,
                     std::string_view routine, Status& st) {
  if (!show_fault_place(cm, num, offset, routine, st)) return;
  QXTO2(piece1, piece2, text, "", 0, 0, st);
  if (trace_failed(st, routine)) return;
  fail_traced(status, routine, st);
}

}  // namespace morvick
