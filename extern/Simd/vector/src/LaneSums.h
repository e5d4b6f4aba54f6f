#pragma once

/** Lane reads and partial-lane additions shared by the reduction kernels.
    Internal linkage, so every build's translation unit compiles its own copy
    with its own instruction set. */
namespace orvale::simd::kernels
{
namespace
{

/** Lane j of v. */
template <typename Ops>
float lane(typename Ops::Vec v, int j)
{
    float lanes[Ops::width];
    Ops::storeU(lanes, v);
    return lanes[j];
}

/** Adds x[0..count-1] (count < width) into the first lanes of acc, the other
    lanes unchanged. */
template <typename Ops>
typename Ops::Vec addFirstLanes(typename Ops::Vec acc, const float* x, int count)
{
    alignas(4 * Ops::width) float v[Ops::width] = {};
    for (int j = 0; j < count; ++j)
        v[j] = x[j];
    return Ops::add(acc, Ops::loadA(v));
}

} // namespace
} // namespace orvale::simd::kernels
