/*
 * Takes an output file from a fresh unit to a closed file, and sets the process state that its
 * writers read. The member unit_ carries the ownership: it is non-zero while the object holds a
 * unit and 0 otherwise. Opening takes the unit first and the file second, and closing gives the
 * unit back. A file still held when the object goes, or when it is opened again, is deleted by
 * discard.
 */
#include "tools/morvick-gen/output_files.h"

#include <system_error>

#include "datafiles/new_files.h"
#include "includes/hooks.h"
#include "runenv/file_io.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"

namespace morvick::gen {

namespace {

// Large arrays leave in large writes.
constexpr std::size_t kBufferBytes = std::size_t{8} << 20;

std::string status_text(const Status& st) { return std::string(st.significant()); }

}  // namespace

void prepare_context() {
  install_hooks();
  qxrcon(run_control::output_state) = 'n';  // messages to the terminal only
  Status st;
  QXSCMP(st);  // this build's compiler code, for the XXCP headers
  QXSEHA("off", st);
  QXSECI(false);
  QXSEFO(false);
  QXSCMF(false);
  set_wall_clock(kCreationClock);
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::filesystem::path& path, bool header_array, std::string& error) {
  discard();
  path_ = path;
  header_array_ = header_array;
  Status st;
  std::string description = "GENOUT";
  QXUNI2("new", unit_, description, st);
  if (st.failed()) {
    unit_ = 0;
    error = "no unit for " + path.string() + ": " + status_text(st);
    return false;
  }
  io::OpenRequest how;
  how.status = io::OpenStatus::replace_file;
  how.form = io::Form::unformatted;
  how.buffer_bytes = kBufferBytes;
  // On failure the unit just taken is given back and unit_ returns to 0, so discard has nothing to
  // do later.
  if (const int32_t r = io::open(unit_, path.string(), how)) {
    error = "cannot create " + path.string() + ": " + io::iostat_text(r);
    QXUNIT("end", unit_, st);
    unit_ = 0;
    return false;
  }
  // A failure here returns with unit_ still set; the next discard closes the file and removes it.
  QXBAS1_SETQXISHAFILE(unit_, header_array, st);
  return check(st, error);
}

bool OutputFile::check(const Status& st, std::string& error) const {
  if (!st.failed()) return true;
  error = "writing " + path_.string() + ": " + status_text(st);
  return false;
}

bool OutputFile::check_io(int32_t iostat, std::string& error) const {
  if (iostat == 0) return true;
  error = "writing " + path_.string() + ": " + io::iostat_text(iostat);
  return false;
}

bool OutputFile::close(std::string& error) {
  Status st;
  if (header_array_) {
    CLNWHF(unit_, "keep", st);  // closes the file whatever it finds
  } else if (const int32_t r = io::close(unit_)) {
    error = "writing " + path_.string() + ": " + io::iostat_text(r);
    st.set("E-Write error");
  }
  Status units;
  QXUNIT("end", unit_, units);
  unit_ = 0;
  if (st.failed()) {
    // A close error already has its text from above and keeps it; CLNWHF reports through st, which
    // check turns into text.
    if (error.empty()) check(st, error);
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    return false;
  }
  return true;
}

void OutputFile::discard() {
  // After a close unit_ is 0, so the destructor leaves a finished file alone.
  if (unit_ == 0) return;
  if (io::connected(unit_)) (void)io::close(unit_, io::Disposition::remove);
  Status st;
  QXUNIT("end", unit_, st);
  unit_ = 0;
}

bool make_folder(const std::filesystem::path& dir, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return true;
  std::filesystem::create_directories(dir, ec);
  // Success needs a folder to be there afterwards, not just a call without an error; the system's
  // reason is added only if there is one.
  if (!ec && std::filesystem::is_directory(dir, ec)) return true;
  error = "cannot make the folder " + dir.string() + (ec ? ": " + ec.message() : "");
  return false;
}

}  // namespace morvick::gen
