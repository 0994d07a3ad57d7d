// Calls a test can replace inside one layer.
//
// Across layers a call goes through a hook (runenv/hooks.h).  Inside a
// layer, a routine whose callees tests must replace reaches them through a
// record of calls in the context: one Call per callee, named for it and
// with its signature, that starts as the real routine.  A test puts a
// double in a member; reset_context() builds the record again, so the real
// routines are back for the next test.  No member is ever empty.
//
//   struct LoopCalls {
//     Call<void(int32_t, int32_t, Status&)> KVRSLO = &morvick::KVRSLO;
//   };
//   inline LoopCalls& loop_calls() { return ctx().part<LoopCalls>(); }
//
//   loop_calls().KVRSLO(k, ncp, st);                       // the call
//   loop_calls().KVRSLO = [](int32_t, int32_t, Status&) {};   // a test's double
#ifndef MORVICK_RUNENV_CALLS_H
#define MORVICK_RUNENV_CALLS_H

#include <functional>

namespace morvick {

template <class Signature>
using Call = std::function<Signature>;

}  // namespace morvick

#endif
