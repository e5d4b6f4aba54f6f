/*
 * Tests the way from a JSON model description to a usable network, starting with the base64
 * decoder that unpacks its weights. Most refusals start from the built-in description, which is
 * known to load, and change one thing in it. The changed document is written out as text and
 * loaded again, and the error message shows which check refused it.
 */
#include "PendrelModel.h"
#include "PendrelBase64.h"
#include "PendrelModelJson.h"
#include "PendrelNetwork.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>
#include <string>

using namespace orvale;
using Json = nlohmann::json;

namespace
{
const Json& builtInDescription()
{
    // Parsed once and kept. Callers that want to edit it must take a copy, as refusalOf does.
    static const Json document = Json::parse(pendrelModelJson);
    return document;
}

/** The loader's message for the built-in description changed by edit, or "" if it loads. */
std::string refusalOf(const std::function<void(Json&)>& edit)
{
    Json document = builtInDescription();
    edit(document);
    try
    {
        // Only std::runtime_error is turned into a message. Any other exception escapes and fails
        // the test.
        PendrelNetwork network(document.dump());
    }
    catch (const std::runtime_error& error)
    {
        return error.what();
    }
    return "";
}

// Returns a reference into the document, so an assignment through it changes the caller's copy.
// Layer 0 is the input, so the index starts at 1 for the bidirectional layers, whose LSTM is
// nested one level down.
Json& lstmConfig(Json& document, int layer)
{
    return document["architecture"]["config"]["layers"][layer]["config"]["layer"]["config"];
}

} // namespace

TEST(PendrelBase64, decodesPaddedAndUnpaddedText)
{
    using Bytes = std::vector<std::uint8_t>;
    EXPECT_EQ(decodeBase64(""), Bytes{});
    EXPECT_EQ(decodeBase64("TWFu"), (Bytes{'M', 'a', 'n'}));
    EXPECT_EQ(decodeBase64("TWE="), (Bytes{'M', 'a'}));
    EXPECT_EQ(decodeBase64("TQ=="), (Bytes{'M'}));
    EXPECT_EQ(decodeBase64("+/+/"), (Bytes{0xfb, 0xff, 0xbf}));
}

TEST(PendrelBase64, decodesLittleEndianFloats)
{
    // 1.0f = 00 00 80 3f, -2.5f = 00 00 20 c0 in memory order.
    const auto values = decodeBase64Floats("AACAPwAAIMA=");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(values[1], -2.5f);
}

TEST(PendrelBase64, refusesBrokenText)
{
    // The faults are a wrong length, padding in the middle, too much padding, foreign characters
    // and text after the padding. "TR==" differs from the accepted "TQ==" only in bits that
    // padding discards, so ignoring them would let two texts stand for the same byte.
    for (const char* broken : {"TWF", "TW=u", "T===", "TW!u", "TWF\n", "TR==", "TWE=TWFu"})
        EXPECT_THROW(decodeBase64(broken), std::runtime_error) << broken;
    EXPECT_THROW(decodeBase64Floats("TWFu"), std::runtime_error); // 3 bytes: no whole float
}

TEST(PendrelModel, builtInDescriptionLoads)
{
    EXPECT_EQ(refusalOf([](Json&) {}), "");
    const auto model = readPendrelModel(pendrelModelJson);
    ASSERT_EQ(model.recurrentLayers.size(), 3u);
    // An LSTM kernel has four blocks of weights per input, here 4 x 25 = 100 columns. Later layers
    // see both directions of the one before, 2 x 25 = 50 inputs, and the dense kernel is 50 x 3 =
    // 150.
    EXPECT_EQ(model.recurrentLayers[0].forward.kernel.size(), 320u * 100u);
    EXPECT_EQ(model.recurrentLayers[2].backward.kernel.size(), 50u * 100u);
    EXPECT_EQ(model.denseKernel.size(), 150u);
}

TEST(PendrelModel, refusesDescriptionsThatDoNotDescribeTheNetwork)
{
    struct Case
    {
        const char* what;
        std::function<void(Json&)> edit;
        const char* message; ///< part of the expected refusal
    };
    // Each edit leaves the rest valid, so the message must name the part that was changed.
    // Dropping string 26 of the kernel, for instance, leaves 4992 of 5000 floats.
    const Case cases[] = {
        {"input of 321 features",
         [](Json& d)
         { d["architecture"]["config"]["layers"][0]["config"]["batch_input_shape"][2] = 321; },
         "batch_input_shape"},
        {"output shape of 4", [](Json& d) { d["output_shapes"][0][1] = 4; }, "output_shapes"},
        {"GRU in place of an LSTM",
         [](Json& d)
         { d["architecture"]["config"]["layers"][2]["config"]["layer"]["class_name"] = "GRU"; },
         "\"GRU\", expected \"LSTM\""},
        {"Dense in place of a Bidirectional layer",
         [](Json& d) { d["architecture"]["config"]["layers"][1]["class_name"] = "Dense"; },
         "expected \"Bidirectional\""},
        {"a missing layer", [](Json& d) { d["architecture"]["config"]["layers"].erase(3); },
         "must have 5 layers"},
        {"26 units", [](Json& d) { lstmConfig(d, 1)["units"] = 26; }, "\"units\""},
        {"relu activation", [](Json& d) { lstmConfig(d, 3)["activation"] = "relu"; },
         "\"activation\""},
        {"backwards LSTM", [](Json& d) { lstmConfig(d, 2)["go_backwards"] = true; },
         "\"go_backwards\""},
        {"sum merge",
         [](Json& d) { d["architecture"]["config"]["layers"][1]["config"]["merge_mode"] = "sum"; },
         "\"merge_mode\""},
        {"layers out of chain",
         [](Json& d)
         { d["architecture"]["config"]["layers"][3]["inbound_nodes"][0][0][0] = "input_1"; },
         "not fed by the layer before it"},
        {"a kernel cut short",
         [](Json& d)
         {
             // The last string holds the final 11 floats; the others 768 floats each.
             d["trainable_params"]["bidirectional_1"]["forward_weights"].erase(26);
         },
         "holds 4992 floats, expected 5000"},
        {"broken base64",
         [](Json& d)
         {
             auto& parts = d["trainable_params"]["bidirectional"]["backward_bias"];
             auto text = parts[0].get<std::string>();
             // Replaces one character and keeps the length, so only the check of the characters
             // can refuse it.
             text[5] = '*';
             parts[0] = text;
         },
         "invalid base64"},
        {"a weight that is not a number",
         [](Json& d) { d["trainable_params"]["time_distributed"]["bias"] = {"AADAfwAAAAAAAAAA"}; },
         "not finite"},
        {"a missing parameter array",
         [](Json& d)
         { d["trainable_params"]["bidirectional_2"].erase("backward_recurrent_weights"); },
         "must hold exactly 6 arrays"},
        {"parameters of an unknown layer",
         [](Json& d) { d["trainable_params"]["extra"] = Json::object(); }, "and no others"},
        {"no architecture", [](Json& d) { d.erase("architecture"); }, "missing \"architecture\""},
    };
    for (const auto& c : cases)
    {
        const auto message = refusalOf(c.edit);
        // A description that loads gives an empty message, which contains none of the expected
        // parts and so fails here too.
        EXPECT_NE(message.find(c.message), std::string::npos)
            << c.what << ": \"" << message << "\"";
    }
}

TEST(PendrelModel, refusesTextThatIsNotJson)
{
    // Accepts any exception type, since the JSON library's parse errors do not derive from
    // std::runtime_error.
    EXPECT_ANY_THROW(PendrelNetwork("{\"architecture\": "));
    EXPECT_ANY_THROW(PendrelNetwork(""));
}
