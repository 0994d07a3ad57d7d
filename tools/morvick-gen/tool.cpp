/*
 * Turns a command line into one of three commands, tables, data or tiny, and reports the outcome
 * as text and an exit code. run_tool looks the command up in commands(), and parse sorts the
 * remaining words into an Arguments object by that command's option lists. Option values are then
 * checked and converted before a Writing object touches the disk. Writing fills a staging folder
 * and hands the names to place_files, whose Placement decides the final messages. Bad arguments
 * are answered with the usage text, later failures with the error alone.
 */
#include "tools/morvick-gen/tool.h"

#include <charconv>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>
#include <string_view>

#include "runenv/compiler_warnings.h"
#include "tools/morvick-gen/auxiliary_files.h"
#include "tools/morvick-gen/data_files.h"
#include "tools/morvick-gen/output_files.h"
#include "tools/morvick-gen/placed_files.h"

namespace morvick::gen {

namespace {

constexpr std::string_view kUsage =
    "usage: morvick-gen tables --out DIR [--force]\n"
    "       morvick-gen data --out DIR [--force] [--preset example|medium|large]\n"
    "                        [--dreg N] [--dcomm N] [--reg N] [--comm N] [--seed N]\n"
    "       morvick-gen tiny --out DIR [--force] [--arith-error]\n"
    "--force replaces files in DIR that differ from what the command writes\n"
    "test-only options of tables: --version N --axs-stamp TEXT --axt-stamp TEXT\n"
    "                             --release N --compiler XX --90cd L\n";

// The options of a command: those that take a value, and switches.
struct Command {
  std::vector<std::string_view> valued;
  std::vector<std::string_view> switches;
};

// The options each command accepts. parse refuses a word that is not listed here, so a new option
// needs an entry as well as the code that reads it.
const std::map<std::string_view, Command>& commands() {
  static const std::map<std::string_view, Command> c{
      {"tables",
       {{"--out", "--version", "--axs-stamp", "--axt-stamp", "--release", "--compiler", "--90cd"},
        {"--force"}}},
      {"data", {{"--out", "--preset", "--dreg", "--dcomm", "--reg", "--comm", "--seed"}, {"--force"}}},
      {"tiny", {{"--out"}, {"--force", "--arith-error"}}},
  };
  return c;
}

bool contains(const std::vector<std::string_view>& list, std::string_view word) {
  for (std::string_view w : list)
    if (w == word) return true;
  return false;
}

// The whole text as an integer of type T, or nothing.
template <typename T>
std::optional<T> whole_number(std::string_view text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The number must reach the end of the text: "12x" stops at the x and gives nothing. from_chars
  // also refuses leading blanks, a plus sign and values too large for T.
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

class Arguments {
 public:
  // Raw text by option name, dashes included; parse lets each option in only once.
  std::map<std::string, std::string> values;
  std::vector<std::string> switches;
  std::string problem;

  bool fail(std::string text) {
    problem = std::move(text);
    return false;
  }
  bool has(std::string_view option) const { return values.count(std::string(option)) > 0; }
  // Throws when the option was not given, so callers ask has first; --out is the exception, since
  // parse insists on it.
  const std::string& value(std::string_view option) const { return values.at(std::string(option)); }
  bool on(std::string_view option) const {
    for (const std::string& s : switches)
      if (s == option) return true;
    return false;
  }

  // An integer option in [low, high]; false with problem set.
  template <typename T>
  bool number(std::string_view option, T low, T high, T& out) {
    // An absent option is a success that leaves out untouched, which is how defaults and preset
    // sizes survive.
    if (!has(option)) return true;
    const std::optional<T> v = whole_number<T>(value(option));
    if (v && *v >= low && *v <= high) {
      out = *v;
      return true;
    }
    problem = std::string(option) + " needs a whole number from " + std::to_string(low) + " to " +
              std::to_string(high) + ", not \"" + value(option) + "\"";
    return false;
  }
};

bool parse(const Command& command, const std::vector<std::string>& args, Arguments& a) {
  // Starts at 1 because args[0] is the command itself.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (contains(command.switches, word)) {
      if (a.on(word)) return a.fail(word + " is given twice");
      a.switches.push_back(word);
      continue;
    }
    if (!contains(command.valued, word))
      return a.fail("unknown argument \"" + word + "\" for " + args[0]);
    if (i + 1 >= args.size()) return a.fail(word + " needs a value");
    if (a.has(word)) return a.fail(word + " is given twice");
    // The next word is taken as the value whatever it looks like, so "--version -5" works. The
    // extra step of i keeps that value from being read as an option.
    a.values[word] = args[++i];
  }
  if (!a.has("--out")) return a.fail(args[0] + " needs --out DIR");
  if (a.value("--out").empty()) return a.fail("--out needs a folder");
  return true;
}

bool table_overrides(Arguments& a, TableOverrides& o) {
  // The limits are those of the type, so a text is refused only if it is not a number that fits 32
  // bits.
  if (!a.number<int32_t>("--version", INT32_MIN, INT32_MAX, o.version)) return false;
  if (!a.number<int32_t>("--release", INT32_MIN, INT32_MAX, o.release)) return false;
  // Pairs each option with the field it fills, so both stamps pass the same length check before
  // anything is stored.
  for (auto [option, stamp] : {std::pair{"--axs-stamp", &o.axs_stamp}, {"--axt-stamp", &o.axt_stamp}}) {
    if (!a.has(option)) continue;
    if (a.value(option).size() > 40) return a.fail(std::string(option) + " takes at most 40 characters");
    *stamp = a.value(option);
  }
  if (a.has("--compiler")) {
    const std::string& c = a.value("--compiler");
    // Digits count as letters here: "f2" passes, "F2" and "f22" do not.
    const auto letter = [](char x) { return (x >= 'a' && x <= 'z') || (x >= '0' && x <= '9'); };
    if (c.size() != 2 || !letter(c[0]) || !letter(c[1]))
      return a.fail("--compiler takes the two letters of a compiler code, such as f2");
    o.compiler = c;
  }
  if (a.has("--90cd")) {
    if (a.value("--90cd").size() != 1) return a.fail("--90cd takes one letter");
    o.letter_90cd = a.value("--90cd")[0];
  }
  return true;
}

bool data_sizes(Arguments& a, DataSizes& sizes, uint64_t& seed) {
  // The preset is applied first and the single sizes after it, whatever their order on the command
  // line. With "--reg 50 --preset medium", reg is 50 and the other three sizes are the medium
  // ones.
  sizes = kExamplePreset;
  if (a.has("--preset")) {
    const std::string& p = a.value("--preset");
    if (p == "example") {
      sizes = kExamplePreset;
    } else if (p == "medium") {
      sizes = kMediumPreset;
    } else if (p == "large") {
      sizes = kLargePreset;
    } else {
      return a.fail("--preset is example, medium or large, not \"" + p + "\"");
    }
  }
  constexpr int32_t kMost = INT32_MAX;
  // The chain stops at the first bad value, so problem describes that one. The seed keeps the
  // caller's value when --seed is absent.
  return a.number<int32_t>("--dreg", 1, kMost, sizes.dreg) &&
         a.number<int32_t>("--dcomm", 1, kMost, sizes.dcomm) &&
         a.number<int32_t>("--reg", 1, kMost, sizes.reg) &&
         a.number<int32_t>("--comm", 1, kMost, sizes.comm) &&
         a.number<uint64_t>("--seed", 0, UINT64_MAX, seed);
}

std::string listed(const std::vector<std::filesystem::path>& paths) {
  std::string text;
  MORVICK_FALSE_RESTRICT_BEGIN  // GCC 12, see runenv/compiler_warnings.h
  for (const std::filesystem::path& p : paths) text += " " + p.string();
  MORVICK_FALSE_RESTRICT_END
  return text;
}

// The files of a data set: the model's old logical files and run.cmf.
std::vector<std::string_view> data_file_names() {
  // The names are views into the model's own strings, not copies, so they hold only as long as the
  // model does.
  std::vector<std::string_view> names;
  for (const FileDef& f : morvick_model().files)
    if (f.type == "old") names.push_back(f.actual);
  names.push_back(kCommandFileName);
  return names;
}

// One command whose arguments are checked: its files written into a
// staging folder inside dir, then put in their places (placed_files.h).
class Writing {
 public:
  Writing(const std::filesystem::path& dir, bool force) : dir_(dir), force_(force) {}

  bool tables(const TableOverrides& o) {
    // Unlike data and tiny, this does not make the target folder; run_tool has already checked
    // that it exists.
    if (!staging_.make(dir_, error)) return false;
    // Must come before the writers run, because they read the hooks, compiler code and clock set
    // here.
    prepare_context();
    return write_auxiliary_files(staging_.path(), morvick_model(), o, error) &&
           place({kStatementFileName, kTableFileName});
  }
  bool data(const DataSizes& sizes, uint64_t seed) {
    // Each step runs only if the one before it succeeded, so place never sees an incomplete set of
    // files; error holds the text of the step that failed.
    return make_folder(dir_, error) && staging_.make(dir_, error) &&
           write_data(staging_.path(), sizes, seed, error) && place(data_file_names());
  }
  bool tiny(bool arith_error) {
    return make_folder(dir_, error) && staging_.make(dir_, error) &&
           write_tiny(staging_.path(), arith_error, error) && place(data_file_names());
  }

  Placement placed;
  std::string error;

 private:
  bool place(const std::vector<std::string_view>& names) {
    return place_files(staging_.path(), dir_, names, force_, placed, error);
  }

  std::filesystem::path dir_;
  bool force_;
  // Lives as long as the Writing object, so staged copies that were not moved, such as unchanged
  // files, disappear when run_tool returns.
  StagingFolder staging_;
};

}  // namespace

int run_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto refuse = [&](const std::string& problem) {
    err << "morvick-gen: " << problem << "\n" << kUsage;
    return 1;
  };
  if (args.empty()) return refuse("no command");
  const auto command = commands().find(args[0]);
  if (command == commands().end()) return refuse("unknown command \"" + args[0] + "\"");
  Arguments a;
  if (!parse(command->second, args, a)) return refuse(a.problem);
  const std::filesystem::path dir = a.value("--out");

  // Constructing this only stores the folder and the switch; nothing is made on disk until one of
  // its commands runs, so the refusals below leave no trace.
  Writing w(dir, a.on("--force"));
  bool ok = false;
  if (args[0] == "tables") {
    TableOverrides o;
    if (!table_overrides(a, o)) return refuse(a.problem);
    if (!std::filesystem::is_directory(dir)) return refuse("no folder " + dir.string());
    ok = w.tables(o);
  } else if (args[0] == "data") {
    DataSizes sizes;
    uint64_t seed = kDefaultSeed;
    if (!data_sizes(a, sizes, seed)) return refuse(a.problem);
    std::string problem;
    // Checks the final sizes together against the model, after preset and single options have been
    // merged; the ranges in data_sizes look at one number at a time.
    if (!check_data_sizes(morvick_model(), sizes, problem)) return refuse(problem);
    ok = w.data(sizes, seed);
  } else {
    // Reached only for tiny, the one name left in commands(). A command added there without a
    // branch of its own would run this one.
    ok = w.tiny(a.on("--arith-error"));
  }
  if (!ok) {
    err << "morvick-gen: " << w.error << "\n";
    return 1;
  }
  // A refusal arrives with ok true and an empty error, so it is tested separately. Each differing
  // file is named, and the exit code is 1 as for a failure.
  if (!w.placed.differing.empty()) {
    for (const std::filesystem::path& p : w.placed.differing)
      err << "morvick-gen: " << p.string()
          << " differs from what this command writes; --force replaces it\n";
    err << "morvick-gen: no file written\n";
    return 1;
  }
  // Both lines can appear in one run. Repeating a command with the same options and unchanged
  // files moves nothing and prints only the second.
  if (!w.placed.written.empty()) out << "morvick-gen: wrote" << listed(w.placed.written) << "\n";
  if (!w.placed.unchanged.empty())
    out << "morvick-gen: unchanged, already the same:" << listed(w.placed.unchanged) << "\n";
  return 0;
}

}  // namespace morvick::gen
