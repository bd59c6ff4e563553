// A visitor made of lambdas, for std::visit over the program's variants.
#pragma once

namespace torva {

template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace torva
