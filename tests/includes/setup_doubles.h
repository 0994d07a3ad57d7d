// Doubles for the run set-up's calls (includes/run_setup_calls.h).
//
//   setup_calls().KVCOP = recorder("KVCOP", log);   // records and does nothing
//   setup_calls().KVRAXS = acting("KVRAXS", log, [](auto&, ..., Status& st) {...});
#ifndef MORVICK_TESTS_INCLUDES_SETUP_DOUBLES_H
#define MORVICK_TESTS_INCLUDES_SETUP_DOUBLES_H

#include <string>
#include <tuple>
#include <vector>

#include "runenv/status.h"

namespace morvick::test {

// The status: the last argument of every call.
template <class... A>
Status& status_of(A&... args) {
  return std::get<sizeof...(A) - 1>(std::tie(args...));
}

// A double that appends its name to log and does nothing else.
inline auto recorder(std::string name, std::vector<std::string>& log) {
  return [name = std::move(name), &log](auto&&...) { log.push_back(name); };
}

// A double that appends its name to log and then sets the status.
inline auto failing(std::string name, std::vector<std::string>& log, std::string status) {
  return [name = std::move(name), &log, status = std::move(status)](auto&&... args) {
    log.push_back(name);
    status_of(args...).set(status);
  };
}

}  // namespace morvick::test

#endif
