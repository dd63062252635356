// A shared library that is not a screen module: it exports no IniProc.
extern "C" __attribute__((visibility("default"))) int vmq_test_not_a_module() { return 0; }
