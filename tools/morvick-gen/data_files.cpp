#include "tools/morvick-gen/data_files.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <new>
#include <span>
#include <thread>
#include <vector>

#include "datafiles/char_arrays.h"
#include "datafiles/creation_info.h"
#include "datafiles/real_writer.h"
#include "runenv/fixed_text.h"
#include "runenv/text_array.h"
#include "runenv/allocation.h"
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
// fill functions write a whole array, first index fastest.
class DataSource {
 public:
  virtual ~DataSource() = default;

  std::array<Names, kDataSets> names;  // DREG, DTRAD_COMM, REG, TRAD_COMM
  std::vector<int32_t> regd;           // per detailed region: its aggregate (from 1)
  std::vector<int32_t> com;            // per detailed commodity: its aggregate

  int64_t dreg() const { return static_cast<int64_t>(names[0].size()); }
  int64_t dcomm() const { return static_cast<int64_t>(names[1].size()); }

  // DTRADE(c, r, s): dcomm x dreg x dreg.
  virtual void fill_dtrade(std::span<float> out) const = 0;
  // DTAU(t, c, r, s): 3 x dcomm x dreg x dreg.
  virtual void fill_dtau(std::span<float> out) const = 0;
  // DB07 (edition 0) or DB12 (1) over DREG x the given elements of BPIND
  // (their positions there, from 1): dreg x positions.
  virtual void fill_indicators(int edition, std::span<const int32_t> positions,
                               std::span<float> out) const = 0;
};

// ---- Generated data ------------------------------------------------------

constexpr uint64_t kGolden = 0x9e3779b97f4a7c15ULL;

// splitmix64's output function.
uint64_t mix(uint64_t z) {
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

// 32 random bits taken to 0 .. n-1 by their high bits.
uint32_t below(uint32_t u, uint32_t n) {
  return static_cast<uint32_t>((static_cast<uint64_t>(u) * n) >> 32);
}

// Runs body(first, last) over [0, count) in up to four parts at once when
// count is large.
void in_parts(int64_t count, int64_t elements, const std::function<void(int64_t, int64_t)>& body) {
  constexpr int64_t kAlone = int64_t{1} << 20;
  const int64_t parts = elements < kAlone ? 1 : std::min<int64_t>(4, count);
  if (parts <= 1) {
    body(0, count);
    return;
  }
  std::vector<std::thread> threads;
  for (int64_t p = 0; p < parts; ++p)
    threads.emplace_back(body, count * p / parts, count * (p + 1) / parts);
  for (std::thread& t : threads) t.join();
}

std::string numbered(std::string_view prefix, int32_t i, int32_t count) {
  const std::string digits = std::to_string(i);
  const std::size_t width = std::to_string(count).size();
  return std::string(prefix) + std::string(width - digits.size(), '0') + digits;
}

class GeneratedData final : public DataSource {
 public:
  GeneratedData(const DataSizes& sizes, uint64_t seed)
      : dtrade_(stream(seed, 1)), dtau_(stream(seed, 2)), db_{stream(seed, 3), stream(seed, 4)} {
    const std::array<int32_t, kDataSets> counts{sizes.dreg, sizes.dcomm, sizes.reg, sizes.comm};
    for (std::size_t k = 0; k < counts.size(); ++k)
      for (int32_t i = 1; i <= counts[k]; ++i) names[k].push_back(numbered(kPrefixes[k], i, counts[k]));
    regd = aggregate(sizes.dreg, sizes.reg);
    com = aggregate(sizes.dcomm, sizes.comm);
  }

  // Zero on the diagonal and for a quarter of the other draws, else a
  // multiple of 0.25 up to 1000.
  void fill_dtrade(std::span<float> out) const override {
    const int64_t nc = dcomm(), nr = dreg();
    in_parts(nr, nc * nr * nr, [&](int64_t s0, int64_t s1) {
      Halves bits(dtrade_);
      for (int64_t s = s0; s < s1; ++s)
        for (int64_t r = 0; r < nr; ++r) {
          const int64_t at = nc * (r + nr * s);
          for (int64_t c = 0; c < nc; ++c) {
            const uint32_t u = bits(static_cast<uint64_t>(at + c));
            const bool zero = r == s || (u & 3) == 0;
            out[static_cast<std::size_t>(at + c)] =
                zero ? 0.0f : 0.25f * static_cast<float>(1 + below(u, 4000));
          }
        }
    });
  }

  // Multiples of 0.5 up to 30, up to 10 for freight.
  void fill_dtau(std::span<float> out) const override {
    const int64_t nc = dcomm(), nr = dreg();
    in_parts(nr, 3 * nc * nr * nr, [&](int64_t s0, int64_t s1) {
      Halves bits(dtau_);
      for (int64_t s = s0; s < s1; ++s)
        for (int64_t r = 0; r < nr; ++r)
          for (int64_t c = 0; c < nc; ++c) {
            const int64_t at = 3 * (c + nc * (r + nr * s));
            for (int64_t t = 0; t < 3; ++t) {
              const uint32_t top = t == 2 ? 20 : 60;
              out[static_cast<std::size_t>(at + t)] =
                  0.5f * static_cast<float>(below(bits(static_cast<uint64_t>(at + t)), top + 1));
            }
          }
    });
  }

  // Multiples of 0.1 up to 100; the value of (r, p) is that of DB over
  // DREG x BPIND, whatever part of BPIND is asked for.
  void fill_indicators(int edition, std::span<const int32_t> positions,
                       std::span<float> out) const override {
    const int64_t nr = dreg();
    Halves bits(db_[static_cast<std::size_t>(edition)]);
    for (std::size_t p = 0; p < positions.size(); ++p)
      for (int64_t r = 0; r < nr; ++r) {
        const uint32_t u = bits(static_cast<uint64_t>(r + nr * (positions[p] - 1)));
        out[static_cast<std::size_t>(r + nr * static_cast<int64_t>(p))] =
            static_cast<float>(below(u, 1001)) / 10.0f;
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

  void fill_dtrade(std::span<float> out) const override {
    // [c][r][s]: rows sources, columns destinations.
    constexpr float flows[2][3][3] = {{{0, 4, 2}, {1, 0, 3}, {0, 5, 0}},
                                      {{0, 0, 6}, {2, 0, 0}, {8, 0, 0}}};
    for (int s = 0; s < 3; ++s)
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) out[static_cast<std::size_t>(c + 2 * (r + 3 * s))] = flows[c][r][s];
    if (arith_error_) out[0 + 2 * (1 + 3 * 2)] = -2;  // DTRADE(wheat, rb, rc)
  }

  // Tariffs by destination, export taxes by source, freight 5.
  void fill_dtau(std::span<float> out) const override {
    constexpr float tariff[3] = {4, 2, 8};
    constexpr float exptax[3] = {1, 0, 3};
    for (int s = 0; s < 3; ++s)
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) {
          const std::size_t at = static_cast<std::size_t>(3 * (c + 2 * (r + 3 * s)));
          out[at] = tariff[s];
          out[at + 1] = exptax[r];
          out[at + 2] = 5;
        }
  }

  // 10 x the region's position + the indicator's position in BPIND, 50
  // more for the 2012 edition.
  void fill_indicators(int edition, std::span<const int32_t> positions,
                       std::span<float> out) const override {
    for (std::size_t p = 0; p < positions.size(); ++p)
      for (int r = 0; r < 3; ++r)
        out[r + 3 * p] = static_cast<float>(10 * (r + 1) + positions[p] + 50 * edition);
  }

 private:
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

// The number of values of a read's array.
int64_t array_size(const Model& m, const DataSource& data, const ReadDef& read) {
  int64_t count = 1;
  for (int32_t s : read.data_sets) count *= static_cast<int64_t>(elements(m, data, s).size());
  return count;
}

// Writes one read's array as an RE header carrying its sets and elements;
// its values are made in buffer, which holds the largest array.
void put_array(int32_t unit, const Model& m, const DataSource& data, const ReadDef& read,
               std::span<float> buffer, Status& st) {
  if (st.failed()) return;
  const CoefficientDef& c = m.coefficients[static_cast<std::size_t>(read.coefficient - 1)];
  std::array<int32_t, 7> sizes{1, 1, 1, 1, 1, 1, 1};
  const std::array<int32_t, 7> ones{1, 1, 1, 1, 1, 1, 1};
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

  const std::span<float> values = buffer.first(static_cast<std::size_t>(array_size(m, data, read)));
  if (c.name == "DTRADE") {
    data.fill_dtrade(values);
  } else if (c.name == "DTAU") {
    data.fill_dtau(values);
  } else {
    // DB07 or DB12 over DREG and a part of BPIND: the positions there of
    // the part's elements.
    const Names& bpind = set_of(m, c.sets[1]).elements;
    std::vector<int32_t> at;
    for (const std::string& e : elements(m, data, read.data_sets[1]))
      at.push_back(static_cast<int32_t>(std::find(bpind.begin(), bpind.end(), e) - bpind.begin()) + 1);
    data.fill_indicators(c.name == "DB07" ? 0 : 1, at, values);
  }
  const TextArray store = text_array(stel, 12);
  PUT7RE(unit, read.header, values, sizes, ones, sizes, /*re=*/true, /*dimension_check=*/true,
         static_cast<int32_t>(nargs), fixed(c.name, 12), /*set_info=*/true, set_names,
         std::string(nargs, 'k'), positions, elad, static_cast<int32_t>(stel.size()), store,
         fixed(long_name, 70), /*echo=*/false, st);
}

// One old logical file: the names of the sets read from it, then the
// arrays and mappings read from it, in model order.
bool write_data_file(const std::filesystem::path& path, const Model& m, const DataSource& data,
                     int32_t file_number, std::span<float> buffer, std::string& error) {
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
      put_array(file.unit(), m, data, read, buffer, st);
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
  // One buffer for the values of every array, the largest's size.
  int64_t largest = 1;
  for (const ReadDef& read : m.reads)
    if (!read.by_names) largest = std::max(largest, array_size(m, data, read));
  // Left as the system gives it (every value is set by the fill before it
  // is read); a large one comes on huge pages, first touched by the fill's
  // threads.
  UninitializedArray<float> memory;
  try {
    memory = UninitializedArray<float>(largest);
  } catch (const std::bad_alloc&) {
    error = "not enough memory for an array of " + std::to_string(largest) + " values";
    return false;
  }
  const std::span<float> buffer = memory.values();

  // A file that fails removes itself; those written before it go too.
  std::vector<std::filesystem::path> written;
  bool ok = true;
  for (std::size_t f = 0; f < m.files.size() && ok; ++f) {
    if (m.files[f].type != "old") continue;
    const std::filesystem::path path = dir / m.files[f].actual;
    ok = write_data_file(path, m, data, static_cast<int32_t>(f + 1), buffer, error);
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
