// The real routines behind the run set-up's calls.
#include "includes/run_setup_calls.h"

#include "cmdfile/auxiliary_tables.h"
#include "cmdfile/command_file.h"
#include "cmdfile/options_menu.h"
#include "cmdfile/startup_decisions.h"
#include "datafiles/char_arrays.h"
#include "datafiles/matrices.h"
#include "extra/extra_checking.h"
#include "extra/extra_counts.h"
#include "help/manual_refs.h"
#include "includes/model_routines.h"
#include "runenv/clocks.h"
#include "runenv/log_file.h"
#include "runenv/os_services.h"
#include "runenv/run_control.h"
#include "runenv/text_helpers.h"
#include "simulation/complementarity_options.h"
#include "simulation/warning_counters.h"
#include "tables/model_tables.h"
#include "tables/set_expressions.h"
#include "tables/sparse_start_sizes.h"
#include "tables/subsets.h"

namespace morvick {

// Binds the run set-up's call table to the real routines, so that the phases reach outside code
// through one replaceable record. Inside this constructor a bare routine name would find the
// member of the same name first, which is why the addresses are written with morvick::. The three
// casts pick one exact signature of KVOAXF, KVTEM and KVRJSL. The model's table check goes through
// a lambda, so model_routines() is consulted at each call and not when the record is built.
// Members are initialised in the header's declaration order, whatever the order here, and no entry
// reads another. A new routine needs both a member there and an entry here.
SetupCalls::SetupCalls()
    : KVCOP(&morvick::KVCOP),
      QXRPT(&morvick::QXRPT),
      QXCM_QXALCM(&morvick::QXCM_QXALCM),
      KVRCMF(&morvick::KVRCMF),
      CMDBOP(&morvick::CMDBOP),
      QXHMEM(&morvick::QXHMEM),
      KVCEXS(&morvick::KVCEXS),
      KVOAXF(static_cast<void (*)(std::string_view, std::string&, std::string&, int32_t&,
                                  int32_t&, bool&, bool&, bool, QXCM&, Status&)>(
          &morvick::KVOAXF)),
      KVIPNV(&morvick::KVIPNV),
      KVOPCF(&morvick::KVOPCF),
      command_line_overrides(&main_program_command_line_overrides),
      QXBNF1(&morvick::QXBNF1),
      QXSRND(&morvick::QXSRND),
      QXCPU(&morvick::QXCPU),
      KVRAXS(&morvick::KVRAXS),
      ZXINC1_ALLCMV(&morvick::ZXINC1_ALLCMV),
      ZXINC5_ALLIG(&morvick::ZXINC5_ALLIG),
      ZXINC5_ALLFM(&morvick::ZXINC5_ALLFM),
      ZXINC5_ALLIN(&morvick::ZXINC5_ALLIN),
      ZXINC5_ALLRIG(&morvick::ZXINC5_ALLRIG),
      ZXINC5_ALLST(&morvick::ZXINC5_ALLST),
      KVBAS1_KVANTERMSSETEXP(&morvick::KVBAS1_KVANTERMSSETEXP),
      KVBAS1_KVANUMSETSINGLETON(&morvick::KVBAS1_KVANUMSETSINGLETON),
      ZXINC5_ALLSS(&morvick::ZXINC5_ALLSS),
      ZXINC1_ALLCS(&morvick::ZXINC1_ALLCS),
      ZXINC1_ALLCSS(&morvick::ZXINC1_ALLCSS),
      ZXINC5_ALLWR(&morvick::ZXINC5_ALLWR),
      ZXINC5_ALLTR(&morvick::ZXINC5_ALLTR),
      ZXINC1_ALLRD(&morvick::ZXINC1_ALLRD),
      ZXINC5_ALLFL(&morvick::ZXINC5_ALLFL),
      ZXINC1_ALLVC(&morvick::ZXINC1_ALLVC),
      ZXINC1_ALLVCS(&morvick::ZXINC1_ALLVCS),
      ZXINC1_ALLEQ(&morvick::ZXINC1_ALLEQ),
      ZXINC1_ALLEQS(&morvick::ZXINC1_ALLEQS),
      ZXINC1_ALLOCCINFO(&morvick::ZXINC1_ALLOCCINFO),
      ZXINC1_ALLCVC(&morvick::ZXINC1_ALLCVC),
      ZXINC1_ALLBVC(&morvick::ZXINC1_ALLBVC),
      ZXINC1_ALLCVS(&morvick::ZXINC1_ALLCVS),
      ZXINC1_ALLBVS(&morvick::ZXINC1_ALLBVS),
      ZXCOMP_KVALCP(&morvick::ZXCOMP_KVALCP),
      KVSMVL_ALLSMV(&morvick::KVSMVL_ALLSMV),
      KVIAFS(&morvick::KVIAFS),
      QXSEHA(&morvick::QXSEHA),
      KVCAXD(&morvick::KVCAXD),
      KVCGRN(&morvick::KVCGRN),
      table_file_bytes(&morvick::table_file_bytes),
      GETIMC(&morvick::GETIMC),
      GETCVC(&morvick::GETCVC),
      ZXINC1_ALCSVR(&morvick::ZXINC1_ALCSVR),
      ZXINC1_ALLUD(&morvick::ZXINC1_ALLUD),
      ZXINC1_ALLUDCVI(&morvick::ZXINC1_ALLUDCVI),
      KVRXT1(&morvick::KVRXT1),
      KVRXT2(&morvick::KVRXT2),
      check_model_tables(
          [](int32_t unit, Status& st) { model_routines().check_model_tables(unit, st); }),
      ZXINC3_KVAIINSVSK(&morvick::ZXINC3_KVAIINSVSK),
      KVCPBT(&morvick::KVCPBT),
      KVRFE(&morvick::KVRFE),
      KVPEAC(&morvick::KVPEAC),
      KVTEM(static_cast<void (*)(const SetTableView&, int32_t, Status&)>(&morvick::KVTEM)),
      KVPOP(&morvick::KVPOP),
      KVMELS(&morvick::KVMELS),
      KVCLOS(&morvick::KVCLOS),
      KVCSBT(&morvick::KVCSBT),
      KRCDPD(&morvick::KRCDPD),
      KVONDF(&morvick::KVONDF),
      QXWIACS(&morvick::QXWIACS),
      KVCAA(&morvick::KVCAA),
      QXMANREF_MANREFTT(&morvick::QXMANREF_MANREFTT),
      MSLAVE_MASTERSLAVEFILENAMES(&morvick::MSLAVE_MASTERSLAVEFILENAMES),
      prepare_servant_folder(&morvick::prepare_servant_folder),
      KVRJSL(static_cast<void (*)(std::string_view, std::string&, Status&)>(&morvick::KVRJSL)),
      KVOADF(&morvick::KVOADF),
      KVNTDS(&morvick::KVNTDS),
      KVSNZ(&morvick::KVSNZ),
      KVIRWA(&morvick::KVIRWA),
      QXTLG(&morvick::QXTLG) {}

// Nothing is released by hand: destroying the record just destroys its members. Since the
// destructor is declared in the class, the compiler adds no move operations, so moving a record
// would fall back on copying its members.
SetupCalls::~SetupCalls() = default;

// Hands out the context's own record by reference, so a member replaced through it is what later
// phases call: a double put in QXCPU before main_program_run_setup() is the one run_setup_clock()
// uses. phase_records() binds this same record as its call member. Take the reference afresh after
// a context reset instead of keeping an old one, because the record belongs to the context.
SetupCalls& setup_calls() { return ctx().part<SetupCalls>(); }

}  // namespace morvick
