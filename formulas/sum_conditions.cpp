// The sum-condition rearrangement of KRRWOE (with the marks on).
//
// The body of the sum is a closed IN construct:
//   BCE BCOND <condition> ECOND <body> ECE
// When the condition does not mention the sum's index, the sum moves
// inside:
//   BCE BCOND <condition> ECOND RSUM i S <body> ESUM ECE
// When it is a conjunction of which some parts mention the index and
// others do not, the independent parts guard the sum from outside and the
// dependent ones stay inside:
//   BCE BCOND <independent parts, joined by AND> ECOND
//     RSUM i S BCE BCOND <dependent parts, joined by AND> ECOND <body> ESUM ECE
//   ECE
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formulas/construct_ends.h"
#include "formulas/evaluator_stacks.h"
#include "formulas/token_reader.h"
#include "formulas/walk_stacks.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"

namespace morvick {

namespace {

constexpr std::string_view kConditionName = "KRRWOE";

using Range = std::pair<int32_t, int32_t>;  // first and last record on VESK

// What the scan of the body found.
struct BodyScan {
  int32_t bcond = 0;            // the condition's BCOND record
  int32_t econd = 0;            // its matching ECOND record
  bool mentions_index = false;  // the sum's index occurs before that ECOND
};

bool is_op(const Token& t, std::string_view name) {
  return t.tktp == "op" && sig(t.tkcha) == name;
}

// Reads the token at pos of VESK (records up to last).
bool read_vesk(int32_t pos, int32_t last, Token& token, int32_t& next, Status& st) {
  KRNXPT(0, krstack().VESK, pos, last, next, token, st);
  return !trace_failed(st, kConditionName);
}

// The first BCOND of the body and the ECOND that closes it.
bool scan_body(int32_t first, int32_t last, int32_t index, BodyScan& scan, Status& st) {
  Token token(6, 24);
  int32_t depth = 0;
  for (int32_t pos = first; pos <= last;) {
    int32_t next = 0;
    if (!read_vesk(pos, last, token, next, st)) return false;
    if (token.tktp == "in" && token.tkint == index) scan.mentions_index = true;
    if (is_op(token, "BCOND")) {
      if (depth == 0 && scan.bcond == 0) scan.bcond = pos;
      if (scan.bcond != 0) ++depth;
    } else if (is_op(token, "ECOND") && scan.bcond != 0) {
      if (--depth == 0) {
        scan.econd = pos;
        return true;
      }
    }
    pos = next;
  }
  fail_internal("E-ECOPOS not found", kConditionName, st);
  return false;
}

// The parts of the condition in records first..last joined at its
// top-level "AND" operators, each with whether it mentions the index.
bool split_conjunction(int32_t first, int32_t last, int32_t index, std::vector<Range>& parts,
                       std::vector<bool>& dependent, Status& st) {
  const LENGTHS& fixed_records = lengths();
  Token token(6, 24);
  int32_t depth = 0;
  int32_t part_start = first;
  bool mentions = false;
  const auto close_part = [&](int32_t end) {
    parts.emplace_back(part_start, end);
    dependent.push_back(mentions);
    mentions = false;
  };
  for (int32_t pos = first; pos <= last;) {
    int32_t next = 0;
    if (!read_vesk(pos, last, token, next, st)) return false;
    const std::string_view record = walk::vesk(pos);
    if (record == fixed_records.open_parenthesis) {
      ++depth;
    } else if (record == fixed_records.close_parenthesis) {
      if (depth == 0) {
        fail_internal("E-DEPTH error", kConditionName, st);
        return false;
      }
      --depth;
    } else if (depth == 0 && is_op(token, "OR")) {
      fail_internal("E-OR error", kConditionName, st);
      return false;
    } else if (depth == 0 && record == fixed_records.and_operator) {
      close_part(pos - 1);
      part_start = next;
    }
    if (token.tktp == "in" && token.tkint == index) mentions = true;
    pos = next;
  }
  if (depth != 0) {
    fail_internal("E-Expect DEPTH=0", kConditionName, st);
    return false;
  }
  close_part(last);
  for (const Range& part : parts) {
    if (part.first > part.second) {
      fail_internal("E-DEPST error", kConditionName, st);
      return false;
    }
  }
  return true;
}

// Appends records to the work area above the value, from `pos` on.
class WorkArea {
 public:
  explicit WorkArea(int32_t start) : start_(start), pos_(start) {}
  void vesk(int32_t first, int32_t last) {
    if (last >= first) walk::move_vesk(first, pos_, last - first + 1);
    pos_ += last >= first ? last - first + 1 : 0;
  }
  void oesk(int32_t first, int32_t count) {
    walk::copy_oesk_to_vesk(first, pos_, count);
    pos_ += count;
  }
  void record(std::string_view r) { walk::set_vesk(pos_++, r); }
  // The parts whose flag equals `which`, joined by the AND record.
  void parts(const std::vector<Range>& parts, const std::vector<bool>& dependent, bool which) {
    bool first = true;
    for (std::size_t k = 0; k < parts.size(); ++k) {
      if (dependent[k] != which) continue;
      if (!first) record(lengths().and_operator);
      vesk(parts[k].first, parts[k].second);
      first = false;
    }
  }
  int32_t start() const { return start_; }
  int32_t length() const { return pos_ - start_; }

 private:
  int32_t start_;
  int32_t pos_;
};

// The rebuilt value: records, type "r", kind "t", mark "C", "t", blank and
// the body's information code; the sum popped.
void finish(int32_t start, int32_t records, int32_t nb, char information) {
  KRSTACK& s = krstack();
  const int32_t top = s.TPVTSK;
  s.TPVESK = start + records - 1;
  walk::velsk(top) = records;
  walk::vt(top) = 'r';
  walk::ecsk(top) = 't';
  s.EISK.assign(walk::at(top), std::string{'C', 't', ' ', information});
  s.TPOPSK -= 1;
  s.TPOESK -= nb;
}

}  // namespace

SumConditionOutcome rearrange_sum_condition(int32_t nb, int32_t n1, Status& st) {
  constexpr auto failed = SumConditionOutcome::failed;
  const KRSTACK& s = krstack();
  const int32_t top = s.TPVTSK;
  const int32_t lv = walk::velsk(top);
  const int32_t begin = s.TPOESK - nb + 1;
  const char information = walk::eisk_text(top)[3];

  // The sum's begin records: RSUM and its index.
  Token token(6, 24);
  int32_t next = 0;
  KRNXPT(0, krstack().OESK, begin, s.TPOESK, next, token, st);
  if (trace_failed(st, kConditionName)) return failed;
  if (!is_op(token, "RSUM")) return fail_internal("E-Expect RSUM", kConditionName, st), failed;
  KRNXPT(0, krstack().OESK, next, s.TPOESK, next, token, st);
  if (trace_failed(st, kConditionName)) return failed;
  if (token.tktp != "in") return fail_internal("E-Expect index", kConditionName, st), failed;
  const int32_t index = token.tkint;

  const int32_t first = s.TPVESK - lv + 1;
  const int32_t last = s.TPVESK;
  BodyScan scan;
  if (!scan_body(first, last, index, scan, st)) return failed;

  if (!scan.mentions_index) {
    // The whole condition is independent: the sum goes inside.
    TSTEQI(n1, 1, "E 1 654", st);
    if (st.failed()) return PERETM(kConditionName, st), failed;
    if (!walk::vesk_room(int64_t{last} + nb + 1, st))
        return trace_failed(st, kConditionName), failed;
    walk::move_vesk(scan.econd + 1, scan.econd + 1 + nb, last - 1 - scan.econd);
    walk::copy_oesk_to_vesk(krstack().TPOESK - nb + 1, scan.econd + 1, nb);
    walk::set_vesk(last + nb, lengths().end_sum);
    walk::set_vesk(last + nb + 1, lengths().end_ce);
    finish(first, lv + nb + 1, nb, information);
    return SumConditionOutcome::rearranged;
  }
  if (information != 's') return SumConditionOutcome::general_close;

  std::vector<Range> parts;
  std::vector<bool> dependent;
  if (!split_conjunction(scan.bcond + 1, scan.econd - 1, index, parts, dependent, st))
    return failed;
  if (parts.size() < 2)
    return fail_internal("E-Expected 2 or more sub-conditions", kConditionName, st), failed;
  std::size_t independent = 0;
  for (bool d : dependent) independent += d ? 0 : 1;
  if (independent == 0) return SumConditionOutcome::general_close;
  if (independent == parts.size())
      return fail_internal("E-All independent", kConditionName, st), failed;

  TSTEQI(n1, 1, "E 1 654", st);
  if (st.failed()) return PERETM(kConditionName, st), failed;
  if (nb + 2 <= 0) return fail_internal("E-Expect N1 > 0", kConditionName, st), failed;
  if (walk::vesk(scan.econd) != lengths().end_condition)
    return fail_internal("E-ECOPOS error", kConditionName, st), failed;
  const int32_t records = lv + nb + 4;
  if (!walk::vesk_room(int64_t{last} + records, st))
      return trace_failed(st, kConditionName), failed;

  const LENGTHS& r = lengths();
  WorkArea work(last + 1);
  work.vesk(first, scan.bcond);
  work.parts(parts, dependent, false);
  work.record(r.end_condition);
  work.oesk(krstack().TPOESK - nb + 1, nb);
  work.record(r.begin_ce);
  work.record(r.begin_condition);
  work.parts(parts, dependent, true);
  work.record(r.end_condition);
  work.vesk(scan.econd + 1, last - 1);
  work.record(r.end_sum);
  work.record(r.end_ce);
  work.record(r.end_ce);
  if (work.length() != records) return fail_internal("E-END error", kConditionName, st), failed;
  walk::move_vesk(work.start(), first, records);
  finish(first, records, nb, information);
  return SumConditionOutcome::rearranged;
}

}  // namespace morvick
