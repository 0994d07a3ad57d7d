#include "statements/postsim_flags.h"

#include <string_view>
#include <vector>

#include "runenv/error_reports.h"
#include "runenv/messages.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"

namespace morvick {

namespace {

// The letter of object `number` in `letters`; false (status set) on a letter
// other than "y" or "n", after the first message line (name and number).
bool look_up(const std::vector<char>& letters, int32_t number, std::string_view number_name,
             char& letter, Status& st) {
  if (number <= 0) {
    letter = 'n';
    return true;
  }
  letter = static_cast<std::size_t>(number) <= letters.size()
               ? letters[static_cast<std::size_t>(number - 1)]
               : '?';  // beyond the table: as broken as a wrong letter
  if (letter == 'y' || letter == 'n') return true;
  const char shown[1] = {letter};
  QXTOG('t', 0, R"(PSIMCH="%t", %t=%i)", R"(\x)", R"(\x)", std::string_view(shown, 1),
        number_name, "", number, 0, 0.0f, 0.0f, st);
  return false;
}

void broken(std::string_view status_text, std::string_view routine, Status& st) {
  if (trace_failed(st, routine)) return;
  fail_internal(status_text, routine, st);
}

}  // namespace

void KRSSTP(int32_t setno, char& letter, Status& st) {
  if (look_up(zxinc5().STPOSTSIM, setno, "SETNO", letter, st)) return;
  broken("E-Invalid value for STPOSTSIM", "KRSSTP", st);
}

void KRSSSP(int32_t ssno, char& letter, Status& st) {
  if (look_up(zxinc5().SSPOSTSIM, ssno, "SSNO", letter, st)) return;
  if (trace_failed(st, "KRSSSP")) return;
  const SetTableView subsets = model_set_view();
  QXTO2I(R"(LitSetNo=%i, BigSetNo=%i)", R"(\x)", subsets.small_set(ssno), subsets.big_set(ssno),
         st);
  broken("E-Invalid value for SSPOSTSIM", "KRSSSP", st);
}

void KRSCSP(int32_t csno, char& letter, Status& st) {
  if (look_up(zxinc1().CSPOSTSIM, csno, "CSNO", letter, st)) return;
  broken("E-Invalid value for CSPOSTSIM", "KRSCSP", st);
}

}  // namespace morvick
