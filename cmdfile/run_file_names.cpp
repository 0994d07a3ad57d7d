#include "cmdfile/run_file_names.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/derived_names.h"
#include "cmdfile/statement_words.h"
#include "runenv/file_names.h"
#include "runenv/file_roles.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// The file name of a word as the data-file opener makes it: quotes
// removed and, with a root, "<cmf>" replaced by it (by nothing without
// one).  Empty when it cannot be made: the statement's own reader reports
// why.
std::string file_name(std::string_view word, bool replace_cmf, std::string_view root) {
  std::string name(kReplacedNameLimit, ' ');
  fassign(name, word);
  Status mine;
  if (replace_cmf) {
    QXREPS("cmf", true, root, name, mine);
  } else {
    QXOMQ(name, mine);
  }
  return mine.failed() ? std::string() : std::string(sig(name));
}

}  // namespace

void note_command_file_names(const QXCM& cm) {
  note_run_file("Command file", qxbas1().cmf_name, FileUse::input, FileGroup::command_file);
  bool rooted = false;
  std::string root(512, ' ');
  int32_t root_length = 0;
  Status mine;
  KVCMRT(rooted, root, root_length, mine);
  if (mine.failed() || !rooted) root_length = 0;
  root.resize(static_cast<std::size_t>(std::max(root_length, 0)));

  std::vector<std::string_view> w;
  for (int64_t num = 1; num <= cm.NCM; ++num) {
    w.clear();
    std::string_view word;
    int64_t first = 0, pos = 1;
    while (next_word(cm, num, pos, word, first, pos)) w.push_back(word);
    if (w.empty()) continue;
    if (w.size() >= 5 && equal_ignoring_case(w[0], "file") && w[2] == "=") {
      // "file <logical name> = <file> ;": read or written.
      const std::string name = file_name(w[3], true, root);
      if (!name.empty())
        note_run_file("data file with logical name '" + std::string(w[1]) + "'", name,
                      FileUse::data, FileGroup::data);
    } else if (w.size() >= 6 && equal_ignoring_case(w[0], "updated") &&
               equal_ignoring_case(w[1], "file") && w[3] == "=") {
      // "updated file <logical name> = <file> ;": written.
      const std::string name = file_name(w[4], true, root);
      if (!name.empty())
        note_run_file("updated data file with logical name '" + std::string(w[2]) + "'", name,
                      FileUse::output, FileGroup::data);
    } else if (equal_ignoring_case(w[0], "xfile")) {
      // "xfile (...) <logical name> "<file>" ;": its quoted word is the file,
      // read or written.
      for (std::size_t i = 2; i < w.size(); ++i) {
        if (w[i].size() < 2 || w[i].front() != '"') continue;
        const std::string name = file_name(w[i], false, root);
        if (!name.empty())
          note_run_file("extra data file with logical name '" + std::string(w[i - 1]) + "'", name,
                        FileUse::data, FileGroup::data);
      }
    }
  }
}

}  // namespace morvick
