// The echo of header reads and writes switched off for a while and put
// back as it was on every way out, failures included.
//
//   HeaderEchoOff echo(st);        // saves the setting, switches it off
//   if (trace_failed(st, kMe)) return;
#ifndef MORVICK_SIMULATION_HEADER_ECHO_H
#define MORVICK_SIMULATION_HEADER_ECHO_H

#include <string>

#include "runenv/run_control.h"
#include "runenv/status.h"

namespace morvick {

class HeaderEchoOff {
 public:
  explicit HeaderEchoOff(Status& st) {
    QXEHA(saved_, st);
    if (!st.failed()) QXSEHA("off", st);
  }
  ~HeaderEchoOff() {
    const std::size_t n = saved_.find_last_not_of(' ');
    if (n == std::string::npos) return;  // never read
    Status ignored;
    QXSEHA(std::string_view(saved_).substr(0, n + 1), ignored);
  }
  HeaderEchoOff(const HeaderEchoOff&) = delete;
  HeaderEchoOff& operator=(const HeaderEchoOff&) = delete;

 private:
  std::string saved_ = std::string(5, ' ');
};

}  // namespace morvick

#endif
