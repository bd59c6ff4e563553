// Leak reports the sanitized test builds should not make: OpenSSL's
// per-thread state of a download thread that is still running when the
// process ends (the loader's workers and the refresh threads are let go, not
// waited for, by design).
extern "C" const char* __lsan_default_suppressions() { return "leak:libcrypto.so\n"; }
