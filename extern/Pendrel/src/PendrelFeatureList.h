#pragma once

#include <cstddef>
#include <vector>

namespace orvale
{

/** Makes room for count more values at the end of a feature list, so that the frames a
    block completes are appended without the list moving under them.

    A list of minutes of audio grows to tens of megabytes. Left to std::vector it would be
    copied into fresh memory at every doubling, and the first touch of every page of every
    copy costs the operating system a page fault; on a virtual machine that cost outweighs
    computing the features. The list therefore grows in large steps, and on Linux its new
    storage is offered to the kernel for transparent huge pages, which turns thousands of
    faults into a few. The values and their order are never affected.
*/
void reserveFeatureValues(std::vector<float>& features, std::size_t count);

} // namespace orvale
