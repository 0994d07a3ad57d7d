// The record I/O layer: files connected to units.
//
// Unit 0 is the console (lines to the terminal, answers from it); units 51
// to 290 are files.  Every operation returns an I/O status value (IOSTAT):
// 0 success, -1 end of file, a positive code otherwise (the values and
// iostat_text(), which gives their texts, are in runenv/io_status.h).  The
// layer writes no messages: callers report.
//
// The layer is built on what stands at a name (runenv/name_standing.h),
// the register of the files the run made (runenv/made_files.h) and the
// rules on names (runenv/file_name_rules.h): calls go from here down to
// them, never back up.
//
// Each connected unit has one buffer (kBufferBytes unless the open asks for
// another size) over the file; a writing unit allocates it as it fills.  Kinds of
// connection:
//   - formatted sequential: lines ending in LF; a CR right before the LF is
//     dropped on reading; a read hands over at most the space given and
//     skips the rest of the line without holding it;
//   - unformatted sequential: records in the fixed-marker layout, the
//     4-byte little-endian length before and after the payload; a read
//     checks both lengths against each other and against the bytes left in
//     the file before anything is copied or allocated;
//   - direct: fixed-length records without markers, record n at byte
//     (n-1)*length; formatted records are blank padded, unformatted ones
//     zero padded; no line ends;
//   - stream: plain bytes.
// A sequential write makes the record written the last one of the file.
// Writes to a device or pipe (not a regular file), and to a unit set to
// write through, go out at once, so a failure is reported by the write that
// met it; other writes to a regular file are reported when the buffer goes
// out (at a later write, a change of direction, a flush, rewind or close),
// and failed_write() then tells that it was a write that failed.
//
// Records are written from a list of byte spans and read into a list of
// byte spans:
//
//   int32_t n = 7; float v[3] = {...};
//   io::write_record(u, {io::bytes_of("    "), io::bytes_of(n), io::bytes_of(std::span(v))});
//   char blanks[4]; int32_t k;
//   io::read_record(u, {io::bytes_into(blanks), io::bytes_into(k)});  // leading items only
//
// Reading more bytes than the record holds fails (kRecordTooShort); reading
// fewer skips the rest of the record.
#ifndef MORVICK_RUNENV_FILE_IO_H
#define MORVICK_RUNENV_FILE_IO_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "runenv/file_name_rules.h"
#include "runenv/io_status.h"

namespace morvick::io {

// The buffer of a connected unit, unless the open asks for another size.
inline constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

// Test seam: while at_byte is not negative, a read of the file whose full
// name is `file` (of every file when it is empty) that would deliver the
// byte at offset at_byte or a later one fails with EIO, as a failing disk
// does in the middle of a file.  What lies before that byte reads as usual.
struct ReadFailure {
  int64_t at_byte = -1;
  std::string file;
};
ReadFailure& read_failure();

// Test seam: while at_byte is not negative, a write of the file whose full
// name is `file` (of every file when it is empty) that would put a byte at
// offset at_byte or later fails with `error` (EIO unless set), as a disk
// that fails or fills in the middle of a file does: the bytes before it are
// written (a vectored write of records fails whole).  As with a real
// failure, every later flush, rewind and close of the file fail as well.
struct WriteFailure {
  int64_t at_byte = -1;
  std::string file;
  int32_t error = EIO;
};
WriteFailure& write_failure();

// ---- Connecting --------------------------------------------------------
enum class OpenStatus { old_file, new_file, replace_file };  // replace: create or empty
enum class Access { sequential, direct, stream };
enum class Form { formatted, unformatted };
enum class Action { read, read_write };

struct OpenRequest {
  OpenStatus status = OpenStatus::old_file;
  Access access = Access::sequential;
  Form form = Form::formatted;
  Action action = Action::read_write;
  int32_t record_length = 0;  // direct access: characters or bytes per record
  std::size_t buffer_bytes = kBufferBytes;  // the unit's buffer (16 bytes to 64 MiB)
  bool no_follow = false;   // refuse a symbolic link as the last part of the name
  bool owner_only = false;  // a file created by the open gets mode 0600
};

enum class Disposition { keep, remove };

// Connects the file to the unit.  A file the process made by name (an open
// with new_file or replace_file) stays known as the file it was made as
// until the process removes it (the register of runenv/made_files.h): a
// later open of that name that finds another file there (one moved into
// its place, a link to another file) or whose folder has been replaced
// since (made again, another folder or a link put at its path) connects
// nothing and fails with kNotTheFileMade, and replace_file empties nothing
// then.  A name whose
// full name is longer than the system takes (PATH_MAX) is refused with
// ENAMETOOLONG before anything is made.
int32_t open(int32_t unit, std::string_view path, const OpenRequest& how);
// Writes what is buffered, closes, and removes the file for
// Disposition::remove, unless another file has taken its name since it was
// opened (that file is left alone).
int32_t close(int32_t unit, Disposition disposition = Disposition::keep);
// Closes every connected unit, keeping the files but those of units the
// unit table marks as temporary copies (QXUNI2 "tempcopy"), which are
// removed.  The process exit calls it.
void close_all();
// Writes what is buffered for the unit.
int32_t flush(int32_t unit);
// From now on every write of the unit reaches the file before the call
// returns, as on a device (one system write per call: a line, a record), so
// that what was written survives the process however it ends; what is
// pending goes out now.  For the LOG, which a user follows as the run goes.
int32_t set_write_through(int32_t unit);
// The first failed write of the unit's file (an I/O status), 0 when none or
// when no file is connected.  Once a write has failed, every later flush,
// rewind and close of the unit fails with it as well; *told says whether a
// report has already named it (note_failed_write_told).
int32_t failed_write(int32_t unit, bool* told = nullptr);
void note_failed_write_told(int32_t unit);

// ---- Inquiry -----------------------------------------------------------
// Unit 0 (the console) is always connected.
bool connected(int32_t unit);
// The absolute path of the file as opened (links not resolved); false when
// no file is connected (the console has no file name).
bool full_name(int32_t unit, std::string& name);
// Whether a file or a folder is at the name, links followed: found for a
// file of any kind or a folder, or a link to one; not for nothing, a link
// that leads nowhere or an empty name (0 returned).  A name that cannot be
// looked at gives the system's error (any but ENOENT and ENOTDIR, which
// mean nothing is there; ELOOP for a link that leads to itself), a name
// holding a NUL kBadFileName.  Answered from the one look at a name on disk
// (io::on_disk, runenv/name_standing.h).
int32_t exists(std::string_view path, bool& found);
// Whether the name of the file connected to unit holds that very file now
// (one device and inode, a link at the name not followed): false once the
// file has been removed or moved away, or another file, a link or a folder
// stands at its name, and for a unit with no file.
bool holds_its_name(int32_t unit);
// Renames the file connected to unit where nothing stands at the new name
// (EEXIST when anything does, even what appeared there a moment ago: it is
// never replaced), and keeps it connected under that name.  Only the file
// the unit has open is moved: where its name no longer holds it
// (holds_its_name), nothing is renamed and the answer is kNotTheFileMade.
int32_t rename_connected(int32_t unit, std::string_view new_name);
// Removes the file of that name, as std::filesystem::remove does (true
// when there was one to remove), for files removed by name rather than by
// a close: a file made there later is then not taken for the removed one.
// Every file the run removes by name goes through it.
bool remove_file(std::string_view path, std::error_code& ec);
// Removes what stands at the name unless it is a folder: a file of any
// kind, or a link of any kind (a link to a folder too), which is removed
// itself and never followed; a folder stays.  Decided on the name itself by the one look at a name on disk
// (io::on_disk, runenv/name_standing.h) and removed through remove_file, so
// the register of made files is told.  True when something was removed;
// ec tells a failed removal, or a name that could not be looked at (then
// nothing is removed) or that can name no file (invalid_argument).  The
// one way QXTD1FL ("opsys"), QXDFLD and the servant folders' clean-up
// remove a name.
bool remove_unless_folder(std::string_view path, std::error_code& ec);
// Renames the file of one name to another, replacing any file of the new
// name, as std::filesystem::rename does, for files renamed by name rather
// than on their unit (rename_connected): a file the run made is its own
// under the new name, and the old name is free of it.
void rename_file(std::string_view from, std::string_view to, std::error_code& ec);
// (Which names can name no file, and the full name an open records:
// bad_file_name and absolute_name, runenv/file_name_rules.h.)

// ---- Formatted sequential (lines) --------------------------------------
int32_t write_line(int32_t unit, std::string_view text);
// Reads one line into out, blank padded; *length gets the number of
// characters stored (at most out.size()).
int32_t read_line(int32_t unit, std::span<char> out, std::size_t* length = nullptr);
// The same, but what does not fit into out is handed to rest, in order and
// piece by piece as it lies in the buffer, instead of being skipped unseen
// (lines of any length: nothing is held); once rest answers false the
// remainder is skipped.  With an empty out the whole line goes to rest.
using LineRest = bool (*)(void* context, std::string_view piece);
int32_t read_line(int32_t unit, std::span<char> out, std::size_t* length, LineRest rest,
                  void* context);

// Before a line is read from a text file that an editor may have saved
// with a UTF-8 byte-order mark (the Command file, a Stored-input file, a
// text data file): when nothing of the file has been read yet (or it has
// been rewound) and it begins with the mark, the mark is passed over, as a
// CR before an LF is.  Anywhere else its bytes are ordinary characters.
// Nothing happens for the console; a failure to look is left to the read
// that follows, which meets it.
void pass_byte_order_mark(int32_t unit);

// The most characters of one line that the readers of answers and of
// Command files read while they look for its end: a line that has not
// ended by then is refused.
inline constexpr int64_t kUnendedLine = int64_t{1} << 20;

// What a bounded read of one line found.
struct LineRead {
  std::size_t stored = 0;  // characters put into the buffer
  int64_t length = 0;      // characters of the line read
  bool ended = true;       // the line ended within the limit
};
// One line into out, blank padded: what does not fit is read past, but no
// further than limit characters of the line in all (at least out.size());
// a line that goes on past them is left unended, so that input without
// line ends is never read without end.  Unit 0 reads the console.
int32_t read_line_bounded(int32_t unit, std::span<char> out, int64_t limit, LineRead& got);

// At most out.size() characters of one line, blank padded, and no further:
// when the line goes on past them, cut is set and the rest is left unread
// (read_line skips it), so a file without line ends is never read whole.
// Not for the console.
int32_t read_line_within(int32_t unit, std::span<char> out, std::size_t* length, bool& cut);

// Reading back what a text file open for writing holds (a LOG whose lines
// are to be shown again): read at offsets through the open file, never
// through its name, so that a file another program has put at the name is
// not read; the unit's position stays.  written_size gives the bytes
// written so far; read_back_lines hands each line from byte from to the
// end to each, without its line end, what is pending written first.  A
// line longer than kLongestLineReadBack characters is cut there.
inline constexpr std::size_t kLongestLineReadBack = 4096;
int32_t written_size(int32_t unit, int64_t& size);
using LineSink = void (*)(void* context, std::string_view line);
int32_t read_back_lines(int32_t unit, int64_t from, LineSink each, void* context);
template <class F>
int32_t read_back_lines(int32_t unit, int64_t from, F& each) {
  return read_back_lines(
      unit, from, [](void* c, std::string_view line) { (*static_cast<F*>(c))(line); }, &each);
}

// ---- Unformatted sequential (records) ----------------------------------
using OutBytes = std::span<const std::byte>;
using InBytes = std::span<std::byte>;

// Numbers are stored as they are in memory (little-endian).  A logical is a
// 4-byte 0/1 integer on file, so bool is refused here: convert it first.
template <class T>
concept FileNumber = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

template <FileNumber T>
OutBytes bytes_of(const T& value) {
  return {reinterpret_cast<const std::byte*>(&value), sizeof(T)};
}
template <class T, std::size_t E>
  requires FileNumber<std::remove_cv_t<T>>
OutBytes bytes_of(std::span<T, E> values) {
  return std::as_bytes(values);
}
inline OutBytes bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}
template <FileNumber T>
InBytes bytes_into(T& value) {
  return {reinterpret_cast<std::byte*>(&value), sizeof(T)};
}
template <class T, std::size_t E>
  requires FileNumber<T>
InBytes bytes_into(std::span<T, E> values) {
  return std::as_writable_bytes(values);
}
// A text of fixed declared length: all its characters.
inline InBytes bytes_into(std::string& text) {
  return {reinterpret_cast<std::byte*>(text.data()), text.size()};
}
template <std::size_t N>
InBytes bytes_into(char (&text)[N]) {
  return {reinterpret_cast<std::byte*>(text), N};
}

// One record whose payload is the items back to back.
int32_t write_record(int32_t unit, std::span<const OutBytes> items);
inline int32_t write_record(int32_t unit, std::initializer_list<OutBytes> items) {
  return write_record(unit, std::span<const OutBytes>(items.begin(), items.size()));
}
// Several records in a row, each a list of items: as write_record one
// after another, but when together they hold at least half the unit's
// buffer their bytes go to the file straight from the callers' memory
// (gathered writes).
int32_t write_records(int32_t unit, std::span<const std::span<const OutBytes>> records);
// Tells the file system that `bytes` more bytes will follow the unit's
// position (sequential writing), so that their room is allocated at once
// rather than page by page as they come: the file's size and bytes stay as
// they are.  Only a hint: nothing happens on a device, before the end of
// the file, or where the file system cannot.
void expect_bytes(int32_t unit, int64_t bytes);
// Reads the leading items of the next record and skips the rest;
// *record_length gets the record's payload length.
int32_t read_record(int32_t unit, std::span<const InBytes> items,
                    int64_t* record_length = nullptr);
inline int32_t read_record(int32_t unit, std::initializer_list<InBytes> items,
                           int64_t* record_length = nullptr) {
  return read_record(unit, std::span<const InBytes>(items.begin(), items.size()),
                     record_length);
}
// Reads the leading items of the next record, then the items that `more`
// names once those are in place (it is called with the payload length and
// may name none), and skips the rest.  The further items are checked
// against the record as the leading ones are.  For records whose leading
// items say how much follows (a count, then that many values):
//
//   int32_t n; InBytes values;
//   auto more = [&](int64_t) { values = bytes_into(v.first(std::min(n, room)));
//                              return std::span<const InBytes>(&values, 1); };
//   read_record_then(u, {bytes_into(n)}, more);
using MoreItems = std::span<const InBytes> (*)(void* context, int64_t length);
int32_t read_record_then(int32_t unit, std::span<const InBytes> head, MoreItems more,
                         void* context, int64_t* record_length = nullptr);
template <class F>
int32_t read_record_then(int32_t unit, std::initializer_list<InBytes> head, F& more,
                         int64_t* record_length = nullptr) {
  return read_record_then(
      unit, std::span<const InBytes>(head.begin(), head.size()),
      [](void* c, int64_t length) -> std::span<const InBytes> {
        return (*static_cast<F*>(c))(length);
      },
      &more, record_length);
}
// Several records straight into the callers' memory, in few system reads,
// for readers that know what follows: records[i] names where the payload of
// the i-th next record goes, item by item, and that payload must be
// exactly those bytes.  The records are checked once they are in: *intact
// gets how many leading records have both length fields equal to their
// items' bytes (records the file does not hold whole are not read), and
// the position is after those.  The items of the records after them may
// have received bytes; a record that is not intact is left to read_record,
// which tells why.  -1 at the end of the file; not for devices (*intact 0).
int32_t read_records_into(int32_t unit, std::span<const std::span<const InBytes>> records,
                          std::size_t& intact);
// Records read by several threads at once, for readers that foresee many
// records: share_file() hands out the unit's file for reading at offsets,
// from the unit's present position (pending output is written first, a
// read buffer set aside).  SharedFile::read touches no unit and no
// context, so helper threads may call it together; the reader then moves
// the unit on with seek_record().  Sequential units on regular files only
// (kWrongAccess otherwise, and after a read met the end of the file).
class SharedFile {
 public:
  SharedFile() = default;
  // fail_at: the byte from which reads fail (the test seam above), or -1.
  SharedFile(int fd, int64_t size, int64_t fail_at = -1)
      : fd_(fd), size_(size), fail_at_(fail_at) {}
  // As read_records_into, from the record that starts at offset: intact
  // gets the leading records the file holds whole with both length fields
  // equal to their items' bytes, end the offset after them.
  int32_t read(int64_t offset, std::span<const std::span<const InBytes>> records,
               std::size_t& intact, int64_t& end) const;

 private:
  int fd_ = -1;
  int64_t size_ = 0;
  int64_t fail_at_ = -1;
};
int32_t share_file(int32_t unit, SharedFile& file, int64_t& position);
// The next record read on a sequential unit is the one at offset.
int32_t seek_record(int32_t unit, int64_t offset);
// Steps over the next record: its payload is never read.
int32_t skip_record(int32_t unit);
// Steps over every record from the present position to the end of the
// file, hopping from length field to length field (one small read per
// record, no payload read, each frame checked as a read checks it);
// records counts them.  The next write appends.
int32_t skip_to_end(int32_t unit, int64_t& records);
// The payload length of the next record, checked as a read checks it,
// without moving; a safe size for a buffer that is to receive the record.
int32_t peek_record_length(int32_t unit, int64_t& length);

// Bytes from the present position to the end of the file (sequential or
// stream units; what is buffered for writing counts).  A reader checks a
// count read off a file against it before allocating for it.
int32_t bytes_left(int32_t unit, int64_t& bytes);

// ---- Positioning (sequential and stream) -------------------------------
// Back over one record (one line for formatted units).  After a read met
// the end of the file, a backspace only undoes that: the next read meets
// it again and the next write appends.
int32_t backspace(int32_t unit);
int32_t rewind(int32_t unit);
// The end-of-file record: the file is cut at the present position and
// the next read meets its end.
int32_t end_file(int32_t unit);

// ---- Direct access -----------------------------------------------------
// Record numbers count from 1.  A write shorter than the record length is
// padded; a read may take a leading part of the record.
int32_t write_direct(int32_t unit, int64_t record, OutBytes bytes);
int32_t read_direct(int32_t unit, int64_t record, InBytes bytes);

// ---- Stream access -----------------------------------------------------
int32_t write_bytes(int32_t unit, OutBytes bytes);
// Fewer bytes than asked for: -1 with *got set to those read.
int32_t read_bytes(int32_t unit, InBytes bytes, std::size_t* got = nullptr);
// Copies n bytes from one stream unit to another (two different units)
// through the reading unit's buffer; -1 when the file ends first.  *copied
// gets the bytes moved, *write_failed whether a failure was the writer's.
int32_t copy_bytes(int32_t from, int32_t to, int64_t n, int64_t* copied = nullptr,
                   bool* write_failed = nullptr);

}  // namespace morvick::io

#endif
