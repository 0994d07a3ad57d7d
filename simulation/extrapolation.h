// Extrapolation of the results of two or three multi-step calculations to
// infinitely many steps, and the copies of the updated coefficient values
// that carry each calculation's values to it.
//
// Abscissae: x_i = steps_i for the Euler method ("euler"), steps_i squared
// for the others (midpoint, Gragg), whose error falls with the square of the
// step length.  Arithmetic is in long double (x87 extended precision).
#ifndef MORVICK_SIMULATION_EXTRAPOLATION_H
#define MORVICK_SIMULATION_EXTRAPOLATION_H

#include <array>
#include <cstdint>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

using StepCounts = std::array<int32_t, 3>;

// The number of leading significant figures on which x and y agree, 0 to
// max_figures.  Equal values (and NaN) agree to max_figures; a finite value
// and an infinite one to 0.
void KVNFA(float x, float y, int32_t max_figures, int32_t& figures, Status& st);

// Classifies three results by how their pairwise extrapolations agree and
// how their differences behave: code 3 to 18 (-1 before classification).
// agree_a and agree_b are the figures of agreement (agree_b after the
// percentage transform of kind "p").  Only ncalc 3 is handled
// ("E-Not implemented" otherwise).
void KVTDS(int32_t ncalc, const StepCounts& steps, float s1, float s2, float s3,
           std::string_view method, int32_t machf, int32_t rf, int32_t& code, int32_t& agree_a,
           char kind, int32_t& agree_b, Status& st);

// Richardson extrapolation of two (ncalc 2) or three (ncalc 3) results;
// with three, KVTDS's code may replace it by the average or by s3 (debug
// options 194 to 196 switch that off).  Other ncalc leave result alone.
void KVREX1(int32_t ncalc, const StepCounts& steps, double s1, double s2, double s3,
            std::string_view method, int32_t rf, double& result, Status& st);

// At the end of multi-step calculation k (1..3), the updated values of every
// updated coefficient go into that calculation's copy (UCMEMUD5..7).
void KVUCM567(int32_t k, Status& st);

// UCMEMExtrap position by position from the copies of the ncalc
// calculations (a copy of UCMEMUD5 for ncalc 1); the copies are freed.
void KVUCMEXT(int32_t ncalc, const StepCounts& steps, std::string_view method, int32_t rf,
              Status& st);

}  // namespace morvick

#endif
