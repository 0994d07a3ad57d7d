#include "runenv/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <stdio.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "runenv/context.h"
#include "runenv/file_identity.h"
#include "runenv/made_files.h"
#include "runenv/name_standing.h"
#include "runenv/process_exit.h"
#include "runenv/terminal.h"
#include "runenv/units.h"

namespace morvick::io {

static_assert(std::endian::native == std::endian::little,
              "record length fields are stored as the machine's own little-endian integers");

namespace {

constexpr int32_t kFirstFileUnit = 51;
constexpr int32_t kLastFileUnit = 290;
constexpr std::size_t kMinBuffer = 16;
constexpr std::size_t kMaxBuffer = std::size_t{1} << 26;
// A writing unit's first buffer; it doubles up to the unit's size.
constexpr std::size_t kFirstWriteBuffer = std::size_t{1} << 16;
constexpr int64_t kMaxRecord = std::numeric_limits<int32_t>::max();

int32_t os_error() { return errno > 0 ? static_cast<int32_t>(errno) : kShortWrite; }

// A unit's buffer: the size the open asks for, but for a file opened only to
// read no more than the file holds, rounded up to whole pages.  A run opens
// dozens of small files (the auxiliary files, the data files, the Command
// file); each then takes a page or two instead of a megabyte, which under
// the sanitizers also spares mapping and poisoning the megabyte at each open.
std::size_t buffer_size(const OpenRequest& how, int64_t size, bool device) {
  std::size_t bytes = how.buffer_bytes;
  if (how.action == Action::read && !device) {
    constexpr uint64_t kPage = 4096;
    const uint64_t pages = static_cast<uint64_t>(size) / kPage + 1;  // more than the file
    bytes = static_cast<std::size_t>(std::min<uint64_t>(bytes, pages * kPage));
  }
  return std::clamp(bytes, kMinBuffer, kMaxBuffer);
}

// The byte from which reads or writes of the file fail (the test seams in
// the header); -1 when they do not.
template <class Seam>
int64_t seam_byte(const Seam& f, const std::string& full_name) {
  if (f.at_byte < 0 || (!f.file.empty() && f.file != full_name)) return -1;
  return f.at_byte;
}

int64_t failing_byte(const std::string& full_name) { return seam_byte(read_failure(), full_name); }
int64_t failing_write_byte(const std::string& full_name) {
  return seam_byte(write_failure(), full_name);
}

// A read from off that delivered got bytes, on a file whose reads fail from
// byte fail_at on: EIO when it reached that byte.
int32_t failed_by_seam(int64_t fail_at, int64_t off, int64_t got) {
  if (fail_at < 0 || off + got <= fail_at) return 0;
  return EIO;
}

// ---- Records read straight into the callers' memory ----------------------
// The records (item lists) that a file of size bytes holds whole from
// offset p, as pieces for one vectored read: each record's two length
// fields go to marks.  Returns how many records; total gets their bytes.
std::size_t plan_records(std::span<const std::span<const InBytes>> records, int64_t p,
                         int64_t size, std::vector<int32_t>& marks, std::vector<iovec>& iov,
                         int64_t& total) {
  std::size_t n = 0;
  std::size_t pieces = 0;
  total = 0;
  for (const std::span<const InBytes> rec : records) {
    int64_t bytes = 0;
    for (const InBytes& b : rec) bytes += static_cast<int64_t>(b.size());
    if (bytes > kMaxRecord || total + bytes + 8 > size - p) break;
    total += bytes + 8;
    pieces += rec.size() + 2;
    ++n;
  }
  marks.resize(2 * n);
  iov.clear();
  iov.reserve(pieces);
  for (std::size_t i = 0; i < n; ++i) {
    iov.push_back({&marks[2 * i], 4});
    for (const InBytes& b : records[i]) {
      if (!b.empty()) iov.push_back({b.data(), b.size()});
    }
    iov.push_back({&marks[2 * i + 1], 4});
  }
  return n;
}

// Bytes of iov from piece first on.
int64_t remaining_bytes(const std::vector<iovec>& iov, std::size_t first) {
  int64_t n = 0;
  for (std::size_t i = first; i < iov.size(); ++i) n += static_cast<int64_t>(iov[i].iov_len);
  return n;
}

// Steps over n bytes of the pieces from piece first on, after a vectored
// read or write moved them; a piece done in part is shortened.
void step_over(std::vector<iovec>& iov, std::size_t& first, std::size_t n) {
  while (first < iov.size() && n >= iov[first].iov_len) n -= iov[first++].iov_len;
  if (n > 0) {
    iov[first].iov_base = static_cast<std::byte*>(iov[first].iov_base) + n;
    iov[first].iov_len -= n;
  }
}

// Reads the pieces of iov from piece first on, back to back from off, in
// system reads of at most IOV_MAX pieces; got gets the bytes read (fewer
// at the end of the file).  Pieces read in part are shortened in iov.
int32_t preadv_pieces(int fd, std::vector<iovec>& iov, std::size_t first, int64_t off,
                      int64_t& got, int64_t fail_at) {
  got = 0;
  while (first < iov.size()) {
    const int count = static_cast<int>(std::min<std::size_t>(iov.size() - first, IOV_MAX));
    const ssize_t r = ::preadv(fd, iov.data() + first, count, off + got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return os_error();
    }
    if (r == 0) break;
    got += r;
    if (const int32_t e = failed_by_seam(fail_at, off, got)) return e;
    step_over(iov, first, static_cast<std::size_t>(r));
  }
  return 0;
}

// Of n records planned from offset end, with arrived bytes read: how many
// leading ones arrived whole with both length fields equal to their items'
// bytes; end moves past them.
std::size_t intact_records(std::span<const std::span<const InBytes>> records,
                           const std::vector<int32_t>& marks, std::size_t n, int64_t arrived,
                           int64_t& end) {
  const int64_t limit = end + arrived;
  std::size_t intact = 0;
  for (std::size_t i = 0; i < n; ++i) {
    int64_t bytes = 0;
    for (const InBytes& b : records[i]) bytes += static_cast<int64_t>(b.size());
    if (end + bytes + 8 > limit || marks[2 * i] != bytes || marks[2 * i + 1] != bytes) break;
    end += bytes + 8;
    ++intact;
  }
  return intact;
}

class FileUnit {
 public:
  // named: what the name was when the file was opened (the file itself, or
  // the link through which it was opened).
  FileUnit(int fd, std::string full_name, const FileIdentity& named, const OpenRequest& how,
           int64_t size, bool device)
      : fd_(fd),
        full_name_(std::move(full_name)),
        named_(named),
        how_(how),
        device_(device),
        cap_(buffer_size(how, size, device)),
        size_(size) {}
  FileUnit(const FileUnit&) = delete;
  FileUnit& operator=(const FileUnit&) = delete;
  ~FileUnit() { (void)finish(); }

  const std::string& full_name() const { return full_name_; }
  void renamed(std::string full) { full_name_ = std::move(full); }
  bool device() const { return device_; }
  // Whether the unit's name is still what it was when the file was opened
  // (or names nothing, or cannot be asked): false once another file or a
  // link has taken the name.  A file opened through a link is still named
  // while that link is there.
  bool still_named() const {
    FileIdentity now;
    if (fd_ < 0 || !identity_of_link(full_name_, now)) return true;
    return now.same_as(named_);
  }

  // Whether its name holds this very file now: what stands at full_name(),
  // a link not followed, is the file open here (one device and inode).
  // False once the file is removed or moved away, or another file, a link
  // or a folder stands at the name.
  bool holds_its_name() const {
    FileIdentity open;
    FileIdentity at_name;
    return fd_ >= 0 && identity_of_open(fd_, open) && identity_of_link(full_name_, at_name) &&
           at_name.same_as(open);
  }

  // The bytes written to the file so far, what is pending written first.
  int32_t written_size(int64_t& size) {
    if (int32_t r = flush()) return r;
    struct stat sb {};
    if (::fstat(fd_, &sb) != 0) return os_error();
    size = static_cast<int64_t>(sb.st_size);
    return 0;
  }

  // Hands each line of the file from byte from to its end (what is pending
  // written first) to each, without its line end (nor a CR before it), read
  // at offsets through the open file: never through its name, and the
  // unit's position stays.  A line longer than kLongestLineReadBack is cut
  // there.
  int32_t read_back_lines(int64_t from, LineSink each, void* context) {
    if (int32_t r = flush()) return r;
    std::string line;
    std::array<char, 1 << 16> bytes{};
    const auto hand_on = [&] {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      each(context, line);
      line.clear();
    };
    for (int64_t at = from;;) {
      const ssize_t n = ::pread(fd_, bytes.data(), bytes.size(), at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return os_error();
      if (n == 0) break;
      at += n;
      for (const char c : std::string_view(bytes.data(), static_cast<std::size_t>(n))) {
        if (c == '\n') {
          hand_on();
        } else if (line.size() < kLongestLineReadBack) {
          line += c;
        }
      }
    }
    if (!line.empty()) hand_on();
    return 0;
  }

  // Writes what is pending and closes the descriptor.
  int32_t finish() {
    if (fd_ < 0) return 0;
    int32_t r = to_idle();
    if (::close(fd_) != 0 && r == 0) r = os_error();
    fd_ = -1;
    return r;
  }

  int32_t flush() { return to_idle(); }

  int32_t write_through() {
    write_through_ = true;
    return mode_ == Mode::writing ? to_idle() : 0;
  }
  int32_t failed_write() const { return write_failed_; }
  bool failed_write_told() const { return failure_told_; }
  void note_failed_write_told() { failure_told_ = true; }

  // ---- lines ----
  int32_t write_line(std::string_view text) {
    if (int32_t r = check(Form::formatted, Access::sequential, true)) return r;
    if (int32_t r = begin_write(true)) return r;
    static constexpr std::byte kLf{'\n'};
    int32_t r = put(reinterpret_cast<const std::byte*>(text.data()), text.size());
    if (r == 0) r = put(&kLf, 1);
    return end_write(r);
  }

  int32_t read_line(std::span<char> out, std::size_t* length, LineRest rest = nullptr,
                    void* context = nullptr) {
    if (int32_t r = begin_sequential_read(Form::formatted)) return r;
    std::size_t stored = 0;
    auto store = [&](const std::byte* s, std::size_t n) {
      const std::size_t k = std::min(n, out.size() - stored);
      if (k > 0) std::memcpy(out.data() + stored, s, k);
      stored += k;
      if (n > k && rest != nullptr &&
          !rest(context, std::string_view(reinterpret_cast<const char*>(s) + k, n - k)))
        rest = nullptr;
    };
    static constexpr std::byte kCr{'\r'};
    bool any = false;
    bool pending_cr = false;  // a CR at the end of the buffer: kept only if no LF follows
    for (;;) {
      if (pos_ == len_) {
        std::size_t avail = 0;
        if (int32_t r = fill(1, avail)) return r;
        if (avail == 0) {
          if (!any) {
            at_eof_ = true;
            return kEndOfFile;
          }
          if (pending_cr) store(&kCr, 1);
          break;
        }
      }
      any = true;
      const std::byte* s = buf_.get() + pos_;
      const std::size_t n = len_ - pos_;
      const void* nl = std::memchr(s, '\n', n);
      const std::size_t seg = nl != nullptr ? static_cast<std::size_t>(
                                                  static_cast<const std::byte*>(nl) - s)
                                            : n;
      if (pending_cr) {
        pending_cr = false;
        if (!(nl != nullptr && seg == 0)) store(&kCr, 1);
      }
      std::size_t keep = seg;
      if (keep > 0 && s[keep - 1] == kCr) {
        --keep;
        if (nl == nullptr) pending_cr = true;
      }
      store(s, keep);
      pos_ += nl != nullptr ? seg + 1 : seg;
      if (nl != nullptr) break;
    }
    if (stored < out.size()) std::memset(out.data() + stored, ' ', out.size() - stored);
    if (length != nullptr) *length = stored;
    return 0;
  }

  // At the very start of the file only: past a UTF-8 byte-order mark.
  void pass_byte_order_mark() {
    if (begin_sequential_read(Form::formatted) != 0 || position() != 0) return;
    std::size_t avail = 0;
    if (fill(3, avail) != 0) return;
    static constexpr std::byte kMark[3] = {std::byte{0xEF}, std::byte{0xBB}, std::byte{0xBF}};
    if (avail >= 3 && std::memcmp(buf_.get() + pos_, kMark, 3) == 0) pos_ += 3;
  }

  // One line, of which at most out.size() characters are kept and the rest
  // is read past, but no further than limit characters of the line in all
  // (limit at least out.size()): a line that goes on past them is left
  // there, unended.  The end of a line that holds exactly limit characters
  // is taken with it.
  int32_t read_line_bounded(std::span<char> out, int64_t limit, LineRead& got) {
    got = LineRead{};
    if (int32_t r = begin_sequential_read(Form::formatted)) return r;
    bool any = false;
    for (;;) {
      std::size_t avail = len_ - pos_;
      if (avail < 2) {
        // Two bytes in view: a CR counts as a line end only before an LF.
        if (int32_t r = fill(2, avail)) return r;
      }
      if (avail == 0) {
        if (!any) {
          at_eof_ = true;
          return kEndOfFile;
        }
        break;
      }
      any = true;
      const char* s = reinterpret_cast<const char*>(buf_.get() + pos_);
      const void* nl = std::memchr(s, '\n', avail);
      const std::size_t seg =
          nl != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nl) - s) : avail;
      // The line's characters in view: a CR before the LF is no character;
      // a CR last in view waits for the next look unless the file ends there.
      std::size_t content = seg;
      if (seg > 0 && s[seg - 1] == '\r' && (nl != nullptr || seg >= 2)) --content;
      const bool ends = nl != nullptr;
      const int64_t room = limit - got.length;
      const std::size_t taken =
          static_cast<int64_t>(content) > room ? static_cast<std::size_t>(room) : content;
      const std::size_t kept = std::min(taken, out.size() - got.stored);
      if (kept > 0) std::memcpy(out.data() + got.stored, s, kept);
      got.stored += kept;
      got.length += static_cast<int64_t>(taken);
      if (taken < content) {
        pos_ += taken;
        got.ended = false;
        break;
      }
      if (ends) {
        pos_ += seg + 1;
        break;
      }
      pos_ += content;
    }
    if (got.stored < out.size()) std::memset(out.data() + got.stored, ' ', out.size() - got.stored);
    return 0;
  }

  // ---- records ----
  int32_t write_record(std::span<const OutBytes> items) {
    if (int32_t r = check(Form::unformatted, Access::sequential, true)) return r;
    int64_t total = 0;
    for (const OutBytes& b : items) total += static_cast<int64_t>(b.size());
    if (total > kMaxRecord) return kRecordTooLong;
    if (int32_t r = begin_write(true)) return r;
    const int32_t n = static_cast<int32_t>(total);
    int32_t r = put(reinterpret_cast<const std::byte*>(&n), 4);
    for (const OutBytes& b : items) {
      if (r != 0) break;
      r = put(b.data(), b.size());
    }
    if (r == 0) r = put(reinterpret_cast<const std::byte*>(&n), 4);
    return end_write(r);
  }

  // Several records in a row.  When together they hold at least half the
  // buffer (as one large item does in put()), what is buffered and the
  // records go out in gathered system writes straight from the callers'
  // memory; otherwise record by record.  (Copying half a buffer or more
  // would cost the copy and, in a buffer still growing, its doublings.)
  int32_t write_records(std::span<const std::span<const OutBytes>> records) {
    if (int32_t r = check(Form::unformatted, Access::sequential, true)) return r;
    std::size_t total = 0;
    for (const std::span<const OutBytes> rec : records) {
      int64_t n = 0;
      for (const OutBytes& b : rec) n += static_cast<int64_t>(b.size());
      if (n > kMaxRecord) return kRecordTooLong;
      total += static_cast<std::size_t>(n) + 8;
    }
    if (device_ || total < cap_ / 2) {
      for (const std::span<const OutBytes> rec : records) {
        if (int32_t r = write_record(rec)) return r;
      }
      return 0;
    }
    if (int32_t r = begin_write(true)) return r;
    // Small pieces (the lengths, record heads) are gathered into one block
    // so that neighbours go out as one piece; large ones stay where they are.
    constexpr std::size_t kSmall = 256;
    std::size_t small_bytes = 0;
    std::size_t pieces = 1;
    for (const std::span<const OutBytes> rec : records) {
      small_bytes += 8;
      pieces += 2;
      for (const OutBytes& b : rec) {
        if (b.size() < kSmall) small_bytes += b.size();
        ++pieces;
      }
    }
    std::vector<std::byte> small;
    small.reserve(small_bytes);  // never grows: the pieces' addresses hold
    std::vector<iovec> iov;
    iov.reserve(pieces);
    auto add = [&](const std::byte* p, std::size_t n) {
      if (n == 0) return;
      if (n >= kSmall) {
        iov.push_back({const_cast<std::byte*>(p), n});
        return;
      }
      std::byte* at = small.data() + small.size();
      small.insert(small.end(), p, p + n);
      if (!iov.empty() && static_cast<std::byte*>(iov.back().iov_base) + iov.back().iov_len == at) {
        iov.back().iov_len += n;
      } else {
        iov.push_back({at, n});
      }
    };
    if (len_ > 0) iov.push_back({buf_.get(), len_});
    for (const std::span<const OutBytes> rec : records) {
      int64_t n = 0;
      for (const OutBytes& b : rec) n += static_cast<int64_t>(b.size());
      const auto length = static_cast<int32_t>(n);
      add(reinterpret_cast<const std::byte*>(&length), 4);
      for (const OutBytes& b : rec) add(b.data(), b.size());
      add(reinterpret_cast<const std::byte*>(&length), 4);
    }
    const int32_t r = pwritev_all(iov, base_);
    base_ += static_cast<int64_t>(len_ + total);
    len_ = 0;
    return end_write(r);
  }

  void expect_bytes(int64_t bytes) {
    if (device_ || fd_ < 0 || bytes <= 0 || mode_ == Mode::reading) return;
    const int64_t at = position();
    if (at < size_) return;  // the next write cuts the file there first
    (void)::fallocate(fd_, FALLOC_FL_KEEP_SIZE, at, bytes);
  }

  int32_t read_record(std::span<const InBytes> items, int64_t* record_length,
                      MoreItems more = nullptr, void* context = nullptr) {
    if (int32_t r = begin_sequential_read(Form::unformatted)) return r;
    int64_t p = 0;
    if (int32_t r = next_record_at(p)) return r;
    int64_t length = 0;
    if (int32_t r = check_record(p, length)) return r;
    if (record_length != nullptr) *record_length = length;
    int64_t need = 0;
    for (const InBytes& b : items) need += static_cast<int64_t>(b.size());
    if (need > length) {
      set_position(p + 8 + length);
      return kRecordTooShort;
    }
    set_position(p + 4);
    for (const InBytes& b : items) {
      if (int32_t r = take(b.data(), b.size())) return r == kEndOfFile ? kBadLengthField : r;
    }
    if (more != nullptr) {
      const std::span<const InBytes> further = more(context, length);
      for (const InBytes& b : further) need += static_cast<int64_t>(b.size());
      if (need > length) {
        set_position(p + 8 + length);
        return kRecordTooShort;
      }
      for (const InBytes& b : further) {
        if (int32_t r = take(b.data(), b.size())) return r == kEndOfFile ? kBadLengthField : r;
      }
    }
    set_position(p + 8 + length);
    return 0;
  }

  int32_t read_records_into(std::span<const std::span<const InBytes>> records,
                            std::size_t& intact) {
    intact = 0;
    if (int32_t r = check(Form::unformatted, Access::sequential, false)) return r;
    if (at_eof_) return kEndOfFile;
    if (device_) return 0;
    if (int32_t r = begin_read()) return r;
    int64_t p = 0;
    if (int32_t r = next_record_at(p)) return r;
    int64_t total = 0;
    const std::size_t n = plan_records(records, p, size_, marks_, iov_, total);
    if (n == 0) return 0;
    // What the buffer holds from the position is copied; the rest comes
    // from the file straight into place.
    std::size_t first = 0;
    if (mode_ == Mode::reading) {
      auto held = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(len_ - pos_), total));
      const std::byte* from = buf_.get() + pos_;
      while (held > 0) {
        iovec& v = iov_[first];
        const std::size_t k = std::min(held, v.iov_len);
        std::memcpy(v.iov_base, from, k);
        from += k;
        held -= k;
        v.iov_base = static_cast<std::byte*>(v.iov_base) + k;
        v.iov_len -= k;
        if (v.iov_len == 0) ++first;
      }
    }
    int64_t got = 0;
    const int64_t from = p + static_cast<int64_t>(total) - remaining_bytes(iov_, first);
    if (int32_t r = preadv_pieces(fd_, iov_, first, from, got, failing_byte(full_name_)))
      return r;
    int64_t end = p;
    intact = intact_records(records, marks_, n, from - p + got, end);
    set_position(end);
    return 0;
  }

  // The unit's file for reading at offsets (regular files): the buffer is
  // written out or set aside, and the position given.
  int32_t share(SharedFile& file, int64_t& p) {
    if (int32_t r = check(Form::unformatted, Access::sequential, false)) return r;
    if (device_ || at_eof_) return kWrongAccess;
    if (int32_t r = to_idle()) return r;
    p = position();
    file = SharedFile(fd_, size_, failing_byte(full_name_));
    return 0;
  }

  // Moves a sequential unit to offset (a record's start, within the file).
  int32_t seek_record(int64_t offset) {
    if (int32_t r = check(Form::unformatted, Access::sequential, false)) return r;
    if (device_ || offset < 0 || offset > size_) return kWrongAccess;
    if (int32_t r = to_idle()) return r;
    set_position(offset);
    at_eof_ = false;
    return 0;
  }

  int32_t skip_to_end(int64_t& records) {
    records = 0;
    if (int32_t r = check(Form::unformatted, Access::sequential, false)) return r;
    if (device_) return kWrongAccess;
    if (int32_t r = to_idle()) return r;
    int64_t p = at_eof_ ? size_ : position();
    int32_t lead = 0;
    if (p < size_) {
      if (size_ - p < 8) return kBadLengthField;
      if (int32_t r = read4_at(p, lead)) return r;
    }
    while (p < size_) {
      if (lead < 0 || lead > size_ - p - 8) return kBadLengthField;
      // The trailing field of this record and the leading one of the next
      // lie side by side: one read.
      const int64_t trail_at = p + 4 + lead;
      const bool more = size_ - (trail_at + 4) > 0;
      if (more && size_ - (trail_at + 4) < 8) return kBadLengthField;
      std::array<int32_t, 2> fields{};
      std::size_t got = 0;
      const std::size_t want = more ? 8 : 4;
      if (int32_t r = pread_all(reinterpret_cast<std::byte*>(fields.data()), want, trail_at, got))
        return r;
      if (got != want) return kBadLengthField;
      if (fields[0] != lead) return kLengthMismatch;
      p = trail_at + 4;
      ++records;
      lead = fields[1];
    }
    set_position(p);
    at_eof_ = false;
    return 0;
  }

  int32_t peek_record_length(int64_t& length) {
    if (int32_t r = begin_sequential_read(Form::unformatted)) return r;
    const int64_t p = position();
    if (p >= size_) return kEndOfFile;
    return check_record(p, length);
  }

  int32_t bytes_left(int64_t& bytes) const {
    if (how_.access == Access::direct) return kWrongAccess;
    bytes = std::max<int64_t>(0, size_ - position());
    return 0;
  }

  // ---- positioning ----
  int32_t backspace() {
    if (how_.access != Access::sequential) return kWrongAccess;
    if (at_eof_) {
      at_eof_ = false;
      return 0;
    }
    if (mode_ == Mode::writing) {
      if (int32_t r = to_idle()) return r;
    }
    const int64_t p = position();
    if (p == 0) return 0;
    return how_.form == Form::unformatted ? backspace_record(p) : backspace_line(p);
  }

  // A file whose writing failed fails its rewind as well: what would be
  // read back, or closed after it, is not what was written.
  int32_t rewind() {
    if (how_.access == Access::direct) return kWrongAccess;
    if (mode_ == Mode::writing) {
      if (int32_t r = to_idle()) return r;
    }
    at_eof_ = false;
    set_position(0);
    return write_failed_;
  }

  int32_t end_file() {
    if (how_.access != Access::sequential) return kWrongAccess;
    if (!writable()) return kNotWritable;
    if (int32_t r = to_idle()) return r;
    const int64_t p = position();
    if (!device_ && p < size_) {
      if (::ftruncate(fd_, p) != 0) return os_error();
    }
    size_ = p;
    at_eof_ = true;
    return 0;
  }

  // ---- direct ----
  int32_t write_direct(int64_t record, OutBytes bytes) {
    int64_t off = 0;
    if (int32_t r = direct_request(record, bytes.size(), true, off)) return r;
    const int64_t recl = how_.record_length;
    const std::byte pad = how_.form == Form::formatted ? std::byte{' '} : std::byte{0};
    const std::size_t npad = static_cast<std::size_t>(recl) - bytes.size();
    if (mode_ == Mode::reading) (void)to_idle();
    if (mode_ == Mode::writing && off >= base_ && off + recl <= base_ + static_cast<int64_t>(len_)) {
      std::byte* dst = buf_.get() + (off - base_);
      if (!bytes.empty()) std::memcpy(dst, bytes.data(), bytes.size());
      std::memset(dst + bytes.size(), static_cast<int>(pad), npad);
      return end_write(0);
    }
    if (mode_ == Mode::writing && off != base_ + static_cast<int64_t>(len_)) {
      if (int32_t r = to_idle()) return r;
    }
    if (mode_ != Mode::writing) {
      len_ = 0;
      buffer(1);
      mode_ = Mode::writing;
      base_ = off;
    }
    int32_t r = put(bytes.data(), bytes.size());
    if (r == 0) r = put_fill(pad, npad);
    return end_write(r);
  }

  int32_t read_direct(int64_t record, InBytes bytes) {
    int64_t off = 0;
    if (int32_t r = direct_request(record, bytes.size(), false, off)) return r;
    if (off + how_.record_length > size_) return kNoSuchRecord;
    if (int32_t r = begin_read()) return r;
    set_position(off);
    // A record outside the buffer leaves the unit idle: reading again
    // from there keeps what the next fill brings for the records after it.
    if (int32_t r = begin_read()) return r;
    return take(bytes.data(), bytes.size()) == 0 ? 0 : kNoSuchRecord;
  }

  // ---- stream ----
  int32_t write_bytes(OutBytes bytes) {
    if (int32_t r = check(how_.form, Access::stream, true)) return r;
    if (int32_t r = begin_write(false)) return r;
    return end_write(put(bytes.data(), bytes.size()));
  }

  int32_t read_bytes(InBytes bytes, std::size_t* got) {
    if (int32_t r = check(how_.form, Access::stream, false)) return r;
    if (int32_t r = begin_read()) return r;
    std::size_t n = 0;
    const int32_t r = take(bytes.data(), bytes.size(), &n);
    if (got != nullptr) *got = n;
    return r;
  }

  // Moves n bytes from this stream unit to another through this unit's
  // buffer: no copy of the data but the one into the buffer.
  int32_t copy_to(FileUnit& to, int64_t n, int64_t& copied, bool& write_failed) {
    copied = 0;
    write_failed = false;
    if (int32_t r = check(how_.form, Access::stream, false)) return r;
    if (int32_t r = to.check(to.how_.form, Access::stream, true)) {
      write_failed = true;
      return r;
    }
    if (int32_t r = begin_read()) return r;
    if (int32_t r = to.begin_write(false)) {
      write_failed = true;
      return r;
    }
    int32_t r = 0;
    while (copied < n) {
      std::size_t avail = len_ - pos_;
      if (avail == 0) {
        r = fill(cap_, avail);
        if (r != 0) break;
        if (avail == 0) {
          r = kEndOfFile;
          break;
        }
      }
      const std::size_t k = static_cast<std::size_t>(std::min<int64_t>(
          static_cast<int64_t>(avail), n - copied));
      r = to.put(buf_.get() + pos_, k);
      if (r != 0) {
        write_failed = true;
        break;
      }
      pos_ += k;
      copied += static_cast<int64_t>(k);
    }
    const int32_t w = to.end_write(0);
    if (r == 0 && w != 0) write_failed = true;
    return r != 0 ? r : w;
  }

 private:
  enum class Mode { idle, reading, writing };

  bool writable() const { return how_.action == Action::read_write; }

  int32_t check(Form form, Access access, bool writing) const {
    if (how_.access != access) return kWrongAccess;
    if (how_.form != form) return kWrongForm;
    if (writing && !writable()) return kNotWritable;
    return 0;
  }

  // Checks a direct-access transfer of size bytes; off gets the record's
  // place in the file.
  int32_t direct_request(int64_t record, std::size_t size, bool writing, int64_t& off) const {
    if (int32_t r = check(how_.form, Access::direct, writing)) return r;
    const int64_t recl = how_.record_length;
    if (record < 1 || record - 1 > (std::numeric_limits<int64_t>::max() - recl) / recl)
      return kBadRecordNumber;
    if (static_cast<int64_t>(size) > recl) return writing ? kRecordTooLong : kRecordTooShort;
    off = (record - 1) * recl;
    return 0;
  }

  // The logical position in the file.
  int64_t position() const {
    switch (mode_) {
      case Mode::reading: return base_ + static_cast<int64_t>(pos_);
      case Mode::writing: return base_ + static_cast<int64_t>(len_);
      case Mode::idle: break;
    }
    return base_;
  }

  // Makes the buffer hold at least `bytes` (at most cap_), keeping the
  // len_ bytes it holds.  Reading takes the whole buffer at once; writing
  // starts with a small one that doubles as the bytes pending need it, so
  // a short file never costs a full-size block.  Flushes still happen at
  // cap_: the writes to the file are the same either way.
  void buffer(std::size_t bytes) {
    if (held_ >= bytes) return;
    std::size_t grown = held_ == 0 ? std::min(cap_, kFirstWriteBuffer) : held_;
    while (grown < bytes) grown = std::min(cap_, 2 * grown);
    auto fresh = std::make_unique_for_overwrite<std::byte[]>(grown);
    if (len_ > 0) std::memcpy(fresh.get(), buf_.get(), len_);
    buf_ = std::move(fresh);
    held_ = grown;
  }

  // Writes the pending bytes; the buffer is then empty and idle.  A write
  // of this file that failed before, even one whose caller did not look,
  // fails every later flush and the close: the bytes it held are lost, and
  // a file written in part must never close as if it were whole.
  int32_t to_idle() {
    int32_t r = 0;
    if (mode_ == Mode::writing && len_ > 0) r = pwrite_all(buf_.get(), len_, base_);
    base_ = position();
    pos_ = len_ = 0;
    mode_ = Mode::idle;
    return r != 0 ? r : write_failed_;
  }

  // Keeps the first failed write's status for the flushes and the close.
  int32_t noted(int32_t r) {
    if (r != 0 && write_failed_ == 0) write_failed_ = r;
    return r;
  }

  // Moves to newpos; a read buffer that holds newpos is kept.
  void set_position(int64_t newpos) {
    if (mode_ == Mode::reading && newpos >= base_ && newpos <= base_ + static_cast<int64_t>(len_)) {
      pos_ = static_cast<std::size_t>(newpos - base_);
      return;
    }
    if (mode_ == Mode::writing) (void)to_idle();  // callers have flushed already
    mode_ = Mode::idle;
    base_ = newpos;
    pos_ = len_ = 0;
  }

  // The pieces back to back from off, in system writes of at most IOV_MAX
  // pieces (regular files only).
  int32_t pwritev_all(std::vector<iovec>& iov, int64_t off) {
    if (const int64_t stop = failing_write_byte(full_name_); stop >= 0) {
      // The test seam: a vectored write that reaches the byte fails whole.
      if (off + remaining_bytes(iov, 0) > stop) return noted(write_failure().error);
    }
    std::size_t first = 0;
    while (first < iov.size()) {
      const int count = static_cast<int>(std::min<std::size_t>(iov.size() - first, IOV_MAX));
      const ssize_t w = ::pwritev(fd_, iov.data() + first, count, off);
      if (w < 0) {
        if (errno == EINTR) continue;
        return noted(os_error());
      }
      if (w == 0) return noted(kShortWrite);
      off += w;
      step_over(iov, first, static_cast<std::size_t>(w));
    }
    return 0;
  }

  int32_t pwrite_all(const std::byte* p, std::size_t n, int64_t off) {
    // The test seam: the bytes before the failing one are written, then
    // the write fails.
    int32_t seam = 0;
    if (const int64_t stop = device_ ? -1 : failing_write_byte(full_name_);
        stop >= 0 && off + static_cast<int64_t>(n) > stop) {
      n = off < stop ? static_cast<std::size_t>(stop - off) : 0;
      seam = write_failure().error;
    }
    while (n > 0) {
      const ssize_t w = device_ ? ::write(fd_, p, n) : ::pwrite(fd_, p, n, off);
      if (w < 0) {
        if (errno == EINTR) continue;
        return noted(os_error());
      }
      if (w == 0) return noted(kShortWrite);
      p += w;
      n -= static_cast<std::size_t>(w);
      off += w;
    }
    return noted(seam);
  }

  int32_t pread_all(std::byte* p, std::size_t n, int64_t off, std::size_t& got) {
    got = 0;
    while (got < n) {
      const ssize_t r = device_ ? ::read(fd_, p + got, n - got)
                                : ::pread(fd_, p + got, n - got, off + static_cast<int64_t>(got));
      if (r < 0) {
        if (errno == EINTR) continue;
        return os_error();
      }
      if (r == 0) break;
      got += static_cast<std::size_t>(r);
      if (const int32_t e = failed_by_seam(failing_byte(full_name_), off,
                                           static_cast<int64_t>(got)))
        return e;
    }
    return 0;
  }

  int32_t begin_write(bool sequential) {
    if (mode_ == Mode::reading) (void)to_idle();
    if (mode_ == Mode::idle) {
      len_ = 0;
      buffer(1);
      mode_ = Mode::writing;
    }
    at_eof_ = false;
    // A sequential write makes the record written the last one of the file.
    if (sequential && !device_ && position() < size_) {
      if (int32_t r = to_idle()) return r;
      if (::ftruncate(fd_, base_) != 0) return os_error();
      size_ = base_;
      mode_ = Mode::writing;
    }
    return 0;
  }

  int32_t end_write(int32_t r) {
    size_ = std::max(size_, position());
    if (r == 0 && (device_ || write_through_)) r = to_idle();
    return r;
  }

  int32_t put(const std::byte* p, std::size_t n) {
    if (len_ + n <= cap_) {
      buffer(len_ + n);
      if (n > 0) std::memcpy(buf_.get() + len_, p, n);
      len_ += n;
      return 0;
    }
    if (int32_t r = pwrite_all(buf_.get(), len_, base_)) {
      base_ += static_cast<int64_t>(len_);
      len_ = 0;
      return r;
    }
    base_ += static_cast<int64_t>(len_);
    len_ = 0;
    if (n >= cap_ / 2) {
      const int32_t r = pwrite_all(p, n, base_);
      base_ += static_cast<int64_t>(n);
      return r;
    }
    buffer(n);
    std::memcpy(buf_.get(), p, n);
    len_ = n;
    return 0;
  }

  int32_t put_fill(std::byte value, std::size_t n) {
    if (n == 0) return 0;  // a whole record: nothing to pad
    static constexpr std::size_t kChunk = 4096;
    std::array<std::byte, kChunk> chunk;
    chunk.fill(value);
    while (n > 0) {
      const std::size_t k = std::min(n, kChunk);
      if (int32_t r = put(chunk.data(), k)) return r;
      n -= k;
    }
    return 0;
  }

  // The start of every sequential read: the file's form and access
  // checked, the end of the file kept, the buffer turned to reading.
  int32_t begin_sequential_read(Form form) {
    if (int32_t r = check(form, Access::sequential, false)) return r;
    if (at_eof_) return kEndOfFile;
    return begin_read();
  }

  // p becomes the position of the next record; at the end of the file the
  // end is kept and the answer is kEndOfFile.
  int32_t next_record_at(int64_t& p) {
    p = position();
    if (p >= size_) {
      at_eof_ = true;
      return kEndOfFile;
    }
    return 0;
  }

  int32_t begin_read() {
    if (mode_ == Mode::writing) {
      if (int32_t r = to_idle()) return r;
    }
    if (mode_ == Mode::idle) {
      pos_ = len_ = 0;
      buffer(cap_);
      mode_ = Mode::reading;
    }
    return 0;
  }

  // Makes at least `want` bytes (at most the buffer) available from pos_;
  // avail gets what is available (less only at the end of the file).
  int32_t fill(std::size_t want, std::size_t& avail) {
    avail = len_ - pos_;
    if (avail >= want) return 0;
    if (pos_ > 0) {
      std::memmove(buf_.get(), buf_.get() + pos_, avail);
      base_ += static_cast<int64_t>(pos_);
      pos_ = 0;
      len_ = avail;
    }
    std::size_t got = 0;
    const int32_t r = pread_all(buf_.get() + len_, cap_ - len_,
                                base_ + static_cast<int64_t>(len_), got);
    len_ += got;
    avail = len_;
    return r;
  }

  // Copies n bytes from the present position; -1 when the file ends first.
  int32_t take(std::byte* dst, std::size_t n, std::size_t* got = nullptr) {
    std::size_t done = 0;
    int32_t r = 0;
    while (done < n) {
      std::size_t avail = len_ - pos_;
      if (avail == 0) {
        if (n - done >= cap_ / 2) {
          // Large items go straight from the file to their place.
          std::size_t k = 0;
          r = pread_all(dst + done, n - done, base_ + static_cast<int64_t>(pos_), k);
          done += k;
          base_ += static_cast<int64_t>(pos_ + k);
          pos_ = len_ = 0;
          if (r == 0 && done < n) r = kEndOfFile;
          break;
        }
        r = fill(std::min(n - done, cap_), avail);
        if (r != 0) break;
        if (avail == 0) {
          r = kEndOfFile;
          break;
        }
      }
      const std::size_t k = std::min(avail, n - done);
      std::memcpy(dst + done, buf_.get() + pos_, k);
      pos_ += k;
      done += k;
    }
    if (got != nullptr) *got = done;
    return r;
  }

  // The 4-byte integer at off, from the buffer when it holds it.
  int32_t read4_at(int64_t off, int32_t& v) {
    if (mode_ == Mode::reading && off >= base_ && off + 4 <= base_ + static_cast<int64_t>(len_)) {
      std::memcpy(&v, buf_.get() + (off - base_), 4);
      return 0;
    }
    std::size_t got = 0;
    if (int32_t r = pread_all(reinterpret_cast<std::byte*>(&v), 4, off, got)) return r;
    return got == 4 ? 0 : kBadLengthField;
  }

  // Checks the record that starts at p: both length fields agree and the
  // record lies inside the file.
  int32_t check_record(int64_t p, int64_t& length) {
    if (size_ - p < 8) return kBadLengthField;
    std::size_t avail = 0;
    if (p == position()) {
      if (int32_t r = fill(8, avail)) return r;
    }
    int32_t lead = 0;
    if (int32_t r = read4_at(p, lead)) return r;
    if (lead < 0 || lead > size_ - p - 8) return kBadLengthField;
    int32_t trail = 0;
    if (int32_t r = read4_at(p + 4 + lead, trail)) return r;
    if (trail != lead) return kLengthMismatch;
    length = lead;
    return 0;
  }

  int32_t backspace_record(int64_t p) {
    if (p < 8) return kBadLengthField;
    int32_t trail = 0;
    if (int32_t r = read4_at(p - 4, trail)) return r;
    if (trail < 0 || trail > p - 8) return kBadLengthField;
    int32_t lead = 0;
    if (int32_t r = read4_at(p - 8 - trail, lead)) return r;
    if (lead != trail) return kLengthMismatch;
    set_position(p - 8 - trail);
    return 0;
  }

  int32_t backspace_line(int64_t p) {
    // The byte before p ends the previous line; find the line end before it.
    int64_t q = p - 1;
    std::array<std::byte, 4096> tmp;
    while (q > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(q, tmp.size()));
      std::size_t got = 0;
      if (int32_t r = pread_all(tmp.data(), n, q - static_cast<int64_t>(n), got)) return r;
      if (got != n) return kBadLengthField;
      for (std::size_t i = n; i-- > 0;) {
        if (tmp[i] == std::byte{'\n'}) {
          set_position(q - static_cast<int64_t>(n) + static_cast<int64_t>(i) + 1);
          return 0;
        }
      }
      q -= static_cast<int64_t>(n);
    }
    set_position(0);
    return 0;
  }

  int fd_;
  std::string full_name_;
  FileIdentity named_;
  OpenRequest how_;
  bool device_;
  std::size_t cap_;  // buffer size
  std::size_t held_ = 0;  // bytes allocated in buf_ (writing grows it up to cap_)
  std::unique_ptr<std::byte[]> buf_;
  Mode mode_ = Mode::idle;
  int32_t write_failed_ = 0;  // the first failed write's status, 0 when none
  bool failure_told_ = false;  // a report has named the failed write
  bool write_through_ = false;  // every write goes out before the call returns
  int64_t base_ = 0;     // file offset of buf_[0] (idle: the position)
  std::size_t pos_ = 0;  // reading: next byte in buf_
  std::size_t len_ = 0;  // reading: bytes held; writing: bytes pending
  int64_t size_;         // file size, pending bytes included
  bool at_eof_ = false;  // a read met the end of the file (or an end-of-file record)
  std::vector<int32_t> marks_;  // read_records_into: the length fields
  std::vector<iovec> iov_;      // read_records_into: the pieces
};

struct OpenUnits {
  OpenUnits() { set_close_all_hook(&close_all); }
  std::array<std::unique_ptr<FileUnit>, kLastFileUnit + 1> units;
};

OpenUnits& open_units() { return ctx().part<OpenUnits>(); }

int32_t find(int32_t unit, FileUnit*& f) {
  if (unit < kFirstFileUnit || unit > kLastFileUnit) return kUnitOutOfRange;
  f = open_units().units[static_cast<std::size_t>(unit)].get();
  return f != nullptr ? 0 : kNotConnected;
}

// op(the unit's file), or why the unit has none: `terminal` for unit 0,
// the answer of find for any other.
template <class Op>
int32_t on_unit(int32_t unit, int32_t terminal, Op&& op) {
  FileUnit* f = nullptr;
  if (int32_t r = find(unit, f)) return unit == 0 ? terminal : r;
  return op(*f);
}

// Renames from onto to only where nothing stands at to: a file, link or
// folder there, even one that appeared a moment ago, is left alone (false,
// errno EEXIST).  A file system without the no-replace rename links the
// file at its new name (which refuses a name taken as well) and removes the
// old one.
bool rename_where_nothing_is(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  if (::unlink(from.c_str()) == 0) return true;
  const int error = errno;
  (void)::unlink(to.c_str());
  errno = error;
  return false;
}

}  // namespace

ReadFailure& read_failure() { return ctx().part<ReadFailure>(); }
WriteFailure& write_failure() { return ctx().part<WriteFailure>(); }

int32_t open(int32_t unit, std::string_view path, const OpenRequest& how) {
  if (unit == 0) return kAlreadyConnected;
  FileUnit* f = nullptr;
  const int32_t found = find(unit, f);
  if (found == kUnitOutOfRange) return found;
  if (found == 0) return kAlreadyConnected;
  if (bad_file_name(path)) return kBadFileName;
  if (how.access == Access::direct && how.record_length <= 0) return kBadOpenRequest;
  if (how.action == Action::read && how.status != OpenStatus::old_file) return kBadOpenRequest;
  int flags = O_CLOEXEC | (how.action == Action::read ? O_RDONLY : O_RDWR);
  if (how.status == OpenStatus::new_file) flags |= O_CREAT | O_EXCL;
  if (how.status == OpenStatus::replace_file) flags |= O_CREAT | O_TRUNC;
  if (how.no_follow) flags |= O_NOFOLLOW;
  const std::string name(path);
  const std::string full = absolute_name(name);
  // A file whose full name is longer than the system takes could be made
  // or changed under a short name but never found, removed or renamed again
  // by its full one: it is not opened for writing.  A file only read is
  // never looked for by its full name again.
  if (how.action != Action::read && full.size() >= PATH_MAX) return ENAMETOOLONG;
  MadeFiles& made = made_files();
  const bool makes = how.status != OpenStatus::old_file;
  // The name's key, where the register is to be asked or told.
  FileNameKey key;
  if (makes || !made.files.empty()) key = file_name_key(name);
  bool other_folder = false;
  const MadeFiles::Made* was_made =
      made.files.empty() ? nullptr : made.find(key, full, other_folder);
  // The name of a made file: another file found there since, or anything
  // in a folder put in the place of the one it was made in, is neither
  // opened nor emptied (runenv/name_standing.h).  A file made where none is
  // (new_file), which touches nothing found, is the name's made file from
  // then on.
  if (was_made != nullptr && how.status != OpenStatus::new_file) {
    const Making way = how.status == OpenStatus::replace_file ? Making::empty_in_place
                                                              : Making::open_existing;
    if (decide(standing_at_made(name, *was_made, full, other_folder).at, way).reason ==
        Refusal::not_the_file_made)
      return kNotTheFileMade;
  }
  struct stat sb {};
  // Non-blocking, so that a FIFO nobody writes to cannot block the open.
  const int fd = ::open(name.c_str(), flags | O_NONBLOCK, how.owner_only ? 0600 : 0666);
  if (fd < 0) return os_error();
  if (::fstat(fd, &sb) != 0 || S_ISDIR(sb.st_mode)) {
    const int32_t r = S_ISDIR(sb.st_mode) ? EISDIR : os_error();
    ::close(fd);
    return r;
  }
  if (how.status == OpenStatus::old_file && was_made != nullptr &&
      !identity_of(sb, fd).same_as(was_made->file)) {
    ::close(fd);
    return kNotTheFileMade;
  }
  const bool device = !S_ISREG(sb.st_mode);
  // A binary file is read by its length and by positions: a pipe or a
  // device would read as empty or without end.  Text may come as a stream.
  if (device && how.form == Form::unformatted) {
    ::close(fd);
    return kNotRegularFile;
  }
  const int fd_flags = ::fcntl(fd, F_GETFL);
  if (fd_flags < 0 || ::fcntl(fd, F_SETFL, fd_flags & ~O_NONBLOCK) != 0) {
    const int32_t r = os_error();
    ::close(fd);
    return r;
  }
  if (makes) made.note(key, full, identity_of(sb, fd));
  // What the name is now: the file, or the link it was opened through.
  FileIdentity named;
  if (!identity_of_link(name, named)) named = identity_of(sb);
  open_units().units[static_cast<std::size_t>(unit)] = std::make_unique<FileUnit>(
      fd, full, named, how, device ? 0 : static_cast<int64_t>(sb.st_size), device);
  return 0;
}

int32_t close(int32_t unit, Disposition disposition) {
  if (unit == 0) return 0;
  FileUnit* f = nullptr;
  if (int32_t r = find(unit, f)) return r;
  // Only the unit's own file is removed: never a device or pipe the unit
  // was opened on, nor a file put in its place since it was opened.
  const bool remove = disposition == Disposition::remove && !f->device() && f->still_named();
  int32_t r = f->finish();
  if (remove) {
    if (::unlink(f->full_name().c_str()) == 0)
      made_files().forget(f->full_name());
    else if (r == 0)
      r = os_error();
  }
  open_units().units[static_cast<std::size_t>(unit)].reset();
  return r;
}

void close_all() {
  for (int32_t u = kFirstFileUnit; u <= kLastFileUnit; ++u) {
    if (!open_units().units[static_cast<std::size_t>(u)]) continue;
    // A unit the unit table marks as a temporary copy (a converted copy of
    // a file, a scratch file) holds nothing the run leaves behind.
    const UnitTable::Entry& e =
        unit_table().entries[static_cast<std::size_t>(u - UnitTable::kFirst)];
    const bool temporary = e.in_use != 0 && e.temp_copy == 'y';
    (void)close(u, temporary ? Disposition::remove : Disposition::keep);
  }
}

int32_t flush(int32_t unit) {
  if (unit == 0) {
    terminal().flush();
    return 0;
  }
  FileUnit* f = nullptr;
  if (int32_t r = find(unit, f)) return r;
  return f->flush();
}

int32_t set_write_through(int32_t unit) {
  FileUnit* f = nullptr;
  if (int32_t r = find(unit, f)) return r;
  return f->write_through();
}

int32_t failed_write(int32_t unit, bool* told) {
  FileUnit* f = nullptr;
  const bool known = find(unit, f) == 0;
  if (told != nullptr) *told = known && f->failed_write_told();
  return known ? f->failed_write() : 0;
}

void note_failed_write_told(int32_t unit) {
  FileUnit* f = nullptr;
  if (find(unit, f) == 0) f->note_failed_write_told();
}

bool connected(int32_t unit) {
  if (unit == 0) return true;
  FileUnit* f = nullptr;
  return find(unit, f) == 0;
}

bool full_name(int32_t unit, std::string& name) {
  FileUnit* f = nullptr;
  if (find(unit, f) != 0) return false;
  name = f->full_name();
  return true;
}

bool holds_its_name(int32_t unit) {
  FileUnit* f = nullptr;
  return find(unit, f) == 0 && f->holds_its_name();
}

int32_t written_size(int32_t unit, int64_t& size) {
  FileUnit* f = nullptr;
  if (int32_t r = find(unit, f)) return r;
  return f->written_size(size);
}

int32_t read_back_lines(int32_t unit, int64_t from, LineSink each, void* context) {
  FileUnit* f = nullptr;
  if (int32_t r = find(unit, f)) return r;
  return f->read_back_lines(from, each, context);
}

int32_t rename_connected(int32_t unit, std::string_view new_name) {
  FileUnit* f = nullptr;
  if (int32_t r = find(unit, f)) return r;
  if (bad_file_name(new_name)) return kBadFileName;
  // Only the run's own file is moved: where its name no longer holds it,
  // what stands there is another's and is left as it is.
  if (!f->holds_its_name()) return kNotTheFileMade;
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::absolute(std::string(new_name), ec);
  if (ec) return ec.value();
  if (!rename_where_nothing_is(f->full_name(), target.string())) return os_error();
  // A file the run made keeps being its own under the new name.
  std::string full = absolute_name(target.string());
  made_files().moved(f->full_name(), full);
  f->renamed(std::move(full));
  return 0;
}

void rename_file(std::string_view from, std::string_view to, std::error_code& ec) {
  std::filesystem::rename(std::string(from), std::string(to), ec);
  if (!ec) made_files().moved(from, to);
}

bool remove_file(std::string_view path, std::error_code& ec) {
  // An empty folder removed takes the names of the files made in it along.
  const std::string name(path);
  FileIdentity folder;
  const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const bool is_folder = fd >= 0 && identity_of_open(fd, folder);
  if (fd >= 0) ::close(fd);
  const bool removed = std::filesystem::remove(name, ec);
  if (removed && is_folder) {
    made_files().forget_folder(folder);
  } else if (removed) {
    made_files().forget(path);
  }
  return removed;
}

bool remove_unless_folder(std::string_view path, std::error_code& ec) {
  ec.clear();
  const OnDisk there = on_disk(path);
  if (there.something) return there.at != AtName::folder && remove_file(path, ec);
  if (there.at == AtName::unknown)
    ec = there.error == kBadFileName ? std::make_error_code(std::errc::invalid_argument)
                                     : std::error_code(there.error, std::generic_category());
  return false;
}

int32_t exists(std::string_view path, bool& found) {
  found = false;
  if (path.empty()) return 0;
  const OnDisk there = on_disk(path);
  if (there.at == AtName::unknown) return there.error;
  found = there.leads_to_file() || there.leads_to_folder();
  return 0;
}

int32_t write_line(int32_t unit, std::string_view text) {
  if (unit == 0) return terminal().write_line(text) ? 0 : kTerminalFailed;
  FileUnit* f = nullptr;
  if (int32_t r = find(unit, f)) return r;
  return f->write_line(text);
}

int32_t read_line(int32_t unit, std::span<char> out, std::size_t* length) {
  return read_line(unit, out, length, nullptr, nullptr);
}

int32_t read_line(int32_t unit, std::span<char> out, std::size_t* length, LineRest rest,
                  void* context) {
  if (unit == 0) {
    std::string line;
    const int r = terminal().read_line(line);
    if (r != 0) return r;
    const std::size_t n = std::min(line.size(), out.size());
    std::memcpy(out.data(), line.data(), n);
    std::memset(out.data() + n, ' ', out.size() - n);
    if (length != nullptr) *length = n;
    if (line.size() > n && rest != nullptr)
      (void)rest(context, std::string_view(line).substr(n));
    return 0;
  }
  FileUnit* f = nullptr;
  if (int32_t r = find(unit, f)) return r;
  return f->read_line(out, length, rest, context);
}

void pass_byte_order_mark(int32_t unit) {
  FileUnit* f = nullptr;
  if (unit != 0 && find(unit, f) == 0) f->pass_byte_order_mark();
}

int32_t read_line_within(int32_t unit, std::span<char> out, std::size_t* length, bool& cut) {
  cut = false;
  LineRead got;
  const int32_t r = on_unit(unit, kWrongForm, [&](FileUnit& f) {
    return f.read_line_bounded(out, static_cast<int64_t>(out.size()), got);
  });
  if (r == 0) {
    cut = !got.ended;
    if (length != nullptr) *length = got.stored;
  }
  return r;
}

int32_t read_line_bounded(int32_t unit, std::span<char> out, int64_t limit, LineRead& got) {
  got = LineRead{};
  limit = std::max(limit, static_cast<int64_t>(out.size()));
  if (unit == 0) {
    std::string line;
    bool ended = true;
    const int r = terminal().read_line_within(line, static_cast<std::size_t>(limit), ended);
    if (r != 0) return r;
    got.stored = std::min(line.size(), out.size());
    got.length = static_cast<int64_t>(line.size());
    got.ended = ended;
    std::memcpy(out.data(), line.data(), got.stored);
    std::memset(out.data() + got.stored, ' ', out.size() - got.stored);
    return 0;
  }
  FileUnit* f = nullptr;
  if (int32_t r = find(unit, f)) return r;
  return f->read_line_bounded(out, limit, got);
}

int32_t write_records(int32_t unit, std::span<const std::span<const OutBytes>> records) {
  return on_unit(unit, kWrongForm, [&](FileUnit& f) { return f.write_records(records); });
}

void expect_bytes(int32_t unit, int64_t bytes) {
  FileUnit* f = nullptr;
  if (find(unit, f) == 0) f->expect_bytes(bytes);
}

int32_t write_record(int32_t unit, std::span<const OutBytes> items) {
  return on_unit(unit, kWrongForm, [&](FileUnit& f) { return f.write_record(items); });
}

int32_t read_record(int32_t unit, std::span<const InBytes> items, int64_t* record_length) {
  return on_unit(unit, kWrongForm,
                 [&](FileUnit& f) { return f.read_record(items, record_length); });
}

int32_t read_record_then(int32_t unit, std::span<const InBytes> head, MoreItems more,
                         void* context, int64_t* record_length) {
  return on_unit(unit, kWrongForm,
                 [&](FileUnit& f) { return f.read_record(head, record_length, more, context); });
}

int32_t read_records_into(int32_t unit, std::span<const std::span<const InBytes>> records,
                          std::size_t& intact) {
  intact = 0;
  return on_unit(unit, kWrongForm,
                 [&](FileUnit& f) { return f.read_records_into(records, intact); });
}

int32_t skip_record(int32_t unit) { return read_record(unit, std::span<const InBytes>{}); }

int32_t SharedFile::read(int64_t offset, std::span<const std::span<const InBytes>> records,
                         std::size_t& intact, int64_t& end) const {
  intact = 0;
  end = offset;
  if (fd_ < 0 || offset < 0) return kNotConnected;
  std::vector<int32_t> marks;
  std::vector<iovec> iov;
  int64_t total = 0;
  const std::size_t n = plan_records(records, offset, size_, marks, iov, total);
  if (n == 0) return 0;
  int64_t got = 0;
  if (int32_t r = preadv_pieces(fd_, iov, 0, offset, got, fail_at_)) return r;
  intact = intact_records(records, marks, n, got, end);
  return 0;
}

int32_t share_file(int32_t unit, SharedFile& file, int64_t& position) {
  return on_unit(unit, kWrongAccess, [&](FileUnit& f) { return f.share(file, position); });
}

int32_t seek_record(int32_t unit, int64_t offset) {
  return on_unit(unit, kWrongAccess, [&](FileUnit& f) { return f.seek_record(offset); });
}

int32_t skip_to_end(int32_t unit, int64_t& records) {
  records = 0;
  return on_unit(unit, kWrongAccess, [&](FileUnit& f) { return f.skip_to_end(records); });
}

int32_t peek_record_length(int32_t unit, int64_t& length) {
  return on_unit(unit, kWrongForm, [&](FileUnit& f) { return f.peek_record_length(length); });
}

int32_t bytes_left(int32_t unit, int64_t& bytes) {
  bytes = 0;
  return on_unit(unit, kWrongAccess, [&](FileUnit& f) { return f.bytes_left(bytes); });
}

int32_t backspace(int32_t unit) {
  return on_unit(unit, kWrongAccess, [&](FileUnit& f) { return f.backspace(); });
}

int32_t rewind(int32_t unit) {
  if (unit == 0) return 0;
  FileUnit* f = nullptr;
  if (int32_t r = find(unit, f)) return r;
  return f->rewind();
}

int32_t end_file(int32_t unit) {
  return on_unit(unit, kWrongAccess, [&](FileUnit& f) { return f.end_file(); });
}

int32_t write_direct(int32_t unit, int64_t record, OutBytes bytes) {
  return on_unit(unit, kWrongAccess, [&](FileUnit& f) { return f.write_direct(record, bytes); });
}

int32_t read_direct(int32_t unit, int64_t record, InBytes bytes) {
  return on_unit(unit, kWrongAccess, [&](FileUnit& f) { return f.read_direct(record, bytes); });
}

int32_t write_bytes(int32_t unit, OutBytes bytes) {
  return on_unit(unit, kWrongAccess, [&](FileUnit& f) { return f.write_bytes(bytes); });
}

int32_t copy_bytes(int32_t from, int32_t to, int64_t n, int64_t* copied, bool* write_failed) {
  int64_t done = 0;
  bool writing = false;
  FileUnit* f = nullptr;
  FileUnit* t = nullptr;
  int32_t r = find(from, f);
  if (r == 0) r = find(to, t);
  if (r == 0 && f == t) r = kBadOpenRequest;
  if (r == 0) r = f->copy_to(*t, n, done, writing);
  if (copied != nullptr) *copied = done;
  if (write_failed != nullptr) *write_failed = writing;
  return r;
}

int32_t read_bytes(int32_t unit, InBytes bytes, std::size_t* got) {
  return on_unit(unit, kWrongAccess, [&](FileUnit& f) { return f.read_bytes(bytes, got); });
}

}  // namespace morvick::io
