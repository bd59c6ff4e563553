// The command line as UTF-8 words on every system (wide on Windows).
#pragma once

#include <string>
#include <vector>

#ifdef _WIN32
#define TORVA_MAIN wmain
using ArgChar = wchar_t;
#else
#define TORVA_MAIN main
using ArgChar = char;
#endif

std::vector<std::string> utf8_arguments(int argc, ArgChar** argv);
