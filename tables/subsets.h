// Subset chains and subset declarations.
//
// A subset declaration d says that its small set SSLTSN(d) is a subset of
// its big set SSBGSN(d).  For an ordinary declaration the run keeps a map,
// SSMP(SSMPST(d) + k - 1) = position in the big set of the small set's
// k-th element; for an intertemporal one an offset SSIOS(d): element k of
// the small set is element k + SSIOS(d) of the big set.
//
// Records of a subset statement on the auxiliary statement file (one
// binary record each; caller "kv" reads the marker first, caller "zx" the
// data record only):
//   marker         tag (4), kind "ss" (2)
//   intertemporal  tag (4), SSNO, small, big, element kind (1), small name
//                  (12), big name (12), post-sim flag (1)         42 bytes
//   complement     tag (4), I1, I2, NSSMAP, NSSMAP declaration numbers,
//                  small name (12), big name (12), post-sim flag (1)
//   ordinary       tag (4), SSNO, small, big, source (1), file, header (4),
//                  small name (12), big name (12), post-sim flag (1) 50 bytes
//
// Arguments that the routines' descriptions mark "not used", and the
// declared lengths of names (the widths of the text arrays), are not taken.
#ifndef MORVICK_TABLES_SUBSETS_H
#define MORVICK_TABLES_SUBSETS_H

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "runenv/context.h"
#include "runenv/hooks.h"
#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// ---- Chains -----------------------------------------------------------

// Whether set A is a subset of set B through a chain of declarations 1 to
// NUMSS.  found at level 0 when A = B; otherwise level is the chain's
// length and chain[offset .. offset+level-1] holds its declarations, the
// first with small set A, the last with big set B.  With honour_postsim,
// declarations of the post-simulation part are ignored.  chain_size and
// chain_name are the chain array's declared size and name for the room
// check.
void KRSMIS(int32_t A, int32_t B, bool honour_postsim, int32_t NUMSS,
            std::span<const int32_t> SSLTSN, std::span<const int32_t> SSBGSN, bool& found,
            int32_t& level, int32_t chain_size, std::string_view chain_name, int32_t offset,
            std::span<int32_t> chain, Status& st);
// KRSMIS over the first sets.subset_count declarations of the set tables.
void KRSMIS(int32_t A, int32_t B, bool honour_postsim, const SetTableView& sets, bool& found,
            int32_t& level, int32_t chain_size, std::string_view chain_name, int32_t offset,
            std::span<int32_t> chain, Status& st);

// One step of the depth-first walk over the cycle-free chains of
// declarations upward from A: repeated calls give every such chain, in
// declaration order, each ending at the newest superset.
void KRSMNS(int32_t A, int32_t& level, bool honour_postsim, int32_t NUMSS,
            std::span<const int32_t> SSLTSN, std::span<const int32_t> SSBGSN,
            int32_t chain_size, std::string_view chain_name, int32_t offset,
            std::span<int32_t> chain, bool& found, Status& st);
void KRSMNS(int32_t A, int32_t& level, bool honour_postsim, const SetTableView& sets,
            int32_t chain_size, std::string_view chain_name, int32_t offset,
            std::span<int32_t> chain, bool& found, Status& st);

// The post-simulation letter of a declaration as the chain walk asks for
// it: KRSSSP (statements/postsim_flags.h), installed at start-up.  Tests put
// a double here.
struct SubsetServices {
  Hook<"KRSSSP", void(int32_t, char&, Status&)> postsim_letter;
};
inline SubsetServices& subset_services() { return installed_hooks<SubsetServices>; }

// ---- Declarations -----------------------------------------------------

// Reads an intertemporal declaration's records from unit and, on the pass
// it acts on, sets SSIOS(SSNO): from the sets' start positions STIST
// (element kind "i") or from the position of the small set's first element
// name among the big set's names ("f", "=").
void KVISS(std::string_view caller, int32_t unit, int32_t SSNO, std::span<int32_t> SSIOS,
           std::span<const int32_t> SSZ, std::span<const int32_t> STIST,
           std::span<const int32_t> ELAD, int64_t MMEL, TextArrayView STEL, bool FSTPAS,
           Status& st);
// KVISS over the set tables: sizes, start positions, first positions and
// element names come from `sets`, the sets being those of all three
// columns.  SSIOS is the offset column it writes.
void KVISS(std::string_view caller, int32_t unit, int32_t SSNO, std::span<int32_t> SSIOS,
           const SetTableView& sets, bool FSTPAS, Status& st);

// Reads a complement declaration's record from unit (the new subset
// `small` holds the elements of I1 that are not in I2; the record lists the
// chain of declarations from I2 up to I1) and, on the pass it acts on,
// writes its map from SSMP(SSMPST(SSNO)).  dssmp_name names DSSMP in the
// room check.  Uses the work array QXIWK.IWORK.
void KVSSC(std::string_view caller, int32_t unit, bool FSTPAS, int32_t SSNO,
           std::span<const int32_t> SSMPST, int32_t small, std::span<const int32_t> SSZ,
           int64_t DSSMP, std::string_view dssmp_name, std::span<int32_t> SSMP, Status& st);
// KVSSC over the set tables: sizes, the declarations in use and their map
// starts come from `sets`; SSMP (DSSMP entries) is the map store it reads
// the chain's maps from and writes the new map into.
void KVSSC(std::string_view caller, int32_t unit, bool FSTPAS, int32_t SSNO,
           const SetTableView& sets, int32_t small, int64_t DSSMP, std::string_view dssmp_name,
           std::span<int32_t> SSMP, Status& st);

// map[k-1] = position in set `big` of the k-th element of set `small`,
// found by name (letters without case, trailing blanks ignored); map holds
// DIMMAP entries.  An element not in the big set: the explanation and "E-
// Subset declaration not satisfied".
void KVSSEL(int32_t small, int32_t big, int32_t DIMMAP, std::span<int32_t> map, int64_t MMEL,
            TextArrayView STEL, TextArrayView STNM, std::span<const int32_t> SSZ,
            std::span<const int32_t> ELAD, Status& st);
void KVSSEL(int32_t small, int32_t big, int32_t DIMMAP, std::span<int32_t> map,
            const SetTableView& sets, Status& st);

// Reads N element numbers, each in 1..U and all distinct, at header of the
// logical file `file` (version slot `kind`) into numbers[0..N-1] (DIM
// entries).  The file is opened on unit (KVCFN, KVCOFL) only when it is not
// open_file, the one open there now.
void KVSSEN(int32_t file, int32_t& open_file, int32_t kind, int32_t MMNFL, TextArrayView AFN,
            std::span<char> AFS, int32_t unit, std::string_view header, int32_t N, int32_t U,
            int32_t DIM, std::span<int32_t> numbers, Status& st);

// ---- Kept set-mapping values -----------------------------------------

// The values of the kept set mappings, one mapping after another (SMVLST0
// holds each one's start).
struct KVSMVL {
  bool allocated = false;
  int32_t DSTMVAL = 0;  // allocated entries
  int32_t NSTMVAL = 0;  // entries in use
  std::vector<int32_t> STMVAL;
};
inline KVSMVL& kvsmvl() { return ctx().part<KVSMVL>(); }

// "p": allocate n entries (DSTMVAL = n).  "d": grow to n entries keeping
// 1..NSTMVAL when n exceeds DSTMVAL, else nothing.  Other letters: nothing.
void KVSMVL_ALLSMV(char action, int32_t n, Status& st);

}  // namespace morvick

#endif
