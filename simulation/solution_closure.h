// The closure of an earlier Solution file, restricted to its condensed
// variables.
//
// The readers of the model description on a Solution file belong to a
// later layer (solution/); they are reached through the hooks of
// solution_file_services(), installed at start-up.
#ifndef MORVICK_SIMULATION_SOLUTION_CLOSURE_H
#define MORVICK_SIMULATION_SOLUTION_CLOSURE_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/hooks.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// RMODEL, TMODEL, RDVARS and OPPTR (solution/description_readers.h).
struct SolutionFileServices {
  Hook<"RMODEL",
       void(int32_t, bool, std::string_view, std::string&, int32_t&, std::string&, Status&)>
      rmodel;
  Hook<"TMODEL", void(int32_t, std::string_view, int32_t, std::string_view, Status&)> tmodel;
  Hook<"RDVARS", void(int32_t, bool, std::string_view, int32_t, std::string_view, int32_t&,
                      int32_t&, TextArraySpan, std::span<int32_t>, Status&)>
      rdvars;
  Hook<"OPPTR",
       void(int32_t, std::span<const int32_t>, std::span<const int32_t>, std::span<const int32_t>,
            int32_t, std::span<int32_t>, int32_t&, std::span<int32_t>, std::span<int32_t>, Status&)>
      opptr;
};
inline SolutionFileServices& solution_file_services() {
  return installed_hooks<SolutionFileServices>;
}

// Reads the closure of the Solution file on unit: ncond condensed
// variables with their names (15 characters), component counts, exogenous
// and endogenous pointer lists (lists of declared length mmlist, named
// dim_name).  With count_only only ncond is found.  mmcomp is the largest
// number of components allowed, work an array of at least mmcomp entries.
// With check_model the file's model identity is shown.
void RDENSL(int32_t unit, bool count_only, int32_t& ncond, int32_t mmcomp, std::span<int32_t> work,
            std::string& model_name, int32_t& version, std::string& identifier, TextArraySpan names,
            std::span<int32_t> vncp, std::span<int32_t> exo_counts, std::span<int32_t> endo_counts,
            int32_t mmlist, std::string_view dim_name, int32_t& exo_nlist,
            std::span<int32_t> exo_list, int32_t& endo_nlist, std::span<int32_t> endo_list,
            bool check_model, Status& st);

}  // namespace morvick

#endif
