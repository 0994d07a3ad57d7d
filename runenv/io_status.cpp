/*
 * Maps a status value to its text in two steps: the switch answers the layer's own codes, end of
 * file and the two allocation codes, and what is left from 1 to 999 goes to the system's error
 * descriptions. A value without a text gives an empty string, not an error.
 */
#include "runenv/io_status.h"

#include <cstring>

namespace morvick::io {

std::string iostat_text(int32_t iostat) {
  switch (iostat) {
    case 0: return {};
    case kEndOfFile: return "End of file";
    case kUnitOutOfRange: return "Unit number out of range (0 or 51 to 290)";
    case kNotConnected: return "No file is connected to the unit";
    case kAlreadyConnected: return "A file is already connected to the unit";
    case kBadOpenRequest: return "Invalid combination of open settings";
    case kBadFileName: return "Invalid file name";
    case kWrongForm: return "Operation does not match the file's form (formatted or unformatted)";
    case kWrongAccess: return "Operation does not match the file's access (sequential, direct or stream)";
    case kNotWritable: return "File is open for reading only";
    case kBadLengthField: return "Damaged record length field (beyond the end of the file)";
    case kLengthMismatch: return "Damaged record: its leading and trailing lengths differ";
    case kRecordTooShort: return "Read asks for more data than the record holds";
    case kRecordTooLong: return "Record too long";
    case kBadRecordNumber: return "Invalid record number";
    case kNoSuchRecord: return "Record does not exist in the file";
    case kTerminalFailed: return "Write to the terminal failed";
    case kShortWrite: return "The system wrote no data";
    case kNotRegularFile:
      return "The file is not a regular file (a pipe or FIFO, or a device); "
             "a binary file must be a regular file";
    case kNotTheFileMade:
      return "The file is no longer the one this run made: another file has been put "
             "in its place";
    case 1001: return "Attempt to allocate an array that is already allocated";
    case 1003: return "Attempt to deallocate an array that is not allocated";
    default: break;
  }
  // The allocation codes start at 1001 and the layer's own at 2001, so this range holds errno
  // values alone; on Linux 2 gives "No such file or directory".
  if (iostat > 0 && iostat < 1000) {
    // The result is null for a number the system does not know, and a std::string must not be
    // built from null.
    if (const char* s = ::strerrordesc_np(iostat)) return s;
  }
  return {};
}

}  // namespace morvick::io
