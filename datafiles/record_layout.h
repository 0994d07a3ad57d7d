// Binary record layouts: the test for files in the other layout and their
// conversion into temporary copies in this build's own layout.
//
// Every binary file this build writes is in the fixed-marker layout (the
// record layer runenv/file_io.h carries it): each record is its 4-byte
// little-endian length, the payload, the length again.  Files written by
// builds of the variable-marker group start with the byte 253 and frame
// each record with markers of 1 to 4 bytes:
//   leading:  E extra bytes (0 for N <= 63, 1 for N <= 16383, 2 for
//             N <= 4194303, else 3); V = 4*N + E in E+1 bytes, least
//             significant first;
//   trailing: T = N + E + 1 encoded the same way with its own extra count,
//             its bytes in reverse order.
// The opener asks QXVMKTBF (sequential opener) or QXCVBF (opener by name)
// before it opens an existing binary file; QXCVBF converts a file of the
// other layout into a temporary copy "g<day><try>.tmg" in $TEMP (or ".")
// that is removed when the unit it is opened on is closed.
//
//   std::string open_name(512, ' ');
//   bool converted;
//   QXCVBF(name, converted, open_name, st);    // open sig(open_name)
#ifndef MORVICK_DATAFILES_RECORD_LAYOUT_H
#define MORVICK_DATAFILES_RECORD_LAYOUT_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/context.h"
#include "runenv/status.h"

namespace morvick {

// ---- The opener's questions -------------------------------------------

// For an existing binary file opened "old": converted is true and convnm
// (declared length kept, at least the length of name) names a temporary copy
// in this build's layout when the file was in the other layout and run-control
// position convert_record_layout asks for conversion; otherwise converted is
// false and convnm holds name.
void QXCVBF(std::string_view name, bool& converted, std::string& convnm, Status& st);

// For an existing unformatted file opened "old" by the sequential opener:
// code becomes 22 when this (fixed-marker) build finds a variable-marker
// file (21 in a variable-marker build finding a fixed-marker file);
// untouched otherwise, and untouched when the run-control position
// test_record_layout says "do not test".
void QXVMKTBF(std::string_view name, int32_t& code, Status& st);

// Tests name and converts it into a new temporary copy when it is in the
// other layout; report asks for the one report line.
void QXVMKCVB(std::string_view name, bool report, bool& converted, std::string& convnm,
              Status& st);

// ---- Reading, checking and copying between the layouts ----------------

// Read code rdfltp: "vmk"/"fmk" read the file record by record (and copy
// it when wrfltp is "vmk" or "fmk"), "vmq"/"fmq" ask whether the file is
// in that layout.  wrfltp blank writes nothing.  done is true whenever no
// fatal status results; answer is true when the file proved to be in the
// layout asked about, or was read (and copied) to its end without fault.
// quiet suppresses every message.
void QXTCLF(std::string_view rdfltp, std::string_view oldname, std::string_view wrfltp,
            std::string_view newname, bool quiet, bool& done, bool& answer, Status& st);

// One variable-marker leading marker from a unit opened for stream access:
// length N, extra E; eof true at the end of the file.
void GET_RL(int32_t unit, int32_t& length, int32_t& extra, bool& eof, Status& st);

// Writes one variable-marker marker for value to a stream unit: action "s"
// least significant byte first (leading marker), "e" in reverse order
// (trailing marker).  extra returns the E used.
void WR_LSE(int32_t unit, std::string_view action, int32_t value, int32_t& extra, Status& st);

// The name (declared length kept, normally 512) of a file that did not
// exist and is now created empty with mode 0600 and kept, so that nothing
// else can take the name: "<folder>/g<DDD><NNNN><suffix>".
void QXVMKTMN(std::string_view suffix, std::string& tmpname, Status& st);

// ---- Pure helpers of the variable-marker layout -----------------------

// The extra-byte count E for a marker value (0 to 3).
int32_t variable_marker_extra(int64_t value);
// The bytes of the marker for value, least significant first; returns the
// number of bytes (E + 1).  bytes must have room for 4.
int32_t variable_marker_bytes(int64_t value, unsigned char* bytes);

// The folder of temporary copies, read from TEMP at the first call of
// QXVMKTMN and kept for the run.
struct QXVMKTMN_State {
  bool known = false;
  bool temp_set = false;    // TEMP was set and not blank
  std::string folder;       // without trailing blanks
};
inline QXVMKTMN_State& qxvmktmn_state() { return ctx().part<QXVMKTMN_State>(); }

}  // namespace morvick

#endif
