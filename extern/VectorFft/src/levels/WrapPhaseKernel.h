#pragma once

/** The phase wrap of the portable set, y = x + pi, out = floor(y * -1/(2 pi))
    * 2 pi + y + pi, with the same float constants and the same order of
    operations, over a per-build operations type:

      Vec, width, loadU(p), storeU(p, v), set1(x), add(a, b), mul(a, b), floor(v)

    (the shared lane vocabulary, Float128.h or Float256.h, plus floor)

    floor must be the true floor (also for -0.0, huge values, infinities and
    NaN), so every build gives the portable results bit for bit. Include it
    inside the build's own namespace only.
*/
namespace wrapphase
{
constexpr float pi = 3.1415927f;
constexpr float inverseTwoPi = 0.15915494f;
constexpr float twoPi = 6.2831855f;

/** Wraps the first n - n % Ops::width elements; returns how many it did. */
template <typename Ops>
int blocks(float* out, const float* in, int n)
{
    const typename Ops::Vec vPi = Ops::set1(pi);
    const typename Ops::Vec vScale = Ops::set1(-inverseTwoPi);
    const typename Ops::Vec vTwoPi = Ops::set1(twoPi);
    int i = 0;
    for (; i + Ops::width <= n; i += Ops::width)
    {
        const auto y = Ops::add(Ops::loadU(in + i), vPi);
        const auto turns = Ops::floor(Ops::mul(y, vScale));
        Ops::storeU(out + i, Ops::add(Ops::add(Ops::mul(turns, vTwoPi), y), vPi));
    }
    return i;
}

/** One element, as the portable loop. The builtin, not std::floor: an inline
    library function could be emitted once under AVX and handed to a baseline
    caller. */
template <typename Ops>
void single(float* out, const float* in)
{
    const float y = *in + pi;
    *out = __builtin_floorf(y * -inverseTwoPi) * twoPi + y + pi;
}
} // namespace wrapphase
