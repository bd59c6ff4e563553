// A small Windows program that the end-to-end tests run under Wine to hold a
// mutex that no other start can open, as an instance started elevated does:
// its security descriptor has an empty access list (nobody is granted any
// access; not the same as no list, which grants everyone everything).
//   winmutex NAME SECONDS   create the mutex NAME, print how a second open of
//                           it fares ("held, open refused 5"), then sleep
// Exit codes: 0 done, 1 the mutex cannot be made, 2 bad arguments.
#include "win/win.h"

#include <cstdio>
#include <cstdlib>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    SECURITY_DESCRIPTOR descriptor;
    ACL empty;
    if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !InitializeAcl(&empty, sizeof empty, ACL_REVISION) || !SetSecurityDescriptorDacl(&descriptor, TRUE, &empty, FALSE))
        return 1;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    const HANDLE mutex = CreateMutexW(&attributes, FALSE, argv[1]);
    if (mutex == nullptr) return 1;
    // What a second start meets: the name exists and cannot be opened.
    const HANDLE again = CreateMutexW(nullptr, FALSE, argv[1]);
    const DWORD error = GetLastError();
    if (again) std::printf("held, open allowed %lu\n", error);
    else std::printf("held, open refused %lu\n", error);
    std::fflush(stdout);
    if (again) CloseHandle(again);
    Sleep(static_cast<DWORD>(_wtof(argv[2]) * 1000.0));
    CloseHandle(mutex);
    return 0;
}
