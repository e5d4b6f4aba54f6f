#include "FftBlockTables.h"

#include "FftRecord.h"

namespace
{
int32_t reverseBits(int32_t v, int bits)
{
    int32_t r = 0;
    for (int b = 0; b < bits; ++b)
        r |= ((v >> b) & 1) << (bits - 1 - b);
    return r;
}
} // namespace

int32_t* buildBitReverseSwapList(int bits, int32_t* out)
{
    if (bits < 2)
        return out;
    const int middle = bits - 2;
    const int32_t count = int32_t(1) << middle;
    int32_t front = 0;
    int32_t back = count - 1;
    for (int32_t i = 1; i < count; ++i)
    {
        const int32_t r = reverseBits(i, middle);
        if (i < r)
        {
            out[front++] = 4 * i;
            out[front++] = 4 * r;
        }
        else if (i == r)
            out[back--] = 4 * i;
    }
    // The front zero ends the pairs and stands for index 0, the first
    // self-reversed index; the listed ones fill the list up to the final zero.
    out[front] = 0;
    out[count] = 0;
    return orvale::simd::fft::alignUp32(out + count + 1);
}

int32_t* buildBlockBitReverseTable(int k, int b, int32_t* out)
{
    const int bits = k - 2 * b;
    const int32_t tiles = int32_t(1) << bits;
    // At most 2^16 tiles: reversing each index bit by bit costs nothing here.
    for (int32_t i = 0; i < tiles; ++i)
        out[i] = reverseBits(i, bits) << b;
    return buildBitReverseSwapList(2 * b, out + tiles);
}
