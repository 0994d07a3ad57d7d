// The one table of suffixes and the look-up of a codeword in it.
#include "runenv/suffixes.h"

#include <array>
#include <string>

#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"

namespace morvick {

namespace {

// Only the first compared characters decide a match, so a row hides later rows whose codewords
// begin with them: a "lux" row added after "lu" would never be reached.
struct SuffixRow {
  std::string_view codeword;
  std::size_t compared;  // the codeword is compared over this many characters
  std::string_view suffix;
};

// In the order they are tried.
constexpr std::array<SuffixRow, 46> kSuffixes = {{
    {"sln", 3, ".sl4"}, {"eq", 2, ".eq4"},
    {"env", 3, ".en4"}, {"lu", 2, ".lu4"},
    {"rhs", 3, ".rh4"}, {"lhs", 3, ".lh4"},
    {"sbt", 3, ".sbt"}, {"stp", 3, ".st4"},
    {"smd", 3, ".d4t"}, {"tormak_print", 12, ".pi5"},
    {"for", 3, ".cpp"}, {"cdc", 3, ".krc"},
    {"cds", 3, ".kr7"}, {"csw", 3, ".kr8"},
    {"cmw", 3, ".krm"}, {"axs", 3, ".axs"},
    {"axt", 3, ".axt"}, {"zxs", 3, ".zxs"},
    {"zxt", 3, ".zxt"}, {"exs", 3, ".exs"},
    {"log", 3, ".log"}, {"wep", 3, ".wep"},
    {"inf", 3, ".inf"}, {"rec", 3, ".krr"},
    {"inr", 3, ".kr0"}, {"tbl", 3, ".krt"},
    {"elt", 3, ".kre"}, {"cve", 3, ".kr5"},
    {"cnw", 3, ".kr3"}, {"bcv", 3, ".bcv"},
    {"cwk", 3, ".cwk"}, {"swk", 3, ".swk"},
    {"pwk", 3, ".pwk"}, {"ewk", 3, ".ewk"},
    {"uwk", 3, ".uwk"}, {"dwk", 3, ".dwk"},
    {"iwk", 3, ".iwk"}, {"xac", 3, ".xac"},
    {"ud3", 3, ".ud3"}, {"ud4", 3, ".ud4"},
    {"ud5", 3, ".ud5"}, {"ud6", 3, ".ud6"},
    {"ud7", 3, ".ud7"}, {"ud8", 3, ".ud8"},
    {"ud9", 3, ".ud9"}, {"inx", 3, ".inx"},
}};

}  // namespace

// The first matching row wins; a miss leaves suffix and length as the caller had them, so st must
// be tested before either is used.
void QXSUF(std::string_view codeword, std::string& suffix, int32_t& length, Status& st) {
  for (const SuffixRow& row : kSuffixes) {
    // Both sides are brought to the row's length, so what follows in the codeword is ignored:
    // "login" over 3 characters is "log" and gives ".log".
    if (fixed(codeword, row.compared) == fixed(row.codeword, row.compared)) {
      fassign(suffix, row.suffix);
      // Taken from the row, since a longer suffix text would have its padding blanks counted too.
      length = static_cast<int32_t>(row.suffix.size());
      return;
    }
  }
  fail_traced("E-Unknown codeword", "QXSUF", st);
}

}  // namespace morvick
