// The program's own fatal errors pass through the installed hook: one that
// deals with the stop ends the process with exit code 3, one that declines
// lets the error abort.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include "core/fatal_error.h"
#include "upkeep/crash_record.h"

namespace torva {
namespace {

bool deal_with_it(std::string_view message, const std::source_location& where) noexcept {
    std::fprintf(stderr, "hook: %.*s at %s\n", static_cast<int>(message.size()), message.data(),
                 upkeep::source_location_text(where.file_name(), where.line(), where.column()).c_str());
    return true;
}

bool decline(std::string_view, const std::source_location&) noexcept { return false; }

TEST(FatalErrorDeathTest, TheHookEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            set_fatal_error_hook(deal_with_it);
            check(1 + 1 == 3, "arithmetic broke");
        },
        ::testing::ExitedWithCode(3), "hook: arithmetic broke at /.*/tests/upkeep/fatal_error_test.cpp:[0-9]+:[1-9][0-9]*");
    EXPECT_EXIT(
        {
            set_fatal_error_hook(decline);
            fatal_error("declined");
        },
        ::testing::KilledBySignal(SIGABRT), R"(\[app\] fatal error at .*fatal_error_test.cpp:[0-9]+: declined)");
}

}  // namespace
}  // namespace torva
