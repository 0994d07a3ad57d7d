// The formula routine S00007 (AIMPDB07, the import shares of the first kind):
// within 2 times a loop that streams its operand arrays (bench/formula_bench.h).
#include "bench/formula_bench.h"

int main(int argc, char** argv) { return bench::formula_main(argc, argv, 7); }
