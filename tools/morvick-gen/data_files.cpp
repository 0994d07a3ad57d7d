#include "tools/morvick-gen/data_files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <span>
#include <vector>

#include "datafiles/char_arrays.h"
#include "datafiles/creation_info.h"
#include "datafiles/real_walk.h"
#include "datafiles/real_writer.h"
#include "runenv/fixed_text.h"
#include "runenv/text_array.h"
#include "tools/morvick-gen/output_files.h"

namespace morvick::gen {

namespace {

using Names = std::vector<std::string>;

// Sets 5 to 8, whose elements come from the data.
constexpr int32_t kFirstDataSet = 5;
constexpr int kDataSets = 4;
// The stems of their element names.
constexpr std::array<std::string_view, kDataSets> kPrefixes{"dreg", "dcom", "reg", "com"};

// ---- The data of one run -------------------------------------------------

// Names of the data's sets, the two mappings and the arrays' values.  The
// fill functions write the values at positions first .. first +
// out.size() - 1 of an array (from 0, first index fastest), any part of it
// on its own.
class DataSource {
 public:
  virtual ~DataSource() = default;

  std::array<Names, kDataSets> names;  // DREG, DTRAD_COMM, REG, TRAD_COMM
  std::vector<int32_t> regd;           // per detailed region: its aggregate (from 1)
  std::vector<int32_t> com;            // per detailed commodity: its aggregate

  int64_t dreg() const { return static_cast<int64_t>(names[0].size()); }
  int64_t dcomm() const { return static_cast<int64_t>(names[1].size()); }

  // DTRADE(c, r, s): dcomm x dreg x dreg.
  virtual void fill_dtrade(int64_t first, std::span<float> out) const = 0;
  // DTAU(t, c, r, s): 3 x dcomm x dreg x dreg.
  virtual void fill_dtau(int64_t first, std::span<float> out) const = 0;
  // DB07 (edition 0) or DB12 (1) over DREG x the given elements of BPIND
  // (their positions there, from 1): dreg x positions.
  virtual void fill_indicators(int edition, std::span<const int32_t> positions, int64_t first,
                               std::span<float> out) const = 0;
};

// ---- Generated data ------------------------------------------------------

constexpr uint64_t kGolden = 0x9e3779b97f4a7c15ULL;

// splitmix64's output function.
inline uint64_t mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// The splitmix64 sequence of one array: draw i is the generator's output
// after i + 1 steps from the array's starting state, so any part of an
// array can be made on its own (and by several threads) with the same
// values.  Each draw gives two elements 32 bits each: element j takes the
// low half of draw j / 2 when j is even, the high half when it is odd.
struct Stream {
  uint64_t start = 0;
  uint64_t draw(uint64_t i) const { return mix(start + (i + 1) * kGolden); }
};
Stream stream(uint64_t seed, uint64_t array) { return {mix(seed + array * kGolden)}; }

// The 32 bits of element j of a stream, for a walk through the elements
// in order (each draw is made once for its two elements).
class Halves {
 public:
  explicit Halves(const Stream& s) : stream_(s) {}
  uint32_t operator()(uint64_t j) {
    if ((j >> 1) != pair_) {
      pair_ = j >> 1;
      draw_ = stream_.draw(pair_);
    }
    return static_cast<uint32_t>((j & 1) != 0 ? draw_ >> 32 : draw_);
  }

 private:
  const Stream& stream_;
  uint64_t pair_ = ~uint64_t{0};
  uint64_t draw_ = 0;
};

// The 32 bits of elements first .. first + count - 1 of a stream (that
// starts at start) into bits: a draw per pair, many draws at once in wide
// vectors.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void stream_bits(
    uint64_t start, uint64_t first, std::size_t count, uint32_t* bits) {
  std::size_t k = 0;
  if (count > 0 && (first & 1) != 0) bits[k++] = static_cast<uint32_t>(Stream{start}.draw(first >> 1) >> 32);
  const uint64_t pair = (first + k) >> 1;
  const std::size_t pairs = (count - k) / 2;
  uint32_t* out = bits + k;
  for (std::size_t i = 0; i < pairs; ++i) {
    const uint64_t d = mix(start + (pair + i + 1) * kGolden);
    out[2 * i] = static_cast<uint32_t>(d);
    out[2 * i + 1] = static_cast<uint32_t>(d >> 32);
  }
  k += 2 * pairs;
  if (k < count) bits[k] = static_cast<uint32_t>(Stream{start}.draw((first + k) >> 1));
}

// 32 random bits taken to 0 .. n-1 by their high bits.
inline uint32_t below(uint32_t u, uint32_t n) {
  return static_cast<uint32_t>((static_cast<uint64_t>(u) * n) >> 32);
}

// DTRADE's values from their bits, in a run of one (r, s): zero on the
// diagonal and for a quarter of the other draws, else a multiple of 0.25
// up to 1000.  The zeros are made by masking the value's bits (0.0 is all
// zero bits), not by a branch: which draws give zero is random, so a
// branch would be mispredicted often and keep the loop from vectors.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void dtrade_values(
    const uint32_t* bits, std::size_t count, bool diagonal, float* out) {
  const uint32_t all = diagonal ? 0u : ~0u;
  for (std::size_t k = 0; k < count; ++k) {
    const uint32_t u = bits[k];
    const float x = 0.25f * static_cast<float>(static_cast<int32_t>(1 + below(u, 4000)));
    uint32_t x_bits;
    std::memcpy(&x_bits, &x, 4);
    x_bits &= all & (0u - static_cast<uint32_t>((u & 3) != 0));
    std::memcpy(out + k, &x_bits, 4);
  }
}

// DTAU's values from their bits, t (the first index, from 0) of the first
// given: multiples of 0.5 up to 30, up to 10 for freight (t = 2).
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void dtau_values(
    const uint32_t* bits, std::size_t count, uint32_t t, float* out) {
  for (std::size_t k = 0; k < count; ++k) {
    const uint32_t top = (t + static_cast<uint32_t>(k)) % 3 == 2 ? 21 : 61;
    out[k] = 0.5f * static_cast<float>(static_cast<int32_t>(below(bits[k], top)));
  }
}

// The values at positions first .. first + out.size() - 1 of an array of
// a stream, made block by block: the block's bits, then values(bits,
// count, position of the first, out).
template <class Values>
void made_in_blocks(uint64_t start, int64_t first, std::span<float> out, Values&& values) {
  constexpr std::size_t kBlock = 4096;
  uint32_t bits[kBlock];
  for (std::size_t k = 0; k < out.size(); k += kBlock) {
    const std::size_t m = std::min(kBlock, out.size() - k);
    const int64_t at = first + static_cast<int64_t>(k);
    stream_bits(start, static_cast<uint64_t>(at), m, bits);
    values(bits, m, at, out.data() + k);
  }
}

// Runs body(first, last) over [0, count), in parts on this thread and the
// helpers at once when count is large.
void in_parts(real_walk::Helpers& helpers, int64_t count,
              const std::function<void(int64_t, int64_t)>& body) {
  constexpr int64_t kAlone = int64_t{1} << 16;
  const int64_t parts = count < kAlone ? 1 : std::min<int64_t>(helpers.threads() + 1, count / kAlone);
  if (parts <= 1) {
    body(0, count);
    return;
  }
  auto part = [&](int64_t p) { body(count * p / parts, count * (p + 1) / parts); };
  real_walk::share_parts(helpers, parts, part);
}

std::string numbered(std::string_view prefix, int32_t i, int32_t count) {
  const std::string digits = std::to_string(i);
  const std::size_t width = std::to_string(count).size();
  return std::string(prefix) + std::string(width - digits.size(), '0') + digits;
}

class GeneratedData final : public DataSource {
 public:
  GeneratedData(const DataSizes& sizes, uint64_t seed)
      : dtrade_(stream(seed, 1)),
        dtau_(stream(seed, 2)),
        db_{stream(seed, 3), stream(seed, 4)},
        helpers_(real_walk::helper_threads()) {
    const std::array<int32_t, kDataSets> counts{sizes.dreg, sizes.dcomm, sizes.reg, sizes.comm};
    for (std::size_t k = 0; k < counts.size(); ++k)
      for (int32_t i = 1; i <= counts[k]; ++i) names[k].push_back(numbered(kPrefixes[k], i, counts[k]));
    regd = aggregate(sizes.dreg, sizes.reg);
    com = aggregate(sizes.dcomm, sizes.comm);
  }

  // Zero on the diagonal and for a quarter of the other draws, else a
  // multiple of 0.25 up to 1000.
  void fill_dtrade(int64_t first, std::span<float> out) const override {
    const int64_t nc = dcomm(), nr = dreg();
    in_parts(helpers_, static_cast<int64_t>(out.size()), [&](int64_t k0, int64_t k1) {
      const auto part = out.subspan(static_cast<std::size_t>(k0), static_cast<std::size_t>(k1 - k0));
      made_in_blocks(dtrade_.start, first + k0, part,
                     [nc, nr](const uint32_t* bits, std::size_t m, int64_t at, float* to) {
                       // Runs of one (r, s).
                       for (std::size_t k = 0; k < m;) {
                         const int64_t p = at + static_cast<int64_t>(k);
                         const int64_t rs = p / nc;
                         const auto run = static_cast<std::size_t>(
                             std::min<int64_t>(nc - p % nc, static_cast<int64_t>(m - k)));
                         dtrade_values(bits + k, run, rs % nr == rs / nr, to + k);
                         k += run;
                       }
                     });
    });
  }

  void fill_dtau(int64_t first, std::span<float> out) const override {
    in_parts(helpers_, static_cast<int64_t>(out.size()), [&](int64_t k0, int64_t k1) {
      const auto part = out.subspan(static_cast<std::size_t>(k0), static_cast<std::size_t>(k1 - k0));
      made_in_blocks(dtau_.start, first + k0, part,
                     [](const uint32_t* bits, std::size_t m, int64_t at, float* to) {
                       dtau_values(bits, m, static_cast<uint32_t>(at % 3), to);
                     });
    });
  }

  // Multiples of 0.1 up to 100; the value of (r, p) is that of DB over
  // DREG x BPIND, whatever part of BPIND is asked for.
  void fill_indicators(int edition, std::span<const int32_t> positions, int64_t first,
                       std::span<float> out) const override {
    const int64_t nr = dreg();
    Halves bits(db_[static_cast<std::size_t>(edition)]);
    for (std::size_t k = 0; k < out.size(); ++k) {
      const int64_t at = first + static_cast<int64_t>(k);
      const int64_t r = at % nr;
      const int32_t p = positions[static_cast<std::size_t>(at / nr)];
      out[k] = static_cast<float>(below(bits(static_cast<uint64_t>(r + nr * (p - 1))), 1001)) / 10.0f;
    }
  }

 private:
  // Detailed element i (from 1) of n goes to ((i - 1) r div n) + 1.
  static std::vector<int32_t> aggregate(int32_t n, int32_t r) {
    std::vector<int32_t> to;
    for (int64_t i = 1; i <= n; ++i) to.push_back(static_cast<int32_t>((i - 1) * r / n + 1));
    return to;
  }

  Stream dtrade_;
  Stream dtau_;
  std::array<Stream, 2> db_;
  // The values of a large piece are made by several threads at once.
  mutable real_walk::Helpers helpers_;
};

// ---- The tiny set ----------------------------------------------------------

class TinyData final : public DataSource {
 public:
  explicit TinyData(bool arith_error) : arith_error_(arith_error) {
    names = {Names{"ra", "rb", "rc"}, Names{"wheat", "oil"}, Names{"east", "west", "far"},
             Names{"food", "fuel"}};
    regd = {1, 1, 2};
    com = {1, 2};
  }

  void fill_dtrade(int64_t first, std::span<float> out) const override {
    // [c][r][s]: rows sources, columns destinations.
    constexpr float flows[2][3][3] = {{{0, 4, 2}, {1, 0, 3}, {0, 5, 0}},
                                      {{0, 0, 6}, {2, 0, 0}, {8, 0, 0}}};
    std::array<float, 18> all{};
    for (int s = 0; s < 3; ++s)
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) all[static_cast<std::size_t>(c + 2 * (r + 3 * s))] = flows[c][r][s];
    if (arith_error_) all[0 + 2 * (1 + 3 * 2)] = -2;  // DTRADE(wheat, rb, rc)
    part_of(all, first, out);
  }

  // Tariffs by destination, export taxes by source, freight 5.
  void fill_dtau(int64_t first, std::span<float> out) const override {
    constexpr float tariff[3] = {4, 2, 8};
    constexpr float exptax[3] = {1, 0, 3};
    std::array<float, 54> all{};
    for (int s = 0; s < 3; ++s)
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) {
          const std::size_t at = static_cast<std::size_t>(3 * (c + 2 * (r + 3 * s)));
          all[at] = tariff[s];
          all[at + 1] = exptax[r];
          all[at + 2] = 5;
        }
    part_of(all, first, out);
  }

  // 10 x the region's position + the indicator's position in BPIND, 50
  // more for the 2012 edition.
  void fill_indicators(int edition, std::span<const int32_t> positions, int64_t first,
                       std::span<float> out) const override {
    for (std::size_t k = 0; k < out.size(); ++k) {
      const int64_t at = first + static_cast<int64_t>(k);
      out[k] = static_cast<float>(10 * (at % 3 + 1) + positions[static_cast<std::size_t>(at / 3)] +
                                  50 * edition);
    }
  }

 private:
  // The part of a whole array that out asks for.
  template <std::size_t N>
  static void part_of(const std::array<float, N>& all, int64_t first, std::span<float> out) {
    std::copy_n(all.begin() + first, out.size(), out.begin());
  }
  bool arith_error_;
};

// ---- Writing ---------------------------------------------------------------

const SetDef& set_of(const Model& m, int32_t s) { return m.sets[static_cast<std::size_t>(s - 1)]; }

// The element names of a set: the model's for sets 1 to 4, the data's else.
const Names& elements(const Model& m, const DataSource& data, int32_t s) {
  if (s >= kFirstDataSet) return data.names[static_cast<std::size_t>(s - kFirstDataSet)];
  return set_of(m, s).elements;
}

TextArray text_array(const Names& names, std::size_t width) {
  TextArray a(std::max<std::size_t>(names.size(), 1), width);
  for (std::size_t k = 0; k < names.size(); ++k) a.assign(k, names[k]);
  return a;
}

void put_names(int32_t unit, std::string_view header, const Names& names,
               std::string_view long_name, Status& st) {
  if (st.failed()) return;
  const TextArray a = text_array(names, 12);
  const auto n = static_cast<int32_t>(names.size());
  PUTCV(unit, header, a, std::max(n, 1), 1, n, 12, fixed(long_name, 70), st);
}

// Writes one read's array as an RE header carrying its sets and elements;
// its values are made a piece at a time as the writer asks for them.
void put_array(int32_t unit, const Model& m, const DataSource& data, const ReadDef& read,
               Status& st) {
  if (st.failed()) return;
  const CoefficientDef& c = m.coefficients[static_cast<std::size_t>(read.coefficient - 1)];
  std::array<int32_t, 7> sizes{1, 1, 1, 1, 1, 1, 1};
  const std::size_t nargs = read.data_sets.size();
  TextArray set_names(7, 12);
  std::vector<int32_t> positions(nargs, 0);
  std::vector<int32_t> elad(nargs, 0);
  Names stel;
  for (std::size_t k = 0; k < nargs; ++k) {
    const int32_t s = read.data_sets[k];
    const Names& e = elements(m, data, s);
    sizes[k] = static_cast<int32_t>(e.size());
    set_names.assign(k, set_of(m, s).name);
    // A set met before shares its names.
    for (std::size_t j = 0; j < k && elad[k] == 0; ++j)
      if (read.data_sets[j] == s) elad[k] = elad[j];
    if (elad[k] == 0) {
      elad[k] = static_cast<int32_t>(stel.size()) + 1;
      stel.insert(stel.end(), e.begin(), e.end());
    }
  }
  std::string long_name = c.label;
  if (read.subset > 0) long_name += " (" + set_of(m, read.data_sets[1]).name + ")";

  ArrayPieces fill;
  std::vector<int32_t> at;
  if (c.name == "DTRADE") {
    fill = [&](int64_t first, std::span<float> out) { data.fill_dtrade(first, out); };
  } else if (c.name == "DTAU") {
    fill = [&](int64_t first, std::span<float> out) { data.fill_dtau(first, out); };
  } else {
    // DB07 or DB12 over DREG and a part of BPIND: the positions there of
    // the part's elements.
    const Names& bpind = set_of(m, c.sets[1]).elements;
    for (const std::string& e : elements(m, data, read.data_sets[1]))
      at.push_back(static_cast<int32_t>(std::find(bpind.begin(), bpind.end(), e) - bpind.begin()) + 1);
    const int edition = c.name == "DB07" ? 0 : 1;
    fill = [&, edition](int64_t first, std::span<float> out) {
      data.fill_indicators(edition, at, first, out);
    };
  }
  const TextArray store = text_array(stel, 12);
  const std::string coefficient = fixed(c.name, 12);
  const std::string stelst(nargs, 'k');
  const WrittenSetInfo info{.dimension_check = true,
                            .acdim = static_cast<int32_t>(nargs),
                            .coefficient_name = coefficient,
                            .set_info = true,
                            .set_names = set_names,
                            .stelst = stelst,
                            .element_positions = positions,
                            .elad = elad,
                            .mmel = static_cast<int32_t>(stel.size()),
                            .stel = store};
  put_array_in_pieces(unit, read.header, sizes, fill, &info, fixed(long_name, 70), /*echo=*/false,
                      st);
}

// One old logical file: the names of the sets read from it, then the
// arrays and mappings read from it, in model order.
bool write_data_file(const std::filesystem::path& path, const Model& m, const DataSource& data,
                     int32_t file_number, std::string& error) {
  OutputFile file;
  if (!file.open(path, true, error)) return false;
  Status st;
  WRCREF(file.unit(), kDataProgramLine, "header", st);
  for (int32_t s = 1; s <= static_cast<int32_t>(m.sets.size()); ++s) {
    const SetDef& set = set_of(m, s);
    if (set.ELST == 'r' && set.file == file_number)
      put_names(file.unit(), set.header, elements(m, data, s), set.label, st);
  }
  for (const ReadDef& read : m.reads) {
    if (read.file != file_number) continue;
    if (!read.by_names) {
      put_array(file.unit(), m, data, read, st);
      continue;
    }
    // A set mapping by names: per domain element the codomain's name.
    const CoefficientDef& c = m.coefficients[static_cast<std::size_t>(read.coefficient - 1)];
    const std::vector<int32_t>& to = c.map_domain == kFirstDataSet ? data.regd : data.com;
    const Names& codomain = elements(m, data, c.map_codomain);
    Names images;
    for (int32_t k : to) images.push_back(codomain[static_cast<std::size_t>(k - 1)]);
    put_names(file.unit(), read.header, images, c.label, st);
  }
  if (!file.check(st, error)) return false;
  return file.close(error);
}

bool write_command_file(const std::filesystem::path& path, const Model& m, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const bool opened = out.is_open();
  out << command_file_text(m);
  out.close();
  if (out) return true;
  error = "cannot write " + path.string();
  std::error_code ec;
  if (opened) std::filesystem::remove(path, ec);
  return false;
}

bool write_set(const std::filesystem::path& dir, const DataSource& data, std::string& error) {
  const Model& m = morvick_model();
  if (!make_folder(dir, error)) return false;
  prepare_context();

  // A file that fails removes itself; those written before it go too.
  std::vector<std::filesystem::path> written;
  bool ok = true;
  for (std::size_t f = 0; f < m.files.size() && ok; ++f) {
    if (m.files[f].type != "old") continue;
    const std::filesystem::path path = dir / m.files[f].actual;
    ok = write_data_file(path, m, data, static_cast<int32_t>(f + 1), error);
    if (ok) written.push_back(path);
  }
  if (ok) ok = write_command_file(dir / kCommandFileName, m, error);
  if (ok) return true;
  std::error_code ec;
  for (const std::filesystem::path& p : written) std::filesystem::remove(p, ec);
  return false;
}

}  // namespace

bool check_data_sizes(const Model& model, const DataSizes& sizes, std::string& problem) {
  constexpr int64_t kMost = 2147483647;
  const std::array<std::pair<const char*, int32_t>, kDataSets> given{
      {{"dreg", sizes.dreg}, {"dcomm", sizes.dcomm}, {"reg", sizes.reg}, {"comm", sizes.comm}}};
  for (const auto& [name, n] : given)
    if (n < 1) {
      problem = std::string("--") + name + " must be at least 1";
      return false;
    }
  // Element names are 12 characters: the prefix and the number must fit.
  for (std::size_t k = 0; k < given.size(); ++k)
    if (kPrefixes[k].size() + std::to_string(given[k].second).size() > 12) {
      problem = std::string("--") + given[k].first + " is too large for element names of 12 characters";
      return false;
    }
  for (const CoefficientDef& c : model.coefficients) {
    int64_t n = 1;
    for (int32_t s : c.sets) {
      const int64_t size = s >= kFirstDataSet ? given[static_cast<std::size_t>(s - kFirstDataSet)].second
                                              : static_cast<int64_t>(set_of(model, s).elements.size());
      n = std::min(n * size, kMost + 1);  // both factors below 2^32: no overflow
    }
    if (n > kMost) {
      problem = "these sizes give the coefficient " + c.name + " more than " +
                std::to_string(kMost) + " values";
      return false;
    }
  }
  return true;
}

bool write_data(const std::filesystem::path& dir, const DataSizes& sizes, uint64_t seed,
                std::string& error) {
  std::string problem;
  if (!check_data_sizes(morvick_model(), sizes, problem)) {
    error = problem;
    return false;
  }
  return write_set(dir, GeneratedData(sizes, seed), error);
}

bool write_tiny(const std::filesystem::path& dir, bool arith_error, std::string& error) {
  return write_set(dir, TinyData(arith_error), error);
}

std::string command_file_text(const Model& model) {
  std::string text = "! Command file of a morvick run: the model's logical files and a LOG.\n";
  for (const FileDef& f : model.files) text += "file " + f.logical + " = " + f.actual + " ;\n";
  text += "log file = run.log ;\n";
  return text;
}

}  // namespace morvick::gen
