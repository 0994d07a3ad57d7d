#include "runenv/measured_lines.h"

#include <string_view>

#include "runenv/file_io.h"

namespace morvick {

namespace {

// Follows a line character by character: the column reached (a doubled
// "!!" counting once) and the last non-blank one before the comment.
struct UsablePart {
  int64_t column = 0;
  int64_t last = 0;
  bool bang = false;     // a '!' waits for the next character
  bool comment = false;  // the comment has begun: nothing more counts

  void take(std::string_view piece) {
    for (const char c : piece) {
      if (bang) {
        bang = false;
        if (c != '!') {
          comment = true;
          return;
        }
        last = ++column;  // "!!" is one '!'
        continue;
      }
      if (c == '!') {
        bang = true;
        continue;
      }
      ++column;
      if (c != ' ') last = column;
    }
  }
};

struct Measure {
  UsablePart part;
  bool longer = false;
};

bool take_rest(void* context, std::string_view piece) {
  Measure& m = *static_cast<Measure*>(context);
  m.longer = true;
  m.part.take(piece);
  return !m.part.comment;  // the rest of a comment is skipped unseen
}

}  // namespace

int32_t read_measured_line(int32_t unit, std::span<char> buffer, std::size_t& stored,
                           bool& longer, int64_t& usable_end) {
  Measure m;
  // The buffer's part is measured only once the line proves longer; a
  // first look at it costs nothing for the lines that fit.
  struct Context {
    Measure* m;
    std::span<char> buffer;
    bool started = false;
  } c{&m, buffer};
  auto rest = [](void* context, std::string_view piece) {
    Context& x = *static_cast<Context*>(context);
    if (!x.started) {
      x.started = true;
      x.m->part.take(std::string_view(x.buffer.data(), x.buffer.size()));
      if (x.m->part.comment) {
        x.m->longer = true;
        return false;
      }
    }
    return take_rest(x.m, piece);
  };
  stored = 0;
  const int32_t r = io::read_line(unit, buffer, &stored, rest, &c);
  longer = m.longer;
  usable_end = m.part.last;
  return r;
}

}  // namespace morvick
