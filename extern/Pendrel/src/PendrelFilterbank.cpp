#include "PendrelFilterbank.h"

#include "PendrelFilterbankRule.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace orvale
{
namespace
{
// The members of a band object as (bin, weight) pairs in bin order. The document's own key
// order is textual ("10" before "9"), so the pairs are sorted by their number.
std::vector<std::pair<int, float>> readBinWeights(const nlohmann::json& band)
{
    std::vector<std::pair<int, float>> pairs;
    for (auto it = band.begin(); it != band.end(); ++it)
        pairs.emplace_back(std::stoi(it.key()), it.value().get<float>());
    std::sort(pairs.begin(), pairs.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return pairs;
}

PendrelFilterBand makeBand(const nlohmann::json& bandObject, int r, int b)
{
    const auto pairs = readBinWeights(bandObject);
    const auto where = " (resolution " + std::to_string(r) + ", band " + std::to_string(b) + ")";
    if (pairs.empty())
        throw std::runtime_error("filterbank band has no bins" + where);

    PendrelFilterBand band;
    band.firstBin = pairs.front().first;
    band.weights.resize(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i)
    {
        // A gap would silently shift every later weight onto the wrong bin.
        if (pairs[i].first != pairs.front().first + static_cast<int>(i) || pairs[i].first < 0)
            throw std::runtime_error("filterbank band bins are not consecutive" + where);
        band.weights[i] = pairs[i].second;
    }
    return band;
}

} // namespace

const std::string& pendrelFilterbankJson()
{
    static const std::string text = makePendrelFilterbankJson();
    return text;
}

PendrelFilterbanks readPendrelFilterbanks(const std::string& jsonText,
                                          const std::array<int, 3>& numBands)
{
    // Non-const on purpose: a level that is not an object then raises the library's type
    // error instead of reaching undefined behaviour, and a missing level reads as empty.
    auto document = nlohmann::json::parse(jsonText);
    PendrelFilterbanks banks;
    for (int r = 0; r < 3; ++r)
    {
        auto& resolution = document[std::to_string(r)];
        auto& list = banks[static_cast<std::size_t>(r)];
        list.reserve(static_cast<std::size_t>(std::max(numBands[static_cast<std::size_t>(r)], 0)));
        for (int b = 0; b < numBands[static_cast<std::size_t>(r)]; ++b)
        {
            const auto key = std::to_string(b);
            if (resolution.is_null() || (resolution.is_object() && !resolution.contains(key)))
                throw std::runtime_error("filterbank table lacks band " + key + " of resolution " +
                                         std::to_string(r));
            list.push_back(makeBand(resolution[key], r, b));
        }
    }
    return banks;
}

} // namespace orvale
