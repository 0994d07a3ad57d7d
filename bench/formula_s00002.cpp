// The formula routine S00002 (IMPTS, the imports of each region):
// within 2 times a loop that streams its operand arrays (bench/formula_bench.h).
#include "bench/formula_bench.h"

int main(int argc, char** argv) { return bench::formula_main(argc, argv, 2); }
