// The tray menu's "Open at login" operations over the real registry, for
// the end-to-end tests (the menu itself belongs to the tray icon):
//   winlogin checked        print "checked" or "unchecked"
//   winlogin choose EXE     choose the item for EXE, print the state read back
// Exit codes: 0 done, 2 bad arguments.
#include "win/win.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/character.h"
#include "upkeep/open_at_login.h"
#include "win/registry_win.h"

int wmain(int argc, wchar_t** argv) {
    const auto character = torva::parse_character(torva::builtin_character_text());
    if (!character || argc < 2) return 2;
    torva::win::WinRunRegistry registry;
    const std::wstring command = argv[1];
    bool on = false;
    std::vector<std::string> lines;
    if (command == L"checked" && argc == 2) {
        on = torva::upkeep::is_open_at_login(registry, character->name);
    } else if (command == L"choose" && argc == 3) {
        on = torva::upkeep::toggle_open_at_login(registry, character->name, torva::win::narrow(argv[2]), lines);
    } else {
        return 2;
    }
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    std::printf("%s\n", on ? "checked" : "unchecked");
    return 0;
}
