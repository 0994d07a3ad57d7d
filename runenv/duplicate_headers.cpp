/*
 * Stores a duplicate-header policy and a found flag as two characters of the run-control string,
 * and serves four actions on them. Setting blanks the remembered file name, so it has to come
 * before duplicates are recorded. Recording fills that name once, and the closing message reads
 * the policy, the flag and the name together.
 */
#include "runenv/duplicate_headers.h"

#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_records.h"

namespace morvick {

namespace {

bool is_policy(char c) { return c == 'd' || c == 'k' || c == 'w' || c == 'i'; }

}  // namespace

void QXDPHS(std::string_view action, char& policy, char& occurred, int32_t unit, Status& st) {
  constexpr std::string_view kName = "QXDPHS";
  char& fatal = qxrcon(run_control::duplicate_headers_policy);
  char& happened = qxrcon(run_control::duplicate_headers_found);
  QXDPHS_State& state = qxdphs_state();
  if (action == "s") {
    // An unknown policy falls back to 'd' and returns early, leaving the remembered file and the
    // found flag untouched.
    if (!is_policy(policy)) {
      fatal = 'd';
      std::string text = "E-Unexpected DUPFAT value to set ";
      text += policy;
      return fail_internal(text, kName, st);
    }
    fatal = policy;
    state.first_file.assign(state.first_file.size(), ' ');
    if (occurred == 'y' || occurred == 'n') {
      happened = occurred;
    } else if (occurred != ' ') {
      happened = 'n';
      return fail_internal("E-Unexpected DUPOCC value to set", kName, st);
    }
    return;
  }
  if (action == "o") {
    happened = occurred;
    // Later files do not replace the first name. If the unit gives no name, the field stays blank
    // and a later call may still fill it.
    if (all_blank(state.first_file)) {
      std::string name;
      if (io::full_name(unit, name) && !name.empty()) fassign(state.first_file, name);
    }
    policy = fatal;
    // A status that has already failed is kept rather than replaced by the duplicate error.
    if ((policy == 'd' || policy == 'k') && !st.failed()) {
      st.set("E-Duplicate headers");
      PERET(kName);
    }
    return;
  }
  if (action == "?") {
    // The bad value is repaired as well as reported, so the next query succeeds with 'd'.
    if (!is_policy(fatal)) {
      fatal = 'd';
      policy = fatal;
      return fail_internal("E-Unexpected value in QXRCON(16:16)", kName, st);
    }
    policy = fatal;
    if (happened != 'y' && happened != 'n') {
      happened = 'n';
      occurred = happened;
      return fail_internal("E-Unexpected value in QXRCON(18:18)", kName, st);
    }
    occurred = happened;
    return;
  }
  if (action == "m") {
    // Under 'd' and 'k' the recording action has already raised an error, so no warning follows
    // here.
    if (happened != 'y' || (fatal != 'w' && fatal != 'i')) return;
    QXTO(R"(\n \%\%WARNING. There have been duplicate headers on at least one file.)", st);
    if (trace_failed(st, kName)) return;
    if (!all_blank(state.first_file)) {
      QXTO1(R"( First such file is \b%t)", state.first_file, 0, st);
      if (trace_failed(st, kName)) return;
    }
    QXTO(R"( See the LOG file (if is one) for details.\n)", st);
    if (trace_failed(st, kName)) return;
    QXWRN("in", 1);
    if (st.blank()) st.set("W-Have been duplicate headers");
    return;
  }
  std::string text = "E-Unexpected ACTION=";
  text += action;
  fail_internal(text, kName, st);
}

}  // namespace morvick
