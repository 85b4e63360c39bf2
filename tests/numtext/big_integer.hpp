// A plain arbitrary-precision unsigned integer for the tests' exact checks: slow and simple on
// purpose, so that nobody has to trust anything clever in a reference.
#pragma once

#include <algorithm>
#include <bit>
#include <compare>
#include <cstdint>
#include <vector>

namespace numtext_test {

// A non-negative integer of any size, in 32-bit limbs, least significant first.
class BigInteger {
  public:
    BigInteger() = default;
    // Zero leaves the vector empty, while 2^32 + 5 becomes the limbs {5, 1}, so the top limb is
    // never zero.
    explicit BigInteger(std::uint64_t value) {
        while (value != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(value));
            value >>= 32;
        }
    }

    static BigInteger power(std::uint32_t base, int exponent) {
        BigInteger value(1);
        for (int i = 0; i < exponent; ++i) {
            value.multiply_small(base);
        }
        return value;
    }

    // Takes nine decimal places per step while it can, 10^9 being the largest power of ten that
    // fits a 32-bit factor: n = 20 takes two such steps and then two by 10. An n of zero or less
    // gives 1.
    static BigInteger power_of_ten(int n) {
        BigInteger value(1);
        for (; n >= 9; n -= 9) {
            value.multiply_small(1'000'000'000);
        }
        for (; n > 0; --n) {
            value.multiply_small(10);
        }
        return value;
    }

    void multiply_small(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            // Cannot overflow: (2^32 − 1)^2 + (2^32 − 1) is still below 2^64.
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(carry));
        }
        // Matters for a factor of zero, which leaves zero limbs behind.
        trim();
    }

    // Precondition: bits is not negative. Whole limbs of zeros go in first, then the remaining 0
    // to 31 bits are carried from limb to limb: 0x80000001 shifted by 33 gives {0, 2, 1}.
    BigInteger shifted_left(int bits) const {
        // Zero must stay an empty vector; the low zero limbs added below would break that.
        if (limbs_.empty()) {
            return *this;
        }
        BigInteger result;
        result.limbs_.assign(static_cast<std::size_t>(bits / 32), 0);
        const int shift = bits % 32;
        std::uint32_t carry = 0;
        for (const std::uint32_t limb : limbs_) {
            // A shift of 0 is handled apart because shifting a 32-bit limb right by 32 is
            // undefined.
            result.limbs_.push_back(shift == 0 ? limb : (limb << shift) | carry);
            carry = shift == 0 ? 0 : limb >> (32 - shift);
        }
        if (carry != 0) {
            result.limbs_.push_back(carry);
        }
        return result;
    }

    // Schoolbook multiplication, one row for each limb of a, added into the result in place.
    friend BigInteger operator*(const BigInteger& a, const BigInteger& b) {
        BigInteger result;
        result.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
        for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
            std::uint64_t carry = 0;
            for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
                // The largest possible sum, (2^32 − 1)^2 + 2 × (2^32 − 1), is exactly 2^64 − 1, so
                // it just fits.
                const std::uint64_t sum =
                    std::uint64_t{a.limbs_[i]} * b.limbs_[j] + result.limbs_[i + j] + carry;
                result.limbs_[i + j] = static_cast<std::uint32_t>(sum);
                carry = sum >> 32;
            }
            // Earlier rows end one limb lower, so this position is still zero and can be assigned.
            result.limbs_[i + b.limbs_.size()] = static_cast<std::uint32_t>(carry);
        }
        result.trim();
        return result;
    }

    friend BigInteger operator+(const BigInteger& a, const BigInteger& b) {
        BigInteger result;
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < std::max(a.limbs_.size(), b.limbs_.size()); ++i) {
            const std::uint64_t sum = std::uint64_t{a.limb(i)} + b.limb(i) + carry;
            result.limbs_.push_back(static_cast<std::uint32_t>(sum));
            carry = sum >> 32;
        }
        if (carry != 0) {
            result.limbs_.push_back(static_cast<std::uint32_t>(carry));
        }
        // No trim is needed: if the top limb wraps to zero, the carry has been pushed above it.
        return result;
    }

    // Precondition: a >= b.
    friend BigInteger operator-(const BigInteger& a, const BigInteger& b) {
        BigInteger result;
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
            std::int64_t difference = std::int64_t{a.limb(i)} - b.limb(i) - borrow;
            borrow = difference < 0 ? 1 : 0;
            // Adds 2^32 back after a borrow: 0 − 1 gives −1, stored as 0xFFFFFFFF with a borrow of
            // 1 for the next limb.
            difference += borrow << 32;
            result.limbs_.push_back(static_cast<std::uint32_t>(difference));
        }
        result.trim();
        return result;
    }

    // Goes through compare because the vector's own ordering would start at the least significant
    // limb and rank 2^32, {0, 1}, below 1, {1}.
    friend std::strong_ordering operator<=>(const BigInteger& a, const BigInteger& b) {
        const int c = compare(a, b);
        return c < 0   ? std::strong_ordering::less
               : c > 0 ? std::strong_ordering::greater
                       : std::strong_ordering::equal;
    }
    friend bool operator==(const BigInteger& a, const BigInteger& b) { return compare(a, b) == 0; }

    friend int compare(const BigInteger& a, const BigInteger& b) {
        // More limbs means a larger value only because top limbs are never zero.
        if (a.limbs_.size() != b.limbs_.size()) {
            return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        }
        for (std::size_t i = a.limbs_.size(); i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i]) {
                return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
            }
        }
        return 0;
    }

    // For 2^32, limbs {0, 1}, this is 32 × 1 + 1 = 33.
    int bit_length() const {
        return limbs_.empty()
                   ? 0
                   : 32 * static_cast<int>(limbs_.size() - 1) + std::bit_width(limbs_.back());
    }

    // The value as mantissa × 2^exponent, the mantissa its top 64 bits (for ratios only).
    double approximate_mantissa() const { return static_cast<double>(top_word()); }
    // Up to 64 bits the exponent is 0, since top_word then returns the whole value.
    int approximate_exponent() const { return std::max(bit_length() - 64, 0); }

    // Precondition: the value fits in 64 bits.
    std::uint64_t to_uint64() const {
        return std::uint64_t{limb(0)} | (std::uint64_t{limb(1)} << 32);
    }

  private:
    // Reads as zero past the end, so operands of different lengths need no padding.
    std::uint32_t limb(std::size_t i) const { return i < limbs_.size() ? limbs_[i] : 0; }

    std::uint64_t top_word() const {
        const int length = bit_length();
        if (length <= 64) {
            return to_uint64();
        }
        std::uint64_t word = 0;
        // Collects bits from the top down and drops the rest: a length of 70 takes bits 69 to 6,
        // matching an exponent of 6.
        for (int bit = length - 1; bit >= length - 64; --bit) {
            const auto index = static_cast<std::size_t>(bit / 32);
            word = (word << 1) | ((limbs_[index] >> (bit % 32)) & 1);
        }
        return word;
    }

    // Restores the form that compare and bit_length rely on: no zero limb at the top, and an empty
    // vector for zero.
    void trim() {
        while (!limbs_.empty() && limbs_.back() == 0) {
            limbs_.pop_back();
        }
    }

    std::vector<std::uint32_t> limbs_;
};

}  // namespace numtext_test
