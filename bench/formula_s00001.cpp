// The formula routine S00001 (EXPTS, the exports of each region) against its plain loop:
// within 1.2 times its time (bench/formula_bench.h).
#include "bench/formula_bench.h"

int main(int argc, char** argv) { return bench::formula_main(argc, argv, 1); }
