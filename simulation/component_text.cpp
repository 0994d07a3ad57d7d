/*
 * Turns an object's kind and number into printable text such as a name with its arguments. The
 * lookup step picks the tables for the kind and yields the name and set numbers; these are checked
 * against the model's sets before anything is indexed by them. The arguments then come either from
 * set names or from element positions, which are the caller's or are worked out from a component
 * number. Failures go to the status and leave the output text and length unwritten.
 */
#include "simulation/component_text.h"

#include <algorithm>
#include <numeric>
#include <span>
#include <vector>

#include "runenv/error_reports.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "tables/components.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"

namespace morvick {

namespace {

constexpr std::string_view kComponentName = "KVCVAC";

// The object's name, its number of arguments and their sets.
struct Described {
  std::string name;
  int32_t narg = 0;
  // Only the first narg entries are meaningful; the rest stay zero.
  Extents7 sets{};
};

// Argument sets of object `number` whose sets follow one another in `all`,
// starting at 1-based position `first`.
bool take_sets(std::span<const int32_t> all, int64_t first, int32_t narg, Described& d) {
  // Seven is the capacity of sets. With first 4 and narg 2, entries 4 and 5 are read, so all must
  // hold at least 5.
  if (narg < 0 || narg > 7 || first < 1 || first - 1 + narg > static_cast<int64_t>(all.size()))
    return false;
  d.narg = narg;
  std::copy_n(all.begin() + (first - 1), narg, d.sets.begin());
  return true;
}

// The sets of object number (1-based) when they follow each other by
// object (backsolved and condensed variables).
int64_t start_after(std::span<const int32_t> nind, int32_t number) {
  int64_t first = 1;
  // Negative counts add nothing. Counts 2, 0, 1 put object 3 at position 1 + 2 + 0 = 3.
  for (int32_t i = 0; i + 1 < number; ++i) first += std::max(nind[static_cast<std::size_t>(i)], 0);
  return first;
}

bool describe(std::string_view kind, int32_t number, Described& d, Status& st) {
  const ZXINC1& z = zxinc1();
  // Wraps to a huge index when number is 0, so i may be used only after out_of_range has returned
  // false.
  const auto i = static_cast<std::size_t>(number - 1);
  auto out_of_range = [&](std::size_t n) { return number < 1 || i >= n; };
  if (kind == "cs") {
    if (out_of_range(std::min({z.CSNIND.size(), z.CSSTNP.size(), z.CSNAM.size()}))) return false;
    d.name = std::string(z.CSNAM[i]);
    d.name.resize(15, ' ');
    return take_sets(z.CSSTN, z.CSSTNP[i], z.CSNIND[i], d);
  }
  if (kind == "va") {
    if (out_of_range(std::min({z.VCNIND.size(), z.VCSTNP.size(), z.VCNAM.size()}))) return false;
    d.name = std::string(z.VCNAM[i]);
    return take_sets(z.VCSTN, z.VCSTNP[i], z.VCNIND[i], d);
  }
  if (kind == "vb") {
    if (out_of_range(std::min(z.BVCNIN.size(), z.BVCNAM.size()))) return false;
    d.name = std::string(z.BVCNAM[i]);
    // The start is summed from the counts of the preceding objects, which the bounds check above
    // has made readable.
    return take_sets(z.BVCSTN, start_after(z.BVCNIN, number), z.BVCNIN[i], d);
  }
  if (kind == "vc") {
    if (out_of_range(std::min(z.CVCNIN.size(), z.CVCNAM.size()))) return false;
    d.name = std::string(z.CVCNAM[i]);
    return take_sets(z.CVCSTN, start_after(z.CVCNIN, number), z.CVCNIN[i], d);
  }
  fail_internal(std::string("E-Unexpected CSVCTP:") + std::string(kind), kComponentName, st);
  return false;
}

}  // namespace

void KVCVAC(std::string_view kind, int32_t number, bool component_given, int64_t component,
            const Extents7& positions, std::string_view separator, bool quote, std::string& text,
            int32_t& len, Status& st) {
  Described d;
  if (!describe(kind, number, d, st)) {
    // An unknown kind has already reported its own error; a bad number or set range returns false
    // silently and is reported here.
    if (!st.failed()) fail_internal("E-Object number out of range", kComponentName, st);
    return;
  }
  const SetTableView sets = model_set_view();
  const auto nsets = static_cast<int32_t>(std::min(sets.sizes.size(), sets.names.size()));
  for (int32_t k = 0; k < d.narg; ++k)
    if (d.sets[static_cast<std::size_t>(k)] < 1 || d.sets[static_cast<std::size_t>(k)] > nsets)
      return fail_internal("E-Unexpected set number", kComponentName, st);
  // For an all-blank name find_last_not_of gives npos, and adding 1 wraps to length 0.
  const auto name_len = static_cast<int32_t>(d.name.find_last_not_of(' ') + 1);

  Extents7 pos = positions;
  std::string args(7 * 16 + 2, ' ');
  int32_t tlen = 0;
  const bool all_components = component_given && component == 0;
  if (component_given) {
    if (component < 0) return fail_internal("E-Unexpected Cmpno", kComponentName, st);
    if (all_components && d.narg > 0) {
      std::vector<int32_t> set_names(d.sets.begin(), d.sets.begin() + d.narg);
      QXAGST(d.narg, set_names, 1, sets.names, ",", args, tlen, st);
      if (trace_failed(st, kComponentName)) return;
    } else {
      Extents7 sizes{};
      // Starting at 1 gives a scalar one component. Sizes 3 and 4 give 12, so component 13 is
      // refused; an empty set gives 0 and refuses every positive component.
      int64_t size = 1;
      for (int32_t k = 0; k < d.narg; ++k) {
        sizes[static_cast<std::size_t>(k)] = sets.size(d.sets[static_cast<std::size_t>(k)]);
        size *= std::max(sizes[static_cast<std::size_t>(k)], 0);
      }
      if (component > size) {
        // The detail messages report into their own status, leaving st for the failure raised
        // below.
        Status w;
        QXTOG('t', 0, "ThisName=%t, cmpno=%i, ThisSize=%i", R"(\x)", R"(\x)", d.name, "", "",
              sat32(component), sat32(size), 0.0f, 0.0f, w);
        QXTO1("CSVCNO=%i, CSVCTP=%t", kind, number, w);
        return fail_internal("E-CMPNO out of range", kComponentName, st);
      }
      QXCNTA(component, d.narg, sizes, pos, st);
      if (trace_failed(st, kComponentName)) return;
    }
  }
  if (!all_components && d.narg > 0) {
    QXATC2(d.narg, 7, pos, d.sets, sets, separator, quote, args, tlen, st);
    if (trace_failed(st, kComponentName)) return;
  }

  std::string full = d.name.substr(0, static_cast<std::size_t>(name_len));
  const std::string_view arg_text(args.data(), static_cast<std::size_t>(std::max(tlen, 0)));
  if (d.narg == 0) {
    len = name_len;
  } else if (d.narg == 1 && !all_components) {
    // A single element gets its parentheses here, hence the 2 in len: "xp(food)" is 2 + 4 + 2 = 8.
    // Other argument texts are appended as they stand.
    full += "(";
    full += arg_text;
    full += ")";
    len = name_len + tlen + 2;
  } else {
    full += arg_text;
    len = name_len + tlen;
  }
  // The caller's size of text is kept: with size 5, "xp(food)" becomes "xp(fo", while a shorter
  // name is padded with blanks.
  const std::size_t keep = std::min(full.size(), text.size());
  std::fill(text.begin(), text.end(), ' ');
  std::copy_n(full.begin(), keep, text.begin());
}

}  // namespace morvick
