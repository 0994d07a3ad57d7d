// Writing a message allocates nothing once the formatter's buffers exist.
//
// The global operator new of this test program counts the allocations made
// while counting is switched on.
#include <cstdlib>
#include <new>
#include <string>

#include "runenv/file_io.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/units.h"
#include "tests/support/morvick_test.h"

namespace {

bool g_counting = false;
long g_allocations = 0;

void* counted_new(std::size_t n) {
  if (g_counting) ++g_allocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return counted_new(n); }
void* operator new[](std::size_t n) { return counted_new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace morvick {
namespace {

// A terminal that only counts what it is given.
class CountingTerminal final : public Terminal {
 public:
  bool write_line(std::string_view text) override {
    chars += text.size() + 1;
    return true;
  }
  int read_line(std::string&) override { return -1; }
  std::size_t chars = 0;
};

class MessageAllocationTest : public test::MorvickTest {
 protected:
  void TearDown() override {
    g_counting = false;
    set_terminal(saved_);
    MorvickTest::TearDown();
  }
  CountingTerminal counting_;
  Terminal* saved_ = nullptr;
};

TEST_F(MessageAllocationTest, NoAllocationWhileAMessageIsWritten) {
  std::string desc = "LOGUN ";
  int32_t log = 0;
  Status st;
  QXUNI2("new", log, desc, st);
  io::OpenRequest how;
  how.status = io::OpenStatus::new_file;
  ASSERT_EQ(io::open(log, (temp_dir() / "log.txt").string(), how), 0);
  QXSLOG(true, log, 'b', st);
  ASSERT_TRUE(st.blank());
  saved_ = set_terminal(&counting_);
  const std::string name(300, 'n');
  auto write_messages = [&] {
    QXTOG('f', log, R"(%i %r)", R"(\x)", R"(\x)", " ", " ", " ", 42, 0, 1.5f, 0.0f, st);
    QXTO1(R"(\n A long message \b%t with a tab\t and a number %i.)", name, -17, st);
    QXTO2R(R"(!comment %r)", R"( %t %r)", "text   ", " ", 0.1f, -2.0f, st);
  };
  write_messages();  // the first call creates the buffers
  ASSERT_TRUE(st.blank());
  g_counting = true;  // the counter sees an allocation
  const std::string probe(100, 'p');
  g_counting = false;
  ASSERT_EQ(g_allocations, 1);
  g_allocations = 0;
  g_counting = true;
  for (int i = 0; i < 100; ++i) write_messages();
  g_counting = false;
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(g_allocations, 0);
  EXPECT_GT(counting_.chars, 100u * 300u);
}

}  // namespace
}  // namespace morvick
