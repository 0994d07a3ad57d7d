// The hooks of a test program that links the run environment alone: the
// one that stays inside it (the stop of a fatal message); the hooks into
// higher layers stay empty, so a call through one is an internal error.
#include "runenv/messages.h"
#include "runenv/start_stop.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {

void install_program_hooks() { message_services() = {.stop = &QXSTOP}; }

}  // namespace morvick::test
