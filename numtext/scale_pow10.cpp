#include <array>
#include <cstdint>
#include <utility>

#include <talvor/numtext.hpp>
#include "numtext/extended.hpp"
#include "numtext/pow10_tables.hpp"

namespace talvor::numtext {

namespace {

// A non-negative integer of up to 40 × 32 = 1280 bits, enough for 10^320 (1064 bits) and for
// the remainders of the reciprocal division below (under twice the divisor). Compile time only.
class ExactInteger {
  public:
    static constexpr ExactInteger power_of_ten(int n) {
        ExactInteger value;
        value.limbs_[0] = 1;
        value.size_ = 1;
        // 10^9 is the largest power of ten below 2^32.
        for (; n >= 9; n -= 9) {
            value.multiply_small(1'000'000'000);
        }
        std::uint32_t rest = 1;
        for (; n > 0; --n) {
            rest *= 10;
        }
        value.multiply_small(rest);
        return value;
    }

    static constexpr ExactInteger power_of_two(int n) {
        ExactInteger value;
        value.limbs_[n / 32] = std::uint32_t{1} << (n % 32);
        value.size_ = n / 32 + 1;
        return value;
    }

    constexpr int bit_length() const {
        if (size_ == 0) {
            return 0;
        }
        int bits = 32 * (size_ - 1);
        for (std::uint32_t top = limbs_[size_ - 1]; top != 0; top >>= 1) {
            ++bits;
        }
        return bits;
    }

    constexpr bool bit(int index) const {
        return index >= 0 && index / 32 < size_ && ((limbs_[index / 32] >> (index % 32)) & 1);
    }

    // Bits low to low + 63 as one word.
    constexpr std::uint64_t word_at(int low) const {
        std::uint64_t word = 0;
        for (int i = 63; i >= 0; --i) {
            word = (word << 1) | (bit(low + i) ? 1 : 0);
        }
        return word;
    }

    constexpr bool any_bit_below(int index) const {
        for (int i = 0; i < index; ++i) {
            if (bit(i)) {
                return true;
            }
        }
        return false;
    }

    constexpr bool is_zero() const { return size_ == 0; }

    constexpr void shift_left_one() {
        std::uint32_t carry = 0;
        for (int i = 0; i < size_; ++i) {
            const std::uint32_t next_carry = limbs_[i] >> 31;
            limbs_[i] = (limbs_[i] << 1) | carry;
            carry = next_carry;
        }
        if (carry != 0) {
            limbs_[size_++] = carry;
        }
    }

    // Subtracts `other` when it is not larger; tells whether it did.
    constexpr bool subtract_if_not_less(const ExactInteger& other) {
        if (other.size_ > size_) {
            return false;
        }
        std::array<std::uint32_t, capacity> difference{};
        std::uint32_t borrow = 0;
        for (int i = 0; i < size_; ++i) {
            const std::uint64_t subtrahend = std::uint64_t{i < other.size_ ? other.limbs_[i] : 0};
            const std::uint64_t d = std::uint64_t{limbs_[i]} - subtrahend - borrow;
            difference[i] = static_cast<std::uint32_t>(d);
            borrow = (d >> 63) != 0 ? 1 : 0;
        }
        if (borrow != 0) {
            return false;
        }
        limbs_ = difference;
        while (size_ > 0 && limbs_[size_ - 1] == 0) {
            --size_;
        }
        return true;
    }

  private:
    static constexpr int capacity = 40;

    constexpr void multiply_small(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (int i = 0; i < size_; ++i) {
            const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
            limbs_[i] = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) {
            limbs_[size_++] = static_cast<std::uint32_t>(carry);
        }
    }

    std::array<std::uint32_t, capacity> limbs_{};
    int size_ = 0;
};

// Rounds `significand` + (round_bit, sticky) below it to nearest, ties to even, and packs
// significand × 2^(exponent − 63).
constexpr Extended round_and_pack(int exponent, std::uint64_t significand, bool round_bit,
                                  bool sticky) {
    if (round_bit && (sticky || (significand & 1))) {
        ++significand;
        if (significand == 0) {
            significand = std::uint64_t{1} << 63;
            ++exponent;
        }
    }
    return Extended::from_parts(false, exponent, significand);
}

// 10^n, n >= 1, to the nearest Extended: the upper 64 of its L bits, rounded on the rest.
constexpr Extended nearest_power_of_ten(int n) {
    const ExactInteger power = ExactInteger::power_of_ten(n);
    const int length = power.bit_length();
    if (length <= 64) {
        return Extended::from_parts(false, length - 1, power.word_at(0) << (64 - length));
    }
    return round_and_pack(length - 1, power.word_at(length - 64), power.bit(length - 65),
                          power.any_bit_below(length - 65));
}

// 10^−n, n >= 1, to the nearest Extended, by long division of a power of two by 10^n.
//
// With L the bit length of D = 10^n, 2^(L − 1) < D < 2^L (D is no power of two). Dividing
// 2^(L − 1 + t) by D bit by bit from the remainder 2^(L − 1), each step doubles the remainder
// and yields one quotient bit; the first bit is always 1 since 2^L > D. After 64 steps the
// quotient q has exactly 64 bits and 10^−n = (q + fraction) × 2^−(L + 63), an Extended with
// exponent −L. One more step gives the rounding bit; the remainder is never zero afterwards (a
// power of two is no multiple of 5^n), so the rounding is never a tie.
constexpr Extended nearest_reciprocal_power_of_ten(int n) {
    const ExactInteger divisor = ExactInteger::power_of_ten(n);
    const int length = divisor.bit_length();
    ExactInteger remainder = ExactInteger::power_of_two(length - 1);
    auto next_quotient_bit = [&]() {
        remainder.shift_left_one();
        return remainder.subtract_if_not_less(divisor);
    };
    std::uint64_t quotient = 0;
    for (int step = 0; step < 64; ++step) {
        quotient = (quotient << 1) | (next_quotient_bit() ? 1 : 0);
    }
    const bool round_bit = next_quotient_bit();
    return round_and_pack(-length, quotient, round_bit, !remainder.is_zero());
}

// Each entry is a constant of its own, so that each gets the compiler's whole budget for
// constant evaluation.
template <int index>
constexpr Extended pow10_up_entry = nearest_power_of_ten(pow10_power(index / 7, index % 7 + 1));

template <int index>
constexpr Extended pow10_down_entry = nearest_reciprocal_power_of_ten(pow10_power(index / 7,
                                                                                  index % 7 + 1));

template <std::size_t... index>
constexpr Pow10Table make_pow10_up(std::index_sequence<index...>) {
    return Pow10Table{pow10_up_entry<static_cast<int>(index)>...};
}

template <std::size_t... index>
constexpr Pow10Table make_pow10_down(std::index_sequence<index...>) {
    return Pow10Table{pow10_down_entry<static_cast<int>(index)>...};
}

}  // namespace

constinit const Pow10Table pow10_up = make_pow10_up(std::make_index_sequence<pow10_entry_count>{});
constinit const Pow10Table pow10_down =
    make_pow10_down(std::make_index_sequence<pow10_entry_count>{});

// The tables again, by group and digit, with 1 for the digit 0: steps[g][d] is entry (g, d) for
// d = 1 to 7 (or 5), and 1 elsewhere. A multiplication by 1 (significand 2^63, exponent 0) is
// exact: the product is x's significand times 2^63, which needs no rounding, so x × 1 = x and
// a step through a zero digit changes nothing. scale_pow10 can therefore multiply once per
// group without asking whether the digit is 0, which costs less than a branch whose direction
// changes from one number to the next.
namespace {

constexpr Extended one = Extended::from_parts(false, 0, std::uint64_t{1} << 63);

template <bool up, std::size_t... index>
constexpr Pow10Steps make_steps(std::index_sequence<index...>) {
    Pow10Steps steps{};
    for (auto& group : steps) {
        group.fill(one);
    }
    // One entry for each (g, d) of the tables, in table order.
    ((steps[index / 7][index % 7 + 1] =
          up ? pow10_up_entry<static_cast<int>(index)> : pow10_down_entry<static_cast<int>(index)>),
     ...);
    return steps;
}

}  // namespace

constinit const std::array<Pow10Steps, 2> pow10_steps = {
    make_steps<true>(std::make_index_sequence<pow10_entry_count>{}),
    make_steps<false>(std::make_index_sequence<pow10_entry_count>{})};

Extended scale_pow10(Extended x, int k) noexcept {
    return scale_pow10_inline(x, k);
}

}  // namespace talvor::numtext
