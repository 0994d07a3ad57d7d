// Storage positions of the coefficients, the dimension slots of
// coefficients and variables, the size of the equation system and the
// MODEL REPORT, planned once after the preliminary pass.
//
// Every coefficient and variable has seven dimension slots (CSDIM,
// VCDIM): slot k holds the size of the set of argument k, and 1 beyond
// the last argument.  Totals are held in 64 bits and refused above the
// largest integer (2147483647).
#ifndef MORVICK_TABLES_STORAGE_POSITIONS_H
#define MORVICK_TABLES_STORAGE_POSITIONS_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// One planning of the coefficients' storage positions (KVAPR1) by name:
// the lengths it fills, the subset-map end it writes and the coefficient
// table it reads and fills.
struct CoefficientPlacement {
  bool prelim;                           // the preliminary pass: ordinary coefficients
  bool& done;                            // set
  int64_t& real_length;                  // the ordinary memories, counted from 0
  int64_t& integer_length;
  int64_t& ps_real_length;               // the post-simulation memories
  int64_t& ps_integer_length;
  double& real_length_d;                 // the same four as 64-bit reals
  double& integer_length_d;
  double& ps_real_length_d;
  double& ps_integer_length_d;
  int32_t nssmp;                         // the subset-map total
  int32_t numss;                         // subsets in use
  std::span<int32_t> ssmpst;             // SSMPST(numss + 1) set to nssmp + 1
  int32_t mmncs;                         // rows of the coefficient table
  int32_t numcs;                         // coefficients in use
  std::span<int64_t> cswkst;             // CSWKST: the start placed
  std::span<const int32_t> csnind;       // CSNIND
  std::span<const int32_t> csstnp;       // CSSTNP
  std::span<const char> cstp;            // CSTP: 'r' real, 'i' integer
  std::span<int32_t> csdim;              // CSDIM (mmncs x 7), filled
  std::span<const char> cspostsim;       // CSPOSTSIM
  std::span<const int32_t> csstn;        // CSSTN
};

// Places every coefficient of one kind in the real or integer coefficient
// memory (CSWKST) and fills its dimension slots (CSDIM): on the
// preliminary pass the ordinary coefficients, into real_length and
// integer_length (and their 64-bit real forms); otherwise the
// post-simulation ones, into the post-simulation lengths.  The sizes of
// the sets come from set_table.
void KVAPR1(const CoefficientPlacement& placement, const SetTableView& set_table, Status& st);

// KVAPR1 with its arguments one by one, the set sizes as their column;
// the caller code and the coefficient names are not used.
inline void KVAPR1(std::string_view, bool prelim, bool& done, int64_t& real_length,
                   int64_t& integer_length, int64_t& ps_real_length, int64_t& ps_integer_length,
                   double& real_length_d, double& integer_length_d, double& ps_real_length_d,
                   double& ps_integer_length_d, int32_t nssmp, int32_t numss,
                   std::span<int32_t> ssmpst, int32_t mmncs, int32_t numcs,
                   std::span<int64_t> cswkst, std::span<const int32_t> csnind,
                   std::span<const int32_t> csstnp, std::span<const char> cstp, TextArrayView,
                   std::span<int32_t> csdim, std::span<const char> cspostsim,
                   std::span<const int32_t> csstn, std::span<const int32_t> ssz, Status& st) {
  KVAPR1(CoefficientPlacement{prelim, done, real_length, integer_length, ps_real_length,
                              ps_integer_length, real_length_d, integer_length_d,
                              ps_real_length_d, ps_integer_length_d, nssmp, numss, ssmpst, mmncs,
                              numcs, cswkst, csnind, csstnp, cstp, csdim, cspostsim, csstn},
         SetTableView{.sizes = ssz}, st);
}

// Fills the dimension slots of the variables (VCDIM, mmnvc x 7), counts
// the rows and columns of the equation system of the condensed model and
// the components of its largest condensed or backsolved variable, checks
// them against the largest integer and writes the MODEL REPORT.  With
// eq_system clear all six results are 0 and nothing is done.  The caller
// code is not used; numeq is the number of equation blocks in use.
void KVAPR2(std::string_view caller, int32_t mmnvc, int32_t numvc, std::span<const int32_t> vcnind,
            std::span<const int32_t> vcstnp, std::span<int32_t> vcdim, std::span<const char> vcstat,
            std::span<const int32_t> vcstn, std::span<const int32_t> ssz, int32_t numeq,
            std::span<const int32_t> eqnind, std::span<const int32_t> eqstnp,
            std::span<const char> eqstat, std::span<const int32_t> eqstn, bool eq_system,
            bool doing_simulation, int32_t& rows, int32_t& columns, int32_t& largest,
            double& rows_d, double& columns_d, double& largest_d, Status& st);
// KVAPR2 over the set tables: the sizes of the sets come from set_table.
void KVAPR2(std::string_view caller, int32_t mmnvc, int32_t numvc,
            std::span<const int32_t> vcnind, std::span<const int32_t> vcstnp,
            std::span<int32_t> vcdim, std::span<const char> vcstat,
            std::span<const int32_t> vcstn, const SetTableView& set_table, int32_t numeq,
            std::span<const int32_t> eqnind, std::span<const int32_t> eqstnp,
            std::span<const char> eqstat, std::span<const int32_t> eqstn, bool eq_system,
            bool doing_simulation, int32_t& rows, int32_t& columns, int32_t& largest,
            double& rows_d, double& columns_d, double& largest_d, Status& st);

// A component count (not negative) as a short text for the MODEL REPORT:
// the digits below 10000, else whole thousands with " thousand" below
// 10000000, else whole millions with " million"; left-justified into text
// (its size is its declared length).
void QXRPSIZE(float value, std::string& text, Status& st);

}  // namespace morvick

#endif
