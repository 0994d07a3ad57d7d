// SUBSET statements and set mappings at run time.
//
//   KVNISS  runs one ordinary SUBSET statement: reads its records and, on
//           the pass it acts on, builds the subset's map in SSMP from
//           SSMPST(SSNO) (by element names or element numbers on a file);
//   KVRMPE  reads a set mapping given as element names (a Header Array
//           file, a text file or the terminal) into positions in the
//           codomain;
//   KVCHMR  checks a mapping's values: in range, and onto when asked;
//   KVRSMV  keeps a copy of a mapping's values in KVSMVL (tables/subsets.h)
//           and records where in SMVLST0.
// A set mapping's values are one entry per element of its domain: the
// position, from 1, in the codomain of the element's image.
// Names are compared as the list search GICFD compares them (letters
// without case, trailing blanks ignored, a blank name matches nothing).
#ifndef MORVICK_TABLES_SET_MAPPINGS_H
#define MORVICK_TABLES_SET_MAPPINGS_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// Reads the next SUBSET statement on unit (marker and data record for
// caller "kv", the data record for "zx") and, on the pass it acts on,
// writes the map of subset SSNO from SSMP(SSMPST(SSNO)): kind "e" by the
// element names in STEL, kind "n" from the element numbers at the record's
// header of its logical file (opened on RDUN when it is not LFNORD), kind
// "f" nothing.
void KVNISS(std::string_view caller, int32_t unit, int32_t SSNO, int64_t DSSMP,
            std::span<int32_t> SSMP, int32_t MMNST, TextArrayView STNM,
            std::span<const int32_t> SSZ, std::span<const int32_t> ELAD, int64_t MMEL,
            TextArrayView STEL, int32_t MMNFL, TextArrayView AFN, std::span<char> AFS,
            int32_t& LFNORD, int32_t RDFSNO, int32_t RDUN, bool FSTPAS, int32_t MMNSS,
            std::span<const int32_t> SSMPST, Status& st);
// KVNISS over the set tables: set names, sizes, first positions, element
// names and the subset map starts come from `sets`, the sets and subsets
// being those of its columns.
void KVNISS(std::string_view caller, int32_t unit, int32_t SSNO, int64_t DSSMP,
            std::span<int32_t> SSMP, const SetTableView& sets, int32_t MMNFL, TextArrayView AFN,
            std::span<char> AFS, int32_t& LFNORD, int32_t RDFSNO, int32_t RDUN, bool FSTPAS,
            Status& st);

// Reads the values of set mapping `mapping` (domain `domain`, codomain
// `codomain`) given as element names.  Source: logical file -1 is the
// terminal; otherwise a blank header a text file, another header a Header
// Array file, the file being opened on RDUN when it is not LFNORD.
//   kind blank (nmaps 0): n_domain names; the k-th gives values[start+k-2];
//   kind "e": one name, the image of domain element `element`, stored at
//     the entry of that element's position among all element names (found
//     from ELAD_domain over n_domain_search names).
// Each name is looked up among the n_codomain names of the codomain from
// STEL(ELAD_codomain).  values has dim entries.  Reading over subsets
// (nmaps >= 1, with sets arg_sets and subset name subset) is not done here:
// it is refused as an internal error.
void KVRMPE(int32_t file, std::string_view header, int32_t n_domain, int32_t n_codomain,
            int32_t n_domain_search, std::string_view mapping, std::string_view domain,
            std::string_view codomain, int32_t dim, std::span<int32_t> values, int32_t start,
            int64_t MMEL, TextArrayView STEL, int32_t ELAD_codomain, int32_t ELAD_domain,
            int32_t nmaps, std::span<const int32_t, 6> arg_sets, std::string_view subset,
            char kind, std::string_view element, int64_t DSSMP, std::span<const int32_t> SSMP,
            int32_t MMNSS, std::span<const int32_t> SSMPST, std::span<const int32_t> SSIOS,
            int32_t RDUN, int32_t& LFNORD, int32_t RDFSNO, int32_t MMNFL, TextArrayView AFN,
            std::span<char> AFS, Status& st);
// What KVRMPE reads and where it puts it: its arguments but the set tables
// and the logical files, as above.
struct MappingNames {
  int32_t file = 0;  // logical file, -1 the terminal
  std::string_view header;
  int32_t n_domain = 0;
  int32_t n_codomain = 0;
  int32_t n_domain_search = 0;
  std::string_view mapping;  // the names of the mapping and its two sets
  std::string_view domain;
  std::string_view codomain;
  int32_t dim = 0;  // entries of values
  std::span<int32_t> values;
  int32_t start = 1;
  int32_t elad_codomain = 0;  // first positions of the two sets' names
  int32_t elad_domain = 0;
  int32_t nmaps = 0;
  std::string_view subset;
  char kind = ' ';
  std::string_view element;
};
// KVRMPE over the set tables: the element names in store (MMEL of STEL) are
// the view's; the subset maps are not read.
void KVRMPE(const MappingNames& read, const SetTableView& sets, int32_t RDUN, int32_t& LFNORD,
            int32_t RDFSNO, int32_t MMNFL, TextArrayView AFN, std::span<char> AFS, Status& st);

// With check set: every value of the mapping (values from start, one per
// element of set domain_set) must lie in 1..SSZ(codomain_set); with onto
// "o" every codomain element must be hit ("?" not required).  offset is
// the codomain's ELAD minus 1; a negative offset shows missed elements by
// number instead of by name.
void KVCHMR(bool check, std::string_view mapping, int32_t domain_set, int32_t codomain_set,
            int32_t MMNST, std::span<const int32_t> SSZ, std::span<const int32_t> values,
            int32_t start, char onto, std::string_view domain, std::string_view codomain,
            int64_t MMEL, TextArrayView STEL, int32_t offset, Status& st);
// KVCHMR over the set tables: sets 1..sets.sizes.size(), the element names
// of elements.
void KVCHMR(bool check, std::string_view mapping, int32_t domain_set, int32_t codomain_set,
            const SetTableView& sets, std::span<const int32_t> values, int32_t start, char onto,
            std::string_view domain, std::string_view codomain, int32_t offset, Status& st);

// Appends the values of mapping coefficient CSNO (max(1, SSZ(domain_set))
// entries) to KVSMVL.STMVAL and sets SMVLST(CSNO) to their first entry.
void KVRSMV(int32_t CSNO, int32_t domain_set, int32_t MMNST, std::span<const int32_t> SSZ,
            int32_t MMNCS, std::span<int32_t> SMVLST, Status& st);
// KVRSMV over the set tables: the domain's size comes from `sets`, the
// domain being one of the sets of its size column.
void KVRSMV(int32_t CSNO, int32_t domain_set, const SetTableView& sets, int32_t MMNCS,
            std::span<int32_t> SMVLST, Status& st);

}  // namespace morvick

#endif
