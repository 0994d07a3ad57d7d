// One-dimensional chunk records: a slice of a real, integer or character
// array stored as a short run of records that count down.
//
// Record: [leading text] KREC TOTAL N values...
//   KREC  records of this array still to come, this one included (1 in the
//         last); TOTAL the number of values of the whole array; N those in
//         this record.  An empty array is one record 1, 0, 0.
// Capacity of a record from the caller's record limit M (values, or
// characters for strings): M - 4 values with a leading text ("B" form),
// M - 3 without; strings (M - 4) / L or (M - 3) / L.
//
// Writers take ARRAY(start..start+count-1) (positions 1-based, dim the
// declared size, which the span must hold); readers read one whole array
// into ARRAY(start) onward and return its TOTAL as count, never storing a
// value beyond dim.
//
//   WR1R1B(unit, dim, values, 1, n, 8000, "    ", st);
//   std::string work(4, ' ');
//   int32_t got;
//   R1R1BD(unit, dim, "MMSHK", values, 1, got, "    ", work, st);
#ifndef MORVICK_DATAFILES_CHUNK_RECORDS_H
#define MORVICK_DATAFILES_CHUNK_RECORDS_H

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// ---- Writers ----------------------------------------------------------
void WR1R1B(int32_t unit, int32_t dim, std::span<const float> array, int32_t start,
            int32_t count, int32_t limit, std::string_view lead, Status& st);
void WR1I1B(int32_t unit, int32_t dim, std::span<const int32_t> array, int32_t start,
            int32_t count, int32_t limit, std::string_view lead, Status& st);
void WR1C1B(int32_t unit, int32_t dim, TextArrayView array, int32_t start, int32_t count,
            int32_t limit, std::string_view lead, Status& st);
void WR1R1(int32_t unit, int32_t dim, std::span<const float> array, int32_t start, int32_t count,
           int32_t limit, Status& st);
void WR1I1(int32_t unit, int32_t dim, std::span<const int32_t> array, int32_t start,
           int32_t count, int32_t limit, Status& st);
void WR1C1(int32_t unit, int32_t dim, TextArrayView array, int32_t start, int32_t count,
           int32_t limit, Status& st);

// ---- Readers with a leading text; too small an array is a parameter
// problem naming dim_name (INCPAR) -------------------------------------
void R1R1BD(int32_t unit, int32_t dim, std::string_view dim_name, std::span<float> array,
            int32_t start, int32_t& count, std::string_view expected, std::string& work,
            Status& st);
// R1I1BD may tell placed, after each record, which values it has just put
// in place (0-based position and count), so that a caller can look at them
// while they are in the cache.
using ChunkObserver = std::function<void(int64_t, int64_t)>;
void R1I1BD(int32_t unit, int32_t dim, std::string_view dim_name, std::span<int32_t> array,
            int32_t start, int32_t& count, std::string_view expected, std::string& work,
            Status& st, const ChunkObserver* placed = nullptr);
void R1C1BD(int32_t unit, int32_t dim, std::string_view dim_name, TextArraySpan array,
            int32_t start, int32_t& count, std::string_view expected, std::string& work,
            Status& st);

// ---- Readers whose too-small array is the coded check "E 3 240" -------
void RD1I1B(int32_t unit, int32_t dim, std::span<int32_t> array, int32_t start, int32_t& count,
            std::string_view expected, std::string& work, Status& st);
void RD1C1B(int32_t unit, int32_t dim, TextArraySpan array, int32_t start, int32_t& count,
            std::string_view expected, std::string& work, Status& st);
void RD1R1(int32_t unit, int32_t dim, std::span<float> array, int32_t start, int32_t& count,
           Status& st);
void RD1I1(int32_t unit, int32_t dim, std::span<int32_t> array, int32_t start, int32_t& count,
           Status& st);
void RD1C1(int32_t unit, int32_t dim, TextArraySpan array, int32_t start, int32_t& count,
           Status& st);

// Skips n whole arrays of the form without leading text.
void SKAR(int32_t unit, int32_t n, Status& st);

}  // namespace morvick

#endif
