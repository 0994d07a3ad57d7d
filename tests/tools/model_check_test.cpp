// morvick-gen checks its model before it writes: a model whose parts
// disagree, and data sizes that make a coefficient too large, are refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/tools/generated_files.h"
#include "tools/morvick-gen/auxiliary_files.h"
#include "tools/morvick-gen/data_files.h"
#include "tools/morvick-gen/model.h"

namespace morvick {
namespace {

// Runs the model check and the data-size check on input that should pass and input that should
// not. The refusal cases start from the program's own model or a row of sizes and match a fragment
// of the problem text, so a refusal for some other reason still fails the test. One test goes
// through the file writer instead, to show that the refusal comes before anything is written.
TEST(ModelCheck, TheProgramsModelPasses) {
  std::string problem;
  EXPECT_TRUE(gen::check_model(gen::morvick_model(), problem)) << problem;
}

TEST(ModelCheck, AModelWhosePartsDisagreeIsRefused) {
  struct Case {
    const char* what;
    std::function<void(gen::Model&)> change;
    const char* says;
  };
  // Indexes in the changes count from 0 but the messages count from 1: statements[4] is reported
  // as statement 5 and sets[4] as set 5.
  const std::vector<Case> cases = {
      {"a head count", [](gen::Model& m) { m.head.NUMST = 9; }, "head counts 9 sets"},
      {"the CSRIG count", [](gen::Model& m) { m.head.CSRIG = 48; }, "48 coefficient-list entries"},
      {"a statement of an unknown kind", [](gen::Model& m) { m.statements[4].kind = "xx"; },
       "statement 5 has the unknown kind"},
      {"statements out of order", [](gen::Model& m) { std::swap(m.statements[23].object, m.statements[24].object); },
       "statement 24 names rd 4 out of order"},
      {"a set mapping declared as a coefficient", [](gen::Model& m) { m.statements[15].kind = "cs"; },
       "declares a set mapping"},
      {"a listed set of another size", [](gen::Model& m) { m.sets[1].SZUB = 7; },
       "lists 8 names but its size is 7"},
      {"element positions that overlap", [](gen::Model& m) { m.sets[2].ELAD = 11; },
       "starts at element 11 but the sets before it end at 11"},
      {"a set read at a header with a position", [](gen::Model& m) { m.sets[4].ELAD = 20; },
       "set 5 (DREG) is read at a header"},
      {"a subset element missing from its superset",
       [](gen::Model& m) { m.sets[2].elements[0] = "mzzz"; }, "\"mzzz\" is not in BPIND"},
      {"a read from a new file", [](gen::Model& m) { m.reads[2].file = 4; }, "read 3 names no"},
      {"a write to an old file", [](gen::Model& m) { m.writes[0].file = 1; }, "write 1 names no"},
      {"a part read over a set that is no subset",
       [](gen::Model& m) { m.reads[4].data_sets[1] = 4; }, "read 5 reads over a set"},
      {"formulas away from their routines' statements",
       [](gen::Model& m) {
         // Kind and object are swapped together, so statements 30 and 31 trade places whole and
         // the first formula lands on 30 instead of 31.
         std::swap(m.statements[29].kind, m.statements[30].kind);
         std::swap(m.statements[29].object, m.statements[30].object);
       },
       "do not stand at statements 31"},
      {"a formula computing another coefficient",
       [](gen::Model& m) { m.formulas[0].coefficient = 8; }, "formula 1 does not compute"},
      {"a formula listing other coefficients", [](gen::Model& m) { m.formulas[2].uses = {1, 2, 4}; },
       "formula 3 lists other coefficients"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh model for each case keeps one case's change from setting off the message another
    // case expects.
    gen::Model m = gen::morvick_model();
    c.change(m);
    std::string problem;
    EXPECT_FALSE(gen::check_model(m, problem));
    EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
  }
}

class ModelCheckWrites : public test::GeneratedFilesTest {};

TEST_F(ModelCheckWrites, ARefusedModelWritesNothing) {
  gen::Model m = gen::morvick_model();
  // The model has 11 writes, so a head that counts 10 disagrees with it.
  m.head.NUMWR = 10;
  std::string error;
  EXPECT_FALSE(gen::write_auxiliary_files(temp_dir(), m, {}, error));
  EXPECT_NE(error.find("head counts 10 writes"), std::string::npos) << error;
  // This relies on the directory being empty before the call; a file left behind by a
  // half-finished write would show here.
  EXPECT_TRUE(std::filesystem::is_empty(temp_dir()));
}

TEST(DataSizeCheck, SizesThatMakeACoefficientTooLargeAreRefused) {
  struct Case {
    gen::DataSizes sizes;
    const char* says;  // empty: accepted
  };
  // Sizes stand in the order dreg, dcomm, reg, comm. With dreg 3 and dcomm 99999999 the names
  // still fit, but DTAU needs 3 x 99999999 x 9 = 2699999973 values; with dreg 1 it needs 299999997
  // and passes.
  const std::vector<Case> cases = {
      {{12, 10, 4, 3}, ""},
      {{0, 10, 4, 3}, "--dreg must be at least 1"},
      {{12, 10, 4, -1}, "--comm must be at least 1"},
      // DTAU holds 3 x dcomm x dreg^2 values: 3 x 26754^2 fits, 3 x 26755^2 does not.
      {{26754, 1, 1, 1}, ""},
      {{26755, 1, 1, 1}, "the coefficient DTAU more than 2147483647"},
      {{1, 1, 26755, 1}, "the coefficient ATAU more than 2147483647"},
      {{3, 99999999, 1, 1}, "the coefficient DTAU"},
      // Element names are the stem and the number in 12 characters.
      {{1, 99999999, 1, 1}, ""},
      {{1, 100000000, 1, 1}, "--dcomm is too large for element names"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sizes.dreg << " " << c.sizes.dcomm << " " << c.sizes.reg
                                    << " " << c.sizes.comm);
    std::string problem;
    const bool ok = gen::check_data_sizes(gen::morvick_model(), c.sizes, problem);
    // The expected text doubles as the expected verdict: a row without one must be accepted, and a
    // row with one must be refused.
    EXPECT_EQ(ok, std::string(c.says).empty()) << problem;
    if (!ok) {
      EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
    }
  }
}

}  // namespace
}  // namespace morvick
