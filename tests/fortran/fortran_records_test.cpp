// The binary record layout checked against an independent implementation:
// a writer and a reader built with gfortran's unformatted sequential I/O.
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <vector>

#include "datafiles/array_descriptions.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "tests/datafiles/record_files.h"

// Checks that the io record functions and programs built with gfortran agree on one file layout,
// in both directions. One test reads a gfortran-written file record by record, then writes the
// same records itself and compares the two files byte for byte. The other hands our file to a
// gfortran reader and judges it by the exit code. Both rely on write_ours, whose order and values
// must stay in step with the Fortran programs.
extern char** environ;

namespace morvick {
namespace {

constexpr char kLongName[] = "How many blanks before each non-header record on this file";

// Runs a program with one argument (no shell); its exit code, -1 when it
// did not exit normally.
int run(const char* program, const std::string& argument) {
  pid_t pid = 0;
  // posix_spawn takes an array of non-const char pointers ended by a null, so the arguments are
  // copied into modifiable strings first.
  std::string prog = program;
  std::string arg = argument;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Quarters in this range are exact in a float, so the tests can compare with equality: 1 gives
// -6.75 and 10000 gives 2493.
float value_of(int i) { return static_cast<float>(i) * 0.25f - 7.0f; }

class FortranRecords : public test::BinaryFileTest {
 protected:
  // The records of the check, written by this system's writers.
  void write_ours(const std::string& name, float change = 0.0f) {
    const int32_t unit = create(name, false);
    const int32_t n = 123456789;
    const float r = 1.5f;
    const int32_t flag = 1;
    std::vector<float> values(10000);
    for (int i = 0; i < 10000; ++i) values[static_cast<std::size_t>(i)] = value_of(i + 1);
    // The change touches the last value alone, so a reader must check the array to its end to
    // notice it.
    values[9999] += change;
    ASSERT_EQ(io::write_record(unit, {io::bytes_of("ABCD")}), 0);
    ASSERT_EQ(io::write_record(unit, {io::bytes_of(n), io::bytes_of(r), io::bytes_of(flag),
                                      io::bytes_of("abcdef")}),
              0);
    // A record without items still takes 8 bytes in the file, its two lengths.
    ASSERT_EQ(io::write_record(unit, {}), 0);
    ASSERT_EQ(io::write_record(unit, {io::bytes_of(std::span<const float>(values))}), 0);
    // With this setting WRITER2HAM is expected to answer version 1, the form the gfortran file is
    // checked for too.
    qxbas1().write_ha_v2 = 'n';
    Status st;
    int32_t version = 0;
    WRITER2HAM(unit, "XXNB", "2I", "FULL", kLongName, 1, 1, version, st);
    ASSERT_FALSE(st.failed());
    EXPECT_EQ(version, 1);
    close(unit);
  }
};

TEST_F(FortranRecords, OurLayerReadsWhatGfortranWroteAndWritesTheSameBytes) {
  ASSERT_EQ(run(FORTRAN_WRITER, path("fortran.bin").string()), 0);
  const int32_t unit = open_old("fortran.bin", false);
  char head[4];
  ASSERT_EQ(io::read_record(unit, {io::bytes_into(head)}), 0);
  EXPECT_EQ(std::string(head, 4), "ABCD");
  int32_t n = 0, flag = 0;
  float r = 0;
  char text[6];
  ASSERT_EQ(io::read_record(unit, {io::bytes_into(n), io::bytes_into(r), io::bytes_into(flag),
                                   io::bytes_into(text)}),
            0);
  QXCLOG(flag);
  EXPECT_EQ(n, 123456789);
  EXPECT_EQ(r, 1.5f);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(std::string(text, 6), "abcdef");
  // Starting at -1 shows that the 0 came from the call. Peeking leaves the record unread, so it
  // must still be skipped.
  int64_t length = -1;
  ASSERT_EQ(io::peek_record_length(unit, length), 0);
  EXPECT_EQ(length, 0);
  ASSERT_EQ(io::skip_record(unit), 0);
  std::vector<float> values(10000);
  ASSERT_EQ(io::read_record(unit, {io::bytes_into(std::span(values))}), 0);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(values[static_cast<std::size_t>(i)], value_of(i + 1));
  ASSERT_EQ(io::read_record(unit, {io::bytes_into(head)}), 0);
  EXPECT_EQ(std::string(head, 4), "XXNB");
  Status st;
  std::string type(2, ' '), storage(4, ' '), long_name(70, ' ');
  int32_t ndim = 0;
  std::array<int32_t, 7> sizes{};
  // Starts true so that the check below proves the call cleared it.
  bool v2 = true;
  HaExtraInfo info;
  RDR2HAV2(unit, type, storage, 7, ndim, sizes, long_name, "XXNB", false, false, v2, info, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(type, "2I");
  EXPECT_EQ(storage, "FULL");
  EXPECT_EQ(ndim, 2);
  EXPECT_EQ(sizes[0], 1);
  EXPECT_EQ(sizes[1], 1);
  EXPECT_EQ(long_name, test::pad(kLongName, 70));
  EXPECT_FALSE(v2);
  EXPECT_EQ(io::skip_record(unit), io::kEndOfFile);
  close(unit);

  write_ours("ours.bin");
  // The expected size adds up to 12 + 26 + 8 + 40008 + 12 + 100 = 40166 bytes.
  const std::string theirs = test::file_bytes(path("fortran.bin"));
  // 8 bytes of lengths around each payload, items back to back.
  EXPECT_EQ(theirs.size(), (8u + 4) + (8 + 4 + 4 + 4 + 6) + 8 + (8 + 40000) + (8 + 4) +
                               (8 + 4 + 2 + 4 + 70 + 4 + 8));
  EXPECT_EQ(test::file_bytes(path("ours.bin")), theirs);
}

TEST_F(FortranRecords, GfortranReadsWhatOurLayerWrote) {
  write_ours("ours.bin");
  EXPECT_EQ(run(FORTRAN_READER, path("ours.bin").string()), 0);
  // The reader does check: one value changed makes it fail.
  write_ours("changed.bin", 1.0f);
  // Exactly 1 is wanted: -1 would mean the reader did not start or did not exit normally.
  EXPECT_EQ(run(FORTRAN_READER, path("changed.bin").string()), 1);
}

}  // namespace
}  // namespace morvick
