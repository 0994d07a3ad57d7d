// The evaluator's stacks: the growable arrays of units KRSTACK and KRZXIM,
// their allocators, the fixed token records of LENGTHS and the walk mode
// KRRW.
//
// The expression walker, its operator handlers, the token writer KRTTK and
// the expression text writer keep their working state in these arrays.
// Each unit is one context record made of one struct per allocation group;
// a group's arrays share one capacity (its MM... member) and an
// `allocated` flag.  The tops (TPVESK, ...) are members of the unit and
// are kept by the users: the allocators never read or change them.
//
// Every allocator takes (action, size, minimum, status):
//   'p'  creates the group with `size` entries (an allocated group is the
//        allocation error "E-Trying to allocate something already
//        allocated": test `allocated` first when the group may exist);
//   'd'  grows or resizes an allocated group to `size`, keeping entries
//        1..C of the present capacity C; when `size` cannot be had, to
//        `minimum`.  Both are raised to at least C first, so "d" never
//        loses entries.  A group that is not allocated is the error
//        "E-Trying to deallocate something not allocated";
//   other letters: the internal error "E-Unexpected ACTION".
// A failed allocation reports "E-Insufficient memory" with the allocator's
// name and leaves the group unallocated with capacity 0.  New entries are
// zero or blank.
//
//   KRSTACK& s = krstack();
//   if (!s.VeskGroup::allocated) KRAVEK('p', 10 * n, 0, st);
//   if (s.TPVESK + 2 > s.MMVESK) KRAVEK('d', 2 * (s.TPVESK + 2), s.TPVESK + 2, st);
//   s.VESK.assign(s.TPVESK++, "O*  ");          // record TPVESK + 1
//
// The records of VESK and OESK are written through KRTTK
// (formulas/token_records.h), which grows them itself.
#ifndef MORVICK_FORMULAS_EVALUATOR_STACKS_H
#define MORVICK_FORMULAS_EVALUATOR_STACKS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "runenv/context.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// ---- Unit KRSTACK ------------------------------------------------------

// KRAVTK: one entry per value on the walker's value stack (top TPVTSK).
struct ValueStackGroup {
  bool allocated = false;
  int32_t MMVTSK = 0;
  std::vector<char> VTSK;       // value type: "r", "i", "v", "z", "0", "1", "l", "f"
  std::vector<int32_t> VELSK;   // records the value takes on VESK
  std::vector<int32_t> NSVESK;  // not read by this program
  std::vector<char> ECSK;       // complexity: "t" token, "s" product, "w" sum level
  TextArray EISK{0, 4};         // expression-information marks
  int32_t& capacity() { return MMVTSK; }
  auto arrays() { return std::tie(VTSK, VELSK, NSVESK, ECSK, EISK); }
};

// KRAOPK: one entry per operator waiting to be reduced (top TPOPSK).
struct OperatorStackGroup {
  bool allocated = false;
  int32_t MMOPSK = 0;
  TextArray OPSK{0, 6};          // operator name
  std::vector<char> OPBRSK;      // not read by this program
  std::vector<int32_t> OPINSK;   // not read by this program
  std::vector<float> RPOPSK;     // not read by this program
  std::vector<int32_t> OELSK;    // records the operator takes on OESK
  int32_t& capacity() { return MMOPSK; }
  auto arrays() { return std::tie(OPSK, OPBRSK, OPINSK, RPOPSK, OELSK); }
};

// KRAMOK: open constructs (top TPMOSK): "a" condition of an ALL, "s" sum,
// "e" BCE, "p" product, "x" MAXS, "n" MINS, "c" an open condition.
struct ConstructStackGroup {
  bool allocated = false;
  int32_t MMMOSK = 0;
  std::vector<char> MOSK;
  int32_t& capacity() { return MMMOSK; }
  auto arrays() { return std::tie(MOSK); }
};

// KRANCK: not read by this program.
struct NcskGroup {
  bool allocated = false;
  int32_t MMNCSK = 0;
  std::vector<int32_t> NCSK;
  int32_t& capacity() { return MMNCSK; }
  auto arrays() { return std::tie(NCSK); }
};

// KRAINK: index and set number of each open ALL and VSUM.
struct IndexStackGroup {
  bool allocated = false;
  int32_t MMINSK = 0;
  std::vector<int32_t> STNISK;
  std::vector<int32_t> INNISK;
  std::vector<int32_t> XXUSED;  // not read by this program
  TextArray INISK{0, 12};        // not read by this program
  TextArray STISK{0, 12};        // not read by this program
  int32_t& capacity() { return MMINSK; }
  auto arrays() { return std::tie(STNISK, INNISK, XXUSED, INISK, STISK); }
};

// KRALBK: not read by this program.
struct LabelStackGroup {
  bool allocated = false;
  int32_t MMLBSK = 0;
  std::vector<int32_t> XLBSK;
  std::vector<int32_t> XLBSKLGNO;
  int32_t& capacity() { return MMLBSK; }
  auto arrays() { return std::tie(XLBSK, XLBSKLGNO); }
};

// KRAVEK: the value-expression stack, token records of 4 characters
// (top TPVESK).
struct VeskGroup {
  bool allocated = false;
  int32_t MMVESK = 0;
  TextArray VESK{0, 4};
  int32_t& capacity() { return MMVESK; }
  auto arrays() { return std::tie(VESK); }
};

// KRAVNK: not read by this program.
struct VnskGroup {
  bool allocated = false;
  int32_t MMVNSK = 0;
  std::vector<int32_t> VNSK;
  int32_t& capacity() { return MMVNSK; }
  auto arrays() { return std::tie(VNSK); }
};

// KRAOEK: the operator-expression stack, token records of 4 characters
// (top TPOESK).
struct OeskGroup {
  bool allocated = false;
  int32_t MMOESK = 0;
  TextArray OESK{0, 4};
  int32_t& capacity() { return MMOESK; }
  auto arrays() { return std::tie(OESK); }
};

// KRAXVK: not read by this program.
struct XveskGroup {
  bool allocated = false;
  int32_t MMXVSK = 0;
  TextArray XVESK{0, 4};
  int32_t& capacity() { return MMXVSK; }
  auto arrays() { return std::tie(XVESK); }
};

struct KRSTACK : ValueStackGroup,
                 OperatorStackGroup,
                 ConstructStackGroup,
                 NcskGroup,
                 IndexStackGroup,
                 LabelStackGroup,
                 VeskGroup,
                 VnskGroup,
                 OeskGroup,
                 XveskGroup {
  int32_t TPVTSK = 0;
  int32_t TPOPSK = 0;
  int32_t TPMOSK = 0;
  int32_t TPVESK = 0;
  int32_t TPOESK = 0;
  // The complexity kind the binary-operator handler gives a quotient:
  // "s", a product-level value.
  char DivisionECSKChar = 's';
};
inline KRSTACK& krstack() { return ctx().part<KRSTACK>(); }

void KRAVTK(char action, int32_t size, int32_t minimum, Status& st);
void KRAOPK(char action, int32_t size, int32_t minimum, Status& st);
void KRAMOK(char action, int32_t size, int32_t minimum, Status& st);
void KRANCK(char action, int32_t size, int32_t minimum, Status& st);
void KRAINK(char action, int32_t size, int32_t minimum, Status& st);
void KRALBK(char action, int32_t size, int32_t minimum, Status& st);
void KRAVEK(char action, int32_t size, int32_t minimum, Status& st);
void KRAVNK(char action, int32_t size, int32_t minimum, Status& st);
void KRAOEK(char action, int32_t size, int32_t minimum, Status& st);
void KRAXVK(char action, int32_t size, int32_t minimum, Status& st);

// ---- Unit KRZXIM -------------------------------------------------------

// KRAGOP .. KRAGSK and KRAFXK: not read by this program.
struct ZxopGroup {
  bool allocated = false;
  int32_t MMZXOP = 0;
  TextArray ZXOP{0, 2};
  int32_t& capacity() { return MMZXOP; }
  auto arrays() { return std::tie(ZXOP); }
};

struct ZxintGroup {
  bool allocated = false;
  int32_t MMZXIN = 0;
  std::vector<int32_t> ZXINT;
  int32_t& capacity() { return MMZXIN; }
  auto arrays() { return std::tie(ZXINT); }
};

struct ZxrcGroup {
  bool allocated = false;
  int32_t MMZXRC = 0;
  TextArray ZXRC{0, 20};
  int32_t& capacity() { return MMZXRC; }
  auto arrays() { return std::tie(ZXRC); }
};

struct ZxicGroup {
  bool allocated = false;
  int32_t MMZXIC = 0;
  TextArray ZXIC{0, 20};
  int32_t& capacity() { return MMZXIC; }
  auto arrays() { return std::tie(ZXIC); }
};

struct ZxskGroup {
  bool allocated = false;
  int32_t MMZXSK = 0;
  std::vector<char> ZXVTSK;
  std::vector<int32_t> ZXRSSK;
  std::vector<int32_t> ZXLNSK;
  int32_t& capacity() { return MMZXSK; }
  auto arrays() { return std::tie(ZXVTSK, ZXRSSK, ZXLNSK); }
};

// KRAFSK: open function calls of an arithmetic-error search (top TPFSK).
struct FunctionStackGroup {
  bool allocated = false;
  int32_t MMFNSK = 0;
  TextArray FNSK{0, 12};        // function name
  std::vector<int32_t> FNNASK;  // not read by this program
  int32_t& capacity() { return MMFNSK; }
  auto arrays() { return std::tie(FNSK, FNNASK); }
};

struct FunctionValueGroup {
  bool allocated = false;
  int32_t MMFXSK = 0;
  std::vector<char> FNVTSK;
  std::vector<int32_t> FNRSSK;
  std::vector<int32_t> FNLNSK;
  int32_t& capacity() { return MMFXSK; }
  auto arrays() { return std::tie(FNVTSK, FNRSSK, FNLNSK); }
};

struct KRZXIM : ZxopGroup,
                ZxintGroup,
                ZxrcGroup,
                ZxicGroup,
                ZxskGroup,
                FunctionStackGroup,
                FunctionValueGroup {
  int32_t TPFSK = 0;
};
inline KRZXIM& krzxim() { return ctx().part<KRZXIM>(); }

void KRAGOP(char action, int32_t size, int32_t minimum, Status& st);
void KRAGIN(char action, int32_t size, int32_t minimum, Status& st);
void KRAGRC(char action, int32_t size, int32_t minimum, Status& st);
void KRAGIC(char action, int32_t size, int32_t minimum, Status& st);
void KRAGSK(char action, int32_t size, int32_t minimum, Status& st);
void KRAFSK(char action, int32_t size, int32_t minimum, Status& st);
void KRAFXK(char action, int32_t size, int32_t minimum, Status& st);

// ---- Fixed token records -------------------------------------------------

// The encoded records the operator handlers insert and look for, each one
// 4-character token record as the token writer stores it.  Loaded at start
// (and by the context's reset); nothing assigns them.
struct LENGTHS {
  std::string open_parenthesis = "O(  ";   // op "("
  std::string close_parenthesis = "O)  ";  // op ")"
  std::string begin_condition = "XBCO";    // op "BCOND"
  std::string end_condition = "XECO";      // op "ECOND"
  std::string and_operator = "OAND";       // op "AND", between sub-conditions
  std::string begin_ce = "OBCE";           // op "BCE"
  std::string end_ce = "OECE";             // op "ECE"
  std::string end_sum = "XESU";            // op "ESUM"
  std::string real_negation = "ORN ";      // op "RN"
  std::string real_one = "R1.0";           // rc "1.0"
};
inline const LENGTHS& lengths() { return ctx().part<LENGTHS>(); }

// ---- Walk mode -----------------------------------------------------------

// AreFixing: 0 while the walker checks ("check"), 1 while it fixes ("fix").
struct KRRW {
  int32_t AreFixing = 0;
};
inline KRRW& krrw() { return ctx().part<KRRW>(); }

}  // namespace morvick

#endif
