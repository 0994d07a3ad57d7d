/*
 * Takes Command-file text through KVRCMF twice: once with a minimal store to learn how many
 * statements and characters are needed, then with a store of that size to fill it. The unit number
 * is kept between reads, so a later read in the same test opens the file on the same unit, until
 * restart sets it to zero.
 */
#include "tests/support/command_file_support.h"

#include <fstream>

#include "cmdfile/command_file.h"
#include "runenv/file_open.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"

namespace morvick::test {

void CommandFileTest::SetUp() {
  MorvickTest::SetUp();
  start();
}

void CommandFileTest::restart() {
  reset_context();
  qxrcon(run_control::output_state) = 'n';
  clear_terminal();
  unit = 0;
  sized_statements = -1;
  sized_characters = -1;
  sizing_lines.clear();
  start();
}

void CommandFileTest::start() {
  Status st;
  int32_t unused = 0;
  QXUNIT("begin", unused, st);
  QXSEFO(false);
  QXSECI(false);
  QXSREC(true);
  QXSTLF(false);
  QXSCLF(false, false);
  QXSCMP(st);
  EXPECT_TRUE(st.blank()) << st;
}

Status CommandFileTest::read(const std::string& bytes) {
  const std::filesystem::path path = temp_dir() / "run.cmf";
  {
    // The inner block closes the stream, so the bytes are on disk before the file is opened for
    // reading.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  Status st;
  if (unit == 0) {
    std::string desc = "CMDFUN";
    QXUNI2("new", unit, desc, st);
    bool opened = false;
    OPFLPN(unit, path.string(), "old", "formatted", opened, st);
    EXPECT_TRUE(opened);
  } else {
    // A second read in one test: the filling pass closed the file.
    bool opened = false;
    OPFLPN(unit, path.string(), "old", "formatted", opened, st);
    EXPECT_TRUE(opened);
  }
  EXPECT_TRUE(st.blank()) << st;
  // The letter follows the store's state: 'p' when nothing is allocated yet, 'd' when a store from
  // an earlier read is there.
  if (qxcm().allocated) {
    QXCM_QXALCM('d', 1, 1, st);
  } else {
    QXCM_QXALCM('p', 1, 1, st);
  }
  clear_terminal();
  const auto& flags = ctx().part<KVDEBG>().DEBG;
  KVRCMF(unit, qxcm(), 1, flags, st);
  sizing_lines = terminal_lines();
  clear_terminal();
  sized_statements = qxcm().NCM;
  sized_characters = qxcm().characters_needed;
  if (st.failed()) return st;
  // After the sizing pass the first start entry carries the character count instead of a position.
  EXPECT_EQ(qxcm().CMST[0], sized_characters);
  QXCM_QXALCM('d', sized_statements, sized_characters, st);
  EXPECT_TRUE(st.blank()) << st;
  KVRCMF(unit, qxcm(), 0, flags, st);
  return st;
}

Status CommandFileTest::read_lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& l : lines) bytes += l + "\n";
  return read(bytes);
}

std::vector<std::string> CommandFileTest::statements() const {
  std::vector<std::string> out;
  const QXCM& cm = qxcm();
  for (int64_t k = 1; k <= cm.NCM; ++k) {
    int64_t s = cm.CMST[static_cast<std::size_t>(k - 1)];
    // A start may be stored negative; its size is still the position, counted from 1. Start -5
    // with end 9 gives five characters from offset 4.
    if (s < 0) s = -s;
    const int64_t e = cm.CMEN[static_cast<std::size_t>(k - 1)];
    if (e < s) {
      out.emplace_back("<unfinished>");
      continue;
    }
    out.emplace_back(cm.CMCH.data() + (s - 1), static_cast<std::size_t>(e - s + 1));
  }
  return out;
}

std::string name_field(const std::string& name) {
  std::string field(512, ' ');
  field.replace(0, name.size(), name);
  return field;
}

}  // namespace morvick::test
