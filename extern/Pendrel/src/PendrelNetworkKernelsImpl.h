#pragma once

/** The network's kernels, written once for every instruction set.

    Each build instantiates them with a traits struct of its own, defined in an anonymous namespace
    of its own translation unit, so that no instantiation compiled for a wider instruction set can
    reach a caller running on a processor without it. The traits supply float vectors:

    @code
    struct Ops
    {
        using Vec = ...;
        static constexpr int width = ...;            // floats per vector, 4 or 8
        static constexpr int tileRows = ...;         // frames per projection tile
        static constexpr int tileVectors = ...;      // vectors of columns per projection tile
        static Vec loadU (const float*);
        static void storeU (float*, Vec);
        static Vec add (Vec, Vec), mul (Vec, Vec);
        static Vec set1 (float);
    };
    @endcode

    Columns run across the lanes and the summed terms down the loop, so every lane adds its own
    terms in the plain order; no multiply-add is fused, so each lane's result is the plain loop's
    bits whatever the width.
*/
#include "PendrelModel.h"
#include "PendrelNetworkKernels.h"

#include <cstdint>

namespace orvale::networkkernels
{

/** One tile of the input projection: rows frames from x, vectors x width columns from column
    on, each accumulator starting from the bias. The tile's accumulators stay in registers over
    all the inputs, and each input's weights are loaded once for all the tile's frames. */
template <typename Ops, int rows, int vectors>
void projectTile(const float* x, int numInputs, const float* kernel, const float* bias, int column,
                 float* out) noexcept
{
    constexpr int w = Ops::width;
    typename Ops::Vec sums[rows][vectors];
    for (int v = 0; v < vectors; ++v)
    {
        const typename Ops::Vec b = Ops::loadU(bias + column + v * w);
        for (int r = 0; r < rows; ++r)
            sums[r][v] = b;
    }
    for (int i = 0; i < numInputs; ++i)
    {
        const float* weights = kernel + static_cast<std::uint64_t>(i) * paddedGateWidth + column;
        typename Ops::Vec k[vectors];
        for (int v = 0; v < vectors; ++v)
            k[v] = Ops::loadU(weights + v * w);
        for (int r = 0; r < rows; ++r)
        {
            const typename Ops::Vec input =
                Ops::set1(x[static_cast<std::uint64_t>(r) * numInputs + i]);
            for (int v = 0; v < vectors; ++v)
                sums[r][v] = Ops::add(sums[r][v], Ops::mul(input, k[v]));
        }
    }
    for (int r = 0; r < rows; ++r)
        for (int v = 0; v < vectors; ++v)
            Ops::storeU(out + r * paddedGateWidth + column + v * w, sums[r][v]);
}

/** Every column of rows frames: whole tiles of tileVectors vectors, then single vectors. */
template <typename Ops, int rows>
void projectRows(const float* x, int numInputs, const float* kernel, const float* bias,
                 float* out) noexcept
{
    constexpr int w = Ops::width;
    constexpr int tileColumns = Ops::tileVectors * w;
    int column = 0;
    for (; column + tileColumns <= paddedGateWidth; column += tileColumns)
        projectTile<Ops, rows, Ops::tileVectors>(x, numInputs, kernel, bias, column, out);
    for (; column < paddedGateWidth; column += w)
        projectTile<Ops, rows, 1>(x, numInputs, kernel, bias, column, out);
}

template <typename Ops>
void inputProjectionKernel(const float* x, std::uint64_t numRows, int numInputs,
                           const float* kernel, const float* bias, float* out) noexcept
{
    static_assert(paddedGateWidth % Ops::width == 0, "gate rows must be whole vectors");
    constexpr int rows = Ops::tileRows;
    const auto stride = static_cast<std::uint64_t>(numInputs);
    std::uint64_t r = 0;
    for (; r + rows <= numRows; r += rows)
        projectRows<Ops, rows>(x + r * stride, numInputs, kernel, bias, out + r * paddedGateWidth);
    for (; r < numRows; ++r)
        projectRows<Ops, 1>(x + r * stride, numInputs, kernel, bias, out + r * paddedGateWidth);
}

/** The gates of one step in passes of at most 13 vectors: enough accumulators to hide the
    addition's latency, few enough to leave registers for the weights and the broadcast. */
template <typename Ops>
void recurrentGatesKernel(const float* projection, const float* hidden,
                          const float* recurrentKernel, float* gates) noexcept
{
    constexpr int w = Ops::width;
    constexpr int vectors = paddedGateWidth / w;
    constexpr int passes = (vectors + 12) / 13;
    constexpr int perPass = vectors / passes;
    static_assert(perPass * passes == vectors, "passes must split the row evenly");
    constexpr int units = PendrelNetworkShape::lstmUnits;
    for (int pass = 0; pass < passes; ++pass)
    {
        const int column = pass * perPass * w;
        typename Ops::Vec sums[perPass];
        for (int v = 0; v < perPass; ++v)
            sums[v] = Ops::loadU(projection + column + v * w);
        for (int k = 0; k < units; ++k)
        {
            const typename Ops::Vec h = Ops::set1(hidden[k]);
            const float* row = recurrentKernel + k * paddedGateWidth + column;
            for (int v = 0; v < perPass; ++v)
                sums[v] = Ops::add(sums[v], Ops::mul(h, Ops::loadU(row + v * w)));
        }
        for (int v = 0; v < perPass; ++v)
            Ops::storeU(gates + column + v * w, sums[v]);
    }
}

} // namespace orvale::networkkernels
