// The suffixes of the program's files: the one table that gives, for a
// codeword, the suffix a file of that kind takes ("sln" the Solution file's
// ".sl4", "log" the LOG's ".log", "axs" an auxiliary file's ".axs").
//
// A routine that names a file by its kind asks here rather than spelling
// the suffix (the temporary LOG, the program's auxiliary files, the
// Solution file and the files named after it), so that the table is the one
// list of them.  It has a file of its own, below the file names and the
// openers, so that those who need only a suffix (the LOG's file) include
// nothing of the names and the opening of files.
//
//   std::string suffix(4, ' ');
//   int32_t length = 0;
//   QXSUF("sln", suffix, length, st);   // suffix ".sl4", length 4
#ifndef MORVICK_RUNENV_SUFFIXES_H
#define MORVICK_RUNENV_SUFFIXES_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// The suffix of a codeword ("sln" -> ".sl4"), dot included, into suffix
// (blank padded); length is always 4.  The rows are tried in turn, each
// comparing the codeword over its own codeword's length (two or three
// characters, twelve for "tormak_print"); a codeword no row takes fails
// with "E-Unknown codeword".
void QXSUF(std::string_view codeword, std::string& suffix, int32_t& length, Status& st);

}  // namespace morvick

#endif
