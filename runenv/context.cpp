#include "runenv/context.h"

#include <atomic>

namespace morvick {

std::size_t Context::next_slot_index() {
  static std::atomic<std::size_t> next{0};
  return next++;
}

void* Context::create(std::size_t i, void* (*make)(), void (*destroy)(void*)) {
  if (i >= slots_.size()) slots_.resize(i + 1);
  // A record whose construction reads other records creates them first (and
  // may grow the slots), so the slot is looked up after it is made.
  void* record = make();
  Slot& s = slots_[i];
  s.record = record;
  s.destroy = destroy;
  creation_order_.push_back(i);
  return record;
}

void Context::reset() {
  // Newest first, so a record that holds resources of an older one goes
  // before it.  A destructor that touches the context again would recreate
  // a record; such records are destroyed in a further round.
  while (!creation_order_.empty()) {
    const std::size_t i = creation_order_.back();
    creation_order_.pop_back();
    Slot& s = slots_[i];
    if (s.record != nullptr) {
      void* p = s.record;
      s.record = nullptr;
      s.destroy(p);
    }
  }
}

Context& ctx() {
  static Context context;
  return context;
}

void reset_context() { ctx().reset(); }

}  // namespace morvick
