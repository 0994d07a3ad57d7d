// A run set-up whose every call is a double: each records its name (the
// allocators also their sizes) in a log and does nothing else, unless a
// test gives it something to do.
//
//   std::vector<std::string> log;
//   double_every_call(log);
//   setup_calls().KVCOP = ...;          // a double that acts
//   main_program_run_setup();
#ifndef MORVICK_TESTS_INCLUDES_SETUP_CALLS_SUPPORT_H
#define MORVICK_TESTS_INCLUDES_SETUP_CALLS_SUPPORT_H

#include <string>
#include <tuple>
#include <vector>

#include "includes/run_setup_calls.h"
#include "tables/model_tables.h"
#include "tests/includes/setup_doubles.h"

namespace morvick::test {

// "NAME n" for an allocator given size n; the set table's and subset
// table's allocators also record their dimension, as the real ones do.
inline auto sized(std::string name, std::vector<std::string>& log) {
  // The closure owns its copy of the name but holds the log by reference, so the log has to
  // outlive every double made from it. Given "ZXINC5_ALLIG" and a call with 6, the entry reads
  // "ZXINC5_ALLIG 6". The Status argument is left untouched, so the double never signals an error.
  return [name = std::move(name), &log](int32_t n, Status&) {
    log.push_back(name + " " + std::to_string(n));
  };
}
// For allocators that also take an action letter. The letter is appended as a character, so action
// 'A' with size 12 under the name "ZXINC5_ALLST" logs "ZXINC5_ALLST A 12".
inline auto sized_with_action(std::string name, std::vector<std::string>& log) {
  return [name = std::move(name), &log](char action, int32_t n, Status&) {
    log.push_back(name + " " + action + " " + std::to_string(n));
    // The name is compared at call time, and the dimension is set to n whatever the action letter
    // is. Names matching neither test only log.
    if (name == "ZXINC5_ALLST") zxinc5().MMNST = n;
    if (name == "ZXINC5_ALLSS") zxinc5().MMNSS = n;
  };
}

// Replaces every call of the run set-up with a recording double.
inline void double_every_call(std::vector<std::string>& log) {
  // Bound by reference, so the assignments below change the shared table itself and stay in force
  // after this function returns. A test's own double must be installed after this call, or it is
  // overwritten here.
  SetupCalls& c = setup_calls();
  auto r = [&log](const char* name) { return recorder(name, log); };
  c.KVCOP = r("KVCOP");
  c.QXRPT = r("QXRPT");
  // Only the action letter reaches the log; both 64-bit arguments are dropped, so a test cannot
  // check them from the entry.
  c.QXCM_QXALCM = [&log](char action, int64_t, int64_t, Status&) {
    log.push_back(std::string("QXCM_QXALCM ") + action);
  };
  c.KVRCMF = r("KVRCMF");
  c.CMDBOP = r("CMDBOP");
  c.QXHMEM = r("QXHMEM");
  c.KVCEXS = r("KVCEXS");
  c.KVOAXF = r("KVOAXF");
  c.KVIPNV = r("KVIPNV");
  c.KVOPCF = r("KVOPCF");
  // Has to return a value, unlike the plain recorders: go_on tells the set-up to carry on.
  c.command_line_overrides = [&log] {
    log.push_back("command_line_overrides");
    return Next::go_on;
  };
  // The result travels through the reference, so the double must write something for the caller to
  // use. Every key yields 6.
  c.QXBNF1 = [&log](std::string_view key, int32_t& value, Status&) {
    log.push_back("QXBNF1 " + std::string(key));
    value = 6;
  };
  c.QXSRND = r("QXSRND");
  c.QXCPU = r("QXCPU");
  c.KVRAXS = r("KVRAXS");
  c.ZXINC1_ALLCMV = sized("ZXINC1_ALLCMV", log);
  c.ZXINC5_ALLIG = sized("ZXINC5_ALLIG", log);
  c.ZXINC5_ALLFM = sized("ZXINC5_ALLFM", log);
  c.ZXINC5_ALLIN = sized("ZXINC5_ALLIN", log);
  c.ZXINC5_ALLRIG = sized("ZXINC5_ALLRIG", log);
  // The name passed here must match the helper's comparison exactly, or MMNST would no longer be
  // set.
  c.ZXINC5_ALLST = sized_with_action("ZXINC5_ALLST", log);
  c.KVBAS1_KVANTERMSSETEXP = sized("KVBAS1_KVANTERMSSETEXP", log);
  c.KVBAS1_KVANUMSETSINGLETON = sized("KVBAS1_KVANUMSETSINGLETON", log);
  c.ZXINC5_ALLSS = sized_with_action("ZXINC5_ALLSS", log);
  c.ZXINC1_ALLCS = sized("ZXINC1_ALLCS", log);
  c.ZXINC1_ALLCSS = sized("ZXINC1_ALLCSS", log);
  c.ZXINC5_ALLWR = sized("ZXINC5_ALLWR", log);
  c.ZXINC5_ALLTR = sized("ZXINC5_ALLTR", log);
  c.ZXINC1_ALLRD = sized("ZXINC1_ALLRD", log);
  c.ZXINC5_ALLFL = sized("ZXINC5_ALLFL", log);
  c.ZXINC1_ALLVC = sized("ZXINC1_ALLVC", log);
  c.ZXINC1_ALLVCS = sized("ZXINC1_ALLVCS", log);
  c.ZXINC1_ALLEQ = sized("ZXINC1_ALLEQ", log);
  c.ZXINC1_ALLEQS = sized("ZXINC1_ALLEQS", log);
  // Takes two sizes, so the one-size helper does not fit; sizes 3 and 4 log "ZXINC1_ALLOCCINFO 3
  // 4", in argument order.
  c.ZXINC1_ALLOCCINFO = [&log](int32_t n1, int32_t n2, Status&) {
    log.push_back("ZXINC1_ALLOCCINFO " + std::to_string(n1) + " " + std::to_string(n2));
  };
  c.ZXINC1_ALLCVC = sized("ZXINC1_ALLCVC", log);
  c.ZXINC1_ALLBVC = sized("ZXINC1_ALLBVC", log);
  c.ZXINC1_ALLCVS = sized("ZXINC1_ALLCVS", log);
  c.ZXINC1_ALLBVS = sized("ZXINC1_ALLBVS", log);
  c.ZXCOMP_KVALCP = sized_with_action("ZXCOMP_KVALCP", log);
  c.KVSMVL_ALLSMV = sized_with_action("KVSMVL_ALLSMV", log);
  c.KVIAFS = r("KVIAFS");
  c.QXSEHA = [&log](std::string_view word, Status&) {
    log.push_back("QXSEHA " + std::string(word));
  };
  c.KVCAXD = r("KVCAXD");
  c.KVCGRN = r("KVCGRN");
  // Leaves no log entry, so expected logs must not list it. It reports success and a size of 1 <<
  // 20, that is 1048576 bytes, for any file.
  c.table_file_bytes = [](int32_t, int64_t& bytes, std::string_view, Status&) {
    bytes = 1 << 20;
    return true;
  };
  // The trailing pack accepts whatever further arguments the call passes and ignores them, so
  // output arguments keep their earlier contents. The header text in the entry tells one call from
  // another.
  c.GETIMC = [&log](int32_t, std::string_view header, auto&&...) {
    log.push_back("GETIMC " + std::string(header));
  };
  c.GETCVC = [&log](int32_t, std::string_view header, auto&&...) {
    log.push_back("GETCVC " + std::string(header));
  };
  c.ZXINC1_ALCSVR = sized("ZXINC1_ALCSVR", log);
  c.ZXINC1_ALLUD = sized("ZXINC1_ALLUD", log);
  c.ZXINC1_ALLUDCVI = sized("ZXINC1_ALLUDCVI", log);
  c.KVRXT1 = r("KVRXT1");
  // The real check does not run, so the tables' contents cannot stop the set-up at this step.
  c.check_model_tables = r("check_model_tables");
  c.KVRXT2 = r("KVRXT2");
  c.ZXINC3_KVAIINSVSK = r("ZXINC3_KVAIINSVSK");
  c.KVCPBT = r("KVCPBT");
  c.KVRFE = r("KVRFE");
  c.KVPEAC = r("KVPEAC");
  c.KVTEM = r("KVTEM");
  c.KVPOP = r("KVPOP");
  c.KVMELS = r("KVMELS");
  c.KVCLOS = r("KVCLOS");
  c.KVCSBT = r("KVCSBT");
  c.KRCDPD = r("KRCDPD");
  c.KVONDF = r("KVONDF");
  c.QXWIACS = r("QXWIACS");
  c.KVCAA = r("KVCAA");
  c.QXMANREF_MANREFTT = r("QXMANREF_MANREFTT");
  c.MSLAVE_MASTERSLAVEFILENAMES = r("MSLAVE_MASTERSLAVEFILENAMES");
  c.prepare_servant_folder = r("prepare_servant_folder");
  c.KVRJSL = r("KVRJSL");
  c.KVOADF = r("KVOADF");
  c.KVNTDS = r("KVNTDS");
  c.KVSNZ = r("KVSNZ");
  c.KVIRWA = r("KVIRWA");
  c.QXTLG = r("QXTLG");
}

}  // namespace morvick::test

#endif
