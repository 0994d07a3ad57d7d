// Whole text files: appending one to another, the comment block at the top
// of a text data file.
#include <array>
#include <string>

#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_names.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/units.h"

namespace morvick {

namespace {

// The longest line QXAPTF copies; a longer one is cut.
constexpr std::size_t kCopiedLine = 256;

}  // namespace

// Copies the named file, from its first line, to unit, which the caller must already have open for
// writing and which stays open. The source is read on a unit taken for the call.
void QXAPTF(int32_t unit, std::string_view file_name, Status& st) {
  int32_t from = 0;
  std::string description = "TXTFIL";
  QXUNI2("new", from, description, st);
  if (trace_failed(st, "QXAPTF")) return;
  // The unit taken here is given back on every way out.
  auto give_back = [&]() {
    // A status of its own keeps the clean-up from disturbing the error in st that is still to be
    // reported.
    Status mine;
    QXUNIT("end", from, mine);
  };
  bool opened = false;
  OPFLPN(from, file_name, "old", "formatted", opened, st);
  // Two outcomes stop here: an error already in st, which is only traced, and opened false without
  // an error, which gets its own message.
  if (st.failed() || !opened) {
    give_back();
    if (!st.failed()) return fail_traced("E-Unable to open old text file", "QXAPTF", st);
    PERET("QXAPTF");
    return;
  }
  auto finish = [&]() {
    Status mine;
    CLSEQ(from, "keep", mine);
    give_back();
  };
  QXREW(from, st);
  if (st.failed()) {
    finish();
    PERET("QXAPTF");
    return;
  }
  std::array<char, kCopiedLine> line;
  for (;;) {
    const int32_t r = io::read_line(from, line);
    if (r == io::kEndOfFile) break;
    if (r != 0) {
      QXRERR(from, r, st);
      finish();
      PERET("QXAPTF");
      return;
    }
    // Only the significant part of the buffer is written, so trailing blanks are not carried into
    // the copy.
    if (const int32_t w = io::write_line(unit, sig(std::string_view(line.data(), line.size())))) {
      QXWERR(unit, w, st);
      finish();
      PERET("QXAPTF");
      return;
    }
  }
  // This close reports into st, so its failure is a failure of the copy. The unit is given back
  // before st is traced, whatever the close did.
  CLSEQ(from, "keep", st);
  give_back();
  trace_failed(st, "QXAPTF");
}

void TXTBGF(std::string_view action, int32_t unit, Status& st) {
  if (!fequal(action, "top")) return fail_internal("E-Unexpected ACTION", "TXTBGF", st);
  static constexpr std::string_view kBlock[] = {
      "*",
      "* In what follows, any part of a line beginning with !",
      "* is treated as a comment.",
      "* [This is the QUORLAX comment style.]",
      "*",
      " ",
      "$offeolcom",
      "$eolcom !",
      " ",
  };
  for (std::string_view text : kBlock) {
    if (const int32_t r = io::write_line(unit, text)) {
      QXWERR(unit, r, st);
      PERETM("TXTBGF", st);
      return;
    }
  }
}

}  // namespace morvick
