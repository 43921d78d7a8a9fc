// Leak reports the fuzz targets ignore: fontconfig keeps what it learns about
// face names it has been asked for until it is shut down at exit, which the
// per-input leak check sees as lost.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
