// Binding the model's logical data files to actual files at the start of
// the run (KVOADF) and checking the Display file against them (KVNTDS).
//
// KVOADF takes the names from the Command file's "file", "updated file"
// and "intermediate file" statements (or asks at the terminal without a
// Command file), refuses contradictory names, proves every original opens,
// creates every new file with its creation information, names the updated
// versions and the intermediate update files and proves they can be
// created.  Names are checked against each other before any file is
// created, so a new or updated file never replaces an original.
//
//   DataFileSetup s;
//   s.NUMFL = head.NUMFL;  s.WRNEW = true;  fassign(s.creation, PROGNV);
//   DataFileUnits u;
//   KVOADF(s, u, st);       // kvun1().rdun and kvun1().wrun are u.RDUN and u.WRUN
//   KVNTDS(t.MMNFL, s.NUMFL, t.AFN, t.FLLNAM, t.FLTYP, kvlg1().display_open, display, LDSPF, st);
#ifndef MORVICK_STATEMENTS_DATA_FILE_OPENING_H
#define MORVICK_STATEMENTS_DATA_FILE_OPENING_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/hooks.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "statements/logical_files.h"

namespace morvick {

// The main program's switches that decide which files KVOADF names and
// opens.  The subinterval and calculation counts (KVPF1's subintervals and
// calculations), the start from existing Equations and BCV files
// (existing_equations_and_bcv), the automatic-accuracy switch (KVRCW1
// word 1), the servant and post-simulation records are read from their
// records; the logical-file table is ZXINC5's and the Command-file store
// QXCM.
struct DataFileSetup {
  int32_t NUMFL = 0;     // the model's logical files (rows 1..NUMFL)
  bool WRNEW = false;    // the model's new files are produced in this run
  bool ANYUPD = false;   // the model has update statements
  int32_t NUPDST = 0;    // their number
  bool FINUPD = false;   // final updated files are produced
  bool TERMUD = false;   // data read from the terminal is updated
  bool FIUD = false;     // data set by FORMULA(INITIAL)s is updated (cleared without FIFLAG)
  bool FIUDMOD = false;  // the same as the model states it (cleared without FIFLAG)
  bool FIFLAG = false;   // flag of the statement file's head
  bool EXTIF = false;    // an intermediate extra-data file is needed
  bool IFK34 = false;    // intermediate kinds 3 and 4 are in use
  int32_t MULTIN = 0;    // above 1: intermediate files are needed
  std::string method = std::string(6, ' ');     // the solution method ("gragg", ...)
  std::string creation = std::string(70, ' ');  // the program's creation text
  std::string FIUDNM = std::string(512, ' ');   // out: the updated formula-initial file
};

// The servant's job file, reached from this layer: with "cmffile" it
// returns the master's Command-file name (QXBAS1 otherwise holds the run's
// own).  Installed at start-up.
struct DataFileServices {
  Hook<"KVRJSL", void(std::string_view, std::string&, Status&)> servant_job;
};
inline DataFileServices& data_file_services() { return installed_hooks<DataFileServices>; }

// Names and opens every logical file (see above).  Returns with the status
// blank or "E-...".
void KVOADF(DataFileSetup& s, DataFileUnits& u, Status& st);

// Refuses a Display file (display_open: kvlg1().display_open) whose name
// is any non-blank name of the logical-file table: "E-Display file is same
// as for another file".
void KVNTDS(int32_t MMNFL, int32_t NUMFL, TextArrayView AFN, TextArrayView FLLNAM,
            TextArrayView FLTYP, bool display_open, std::string_view display_name, int32_t LDSPF,
            Status& st);

}  // namespace morvick

#endif
