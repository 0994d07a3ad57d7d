// The openers: sequential files with retries, files by name with their
// explanations, fixed-length-record files.
#include "runenv/file_open.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <system_error>
#include <string>

#include "runenv/compiler_warnings.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_names.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/name_standing.h"
#include "runenv/open_failures.h"
#include "runenv/open_refusals.h"
#include "runenv/os_services.h"
#include "runenv/run_control.h"
#include "runenv/test_checkpoints.h"
#include "runenv/units.h"

namespace morvick {

bool word_is(std::string_view word, std::string_view expected) {
  bool equal = false;
  Status ignored;
  ICCHEQ(word, expected, equal, ignored);
  return equal;
}

namespace {

constexpr int kOpenTries = 4;
constexpr int32_t kOpenPauseMs = 20;
constexpr int32_t kMaxNameLength = 512;

enum class StatusWord { bad, old_file, new_file, nwk, wro };
enum class FormWord { bad, formatted, unformatted };
enum class TypeWord { bad, header, formatted, unformatted, print };

// The words an opener takes, each with its meaning; every enum's `bad`
// stands for a word not listed.
template <class Word>
struct WordMeaning {
  std::string_view word;
  Word meaning;
};
constexpr WordMeaning<StatusWord> kStatusWords[] = {{"old", StatusWord::old_file},
                                                    {"new", StatusWord::new_file},
                                                    {"nwk", StatusWord::nwk},
                                                    {"wro", StatusWord::wro}};
constexpr WordMeaning<FormWord> kFormWords[] = {{"formatted", FormWord::formatted},
                                                {"unformatted", FormWord::unformatted}};
constexpr WordMeaning<TypeWord> kTypeWords[] = {{"header", TypeWord::header},
                                                {"formatted", TypeWord::formatted},
                                                {"unformatted", TypeWord::unformatted},
                                                {"print", TypeWord::print}};

template <class Word, std::size_t N>
Word meaning_of(std::string_view w, const WordMeaning<Word> (&words)[N]) {
  for (const WordMeaning<Word>& m : words)
    if (word_is(w, m.word)) return m.meaning;
  return Word::bad;
}

StatusWord status_word_of(std::string_view w) { return meaning_of(w, kStatusWords); }
FormWord form_word_of(std::string_view w) { return meaning_of(w, kFormWords); }
TypeWord type_word_of(std::string_view w) { return meaning_of(w, kTypeWords); }

bool creates(StatusWord s) { return s == StatusWord::new_file || s == StatusWord::nwk; }

io::Form io_form(FormWord f) {
  return f == FormWord::formatted ? io::Form::formatted : io::Form::unformatted;
}

// Errors of the operating system that say the folder or file system will
// not take a new file.
bool refuses_writing(int32_t iostat) {
  return iostat == EACCES || iostat == EPERM || iostat == EROFS || iostat == ENOSPC ||
         iostat == EDQUOT;
}

// How one try of the sequential opener ended.  taken: a name that must be
// made where nothing is found something there.
enum class TryEnd { opened, omess, open_failed, inquiry_failed, taken };

struct TryResult {
  TryEnd end = TryEnd::opened;
  int32_t iostat = 0;
};

// How the deletion of what stands at a new file's name ended
// (NotDeleted, runenv/open_refusals.h): error 0 when it is gone,
// io::kNotTheFileMade when another file has taken the name of one the run
// made (it is left alone), otherwise why it could not be deleted (the
// system's error; EEXIST when it is still there) and whether that was the
// opening of the file to delete it.
using Deletion = NotDeleted;

// Deletes an existing file before a new one of that name is made, as the
// sequential opener deletes it: opened as an old file, then closed with
// deletion.  A link is removed, never its target.
Deletion delete_existing(int32_t unit, const std::string& path, io::Form form) {
  int32_t r = 1;
  for (io::Form f :
       {form, form == io::Form::formatted ? io::Form::unformatted : io::Form::formatted}) {
    io::OpenRequest how;
    how.status = io::OpenStatus::old_file;
    how.form = f;
    how.action = io::Action::read;
    how.buffer_bytes = 16;
    r = io::open(unit, path, how);
    if (r == 0 || r == io::kNotTheFileMade) break;
  }
  if (r == io::kNotTheFileMade) return {r};
  if (r != 0) return {r, /*opening=*/true};
  if (int32_t c = io::close(unit, io::Disposition::remove)) return {c};
  return {io::something_at(path) ? EEXIST : 0};
}

// Deletes what stands at the name of a new file (runenv/name_standing.h):
// a file as above; a link that leads nowhere by its name (its target is
// never made).  Writes "(Existing file ... has been deleted.)" when it is
// gone.
Deletion delete_standing(int32_t unit, const std::string& path, io::AtName at, io::Form form,
                         Status& st) {
  std::error_code ec;
  const Deletion d = at != io::AtName::dangling_link ? delete_existing(unit, path, form)
                     : io::remove_file(path, ec)      ? Deletion{}
                                                      : Deletion{ec ? ec.value() : 1};
  if (d.error != 0) {
    if (io::connected(unit)) (void)io::close(unit);
    return d;
  }
  QXTO1(R"(\n  (Existing file \b'%s'\b has been deleted.))", path, 0, st);
  return d;
}

// Whether a way of making keeps whatever another has at the name, taking
// the name as taken: the files named after a temporary stem, made only
// where nothing is, and the temporary LOG, which replaces only a file this
// run itself made there (left by its own failed try).
bool only_where_free(io::Making way) {
  return way == io::Making::replace_own || way == io::Making::where_nothing_is;
}

// The end of a new file's try that the name standing decides: nothing
// when the file is to be made there (what stood there deleted first, when
// so decided).
std::optional<TryResult> clear_the_name(int32_t unit, const std::string& path, io::Form form,
                                        io::Making way, Status& st) {
  OSEQ& o = oseq();
  const io::Standing at = io::standing_at(path);
  if (at.at == io::AtName::unknown) return TryResult{TryEnd::inquiry_failed, at.error};
  const io::Decision d = io::decide(at.at, way);
  switch (d.verdict) {
    case io::Verdict::open: return std::nullopt;
    case io::Verdict::delete_then_make: {
      const Deletion d = delete_standing(unit, path, at.at, form, st);
      if (st.failed()) return TryResult{TryEnd::omess, 0};
      if (d.error == io::kNotTheFileMade) return TryResult{TryEnd::open_failed, d.error};
      if (d.error == 0) return std::nullopt;
      o.omess = OSEQ::kNotDeleted;
      o.delete_error = d.error;
      o.delete_opening = d.opening ? 1 : 0;
      return TryResult{TryEnd::omess, 0};
    }
    case io::Verdict::refuse: break;
  }
  // A file made only where nothing is: whatever stands there is taken.
  if (only_where_free(way)) return TryResult{TryEnd::taken, 0};
  if (d.reason == io::Refusal::not_the_file_made)
    return TryResult{TryEnd::open_failed, io::kNotTheFileMade};
  o.omess = refusal_message(d.reason, at.special);
  return TryResult{TryEnd::omess, 0};
}

// A pass of "old" and "wro": the file opened, and on the last pass
// rewound; nothing when the pass went through.
std::optional<TryResult> old_pass(int32_t unit, const std::string& path, StatusWord sw,
                                  FormWord fw, bool last, Status& st) {
  OSEQ& o = oseq();
  bool found = false;
  if (int32_t r = io::exists(path, found)) return TryResult{TryEnd::inquiry_failed, r};
  if (!found) {
    o.omess = OSEQ::kNoOldFile;
    return TryResult{TryEnd::omess, 0};
  }
  if (sw == StatusWord::old_file && fw == FormWord::unformatted) {
    int32_t code = 0;
    binary_file_services().record_layout(path, code, st);
    if (st.failed()) return TryResult{TryEnd::omess, 0};
    if (code == OSEQ::kFixedMarkerFile || code == OSEQ::kVariableMarkerFile) {
      o.omess = code;
      return TryResult{TryEnd::omess, 0};
    }
  }
  io::OpenRequest how;
  how.status = io::OpenStatus::old_file;
  how.form = io_form(fw);
  how.action = sw == StatusWord::old_file ? io::Action::read : io::Action::read_write;
  if (int32_t r = io::open(unit, path, how)) return TryResult{TryEnd::open_failed, r};
  if (!io::connected(unit)) {
    o.omess = OSEQ::kInUse;
    return TryResult{TryEnd::omess, 0};
  }
  if (last) {
    if (int32_t r = io::rewind(unit)) {
      o.omess = OSEQ::kInUse;
      (void)io::close(unit);
      return TryResult{TryEnd::open_failed, r};
    }
  } else if (int32_t r = io::close(unit)) {
    // "wro": the first pass closes the file again, the second opens it
    // afresh.
    o.omess = OSEQ::kInUse;
    return TryResult{TryEnd::open_failed, r};
  }
  return std::nullopt;
}

// One try of the sequential opener: its passes.  A new file is made as way
// says what stands at its name allows (runenv/name_standing.h).
TryResult one_try(int32_t unit, const std::string& path, StatusWord sw, FormWord fw,
                  io::Making way, Status& st) {
  OSEQ& o = oseq();
  const int passes = sw == StatusWord::old_file ? 1 : 2;
  const io::Form form = io_form(fw);
  for (int pass = 1; pass <= passes; ++pass) {
    const bool last = pass == passes;
    if (sw == StatusWord::old_file || sw == StatusWord::wro) {
      if (std::optional<TryResult> end = old_pass(unit, path, sw, fw, last, st)) return *end;
      continue;
    }
    // "new" and "nwk".
    if (std::optional<TryResult> end = clear_the_name(unit, path, form, way, st)) return *end;
    io::OpenRequest how;
    how.status = io::OpenStatus::new_file;
    how.form = form;
    how.action = io::Action::read_write;
    if (int32_t r = io::open(unit, path, how)) {
      // Made meanwhile by another program: never deleted here.
      if (only_where_free(way) && r == EEXIST) return {TryEnd::taken, 0};
      // On the test pass a folder that refuses the new file is a file that
      // cannot be written.
      if (!last && refuses_writing(r)) o.omess = OSEQ::kNotWritten;
      return {TryEnd::open_failed, r};
    }
    bool made = false;
    const int32_t asked = io::exists(path, made);
    if (asked != 0 || !made || !io::connected(unit)) {
      (void)io::close(unit, io::Disposition::remove);
      return {TryEnd::omess, 0};
    }
    if (!last) {
      // The test write: one record, then the file is deleted again.
      const int32_t w = fw == FormWord::formatted
                            ? io::write_line(unit, "OPSEQ2")
                            : io::write_record(unit, {io::bytes_of("OPSEQ2")});
      const int32_t c = io::close(unit, io::Disposition::remove);
      bool still = true;
      if (w != 0 || c != 0 || io::exists(path, still) != 0 || still) {
        if (io::connected(unit)) (void)io::close(unit, io::Disposition::remove);
        o.omess = OSEQ::kNotWritten;
        // A refused write (a full disk, a file-size limit) gives its reason.
        if (w != 0 || c != 0) {
          o.iostat = w != 0 ? w : c;
          o.iostat_known = 1;
        }
        return {TryEnd::omess, 0};
      }
    }
  }
  return {TryEnd::opened, 0};
}

// How the sequential opener ended.
enum class SequentialEnd { opened, not_opened, taken };

// The sequential opener.  A new file is made as way says: OPSEQ2 replaces
// a file; the temporary LOG's opener replaces only what the run made, and
// taken tells a name found taken: nothing is opened, and no other try is
// made.
SequentialEnd sequential_open(std::string_view routine, int32_t unit, std::string_view name,
                              std::string_view status_word, std::string_view form_word,
                              int32_t width_request, int32_t& width_used, io::Making way,
                              Status& st) {
  OSEQ& o = oseq();
  o = OSEQ{};
  const StatusWord sw = status_word_of(status_word);
  const FormWord fw = form_word_of(form_word);
  if (sw == StatusWord::bad || fw == FormWord::bad) {
    fail_internal("E-Unexpected STATUS or FORM", routine, st);
    return SequentialEnd::not_opened;
  }
  width_used = 0;
  const int32_t length = NLFNAM(name, st);
  if (length == 0) return SequentialEnd::not_opened;
  const std::string path(name.substr(0, static_cast<std::size_t>(length)));

  if (fw == FormWord::formatted && width_request >= 1) {
    int32_t most = 0;
    QXBNF1("mxrecl", most, st);
    if (trace_failed(st, routine)) return SequentialEnd::not_opened;
    int32_t width = std::min(width_request, most);
    if (width < 80) width = 80;
    width_used = width;
    int32_t u = unit;
    MORVICK_FALSE_RESTRICT_BEGIN  // GCC 12, see runenv/compiler_warnings.h
    QXUNIT("w" + std::to_string(width >= 1000 ? 999 : width), u, st);
    MORVICK_FALSE_RESTRICT_END
    if (trace_failed(st, routine)) return SequentialEnd::not_opened;
  }

  for (int attempt = 1; attempt <= kOpenTries; ++attempt) {
    if (attempt > 1) QXJOBS_QXSLEEP(kOpenPauseMs);
    o.omess = OSEQ::kNoMessage;
    o.iostat = 0;
    o.iostat_known = 0;
    const TryResult r = one_try(unit, path, sw, fw, way, st);
    if (trace_failed(st, routine)) return SequentialEnd::not_opened;
    switch (r.end) {
      case TryEnd::taken: return SequentialEnd::taken;
      case TryEnd::opened:
        if (attempt > 1) {
          QXTO1(R"( [OPSEQ2. Success with ThisTry=%i. File="%t"])", path, attempt, st);
          if (trace_failed(st, routine)) return SequentialEnd::not_opened;
        }
        return SequentialEnd::opened;
      case TryEnd::inquiry_failed:
        o.iostat = r.iostat;
        o.iostat_known = 1;
        o.inquiry = 1;
        OPNOFH(path, length, r.iostat, st);
        trace_failed(st, routine);
        return SequentialEnd::not_opened;
      case TryEnd::open_failed:
        // Another file in the place of one the run made is not a file
        // another program has in use for a moment: no further try.
        if (attempt == kOpenTries || r.iostat == io::kNotTheFileMade) {
          o.iostat = r.iostat;
          o.iostat_known = 1;
          OPNOFH(path, length, r.iostat, st);
          trace_failed(st, routine);
          return SequentialEnd::not_opened;
        }
        break;
      case TryEnd::omess:
        // A folder, a special file or a link to one stays what it is: no
        // other try.
        if (refused_at_once(o.omess)) return SequentialEnd::not_opened;
        break;
    }
  }
  return SequentialEnd::not_opened;
}

// The creation information of an old file could not be read.
void creation_warning(int32_t unit, TypeWord tw, bool& opened, Status& st) {
  st.set("W-Problem reading Creation Information");
  QXWRN("in", 1);
  opened = false;
  QXTO1(R"(\n  \%\% WARNING. Problem in reading the %s.)", "Creation Information from this file.",
        0, st);
  if (trace_failed(st, "OPSFPN")) return;
  if (tw == TypeWord::header) {
    QXTO(R"(    (Is this file really a Header Array file?))", st);
    if (trace_failed(st, "OPSFPN")) return;
  }
  QXTO(R"( Despite that, continue executing the program.)", st);
  if (trace_failed(st, "OPSFPN")) return;
  // The unit is handed back closed, so that the caller may open another
  // file on it; a converted copy goes with it.
  Status mine;
  CLFILE(unit, "keep", mine);
}

// The status and form words of a file of fixed-length records; none when
// either is not one a direct open takes.
struct DirectWords {
  StatusWord status;
  FormWord form;
};
std::optional<DirectWords> direct_words(const DirectFile& file) {
  const DirectWords w{status_word_of(file.status_word), form_word_of(file.form_word)};
  if ((w.status == StatusWord::old_file || w.status == StatusWord::new_file) &&
      w.form != FormWord::bad)
    return w;
  return std::nullopt;
}

// How a new file of fixed-length records was made at its name.
struct DirectMade {
  int32_t iostat = 0;  // the I/O status: 0 when made
  // Something stands at the name, and the file is made only where nothing
  // is: nothing is said.
  bool taken = false;
  // Another file in the place of one the run made, which the status's own
  // text tells.
  bool not_the_file_made = false;
  std::string unseen = {};  // the line that says why the name could not be looked at
  int32_t refused = 0;      // the OSEQ message of what stands at the name, refused at once
  Deletion not_deleted = {};  // why what stands there could not be deleted
};

// Makes a new file of fixed-length records (how) at the name, as what
// stands there allows way (runenv/name_standing.h).
DirectMade new_direct_file(int32_t unit, const std::string& path, io::OpenRequest how,
                           io::Making way, Status& st) {
  how.status = io::OpenStatus::new_file;
  // Without a record length nothing is deleted: the open refuses the
  // request.
  if (how.record_length <= 0) return {.iostat = io::open(unit, path, how)};
  const io::Standing at = io::standing_at(path);
  if (at.at == io::AtName::unknown)
    return {.iostat = at.error,
            .unseen = " The name cannot be looked at: " + io::iostat_text(at.error) + "."};
  const io::Decision d = io::decide(at.at, way);
  if (d.verdict == io::Verdict::refuse) {
    if (only_where_free(way)) return {.iostat = EEXIST, .taken = true};
    if (d.reason == io::Refusal::not_the_file_made)
      return {.iostat = io::kNotTheFileMade, .not_the_file_made = true};
    const int32_t omess = refusal_message(d.reason, at.special);
    return {.iostat = omess == OSEQ::kFolder || omess == OSEQ::kLinkToFolder ? EISDIR : EEXIST,
            .refused = omess};
  }
  if (d.verdict == io::Verdict::delete_then_make) {
    const Deletion gone = delete_standing(unit, path, at.at, how.form, st);
    if (st.failed()) return {.iostat = 0};
    if (gone.error == io::kNotTheFileMade)
      return {.iostat = gone.error, .not_the_file_made = true};
    // What could not be deleted is met by the open, which fails; the
    // deletion's failure says why.
    if (gone.error != 0 && gone.error != EEXIST) {
      const int32_t r = io::open(unit, path, how);
      return {.iostat = r, .not_deleted = r == 0 ? Deletion{} : gone};
    }
  }
  const int32_t r = io::open(unit, path, how);
  return {.iostat = r, .taken = only_where_free(way) && r == EEXIST};
}

// How an open of a file of fixed-length records ended.
enum class DirectEnd { opened, not_opened, taken };

// OPDIR, making a new file as way allows.
DirectEnd direct_open(const DirectFile& file, io::Making way, Status& st) {
  const std::optional<DirectWords> words = direct_words(file);
  if (!words) {
    fail_traced("E-Unexpected STATUS or FORM", "OPDIR", st);
    return DirectEnd::not_opened;
  }
  const int64_t length =
      words->form == FormWord::formatted
          ? int64_t{file.characters}
          : 4 * (int64_t{file.integers} + int64_t{file.reals}) + int64_t{file.characters};
  const int32_t name_length = NLFNAM(file.name, st);
  const std::string path(file.name.substr(0, static_cast<std::size_t>(name_length)));

  io::OpenRequest how;
  how.access = io::Access::direct;
  how.form = io_form(words->form);
  how.record_length = length > 0 && length <= INT32_MAX ? static_cast<int32_t>(length) : 0;
  DirectMade made{.iostat = name_length == 0 ? io::kBadFileName : 0};
  if (made.iostat == 0 && words->status == StatusWord::new_file) {
    made = new_direct_file(file.unit, path, how, way, st);
    if (trace_failed(st, "OPDIR")) return DirectEnd::not_opened;
    if (made.taken) return DirectEnd::taken;
  } else if (made.iostat == 0) {
    how.status = io::OpenStatus::old_file;
    made.iostat = io::open(file.unit, path, how);
    if (made.iostat == EACCES || made.iostat == EROFS) {
      how.action = io::Action::read;  // a file we may only read
      made.iostat = io::open(file.unit, path, how);
    }
  }
  const int32_t r = made.iostat;
  if (r == 0) return DirectEnd::opened;
  OPNOFH(path, name_length, r, st);
  if (trace_failed(st, "OPDIR")) return DirectEnd::not_opened;
  if (made.not_the_file_made) QXTIOS(r);
  if (!made.unseen.empty()) QXTO(made.unseen, st);
  if (!st.failed() && made.refused != 0) say_what_stands_there(made.refused, st);
  if (!st.failed())
    say_not_deleted(made.not_deleted, st);
  if (!st.failed()) QXTO1(R"(     (IOSTAT value is %i.))", "", r, st);
  trace_failed(st, "OPDIR");
  return DirectEnd::not_opened;
}

// OPDPFN, making a new file as way allows; a name found taken is left
// without a word.
DirectEnd direct_open_explained(const DirectFile& file, io::Making way, Status& st) {
  const std::optional<DirectWords> words = direct_words(file);
  if (!words) {
    fail_internal("E-UNEXPECTED STATUS OR TYPE", "OPDPFN", st);
    return DirectEnd::not_opened;
  }
  const DirectEnd end = direct_open(file, way, st);
  if (trace_failed(st, "OPDPFN") || end == DirectEnd::taken) return end;
  if (end == DirectEnd::opened) {
    bool echo = false;
    QXEFO(echo, st);
    if (trace_failed(st, "OPDPFN")) return end;
    if (echo) {
      Status mine;
      QXIEFN(0, file.unit,
             words->status == StatusWord::new_file ? "Opened new file" : "Opened existing file",
             mine);
    }
    return end;
  }
  QXTO1(R"(\n **UNABLE TO OPEN FILE \b'%t'.)", sig(file.name), 0, st);
  if (trace_failed(st, "OPDPFN")) return end;
  QXTO2(R"(\n This may be because this file does not exist, or)",
        R"(\n  because this is not a legal file name, or\n%s)",
        "   for one of several other reasons.", "", 0, 0, st);
  trace_failed(st, "OPDPFN");
  return end;
}

// A file opened by name: OPSFPN's arguments, and how a new one is made at
// its name.
struct ByName {
  int32_t unit = 0;
  std::string_view name;
  std::string_view status_word;
  std::string_view type_word;
  int32_t width_request = 0;
  io::Making way = io::Making::replace_file;
};

// The echo of a file opened by name, when the echo of opened files is on;
// echo tells whether it is.
void echo_opened(int32_t unit, StatusWord sw, TypeWord tw, bool& echo, Status& st) {
  QXEFO(echo, st);
  if (trace_failed(st, "OPSFPN") || !echo) return;
  const char* kind = tw == TypeWord::header        ? "header"
                     : tw == TypeWord::unformatted ? "binary"
                     : tw == TypeWord::formatted   ? "text"
                                                   : "print";
  std::string text;
  if (creates(sw)) {
    text = std::string("Opened new ") + kind + " file";
  } else if (sw == StatusWord::old_file) {
    text = std::string("Opened, as ") + kind + ", existing file";
  } else {
    text = std::string("Opened, for writing, ") + kind + " file";
  }
  Status mine;
  QXIEFN(0, unit, text, mine);
}

// What follows the opening of a file by name: the mark of a converted
// copy, the Header Array flag, the echo, an old file's creation
// information, the rewind of a Header Array file.  opened becomes false
// when the creation information cannot be read.
void after_open(const ByName& f, StatusWord sw, TypeWord tw, bool converted, bool& opened,
                Status& st) {
  if (converted) {
    int32_t u = f.unit;
    std::string answer(6, ' ');
    QXUNI2("tempcopy", u, answer, st);
    if (trace_failed(st, "OPSFPN")) return;
    QXUNI2("tempc?", u, answer, st);
    if (trace_failed(st, "OPSFPN")) return;
    if (answer[0] != 'y') {
      return fail_internal("E-Expect UNDESC=y but found UNDESC=" + answer, "OPSFPN", st);
    }
  }
  QXBAS1_SETQXISHAFILE(f.unit, tw == TypeWord::header, st);
  if (trace_failed(st, "OPSFPN")) return;
  bool echo = false;
  echo_opened(f.unit, sw, tw, echo, st);
  if (st.failed()) return;

  if (sw == StatusWord::old_file) {
    bool creation_echo = false;
    if (echo) {
      QXECI(creation_echo, st);
      if (trace_failed(st, "OPSFPN")) return;
    }
    Status creation;
    binary_file_services().creation_report(f.unit, f.type_word, echo && creation_echo,
                                           /*report_unit=*/0, creation);
    // A line of the echo that could not be written (the LOG on a full
    // disk) is that write's failure, already reported, not a problem of
    // the file's creation information.
    if (creation.text().starts_with("E-WRITE ERROR")) {
      st = creation;
      PERET("OPSFPN");
      return;
    }
    if (creation.failed()) {
      creation_warning(f.unit, tw, opened, st);
      return;
    }
  }
  if (tw == TypeWord::header) {
    QXREW(f.unit, st);
    trace_failed(st, "OPSFPN");
  }
}

// OPSFPN, making a new file as f.way allows; a name found taken is left
// without a word.
SequentialEnd open_by_name(const ByName& f, int32_t& width_used, Status& st) {
  const StatusWord sw = status_word_of(f.status_word);
  const TypeWord tw = type_word_of(f.type_word);
  if (sw == StatusWord::bad || tw == TypeWord::bad) {
    fail_internal("E-UNEXPECTED STATUS: " + std::string(f.status_word) +
                      " OR TYPE: " + std::string(f.type_word),
                  "OPSFPN", st);
    return SequentialEnd::not_opened;
  }
  const bool old_kind = sw == StatusWord::old_file || sw == StatusWord::wro;
  if (tw == TypeWord::print && old_kind) {
    fail_internal("E-PRINT FILES CANNOT BE OLD FILES", "OPSFPN", st);
    return SequentialEnd::not_opened;
  }
  const bool binary = tw == TypeWord::header || tw == TypeWord::unformatted;
  if (KRSLL(f.name) > kMaxNameLength) {
    fail_internal("E-CONVNM not long enough", "OPSFPN", st);
    return SequentialEnd::not_opened;
  }

  QXCVNM& record = qxcvnm();
  std::string open_name(kMaxNameLength, ' ');
  bool converted = false;
  if (sw == StatusWord::old_file && binary) {
    binary_file_services().converted_copy(sig(f.name), converted, open_name, st);
    if (trace_failed(st, "OPSFPN")) return SequentialEnd::not_opened;
  } else {
    fassign(open_name, f.name);
  }
  record.converted = converted ? 'y' : 'n';
  fassign(record.opened, open_name);
  fassign(record.given, f.name);

  const SequentialEnd end =
      sequential_open("OPSEQ", f.unit, open_name, f.status_word,
                      binary ? "unformatted" : "formatted", f.width_request, width_used, f.way, st);
  if (trace_failed(st, "OPSFPN") || end == SequentialEnd::taken) return end;
  if (end == SequentialEnd::not_opened) {
    explain_failed_open(sig(f.name), creates(sw), st);
    return end;
  }
  bool opened = true;
  after_open(f, sw, tw, converted, opened, st);
  return opened ? SequentialEnd::opened : SequentialEnd::not_opened;
}

}  // namespace

void OPSEQ2(int32_t unit, std::string_view name, std::string_view status_word,
            std::string_view form_word, int32_t width_request, int32_t& width_used, bool& opened,
            Status& st) {
  opened = sequential_open("OPSEQ2", unit, name, status_word, form_word, width_request,
                           width_used, io::Making::replace_file, st) == SequentialEnd::opened;
}

void make_sequential_file(int32_t unit, std::string_view name, std::string_view form_word,
                          io::Making way, bool& opened, bool& taken, Status& st) {
  int32_t width_used = 0;
  const SequentialEnd end =
      sequential_open("OPSEQ2", unit, name, "nwk", form_word, 0, width_used, way, st);
  opened = end == SequentialEnd::opened;
  taken = end == SequentialEnd::taken;
}

void explain_new_file_not_made(std::string_view name, Status& st) {
  explain_failed_open(sig(name), /*creating=*/true, st);
}

void OPSEQ(int32_t unit, std::string_view name, std::string_view status_word,
           std::string_view form_word, int32_t width_request, int32_t& width_used, bool& opened,
           Status& st) {
  opened = sequential_open("OPSEQ", unit, name, status_word, form_word, width_request, width_used,
                           io::Making::replace_file, st) == SequentialEnd::opened;
}

void OPSFPN(int32_t unit, std::string_view name, std::string_view status_word,
            std::string_view type_word, int32_t width_request, int32_t& width_used, bool& opened,
            Status& st) {
  opened = open_by_name({unit, name, status_word, type_word, width_request,
                         io::Making::replace_file},
                        width_used, st) == SequentialEnd::opened;
}

void make_file_where_free(int32_t unit, std::string_view name, std::string_view type_word,
                          bool& opened, bool& taken, Status& st) {
  int32_t width_used = 0;
  const SequentialEnd end =
      open_by_name({unit, name, "new", type_word, 0, io::Making::where_nothing_is}, width_used, st);
  opened = end == SequentialEnd::opened;
  taken = end == SequentialEnd::taken;
}

bool rename_as_new_file(int32_t unit, std::string_view name, Status& st) {
  constexpr std::string_view kName = "rename_as_new_file";
  OSEQ& o = oseq();
  o = OSEQ{};
  const std::string path(sig(name));
  // Only the file the run wrote takes the name: where its staging name no
  // longer holds it (another program removed, moved or replaced it),
  // nothing at either name is touched.
  const auto not_ours = [&] {
    std::string staging;
    (void)io::full_name(unit, staging);
    o = OSEQ{};
    o.omess = OSEQ::kStagingNotOurs;
    explain_failed_open(path, /*creating=*/true, st, staging);
    trace_failed(st, kName);
    return false;
  };
  if (!io::holds_its_name(unit)) return not_ours();
  // What stands at the name is opened on a unit of its own to be deleted.
  int32_t scratch = 0;
  QXUNIT("new", scratch, st);
  if (trace_failed(st, kName)) return false;
  std::optional<TryResult> end =
      clear_the_name(scratch, path, io::Form::formatted, io::Making::replace_file, st);
  Status freeing;
  QXUNIT("end", scratch, freeing);
  if (trace_failed(st, kName)) return false;
  if (!end) {
    // What stood at the name is gone; a file another program makes there
    // now is never replaced: the rename makes the name only where nothing
    // is.
    test_checkpoint("staged-rename");
    const int32_t r = io::rename_connected(unit, path);
    if (r == 0) return true;
    if (r == io::kNotTheFileMade) return not_ours();
    end = TryResult{TryEnd::open_failed, r};
  }
  if (end->end != TryEnd::omess) {
    o.iostat = end->iostat;
    o.iostat_known = 1;
    o.inquiry = end->end == TryEnd::inquiry_failed ? 1 : 0;
  }
  explain_failed_open(path, /*creating=*/true, st);
  trace_failed(st, kName);
  return false;
}

void OPFLPN(int32_t unit, std::string_view name, std::string_view status_word,
            std::string_view type_word, bool& opened, Status& st) {
  int32_t width_used = 0;
  OPSFPN(unit, name, status_word, type_word, 0, width_used, opened, st);
  trace_failed(st, "OPFLPN");
}

void OPNOFH(std::string_view name, int32_t name_length, int32_t iostat, Status& st) {
  // The one build group whose runtime reports a lack of file handles, and
  // the value it reports it with.
  constexpr std::string_view kHandleCode = "FXMRK2";
  constexpr int32_t kNoHandles = 141;
  if (iostat != kNoHandles) return;
  std::string code(6, ' ');
  Status mine;
  QXCCMP(code, mine);
  if (mine.failed() || code != kHandleCode) return;
  const std::string_view n =
      name.substr(0, static_cast<std::size_t>(
                         std::clamp<int32_t>(name_length, 0, static_cast<int32_t>(name.size()))));
  Status w;
  QXTO1(R"(\%\% Unable to open file %s)", n, 0, w);
  QXTO1(R"( Not enough file handles (IOSTAT = %i, %t))", code, iostat, w);
  for (const char* line :
       {R"(\n\%\% You need to add the statement)", R"( FILES=70)",
        R"(    (no spaces) in a CONFIG file.)", R"( If running Windows NT or 2000, put this)",
        R"(    statement in the file CONFIG.NT (usually found in)",
        R"(    C:\\WINNT\\SYSTEM32), reboot and try running again.)",
        R"( If running Windows 3.1, 95 or 98, put the FILES)",
        R"(   statement in CONFIG.SYS (usually found in C:\\),)",
        R"(   reboot and try running again.)"})
    QXTO(line, w);
  st.set("E - Not enough file handles");
}

void open_direct_file(const DirectFile& file, bool& opened, Status& st) {
  opened = direct_open(file, io::Making::replace_file, st) == DirectEnd::opened;
}

void open_direct_file_explained(const DirectFile& file, bool& opened, Status& st) {
  opened = direct_open_explained(file, io::Making::replace_file, st) == DirectEnd::opened;
}

void make_direct_file_where_free(const DirectFile& file, bool& opened, bool& taken, Status& st) {
  const DirectEnd end = direct_open_explained(file, io::Making::where_nothing_is, st);
  opened = end == DirectEnd::opened;
  taken = end == DirectEnd::taken;
}

}  // namespace morvick
