// Readable names for table-driven tests: each case's `name`, with anything
// that is not a letter or digit made an underscore.
#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace torva::media::testing {

struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& param) const {
        std::string name;
        for (const char* p = param.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    }
};

}  // namespace torva::media::testing
