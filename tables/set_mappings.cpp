// SUBSET statements and set mappings at run time: KVNISS, KVRMPE, KVCHMR,
// KVRSMV.
#include "tables/set_mappings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "datafiles/array_descriptions.h"
#include "datafiles/char_arrays.h"
#include "datafiles/how_much_data.h"
#include "datafiles/record_checks.h"
#include "runenv/allocation.h"
#include "runenv/answers.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/text_helpers.h"
#include "tables/logical_file_services.h"
#include "tables/model_tables.h"
#include "tables/name_index.h"
#include "tables/pass_flags.h"
#include "tables/set_expressions.h"
#include "tables/set_statements.h"
#include "tables/statement_file.h"
#include "tables/stores.h"
#include "tables/subsets.h"

namespace morvick {

namespace {

// Carries out subset statements and set mappings at run time: it fills subset maps, turns element
// names into codomain positions, checks the finished mappings and stores coefficient values for
// them. The overloads with long argument lists only cut their arrays to the declared counts and
// pass them on as a SetTableView, and the view forms do the work. Set numbers, starts and element
// positions count from 1, so 1 is subtracted wherever an array is indexed. Each number is checked
// against the real storage before it is used as an index. Failures are left in st and end the
// function at once.
constexpr std::size_t W = kNameWidth;

// The case-folded index of a codomain's names, kept between calls so that
// its slots are reused.
struct MappingScratch {
  // Rebuilt by read_values for each mapping, so its contents mean nothing between calls.
  FoldedNameIndex index;
};

}  // namespace

namespace {

// The first n entries of a column of size entries, fewer when it is
// shorter.
std::size_t held(std::size_t size, int64_t n) {
  // With a column of 50 entries, n = 80 gives 50 and n = -1 gives 0, so a slice of this length
  // cannot run past the storage.
  return static_cast<std::size_t>(std::clamp<int64_t>(n, 0, static_cast<int64_t>(size)));
}

}  // namespace

// ---------------------------------------------------------------- KVNISS

void KVNISS(std::string_view caller, int32_t unit, int32_t SSNO, int64_t DSSMP,
            std::span<int32_t> SSMP, int32_t MMNST, TextArrayView STNM,
            std::span<const int32_t> SSZ, std::span<const int32_t> ELAD, int64_t MMEL,
            TextArrayView STEL, int32_t MMNFL, TextArrayView AFN, std::span<char> AFS,
            int32_t& LFNORD, int32_t RDFSNO, int32_t RDUN, bool FSTPAS, int32_t MMNSS,
            std::span<const int32_t> SSMPST, Status& st) {
  // Each column is cut to the smaller of its declared count and its real length. The other
  // overload can then test set numbers against the column sizes alone.
  const SetTableView sets{.names = STNM.slice(0, held(STNM.size(), MMNST)),
                          .sizes = SSZ.first(held(SSZ.size(), MMNST)),
                          .first_positions = ELAD.first(held(ELAD.size(), MMNST)),
                          .elements = STEL.slice(0, held(STEL.size(), MMEL)),
                          .map_starts = SSMPST.first(held(SSMPST.size(), MMNSS))};
  KVNISS(caller, unit, SSNO, DSSMP, SSMP, sets, MMNFL, AFN, AFS, LFNORD, RDFSNO, RDUN, FSTPAS, st);
}

void KVNISS(std::string_view caller, int32_t unit, int32_t SSNO, int64_t DSSMP,
            std::span<int32_t> SSMP, const SetTableView& sets, int32_t MMNFL, TextArrayView AFN,
            std::span<char> AFS, int32_t& LFNORD, int32_t RDFSNO, int32_t RDUN, bool FSTPAS,
            Status& st) {
  constexpr std::string_view kName = "KVNISS";
  // Marker and record are both read before it is decided whether the statement acts on this pass,
  // so a skipped statement is still consumed from the file.
  if (!read_statement_marker(caller, unit, "ss", kName, st)) return;
  char tag[4], kind = ' ', header[4], small_name[12], big_name[12], postsim = ' ';
  int32_t N1 = 0, small = 0, big = 0, file = 0;
  // The record has no separators: the order and widths of these fields are its layout, 50 bytes in
  // all. Changing the type or place of one would shift those after it.
  if (!read_statement_record(unit,
                             {io::bytes_into(tag), io::bytes_into(N1), io::bytes_into(small),
                              io::bytes_into(big), io::bytes_into(kind), io::bytes_into(file),
                              io::bytes_into(header), io::bytes_into(small_name),
                              io::bytes_into(big_name), io::bytes_into(postsim)},
                             nullptr, kName, st))
    return;
  // A statement that does not act on this pass returns without a failure and leaves the map alone.
  if (!subset_declaration_acts(postsim, FSTPAS)) return;

  QXTO2(R"('%t' as a subset of '%t')", R"(\x)", std::string_view(small_name, 12),
        std::string_view(big_name, 12), 0, 0, st);
  if (trace_failed(st, kName)) return;
  // The caller's subset number must name a subset of the table; the
  // record's numbers come from the statement file.
  if (SSNO < 1 || static_cast<std::size_t>(SSNO) > sets.map_starts.size())
    return fail_internal("E-Unexpected N1", kName, st);
  // A bad SSNO above is the caller's mistake and is an internal error, while a record that
  // disagrees with a valid SSNO is reported as damage to the statement file.
  if (N1 != SSNO) return fail_statement_damaged(unit, 0, "E-Unexpected N1", kName, st);
  // The shortest of the three columns sets the limit, so an accepted set number can index each of
  // them. With 10 sizes, 10 first positions and 8 names, set 9 is refused.
  const std::size_t nsets =
      std::min({sets.sizes.size(), sets.first_positions.size(), sets.names.size()});
  if (small < 1 || big < 1 || static_cast<std::size_t>(std::max(small, big)) > nsets)
    return fail_statement_damaged(unit, 0, "E-Unexpected set number", kName, st);
  if (!subset_sets_agree(unit, SSNO, small, big, sets, kName, st)) return;

  const int64_t start = sets.map_start(SSNO);
  const int32_t nsmall = sets.size(small);
  // The last place of the map is start + nsmall - 1: a start of 11 and 5 elements need place 15.
  // This tests the declared size; the real length of SSMP is tested separately below. The sum is
  // 64-bit and saturated, so it cannot wrap round to a small number.
  INCPAR(sat32(start + nsmall - 1), sat32(DSSMP), "DSSMP", st);
  if (trace_failed(st, kName)) return;

  if (kind == 'e' || kind == 'n') {
    // The map needs its place: reserved on the preliminary pass before the
    // statement runs.
    if (start <= 0) return fail_internal("E-Expect SSMPST(SSNO) > 0", kName, st);
    // A negative set size counts as an empty map.
    const int32_t n = std::max(nsmall, 0);
    if (start + n - 1 > static_cast<int64_t>(SSMP.size()))
      return fail_internal("E-Storage smaller than its declared size", kName, st);
    // From here on only the subset's own part of SSMP is handed out. A start of 11 with 5 elements
    // gives the indexes 10 to 14.
    const std::span<int32_t> map =
        SSMP.subspan(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n));
    // Kind 'e' builds the map from the two sets in the table, so it needs only their numbers. Kind
    // 'n' also needs the file, the header and the logical-file arguments.
    if (kind == 'e') {
      KVSSEL(small, big, n, map, sets, st);
    } else {
      KVSSEN(file, LFNORD, RDFSNO, MMNFL, AFN, AFS, RDUN, std::string_view(header, 4), nsmall,
             sets.size(big), n, map, st);
    }
    trace_failed(st, kName);
    return;
  }
  // Kind 'f' is valid but has no map to fill here. Its set numbers and sizes have been checked by
  // now; a kind that is none of the three is taken as damage to the file.
  if (kind == 'f') return;
  fail_statement_damaged(unit, 0, "E-Unexpected SSTP", kName, st);
}

// ---------------------------------------------------------------- KVRMPE

namespace {

constexpr std::string_view kRmpe = "KVRMPE";

// The count (message 1) or length (message 2) report, naming the file
// read on unit.
void report_strings(std::string_view mapping, int message, int32_t expected,
                    std::string_view header, int32_t found, int32_t unit, Status& st) {
  QXTO1(R"(\n \%\% Error reading elements for set mapping '%t'.)", mapping, 0, st);
  if (trace_failed(st, kRmpe)) return;
  if (message == 1) {
    QXTOG('t', 0, R"(\n  Expected %i strings at header '%s' but found %i.)", R"(\x)", R"(\x)",
          header, " ", " ", expected, found, 0.0f, 0.0f, st);
    if (trace_failed(st, kRmpe)) return;
    // The count message has already printed the header, so a blank one is passed here. The length
    // message does not show it and passes it on below.
    name_failed_read(unit, "");
    fail_traced("E-Unexpected number of strings", kRmpe, st);
  } else {
    QXTOG('t', 0, R"(\n Found strings of length %i but expect strings of %s.)", R"(\x)", R"(\x)",
          "length 12 or less", " ", " ", found, 0, 0.0f, 0.0f, st);
    if (trace_failed(st, kRmpe)) return;
    name_failed_read(unit, header);
    fail_traced("E-Unexpected length of strings", kRmpe, st);
  }
}

// Where the names come from, one at a time.
class NameSource {
 public:
  // Virtual because KVRMPE destroys the sources through a pointer to this base class.
  virtual ~NameSource() = default;
  // The next name (12 characters) into name; false on failure (reported).
  virtual bool next(std::string& name, Status& st) = 0;
};

// Holds a reference and not a copy, so the array must outlive the source. The end is not tested in
// next(): array_source has compared the number of strings with N, and read_values asks for N names
// at most.
class ArraySource final : public NameSource {
 public:
  explicit ArraySource(const TextArray& names) : names_(names) {}
  bool next(std::string& name, Status&) override {
    name.assign(names_[k_++]);
    return true;
  }

 private:
  const TextArray& names_;
  std::size_t k_ = 0;
};

class LineSource final : public NameSource {
 public:
  explicit LineSource(int32_t unit) : unit_(unit) {}
  bool next(std::string& name, Status& st) override {
    // The line is read straight into the existing characters of name, so the caller must pass a
    // string that already has its full length, as read_values does.
    const int32_t r = io::read_line(unit_, std::span<char>(name.data(), name.size()));
    if (r == 0) return true;
    report_record_read_failure(unit_, r, kRmpe, st);
    return false;
  }

 private:
  int32_t unit_;
};

// Gives back the answer without checking it against the codomain. An unknown name ends the whole
// reading in read_values and is not asked for again.
class AnswerSource final : public NameSource {
 public:
  bool next(std::string& name, Status& st) override {
    QXINCS(name, st);
    return !trace_failed(st, kRmpe);
  }
};

// What the phases of KVRMPE read: the mapping, the values wanted (N of
// them, or the single one of an element) and where the names come from.
struct MappingRead {
  int32_t file;  // -1: the terminal
  std::string_view header;
  int32_t N;
  bool single;
  std::string_view mapping, domain, codomain, element;
  int32_t RDUN;
  bool text;  // a text file (blank header) rather than a Header Array file
};

// The title: the mapping, with the element or the subset read.
bool show_title(const MappingRead& m, std::string_view subset, int32_t M, Status& st) {
  // For mapping MAP the title reads MAP("food") when a single element is read and MAP(SUB) for a
  // subset. KVRMPE passes M as 0 for a single element, so the two forms cannot meet.
  std::string title(sig(m.mapping));
  if (m.single) {
    title += "(\"";
    title += sig(m.element);
    title += "\")";
  } else if (M >= 1) {
    title += "(";
    title += sig(subset);
    title += ")";
  }
  // Long names are cut so that the title stays within 80 characters.
  if (title.size() > 80) title.resize(80);
  QXTO1(R"(\n Reading the values of set mapping '%t')", title, 0, st);
  return !trace_failed(st, kRmpe);
}

// The names come from the terminal.
std::unique_ptr<NameSource> terminal_source(const MappingRead& m, Status& st) {
  // A null result, here and in the two functions below, means that the failure is already in st,
  // so KVRMPE stops without adding a report.
  QXTO1(R"(\n Reading the set mapping '%t' which maps)", m.mapping, 0, st);
  if (trace_failed(st, kRmpe)) return nullptr;
  QXTO2(R"(  the set '%t' into the set '%t'.)", R"(\x)", m.domain, m.codomain, 0, 0, st);
  if (trace_failed(st, kRmpe)) return nullptr;
  if (m.single) {
    QXTO2(R"(Just reading %s "%t".)", R"(\x)", "where the mapping maps the element", m.element, 0,
          0, st);
    if (trace_failed(st, kRmpe)) return nullptr;
  }
  QXTO1(R"(\n Expecting %i character strings, all elements of)", "", m.N, st);
  if (trace_failed(st, kRmpe)) return nullptr;
  QXTO1(R"(\n  the set '%t'. Please input them one per line.)", m.codomain, 0, st);
  if (trace_failed(st, kRmpe)) return nullptr;
  return std::make_unique<AnswerSource>();
}

// The names come from a text file, one per line after its how-much-data
// line.
std::unique_ptr<NameSource> text_source(const MappingRead& m, Status& st) {
  Extents7 sizes{};
  Extents7 arg_sets{};
  TextArray arg_elements(7, W);
  int32_t nsizes = 0;
  char type = 'c';
  std::string order(3, ' '), found_header(4, ' '), long_name(70, ' '), coefficient(W, ' ');
  bool nothing = false, ok = false, header_found = false, long_name_found = false,
       coefficient_found = false;
  // This call must come before the first name is read, as it takes the how-much-data line and
  // leaves the file at the names that LineSource reads. No sets are checked, hence the empty set
  // arguments.
  TXHMDF(m.RDUN, sizes, nsizes, /*type_test=*/true, type, order, nothing, ok, header_found,
         found_header, long_name_found, long_name, /*set_check=*/false, coefficient_found,
         /*set_table_size=*/0, /*nsets=*/0, TextArrayView(), coefficient, arg_sets, arg_elements,
         st);
  if (trace_failed(st, kRmpe)) return nullptr;
  // The two failure answers are tested before the sizes, which have a meaning only when the line
  // was read and understood.
  if (nothing) return (report_record_read_failure(m.RDUN, io::kEndOfFile, kRmpe, st), nullptr);
  if (!ok) return (report_record_read_failure(m.RDUN, 0, kRmpe, st), nullptr);
  // The first size is the number of strings and the second their length. With N = 5, a line giving
  // 5 strings of length 8 passes, while 6 strings or a length of 13 are refused.
  if (sizes[0] != m.N) return (report_strings(m.mapping, 1, m.N, m.header, sizes[0], m.RDUN, st), nullptr);
  if (sizes[1] > static_cast<int32_t>(W))
    return (report_strings(m.mapping, 2, m.N, m.header, sizes[1], m.RDUN, st), nullptr);
  return std::make_unique<LineSource>(m.RDUN);
}

// The names come from a Header Array file, read whole into from_file.
std::unique_ptr<NameSource> array_source(const MappingRead& m, TextArray& from_file, Status& st) {
  // The description is fetched before the data so that a wrong type or count gets its own message
  // and nothing is allocated for it.
  const auto [letter, ndim, sizes, amount] = describe_array(m.RDUN, m.header, st);
  if (trace_failed(st, kRmpe)) return nullptr;
  if (letter == 'r' || letter == 'i') {
    const bool real = letter == 'r';
    QXTO(real ? R"(\n Expected character data, found real data)"
              : R"(\n Expected character data, found integer data)",
         st);
    if (trace_failed(st, kRmpe)) return nullptr;
    QXTO1(R"(at header '%s'.)", m.header, 0, st);
    if (trace_failed(st, kRmpe)) return nullptr;
    fail_traced(real ? "E-Expected character data, found real data"
                     : "E-Expected character data, found integer data",
                kRmpe, st);
    return nullptr;
  }
  // Real and integer data are mistakes in the user's file and were reported above as such. Any
  // other letter is treated as an internal error.
  if (letter != 'c') {
    QXTO1(R"(\n Unexpected data type at header '%s'.)", m.header, 0, st);
    if (trace_failed(st, kRmpe)) return nullptr;
    fail_internal("E-Unexpected data type: " + std::string(1, letter), kRmpe, st);
    return nullptr;
  }
  if (amount != m.N)
    return (report_strings(m.mapping, 1, m.N, m.header, sat32(amount), m.RDUN, st), nullptr);
  try {
    // At least one row is made, so N = 0 gives a usable array although nothing is read into it.
    from_file = make_texts(std::max(m.N, 1), W);
  } catch (const std::bad_alloc&) {
    QXAERR(iostat_no_memory(), st);
    PERETM(kRmpe, st);
    return nullptr;
  }
  int32_t count = 0, length = 0;
  std::string long_name(70, ' ');
  if (m.N > 0) {
    GETCVN(m.RDUN, m.header, from_file, m.N, 1, count, length, long_name, st);
    if (trace_failed(st, kRmpe)) return nullptr;
  }
  // The source refers to the caller's from_file; an array local to this function would be gone by
  // the time the names are fetched.
  return std::make_unique<ArraySource>(from_file);
}

// Each name becomes its position in the codomain (names first.. of the
// element store): value k of the N goes to place `at` + k - 1.
void read_values(const MappingRead& m, NameSource& source, TextArrayView codomain_names,
                 std::span<int32_t> values, int64_t at, Status& st) {
  // The index is built once and then searched for each name, which saves a pass over the codomain
  // per name. Case is folded, so "Food" and "FOOD" find the same element.
  FoldedNameIndex& index = ctx().part<MappingScratch>().index;
  index.build(codomain_names);
  std::string name(W, ' ');
  for (int32_t k = 1; k <= m.N; ++k) {
    if (!source.next(name, st)) return;
    const int32_t p = index.find(name);
    // Positions count from 1, so 0 is free to mean not found. The values of earlier names are
    // already stored at this point and stay there after the failure.
    if (p == 0) {
      QXTO2(R"(\n \%\% The element '%t' is not in the codomain of)",
            R"(\n     the set mapping '%t'.)", name, m.mapping, 0, 0, st);
      if (trace_failed(st, kRmpe)) return;
      // Input from the terminal has no file to name, and a text file has no header to give.
      if (m.file != -1) name_failed_read(m.RDUN, m.text ? std::string_view() : m.header);
      return fail_traced("E-Element not in codomain", kRmpe, st);
    }
    // Subtracts 1 for the place and 1 for k: with at = 11 the first name goes to index 10 and the
    // fifth to index 14. KVRMPE has checked this range beforehand.
    values[static_cast<std::size_t>(at - 2 + k)] = p;
  }
}

}  // namespace

void KVRMPE(int32_t file, std::string_view header, int32_t n_domain, int32_t n_codomain,
            int32_t n_domain_search, std::string_view mapping, std::string_view domain,
            std::string_view codomain, int32_t dim, std::span<int32_t> values, int32_t start,
            int64_t MMEL, TextArrayView STEL, int32_t ELAD_codomain, int32_t ELAD_domain,
            int32_t nmaps, std::span<const int32_t, 6> /*arg_sets*/, std::string_view subset,
            char kind, std::string_view element, int64_t /*DSSMP*/,
            std::span<const int32_t> /*SSMP*/, int32_t /*MMNSS*/,
            std::span<const int32_t> /*SSMPST*/, std::span<const int32_t> /*SSIOS*/, int32_t RDUN,
            int32_t& LFNORD, int32_t RDFSNO, int32_t MMNFL, TextArrayView AFN,
            std::span<char> AFS, Status& st) {
  // The members are filled by position and many neighbours are int32_t, so a swapped pair would
  // compile without complaint. The order here must match the declaration of MappingNames.
  const MappingNames read{file, header, n_domain, n_codomain, n_domain_search,
                          mapping, domain, codomain, dim, values, start, ELAD_codomain,
                          ELAD_domain, nmaps, subset, kind, element};
  // Only the element names are set in the view, since the other overload uses no other column of
  // it.
  KVRMPE(read, SetTableView{.elements = STEL.slice(0, held(STEL.size(), MMEL))}, RDUN, LFNORD,
         RDFSNO, MMNFL, AFN, AFS, st);
}

void KVRMPE(const MappingNames& read, const SetTableView& sets, int32_t RDUN, int32_t& LFNORD,
            int32_t RDFSNO, int32_t MMNFL, TextArrayView AFN, std::span<char> AFS, Status& st) {
  // These names are bound by position as well and must follow the same order as the members.
  const auto& [file, header, n_domain, n_codomain, n_domain_search, mapping, domain, codomain,
               dim, values, start, ELAD_codomain, ELAD_domain, nmaps, subset, kind, element] =
      read;
  const TextArrayView STEL = sets.elements;
  const bool single = kind == 'e';
  const bool terminal = file == -1;
  // A blank header selects a text file. The second test tells it apart from a header with one real
  // character.
  const bool text = !terminal && KRSLL(header) == 1 && header[0] == ' ';
  const MappingRead m{file,     header, single ? 1 : n_domain, single, mapping, domain,
                      codomain, element, RDUN, text};
  // A single element ignores nmaps, so it is not caught by the refusal of subsets below.
  const int32_t M = single ? 0 : nmaps;
  if (!show_title(m, subset, M, st)) return;
  // Values read over subsets of the domain are not read here.
  if (M >= 1) return fail_internal("E-Unexpected SSTP0", kRmpe, st);

  // An empty set passes whatever its first position is. Otherwise the last name must lie in the
  // store: first 11 and count 5 need 15 names. The sum is 64-bit, so large numbers cannot wrap.
  const auto names_in_store = [&](int32_t first, int32_t count) {
    return count <= 0 ||
           (first >= 1 && int64_t{first} + count - 1 <= static_cast<int64_t>(STEL.size()));
  };
  if (!names_in_store(ELAD_codomain, n_codomain))
    return fail_internal("E-Unexpected ELAD of the codomain", kRmpe, st);

  // The entry of the single value: the domain element's position among all
  // element names.
  int64_t single_entry = 0;
  if (single) {
    bool found = false;
    int32_t index = 0;
    // Looks for the element among the domain's names, while index comes back as a position in the
    // whole element store. For a single value this position takes the place of start: index 23
    // writes to values[22].
    GICFD(element, dim_of(STEL.size()), STEL, ELAD_domain, n_domain_search, found, index, st);
    if (trace_failed(st, kRmpe)) return;
    if (!found) {
      QXTO2(R"(\n \%\% Element "%t" is not in the domain "%t"   of this mapping.)", R"(\x)",
            element, domain, 0, 0, st);
      if (trace_failed(st, kRmpe)) return;
      return fail_traced("E-Element not in domain of mapping", kRmpe, st);
    }
    single_entry = index;
  }
  // Takes the smaller of the declared dimension and the real length, so neither limit can be
  // passed.
  const int64_t room = std::min<int64_t>(dim, static_cast<int64_t>(values.size()));
  const bool fits = single ? single_entry <= room
                           : m.N <= 0 || (start >= 1 && int64_t{start} + m.N - 1 <= room);
  // The checks on numbers and storage all come before the file is opened, so a refused call reads
  // nothing.
  if (!fits) return fail_internal("E-Storage smaller than its declared size", kRmpe, st);

  // The source of the names.
  if (!terminal &&
      !open_logical_file(file, text ? 't' : 'h', RDUN, LFNORD, RDFSNO, MMNFL, AFN, AFS, kRmpe,
                         st))
    return;
  // Declared before source so that it is destroyed after it, because an ArraySource keeps a
  // reference to this array.
  TextArray from_file;
  const std::unique_ptr<NameSource> source = terminal ? terminal_source(m, st)
                                             : text   ? text_source(m, st)
                                                      : array_source(m, from_file, st);
  if (source == nullptr) return;
  // The first position of an empty codomain was not checked above, so it is not used here and an
  // empty view is passed instead.
  const TextArrayView codomain_names =
      n_codomain > 0 ? STEL.slice(static_cast<std::size_t>(ELAD_codomain - 1),
                                  static_cast<std::size_t>(n_codomain))
                     : TextArrayView();
  read_values(m, *source, codomain_names, values, single ? single_entry : start, st);
}

// ---------------------------------------------------------------- KVCHMR

void KVCHMR(bool check, std::string_view mapping, int32_t domain_set, int32_t codomain_set,
            int32_t MMNST, std::span<const int32_t> SSZ, std::span<const int32_t> values,
            int32_t start, char onto, std::string_view domain, std::string_view codomain,
            int64_t MMEL, TextArrayView STEL, int32_t offset, Status& st) {
  // A negative MMNST is raised to 0 before the conversion, which would otherwise turn it into a
  // huge unsigned count.
  const std::size_t nsets = std::min(static_cast<std::size_t>(std::max(MMNST, 0)), SSZ.size());
  KVCHMR(check, mapping, domain_set, codomain_set,
         SetTableView{.sizes = SSZ.first(nsets),
                      .elements = STEL.slice(0, held(STEL.size(), MMEL))},
         values, start, onto, domain, codomain, offset, st);
}

void KVCHMR(bool check, std::string_view mapping, int32_t domain_set, int32_t codomain_set,
            const SetTableView& sets, std::span<const int32_t> values, int32_t start, char onto,
            std::string_view domain, std::string_view codomain, int32_t offset, Status& st) {
  constexpr std::string_view kName = "KVCHMR";
  // With check false nothing is examined, not even the set numbers.
  if (!check) return;
  const std::size_t nsets = sets.sizes.size();
  if (domain_set < 1 || codomain_set < 1 ||
      static_cast<std::size_t>(std::max(domain_set, codomain_set)) > nsets)
    return fail_internal("E-Unexpected set number", kName, st);
  const int32_t C = sets.size(codomain_set);
  const int32_t D = std::max(sets.size(domain_set), 0);
  // An empty domain needs no valid start, because no value is read for it.
  if (D > 0 && (start < 1 || int64_t{start} + D - 1 > static_cast<int64_t>(values.size())))
    return fail_internal("E-Storage smaller than its declared size", kName, st);
  const std::span<const int32_t> v =
      D > 0 ? values.subspan(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(D))
            : std::span<const int32_t>();

  // One pass marks the codomain elements hit and notes whether any value
  // is out of range; those are then reported position by position.
  std::vector<uint8_t> hit(static_cast<std::size_t>(std::max(C, 0)) + 1, 0);
  bool out_of_range = false;
  // With C = 3 and the values 2, 2, 5, element 2 is marked once and 5 sets out_of_range. Slot 0 of
  // hit stays unused, so a value serves directly as its index.
  for (const int32_t value : v) {
    if (value >= 1 && value <= C) {
      hit[static_cast<std::size_t>(value)] = 1;
    } else {
      out_of_range = true;
    }
  }
  // The values are walked a second time only when something is wrong. Every bad position is
  // reported before the failure is set, and the onto test is then not reached.
  if (out_of_range) {
    for (int32_t k = 1; k <= D; ++k) {
      const int32_t value = v[static_cast<std::size_t>(k - 1)];
      if (value >= 1 && value <= C) continue;
      QXTO2(R"(\n \%\% The value %i in position %i of set mapping '%t' )",
            R"(\n     is out of range.)", mapping, " ", value, k, st);
      if (trace_failed(st, kName)) return;
      QXTO1(R"( (This value should be between 1 and %i.))", "", C, st);
      if (trace_failed(st, kName)) return;
    }
    return fail_traced("E-Set mapping goes out of range", kName, st);
  }
  // '?' asks for the range check alone, 'o' for the onto check as well.
  if (onto == '?') return;
  if (onto != 'o') return fail_internal("E-Unexpected ONTOCH: " + std::string(1, onto), kName, st);

  // Report the codomain elements missed in increasing order.
  const int64_t held = static_cast<int64_t>(sets.elements.size());
  bool missed = false;
  for (int32_t j = 1; j <= C; ++j) {
    if (hit[static_cast<std::size_t>(j)] != 0) continue;
    // The blank line is printed once, ahead of the first missed element, and not at all when the
    // mapping is onto.
    if (!missed) {
      QXTO(" ", st);
      if (trace_failed(st, kName)) return;
      missed = true;
    }
    // A negative offset means that the element names cannot be looked up, so the element is
    // reported by its number in the codomain.
    if (offset < 0) {
      QXTOG('t', 0, R"( \%\% Set mapping "%t" is not onto since nothing from)",
            R"(\n  set "%t" maps onto element number %i of set "%t".)", R"(\x)", mapping, domain,
            codomain, j, 0, 0.0f, 0.0f, st);
      if (trace_failed(st, kName)) return;
      continue;
    }
    // The offset is the number of names stored ahead of the codomain's first, so with offset 10
    // element 3 is name 13. The test must precede element_at, which is given that position.
    if (int64_t{offset} + j > held)
      return fail_internal("E-Storage smaller than its declared size", kName, st);
    QXTO1(R"( \%\% Set mapping "%t" is not onto since nothing from)", mapping, 0, st);
    if (trace_failed(st, kName)) return;
    QXTOG('t', 0, R"(  set "%t" maps onto element "%t" of set "%t".)", R"(\x)", R"(\x)", domain,
          sets.element_at(int64_t{offset} + j), codomain, 0, 0, 0.0f, 0.0f, st);
    if (trace_failed(st, kName)) return;
  }
  // The failure is set after the loop so that all missed elements are listed first. For the values
  // 1 and 3 with C = 3, only element 2 is reported.
  if (missed) fail_traced("E-Mapping " + std::string(sig(mapping)) + " is not onto", kName, st);
}

// ---------------------------------------------------------------- KVRSMV

void KVRSMV(int32_t CSNO, int32_t domain_set, int32_t MMNST, std::span<const int32_t> SSZ,
            int32_t MMNCS, std::span<int32_t> SMVLST, Status& st) {
  const auto held = static_cast<std::size_t>(
      std::clamp<int64_t>(MMNST, 0, static_cast<int64_t>(SSZ.size())));
  KVRSMV(CSNO, domain_set, SetTableView{.sizes = SSZ.first(held)}, MMNCS, SMVLST, st);
}

void KVRSMV(int32_t CSNO, int32_t domain_set, const SetTableView& sets, int32_t MMNCS,
            std::span<int32_t> SMVLST, Status& st) {
  constexpr std::string_view kName = "KVRSMV";
  // Inside the interpreting solver the call does nothing, so neither SMVLST nor the stored values
  // change.
  if (kvbas1().interpreting_solver) return;
  // CSNO must fit both the declared count and the real length of SMVLST, because it is used as an
  // index into the list at the end.
  if (domain_set < 1 || static_cast<std::size_t>(domain_set) > sets.sizes.size() || CSNO < 1 ||
      CSNO > MMNCS || static_cast<std::size_t>(CSNO) > SMVLST.size())
    return fail_internal("E-Unexpected set or coefficient number", kName, st);
  // The store is shared between calls, and each call puts its values after the NSTMVAL entries
  // already in use.
  KVSMVL& kept = kvsmvl();
  // An empty domain still takes one entry, so the part reserved for a coefficient is never empty.
  const int32_t n = std::max(1, sets.size(domain_set));
  const int64_t used = kept.NSTMVAL;
  // The sum is formed in 64 bits and tested before it is narrowed to int32_t below. A store that
  // would outgrow that type is reported as a lack of memory.
  if (used + n > std::numeric_limits<int32_t>::max()) {
    QXAERR(iostat_no_memory(), st);
    PERET(kName);
    return;
  }
  KVSMVL_ALLSMV('d', static_cast<int32_t>(used + n), st);
  if (trace_failed(st, kName)) return;
  // Confirms that entries used to used + n - 1 exist before a part of the store is handed out for
  // writing.
  if (used < 0 || static_cast<int64_t>(kept.STMVAL.size()) < used + n)
    return fail_internal("E-Unexpected NSTMVAL", kName, st);
  ZXINC4& m = zxinc4();
  // The span is made only now, after the allocation call, because a span taken earlier would be
  // left dangling if the storage moved.
  set_statement_services().coefficient_values(
      CSNO, m.DRCMEM, m.RCMEM, n,
      std::span<int32_t>(kept.STMVAL).subspan(static_cast<std::size_t>(used),
                                              static_cast<std::size_t>(n)),
      st);
  if (trace_failed(st, kName)) return;
  // The start is recorded counting from 1: with used = 40 and n = 5, SMVLST gets 41 and NSTMVAL
  // becomes 45. Both are set only after the values have arrived, so a failed call does not claim
  // the new entries.
  SMVLST[static_cast<std::size_t>(CSNO - 1)] = static_cast<int32_t>(used + 1);
  kept.NSTMVAL = static_cast<int32_t>(used + n);
}

}  // namespace morvick
