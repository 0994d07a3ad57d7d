// The process context: every process-wide record of the program.
//
// Each subsystem keeps its named records (the run-control string, the unit
// table, the model tables, ...) in plain structs whose default member
// initialisers are the records' load values: texts blank, numbers zero,
// unless the record's owner says otherwise.  The context creates a record at
// its first use and destroys all of them on reset(), so a test can start
// every case from the state the program has when it is loaded.
//
//   struct UnitTable { std::array<UnitEntry, 240> entries{}; };
//   UnitTable& t = ctx().part<UnitTable>();
//
// Hot loops take the reference once, outside the loop.
#ifndef MORVICK_RUNENV_CONTEXT_H
#define MORVICK_RUNENV_CONTEXT_H

#include <cstddef>
#include <memory>
#include <vector>

namespace morvick {

class Context {
 public:
  Context() = default;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  ~Context() { reset(); }

  // The record of type Record, created with its load values at first use.
  template <class Record>
  Record& part() {
    const std::size_t i = slot_index<Record>();
    if (i < slots_.size() && slots_[i].record != nullptr)
      return *static_cast<Record*>(slots_[i].record);
    return *static_cast<Record*>(create(i, &make<Record>, &destroy<Record>));
  }

  // Destroys every record; the next part<>() gives load values again.
  // Records are destroyed newest first, so a record that holds resources of
  // an older one (an open file of the unit table, say) goes before it.
  void reset();

 private:
  struct Slot {
    void* record = nullptr;
    void (*destroy)(void*) = nullptr;
  };
  static std::size_t next_slot_index();
  // Makes the record of slot i and notes it for reset().  Out of line: the
  // growth of the slot lists is compiled once, not in every object that
  // reads a record.
  void* create(std::size_t i, void* (*make)(), void (*destroy)(void*));
  template <class Record>
  static void* make() {
    return new Record();
  }
  template <class Record>
  static void destroy(void* p) {
    delete static_cast<Record*>(p);
  }
  template <class Record>
  static std::size_t slot_index() {
    static const std::size_t index = next_slot_index();
    return index;
  }
  std::vector<Slot> slots_;
  std::vector<std::size_t> creation_order_;
};

// A record that is one switch of the run, false at load:
//
//   struct CPLOG5 : OneSwitch {};
//   inline bool& cplog5() { return ctx().part<CPLOG5>().word1; }
struct OneSwitch {
  bool word1 = false;
};

// The one context of the process.
Context& ctx();

// Shorthand used by tests: ctx().reset().
void reset_context();

}  // namespace morvick

#endif
