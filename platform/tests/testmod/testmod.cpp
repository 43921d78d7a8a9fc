// The export that tests find with GetProcAddress, written as every library of
// the system writes its exports: extern "C" and upper case.
extern "C" int QLTESTMODTWICEPLUSONE(int x) { return 2 * x + 1; }
