// Sine and cosine of a float, the same bits on every target: evaluated in
// double precision with IEEE operations only and rounded once to float.
//
// The argument is reduced to r = x - k pi/2 with |r| <= pi/4 exactly enough
// for every float: below 2^17 by subtracting k pi/2 in three parts (the first
// two products are exact), above by multiplying the 24-bit significand with a
// 128-bit window of the binary digits of 2/pi in integers, which gives the
// fraction of x 2/pi to about 100 bits whatever the exponent. sin r and cos r
// are then their Taylor series to r^17 and r^16 (each next term is below
// 2^-54 of the result on |r| <= pi/4).
#pragma once

#include <bit>
#include <cstdint>

#include "kivo/detail/TwoOverPiBits.hpp"
#include "kivo/detail/Visibility.hpp"

KIVO_DETAIL_EXPORT_BEGIN

namespace kivo::detail {

struct SinCosResult {
    float sin;
    float cos;
};

// sin and cos of r, |r| <= pi/4 (a little beyond is fine), by quadrant k mod 4.
inline SinCosResult SinCosOfReduced(double r, unsigned quadrant, bool negateSin) {
    const double z = r * r;
    double ps = 1.0 / 355687428096000.0; // 1/17!
    ps = ps * z - 1.0 / 1307674368000.0; // 1/15!
    ps = ps * z + 1.0 / 6227020800.0;    // 1/13!
    ps = ps * z - 1.0 / 39916800.0;      // 1/11!
    ps = ps * z + 1.0 / 362880.0;        // 1/9!
    ps = ps * z - 1.0 / 5040.0;          // 1/7!
    ps = ps * z + 1.0 / 120.0;           // 1/5!
    ps = ps * z - 1.0 / 6.0;             // 1/3!
    const double s = r + r * z * ps;
    // (-0 + +0 is +0: keep the sign of a zero r.)
    const double sine = r == 0.0 ? r : s;
    double pc = 1.0 / 20922789888000.0; // 1/16!
    pc = pc * z - 1.0 / 87178291200.0;  // 1/14!
    pc = pc * z + 1.0 / 479001600.0;    // 1/12!
    pc = pc * z - 1.0 / 3628800.0;      // 1/10!
    pc = pc * z + 1.0 / 40320.0;        // 1/8!
    pc = pc * z - 1.0 / 720.0;          // 1/6!
    pc = pc * z + 1.0 / 24.0;           // 1/4!
    const double c = 1.0 + (z * (pc * z - 0.5));
    double sinValue, cosValue;
    switch (quadrant & 3u) {
    case 0:
        sinValue = sine;
        cosValue = c;
        break;
    case 1:
        sinValue = c;
        cosValue = -sine;
        break;
    case 2:
        sinValue = -sine;
        cosValue = -c;
        break;
    default:
        sinValue = -c;
        cosValue = sine;
        break;
    }
    if (negateSin) {
        sinValue = -sinValue;
    }
    return {static_cast<float>(sinValue), static_cast<float>(cosValue)};
}

// |x| >= 2^17, infinity or NaN: the reduction with the digits of 2/pi.
inline SinCosResult SinCosLarge(float x) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    const std::uint32_t magnitude = bits & 0x7fffffffu;
    if (magnitude >= 0x7f800000u) {
        const float nan = x - x; // NaN for infinity, the same NaN for NaN
        return {nan, nan};
    }
    // |x| = m 2^e with m a 24-bit integer; e >= -6 here.
    const std::uint64_t m = (magnitude & 0x7fffffu) | 0x800000u;
    const int e = static_cast<int>(magnitude >> 23) - 150;
    // x 2/pi mod 4 = 4 frac(m frac(2^(e-2) 2/pi)); the window holds the
    // 128 digits of 2/pi from digit e-1 on, padded word 0 making the index
    // of digit j equal to j + 31.
    const int first = e - 1 + 31;
    const int word = first >> 5, shift = first & 31;
    std::uint32_t window[4];
    for (int k = 0; k < 4; ++k) {
        const std::uint64_t pair =
            (std::uint64_t{kTwoOverPiWords[word + k]} << 32) | kTwoOverPiWords[word + k + 1];
        window[k] = static_cast<std::uint32_t>(pair >> (32 - shift));
    }
    // m times the window, modulo 2^128.
    std::uint32_t product[4];
    std::uint64_t carry = 0;
    for (int k = 3; k >= 0; --k) {
        const std::uint64_t t = m * window[k] + carry;
        product[k] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    std::uint64_t hi = (std::uint64_t{product[0]} << 32) | product[1];
    std::uint64_t lo = (std::uint64_t{product[2]} << 32) | product[3];
    // The top two bits are the quadrant, the rest the fraction of it; a
    // fraction of a half or more rounds to the next quadrant, less one.
    unsigned quadrant = static_cast<unsigned>(hi >> 62);
    hi = (hi << 2) | (lo >> 62);
    lo <<= 2;
    bool negative = false;
    if (hi >> 63) {
        ++quadrant;
        negative = true;
        lo = ~lo + 1;
        hi = ~hi + (lo == 0 ? 1 : 0);
    }
    int scale = 64;
    if (hi == 0) { // never for a float, kept for safety
        hi = lo;
        lo = 0;
        scale += 64;
        if (hi == 0) {
            return SinCosOfReduced(0.0, quadrant, bits >> 31);
        }
    }
    const int lead = std::countl_zero(hi);
    if (lead != 0) {
        hi = (hi << lead) | (lo >> (64 - lead));
    }
    scale += lead;
    // The 64 leading bits as a double, rounded once, then times 2^-scale.
    const double fraction = static_cast<double>(static_cast<std::uint32_t>(hi >> 32)) * 0x1p32 +
                            static_cast<double>(static_cast<std::uint32_t>(hi));
    const double power = std::bit_cast<double>(std::uint64_t(1023 - scale) << 52);
    double r = fraction * power * kHalfPi;
    if (negative) {
        r = -r;
    }
    return SinCosOfReduced(r, quadrant, bits >> 31);
}

// sin x and cos x, each correctly rounded but for rare arguments within about
// 2^-50 of a halfway point; NaN for infinity and NaN, sin -0 = -0. No calls
// below 2^17.
inline SinCosResult SinCos(float x) {
    const double d = x;
    constexpr double kDirect = 131072.0; // 2^17: the three-part reduction serves below it
    if (!(d < kDirect && d > -kDirect)) [[unlikely]] {
        return SinCosLarge(x);
    }
    // k = d 2/pi rounded to nearest (adding 1.5 2^52 rounds away the fraction).
    const double k = (d * kTwoOverPi + 0x1.8p52) - 0x1.8p52;
    const double r = ((d - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
    return SinCosOfReduced(r, static_cast<unsigned>(static_cast<int>(k)), false);
}

} // namespace kivo::detail
KIVO_DETAIL_EXPORT_END
