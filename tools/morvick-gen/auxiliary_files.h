// The two auxiliary files of morvick, written from the model (model.h):
//
//   morvick.axs  the statement file: head sections XSVN, BENF, ZXEN, BPNF,
//                then after the marker BCBC the records of the statements
//                in model order (SET and SUBSET records, the groups of the
//                data statements, one stored array of token records per
//                formula);
//   morvick.axt  the table file: a Header Array file of the model's tables
//                with its creation information, creation text, release
//                integers and compiler code.
//
// The overrides make pairs that do not belong to the program, for tests of
// the checks that refuse them; by default the pair is the program's own.
//
//   std::string error;
//   if (!gen::write_auxiliary_files(dir, gen::morvick_model(), {}, error)) ...
#ifndef MORVICK_TOOLS_MORVICK_GEN_AUXILIARY_FILES_H
#define MORVICK_TOOLS_MORVICK_GEN_AUXILIARY_FILES_H

#include <cstdint>
#include <filesystem>
#include <string>

#include "model/main_program.h"
#include "runenv/clocks.h"
#include "tools/morvick-gen/model.h"

namespace morvick::gen {

struct TableOverrides {
  int32_t version = kRQVNO;                     // XSVN
  std::string axs_stamp{kCreationText};         // BPNF record 5
  std::string axt_stamp{kCreationText};         // DTXT
  int32_t release = kReleaseInteger;            // XXPR, second integer
  std::string compiler;                         // XXCP by the two letters of the run
                                                // environment's table; empty: this build's
  char letter_90cd = 'y';                       // 90CD
};

inline constexpr std::string_view kStatementFileName = "morvick.axs";
inline constexpr std::string_view kTableFileName = "morvick.axt";

// Writes both files into dir (which must exist), replacing earlier ones.
// Checks the model first; false with error set when anything fails, and
// then neither file is left.
bool write_auxiliary_files(const std::filesystem::path& dir, const Model& model,
                           const TableOverrides& overrides, std::string& error);

}  // namespace morvick::gen

#endif
