// Leak reports the fuzz targets and the sanitizer builds of the tests ignore:
// fontconfig keeps what it learns about face names it has been asked for (and
// parts of its configuration) past its own shut-down at exit, which the leak
// check sees as lost.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
