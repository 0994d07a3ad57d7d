// What the tests of the token records share: record arrays written with
// the writers, a direct-access scratch unit of 4-character records, and
// the trace and terminal checks.
#ifndef MORVICK_TESTS_FORMULAS_TOKEN_TEST_H
#define MORVICK_TESTS_FORMULAS_TOKEN_TEST_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "formulas/token_records.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "runenv/units.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {

// One token as the writers take it.
struct Tok {
  std::string tktp;
  int32_t tkint = 0;
  std::string tkcha = " ";
};

class TokenTest : public MorvickTest {
 protected:
  void SetUp() override {
    MorvickTest::SetUp();
    int32_t unused = 0;
    QXUNIT("begin", unused, st_);
    QXSCMP(st_);
  }

  // The load state again for the next case of a table: context, terminal
  // and status.
  void fresh() {
    reset_context();
    qxrcon(run_control::output_state) = 'n';
    int32_t unused = 0;
    st_.clear();
    QXUNIT("begin", unused, st_);
    QXSCMP(st_);
    clear_terminal();
  }

  // The tokens written one after another from record 1 of an array of
  // `dim` 4-character records (blank); `used` is the records written.
  TextArray write_tokens(std::initializer_list<Tok> tokens, int32_t dim = 200) {
    TextArray rec(static_cast<std::size_t>(dim), 4);
    int32_t pos = 1;
    for (const Tok& t : tokens) {
      int32_t nrec = 0;
      Status st;
      KRTTK1(0, TokenArray(rec, "MMREC"), pos, t.tktp, t.tkint, t.tkcha, nrec, st);
      EXPECT_TRUE(st.blank()) << t.tktp << " " << st;
      pos += nrec;
    }
    used_ = pos - 1;
    return rec;
  }

  // Records first..first+count-1 of an array.
  static std::vector<std::string> records(TextArrayView rec, int32_t first, int32_t count) {
    std::vector<std::string> out;
    for (int32_t i = first; i < first + count; ++i)
      out.emplace_back(rec[static_cast<std::size_t>(i - 1)]);
    return out;
  }

  // A new unit with a fresh direct-access file of 4-character records (or
  // of `record_length`).
  int32_t scratch_unit(const std::string& name = "tokens.dat", int32_t record_length = 4) {
    int32_t unit = 0;
    std::string description = "TOKENS";
    QXUNI2("new", unit, description, st_);
    io::OpenRequest how;
    how.status = io::OpenStatus::replace_file;
    how.form = io::Form::unformatted;
    how.access = io::Access::direct;
    how.record_length = record_length;
    EXPECT_EQ(io::open(unit, (temp_dir() / name).string(), how), 0);
    return unit;
  }

  // Records 1..count of a scratch unit.
  static std::vector<std::string> unit_records(int32_t unit, int32_t count) {
    std::vector<std::string> out;
    for (int32_t i = 1; i <= count; ++i) {
      std::string r(4, ' ');
      EXPECT_EQ(io::read_direct(unit, i, io::bytes_into(r)), 0);
      out.push_back(r);
    }
    return out;
  }

  // The routine names of the trace lines written so far, in order.
  std::vector<std::string> traces() const {
    const std::string mark = "(ERROR RETURN FROM ROUTINE: ";
    std::vector<std::string> out;
    for (const std::string& l : terminal_lines()) {
      const std::size_t at = l.find(mark);
      if (at == std::string::npos) continue;
      const std::size_t end = l.find(')', at);
      out.push_back(l.substr(at + mark.size(), end - at - mark.size()));
    }
    return out;
  }

  bool internal_error() const { return qxbas1().internal_error != 0; }

  // How often the internal-error banner was written to the terminal.
  int banners() const {
    int n = 0;
    for (const std::string& l : terminal_lines())
      if (l.find("A fatal error has occurred") != std::string::npos) ++n;
    return n;
  }

  // Some terminal line, trailing blanks removed, is `text` after its
  // leading blanks.
  bool wrote(const std::string& text) const {
    for (const std::string& l : terminal_lines()) {
      const std::size_t b = l.find_first_not_of(' ');
      const std::size_t e = l.find_last_not_of(' ');
      if (b != std::string::npos && l.substr(b, e - b + 1) == text) return true;
    }
    return false;
  }

  Status st_;
  int32_t used_ = 0;
};

}  // namespace morvick::test

#endif
