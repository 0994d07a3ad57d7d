// The run state morvick-gen writes its files in, and the files themselves.
//
// The tool uses the program's own writers, which read the run-control
// string, the unit table and the clock of the process context.
// prepare_context() sets what they need: the hooks as the program's
// start-up installs them, this build's compiler code, header echoes off, and
// the clock fixed at the program's creation time, so that every file's
// creation information is the same on every machine.
//
//   gen::prepare_context();
//   gen::OutputFile f;
//   if (!f.open(dir / "detail.har", /*header_array=*/true, error)) return false;
//   PUTCV(f.unit(), ...);                       // any writer on the unit
//   if (!f.check(st, error) || !f.close(error)) return false;
//
// A file that is not closed successfully is removed, so a failure leaves
// nothing half-written behind.
#ifndef MORVICK_TOOLS_MORVICK_GEN_OUTPUT_FILES_H
#define MORVICK_TOOLS_MORVICK_GEN_OUTPUT_FILES_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "runenv/clocks.h"
#include "runenv/status.h"

namespace morvick::gen {

// The clock of the files' creation information: the time and date of the
// program's creation text, at 15:37:46 on 15-OCT-2013.
inline constexpr ClockReading kCreationClock{2013, 10, 15, 15, 37, 46};

// The program line of the creation information of the auxiliary table file
// and of the data files.
inline constexpr std::string_view kTablesProgramLine = "<morvick model tables (morvick-gen)>";
inline constexpr std::string_view kDataProgramLine = "<morvick-gen data>";

// Sets the run state the writers read (see above).
void prepare_context();

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Creates (or empties) the file, unformatted, on a new unit; a Header
  // Array file is marked as one.  False with error set when it fails.
  bool open(const std::filesystem::path& path, bool header_array, std::string& error);
  int32_t unit() const { return unit_; }
  const std::filesystem::path& path() const { return path_; }

  // False with error set (naming the file) when a writer left an error.
  bool check(const Status& st, std::string& error) const;
  // An I/O status of the record layer: false with error set when not 0.
  bool check_io(int32_t iostat, std::string& error) const;

  // Closes the file; a Header Array file is first checked for duplicate
  // headers.  False with error set (the file removed) when it fails.
  bool close(std::string& error);

 private:
  void discard();

  int32_t unit_ = 0;
  bool header_array_ = false;
  std::filesystem::path path_;
};

// Makes the output folder when it does not exist.  False with error set.
bool make_folder(const std::filesystem::path& dir, std::string& error);

}  // namespace morvick::gen

#endif
