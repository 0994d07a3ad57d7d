// The table of the openers' refusals, and the explanations read from it.
#include "runenv/open_refusals.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "runenv/error_reports.h"
#include "runenv/io_status.h"
#include "runenv/messages.h"
#include "runenv/open_failures.h"

namespace morvick {

namespace {

// What a refusal's line takes for its text: the text of the row, the name
// of the file refused, or the detail the caller gives (the names tried).
enum class LineText : uint8_t { fixed, file_name, detail };

// A line of a refusal: a message template and the text it takes.
struct RefusalLine {
  std::string_view pattern = {};
  std::string_view text = {};
  LineText takes = LineText::fixed;
};

// What a refusal advises after its line.
enum class Advice : uint8_t {
  none,
  // The file may not exist, its name may not be legal, or another
  // application may have it in use; or it may be another user's, or read
  // only.
  general,
  // The existing file may be in use in another application, and how to
  // close it there.
  maybe_in_use,
  // How to close the file in the application that has it in use.
  close_it,
  // Another application may have the file open, or the folder may not be
  // written.
  writing,
  // The file must be converted to this program's record layout.
  other_layout,
  // What stands at the name is no file: remove it, or name another file.
  remove_it,
  // What stands at the name is not the user's to remove (a device, which
  // the system needs): name another file.
  choose_another,
  // The files at the names tried are to be removed, or another name chosen.
  remove_those,
  // A name in a folder the run may write.
  writable_folder,
};

// The openings a row explains.
enum class Opening : uint8_t { any, new_file, old_file };

struct RefusalRow {
  int32_t omess;
  Opening opening;
  RefusalLine line;
  Advice advice;
  // The refusal of what stands at a new file's name that the row tells
  // (io::decide), with a special file's kind; none for the other rows.
  io::Refusal refusal = io::Refusal::none;
  io::Special special = io::Special::none;
};

// What stands at a new file's name where no file can be made.
#define MORVICK_NO_FILE_HERE(what) \
  R"( The name is )" what R"(:\b no file can be made in its place.)"
// A new file written under another name beside its own until the run
// knows the files it reads (runenv/file_roles.h), and why it is not.
#define MORVICK_NOT_STAGED(why)                                                    \
  R"( It would be written under another name beside it until the run knows\b)" \
  R"( the files it reads, but )" why

constexpr RefusalRow kRefusals[] = {
    {OSEQ::kNoMessage, Opening::any, {}, Advice::general},
    {OSEQ::kInUse, Opening::old_file,
     {R"( It seems that the file may be in use in %s.)", "another application"}, Advice::close_it},
    {OSEQ::kNotDeleted, Opening::new_file,
     {R"( It seems that the file already exists but cannot %s.)", "be deleted"},
     Advice::maybe_in_use},
    {OSEQ::kNotWritten, Opening::new_file,
     {R"( Unable to write to new file \n%s)", {}, LineText::file_name}, Advice::writing},
    {OSEQ::kNoOldFile, Opening::old_file, {R"(  It seems that the file does not exist.)"},
     Advice::none},
    {OSEQ::kLinkToFolder, Opening::new_file, {MORVICK_NO_FILE_HERE("a symbolic link to a folder")},
     Advice::remove_it, io::Refusal::link_to_folder},
    {OSEQ::kFolder, Opening::new_file, {MORVICK_NO_FILE_HERE("a folder")}, Advice::remove_it,
     io::Refusal::folder},
    {OSEQ::kFifo, Opening::new_file, {MORVICK_NO_FILE_HERE("a FIFO (a named pipe)")},
     Advice::remove_it, io::Refusal::special_file, io::Special::fifo},
    {OSEQ::kSocket, Opening::new_file, {MORVICK_NO_FILE_HERE("a socket")}, Advice::remove_it,
     io::Refusal::special_file, io::Special::socket},
    {OSEQ::kDevice, Opening::new_file, {MORVICK_NO_FILE_HERE("a device")},
     Advice::choose_another, io::Refusal::special_file, io::Special::device},
    {OSEQ::kLinkToFifo, Opening::new_file,
     {MORVICK_NO_FILE_HERE("a symbolic link to a FIFO (a named pipe)")}, Advice::remove_it,
     io::Refusal::link_to_special_file, io::Special::fifo},
    {OSEQ::kLinkToSocket, Opening::new_file,
     {MORVICK_NO_FILE_HERE("a symbolic link to a socket")}, Advice::remove_it,
     io::Refusal::link_to_special_file, io::Special::socket},
    {OSEQ::kLinkToDevice, Opening::new_file,
     {MORVICK_NO_FILE_HERE("a symbolic link to a device")}, Advice::remove_it,
     io::Refusal::link_to_special_file, io::Special::device},
    {OSEQ::kStagingNamesTaken, Opening::new_file,
     {MORVICK_NOT_STAGED(R"(every such name is taken:\b %t.)"), {}, LineText::detail},
     Advice::remove_those},
    {OSEQ::kStagingFolderNotWritten, Opening::new_file,
     {MORVICK_NOT_STAGED(R"(its folder may not be written.)")}, Advice::writable_folder},
    {OSEQ::kStagingNotMade, Opening::new_file,
     {MORVICK_NOT_STAGED(R"(no such file can be made.)")}, Advice::none},
    {OSEQ::kStagingNotOurs, Opening::new_file,
     {R"( It was written under another name beside it, \b'%t',\b but the file at that name)"
      R"( is no longer this run's: nothing has been renamed.)",
      {},
      LineText::detail},
     Advice::none},
    {OSEQ::kFixedMarkerFile, Opening::old_file,
     {R"( This is a binary file in the other record layout. You must %t)", "convert it"},
     Advice::other_layout},
    {OSEQ::kVariableMarkerFile, Opening::old_file,
     {R"( This is a binary file in the other record layout. You must %t)", "convert it"},
     Advice::other_layout},
};

#undef MORVICK_NO_FILE_HERE
#undef MORVICK_NOT_STAGED

// The row of a message, for an opening that creates or not; nullptr when
// the table has none.
const RefusalRow* row_of(int32_t omess, bool creating) {
  const Opening wanted = creating ? Opening::new_file : Opening::old_file;
  for (const RefusalRow& row : kRefusals)
    if (row.omess == omess && (row.opening == Opening::any || row.opening == wanted)) return &row;
  return nullptr;
}

const RefusalRow* row_of(int32_t omess) {
  for (const RefusalRow& row : kRefusals)
    if (row.omess == omess) return &row;
  return nullptr;
}

// How to close the file in the application that has it in use.
void close_it_advice(Status& st) {
  QXTO1(R"( [If so, you will need to close the file in \n%s.])",
        "  that application before proceeding here", 0, st);
  if (st.failed()) return;
  QXTO1(R"( Alternatively, perhaps the file is owned by another \n%s.)", "  user, or is read only",
        0, st);
}

void general_advice(Status& st) {
  QXTO2(R"( This may be because this file does not exist, or)",
        R"(\n  because this is not a legal file name,\n%s\n%s)",
        "  or an existing version of this file may be in use",
        "  in another application. [If so, you will need to", 0, 0, st);
  if (st.failed()) return;
  QXTO1(R"(  close the file in that application before\n%s])", "  proceeding here.", 0, st);
  if (st.failed()) return;
  QXTO1(R"( Alternatively, perhaps the file is owned by another \n%s.)", "  user, or is read only",
        0, st);
}

void say_advice(Advice advice, Status& st) {
  switch (advice) {
    case Advice::none: return;
    case Advice::general: return general_advice(st);
    case Advice::maybe_in_use:
      QXTO1(R"( Maybe the existing version of this file is\n%s)", "   in use in another application.",
            0, st);
      if (!st.failed()) close_it_advice(st);
      return;
    case Advice::close_it: return close_it_advice(st);
    case Advice::writing:
      QXTO1(R"( Is this file open in another application or\n%s)",
            " is writing not permitted in this directory?", 0, st);
      return;
    case Advice::other_layout:
      QXTO1(R"( to the layout of this program before this program can %t.)", "read it", 0, st);
      return;
    case Advice::remove_it: QXTO(R"( Remove it, or choose another name for this file.)", st); return;
    case Advice::choose_another: QXTO(R"( Choose another name for this file.)", st); return;
    case Advice::remove_those:
      QXTO(R"( Remove those files, or choose another name for this file.)", st);
      return;
    case Advice::writable_folder:
      QXTO(R"( Choose a name in a folder this run may write.)", st);
      return;
  }
}

// The row's line (naming the file, or with the caller's detail, where it
// does) and its advice.
void say_row(const RefusalRow& row, std::string_view name, std::string_view detail,
             Status& st) {
  const RefusalLine& line = row.line;
  if (!line.pattern.empty()) {
    if (line.takes != LineText::fixed) {
      QXTO1(line.pattern, line.takes == LineText::file_name ? name : detail, 0, st);
    } else if (!line.text.empty()) {
      QXTO1(line.pattern, line.text, 0, st);
    } else {
      QXTO(line.pattern, st);
    }
    if (st.failed()) return;
  }
  say_advice(row.advice, st);
}

// The folder in which a name that could not be opened was looked up: the
// folder part of its full name taken from the current folder, so that a run
// started in the wrong folder says which one it searched.  Nothing when the
// current folder cannot be read (it may have been removed).
void looked_in_folder(std::string_view name) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(std::string(name), ec);
  if (ec) return;
  // One line however long (as a file's full name is given), so that the
  // folder can be copied whole.
  QXTOWE('t', 0, 'x',
         "  (Looked for in the folder '" + full.lexically_normal().parent_path().string() + "'.)");
}

}  // namespace

int32_t refusal_message(io::Refusal why, io::Special special) {
  for (const RefusalRow& row : kRefusals)
    if (row.refusal != io::Refusal::none && row.refusal == why &&
        (row.special == io::Special::none || row.special == special))
      return row.omess;
  return OSEQ::kNotDeleted;
}

bool refused_at_once(int32_t omess) {
  const RefusalRow* row = row_of(omess);
  return row != nullptr && row->refusal != io::Refusal::none;
}

void say_what_stands_there(int32_t omess, Status& st) {
  const RefusalRow* row = row_of(omess);
  if (row != nullptr && row->refusal != io::Refusal::none) say_row(*row, {}, {}, st);
}

void say_not_deleted(const NotDeleted& why, Status& st) {
  // The system's reason where it gave one.
  if (why.error == 0 || why.error == EEXIST) return;
  QXTO1(why.opening ? R"( The existing file could not be opened to be deleted: %t.)"
                    : R"( The existing file could not be deleted: %t.)",
        io::iostat_text(why.error), 0, st);
}

void explain_failed_open(std::string_view name, bool creating, Status& st,
                         std::string_view detail) {
  const OSEQ& o = oseq();
  if (creating) {
    QXTO1(R"(\n \%\% UNABLE TO CREATE NEW FILE \b'%t'.)", name, 0, st);
  } else {
    QXTO1(R"(\n \%\% UNABLE TO OPEN EXISTING FILE \b'%t'.)", name, 0, st);
    if (!st.failed()) looked_in_folder(name);
  }
  if (trace_failed(st, "OPSFPN")) return;
  const RefusalRow* row = row_of(o.omess, creating);
  if (row == nullptr) {
    if (!creating) {
      QXTO1(R"( [OMESS=%i])", "", o.omess, st);
      if (trace_failed(st, "OPSFPN")) return;
    }
    fail_internal(creating ? "E-Expect OMESS=0. new/nwk cases" : "E-Expect OMESS=0. old/wro cases",
                  "OPSFPN", st);
    trace_failed(st, "OPSFPN");
    return;
  }
  // Another file put in the place of one the run made: the reason alone
  // (below), not the advice for a file that may not exist or be in use.
  const bool replaced = o.iostat_known != 0 && o.iostat == io::kNotTheFileMade;
  if (row->omess == OSEQ::kNotDeleted)
    say_not_deleted({o.delete_error, o.delete_opening != 0}, st);
  if (!st.failed() && !(replaced && row->omess == OSEQ::kNoMessage)) say_row(*row, name, detail, st);
  if (trace_failed(st, "OPSFPN")) return;
  if (o.iostat_known == 0) return;
  QXTIOS(o.iostat);
  QXTO1(o.inquiry != 0 ? R"(     [IOSTAT value is %i, an Inquire error.])"
                       : R"(     [IOSTAT value is %i.])",
        "", o.iostat, st);
  trace_failed(st, "OPSFPN");
}

}  // namespace morvick
