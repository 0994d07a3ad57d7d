// The formula routine S00006 (AEXPDB12, the export shares of the second kind):
// within 2 times a loop that streams its operand arrays (bench/formula_bench.h).
#include "bench/formula_bench.h"

int main(int argc, char** argv) { return bench::formula_main(argc, argv, 6); }
