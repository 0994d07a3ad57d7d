#include "extra/location_clause.h"

#include "extra/checking_context.h"
#include "extra/semantic_errors.h"
#include "extra/statement_reading.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/positions.h"
#include "runenv/text_helpers.h"
#include "tables/model_tables.h"

namespace morvick {

namespace {

// The header codes of the transfers of all unread and all unwritten headers.
bool is_transfer_code(std::string_view header) { return header == " % r" || header == " % w"; }

// One token of a location clause, with one method per state.  A state
// method gives false when KRSLOC ends at once (status failed and traced).
// The token as the lexer read it.
struct ClauseToken {
  std::string_view text;
  char cls = ' ';
  int64_t position = 0;
};

// What KRSLOC answers: the location so far, and whether the clause is
// complete, the token wrong, the token used.
struct ClauseAnswer {
  Location& where;
  bool& complete;
  bool& wrong;
  bool& used;
};

class LocationToken {
 public:
  LocationToken(char kind, bool all_sets, int32_t& state, const ClauseToken& token,
                bool ha_required, const ClauseAnswer& answer)
      : kind_(kind),
        all_sets_(all_sets),
        state_(state),
        token_(token.text),
        cls_(token.cls),
        position_(token.position),
        ha_required_(ha_required),
        where_(answer.where),
        complete_(answer.complete),
        wrong_(answer.wrong),
        used_(answer.used) {}
  void run(Status& st);

 private:
  static constexpr std::string_view kName = "KRSLOC";

  char form(int32_t file) const { return z_.FLFM[at(file)]; }
  bool failed(Status& st) const { return trace_failed(st, kName); }
  // A refusal at the token; false when it failed.
  bool refuse(bool syntax, std::string_view line, std::string_view text, Status& st) {
    error_at(!syntax, position_, {.piece1 = line, .text1 = text}, st);
    return !failed(st);
  }

  bool step(Status& st);
  bool at_direction(Status& st);
  bool at_file_or_terminal(Status& st);
  bool at_file_name(Status& st);
  bool file_checks(Status& st);
  bool at_header_word(Status& st);
  bool at_header(Status& st);
  bool at_long_name_word(Status& st);
  bool at_long_name(Status& st);
  bool at_updated_value(Status& st);

  const char kind_;
  const bool all_sets_;
  int32_t& state_;
  const std::string_view token_;
  const char cls_;
  const int64_t position_;
  const bool ha_required_;
  Location& where_;
  bool& complete_;
  bool& wrong_;
  bool& used_;
  const ExtraChecking& x_ = extra_checking();
  const ZXINC5& z_ = zxinc5();
};

bool LocationToken::step(Status& st) {
  switch (state_) {
    case 1: return at_direction(st);
    case 2: return at_file_or_terminal(st);
    case 3: return at_file_name(st);
    case 4: return at_header_word(st);
    case 5: return at_header(st);
    case 6: return at_long_name_word(st);
    case 7: return at_long_name(st);
    case 11:
    case 12: return at_updated_value(st);
    default: fail_checking("E-Unexpected substate", kName, st); return false;
  }
}

// FROM (a read) or TO.
bool LocationToken::at_direction(Status& st) {
  where_ = Location{};
  int32_t not_found = 1;
  KRSXW(token_, cls_, position_, kind_ == 'r' ? "FROM" : "TO", not_found, st);
  if (failed(st)) return false;
  wrong_ = not_found != 0;
  if (!wrong_) state_ = 2;
  return true;
}

// FILE, or TERMINAL where no Header Array file is required.
bool LocationToken::at_file_or_terminal(Status& st) {
  const bool file = is_name(token_, cls_, "FILE", st);
  if (failed(st)) return false;
  const bool terminal = is_name(token_, cls_, "TERMINAL", st);
  if (failed(st)) return false;
  if (file) {
    wrong_ = false;
    state_ = 3;
  } else if (terminal) {
    wrong_ = false;
    where_.file = -1;
    complete_ = true;
    if (ha_required_) {
      if (!refuse(/*syntax=*/true, " Header Array file required here.", "", st)) return false;
      wrong_ = true;
    }
  }
  return true;
}

bool LocationToken::at_file_name(Status& st) {
  if (cls_ != 'n') return true;
  if (x_.SEMCHK && !file_checks(st)) return false;
  wrong_ = false;
  state_ = 4;
  return true;
}

// A known logical file, of the type the statement needs.
bool LocationToken::file_checks(Status& st) {
  bool found = false;
  int32_t k = 0;
  if (token_.size() <= 20) {
    GICFD(token_, z_.MMNFL, z_.FLLNAM, /*first=*/1, x_.NUMFL, found, k, st);
    if (failed(st)) return false;
  }
  if (!found) {
    where_.file = 0;
    return refuse(/*syntax=*/false, " Unknown logical file.", "", st);
  }
  where_.file = k;
  const std::string_view type = z_.FLTYP[at(k)];
  const char* bad = nullptr;
  if (kind_ == 'r' && type != "old") bad = " Wrong file type to read from.";
  if (kind_ == 'w' && type != "new") bad = " Wrong file type to write to.";
  if (kind_ == 'W' && type != "old" && type != "wuv")
    bad = " Wrong file type to write updated values to.";
  if (bad != nullptr && !refuse(/*syntax=*/false, bad, "", st)) return false;
  if (ha_required_ && form(k) != 'h')
    return refuse(/*syntax=*/false, " Header Array file expected.", "", st);
  return true;
}

// HEADER, given for a Header Array file and only for one; another token
// belongs to what follows.
bool LocationToken::at_header_word(Status& st) {
  wrong_ = false;
  used_ = false;
  if (all_sets_) return true;
  const bool header = is_name(token_, cls_, "HEADER", st);
  if (failed(st)) return false;
  if (header) {
    state_ = 5;
    used_ = true;
  }
  if (!x_.SEMCHK || where_.file <= 0) return true;
  if (header && form(where_.file) != 'h') {
    error_at(/*semantic=*/true, position_,
             {.piece1 = " Header specified but file is not Header Array file."}, st);
  } else if (!header && form(where_.file) == 'h') {
    error_at(/*semantic=*/true, position_,
             {.piece1 = " Header not specified but file is Header Array file."}, st);
  }
  return !failed(st);
}

// The header in quotes: at most four characters, not blank, not one the
// system keeps for itself.
bool LocationToken::at_header(Status& st) {
  if (cls_ != 'q') return true;
  if (x_.SEMCHK) {
    const char* bad = nullptr;
    bool reserved = false;
    if (token_.size() >= 2) {
      ICCHEQ(token_.substr(0, 2), "XX", reserved, st);
      if (failed(st)) return false;
    }
    if (token_.size() > 4) {
      bad = " Headers must not have more than 4 characters.";
    } else if (all_blank(token_)) {
      bad = " Headers must contain an nonblank character.";
    } else if (reserved) {
      bad = " Headers beginning with XX are reserved for system use.";
    } else if (is_transfer_code(fixed(token_, 4))) {
      bad = R"( Header "%s" is reserved for UNREAD and UNWRITTEN transfers.)";
    }
    if (bad != nullptr && !refuse(/*syntax=*/false, bad, sig(fixed(token_, 4)), st))
      return false;
  }
  where_.header = fixed(token_, 4);
  wrong_ = false;
  if (kind_ == 'r') {
    complete_ = true;
  } else {
    state_ = 6;
  }
  return true;
}

// LONGNAME, only for a Header Array file; another token belongs to what
// follows.
bool LocationToken::at_long_name_word(Status& st) {
  wrong_ = false;
  used_ = false;
  const bool long_name = is_name(token_, cls_, "LONGNAME", st);
  if (failed(st)) return false;
  if (!long_name) return true;
  state_ = 7;
  used_ = true;
  if (x_.SEMCHK && where_.file > 0 && form(where_.file) != 'h')
    return refuse(/*syntax=*/false, " Longname specified but file is not Header Array file.", "",
                  st);
  return true;
}

// The long name in quotes, at most 70 characters; a blank one written
// stands as " % Blank long name %".
bool LocationToken::at_long_name(Status& st) {
  if (cls_ != 'q') return true;
  if (x_.SEMCHK && token_.size() > 70 &&
      !refuse(/*syntax=*/false, " Long names must not have more than 70 characters.", "", st))
    return false;
  where_.long_name = fixed(token_, 70);
  if (kind_ == 'w' && all_blank(where_.long_name))
    where_.long_name = fixed(" % Blank long name %", 70);
  wrong_ = false;
  complete_ = true;
  return true;
}

// UPDATED VALUE before the FROM or TO.
bool LocationToken::at_updated_value(Status& st) {
  int32_t not_found = 1;
  KRSXW(token_, cls_, position_, state_ == 11 ? "UPDATED" : "VALUE", not_found, st);
  if (failed(st)) return false;
  wrong_ = not_found != 0;
  if (!wrong_) state_ = state_ == 11 ? 12 : 1;
  return true;
}

void LocationToken::run(Status& st) {
  complete_ = false;
  wrong_ = true;
  used_ = true;
  if (!step(st)) return;
  if (wrong_ && (state_ == 2 || state_ == 3 || state_ == 5 || state_ == 7)) {
    const char* item = state_ == 2   ? "'FILE' or 'TERMINAL'"
                       : state_ == 3 ? "a logical file name"
                       : state_ == 5 ? "a header"
                                     : "a long name";
    if (!refuse(/*syntax=*/true, " Expecting %t.", item, st)) return;
  }
  if (!used_) complete_ = true;
}

}  // namespace

void KRSLOC(char& kind, int32_t& state, std::string_view token, char cls, int64_t position,
            bool ha_required, Location& where, bool& complete, bool& wrong, bool& used,
            Status& st) {
  const bool all_sets = kind == 'S';
  if (all_sets) kind = 'w';
  if (kind != 'r' && kind != 'w' && kind != 'W')
    return fail_checking("E-Unexpected type", "KRSLOC", st);
  LocationToken(kind, all_sets, state, {token, cls, position}, ha_required,
                {where, complete, wrong, used})
      .run(st);
}

}  // namespace morvick
