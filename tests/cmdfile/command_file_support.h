// The Command-file fixture moved to tests/support/ so that every test
// program can read Command files; this name stays for tests written
// against the old place.
#include "tests/support/command_file_support.h"
