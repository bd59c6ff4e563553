// Early return on failure for code built on torva::Result, so that a parser
// reads as the sequence of fields it takes and not as a ladder of ifs.
#pragma once

#include <type_traits>
#include <utility>

#include "core/result.h"

#define TORVA_CONCAT_INNER(a, b) a##b
#define TORVA_CONCAT(a, b) TORVA_CONCAT_INNER(a, b)

// TORVA_TRY(auto x, expr): evaluates a Result; on failure returns its error
// from the enclosing function, otherwise binds the value.
#define TORVA_TRY(declaration, expression)                                                      \
    auto TORVA_CONCAT(torva_try_, __LINE__) = (expression);                                     \
    if (!TORVA_CONCAT(torva_try_, __LINE__))                                                    \
        return ::torva::Failure<std::decay_t<decltype(TORVA_CONCAT(torva_try_, __LINE__).error())>>{ \
            std::move(TORVA_CONCAT(torva_try_, __LINE__)).error()};                             \
    declaration = std::move(TORVA_CONCAT(torva_try_, __LINE__)).value()

// TORVA_CHECK(expr): evaluates a Status (or any Result whose value is not
// needed) and returns its error on failure.
#define TORVA_CHECK(expression)                                                                 \
    do {                                                                                        \
        auto torva_check_ = (expression);                                                       \
        if (!torva_check_)                                                                      \
            return ::torva::Failure<std::decay_t<decltype(torva_check_.error())>>{              \
                std::move(torva_check_).error()};                                               \
    } while (false)
