// Binding the model's logical data files to actual files at the start of
// the run (KVOADF) and checking the Display file against them (KVNTDS).
#ifndef MORVICK_STATEMENTS_DATA_FILE_OPENING_H
#define MORVICK_STATEMENTS_DATA_FILE_OPENING_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// The logical files open on the shared units.
struct DataFileUnits {
  int32_t RDUN = 0;    // the read unit
  int32_t LFNORD = 0;  // logical file open on RDUN, 0 when none
  int32_t RDFSNO = 0;  // its kind (1-9)
  int32_t WRUN = 0;    // the write unit
  int32_t LFNOWR = 0;  // logical file open on WRUN, 0 when none
  int32_t WRFSNO = 0;  // its kind
  char LFFOWR = ' ';   // form of the file open on WRUN: 'h', 't' or blank
};

// The main program's switches that decide which files KVOADF names and
// opens.
struct DataFileSetup {
  int32_t NUMFL = 0;      // the model's logical files (rows 1..NUMFL)
  bool WRNEW = false;     // the model's new files are produced in this run
  bool ANYUPD = false;    // the model has update statements
  int32_t NUPDST = 0;     // their number
  bool FINUPD = false;    // final updated files are produced
  bool TERMUD = false;    // data read from the terminal is updated
  bool FIUD = false;      // data set by FORMULA(INITIAL)s is updated (cleared without FIFLAG)
  bool FIUDMOD = false;   // the same as the model states it (cleared without FIFLAG)
  bool FIFLAG = false;    // flag of the statement file's head
  bool EXTIF = false;     // an intermediate extra-data file is needed
  bool IFK34 = false;     // intermediate kinds 3 and 4 are in use
  int32_t MULTIN = 0;     // above 1: intermediate files are needed
  std::string method = std::string(6, ' ');      // the solution method ("gragg", ...)
  std::string creation = std::string(70, ' ');   // the program's creation text
  std::string FIUDNM = std::string(512, ' ');    // out: the updated formula-initial file
};

// Names and opens every logical file.
void KVOADF(DataFileSetup& s, DataFileUnits& u, Status& st);

// Refuses a Display file (display_open: KVLG1 word 5) whose name is any
// non-blank name of the logical-file table: "E-Display file is same as for
// another file".
void KVNTDS(int32_t MMNFL, int32_t NUMFL, TextArrayView AFN, TextArrayView FLLNAM,
            TextArrayView FLTYP, bool display_open, std::string_view display_name,
            int32_t LDSPF, Status& st);

}  // namespace morvick

#endif
