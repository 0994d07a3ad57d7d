// Copies of coefficient and variable values between the model's storage
// and flat vectors.
//
// A flat vector holds one object's values with the first argument fastest;
// a coefficient without arguments has one value.  In a generated program
// (caller "kv") the values live in the model's own arrays, reached through
// model_storage_services() (statements/model_storage.h); in the
// interpreting solver (caller "zx") in the flat memories RCMEM, ICMEM,
// their post-simulation twins, UCMEM and SIMRES from each object's start.
//
//   std::vector<float> v(6);
//   KVCUVTV("kv", "cs", 7, false, 6, v, 1, 1, dummy, 1, st);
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
// lengths.  Nothing moves unless all of it fits.
void KVCUVTV(std::string_view caller, std::string_view kind, int32_t number, bool updated,
             int64_t real_length, std::span<float> real_values, int64_t real_first,
             int64_t integer_length, std::span<int32_t> integer_values, int64_t integer_first,
             Status& st);

// The other way: the storage of object `number` takes its values from the
// real vector (a real object) or the integer vector (an integer
// coefficient) from the given first positions.  Caller "kv" only.
void KV1DATCV(std::string_view caller, std::string_view kind, int32_t number, int64_t real_length,
              std::span<const float> in_real, int64_t real_first, int64_t integer_length,
              std::span<const int32_t> in_int, int64_t integer_first, Status& st);

// KVCUVTV of the current values of coefficient CSNO from position 1 of the
// real or the integer vector, for a generated program.
void SSCTRI(int32_t CSNO, int64_t real_length, std::span<float> real_values,
            int64_t integer_length, std::span<int32_t> integer_values, Status& st);
// KV1DATCV into coefficient CSNO from position 1.
void SSRITC(int32_t CSNO, int64_t real_length, std::span<const float> real_values,
            int64_t integer_length, std::span<const int32_t> integer_values, Status& st);
// KVCUVTV of the updated values of coefficient CSNO from position 1.
void SSCTU(int32_t CSNO, int64_t real_length, std::span<float> real_values, Status& st);

}  // namespace morvick

#endif
