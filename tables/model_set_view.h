// The set-table view (runenv/set_table_view.h) of the model loaded in this
// run: the set table of ZXINC5 with its count NUMST, the element names of
// ZXINC3, the subset declarations of ZXINC5 with NUMSS and the maps of
// ZXINC6.  The view reads the tables in place: take it after the tables
// are (re)allocated and do not keep it across an allocation.
//
//   const SetTableView sets = model_set_view();
//   KVWSE('h', unit, setno, sets, header, long_name, st);
#ifndef MORVICK_TABLES_MODEL_SET_VIEW_H
#define MORVICK_TABLES_MODEL_SET_VIEW_H

#include "runenv/set_table_view.h"

namespace morvick {

SetTableView model_set_view();

}  // namespace morvick

#endif
