#include <array>
#include <cstdint>
#include <utility>

#include <talvor/numtext.hpp>
#include "numtext/exact_integer.hpp"
#include "numtext/extended.hpp"
#include "numtext/pow10_tables.hpp"

namespace talvor::numtext {

namespace {

// The lower word of a rounding with whether anything lies below it folded into its lowest bit.
// round_to_extended only compares that word with one half, and a rest below it matters only
// when the word is exactly one half: the folded bit then lifts it above, as the rest does.
// Below one half the word stays below it, and above one half it stays above.
constexpr std::uint64_t with_rest_folded(std::uint64_t low, bool rest_below) {
    return low | (rest_below ? 1 : 0);
}

// The Extended nearest to `value` (not zero): its upper 64 bits, rounded by round_to_extended on
// the 64 bits after them and on any bit below those.
constexpr Extended nearest_extended(const ExactInteger& value) {
    const int length = value.bit_length();
    const std::uint64_t low =
        with_rest_folded(value.word_at(length - 128), value.any_bit_below(length - 128));
    return Extended::round_to_extended(false, length - 1, value.word_at(length - 64), low);
}

// 2^129 + 2^65 + rest: its upper 64 bits are 2^63, the 64 after them exactly one half, and
// `rest` lies below all of them.
constexpr ExactInteger half_above_with_rest(std::uint32_t rest) {
    ExactInteger value = ExactInteger::power_of_two(64);
    value.add_small(1);
    for (int i = 0; i < 65; ++i) {
        value.shift_left_one();
    }
    value.add_small(rest);
    return value;
}
// An exact half goes to the even significand; any rest below the 128 bits lifts it above.
static_assert(nearest_extended(half_above_with_rest(0)).significand() == std::uint64_t{1} << 63);
static_assert(nearest_extended(half_above_with_rest(1)).significand() ==
              (std::uint64_t{1} << 63) + 1);
static_assert(nearest_extended(half_above_with_rest(1)).exponent() == 129);

// 10^n, n >= 1, to the nearest Extended.
constexpr Extended nearest_power_of_ten(int n) {
    return nearest_extended(ExactInteger::power_of_ten(n));
}

// 10^−n, n >= 1, to the nearest Extended, by long division of a power of two by 10^n.
//
// With L the bit length of D = 10^n, 2^(L − 1) < D < 2^L (D is no power of two). Dividing
// 2^(L − 1 + t) by D bit by bit from the remainder 2^(L − 1), each step doubles the remainder
// and yields one quotient bit; the first bit is always 1 since 2^L > D. After 128 steps the
// quotient q has exactly 128 bits and 10^−n = (q + fraction) × 2^−(L + 127), which
// round_to_extended takes with the exponent −L. The remainder is never zero (a power of two is
// no multiple of 5^n), so the rest below the quotient is folded into its lowest bit.
constexpr Extended nearest_reciprocal_power_of_ten(int n) {
    const ExactInteger divisor = ExactInteger::power_of_ten(n);
    const int length = divisor.bit_length();
    ExactInteger remainder = ExactInteger::power_of_two(length - 1);
    auto next_quotient_word = [&]() {
        std::uint64_t word = 0;
        for (int step = 0; step < 64; ++step) {
            remainder.shift_left_one();
            word = (word << 1) | (remainder.subtract_if_not_less(divisor) ? 1 : 0);
        }
        return word;
    };
    const std::uint64_t high = next_quotient_word();
    const std::uint64_t low = next_quotient_word();
    return Extended::round_to_extended(false, -length, high,
                                       with_rest_folded(low, !remainder.is_zero()));
}

// 1 (significand 2^63, exponent 0). A multiplication by 1 is exact: the product is x's
// significand times 2^63, which needs no rounding, so x × 1 = x.
constexpr Extended one = Extended::from_parts(false, 0, std::uint64_t{1} << 63);

// Entry (g, d) of the powers, and 1 for the digit 0 and for the digits the group does not hold.
// Each entry is a constant of its own, so that each gets the compiler's whole budget for
// constant evaluation.
template <bool down, int group, int digit>
constexpr Extended pow10_stored = digit == 0 || digit > pow10_group_digits[group]
                                      ? one
                                      : (down ? nearest_reciprocal_power_of_ten(pow10_power(group,
                                                                                            digit))
                                              : nearest_power_of_ten(pow10_power(group, digit)));

template <bool down, int group, std::size_t... digit>
constexpr std::array<Extended, pow10_digit_slots> make_group(std::index_sequence<digit...>) {
    return {pow10_stored<down, group, static_cast<int>(digit)>...};
}

template <bool down, std::size_t... group>
constexpr Pow10Steps make_steps(std::index_sequence<group...>) {
    return {make_group<down, static_cast<int>(group)>(
        std::make_index_sequence<pow10_digit_slots>{})...};
}

}  // namespace

// constinit: built at compile time, so nothing runs, or throws, when the program starts.
// NOLINTNEXTLINE(cert-err58-cpp)
constinit const std::array<Pow10Steps, 2> pow10_steps = {
    make_steps<false>(std::make_index_sequence<pow10_group_count>{}),
    make_steps<true>(std::make_index_sequence<pow10_group_count>{})};

Extended scale_pow10(Extended x, int k) noexcept {
    return scale_pow10_inline(x, k);
}

}  // namespace talvor::numtext
