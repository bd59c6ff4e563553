/*
 * Checks the elapsed time field and the way lines reach the log file, directly or through a queue.
 */
#include "core/log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "core/os.h"
#include "core/read_file.h"
#include "test_folder.h"

TEST(Log, ElapsedField) {
    // The field is padded to eight characters with two decimals; a longer number widens it and is
    // not cut.
    EXPECT_EQ(torva::format_elapsed(3.25), "    3.25");
    EXPECT_EQ(torva::format_elapsed(0.0), "    0.00");
    EXPECT_EQ(torva::format_elapsed(12345.678), "12345.68");
    EXPECT_EQ(torva::format_elapsed(123456.789), "123456.79");
}

// The log file slot is process-wide and set once, so one test covers it.
TEST(Log, FileGetsElapsedLinesAndIsInstalledOnce) {
    const TestFolder dir;
    const auto path = dir.path() / "debug.log";
    {
        // This older line must survive, which shows that the log is appended to.
        std::ofstream(path) << "an earlier run\n";
    }
    std::FILE* first = std::fopen(path.c_str(), "ab");
    ASSERT_NE(first, nullptr);
    torva::log_line("[app] before");
    // A start three seconds ago makes the lines begin with 3, and the pattern below leaves the
    // decimals open.
    ASSERT_TRUE(torva::install_log_file(first, torva::os::now_seconds() - 3.0));
    torva::log_line("[app] one");
    EXPECT_FALSE(torva::install_log_file(std::fopen(path.c_str(), "ab"), 0.0));
    torva::QueuedLines queued;
    queued.push("[app] two");
    queued.push("[app] three");
    queued.write_all();
    // The first call emptied the queue, so this one must add nothing.
    queued.write_all();

    const std::string text = torva::read_file_text(path).value();
    const std::regex expected("an earlier run\n    3\\.\\d\\d \\[app\\] one\n    3\\.\\d\\d \\[app\\] two\n"
                              "    3\\.\\d\\d \\[app\\] three\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}
