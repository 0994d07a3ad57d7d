// Names derived from the Command file's name: its stem (the name less a
// final ".cmf" in any case) and the replacement of "<cmf>" in file names.
#ifndef MORVICK_CMDFILE_DERIVED_NAMES_H
#define MORVICK_CMDFILE_DERIVED_NAMES_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// The longest name "<cmf>" replacement may build.
inline constexpr int32_t kReplacedNameLimit = 1024;

// When name (without trailing blanks) has more than 4 characters and ends
// with ".cmf" in any case: flag true, cmroot the name less those 4
// characters (folder part kept), length its length.  Otherwise flag false,
// cmroot blank, length 0.  cmroot keeps its declared length; a shorter one
// than the stem is the internal error "E-CMROOT not long enough".
void KVCMRT2(std::string_view name, bool& flag, std::string& cmroot, int32_t& length,
             Status& st);

// KVCMRT2 on the Command file's name of the run (QXBAS1).
void KVCMRT(bool& flag, std::string& cmroot, int32_t& length, Status& st);

// Removes enclosing double quotes from name, then replaces every "<key>"
// (key compared without regard to case) by replacement without its
// trailing blanks.  With repok false a name holding "<key>" is refused
// (for "cmf": a report and "E-<cmf> replacement not allowed here").  A
// result longer than 1024 characters or than name.size() fails with
// "E-Name too long after <cmf> replacement".  name keeps its declared
// length.
void QXREPS(std::string_view key, bool repok, std::string_view replacement, std::string& name,
            Status& st);

// KVCMRT, then QXREPS with "cmf" on name.
void KVECMF(std::string& name, Status& st);

}  // namespace morvick

#endif
