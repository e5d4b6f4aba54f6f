/*
 * Turns a JSON description of a Keras network into plain weight arrays, accepting only the one
 * fixed layout given by PendrelNetworkShape. The architecture is checked first, because that
 * yields the layer names, in chain order, under which the parameter arrays are then looked up.
 * Small accessors fetch and type-check each JSON value, and a mismatch ends the reading with a
 * std::runtime_error that says where it was found, so no partly filled model is returned. A second
 * entry point reads a stored input and output pair through the same helpers, without looking at
 * the architecture.
 */
#include "PendrelModel.h"

#include "PendrelBase64.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>
#include <set>
#include <stdexcept>

namespace orvale
{
namespace
{
using Json = nlohmann::json;
using Shape = PendrelNetworkShape;

// Callers rely on this never returning: the code after a refused check dereferences iterators or
// indexes arrays that the check has just found unusable.
[[noreturn]] void refuse(const std::string& what)
{
    throw std::runtime_error("network model: " + what);
}

// Returns a reference into the caller's document, not a copy, so the document must outlive every
// value reached through it. Lookup goes through find because operator[] on a const Json object has
// undefined behaviour for an absent key.
const Json& member(const Json& object, const std::string& key, const std::string& where)
{
    if (!object.is_object())
        refuse(where + " is not an object");
    const auto it = object.find(key);
    if (it == object.end())
        refuse("missing \"" + key + "\" in " + where);
    return *it;
}

// The array counterpart of member: type and length are tested before indexing, since operator[] on
// a const Json array does no bounds check of its own. The result likewise points into the
// document.
const Json& element(const Json& array, std::size_t i, const std::string& where)
{
    if (!array.is_array() || array.size() <= i)
        refuse(where + " has no entry " + std::to_string(i));
    return array[i];
}

std::string text(const Json& object, const std::string& key, const std::string& where)
{
    const Json& value = member(object, key, where);
    if (!value.is_string())
        refuse("\"" + key + "\" of " + where + " is not a string");
    return value.get<std::string>();
}

void expectText(const Json& object, const std::string& key, const std::string& expected,
                const std::string& where)
{
    const auto actual = text(object, key, where);
    if (actual != expected)
        refuse("\"" + key + "\" of " + where + " is \"" + actual + "\", expected \"" + expected +
               "\"");
}

void expectFlag(const Json& object, const std::string& key, bool expected, const std::string& where)
{
    const Json& value = member(object, key, where);
    if (!value.is_boolean() || value.get<bool>() != expected)
        refuse("\"" + key + "\" of " + where + " must be " + (expected ? "true" : "false"));
}

// Only a JSON integer counts: 25.0 is stored as a floating-point number and is refused even when
// 25 is expected.
void expectCount(const Json& object, const std::string& key, int expected, const std::string& where)
{
    const Json& value = member(object, key, where);
    if (!value.is_number_integer() || value.get<long long>() != expected)
        refuse("\"" + key + "\" of " + where + " must be " + std::to_string(expected));
}

/** A shape such as [null, null, 320]; -1 stands for null (any length). */
void expectShape(const Json& shape, std::initializer_list<int> expected, const std::string& where)
{
    // Equal lengths are established before the loop, which keeps shape[i++] in range. For the
    // expected list {-1, -1, 320}, [null, null, 320] matches, while [1, null, 320] fails at its
    // first entry because -1 accepts null alone.
    bool matches = shape.is_array() && shape.size() == expected.size();
    std::size_t i = 0;
    for (const int dim : expected)
    {
        if (!matches)
            break;
        const Json& actual = shape[i++];
        matches = (dim < 0) ? actual.is_null()
                            : (actual.is_number_integer() && actual.get<long long>() == dim);
    }
    if (!matches)
        refuse(where + " has the shape " + shape.dump() + ", expected another");
}

/** Name of the single layer feeding a layer (Keras: [[[name, 0, 0, {...}]]]). */
std::string inboundName(const Json& layer, const std::string& where)
{
    const Json& nodes = member(layer, "inbound_nodes", where);
    // The tests run from the outside in, so each index is used only after its container is known
    // to be a non-empty array. Two nodes would mean a layer applied twice, and two entries in a
    // node a layer with several inputs; neither fits a simple chain.
    if (!nodes.is_array() || nodes.size() != 1 || !nodes[0].is_array() || nodes[0].size() != 1)
        refuse(where + " must have exactly one inbound layer");
    const Json& source = element(nodes[0][0], 0, where + " inbound node");
    if (!source.is_string())
        refuse(where + " has an inbound node without a layer name");
    return source.get<std::string>();
}

// Batch size and sequence length must both be left open as null; only the number of values per
// frame is fixed.
void checkInputLayer(const Json& layer, const std::string& where)
{
    expectText(layer, "class_name", "InputLayer", where);
    const Json& config = member(layer, "config", where);
    expectShape(member(config, "batch_input_shape", where), {-1, -1, Shape::inputsPerFrame},
                "batch_input_shape of " + where);
    expectText(config, "dtype", "float32", where);
}

// Most of these settings change what the layer computes without changing the size of its weight
// arrays. Another activation, for example, would still pass every count check in readLstm, so it
// has to be refused here.
void checkLstm(const Json& lstm, const std::string& where)
{
    expectText(lstm, "class_name", "LSTM", where);
    const Json& config = member(lstm, "config", where);
    expectCount(config, "units", Shape::lstmUnits, where);
    expectText(config, "activation", "tanh", where);
    expectText(config, "recurrent_activation", "sigmoid", where);
    expectFlag(config, "use_bias", true, where);
    expectFlag(config, "return_sequences", true, where);
    expectFlag(config, "return_state", false, where);
    expectFlag(config, "go_backwards", false, where);
    expectFlag(config, "stateful", false, where);
    expectFlag(config, "time_major", false, where);
}

void checkBidirectional(const Json& layer, const std::string& where)
{
    expectText(layer, "class_name", "Bidirectional", where);
    const Json& config = member(layer, "config", where);
    // Concatenation is what makes the next layer's input 2 * lstmUnits wide, the width
    // readParameters uses for the kernels after the first recurrent layer.
    expectText(config, "merge_mode", "concat", where);
    checkLstm(member(config, "layer", where), "LSTM of " + where);
}

// The dense layer sits inside a wrapper that applies it to each frame, so its settings are two
// levels down: the wrapper's config, then the config of the layer held there.
void checkTimeDistributedDense(const Json& layer, const std::string& where)
{
    expectText(layer, "class_name", "TimeDistributed", where);
    const Json& dense = member(member(layer, "config", where), "layer", where);
    const std::string denseWhere = "dense layer of " + where;
    expectText(dense, "class_name", "Dense", denseWhere);
    const Json& config = member(dense, "config", denseWhere);
    expectCount(config, "units", Shape::outputsPerFrame, denseWhere);
    expectText(config, "activation", "softmax", denseWhere);
    expectFlag(config, "use_bias", true, denseWhere);
}

/** The model's single input or output layer ([[name, 0, 0]]). */
std::string endpointName(const Json& config, const std::string& key)
{
    const Json& list = member(config, key, "the architecture");
    if (!list.is_array() || list.size() != 1)
        refuse("the architecture must have exactly one entry in \"" + key + "\"");
    const Json& name = element(list[0], 0, key);
    if (!name.is_string())
        refuse("\"" + key + "\" does not name a layer");
    return name.get<std::string>();
}

/** Checks the architecture; returns the layer names, input layer first. */
std::vector<std::string> checkArchitecture(const Json& document)
{
    const Json& architecture = member(document, "architecture", "the description");
    expectText(architecture, "class_name", "Functional", "the architecture");
    const Json& config = member(architecture, "config", "the architecture");
    const Json& layers = member(config, "layers", "the architecture");
    // One input layer and one dense output layer surround the recurrent ones; the index tests in
    // the loop below depend on this order.
    constexpr std::size_t numLayers = 2 + Shape::numRecurrentLayers;
    if (!layers.is_array() || layers.size() != numLayers)
        refuse("the architecture must have " + std::to_string(numLayers) + " layers");

    std::vector<std::string> names;
    for (std::size_t i = 0; i < numLayers; ++i)
    {
        const std::string where = "layer " + std::to_string(i);
        const Json& layer = layers[i];
        // The name is read before the layer's own checks so that their messages can quote it.
        names.push_back(text(layer, "name", where));
        const std::string named = where + " (\"" + names.back() + "\")";
        if (i == 0)
            checkInputLayer(layer, named);
        else if (i < numLayers - 1)
            checkBidirectional(layer, named);
        else
            checkTimeDistributedDense(layer, named);

        // The layers must form one chain in list order, or the list order says nothing.
        if (i > 0 && inboundName(layer, named) != names[i - 1])
            refuse(named + " is not fed by the layer before it");
    }
    // Parameters are looked up by layer name, so two layers sharing a name would silently receive
    // the same weights.
    if (std::set<std::string>(names.begin(), names.end()).size() != names.size())
        refuse("the architecture repeats a layer name");
    if (endpointName(config, "input_layers") != names.front())
        refuse("the input layer is not \"" + names.front() + "\"");
    if (endpointName(config, "output_layers") != names.back())
        refuse("the output layer is not \"" + names.back() + "\"");
    return names;
}

// These shapes have two entries, frames and values per frame, without the batch entry that
// batch_input_shape has.
void checkShapeList(const Json& document, const std::string& key, int perFrame)
{
    const Json& shapes = member(document, key, "the description");
    if (!shapes.is_array() || shapes.size() != 1)
        refuse("\"" + key + "\" must hold exactly one shape");
    expectShape(shapes[0], {-1, perFrame}, "\"" + key + "\"");
}

/** The floats of a Base64 string list, checked for count and finiteness. */
std::vector<float> readFloats(const Json& strings, std::size_t expectedCount,
                              const std::string& where)
{
    if (!strings.is_array())
        refuse(where + " is not a list of strings");
    std::string encoded;
    for (const Json& part : strings)
    {
        if (!part.is_string())
            refuse(where + " is not a list of strings");
        // The pieces are joined before decoding, so a split may fall anywhere, even inside the
        // characters that encode one float.
        encoded += part.get<std::string>();
    }
    std::vector<float> values;
    try
    {
        values = decodeBase64Floats(encoded);
    }
    catch (const std::runtime_error& error)
    {
        // The decoder's message is rethrown with the name of the array, which the decoder does not
        // know.
        refuse(where + ": " + error.what());
    }
    if (values.size() != expectedCount)
        refuse(where + " holds " + std::to_string(values.size()) + " floats, expected " +
               std::to_string(expectedCount));
    for (const float v : values)
        if (!std::isfinite(v))
            refuse(where + " holds a value that is not finite");
    return values;
}

/** The parameter object of one layer, which must have exactly the expected keys. */
const Json& layerParameters(const Json& all, const std::string& layerName,
                            std::initializer_list<const char*> keys)
{
    const std::string where = "the parameters of \"" + layerName + "\"";
    const Json& params = member(all, layerName, "\"trainable_params\"");
    if (!params.is_object() || params.size() != keys.size())
        refuse(where + " must hold exactly " + std::to_string(keys.size()) + " arrays");
    // The size matched above and an object's keys are unique, so finding each of the distinct
    // expected keys proves there are no others. It also makes the later params[...] lookups valid.
    for (const char* key : keys)
        member(params, key, where);
    return params;
}

// Reads one direction of a bidirectional layer; the direction is the prefix of the keys, as in
// forward_bias. Each array has rows of gateWidth floats: numInputs rows for the kernel, lstmUnits
// for the recurrent kernel and one for the bias. The keys must already have been checked by
// layerParameters.
PendrelLstmParameters readLstm(const Json& params, const std::string& direction, int numInputs,
                               const std::string& layerName)
{
    const std::string where = "\"" + layerName + "\" ";
    const auto count = [](int rows) { return static_cast<std::size_t>(rows) * Shape::gateWidth; };
    PendrelLstmParameters lstm;
    lstm.numInputs = numInputs;
    lstm.kernel = readFloats(params[direction + "_weights"], count(numInputs),
                             where + direction + "_weights");
    lstm.recurrentKernel =
        readFloats(params[direction + "_recurrent_weights"], count(Shape::lstmUnits),
                   where + direction + "_recurrent_weights");
    lstm.bias = readFloats(params[direction + "_bias"], count(1), where + direction + "_bias");
    return lstm;
}

PendrelModel readParameters(const Json& document, const std::vector<std::string>& names)
{
    const Json& all = member(document, "trainable_params", "the description");
    // The input layer has no weights, hence one entry fewer than there are names. Together with
    // the lookup of each distinct name below, the count rules out parameters for unknown layers.
    if (!all.is_object() || all.size() != names.size() - 1)
        refuse("\"trainable_params\" must hold the parameters of the " +
               std::to_string(names.size() - 1) + " layers with weights, and no others");

    PendrelModel model;
    int numInputs = Shape::inputsPerFrame;
    for (int i = 0; i < Shape::numRecurrentLayers; ++i)
    {
        // The offset of 1 skips the input layer at the front of the list.
        const std::string& name = names[static_cast<std::size_t>(i) + 1];
        const Json& params =
            layerParameters(all, name,
                            {"forward_weights", "forward_recurrent_weights", "forward_bias",
                             "backward_weights", "backward_recurrent_weights", "backward_bias"});
        PendrelBidirectionalParameters layer;
        layer.forward = readLstm(params, "forward", numInputs, name);
        layer.backward = readLstm(params, "backward", numInputs, name);
        model.recurrentLayers.push_back(std::move(layer));
        // From the second recurrent layer on, and for the dense layer after the loop, the input is
        // the forward and backward outputs side by side.
        numInputs = 2 * Shape::lstmUnits;
    }

    const std::string& denseName = names.back();
    const Json& params =
        layerParameters(all, denseName, {"weights", "bias", "td_input_len", "td_output_len"});
    const std::string where = "\"" + denseName + "\" ";
    model.denseKernel =
        readFloats(params["weights"], static_cast<std::size_t>(numInputs) * Shape::outputsPerFrame,
                   where + "weights");
    model.denseBias = readFloats(params["bias"], Shape::outputsPerFrame, where + "bias");
    // The time-distributed bookkeeping values mean nothing to this fixed network; they need
    // only be present and well-formed.
    readFloats(params["td_input_len"], 1, where + "td_input_len");
    readFloats(params["td_output_len"], 1, where + "td_output_len");
    return model;
}

// Reads the first tensor of a list and reports its frame count through numFrames. With 3 values
// per frame, the shape [100, 3] sets numFrames to 100 and requires exactly 300 floats.
std::vector<float> readTensor(const Json& list, int valuesPerFrame, std::uint64_t& numFrames,
                              const std::string& where)
{
    const Json& tensor = element(list, 0, where);
    const Json& shape = member(tensor, "shape", where);
    const Json& frames = element(shape, 0, where + " shape");
    if (!frames.is_number_integer() || frames.get<long long>() < 1)
        refuse(where + " has no frame count");
    // The frame count is compared with itself here, so what this adds is that the shape has
    // exactly two entries and the second is valuesPerFrame. A count too large for int is refused
    // as well, since the narrowed number no longer equals it.
    expectShape(shape, {static_cast<int>(frames.get<long long>()), valuesPerFrame},
                where + " shape");
    numFrames = frames.get<std::uint64_t>();
    return readFloats(member(tensor, "values", where), numFrames * valuesPerFrame,
                      where + " values");
}

} // namespace

PendrelModel readPendrelModel(const std::string& jsonText)
{
    // Text that is not valid JSON throws nlohmann's own parse_error from here, which does not
    // derive from the std::runtime_error used for the other refusals.
    const Json document = Json::parse(jsonText);
    const auto names = checkArchitecture(document);
    checkShapeList(document, "input_shapes", Shape::inputsPerFrame);
    checkShapeList(document, "output_shapes", Shape::outputsPerFrame);
    return readParameters(document, names);
}

// Uses only the first entry of "tests" and the first tensor on each side; further ones are
// ignored.
PendrelModelTestCase readPendrelModelTestCase(const std::string& jsonText)
{
    const Json document = Json::parse(jsonText);
    const Json& test = element(member(document, "tests", "the description"), 0, "\"tests\"");
    PendrelModelTestCase result;
    std::uint64_t outputFrames = 0;
    result.inputs = readTensor(member(test, "inputs", "the test case"), Shape::inputsPerFrame,
                               result.numFrames, "the test input");
    result.outputs = readTensor(member(test, "outputs", "the test case"), Shape::outputsPerFrame,
                                outputFrames, "the test output");
    // The network gives one output row per input frame, so differing counts would leave rows with
    // nothing to be compared with.
    if (outputFrames != result.numFrames)
        refuse("the test case's input and output differ in frame count");
    return result;
}

} // namespace orvale
