// Copies of coefficient and variable values between the model's own storage
// and flat vectors.
#ifndef MORVICK_STATEMENTS_COEFFICIENT_COPIES_H
#define MORVICK_STATEMENTS_COEFFICIENT_COPIES_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// The current values of object `number` (kind "cs" a coefficient, "vc" a
// variable; with `updated` a coefficient's updated values), in component
// order, first argument fastest: a real object into real_values from
// position real_first, an integer coefficient into integer_values from
// integer_first.  real_length and integer_length are the vectors' declared
// lengths.
void KVCUVTV(std::string_view caller, std::string_view kind, int32_t number, bool updated,
             int64_t real_length, std::span<float> real_values, int64_t real_first,
             int64_t integer_length, std::span<int32_t> integer_values, int64_t integer_first,
             Status& st);

// KVCUVTV of the current values of coefficient CSNO from position 1 of the
// real or the integer vector, for a generated program.
void SSCTRI(int32_t CSNO, int64_t real_length, std::span<float> real_values,
            int64_t integer_length, std::span<int32_t> integer_values, Status& st);

}  // namespace morvick

#endif
