// Help on the options of the generated program's options menu.
//
// At the menu, "?cpu" shows the help of option CPU and "??" the help of
// every option, one block after the other with a pause between them; help
// on the basic options is left to QXBHOP.  A block is a page of lines of
// 79 characters: the heading (QXBHM), the text from column 12, the manual
// references as one or two lines each (MANREFR2L), and a closing blank
// line.
#ifndef MORVICK_HELP_OPTION_HELP_H
#define MORVICK_HELP_OPTION_HELP_H

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// Lines of the block buffer, and their length.
inline constexpr int32_t kHelpBufferLines = 24;
inline constexpr int32_t kHelpLineLength = 79;

struct HelpReference {
  std::string_view id;        // reference id
  std::string_view old_text;  // its wording when the lookup is off
  int32_t line;               // first of its two buffer lines
};

struct HelpBlock {
  std::array<std::string_view, 6> codes;  // the codes that select it ("" unused)
  std::string_view label;
  std::string_view title;
  int32_t lines;  // lines written, heading and final blank included
  // Buffer lines 4 to lines - 1, each after the 10-blank margin: the text
  // (starting with one blank, or two for column 13), "" for a blank line and
  // for the lines the references fill.
  std::span<const std::string_view> text;
  std::span<const HelpReference> references;
};

// The 15 blocks in the order in which they are tested and printed.
std::span<const HelpBlock> help_blocks();

// Lines 4 to block.lines of a block into the buffer (kHelpBufferLines lines
// of kHelpLineLength characters): the text, the references and the final
// blank line (unless a reference takes the last two lines).  The text must
// cover lines 4 to block.lines - 1, so that nothing of an earlier block
// stays in the buffer.
void fill_help_block(const HelpBlock& block, TextArray& buffer, Status& st);

// The options menu's help.  request is the answer line after its "?",
// already in lower case (69 characters); longest is the length of an
// option code (3); code receives the code asked for (3 characters), blank
// when help on all options was asked for.  caller is "kv" or "zx" (unused).
void KVHOP(std::string_view caller, std::string_view request, int32_t longest,
           std::string& code, Status& st);
// KVHOP after the request has been read: the code, whether it is a basic
// option, and whether all options were asked for.
void KVHOP_show(std::string_view code, int32_t basic, int32_t all, Status& st);

}  // namespace morvick

#endif
