// The I/O status values (IOSTAT) of the record layer and their texts.
//
// Every call of the record layer (runenv/file_io.h) returns one of these:
// 0 success, -1 end of file, the operating system's error number (errno)
// for 1 to 999, 1001 and 1003 for allocations, or one of the layer's own
// codes below.  They have a header of their own, below the record layer,
// so that what the layer is built on (what stands at a name,
// runenv/name_standing.h) answers in them without including the layer;
// runenv/file_io.h includes this header, and its callers see them there.
//
//   if (const int32_t r = io::open(unit, name, how)) report(io::iostat_text(r));
#ifndef MORVICK_RUNENV_IO_STATUS_H
#define MORVICK_RUNENV_IO_STATUS_H

#include <cstdint>
#include <string>

namespace morvick::io {

// Values 1 to 999 are the operating system's error numbers (errno).
inline constexpr int32_t kEndOfFile = -1;
inline constexpr int32_t kUnitOutOfRange = 2001;   // not 0 and not 51..290
inline constexpr int32_t kNotConnected = 2002;     // no file on the unit
inline constexpr int32_t kAlreadyConnected = 2003; // open on a connected unit
inline constexpr int32_t kBadOpenRequest = 2004;   // e.g. direct without length
inline constexpr int32_t kBadFileName = 2005;      // empty or holds a NUL
inline constexpr int32_t kWrongForm = 2006;        // line op on binary unit, ...
inline constexpr int32_t kWrongAccess = 2007;      // record op on direct unit, ...
inline constexpr int32_t kNotWritable = 2008;      // write on a read-only unit
inline constexpr int32_t kBadLengthField = 2010;   // record length field damaged
inline constexpr int32_t kLengthMismatch = 2011;   // leading and trailing differ
inline constexpr int32_t kRecordTooShort = 2012;   // read asks for more than held
inline constexpr int32_t kRecordTooLong = 2013;    // beyond 2^31-1 or the length
inline constexpr int32_t kBadRecordNumber = 2014;  // direct record below 1
inline constexpr int32_t kNoSuchRecord = 2015;     // direct record not in file
inline constexpr int32_t kTerminalFailed = 2016;   // the console refused a line
inline constexpr int32_t kShortWrite = 2017;       // the system wrote nothing
inline constexpr int32_t kNotRegularFile = 2018;   // a binary file on a pipe or device
inline constexpr int32_t kNotTheFileMade = 2019;   // another file took the name of one made

// The text for an I/O status value: the table above, the operating
// system's text for its error numbers, "End of file" for -1; empty for 0
// and for values that mean nothing here.
std::string iostat_text(int32_t iostat);

}  // namespace morvick::io

#endif
