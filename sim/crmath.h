// Correctly rounded sine and cosine: for every double the result is the
// double nearest the exact value. The simulation uses these instead of the C
// library's, whose last bit differs between platforms (glibc and mingw-w64
// disagree on about one argument in a hundred), so that a run gives the same
// bits everywhere.
//
// Most arguments take a fast path: the reduction by pi/2 in double-double
// arithmetic with a four-part pi/2 (Cody-Waite), then a quick evaluation
// from a table of sin and cos of j/64, accurate to about 2^-66, and a test
// that its error bound cannot straddle a rounding boundary; where it could,
// a Taylor series in double-double (about 2^-99) and the same test. The rest
// (arguments near a multiple of pi/2, beyond 2^20, or still too close to a
// rounding boundary) take a slow path in 320-bit fixed point, with the
// reduction by a table of the bits of 2/pi (Payne-Hanek).
#pragma once

namespace crmath {

double sin(double x);
double cos(double x);

// The two paths on their own, for the tests.
namespace detail {

// The quick and the double-double values of sin or cos, before rounding;
// false for an argument outside the fast path's domain.
bool sinQuick(double x, double& hi, double& lo);
bool cosQuick(double x, double& hi, double& lo);
bool sinDoubleDouble(double x, double& hi, double& lo);
bool cosDoubleDouble(double x, double& hi, double& lo);

// The fast path's result; false where the fast path cannot vouch for it.
bool sinFast(double x, double& out);
bool cosFast(double x, double& out);

// The slow path alone, for every argument.
double sinSlow(double x);
double cosSlow(double x);

}  // namespace detail

}  // namespace crmath
