// The other binary record layout: the test made when a binary file is
// opened, and its conversion into a temporary copy in this build's layout.
#include "datafiles/record_layout.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/open_failures.h"
#include "runenv/os_services.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"

namespace morvick {

namespace {

constexpr unsigned char kFileMark = 253;
// A record is copied in pieces of at most this many bytes.
constexpr std::size_t kPiece = std::size_t{1} << 20;
constexpr int32_t kConversionTries = 30;
constexpr int32_t kNameTries = 9999;

enum class RecordLayout { fixed_marker, variable_marker };

std::string_view word_of(RecordLayout l) {
  return l == RecordLayout::fixed_marker ? "fixed-marker" : "variable-marker";
}

// The layout a build writes as its own; false for the other group.
bool own_layout(RecordLayout& own, Status& st) {
  std::string code(6, ' ');
  QXCCMP(code, st);
  if (st.failed()) return false;
  switch (compiler_code_group(code)) {
    case BuildGroup::fixed_marker:
      own = RecordLayout::fixed_marker;
      return true;
    case BuildGroup::variable_marker:
      own = RecordLayout::variable_marker;
      return true;
    case BuildGroup::other: break;
  }
  return false;
}

RecordLayout other_of(RecordLayout l) {
  return l == RecordLayout::fixed_marker ? RecordLayout::variable_marker
                                         : RecordLayout::fixed_marker;
}

// The query code that asks whether a file is in the layout l.
std::string_view query_of(RecordLayout l) {
  return l == RecordLayout::fixed_marker ? "fmq" : "vmq";
}
std::string_view copy_code_of(RecordLayout l) {
  return l == RecordLayout::fixed_marker ? "fmk" : "vmk";
}

// What reading one variable-marker marker met.
enum class Marker { ok, end, cut, failed };

// Reads a leading marker: length N and extra E.
Marker read_leading(int32_t unit, int64_t& length, int32_t& extra, int32_t& iostat) {
  unsigned char b[4];
  std::size_t got = 0;
  iostat = io::read_bytes(unit, io::InBytes(reinterpret_cast<std::byte*>(b), 1), &got);
  if (iostat == io::kEndOfFile && got == 0) return Marker::end;
  if (iostat != 0) return Marker::failed;
  extra = b[0] & 3;
  if (extra > 0) {
    iostat = io::read_bytes(
        unit, io::InBytes(reinterpret_cast<std::byte*>(b + 1), static_cast<std::size_t>(extra)),
        &got);
    if (iostat == io::kEndOfFile) return Marker::cut;
    if (iostat != 0) return Marker::failed;
  }
  uint32_t value = b[0] & ~3u;
  for (int32_t i = 1; i <= extra; ++i) value |= static_cast<uint32_t>(b[i]) << (8 * i);
  length = value >> 2;
  return Marker::ok;
}

// Writes bytes to a stream unit; a failure is reported as a write error.
bool put_bytes(int32_t unit, const void* data, std::size_t n, std::string_view routine,
               Status& st) {
  const int32_t r =
      io::write_bytes(unit, io::OutBytes(static_cast<const std::byte*>(data), n));
  if (r == 0) return true;
  QXWERR(unit, r, st);
  PERET(routine);
  return false;
}

}  // namespace

int32_t variable_marker_extra(int64_t value) {
  if (value <= 63) return 0;
  if (value <= 16383) return 1;
  if (value <= 4194303) return 2;
  return 3;
}

int32_t variable_marker_bytes(int64_t value, unsigned char* bytes) {
  const int32_t extra = variable_marker_extra(value);
  const uint64_t v = static_cast<uint64_t>(value) * 4 + static_cast<uint64_t>(extra);
  for (int32_t i = 0; i <= extra; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * i));
  return extra + 1;
}

// ---- The opener's questions -------------------------------------------

void QXCVBF(std::string_view name, bool& converted, std::string& convnm, Status& st) {
  converted = false;
  if (convnm.size() < name.size()) return fail_internal("E-CONVNM not long enough", "QXCVBF", st);
  fassign(convnm, name);
  RecordLayout own;
  const bool grouped = own_layout(own, st);
  if (trace_failed(st, "QXCVBF")) return;
  if (!grouped) return;
  bool convert = false, report = false;
  QXCLF(convert, report, st);
  if (trace_failed(st, "QXCVBF")) return;
  if (!convert) return;
  QXVMKCVB(name, report, converted, convnm, st);
  if (trace_failed(st, "QXCVBF")) return;
}

void QXVMKTBF(std::string_view name, int32_t& code, Status& st) {
  bool test = false;
  QXTLF(test, st);
  if (trace_failed(st, "QXVMKTBF")) return;
  if (!test) return;
  RecordLayout own;
  const bool grouped = own_layout(own, st);
  if (trace_failed(st, "QXVMKTBF")) return;
  if (!grouped) return fail_internal("E-Unexpected CMPILE", "QXVMKTBF", st);
  bool done = false, answer = false;
  QXTCLF(query_of(other_of(own)), name, "   ", "", true, done, answer, st);
  if (trace_failed(st, "QXVMKTBF")) return;
  if (done && answer)
    code = own == RecordLayout::variable_marker ? OSEQ::kFixedMarkerFile
                                                : OSEQ::kVariableMarkerFile;
}

void QXVMKCVB(std::string_view name, bool report, bool& converted, std::string& convnm,
              Status& st) {
  constexpr std::string_view kName = "QXVMKCVB";
  converted = false;
  if (convnm.size() < name.size()) return fail_internal("E-CONVNM not long enough", kName, st);
  fassign(convnm, name);
  RecordLayout own;
  const bool grouped = own_layout(own, st);
  if (trace_failed(st, kName)) return;
  if (!grouped) return fail_internal("E-Unexpected CMPILE", kName, st);
  const RecordLayout other = other_of(own);
  bool done = false, answer = false;
  QXTCLF(query_of(other), name, "   ", "", true, done, answer, st);
  if (trace_failed(st, kName)) return;
  if (!(done && answer)) return;

  std::string temporary(std::max<std::size_t>(convnm.size(), 512), ' ');
  for (int32_t attempt = 1; attempt <= kConversionTries; ++attempt) {
    QXVMKTMN(".tmg", temporary, st);
    if (trace_failed(st, kName)) return;
    QXTCLF(copy_code_of(other), name, copy_code_of(own), temporary, true, done, answer, st);
    if (st.failed() || !(done && answer)) {
      // A failed copy is removed before the next try.
      std::error_code ec;
      io::remove_file(sig(temporary), ec);
      if (trace_failed(st, kName)) return;
      continue;
    }
    if (static_cast<std::size_t>(KRSLL(temporary)) > convnm.size()) {
      std::error_code ec;
      io::remove_file(sig(temporary), ec);
      return fail_internal("E-CONVNM not long enough", kName, st);
    }
    converted = true;
    fassign(convnm, sig(temporary));
    if (report) {
      std::string first = "[Converted ";
      first += word_of(other);
      first += R"( file \b"%t")";
      std::string second = " to ";
      second += word_of(own);
      second += R"( file \b"%t".])";
      QXTO2(first, second, sig(name), sig(temporary), 0, 0, st);
      if (trace_failed(st, kName)) return;
    }
    return;
  }
  QXTO1(R"(ThisTry=%i)", "", kConversionTries, st);
  if (trace_failed(st, kName)) return;
  fail_internal("E-Could not do file conversion", kName, st);
}

// ---- Reading, checking and copying ------------------------------------

namespace {

constexpr std::string_view kQxtclf = "QXTCLF";

// What QXTCLF is asked: the layout read, whether it only asks about the
// file, and the layout written when a new file is made.
struct LayoutRequest {
  RecordLayout read = RecordLayout::fixed_marker;
  bool query = false;
  bool writing = false;
  RecordLayout write = RecordLayout::fixed_marker;
  bool quiet = false;
};

// QXTCLF over one file: reads it record by record in the layout asked
// about, copying each record in the other layout when a new file is made.
// Each step returns false once the run is over (the answer known, a fault
// found or the status failed); finish() then reports, closes and gives the
// units back.
class LayoutCheck {
 public:
  LayoutCheck(const LayoutRequest& ask, bool& done, bool& answer, Status& st)
      : ask_(ask), done_(done), answer_(answer), st_(st) {}

  void run(std::string_view oldname, std::string_view newname) {
    if (!take_units()) return;
    if (open_old(oldname) && (!ask_.writing || open_new(newname)) && first_byte()) {
      while (record()) {
      }
    }
    finish();
  }

 private:
  bool take_units() {
    std::string description = "QXTCLF";
    QXUNI2("new", in_unit_, description, st_);
    if (trace_failed(st_, kQxtclf)) return false;
    QXUNI2("new", out_unit_, description, st_);
    if (!st_.failed()) return true;
    Status mine;
    QXUNIT("end", in_unit_, mine);
    PERET(kQxtclf);
    return false;
  }

  // The report, the closes and the units given back.
  void finish() {
    if (!st_.failed()) done_ = true;
    if (done_ && !answer_ && !ask_.quiet && !reason_.empty()) {
      QXTO1(R"(\n %t.\n)", reason_, 0, st_);
    }
    if (in_open_) (void)io::close(in_unit_, io::Disposition::keep);
    if (out_open_) (void)io::close(out_unit_, io::Disposition::keep);
    Status mine;
    QXUNIT("end", in_unit_, mine);
    QXUNIT("end", out_unit_, mine);
    if (st_.failed()) PERET(kQxtclf);
  }

  // A read that failed: the end of the file within a record, or an error.
  bool read_failed(int32_t iostat) {
    if (iostat == io::kEndOfFile)
      QXEOFE(in_unit_, st_);
    else
      QXRERR(in_unit_, iostat, st_);
    return false;
  }
  // The file is not in the layout read.
  bool not_layout() {
    reason_ = "This is not a ";
    reason_ += word_of(ask_.read);
    reason_ += " file";
    return false;
  }
  // The answer is known: the file is in the layout read.
  bool in_layout() {
    answer_ = true;
    return false;
  }

  bool open_old(std::string_view oldname) {
    const std::string old_path(sig(oldname));
    // Buffers no larger than the file needs: small files are the rule when
    // files are merely tested.
    file_size_ = static_cast<int64_t>(std::filesystem::file_size(old_path, size_error_));
    buffer_ = static_cast<std::size_t>(
        std::clamp<int64_t>(size_error_ ? 0 : file_size_ + 8, 16, io::kBufferBytes));
    io::OpenRequest in_how;
    in_how.status = io::OpenStatus::old_file;
    in_how.access = io::Access::stream;
    in_how.form = io::Form::unformatted;
    in_how.action = io::Action::read;
    in_how.buffer_bytes = buffer_;
    if (io::open(in_unit_, old_path, in_how) != 0) {
      if (!ask_.quiet) QXTO1(R"(Unable to open old file \b%t)", sig(oldname), 0, st_);
      return false;
    }
    in_open_ = true;
    return true;
  }

  bool open_new(std::string_view newname) {
    // What stands at the name is emptied in place (io::Making::
    // empty_in_place, runenv/name_standing.h), and the open refuses the
    // rest: a link (never followed, so never its target), a folder, a pipe
    // or device, and a file found in the place of one the run made or in a
    // folder put in the place of the one it was made in.
    io::OpenRequest out_how;
    out_how.status = io::OpenStatus::replace_file;
    out_how.access = io::Access::stream;
    out_how.form = io::Form::unformatted;
    out_how.no_follow = true;
    out_how.owner_only = true;
    out_how.buffer_bytes = buffer_;
    if (io::open(out_unit_, std::string(sig(newname)), out_how) != 0) {
      if (!ask_.quiet) QXTO1(R"(Unable to open new file \b%t)", sig(newname), 0, st_);
      return false;
    }
    out_open_ = true;
    return ask_.write != RecordLayout::variable_marker ||
           put_bytes(out_unit_, &kFileMark, 1, kQxtclf, st_);
  }

  // The first byte: the file mark of the variable-marker layout.
  bool first_byte() {
    unsigned char first = 0;
    const int32_t first_read =
        io::read_bytes(in_unit_, io::InBytes(reinterpret_cast<std::byte*>(&first), 1), &got_);
    if (first_read > 0) {
      QXRERR(in_unit_, first_read, st_);
      return false;
    }
    marked_ = got_ == 1 && first == kFileMark;
    if (ask_.read == RecordLayout::variable_marker) {
      if (!marked_) return not_layout();
      position_ = 1;
      return true;
    }
    if (const int32_t r = io::rewind(in_unit_)) {
      QXTO2I(R"(\n Error rewinding unit %i. IOSTAT=%i.)", R"(\x)", in_unit_, r, st_);
      if (!st_.failed()) st_.set("E-Rewind error");
      return false;
    }
    return true;
  }

  // One record: its markers checked, its bytes copied or passed over.
  bool record() {
    int64_t length = 0;
    int32_t extra = 0;
    const bool leading = ask_.read == RecordLayout::variable_marker
                             ? variable_leading(length, extra)
                             : fixed_leading(length);
    if (!leading) return false;
    if (ask_.query) {
      answer_ = length == 4;
      return answer_ ? false : not_layout();
    }
    if (!whole_record_there(length)) return false;
    int32_t written_extra = 0;
    if (ask_.writing && !write_leading(length, written_extra)) return false;
    if (!(ask_.writing ? copy_bytes(length) : pass_bytes(length))) return false;
    position_ += length;
    const bool trailing = ask_.read == RecordLayout::variable_marker
                              ? variable_trailing(length, extra)
                              : fixed_trailing(length);
    if (!trailing) return false;
    return !ask_.writing || write_trailing(length, written_extra);
  }

  bool variable_leading(int64_t& length, int32_t& extra) {
    int32_t iostat = 0;
    switch (read_leading(in_unit_, length, extra, iostat)) {
      case Marker::end: return in_layout();
      case Marker::failed: QXRERR(in_unit_, iostat, st_); return false;
      case Marker::cut: return not_layout();
      case Marker::ok: break;
    }
    position_ += extra + 1;
    return true;
  }

  bool fixed_leading(int64_t& length) {
    int32_t n = 0;
    const int32_t r =
        io::read_bytes(in_unit_, io::InBytes(reinterpret_cast<std::byte*>(&n), 4), &got_);
    if (r != 0 || got_ != 4) {
      // The end of the file; a length cut short ends a copy as damage.
      return got_ == 0 || ask_.query ? in_layout() : not_layout();
    }
    position_ += 4;
    if (n < 0) return not_layout();
    length = n;
    return true;
  }

  // The record's bytes must all be there before anything is copied.
  bool whole_record_there(int64_t length) {
    if (!size_error_ && length <= file_size_ - position_) return true;
    QXEOFE(in_unit_, st_);
    if (ask_.read == RecordLayout::fixed_marker && marked_ && !ask_.quiet) {
      Status mine;
      QXTO(R"(\n?? Is the file being read in fact a variable-marker file)", mine);
      QXTO(R"( rather than a fixed-marker file ??\n)", mine);
    }
    return false;
  }

  bool write_leading(int64_t length, int32_t& written_extra) {
    if (ask_.write == RecordLayout::variable_marker) {
      WR_LSE(out_unit_, "s", static_cast<int32_t>(length), written_extra, st_);
      return !st_.failed();
    }
    const int32_t n = static_cast<int32_t>(length);
    return put_bytes(out_unit_, &n, 4, kQxtclf, st_);
  }

  bool copy_bytes(int64_t length) {
    bool write_failed = false;
    const int32_t r = io::copy_bytes(in_unit_, out_unit_, length, nullptr, &write_failed);
    if (r != 0 && write_failed) {
      QXWERR(out_unit_, r, st_);
      return false;
    }
    return r == 0 || read_failed(r);
  }

  // Only checking: the bytes are read in pieces and dropped; the piece
  // buffer grows to the longest record met, at most kPiece.
  bool pass_bytes(int64_t length) {
    const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(length, kPiece));
    if (want > piece_size_) {
      piece_ = std::make_unique_for_overwrite<std::byte[]>(want);
      piece_size_ = want;
    }
    for (int64_t left = length; left > 0;) {
      const std::size_t k = static_cast<std::size_t>(std::min<int64_t>(left, kPiece));
      const int32_t r = io::read_bytes(in_unit_, io::InBytes(piece_.get(), k), &got_);
      if (r != 0) return read_failed(r);
      left -= static_cast<int64_t>(k);
    }
    return true;
  }

  bool variable_trailing(int64_t length, int32_t extra) {
    const int64_t t = length + extra + 1;
    const int32_t count = variable_marker_extra(t) + 1;
    unsigned char b[4] = {};
    const int32_t r = io::read_bytes(
        in_unit_, io::InBytes(reinterpret_cast<std::byte*>(b), static_cast<std::size_t>(count)),
        &got_);
    if (r != 0) return read_failed(r);
    position_ += count;
    uint32_t value = 0;
    for (int32_t i = 0; i < count; ++i) value = (value << 8) | b[i];
    const int32_t recorded_extra = (b[count - 1] & 3) + 1;
    if (recorded_extra != count || static_cast<int64_t>(value >> 2) - extra - 1 != length)
      return not_layout();
    return true;
  }

  bool fixed_trailing(int64_t length) {
    int32_t n = 0;
    const int32_t r =
        io::read_bytes(in_unit_, io::InBytes(reinterpret_cast<std::byte*>(&n), 4), &got_);
    if (r != 0) return read_failed(r);
    position_ += 4;
    return n == length || not_layout();
  }

  bool write_trailing(int64_t length, int32_t written_extra) {
    if (ask_.write == RecordLayout::variable_marker) {
      int32_t unused = 0;
      WR_LSE(out_unit_, "e", static_cast<int32_t>(length + 1 + written_extra), unused, st_);
      return !st_.failed();
    }
    const int32_t n = static_cast<int32_t>(length);
    return put_bytes(out_unit_, &n, 4, kQxtclf, st_);
  }

  const LayoutRequest ask_;
  bool& done_;
  bool& answer_;
  Status& st_;
  int32_t in_unit_ = 0, out_unit_ = 0;
  bool in_open_ = false, out_open_ = false;
  std::string reason_;  // why the file is not in the layout asked about
  std::error_code size_error_;
  int64_t file_size_ = 0;
  std::size_t buffer_ = 0;  // the bytes of each file's buffer
  bool marked_ = false;     // the first byte is the variable-marker file mark
  int64_t position_ = 0;    // bytes read so far
  std::unique_ptr<std::byte[]> piece_;
  std::size_t piece_size_ = 0;
  std::size_t got_ = 0;  // the bytes of the last read
};

}  // namespace

void QXTCLF(std::string_view rdfltp, std::string_view oldname, std::string_view wrfltp,
            std::string_view newname, bool quiet, bool& done, bool& answer, Status& st) {
  done = false;
  answer = false;
  const std::string_view rd = sig(rdfltp);
  const std::string_view wr = sig(wrfltp);
  if (rd != "vmq" && rd != "vmk" && rd != "fmq" && rd != "fmk")
    return fail_internal("E-Unexpected RDFLTP", kQxtclf, st);
  const bool writing = wr != " ";
  if (writing && wr != "vmk" && wr != "fmk")
    return fail_internal("E-Unexpected WRFLTP", kQxtclf, st);
  const LayoutRequest ask{
      .read = rd[0] == 'v' ? RecordLayout::variable_marker : RecordLayout::fixed_marker,
      .query = rd[2] == 'q',
      .writing = writing,
      .write = wr == "vmk" ? RecordLayout::variable_marker : RecordLayout::fixed_marker,
      .quiet = quiet,
  };
  LayoutCheck(ask, done, answer, st).run(oldname, newname);
}

void GET_RL(int32_t unit, int32_t& length, int32_t& extra, bool& eof, Status& st) {
  length = -1;
  extra = -1;
  eof = false;
  int64_t n = 0;
  int32_t e = 0, iostat = 0;
  switch (read_leading(unit, n, e, iostat)) {
    case Marker::end: eof = true; return;
    case Marker::cut: QXEOFE(unit, st); PERET("GET_RL"); return;
    case Marker::failed: QXRERR(unit, iostat, st); PERET("GET_RL"); return;
    case Marker::ok: break;
  }
  length = static_cast<int32_t>(n);
  extra = e;
}

void WR_LSE(int32_t unit, std::string_view action, int32_t value, int32_t& extra, Status& st) {
  const std::string_view a = sig(action);
  if (a != "s" && a != "e") return fail_internal("E-Unexpected ACTION", "WR_LSE", st);
  // 4 * value + E must fit the four bytes of the longest marker.
  if (value < 0 || value >= (int32_t{1} << 30))
    return fail_traced("E-Record too long for the variable-marker layout", "WR_LSE", st);
  unsigned char bytes[4];
  const int32_t count = variable_marker_bytes(value, bytes);
  extra = count - 1;
  if (a == "e") std::reverse(bytes, bytes + count);
  for (int32_t i = 0; i < count; ++i) {
    if (!put_bytes(unit, bytes + i, 1, "WR_LSE", st)) return;
  }
}

void QXVMKTMN(std::string_view suffix, std::string& tmpname, Status& st) {
  constexpr std::string_view kName = "QXVMKTMN";
  QXVMKTMN_State& state = qxvmktmn_state();
  if (!state.known) {
    std::string value(514, ' ');
    int32_t length = 0;
    QXGETENV("TEMP", value, length, st);
    if (trace_failed(st, kName)) return;
    state.temp_set = length > 0;
    state.folder = state.temp_set ? std::string(sig(value)) : std::string(".");
    state.known = true;
  }
  const int32_t day = qxruni(run_integer::start_day);
  if (day < 1 || day > 366) return fail_internal("E-Unexpected DAYNO", kName, st);
  for (int32_t attempt = 1; attempt <= kNameTries; ++attempt) {
    char stem[16];
    std::snprintf(stem, sizeof stem, "g%03d%04d", static_cast<int>(day), static_cast<int>(attempt));
    std::string name = state.folder.substr(0, 512);
    name += '/';
    name += stem;
    name += sig(suffix);
    if (name.size() > tmpname.size()) name.resize(tmpname.size());
    // Claiming the name by creating the file keeps anyone else from it.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) continue;
    ::close(fd);
    fassign(tmpname, name);
    return;
  }
  QXTO1(R"( \n \%\% Unable to find a suitable name to use when\n%t)",
        "    converting binary file - see section 15.2.1 of QXD-4.", 0, st);
  if (trace_failed(st, kName)) return;
  QXTO1(R"( Please set Environment variable TEMP to point to a\n%t)",
        "   simple place such as /tmp and try again.", 0, st);
  if (trace_failed(st, kName)) return;
  if (state.temp_set) {
    QXTO1(R"( [At present, it seems that TEMP points to\n   %t]\n)", state.folder, 0, st);
  } else {
    QXTO(R"( [At present, it seems that TEMP is not set.]\n)", st);
  }
  if (trace_failed(st, kName)) return;
  st.set("E-Cannot find new temporary file name");
  PERET(kName);
}

}  // namespace morvick
