// The fixture of the extra-statement tests: a Command file read through the
// reader (or statements put straight into the store), a small model whose
// tables are sized for the extra statements as the main program sizes
// them, and the checking context set up for one statement.
#ifndef MORVICK_TESTS_EXTRA_EXTRA_FIXTURE_H
#define MORVICK_TESTS_EXTRA_EXTRA_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "extra/checking_context.h"
#include "extra/extra_checking.h"
#include "extra/extra_counts.h"
#include "extra/lexer.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "tables/model_tables.h"
#include "tables/run_file_records.h"
#include "tables/stores.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/command_file_support.h"
#include "tests/support/store_statements.h"

namespace morvick::test {

struct ExtraCounts {
  int32_t fl = 0, st = 0, ss = 0, wr = 0, ds = 0, ig = 0, tr = 0;
  bool operator==(const ExtraCounts&) const = default;
};

struct Token {
  char cls = ' ';
  int64_t position = 0;
  std::string text;
  bool operator==(const Token&) const = default;
  friend void PrintTo(const Token& t, std::ostream* os) {
    *os << "{'" << t.cls << "', " << t.position << ", \"" << t.text << "\"}";
  }
};

class ExtraTest : public CommandFileTest {
 protected:
  // The store holds exactly these statements, back to back.
  void put_statements(const std::vector<std::string>& texts) { test::put_statements(texts); }
  // The checking context reads statement k from after its first word.
  void begin(int64_t k) {
    const QXCM& cm = qxcm();
    const int64_t s = cm.CMST[static_cast<std::size_t>(k - 1)];
    const int64_t e = cm.CMEN[static_cast<std::size_t>(k - 1)];
    int64_t p = s;
    while (p <= e && cm.CMCH[static_cast<std::size_t>(p - 1)] != ' ') ++p;
    ExtraChecking& x = extra_checking();
    x.statement = CheckedStatement{0, k, e};
    x.read = ReadPosition{};
    x.read.RDCPOS = p - 1;
    x.QXOK = true;
    x.NOERRX = true;
    x.SEMCHK = true;
  }
  // Every token of statement k after its first word, the end included.
  std::vector<Token> lex(int64_t k = 1) {
    begin(k);
    std::vector<Token> out;
    std::string text(kTokenWidth, ' ');
    for (int n = 0; n < 200; ++n) {
      Token t;
      int32_t length = 0;
      Status st;
      KRSNT2(0, t.cls, t.position, text, length, st);
      EXPECT_TRUE(st.blank()) << st;
      t.text = text.substr(0, static_cast<std::size_t>(length));
      out.push_back(t);
      if (t.cls == 'f' || st.failed()) break;
    }
    return out;
  }
  // The number of error reports on the terminal.
  int reports() const {
    int n = 0;
    for (const std::string& l : terminal_lines())
      if (l.find("error in Command file statement number") != std::string::npos) ++n;
    return n;
  }
  bool shown(const std::string& text) const {
    return terminal_text().find(text) != std::string::npos;
  }
  // Whether the terminal shows the line of a message (the terminal puts
  // one blank before each line).
  bool says(const std::string& message_line) const {
    return has_line(terminal_lines(), " " + message_line);
  }
  bool internal_error() const { return qxbas1().internal_error != 0; }

  ExtraCounts count(bool command_file = true) {
    ExtraCounts c;
    Status st;
    KVCEXS(command_file, qxcm(), c.fl, c.st, c.ss, c.wr, c.ds, c.ig, c.tr,
           ctx().part<KVDEBG>().DEBG, st);
    EXPECT_TRUE(st.blank()) << st;
    return c;
  }

  // The small model: sets COM (3 elements), IND, PS (post-simulation),
  // the subset IND of COM, coefficients and variables; its tables sized for
  // the extra statements counted in the store, as the main program does.
  void size_model(bool no_spare = false) {
    const ExtraCounts c = count();
    const int32_t spare = no_spare ? 0 : 50;
    const int32_t s = 7 * (c.wr + c.ds) + spare;
    const int32_t u = s;
    const int32_t i = s + u;
    Status st;
    ZXINC5_ALLIG(model_statements + c.ig + i, st);
    ZXINC5_ALLRIG(2 * (s + c.st) + c.wr + c.ds, st);
    ZXINC5_ALLST('p', 3 + c.st + s, st);
    ZXINC5_ALLSS('p', 1 + c.ss + u, st);
    ZXINC5_ALLWR(c.wr, st);
    ZXINC5_ALLTR(c.tr, st);
    ZXINC5_ALLFL(2 + c.fl + 3, st);
    ZXINC1_ALLCS(3, st);
    ZXINC1_ALLVC(2, st);
    ASSERT_TRUE(st.blank()) << st;
    ZXINC5& z = zxinc5();
    z.NUMIG = model_statements;
    for (int32_t k = 0; k < model_statements; ++k) {
      z.IGTP.assign(static_cast<std::size_t>(k), "st");
      z.IGPOSTSIM[static_cast<std::size_t>(k)] = 'n';
    }
    z.NUMST = 3;
    const char* sets[] = {"COM", "IND", "PS"};
    for (std::size_t k = 0; k < 3; ++k) {
      z.STNM.assign(k, sets[k]);
      z.SSZ[k] = 3;
      z.STTP[k] = 'n';
      z.STELST[k] = 'f';
      z.STPOSTSIM[k] = k == 2 ? 'y' : 'n';
    }
    z.NUMSS = 1;
    z.SSLTSN[0] = 2;
    z.SSBGSN[0] = 1;
    z.SSPOSTSIM[0] = 'n';
    ZXINC1& cs = zxinc1();
    cs.NUMCS = 3;
    const char* coefficients[] = {"ALL_SET", "SOME_SET", "V1"};
    const char assigned[] = {'a', 's', 'n'};
    for (std::size_t k = 0; k < 3; ++k) {
      cs.CSNAM.assign(k, coefficients[k]);
      cs.CSAS[k] = assigned[k];
      cs.CSPOSTSIM[k] = k == 1 ? 'y' : 'n';
    }
    cs.NUMVC = 2;
    cs.VCNAM.assign(0, "v1");
    cs.VCNAM.assign(1, "x2");
  }

  // Reads the Command file, sizes the model and runs the checking pass.
  Status check_lines(const std::vector<std::string>& lines, bool allowed = true) {
    Status st = read_lines(lines);
    EXPECT_TRUE(st.blank()) << st;
    size_model();
    return check(allowed);
  }
  Status check(bool allowed = true) {
    qxbas1().cmf_name = name_field((temp_dir() / "run.cmf").string());
    clear_terminal();
    Status st;
    actions = false;
    KVPEAC(kvun1().exsun, kvlg1().exs_open, actions, allowed, numfl, 0, qxcm(), true, csrig_used,
           el2_unit, st);
    return st;
  }

  int32_t model_statements = 4;
  int32_t numfl = 2;
  int32_t csrig_used = 0;
  int32_t el2_unit = 0;
  bool actions = false;
};

}  // namespace morvick::test

#endif
