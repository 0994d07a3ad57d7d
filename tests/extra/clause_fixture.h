// The fixture of the tests of the pieces of write and display statements:
// one statement in the store, the small model of ExtraTest with three
// logical files and the index-name table of a checking run.
#ifndef MORVICK_TESTS_EXTRA_CLAUSE_FIXTURE_H
#define MORVICK_TESTS_EXTRA_CLAUSE_FIXTURE_H

#include <string>
#include <vector>

#include "formulas/token_reader.h"
#include "runenv/file_io.h"
#include "runenv/text_helpers.h"
#include "runenv/units.h"
#include "tables/pass_records.h"
#include "runenv/fixed_text.h"

#include "extra/checking_context.h"
#include "extra/lexer.h"
#include "tests/extra/extra_fixture.h"

namespace morvick::test {

class ClauseTest : public ExtraTest {
 protected:
  // Statement `text` (its first word is skipped), the model, files OUT (new
  // Header Array), TXT (new text), OLD (old Header Array) and GMS (new GAMS).
  // `pads` further xwrite statements make room for earlier writes.
  void statement(const std::string& text, int pads = 0) {
    restart();
    std::vector<std::string> texts = {text};
    for (int k = 0; k < pads; ++k) texts.push_back("xwrite pad ;");
    put_statements(texts);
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
  // Adds to the model: sets REG (fixed, r1 r2), RT and RT2 (elements at
  // run time), TI (intertemporal elements), U (no elements) and FOOD (the
  // one element food); coefficients X (COM, REG), Y (COM, COM) and Z (RT)
  // in place of the fixture's, variable v1 over COM; the EL2 file with the
  // element names (COM c1 c2 c3 at 1-3, IND c2 c3 at 4-5, PS p1 at 6, REG
  // at 7-8, FOOD at 9).
  void richer_model() {
    ZXINC5& z = zxinc5();
    const struct {
      const char* name;
      char elements;
      int32_t elad, size;
    } sets[] = {{"REG", 'f', 7, 2}, {"RT", 'r', 0, 0}, {"RT2", 'r', 0, 0},
                {"TI", 'i', 0, 0},  {"U", 'u', 0, 0},  {"FOOD", 'f', 9, 1}};
    const int32_t elads[] = {1, 4, 6};
    const int32_t sizes[] = {3, 2, 1};
    for (std::size_t k = 0; k < 3; ++k) {
      z.ELAD[k] = elads[k];
      z.SZUB[k] = sizes[k];
    }
    for (const auto& d : sets) {
      const std::size_t k = static_cast<std::size_t>(z.NUMST++);
      z.STNM.assign(k, d.name);
      z.STTP[k] = 'n';
      z.STELST[k] = d.elements;
      z.ELAD[k] = d.elad;
      z.SZUB[k] = d.size;
      z.SSZ[k] = d.size;
      z.STPOSTSIM[k] = 'n';
    }
    Status st;
    ZXINC1_ALLCSS(20, st);
    ZXINC1_ALLVCS(20, st);
    ASSERT_TRUE(st.blank()) << st;
    ZXINC1& c = zxinc1();
    const struct {
      const char* name;
      std::vector<int32_t> sets;
    } coefficients[] = {{"X", {1, 4}}, {"Y", {1, 1}}, {"Z", {5}}};
    int32_t next = 1;
    for (std::size_t k = 0; k < 3; ++k) {
      c.CSNAM.assign(k, coefficients[k].name);
      c.CSNIND[k] = static_cast<int32_t>(coefficients[k].sets.size());
      c.CSSTNP[k] = next;
      c.CSAS[k] = 'a';
      c.CSTP[k] = 'r';
      c.CSPOSTSIM[k] = 'n';
      for (int32_t set : coefficients[k].sets) c.CSSTN[static_cast<std::size_t>(next++ - 1)] = set;
    }
    c.VCNIND[0] = 1;
    c.VCSTNP[0] = 1;
    c.VCSTN[0] = 1;
    c.VCNIND[1] = 0;
    c.VCSTNP[1] = 2;
    std::string desc = "ELTUN ";
    int32_t unit = 0;
    QXUNI2("new", unit, desc, st);
    io::OpenRequest how;
    how.status = io::OpenStatus::replace_file;
    how.access = io::Access::direct;
    how.form = io::Form::unformatted;
    how.record_length = 12;
    ASSERT_EQ(io::open(unit, (temp_dir() / "el2.scr").string(), how), 0);
    const char* names[] = {"c1", "c2", "c3", "c2", "c3", "p1", "r1", "r2", "food"};
    for (int32_t r = 1; r <= 9; ++r) KRPTRC(unit, r, fixed(names[r - 1], 12), st);
    ASSERT_TRUE(st.blank()) << st;
    extra_checking().ELTUN = unit;
    kvtpei().NEL = 9;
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
