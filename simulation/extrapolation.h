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
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runenv/extended_precision.h"
#include "runenv/status.h"

namespace morvick {

using StepCounts = std::array<int32_t, 3>;

struct DecimalScales;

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

// KVREX1 with three results, decided in double precision for many values
// with one setting.  Each quantity the extended-precision form rounds or
// compares is formed in double with a bound on its distance from the
// extended value; a value is decided only where every rounding and every
// comparison comes out the same anywhere within those bounds, so a decided
// result has the bits of KVREX1's result rounded to single precision, and
// the code is KVTDS's.  A quantity too near a tie between two single-
// precision values is formed in extended precision alone.  Undecided
// values (near a comparison boundary, infinite or not a number, denormal
// references, results more than a factor 2^27 apart) must go the extended
// way.  Values this decides raise no arithmetic problem in the extended
// form either, so checking the flags around a block of them stays exact.
class ThreePointScreen {
 public:
  // rf the figures required; the debug options 194-196 are read here.
  ThreePointScreen(const StepCounts& steps, std::string_view method, int32_t machf, int32_t rf);

  // False when the setting is one the screen does not handle (steps not
  // increasing or above 2^20, MACHF outside 1..15, rounding not to nearest).
  bool usable() const { return usable_; }

  // The result as stored (single precision) and KVTDS's code, when decided.
  bool decide(float s1, float s2, float s3, float& result, int32_t& code) const;

  // The results of n values s1[i], s2[i], s3[i] into result[i] by the
  // commonest cases alone, four at a time in straight-line arithmetic:
  // every pairwise extrapolation agreeing to MACHF figures, or the
  // differences' ratio near W with every pair agreeing to at least one
  // figure (both keep the extrapolated value).  The positions of the values
  // left undecided go to undecided (room for n); returns their number.
  std::size_t decide_run(const float* s1, const float* s2, const float* s3, std::size_t n,
                         float* result, uint32_t* undecided) const;

  // What decide_run reads: the weights and the bounds with their margins.
  struct FourAtOnce {
    bool usable = false;
    bool exact_terms = false;
    std::array<double, 3> high{}, low{}, term{};
    double all_figures = 0, one_figure = 0, fair_low = 0, fair_high = 0;
  };

  // The figures on which x and y agree (KVNFA with MaxFig = MACHF), or -1
  // when undecided.
  int32_t figures(float x, float y) const;

 private:
  bool pairwise(std::size_t p, float sa, float sb, float& e) const;
  int32_t agreement(float x, float y) const;
  static int32_t within(double d1, double d2, double low, double high);

  bool usable_ = false;
  const DecimalScales* scales_ = nullptr;
  std::array<bool, 3> exact_pairs_{};  // the pairwise extrapolations' products exact
  bool exact_terms_ = false;  // the three-point terms exact
  int32_t machf_ = 6;
  int32_t rf_ = 0;
  bool keep_formula_ = false;
  bool keep_on_divergence_ = false;
  bool keep_on_oscillation_ = false;
  std::array<double, 3> high_{}, low_{};  // pairwise weights 12, 23, 13
  std::array<long double, 3> x_{}, high_x_{}, low_x_{};  // abscissae, extended weights
  std::array<double, 3> term_{};          // three-point weights
  double half_tolerance_ = 0;             // 0.5 * 10^-MACHF
  float small5_ = 0, small6_ = 0, small10_ = 0;
  double near_low_ = 0, near_high_ = 0;   // (2/3) W, (4/3) W
  double fair_low_ = 0, fair_high_ = 0;   // 0.4 W, 1.6 W
  FourAtOnce four_{};
  // The figure count's last step by binary octave of the scaled difference.
  struct OctaveFigures {
    int32_t figures = 0;         // S in the octave below the limit, or with none
    int32_t limit_figures = -1;  // the k of the limit in the octave, -1 none
    double limit_below = 0, limit_above = 0;
  };
  static constexpr int32_t kLowestOctave = -60, kHighestOctave = 4;
  std::array<OctaveFigures, kHighestOctave - kLowestOctave + 1> octaves_{};
};

// At the end of multi-step calculation k (1..3), the updated values of every
// updated coefficient go into that calculation's copy (UCMEMUD5..7).
void KVUCM567(int32_t k, Status& st);

// UCMEMExtrap position by position from the copies of the ncalc
// calculations (a copy of UCMEMUD5 for ncalc 1); the copies are freed.
void KVUCMEXT(int32_t ncalc, const StepCounts& steps, std::string_view method, int32_t rf,
              Status& st);

}  // namespace morvick

#endif
