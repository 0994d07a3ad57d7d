// The program of the link checks (tests/layers/CMakeLists.txt): it does
// nothing; what matters is that every object of one library links with
// only the libraries below it.
int main() { return 0; }
