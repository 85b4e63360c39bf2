// ExactInteger: a non-negative integer of up to 1280 bits, for the tables that the library builds
// at compile time with exact arithmetic (the powers of ten of scale_pow10 and the thresholds of
// decimal_exponent). Nothing at run time uses it.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace talvor::numtext {

// Limbs of 32 bits, least significant first. 40 limbs hold 10^320 (1064 bits), 2^1023, and the
// remainders of a long division by 10^320 (under twice the divisor).
class ExactInteger {
  public:
    // Precondition: 0 <= n < 1280. Every caller gives a constant, or the bit length of a power of
    // ten minus one; the analyzer does not bound the bit length.
    static constexpr ExactInteger power_of_two(int n) {
        ExactInteger value;
        // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult)
        value.limbs_[static_cast<std::size_t>(n / 32)] = std::uint32_t{1} << (n % 32);
        value.size_ = n / 32 + 1;
        return value;
    }

    static constexpr ExactInteger power_of_ten(int n) {
        ExactInteger value = power_of_two(0);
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

    constexpr bool is_zero() const { return size_ == 0; }

    constexpr int bit_length() const {
        return size_ == 0
                   ? 0
                   : 32 * (size_ - 1) + static_cast<int>(std::bit_width(limb_or_zero(size_ - 1)));
    }

    // Bits low to low + 63 as one word, the bits below bit 0 (when low is negative) read as 0.
    constexpr std::uint64_t word_at(int low) const {
        if (low <= -64) {
            return 0;
        }
        if (low < 0) {
            return word_at(0) << -low;
        }
        const int limb = low / 32;
        const int shift = low % 32;
        const std::uint64_t word =
            limb_or_zero(limb) | (std::uint64_t{limb_or_zero(limb + 1)} << 32);
        if (shift == 0) {
            return word;
        }
        // With a shift of 1 to 31 the third limb supplies the top bits.
        return (word >> shift) | (std::uint64_t{limb_or_zero(limb + 2)} << (64 - shift));
    }

    // Whether any of the bits 0 to index − 1 is set (none when index <= 0).
    constexpr bool any_bit_below(int index) const {
        if (index <= 0) {
            return false;
        }
        for (int i = 0; i < index / 32; ++i) {
            if (limb_or_zero(i) != 0) {
                return true;
            }
        }
        const std::uint32_t partial_mask = (std::uint32_t{1} << (index % 32)) - 1;
        return (limb_or_zero(index / 32) & partial_mask) != 0;
    }

    constexpr void multiply_small(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (int i = 0; i < size_; ++i) {
            const std::uint64_t product = std::uint64_t{limb(i)} * factor + carry;
            limb(i) = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) {
            limb(size_++) = static_cast<std::uint32_t>(carry);
        }
        trim();
    }

    constexpr void add_small(std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (int i = 0; i < size_ && carry != 0; ++i) {
            const std::uint64_t sum = std::uint64_t{limb(i)} + carry;
            limb(i) = static_cast<std::uint32_t>(sum);
            carry = sum >> 32;
        }
        if (carry != 0) {
            limb(size_++) = static_cast<std::uint32_t>(carry);
        }
    }

    // Floor division by `divisor`. Precondition: divisor is not 0.
    constexpr void divide_small(std::uint32_t divisor) {
        std::uint64_t remainder = 0;
        for (int i = size_ - 1; i >= 0; --i) {
            const std::uint64_t dividend = (remainder << 32) | limb(i);
            limb(i) = static_cast<std::uint32_t>(dividend / divisor);
            remainder = dividend % divisor;
        }
        trim();
    }

    constexpr void shift_left_one() {
        std::uint32_t carry = 0;
        for (int i = 0; i < size_; ++i) {
            const std::uint32_t next_carry = limb(i) >> 31;
            limb(i) = (limb(i) << 1) | carry;
            carry = next_carry;
        }
        if (carry != 0) {
            limb(size_++) = carry;
        }
    }

    // Subtracts `other` when it is not larger; tells whether it did.
    constexpr bool subtract_if_not_less(const ExactInteger& other) {
        if (other.size_ > size_) {
            return false;
        }
        std::array<std::uint32_t, capacity> difference{};
        std::uint64_t borrow = 0;
        for (int i = 0; i < size_; ++i) {
            const std::uint64_t d = std::uint64_t{limb(i)} - other.limb_or_zero(i) - borrow;
            difference[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(d);
            borrow = d >> 63;
        }
        if (borrow != 0) {
            return false;
        }
        limbs_ = difference;
        trim();
        return true;
    }

  private:
    static constexpr int capacity = 40;

    constexpr std::uint32_t& limb(int i) { return limbs_[static_cast<std::size_t>(i)]; }
    constexpr std::uint32_t limb(int i) const { return limbs_[static_cast<std::size_t>(i)]; }
    constexpr std::uint32_t limb_or_zero(int i) const { return i < size_ ? limb(i) : 0; }

    constexpr void trim() {
        while (size_ > 0 && limb(size_ - 1) == 0) {
            --size_;
        }
    }

    std::array<std::uint32_t, capacity> limbs_{};
    int size_ = 0;
};

}  // namespace talvor::numtext
