// A value or an error message, for operations that can fail without throwing.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace torva {

template <class E>
struct Failure {
    E error;
};

// Wraps an error so that it converts into any Result<T, E>.
inline Failure<std::string> fail(std::string message) { return {std::move(message)}; }

template <class T, class E = std::string>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <class F>
    Result(Failure<F> failure) : state_(std::in_place_index<1>, E(std::move(failure.error))) {}

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const E& error() const& { return std::get<1>(state_); }
    E&& error() && { return std::get<1>(std::move(state_)); }

private:
    std::variant<T, E> state_;
};

// For operations that return nothing but may fail.
struct Done {};
template <class E = std::string>
using Status = Result<Done, E>;
inline Result<Done> done() { return Done{}; }

}  // namespace torva
