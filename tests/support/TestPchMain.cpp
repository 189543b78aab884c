// The program that carries the test programs' shared precompiled header
// (tests/CMakeLists.txt); it is built, never run.
int main() { return 0; }
