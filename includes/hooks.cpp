#include "includes/hooks.h"

#include "cmdfile/statement_lookups.h"
#include "datafiles/creation_info.h"
#include "datafiles/how_much_data.h"
#include "datafiles/record_layout.h"
#include "datafiles/text_values.h"
#include "extra/semantic_errors.h"
#include "formulas/arithmetic_error_report.h"
#include "help/basic_option_help.h"
#include "help/manual_refs.h"
#include "runenv/answers.h"
#include "runenv/arithmetic.h"
#include "runenv/basic_options.h"
#include "runenv/file_open.h"
#include "runenv/messages.h"
#include "runenv/start_stop.h"
#include "simulation/argument_lists.h"
#include "simulation/servants.h"
#include "simulation/solution_closure.h"
#include "solution/description_readers.h"
#include "statements/coefficient_copies.h"
#include "statements/data_file_opening.h"
#include "statements/logical_files.h"
#include "statements/postsim_flags.h"
#include "tables/logical_file_services.h"
#include "tables/set_expressions.h"
#include "tables/set_statements.h"
#include "tables/sparse_start_sizes.h"
#include "tables/subsets.h"

namespace morvick {

void install_hooks() {
  // runenv/: the stop of a fatal message, help, answers, binary files and
  // arithmetic reports.
  message_services() = {.stop = &QXSTOP};
  basic_option_services() = {.help = &QXHOP};
  answer_services() = {.read_integers = &QXINI2};
  binary_file_services() = {.record_layout = &QXVMKTBF,
                            .converted_copy = &QXCVBF,
                            .creation_report = &RCREPW};
  arithmetic_report_services() = {.manual_reference = &QXMANREF_MANREFTT,
                                  .formula_report = &KVIER};

  // datafiles/: argument lists of coefficients on text data files.
  argument_list_services() = {.parse = &CLAS};

  // tables/: the statements, Command-file and extra-statement services of
  // the SET statements, set mappings, subsets and sparse start sizes.
  set_statement_services() = {.coefficient_values = &SSCTRI, .variable_values = &KVCUVTV};
  logical_file_services() = {.settle_name = &KVCFN, .open = &KVCOFL};
  subset_services() = {.postsim_letter = &KRSSSP};
  set_expression_services() = {.report_semantic_error = &KRSME2};
  statement_lookups() = {.cmpsc = &CMPSC, .cmgnck = &CMGNCK, .cmsep = &CMSEP};

  // statements/: the servant's job file, for the names of intermediate files.
  data_file_services() = {.servant_job = &KVRJSL};

  // simulation/: the readers of a Solution file's model description.
  solution_file_services() = {
      .rmodel = &RMODEL, .tmodel = &TMODEL, .rdvars = &RDVARS, .opptr = &OPPTR};
}

}  // namespace morvick
