// Helpers of the tests of morvick-gen: files written in a temporary folder
// and read back record by record with the record layer, or header by header
// with the program's readers.
#ifndef MORVICK_TESTS_TOOLS_GENERATED_FILES_H
#define MORVICK_TESTS_TOOLS_GENERATED_FILES_H

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "datafiles/char_arrays.h"
#include "datafiles/matrices.h"
#include "datafiles/new_files.h"
#include "datafiles/real_finders.h"
#include "runenv/file_io.h"
#include "runenv/text_array.h"
#include "tests/datafiles/real_array_files.h"
#include "tools/morvick-gen/output_files.h"

namespace morvick::test {

// The payload of the next record; "<eof>" at the end of the file, "<bad>"
// when it cannot be read.
inline std::string next_payload(int32_t unit) {
  int64_t length = 0;
  const int32_t r = io::peek_record_length(unit, length);
  if (r == io::kEndOfFile) return "<eof>";
  if (r != 0) return "<bad>";
  std::string p(static_cast<std::size_t>(length), '\0');
  if (io::read_record(unit, {io::bytes_into(p)}) != 0) return "<bad>";
  return p;
}

// The set and element information of an RE array, as FGR7CESS gives it.
struct SetInformation {
  bool dim_check = false;
  int32_t acdim = 0;
  std::string coefficient = std::string(12, ' ');
  bool set_info = false;
  TextArray set_names = TextArray(7, 12);
  std::array<int32_t, 7> first_arg{};
  std::array<char, 7> stelst{};
  std::array<int32_t, 7> positions{};
  std::array<int32_t, 7> elad{};
  int32_t blocks_read = 0;
  std::array<int32_t, 7> block_sizes{};
  TextArray stel = TextArray(2000, 12);
  int32_t tpstel = 0;
};

// A fixture whose files go to its temporary folder, written and read in the
// run state morvick-gen sets up.
class GeneratedFilesTest : public BinaryFileTest {
 protected:
  void SetUp() override {
    BinaryFileTest::SetUp();
    gen::prepare_context();
  }

  // The names of the 1C header (12 characters each, trailing blanks cut).
  std::vector<std::string> names_at(const std::string& file, const std::string& header,
                                    Status& st) {
    const int32_t unit = open_old(file);
    TextArray names(5000, 12);
    int32_t count = 0;
    int32_t length = 0;
    std::string long_name(70, ' ');
    GETCVN(unit, header, names, 5000, 1, count, length, long_name, st);
    close(unit);
    std::vector<std::string> out;
    for (int32_t k = 0; k < count && !st.failed(); ++k) out.emplace_back(sig(names[static_cast<std::size_t>(k)]));
    return out;
  }

  // The headers of a file in file order.
  std::vector<std::string> headers_of(const std::string& file, Status& st) {
    const int32_t unit = open_old(file);
    TextArray list(200, 40);
    int32_t count = 0;
    LSTHD2(unit, false, 200, "LIST", list, count, st);
    close(unit);
    std::vector<std::string> out;
    for (int32_t k = 0; k < count && !st.failed(); ++k) out.emplace_back(sig(list[static_cast<std::size_t>(k)]));
    return out;
  }

  // The RE array at header, of sizes n, with its set information and, when
  // asked for, its long name (70 characters).
  std::vector<float> array_at(const std::string& file, const std::string& header, const I7& n,
                              SetInformation& s, Status& st, std::string* long_name_out = nullptr) {
    std::size_t count = 1;
    for (int32_t x : n) count *= static_cast<std::size_t>(x);
    std::vector<float> a(count, -9.0f);
    std::string own_long_name(70, ' ');
    std::string& long_name = long_name_out != nullptr ? *long_name_out : own_long_name;
    long_name.assign(70, ' ');
    const int32_t unit = open_old(file);
    FGR7CESS(unit, header, a, n, kOnes, n, kNoMaps, {}, {}, {}, {}, false, long_name, true,
             s.dim_check, s.acdim, s.coefficient, s.set_info, 7, s.set_names, s.first_arg,
             s.stelst, s.positions, s.elad, s.blocks_read, s.block_sizes, 2000, "MMEL", s.stel,
             s.tpstel, st);
    close(unit);
    return a;
  }

  std::string dir() { return temp_dir().string(); }
  std::string file(const std::string& name) { return (temp_dir() / name).string(); }
};

}  // namespace morvick::test

#endif
