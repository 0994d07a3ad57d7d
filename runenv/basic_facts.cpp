// Basic facts of the platform and the build: numeric and character facts
// by key, the operating system, and the installation folder.
#include <string>

#include "runenv/context.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/os_services.h"
#include "runenv/run_control.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// Every choice by operating system below goes through QXWOPSYS, so this text settles them all.
constexpr std::string_view kOpSystem = "unix   ";

// What GETQXDIR found, kept for the rest of the run.
struct InstallationFolder {
  // Set even when the folder found is blank, so that a blank result is kept too.
  bool found = false;
  std::string folder = std::string(512, ' ');
};

struct NumericFact {
  std::string_view key;
  int32_t value;
};

constexpr NumericFact kNumericFacts[] = {
    {"ff", 12},         {"mmrli", 8000},       {"mmrlr", 8000},      {"mmrlch", 30000},
    {"mmrdr", 200},     {"tab", 9},            {"page width", 132},  {"page length", 58},
    {"chprl", 4},       {"chpi", 4},           {"machf", 6},         {"mxrecl", 32000},
    {"max read length", 512},                  {"ctrlz", 26},
};

struct CharacterFact {
  std::string_view key;
  // Characters of the key beyond this count are ignored: "max int" is compared over 7, so "max
  // integer" finds it as well.
  std::size_t compared;  // the key is compared over this many characters
  std::string_view text;
};

// The view in the table below takes one character, leaving out the closing zero.
constexpr char kNonPrinting[] = {'\x01', '\0'};

// "min int" is one above the lowest 32-bit value, so the range is symmetric. QXRINTOP reads both
// integer limits from here and converts them from text.
constexpr CharacterFact kCharacterFacts[] = {
    {"npch", 7, std::string_view(kNonPrinting, 1)},
    {"max real", 8, "3.39E38"},
    {"min real", 8, "-3.39E38"},
    {"max int", 7, "2147483647"},
    {"min int", 7, "-2147483647"},
};

// key compared over n characters, both sides blank padded.
bool key_matches(std::string_view key, std::string_view fact, std::size_t n) {
  return fixed(key, n) == fixed(fact, n);
}

}  // namespace

std::string QXWOPSYS() { return std::string(kOpSystem); }

// Looks in the table first, then works out the two facts that depend on the operating system. With
// "unix" file names are case-sensitive (1) and the separator is 47, the slash; with "windows" they
// are 0 and 92, the backslash. An unknown key is an internal error and leaves value unchanged.
void QXBNF1(std::string_view key, int32_t& value, Status& st) {
  for (const NumericFact& f : kNumericFacts) {
    if (fequal(key, f.key)) {
      value = f.value;
      return;
    }
  }
  const bool case_key = fequal(key, "case-sensitive file names");
  if (case_key || fequal(key, "dirsep")) {
    const std::string os = QXWOPSYS();
    if (fequal(os, "windows")) {
      value = case_key ? 0 : 92;
    } else if (fequal(os, "unix")) {
      value = case_key ? 1 : 47;
    } else {
      fail_internal("E-Unexpected OpSystem:" + os, "QXBNF1", st);
    }
    return;
  }
  fail_internal("E-Unexpected key", "QXBNF1", st);
}

// length is the fact's own length, whatever the size of text, so text must be large enough for
// callers that cut it to length, as QXRINTOP does.
void QXBNFC(std::string_view key, std::string& text, int32_t& length, Status& st) {
  for (const CharacterFact& f : kCharacterFacts) {
    if (key_matches(key, f.key, f.compared)) {
      fassign(text, f.text);
      length = static_cast<int32_t>(f.text.size());
      return;
    }
  }
  QXTO1(R"(\n Unexpected KEY '%t'.)", key, 0, st);
  if (trace_failed(st, "QXBNFC")) return;
  fail_traced("E-Unexpected key", "QXBNFC", st);
}

// The exact versions are tested before the open-ended one: 2, 6, 1 is "Windows 7", while 2, 6, 3
// falls to "a successor to Windows 7". An unknown combination gives an empty name, and QXEOPSYS
// then prints the numbers alone.
std::string_view windows_version_name(int32_t platform, int32_t major, int32_t minor) {
  if (platform == 2) {
    if (major == 3 && minor == 51) return "Windows NT 3.51";
    if (major == 4 && minor == 0) return "Windows NT 4.0";
    if (major == 5 && minor == 0) return "Windows 2000";
    if (major == 5 && minor == 1) return "Windows XP";
    if (major == 5 && minor == 2) return "Windows Server 2003";
    if (major == 6 && minor == 0) return "Windows Vista";
    if (major == 6 && minor == 1) return "Windows 7";
    if (major == 6 && minor > 1) return "a successor to Windows 7";
  } else if (platform == 1 && major == 4) {
    if (minor == 0) return "Windows 95";
    if (minor == 10) return "Windows 98";
    if (minor == 90) return "Windows Me";
  }
  return "";
}

void QXEOPSYS(Status& st) {
  const std::string os = QXWOPSYS();
  if (fequal(os, "unix")) {
    QXTO(" Operating system is Unix", st);
    trace_failed(st, "QXEOPSYS");
    return;
  }
  if (!fequal(os, "windows")) {
    fail_internal("E-Unexpected OpSystem:" + os, "QXEOPSYS", st);
    return;
  }
  int32_t numbers[4];
  bool obtained = false;
  QXJOBS_QXOSVERSION(numbers[0], numbers[1], numbers[2], numbers[3], obtained);
  // Without version numbers nothing is printed and no error is set.
  if (!obtained) return;
  std::string field;
  for (int i = 0; i < 4; ++i) {
    std::string piece(20, ' ');
    int32_t n = 0;
    QXAITC(numbers[i], piece, n, st);
    if (trace_failed(st, "QXEOPSYS")) return;
    // Joins the four numbers with colons, as in "2:6:1:0"; the fourth is only shown and plays no
    // part in the name.
    if (i > 0) field += ':';
    field.append(piece, 0, static_cast<std::size_t>(n));
  }
  field = fixed(field, 80);
  QXTO1(R"( Op system is: [%t])", field, 0, st);
  if (trace_failed(st, "QXEOPSYS")) return;
  const std::string_view name = windows_version_name(numbers[0], numbers[1], numbers[2]);
  if (name.empty()) return;
  QXTO1(R"( Operating system is %t)", name, 0, st);
  trace_failed(st, "QXEOPSYS");
}

// Reads the environment variable on the first successful call and answers later ones from the kept
// copy, so a change to the variable during the run has no effect. A failed read keeps nothing, and
// the next call tries again.
void GETQXDIR(std::string& folder, int32_t& length, Status& st) {
  if (folder.size() < 512) return fail_internal("E-ENV too short", "GETQXDIR", st);
  InstallationFolder& kept = ctx().part<InstallationFolder>();
  if (!kept.found) {
    std::string value(512, ' ');
    int32_t n = 0;
    QXGETENV("QXDIR", value, n, st);
    if (trace_failed(st, "GETQXDIR")) return;
    // An unset or empty variable falls back to a fixed folder on Windows and to blanks elsewhere.
    if (n < 1) fassign(value, fequal(QXWOPSYS(), "windows") ? "C:\\QX" : "");
    kept.folder = value;
    kept.found = true;
  }
  fassign(folder, kept.folder);
  length = KRSLL(kept.folder);
}

}  // namespace morvick
