// The first words of the Command file's closure and shock statements: one
// list that both readers of those statements use, the start-up decisions
// (KVCLOS, cmdfile/startup_decisions.cpp: has the Command file a closure,
// shocks, shocks read from data?) and the reader of the closure and shocks
// (solution/closure_statements.cpp, solution/shock_statements.cpp), so that
// a statement one of them knows is one the other knows too.  A word added
// here reaches both.
//
//   for (const std::string_view keyword : kClosureStatements) {
//     CMGNCK(keyword, num, cm, st);
//     ...
//   }
#ifndef MORVICK_CMDFILE_CLOSURE_KEYWORDS_H
#define MORVICK_CMDFILE_CLOSURE_KEYWORDS_H

#include <algorithm>
#include <array>
#include <string_view>

namespace morvick {

// The statements that make or change the closure.  "use" also names files
// of other kinds; the reader of the closure gives those back.
inline constexpr std::array<std::string_view, 7> kClosureStatements{
    "exogenous", "endogenous", "modify", "rest", "swap", "use", "take"};

// The shock statements that give a variable's shocks as values.
inline constexpr std::array<std::string_view, 3> kValueShockStatements{"shock", "ashock",
                                                                       "tshock"};

// The shock statements that give a variable's final levels or changes.
inline constexpr std::array<std::string_view, 8> kLevelShockStatements{
    "final_level", "tfinal_level",   "change",         "achange",
    "tchange",     "percent_change", "apercent_change", "tpercent_change"};

// Every shock statement: the value forms, "shock" first, then the level
// forms.
inline constexpr auto kShockStatements = [] {
  std::array<std::string_view, kValueShockStatements.size() + kLevelShockStatements.size()>
      all{};
  const auto levels =
      std::copy(kValueShockStatements.begin(), kValueShockStatements.end(), all.begin());
  std::copy(kLevelShockStatements.begin(), kLevelShockStatements.end(), levels);
  return all;
}();
static_assert(kShockStatements.front() == "shock");

}  // namespace morvick

#endif
