// A plain arbitrary-precision unsigned integer for the tests' exact checks. Slow and simple on
// purpose: multiplication, shifts, subtraction and comparison, nothing clever.
#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>
#include <vector>

namespace numtext_test {

class BigInteger {
  public:
    BigInteger() = default;
    explicit BigInteger(std::uint64_t value) {
        for (; value != 0; value >>= 32) {
            limbs_.push_back(static_cast<std::uint32_t>(value));
        }
    }

    static BigInteger power(std::uint64_t base, int exponent) {
        BigInteger result(1);
        for (int i = 0; i < exponent; ++i) {
            result = result * BigInteger(base);
        }
        return result;
    }

    friend BigInteger operator*(const BigInteger& a, const BigInteger& b) {
        BigInteger product;
        product.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
        for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
            std::uint64_t carry = 0;
            for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
                const std::uint64_t sum =
                    std::uint64_t{a.limbs_[i]} * b.limbs_[j] + product.limbs_[i + j] + carry;
                product.limbs_[i + j] = static_cast<std::uint32_t>(sum);
                carry = sum >> 32;
            }
            product.limbs_[i + b.limbs_.size()] = static_cast<std::uint32_t>(carry);
        }
        product.trim();
        return product;
    }

    BigInteger shifted_left(int bits) const {
        BigInteger result;
        result.limbs_.assign(limbs_.size() + bits / 32 + 1, 0);
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            const std::uint64_t wide = std::uint64_t{limbs_[i]} << (bits % 32);
            result.limbs_[i + bits / 32] |= static_cast<std::uint32_t>(wide);
            result.limbs_[i + bits / 32 + 1] |= static_cast<std::uint32_t>(wide >> 32);
        }
        result.trim();
        return result;
    }

    // Precondition: a >= b.
    friend BigInteger operator-(const BigInteger& a, const BigInteger& b) {
        BigInteger difference = a;
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < difference.limbs_.size(); ++i) {
            std::int64_t d = std::int64_t{difference.limbs_[i]} - borrow -
                             (i < b.limbs_.size() ? std::int64_t{b.limbs_[i]} : 0);
            borrow = d < 0 ? 1 : 0;
            difference.limbs_[i] = static_cast<std::uint32_t>(d + (borrow << 32));
        }
        difference.trim();
        return difference;
    }

    friend std::strong_ordering operator<=>(const BigInteger& a, const BigInteger& b) {
        if (a.limbs_.size() != b.limbs_.size()) {
            return a.limbs_.size() <=> b.limbs_.size();
        }
        return std::lexicographical_compare_three_way(a.limbs_.rbegin(), a.limbs_.rend(),
                                                      b.limbs_.rbegin(), b.limbs_.rend());
    }
    friend bool operator==(const BigInteger& a, const BigInteger& b) = default;

  private:
    void trim() {
        while (!limbs_.empty() && limbs_.back() == 0) {
            limbs_.pop_back();
        }
    }

    // Least significant first, no leading zero limbs.
    std::vector<std::uint32_t> limbs_;
};

}  // namespace numtext_test
