// The formula routine S00003 (CVIWS, the trade of each commodity between regions) against its plain loop:
// within 1.2 times its time (bench/formula_bench.h).
#include "bench/formula_bench.h"

int main(int argc, char** argv) { return bench::formula_main(argc, argv, 3); }
