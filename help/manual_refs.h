// Manual references: the module QXMANREF.
//
// A message names a section of the suite's manual by a reference id such as
// "qxd3.13.3".  MANREFTT prints the reference under the message, MANREFR2L
// returns it as one or two lines for a help text:
//
//   [See Section 32.3 of the QUORLAX Manual, "When a simulation runs out of memory".][TopicID:qxd3.13.3]
//
// The section number and title come from the built-in table
// (help/manual_table.h) and, when one is installed, from the table of the
// local manual qxmanual.htm, whose date says which edition the user has.
// Both tables are loaded at the first reference of the run.  Where they
// differ, note lines say so.
//
// Texts follow the fixed-length convention: a std::string output has the
// declared length of its field (ManRefMess1 of MANREFR2L is 79 characters,
// say), and the routines keep that length.
#ifndef MORVICK_HELP_MANUAL_REFS_H
#define MORVICK_HELP_MANUAL_REFS_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "help/manual_table.h"
#include "runenv/context.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// The longest date text: "30 September 2011".
inline constexpr int32_t kMMLenPString = 17;
// Note lines of the two entry operations, and their length.
inline constexpr int32_t kManRefNotes = 10;
inline constexpr int32_t kManRefNoteLength = 80;

// The folder searched for the local manual after the installation folder,
// and the web address from which the manual can be downloaded; both fixed
// when the program is built.
std::string default_manual_folder();
std::string manual_archive_address();

// The module's state, one for the run.  Columns and texts start as zero
// bytes; only the three flags have other load values.
struct QXMANREF {
  bool ManRefTablesLoaded = false;
  bool ShowTopicID = true;    // nothing in the system changes it
  bool USE_QXMANREF = true;   // nothing in the system changes it

  // The built-in table.
  int32_t NManRef = 0;
  ManRefIdColumn ManRef_ID{};
  ManRefSectionColumn ManRef_SectionNo{};
  ManRefTextColumn ManRef_Text{};
  int32_t ManRef_Creation_Date = 0;
  std::string ManRef_Date_PString = std::string(kMMLenPString, '\0');
  int32_t ManRef_Date_Len = 0;

  // The local manual's table.
  bool HTM_Found = false;
  int32_t NHTM_ManRef = 0;
  int32_t HTM_ManRef_Date = 0;
  ManRefIdColumn HTM_ManRef_ID{};
  ManRefSectionColumn HTM_ManRef_SectionNo{};
  ManRefTextColumn HTM_ManRef_Text{};
  std::array<int32_t, 3> HTM_Extra{};  // the count line's last three fields; unused
  std::string HTM_Date_PString = std::string(kMMLenPString, '\0');
  int32_t HTM_Date_Len = 0;
  std::string HTM_FileName = std::string(512, '\0');  // the file tried last
  int32_t HTM_FileName_Len = 0;

  // Second place for the local manual (after $QXDIR); empty means none.
  // Tests point it elsewhere.
  std::string manual_folder = default_manual_folder();

  // Line buffers and note lines of MANREFTT and MANREFR2L, reused by every
  // call.
  std::string tt_line1 = std::string(99, ' ');
  std::string tt_line2 = std::string(99, ' ');
  TextArray notes{kManRefNotes, kManRefNoteLength};
};

inline QXMANREF& qxmanref() { return ctx().part<QXMANREF>(); }

// Row i (1-based) of a column, at the column's width.
template <std::size_t W>
std::string_view manref_row(const ManRefColumn<W>& column, int32_t row) {
  return {column[row - 1].data(), W};
}

// Loads the built-in table and, when one is found, the local manual's
// table.  Trace name "QXIQXMANREFS".
void QXMANREF_QXIMANREFS(Status& st);
// Looks for the local manual and reads its table; found only when a
// complete table was read.  A missing or bad file is no error.
void QXMANREF_QXREADHTMMANREFS(bool& found, Status& st);
// The warning for a local manual that cannot be used (a bad file or a
// date the date text cannot show).  The run goes on.
void warn_corrupt_local_manual(Status& st);
// A date yyyymmdd as "dd Monthname yyyy" in PString (at least 17
// characters), and the text's length.
void QXMANREF_QXMRCDPS(int32_t DateInt, std::string& PString, int32_t& length, Status& st);

// The first row of the built-in table whose id is RefID (compared as a
// 20-character text, case counting).  Not found: row 0 and an internal
// error "E-ManRef identifier not found:<id>".
void QXMANREF_QXFINDMANREFID(std::string_view RefID, int32_t& row, Status& st);
// The same over the local manual's table; not found: row 0, no error.
void QXMANREF_QXFINDHTMMANREFID(std::string_view RefID, int32_t& row, Status& st);
// The section number (12 characters) and title (70) to cite for RefID,
// and the note lines (NNotes lines of 80 characters, at least 6) that
// qualify them.
void QXMANREF_QXWHICHMANREF(std::string_view RefID, std::string& SectionNo, std::string& Title,
                            bool& HasNotes, int32_t NNotes, TextArray& Notes, Status& st);

// Lays out a reference on one or two lines no longer than ReqMaxLL (0: 79;
// else 48 to 79) with Indent1 and Indent2 blanks in front.
void QXMANREF_QXFMTMRTTS(std::string_view RefID, std::string_view SectionNo,
                         std::string_view Title, bool ShowTopicID, int32_t ReqMaxLL,
                         int32_t Indent1, std::string& ManRefMess1, int32_t& lenManRefMess1,
                         int32_t Indent2, std::string& ManRefMess2, int32_t& lenManRefMess2,
                         bool& TwoLines, Status& st);

// Prints the reference for RefID, and its note lines, to the terminal (and
// the LOG).  OldManRef is the wording printed when the lookup is off.
void QXMANREF_MANREFTT(std::string_view RefID, std::string_view OldManRef, Status& st);
// The reference for RefID as one or two lines of the caller's (blank
// padded); a one-line reference leaves line 2 blank with length 1.
void QXMANREF_MANREFR2L(std::string_view RefID, std::string_view OldManRef, int32_t ReqMaxLL,
                        int32_t Indent1, std::string& ManRefMess1, int32_t& lenManRefMess1,
                        int32_t Indent2, std::string& ManRefMess2, int32_t& lenManRefMess2,
                        Status& st);

}  // namespace morvick

#endif
