// Sizes of coefficients and variables, and the records a coefficient takes
// on a work file.
#ifndef MORVICK_TABLES_OBJECT_SIZES_H
#define MORVICK_TABLES_OBJECT_SIZES_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/calls.h"
#include "runenv/context.h"
#include "runenv/set_table_view.h"
#include "runenv/status.h"

namespace morvick {

// Number of components of coefficient ("cs") or variable ("vc") `number`:
// the product of the sizes of its argument sets, 1 without arguments,
// refused when larger than the largest integer.
void KVCVSIZ(std::string_view kind, int32_t number, int32_t& size, Status& st);

// The size limit of one array: size becomes the product of the nargs
// sizes (1 without arguments), or 0 with the user's message and "E-One
// array too large" when the array has more components than the largest
// integer.  description (80) names the array ("Coefficient <name>").
void KVTARSZ(int32_t nargs, std::span<const int32_t> sizes, std::string_view description,
             int32_t& size, Status& st);

// Which condensed ("c") and backsolved ("b") variables keep levels values:
// one letter per such variable into letters ("y" when its levels flag is
// nonzero, else "n"), and total the components of the "y" ones.  expected
// is the number of such variables the caller counted.
void KVLEVC(int32_t numvc, std::span<const char> vcstat, std::span<const int32_t> ncp,
            std::span<const int32_t> levels, int32_t expected, std::span<char> letters,
            int32_t& total, Status& st);

// Sizes of nobj objects: object i has nargs[i-1] argument sets, listed one
// object after another in sets; flag "y" gives the product of their sizes,
// "n" gives 0.
void KVOBSZ(int32_t nobj, std::span<const int32_t> nargs, std::span<const int32_t> sets,
            std::span<const char> flags, std::span<const int32_t> ssz, std::span<int32_t> sizes,
            Status& st);
// KVOBSZ over the set tables: the sizes of the sets come from set_table.
void KVOBSZ(int32_t nobj, std::span<const int32_t> nargs, std::span<const int32_t> sets,
            std::span<const char> flags, const SetTableView& set_table, std::span<int32_t> sizes,
            Status& st);

// Number of records coefficient csno takes on a work file so that each
// record fits the record limit.
int32_t KVCSMR(int32_t csno, std::span<const int32_t> csnind, std::span<const int32_t> csstnp,
               std::span<const int32_t> csstn, std::span<const int32_t> ssz, Status& st);
// KVCSMR over the set tables: the sizes of the sets come from set_table.
int32_t KVCSMR(int32_t csno, std::span<const int32_t> csnind, std::span<const int32_t> csstnp,
               std::span<const int32_t> csstn, const SetTableView& set_table, Status& st);

// The two size services as KVAPR3 reaches them: KVCVSIZ and KVCSMR.
// Tests of KVAPR3 put doubles here (the record is reset with the context).
struct ObjectSizeServices {
  Call<void(std::string_view, int32_t, int32_t&, Status&)> cvsiz = &KVCVSIZ;
  Call<int32_t(int32_t, std::span<const int32_t>, std::span<const int32_t>,
               std::span<const int32_t>, const SetTableView&, Status&)>
      csmr = [](int32_t csno, std::span<const int32_t> csnind, std::span<const int32_t> csstnp,
                std::span<const int32_t> csstn, const SetTableView& set_table, Status& st) {
        return KVCSMR(csno, csnind, csstnp, csstn, set_table, st);
      };
};
inline ObjectSizeServices& object_size_services() { return ctx().part<ObjectSizeServices>(); }

}  // namespace morvick

#endif
