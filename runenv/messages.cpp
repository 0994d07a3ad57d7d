// The message formatter QXTOG and its short forms.
#include "runenv/messages.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"

namespace morvick {

namespace {

constexpr std::size_t kPieceMax = 5120;    // piece, chunk and converted argument
constexpr std::size_t kLineMax = 1100;     // line of at most 999 characters, " !" and more
constexpr std::size_t kChunkCap = 2 * kPieceMax + 64;  // a chunk grows by a "!" per cut

// The formatter's working buffers, kept in the context so that nothing is
// allocated while a message is written.
struct FormatterBuffers {
  char line[kLineMax];
  char chunk[kChunkCap];
};

// Only the first two columns matter: a '!' in column 1, or in column 2 after a blank, begins a
// comment; one after two blanks does not.
bool begins_comment(const char* s, std::size_t n) {
  return (n >= 1 && s[0] == '!') || (n >= 2 && s[0] == ' ' && s[1] == '!');
}

// The real edit: nine significant digits, d.ddddddddE+xx, then stripped.
// NaN and the infinities are written as words.
std::size_t real_edit(float value, char* out, std::size_t cap) {
  if (std::isnan(value)) return static_cast<std::size_t>(std::snprintf(out, cap, "NaN"));
  if (std::isinf(value))
    return static_cast<std::size_t>(std::snprintf(out, cap, value < 0 ? "-Infinity" : "Infinity"));
  const int n = std::snprintf(out, cap, "%.8E", static_cast<double>(value));
  return n < 0 ? 0 : static_cast<std::size_t>(n);
}

// One call of QXTOG.
class Formatter {
 public:
  Formatter(char dest, int32_t unit, Status& st, FormatterBuffers& b)
      : dest_(dest), unit_(unit), st_(st), line_(b.line), chunk_(b.chunk) {}

  // Settles the width first, then runs the whole template once per destination. For 'b' that means
  // the terminal and then the file, each with its own width and line breaks. A false from scan or
  // finish_message has been reported already and ends the call, so a failure in the first pass
  // leaves the second unwritten.
  void run(const std::string_view (&pieces)[3], const std::string_view (&texts)[3],
           const int32_t (&ints)[2], const float (&reals)[2]) {
    if (dest_ == 'b' && unit_ == 0) {
      template_error("E Unit number = 0 for 'b' output in QXTOG");
      return;
    }
    // The width of the file pass ('u' with a unit, 'f', 'b', any other letter).
    int32_t file_width = 80;
    if (dest_ != 't' && !(dest_ == 'u' && unit_ == 0)) {
      QXWIDE(unit_, file_width, st_);
      if (st_.failed()) {
        service_failure();
        return;
      }
      // cut advances by the width, so a width of 0 would hold it at one position forever.
      if (file_width < 1) {
        template_error("E Output width not positive integer");
        return;
      }
    }
    const int passes = dest_ == 'b' ? 2 : 1;
    for (int pass = 1; pass <= passes; ++pass) {
      const bool terminal_style = dest_ == 't' || (dest_ == 'u' && unit_ == 0) ||
                                  (dest_ == 'b' && pass == 1);
      form_ = terminal_style ? 'x' : 'a';
      width_ = terminal_style ? 79 : static_cast<std::size_t>(file_width);
      pass_dest_ = dest_ == 'b' ? (pass == 1 ? 't' : 'f') : dest_;
      pass_unit_ = dest_ == 'b' && pass == 1 ? 0 : unit_;
      // The second pass reads the same template from the start: the line state and the argument
      // counters must go back, or its % codes would run out of arguments.
      L_ = BP_ = 0;
      comment_ = false;
      no_escape_ = true;
      next_int_ = next_real_ = next_text_ = 0;
      for (std::string_view piece : pieces) {
        if (!scan(piece, texts, ints, reals)) return;
      }
      if (!finish_message()) return;
    }
    const int32_t replaced = qxtoxx().count;
    if (replaced > 0 && dest_ == 't') {
      char text[80];
      const int n = std::snprintf(text, sizeof text,
                                  "[[%d control characters replaced in above by ?]]", replaced);
      QXTOW('t', 0, 'x', std::string_view(text, static_cast<std::size_t>(n)), st_);
      if (st_.failed()) PERET("QXTOG");
    }
  }

 private:
  // ---- scanning ----
  bool scan(std::string_view piece, const std::string_view (&texts)[3],
            const int32_t (&ints)[2], const float (&reals)[2]) {
    // An empty piece is an error, which is why most short forms fill unused pieces with \x, an
    // escape that does nothing.
    if (piece.empty()) return template_error("E - Error in format message");
    if (piece.size() > kPieceMax) piece = piece.substr(0, kPieceMax);
    std::size_t p = 0;
    while (p < piece.size()) {
      const char c = piece[p];
      if (c == '\\') {
        if (p + 1 >= piece.size()) return template_error("E Missing escape character");
        const char e = piece[p + 1];
        p += 2;
        switch (e) {
          case 'x': continue;
          // Marks the end of the line so far as the place to break should a later chunk not fit.
          // On an empty line this stores 0, which means no mark.
          case 'b': BP_ = L_; continue;
          case 'n':
            no_escape_ = false;
            if (!new_line()) return false;
            continue;
          case 'f':
            no_escape_ = false;
            if (!page_break()) return false;
            continue;
          case 't': {
            no_escape_ = false;
            const char tab = static_cast<char>(fact("tab"));
            if (st_.failed()) return service_failure();
            if (!place(&tab, 1)) return false;
            continue;
          }
          case '\\':
          case '%':
            no_escape_ = false;
            if (!place(&piece[p - 1], 1)) return false;
            continue;
          default: return template_error("E Error in escape character");
        }
      }
      // Each % code takes the next argument of its own type, so "%i %t %i" prints int1, text1,
      // int2. A literal percent is written \%; "%%" is an error.
      if (c == '%') {
        if (p + 1 >= piece.size()) return template_error("E Missing percent character");
        const char e = piece[p + 1];
        p += 2;
        char number[40];
        switch (e) {
          case 'i': {
            if (next_int_ >= 2) return template_error("E - Too many integer strings");
            const auto r = std::to_chars(number, number + sizeof number, ints[next_int_++]);
            if (!place(number, static_cast<std::size_t>(r.ptr - number))) return false;
            continue;
          }
          case 'r': {
            if (next_real_ >= 2) return template_error("E - Too many real strings");
            const std::size_t n = real_edit(reals[next_real_++], number, sizeof number);
            if (n == 0) {
              // The conversion failed: the message ends here, nothing more written.
              st_.set("E-Error during Internal Write in QXTOG");
              PERETM("QXTOG", st_);
              return false;
            }
            if (!place(number, n)) return false;
            continue;
          }
          case 's':
          case 't': {
            if (next_text_ >= 3) return template_error("E -Too many character strings");
            std::string_view text = texts[next_text_++];
            if (text.size() > kPieceMax) text = text.substr(0, kPieceMax);
            if (e == 't') {
              // Significant length over the working copy: an all-blank or
              // empty text gives one blank.
              const std::size_t n = text.find_last_not_of(' ');
              text = n == std::string_view::npos ? std::string_view(" ") : text.substr(0, n + 1);
            }
            if (!place(text.data(), text.size())) return false;
            continue;
          }
          default: return template_error("E - Error in percent character");
        }
      }
      // The run up to the next code is placed as one chunk. It moves whole to the next line when
      // it does not fit, and is split only when too wide for a line of its own, so lines normally
      // break between chunks and not between words.
      std::size_t q = piece.find_first_of("\\%", p);
      if (q == std::string_view::npos) q = piece.size();
      if (!place(piece.data() + p, q - p)) return false;
      p = q;
    }
    return true;
  }

  int32_t fact(std::string_view key) {
    int32_t value = 0;
    QXBNF1(key, value, st_);
    return value;
  }

  // ---- placing ----
  bool place(const char* s, std::size_t n) {
    // A chunk that does not fit first breaks the line at BP_, then, if still too long, has the
    // pending line written, and is cut as a last resort. With width 79, L_ 70, BP_ 40 and a chunk
    // of 20, 40 characters go out, the other 30 move to the front and the chunk joins them: L_ is
    // 50. If the part written began a comment, the moved part also gets " !" and L_ is 52.
    after_newline_ = false;
    if (L_ + n <= width_) {
      append(s, n);
      return true;
    }
    if (BP_ > 0) {
      if (!write(line_, BP_)) return false;
      comment_ = begins_comment(line_, BP_);
      const std::size_t rest = L_ - BP_;
      const std::size_t lead = comment_ ? 2 : 0;
      std::memmove(line_ + lead, line_ + BP_, rest);
      if (comment_) std::memcpy(line_, " !", 2);
      L_ = lead + rest;
      BP_ = 0;
      if (L_ + n <= width_) {
        append(s, n);
        return true;
      }
    }
    if (L_ > 0) {
      if (!write_pending_line()) return false;
    } else {
      comment_ = false;
    }
    BP_ = 0;
    L_ = 0;
    // The "!" takes a column: a chunk of 79 at width 79 fits without it but goes to cut when a
    // comment continues.
    if (comment_ && n + 1 <= width_) {
      line_[0] = '!';
      std::memcpy(line_ + 1, s, n);
      L_ = n + 1;
      return true;
    }
    if (!comment_ && n <= width_) {
      std::memcpy(line_, s, n);
      L_ = n;
      return true;
    }
    return cut(s, n);
  }

  void append(const char* s, std::size_t n) {
    // An empty text may come with a null pointer, which memcpy must not be given.
    if (n > 0) std::memcpy(line_ + L_, s, n);
    L_ += n;
  }

  // A chunk longer than a line is cut into lines, at a blank in the second
  // half of each line when there is one.  Positions are 1-based as c[1..n].
  bool cut(const char* s, std::size_t n) {
    // The copy lets a "!" be inserted in place and frees line_ for the tail, as s may be line_
    // itself.
    if (s != chunk_) std::memmove(chunk_, s, n);
    auto c = [this](std::size_t k) -> char* { return chunk_ + (k - 1); };  // chunk position k
    const std::size_t W = width_;
    std::size_t P = 1;
    for (;;) {
      // At least a full width of the chunk is left from P on at each turn, so E never passes n.
      // For width 79 and P 1, E is 79 and a blank is sought from there back to 39; with none found
      // the line is cut at 79.
      const std::size_t E = P - 1 + W;
      const std::size_t low = std::max(P, P - 1 + W / 2);
      std::size_t K = E;
      for (std::size_t k = E; k >= low; --k) {
        if (*c(k) == ' ') {
          K = k;
          break;
        }
      }
      // With the comment flag on, a "!" goes in front of the line and K keeps
      // its value; skipped when the line would then carry nothing of the chunk.
      if (comment_ && K > P && n < kChunkCap) {
        // Shifting by one while K stays pushes the last character of this line to the next and
        // keeps the line within the width.
        std::memmove(c(P) + 1, c(P), n - P + 1);
        *c(P) = '!';
        ++n;
      }
      if (!write(c(P), K - P + 1)) return false;
      comment_ = begins_comment(c(P), K - P + 1);
      P = K + 1;
      if (comment_) {
        // What is left, with its "!", fits when n - P + 2 <= W. It becomes the pending line and is
        // not written yet, so that later chunks can join it.
        if (n + 2 <= W + P) {
          line_[0] = '!';
          std::memcpy(line_ + 1, c(P), n + 1 - P);
          L_ = n + 2 - P;
          return true;
        }
      } else if (n + 1 <= W + P) {
        std::memcpy(line_, c(P), n + 1 - P);
        L_ = n + 1 - P;
        return true;
      }
    }
  }

  bool new_line() {
    // An empty line goes out as one blank and ends a comment. After a comment line the flag stays
    // set, so a last line "def" that follows "! abc" and a \n is written by finish_message as "
    // !def".
    if (L_ == 0) {
      if (!write(" ", 1)) return false;
      comment_ = false;
    } else {
      if (!write(line_, L_)) return false;
      comment_ = begins_comment(line_, L_);
    }
    L_ = BP_ = 0;
    after_newline_ = true;
    return true;
  }

  bool page_break() {
    // The pending line must go out first so that it stays on the old page. The form feed is sent
    // with form 'a' for the terminal too, and clearing after_newline_ keeps a message that ends in
    // \f from gaining a blank line.
    if (L_ > 0) {
      if (!write(line_, L_)) return false;
      L_ = BP_ = 0;
    }
    const char ff = static_cast<char>(fact("ff"));
    if (st_.failed()) return service_failure();
    QXTOW(pass_dest_, pass_unit_, 'a', std::string_view(&ff, 1), st_);
    if (st_.failed()) return service_failure();
    after_newline_ = false;
    return true;
  }

  bool finish_message() {
    if (L_ >= 1) {
      // The prefix can make the line up to two columns wider than the destination;
      // write_pending_line cuts it then.
      if (comment_ && !begins_comment(line_, L_)) {
        std::memmove(line_ + 2, line_, L_);
        std::memcpy(line_, " !", 2);
        L_ += 2;
      }
      return write_pending_line();
    }
    // Nothing is pending here. A template of \n alone writes two blank lines, one for the newline
    // and one here; \x alone writes one, while \f alone adds none.
    if (after_newline_ || no_escape_) return write(" ", 1);
    return true;
  }

  // Writes line 1..L and sets the comment flag from it.  A line that the
  // " !" of a continued comment has made wider than the destination goes
  // out in pieces as a long chunk would, so no line is ever wider than W.
  bool write_pending_line() {
    // At width 79, a line of 81 with no blank to break at in its second half: cut writes " !" and
    // 77 characters and leaves "!" and the last 2 as the new pending line, which is written below.
    if (L_ > width_) {
      comment_ = false;  // the line carries its own " !"
      if (!cut(line_, L_)) return false;
    }
    if (!write(line_, L_)) return false;
    // line_ still holds the text just written, so the flag must be taken before L_ is reset.
    comment_ = begins_comment(line_, L_);
    L_ = 0;
    return true;
  }

  bool write(const char* s, std::size_t n) {
    QXTOW(pass_dest_, pass_unit_, form_, std::string_view(s, n), st_);
    if (st_.failed()) {
      // The line that failed is not pending any more.
      if (s == line_) L_ = 0;
      return service_failure();
    }
    return true;
  }

  // ---- failures ----
  void write_pending() {
    // Shows how far the message got before an error. QXTOWE is given no status, so st_ keeps the
    // error being reported.
    if (L_ > 0)
      QXTOWE(pass_dest_, pass_unit_, form_, std::string_view(line_, L_));
    else if (after_newline_)
      QXTOWE(pass_dest_, pass_unit_, form_, " ");
  }

  // Sets the status itself, unlike service_failure, whose error is already in st_. Both return
  // false so that callers can pass it on and end the message.
  bool template_error(std::string_view status) {
    st_.set(status);
    write_pending();
    QXPGER(0);
    PERETM("QXTOG", st_);
    return false;
  }

  bool service_failure() {
    write_pending();
    PERET("QXTOG");
    return false;
  }

  const char dest_;
  const int32_t unit_;
  Status& st_;
  char* const line_;
  char* const chunk_;
  char pass_dest_ = 't';
  int32_t pass_unit_ = 0;
  char form_ = 'x';
  std::size_t width_ = 79;
  std::size_t L_ = 0;
  // Break mark in line_, from 0 (none) to L_; it must be cleared or moved whenever the text before
  // it is written.
  std::size_t BP_ = 0;
  bool comment_ = false;
  bool after_newline_ = false;  // lives for the whole call (both passes of 'b')
  bool no_escape_ = true;
  int next_int_ = 0;
  int next_real_ = 0;
  int next_text_ = 0;
};

}  // namespace

void QXTOG(char dest, int32_t unit, std::string_view piece1, std::string_view piece2,
           std::string_view piece3, std::string_view text1, std::string_view text2,
           std::string_view text3, int32_t int1, int32_t int2, float real1, float real2,
           Status& st) {
  qxtoxx().count = 0;
  if (st.failed()) {
    QXTOWE('t', 0, 'x', " ");
    QXTOWE('t', 0, 'x', "(Stopping because QXTOG called in a fatal error situation.)");
    // The earlier error must be printed before set puts a new one in its place.
    QXTOWE('t', 0, 'x', st.significant());
    st.set("E-Fatal error at start of QXTOG");
    message_services().stop(st);
    return;  // only when the stop is not installed, which it has reported
  }
  const std::string_view pieces[3] = {piece1, piece2, piece3};
  const std::string_view texts[3] = {text1, text2, text3};
  const int32_t ints[2] = {int1, int2};
  const float reals[2] = {real1, real2};
  Formatter(dest, unit, st, ctx().part<FormatterBuffers>()).run(pieces, texts, ints, reals);
}

void QXTO(std::string_view tmpl, Status& st) {
  QXTOG('t', 0, tmpl, R"(\x)", R"(\x)", " ", " ", " ", 0, 0, 0.0f, 0.0f, st);
  if (trace_failed(st, "QXTO")) return;
}

void QXTO1(std::string_view tmpl, std::string_view text, int32_t int1, Status& st) {
  QXTOG('t', 0, tmpl, R"(\x)", R"(\x)", text, " ", " ", int1, 0, 0.0f, 0.0f, st);
  if (trace_failed(st, "QXTO1")) return;
}

void QXTO2(std::string_view piece1, std::string_view piece2, std::string_view text1,
           std::string_view text2, int32_t int1, int32_t int2, Status& st) {
  QXTOG('t', 0, piece1, piece2, R"(\x)", text1, text2, " ", int1, int2, 0.0f, 0.0f, st);
  if (trace_failed(st, "QXTO2")) return;
}

void QXTO2I(std::string_view piece1, std::string_view piece2, int32_t int1, int32_t int2,
            Status& st) {
  QXTO2(piece1, piece2, " ", " ", int1, int2, st);
  if (trace_failed(st, "QXTO2I")) return;
}

void QXTO2C(std::string_view piece1, std::string_view piece2, std::string_view text1,
            std::string_view text2, Status& st) {
  QXTO2(piece1, piece2, text1, text2, 0, 0, st);
  if (trace_failed(st, "QXTO2C")) return;
}

void QXTO2R(std::string_view piece1, std::string_view piece2, std::string_view text1,
            std::string_view text2, float real1, float real2, Status& st) {
  QXTOG('t', 0, piece1, piece2, R"(\x)", text1, text2, " ", 0, 0, real1, real2, st);
  if (trace_failed(st, "QXTO2R")) return;
}

void QXTO2RB(std::string_view piece1, std::string_view piece2, float real1, float real2,
             Status& st) {
  // The third piece is a blank and not \x, so one blank is placed after the message.
  QXTOG('t', 0, piece1, piece2, " ", " ", " ", " ", 0, 0, real1, real2, st);
  if (trace_failed(st, "QXTO2RB")) return;
}

void QXTOL(std::string_view text, bool flag, Status& st) {
  QXTO1(flag ? " %t is true" : " %t is false", text, 0, st);
  if (trace_failed(st, "QXTOL")) return;
}

void QXTOAC(char dest, int32_t unit, int32_t size, TextArrayView array, int32_t first,
            int32_t count, Status& st) {
  TSTLEI(0, count, "E 1 110", st);
  if (trace_failed(st, "QXTOAC")) return;
  TSTLEI(1, first, "E 1 120", st);
  if (trace_failed(st, "QXTOAC")) return;
  // This is the position of the last element asked for: first 3 and count 2 give 4.
  TSTLEI(first + count - 1, size, "E 1 130", st);
  if (trace_failed(st, "QXTOAC")) return;
  for (int32_t i = first; i < first + count; ++i) {
    // One message per element, so each starts on a line of its own. Positions count from 1 while
    // array is indexed from 0; a count of 0 writes nothing.
    QXTOG(dest, unit, "%t", R"(\x)", R"(\x)", array[static_cast<std::size_t>(i - 1)], " ", " ",
          0, 0, 0.0f, 0.0f, st);
    if (trace_failed(st, "QXTOAC")) return;
  }
}

}  // namespace morvick
