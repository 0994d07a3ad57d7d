// The search for chains of subset declarations from one set up to another.
#include <algorithm>

#include "datafiles/record_checks.h"
#include "runenv/error_reports.h"
#include "tables/subsets.h"

namespace morvick {

namespace {

// Walks depth first through subset declarations, each leading from a small set to a big one, to
// find a chain from A to B. KRSMIS starts at level 0 and calls KRSMNS until the newest declaration
// ends in B or no chain is left. The position of the search lives wholly in the caller's level and
// chain entries, so neither may be changed between calls. ChainWalk checks those entries and
// decides which declaration may come next.
class ChainWalk {
 public:
  ChainWalk(int32_t a, bool honour, const SetTableView& sets, int32_t offset,
            std::span<int32_t> chain, Status& st)
      : a_(a),
        honour_(honour),
        sets_(sets),
        offset_(offset),
        chain_(chain),
        st_(st) {}

  // The declaration at chain level l (1-based).
  int32_t at(int32_t l) const { return chain_[static_cast<std::size_t>(offset_ + l - 1)]; }
  void set(int32_t l, int32_t h) { chain_[static_cast<std::size_t>(offset_ + l - 1)] = h; }
  int32_t small(int32_t d) const { return sets_.small_set(d); }
  int32_t big(int32_t d) const { return sets_.big_set(d); }

  // Whether the chain's entries at levels 1..level are declarations.
  bool chain_ok(int32_t level) const {
    // The sum is taken in 64 bits and tested before at() reads anything; offset 10 with level 2
    // uses indexes 10 and 11, so 12 entries are needed.
    if (offset_ < 0 || int64_t{offset_} + level > static_cast<int64_t>(chain_.size())) return false;
    for (int32_t l = 1; l <= level; ++l)
      if (!sets_.valid_subset(at(l))) return false;
    return true;
  }

  // Declaration h may follow a chain of `levels` levels whose newest
  // superset is x.  False with the status set when the letter lookup fails.
  bool accepted(int32_t h, int32_t x, int32_t levels, bool& ok) {
    // The answer is in ok; the return value only tells whether the search can go on, so a rejected
    // declaration still returns true.
    ok = false;
    if (honour_) {
      char letter = ' ';
      subset_services().postsim_letter(h, letter, st_);
      if (st_.failed()) return false;
      if (letter == 'y') return true;
    }
    if (small(h) != x) return true;
    const int32_t y = big(h);
    // A superset that is A or the small set of an earlier level would lead back into the chain.
    // After 1 to 2 and 2 to 3, a declaration from 3 to 2 is turned down.
    if (y == 0 || y == a_) return true;
    for (int32_t l = 1; l <= levels; ++l)
      if (small(at(l)) == y) return true;
    ok = true;
    return true;
  }

 private:
  const int32_t a_;
  const bool honour_;
  const SetTableView& sets_;
  const int32_t offset_;
  std::span<int32_t> chain_;
  Status& st_;
};

}  // namespace

void KRSMNS(int32_t A, int32_t& level, bool honour_postsim, int32_t NUMSS,
            std::span<const int32_t> SSLTSN, std::span<const int32_t> SSBGSN,
            int32_t chain_size, std::string_view chain_name, int32_t offset,
            std::span<int32_t> chain, bool& found, Status& st) {
  KRSMNS(A, level, honour_postsim,
         SetTableView{.subset_count = NUMSS, .small_sets = SSLTSN, .big_sets = SSBGSN},
         chain_size, chain_name, offset, chain, found, st);
}

// Each call moves to the next chain. With declarations 1 (set 1 in 2), 2 (2 in 3) and 3 (1 in 3)
// and A = 1, successive calls leave the chains 1, then 1 2, then 3, and then found is false with
// level back at 0.
void KRSMNS(int32_t A, int32_t& level, bool honour_postsim, const SetTableView& sets,
            int32_t chain_size, std::string_view chain_name, int32_t offset,
            std::span<int32_t> chain, bool& found, Status& st) {
  constexpr std::string_view kName = "KRSMNS";
  const int32_t NUMSS = sets.subset_count;
  found = false;
  if (NUMSS == 0) return;
  if (level < 0) return fail_traced("E-CURLEV must not be negative", kName, st);
  // The loops read both set columns up to NUMSS, so the shorter one sets the limit.
  INCPAR(NUMSS, static_cast<int32_t>(std::min(sets.small_sets.size(), sets.big_sets.size())),
         "MMNSS", st);
  if (trace_failed(st, kName)) return;
  if (!storage_holds(chain_size, chain.size(), kName, st)) return;
  ChainWalk walk(A, honour_postsim, sets, offset, chain, st);
  // The entries come from the caller and are used as declaration numbers below, so they are
  // checked first.
  if (!walk.chain_ok(level)) return fail_internal("E-Bad LEVEL", kName, st);

  // Forward: the first declaration that extends the chain.
  const int32_t x = level == 0 ? A : walk.big(walk.at(level));
  for (int32_t h = 1; h <= NUMSS; ++h) {
    bool ok = false;
    if (!walk.accepted(h, x, level, ok)) return PERET(kName);
    if (!ok) continue;
    ++level;
    // The new entry must fit the declared chain size before set() writes it.
    INCPAR(offset + level, chain_size, chain_name, st);
    if (trace_failed(st, kName)) return;
    walk.set(level, h);
    found = true;
    return;
  }
  // Backtrack: the next declaration in place of the newest one, lower
  // levels when none is left.
  while (level >= 1) {
    const int32_t i = walk.at(level);
    const int32_t from = walk.small(i);
    // Lower numbers were tried on earlier calls, so the scan resumes after i; the replacement must
    // start from the same small set and is compared only with the levels beneath it.
    for (int32_t h = i + 1; h <= NUMSS; ++h) {
      bool ok = false;
      if (!walk.accepted(h, from, level - 1, ok)) return PERET(kName);
      if (!ok) continue;
      walk.set(level, h);
      found = true;
      return;
    }
    --level;
  }
}

void KRSMIS(int32_t A, int32_t B, bool honour_postsim, int32_t NUMSS,
            std::span<const int32_t> SSLTSN, std::span<const int32_t> SSBGSN, bool& found,
            int32_t& level, int32_t chain_size, std::string_view chain_name, int32_t offset,
            std::span<int32_t> chain, Status& st) {
  KRSMIS(A, B, honour_postsim,
         SetTableView{.subset_count = NUMSS, .small_sets = SSLTSN, .big_sets = SSBGSN}, found,
         level, chain_size, chain_name, offset, chain, st);
}

void KRSMIS(int32_t A, int32_t B, bool honour_postsim, const SetTableView& sets, bool& found,
            int32_t& level, int32_t chain_size, std::string_view chain_name, int32_t offset,
            std::span<int32_t> chain, Status& st) {
  found = false;
  level = 0;
  // A set reaches itself by an empty chain: found is true with level 0 and no entry is written.
  if (A == B) {
    found = true;
    return;
  }
  for (;;) {
    bool more = false;
    KRSMNS(A, level, honour_postsim, sets, chain_size, chain_name, offset, chain, more, st);
    if (trace_failed(st, "KRSMIS")) return;
    if (!more) return;
    // Checking the newest entry is enough, since shorter chains were checked when they were
    // reached. The first match wins, not the shortest: in the example at KRSMNS, B = 3 gives 1 2
    // rather than 3.
    const int32_t newest = chain[static_cast<std::size_t>(offset + level - 1)];
    if (sets.big_set(newest) == B) {
      found = true;
      return;
    }
  }
}

}  // namespace morvick
