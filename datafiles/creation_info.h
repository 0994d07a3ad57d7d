// Creation information, history and the file's own metadata headers.
//
// Every new data file starts with a few small arrays (or lines) that
// describe the file itself: who created it and when ("XXCR", "XXCD",
// "XXCP"), its history ("XXHS"), its record form ("XXWT", "XXNB"), release
// integers ("XXPR"), the model ("MODL") and time-date stamps.  Texts whose
// declared length matters are passed at that length (size() is the
// declared length).
#ifndef MORVICK_DATAFILES_CREATION_INFO_H
#define MORVICK_DATAFILES_CREATION_INFO_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// Writes the creation information of a new file at its present position.
// kind: "header" (XXCR, XXCD, XXCP), "formatted" (three text lines),
// "unformatted" (two binary records) or "print" (comment lines); compared
// without regard to case, and only when its declared length equals the
// keyword's.  The program line is cut or padded to 70 characters.
void WRCREF(int32_t unit, std::string_view program_line, std::string_view kind, Status& st);

// Reads the creation information of an existing file ("header",
// "formatted" or "unformatted"), prints it to report_unit (QXTOG
// destination "u") when print is set, and leaves a text or binary file just
// after it (rewound when it has none).
void RCREPW(int32_t unit, std::string_view kind, bool print, int32_t report_unit, Status& st);

// Builds the history lines of a new file and writes them as XXHS, or as
// comment lines for kind "text".  kind: "header", "text", "eq4", "slc",
// "sl4"; method "euler", "midpt" or "gragg".  steps holds the steps of each
// of the nsim multi-step calculations (its size is the declared maximum).
void KVWHS(int32_t unit, std::string_view kind, std::string_view program_line, int32_t nsim,
           std::span<const int32_t> steps, std::string_view method, Status& st);

// Writes XXHS: lines 1..used of the history (declared 60 characters long).
void WRHIST(int32_t unit, int32_t declared_lines, TextArrayView lines, int32_t used, Status& st);

// action "wr": writes XXWT holding write_type; "rd": returns the file's
// write type ("4b" when XXWT is not among its first six headers) and leaves
// the file rewound.  write_type is 2 characters.
void QXFLWT(std::string_view action, int32_t unit, std::string& write_type, Status& st);

// action "wr": writes XXNB holding blanks; "rd": returns it (4 when absent).
void QXFLNB(std::string_view action, int32_t unit, int32_t& blanks, Status& st);

// The amount of data at a header whatever the file's write type.
void RHMD1H(int32_t unit, std::string_view header, int64_t& amount, Status& st);

// Writes XXPR: the program's and the library's release integers.
void QXWPRI(int32_t unit, Status& st);

// Writes MODL (write type "ha" or "4b"; any other writes nothing).
void WMODEL(int32_t unit, std::string_view write_type, std::string_view model_name, int32_t version,
            std::string_view model_id, Status& st);

// Writes a 40-character time-date stamp under a header of the caller's
// choice; kind "unformatted" (a 1C header) or "formatted" (two lines).
void WRTMDT(int32_t unit, std::string_view kind, std::string_view stamp, std::string_view header,
            std::string_view long_name, Status& st);

// Reads such a stamp.  stamp is 40 characters; long_name keeps its size.
void RDTMDT(int32_t unit, std::string_view kind, std::string_view header, bool& found,
            std::string& stamp, std::string& long_name, Status& st);

// The echo line "(Read ...)" / "(Written ...)" of one array read or
// written.  action "r"/"w", type "r"/"i" (one character each); sizes holds
// 7 sizes of which the first ndim count.
void RPRWHS(std::string_view action, std::string_view type, int32_t ndim,
            std::span<const int32_t> sizes, bool has_header, std::string_view header,
            int32_t line_width, Status& st);

}  // namespace morvick

#endif
