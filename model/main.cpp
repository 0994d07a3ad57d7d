// The program's entry.
#include "runenv/process_exit.h"

int main() { morvick::process_exit(0); }
