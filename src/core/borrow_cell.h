// A single-thread cell that lends its value for the length of one call. A
// nested message loop that re-enters a window procedure finds the value
// already lent and must do nothing.
#pragma once

#include <optional>
#include <utility>

namespace torva {

template <class T>
class BorrowCell {
public:
    class Loan {
    public:
        explicit Loan(BorrowCell* cell) : cell_(cell) {}
        Loan(Loan&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
        Loan(const Loan&) = delete;
        Loan& operator=(const Loan&) = delete;
        Loan& operator=(Loan&&) = delete;
        ~Loan() {
            if (cell_) cell_->lent_ = false;
        }
        explicit operator bool() const noexcept { return cell_ != nullptr; }
        T& operator*() const noexcept { return *cell_->value_; }
        T* operator->() const noexcept { return &*cell_->value_; }

    private:
        BorrowCell* cell_;
    };

    // An empty loan when the cell is empty or already lent.
    Loan borrow() noexcept {
        if (lent_ || !value_) return Loan(nullptr);
        lent_ = true;
        return Loan(this);
    }

    void put(T value) { value_ = std::move(value); }
    // Takes the value out; empty when the cell is empty or lent.
    std::optional<T> take() {
        if (lent_) return std::nullopt;
        return std::exchange(value_, std::nullopt);
    }
    bool has_value() const noexcept { return value_.has_value(); }

private:
    std::optional<T> value_;
    bool lent_ = false;
};

}  // namespace torva
