/*
 * Turns the arguments after the program name into UTF-8 words, converting each through a
 * filesystem path.
 */
#include "arguments.h"

#include <filesystem>

std::vector<std::string> utf8_arguments(int argc, ArgChar** argv) {
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::u8string text = std::filesystem::path(argv[i]).u8string();
        words.emplace_back(text.begin(), text.end());
    }
    return words;
}
