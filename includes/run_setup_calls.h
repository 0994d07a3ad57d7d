// The routines the run set-up calls, one member each, named for the routine
// and with its signature.  Every member starts as the real routine; a test
// replaces members with doubles (which record the calls, or act as the
// routine would) and the record, in the context, goes back to the real
// routines when the context is reset.
//
//   setup_calls().KVCOP("kv", name, ask, run_options(), cmf, unit, cleared, st);
#ifndef MORVICK_INCLUDES_RUN_SETUP_CALLS_H
#define MORVICK_INCLUDES_RUN_SETUP_CALLS_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cmdfile/auxiliary_files.h"
#include "cmdfile/option_statements.h"
#include "cmdfile/run_options.h"
#include "cmdfile/startup_decisions.h"
#include "includes/main_program.h"
#include "runenv/calls.h"
#include "runenv/context.h"
#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "simulation/servants.h"
#include "solution/simulation_options.h"
#include "statements/data_file_opening.h"
#include "tables/stores.h"

namespace morvick {

using Allocator = void(int32_t, Status&);
using ActionAllocator = void(char, int32_t, Status&);

struct SetupCalls {
  SetupCalls();
  ~SetupCalls();  // out of line like the constructor: compiled once

  // The calls of run_setup_options.
  Call<void(std::string_view, std::string_view, bool, RunOptions&, bool&, int32_t&, bool&,
            Status&)>
      KVCOP;
  Call<void(bool&, int32_t&, Status&)> QXRPT;
  Call<void(char, int64_t, int64_t, Status&)> QXCM_QXALCM;
  Call<void(int32_t, QXCM&, int32_t, std::span<const int32_t>, Status&)> KVRCMF;
  Call<void(QXCM&, int32_t, std::span<int32_t>, Status&)> CMDBOP;
  Call<void(std::string_view, float&, Status&)> QXHMEM;
  Call<void(bool, const QXCM&, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&,
            int32_t&, std::span<const int32_t>, Status&)>
      KVCEXS;
  Call<void(std::string_view, std::string&, std::string&, int32_t&, int32_t&, bool&, bool&, bool,
            QXCM&, Status&)>
      KVOAXF;
  Call<void(std::string_view, std::string_view, int32_t, std::string&, Status&)> KVIPNV;
  Call<void(std::string_view, const OptionInputs&, RunOptions&, QXCM&, Status&)> KVOPCF;
  Call<Next()> command_line_overrides;
  Call<void(std::string_view, int32_t&, Status&)> QXBNF1;

  // The calls of run_setup_clock.
  Call<void(int32_t, bool)> QXSRND;
  Call<void(float&)> QXCPU;

  // The calls of run_setup_tables.
  Call<void(int32_t, int32_t, int32_t, AuxiliaryHead&, bool&, Status&)> KVRAXS;
  Call<Allocator> ZXINC1_ALLCMV, ZXINC5_ALLIG, ZXINC5_ALLFM, ZXINC5_ALLIN, ZXINC5_ALLRIG;
  Call<ActionAllocator> ZXINC5_ALLST;
  Call<Allocator> KVBAS1_KVANTERMSSETEXP, KVBAS1_KVANUMSETSINGLETON;
  Call<ActionAllocator> ZXINC5_ALLSS;
  Call<Allocator> ZXINC1_ALLCS, ZXINC1_ALLCSS, ZXINC5_ALLWR, ZXINC5_ALLTR, ZXINC1_ALLRD,
      ZXINC5_ALLFL, ZXINC1_ALLVC, ZXINC1_ALLVCS, ZXINC1_ALLEQ, ZXINC1_ALLEQS;
  Call<void(int32_t, int32_t, Status&)> ZXINC1_ALLOCCINFO;
  Call<Allocator> ZXINC1_ALLCVC, ZXINC1_ALLBVC, ZXINC1_ALLCVS, ZXINC1_ALLBVS;
  Call<ActionAllocator> ZXCOMP_KVALCP, KVSMVL_ALLSMV;
  Call<void(int32_t, std::span<char>, std::span<char>, Status&)> KVIAFS;
  Call<void(std::string_view, Status&)> QXSEHA;

  // The calls of run_setup_stamps.
  Call<void(std::string_view, std::string_view, std::string&, int32_t, std::string_view,
            Status&)>
      KVCAXD;
  Call<void(int32_t, std::string_view, Status&)> KVCGRN;

  // The calls of run_setup_model_tables.
  Call<bool(int32_t, int64_t&, std::string_view, Status&)> table_file_bytes;
  Call<void(int32_t, std::string_view, std::span<int32_t>, int32_t, int32_t, int32_t, int32_t,
            std::string&, Status&)>
      GETIMC;
  Call<void(int32_t, std::string_view, TextArraySpan, int32_t, int32_t, int32_t, int32_t,
            std::string&, Status&)>
      GETCVC;
  Call<Allocator> ZXINC1_ALCSVR, ZXINC1_ALLUD, ZXINC1_ALLUDCVI;
  Call<void(int32_t, const AuxiliaryHead&, std::string&, int32_t&, Status&)> KVRXT1;
  Call<void(int32_t, const AuxiliaryHead&, Status&)> KVRXT2;
  // The model's check of the tables it relies on (model_routines()).
  Call<void(int32_t, Status&)> check_model_tables;
  Call<void(char, int64_t, int64_t, Status&)> ZXINC3_KVAIINSVSK;
  Call<void(bool, QXCM&, Status&)> KVCPBT;
  Call<void(int32_t, int32_t, int32_t, std::span<const char>, std::span<int32_t>,
            std::span<const int32_t>, int32_t&, Status&)>
      KVRFE;

  // The calls of run_setup_decisions.
  Call<void(int32_t&, bool&, bool&, bool, int32_t&, int32_t, QXCM&, bool, int32_t&, int32_t,
            Status&)>
      KVPEAC;
  Call<void(const SetTableView&, int32_t, Status&)> KVTEM;
  Call<void(AuxiliaryHead&, bool, const RunOptions&, StartupDecisions&, Status&)> KVPOP;
  Call<void(int32_t, std::span<char>, Status&)> KVMELS;
  Call<void(bool&, bool&, bool&, QXCM&, Status&)> KVCLOS;
  Call<void(bool, bool, QXCM&, int32_t&, Status&)> KVCSBT;
  Call<void(int32_t, const RunCapabilities&, Status&)> KRCDPD;

  // The calls of run_setup_simulation.
  Call<void(RunSetup&, const OptionWords&, QXCM&, Status&)> KVONDF;
  Call<void(std::string_view, int32_t, int32_t, Status&)> QXWIACS;
  Call<void(bool, bool, bool, bool, bool, bool, char, char, Status&)> KVCAA;
  Call<void(std::string_view, std::string_view, Status&)> QXMANREF_MANREFTT;
  Call<void(std::string_view, std::string_view, Status&)> MSLAVE_MASTERSLAVEFILENAMES;
  Call<void(int32_t, Status&)> prepare_servant_folder;
  Call<void(std::string_view, std::string&, Status&)> KVRJSL;
  Call<void(DataFileSetup&, DataFileUnits&, Status&)> KVOADF;
  Call<void(int32_t, int32_t, TextArrayView, TextArrayView, TextArrayView, bool,
            std::string_view, int32_t, Status&)>
      KVNTDS;
  Call<void(std::string_view, bool, int32_t&, int32_t&, int32_t&, QXCM&, Status&)> KVSNZ;
  Call<void(Status&)> KVIRWA;
  Call<void(bool&, bool, Status&)> QXTLG;
};
SetupCalls& setup_calls();

}  // namespace morvick

#endif
