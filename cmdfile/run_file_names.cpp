#include "cmdfile/run_file_names.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/derived_names.h"
#include "runenv/file_names.h"
#include "runenv/file_roles.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"

namespace morvick {

namespace {

// The words of a stored statement: one blank between them, a quoted word
// whole with its quotes.
std::vector<std::string_view> statement_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t end = i;
    if (text[i] == '"') {
      const std::size_t close = text.find('"', i + 1);
      end = close == std::string_view::npos ? text.size() : close + 1;
    } else {
      while (end < text.size() && text[end] != ' ') ++end;
    }
    words.push_back(text.substr(i, end - i));
    i = end;
  }
  return words;
}

bool lower_equal(std::string_view word, std::string_view lower) {
  return word.size() == lower.size() &&
         std::equal(word.begin(), word.end(), lower.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

// The file name as the run will use it: quotes removed, "<cmf>" replaced;
// empty when it cannot be made (the statement's own reader reports why).
std::string file_name(std::string_view word) {
  std::string name(kReplacedNameLimit, ' ');
  fassign(name, word);
  Status mine;
  QXOMQ(name, mine);
  std::string lower(sig(name));
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  if (lower.find("<cmf>") != std::string::npos) {
    bool flag = false;
    std::string root(512, ' ');
    int32_t length = 0;
    KVCMRT(flag, root, length, mine);
    if (mine.failed() || !flag) return {};
    QXREPS("cmf", true, root.substr(0, static_cast<std::size_t>(std::max(length, 0))), name,
           mine);
  }
  return mine.failed() ? std::string() : std::string(sig(name));
}

}  // namespace

void note_command_file_names(const QXCM& cm) {
  note_run_file("Command file", qxbas1().cmf_name, FileUse::input, 'c');
  const int64_t count = std::min<int64_t>(
      cm.NCM, static_cast<int64_t>(std::min(cm.CMST.size(), cm.CMEN.size())));
  for (int64_t k = 0; k < count; ++k) {
    const int64_t first = cm.CMST[static_cast<std::size_t>(k)];
    const int64_t start = first < 0 ? -first : first;
    const int64_t end = cm.CMEN[static_cast<std::size_t>(k)];
    if (start < 1 || end < start || end > static_cast<int64_t>(cm.CMCH.size())) continue;
    const std::vector<std::string_view> w = statement_words(std::string_view(
        cm.CMCH.data() + start - 1, static_cast<std::size_t>(end - start + 1)));
    if (w.size() >= 5 && lower_equal(w[0], "file") && w[2] == "=") {
      const std::string name = file_name(w[3]);
      if (!name.empty())
        note_run_file("data file with logical name '" + std::string(w[1]) + "'", name,
                      FileUse::data, 'd');
    } else if (w.size() >= 6 && lower_equal(w[0], "updated") && lower_equal(w[1], "file") &&
               w[3] == "=") {
      const std::string name = file_name(w[4]);
      if (!name.empty())
        note_run_file("updated data file with logical name '" + std::string(w[2]) + "'", name,
                      FileUse::output, 'd');
    }
  }
}

}  // namespace morvick
