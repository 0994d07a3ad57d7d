// The fixture of the tests of the pieces of write and display statements:
// one statement in the store, the small model of ExtraTest with three
// logical files and the index-name table of a checking run.
#ifndef MORVICK_TESTS_EXTRA_CLAUSE_FIXTURE_H
#define MORVICK_TESTS_EXTRA_CLAUSE_FIXTURE_H

#include <string>
#include <vector>

#include "formulas/token_reader.h"
#include "runenv/fixed_text.h"

#include "extra/checking_context.h"
#include "extra/lexer.h"
#include "tests/extra/extra_fixture.h"

namespace morvick::test {

class ClauseTest : public ExtraTest {
 protected:
  // Statement `text` (its first word is skipped), the model, files OUT (new
  // Header Array), TXT (new text), OLD (old Header Array) and GMS (new GAMS).
  void statement(const std::string& text) {
    restart();
    put_statements({text});
    size_model();
    ZXINC5& z = zxinc5();
    const char* names[] = {"OUT", "TXT", "OLD", "GMS"};
    const char* types[] = {"new", "new", "old", "new"};
    const char forms[] = {'h', 't', 'h', 'g'};
    for (std::size_t k = 0; k < 4; ++k) {
      z.FLLNAM.assign(k, names[k]);
      z.FLTYP.assign(k, types[k]);
      z.FLFM[k] = forms[k];
    }
    ExtraChecking& x = extra_checking();
    x.NUMFL = 4;
    x.index_names.reset(14, 12);
    x.index_name_count = 0;
    x.active = ActiveIndices{};
    x.NREC = 0;
    x.STMPOSTSIM = 'n';
    x.inf_unit = 0;
    begin(1);
    clear_terminal();
  }
  // The next token of the statement.
  struct Next {
    char cls = ' ';
    int64_t position = 0;
    std::string text;
  };
  Next next() {
    Next t;
    std::string text(kTokenWidth, ' ');
    int32_t length = 0;
    Status st;
    KRSNT2(1, t.cls, t.position, text, length, st);
    EXPECT_TRUE(st.blank()) << st;
    t.text = text.substr(0, static_cast<std::size_t>(length));
    return t;
  }
  // The token records written so far, one text per token: "op ALL",
  // "in 3", "hd ABCD", ...
  static std::vector<std::string> tokens(int32_t first = 1) {
    const ExtraChecking& x = extra_checking();
    std::vector<std::string> out;
    morvick::Token tk(6, 80);
    for (int32_t pos = first; pos <= x.NREC;) {
      int32_t next = 0;
      Status st;
      KRNXPT2(0, x.records, pos, x.NREC, next, tk, st);
      EXPECT_TRUE(st.blank()) << st;
      if (st.failed()) break;
      const bool text_type = tk.tktp == "op" || tk.tktp == "hd" || tk.tktp == "lg";
      std::string payload = tk.tktp == "op" ? std::string(sig(tk.tkcha))
                            : text_type    ? std::string(sig(tk.tkcha2))
                                           : std::to_string(tk.tkint);
      out.push_back(tk.tktp + " " + payload);
      pos = next;
    }
    return out;
  }
};

}  // namespace morvick::test

#endif
