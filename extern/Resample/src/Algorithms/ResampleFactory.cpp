/*
 * Creates, tunes and frees the float and 16-bit resamplers behind plain functions that return
 * status codes. Creation builds the chosen type, runs its init() and hands the object out once
 * that succeeds; the caller then owns it and gives it back through destroyResampleInstance().
 */
#include "Resample/ResampleFactory.h"

#include "Resample/CResampleFloat.h"
#include "Resample/CResampleInt.h"
#include "VectorFft/VectorOps.h"

#include <cmath>
#include <new>
#include <stdexcept>

int createResampleObject(CResampleBase** out, int type, int length, int maxBlock, int channels)
{
    initVectorDispatch(-1);
    if (out == nullptr)
        return vectorLibInvalidArgument;
    *out = nullptr;
    if (length < 1 || length > 120 || maxBlock < 1 || channels < 1)
        return vectorLibInvalidArgument;

    CResampleBase* instance = nullptr;
    try
    {
        if (type == 0)
            instance = new CResampleFloat(length, maxBlock, channels);
        else if (type == 1)
            instance = new CResampleInt(length, maxBlock, channels);
        else
            return vectorLibInvalidArgument;

        const int status = instance->init();
        if (status != vectorLibOk)
        {
            delete instance;
            return status;
        }
    }
    catch (const std::bad_alloc&)
    {
        // If the constructor itself threw, instance is still null and the delete does nothing.
        // Running out of memory reaches the caller as an exception, not as a status.
        delete instance;
        throw;
    }
    catch (const std::invalid_argument&)
    {
        // A block size and channel count whose buffers exceed 32-bit indexing.
        delete instance;
        return vectorLibInvalidArgument;
    }
    *out = instance;
    return vectorLibOk;
}

int createResampleInstance(CResampleBase** out, int length, int maxBlock, int channels, int type)
{
    if (out == nullptr || length < 1 || length > 120)
        return vectorLibInvalidArgument;
    return createResampleObject(out, type, length, maxBlock, channels);
}

int destroyResampleInstance(CResampleBase** instance)
{
    if (instance != nullptr)
    {
        delete *instance;
        *instance = nullptr;
    }
    return vectorLibOk;
}

int setResampleGain(CResampleBase* instance, float gain)
{
    // Written as !(gain > 0.f) because NaN fails that comparison, so it is refused along with zero
    // and negative gains.
    if (instance == nullptr || !(gain > 0.f) || !std::isfinite(gain))
        return vectorLibInvalidArgument;
    instance->setOutputGain(gain);
    return vectorLibOk;
}
