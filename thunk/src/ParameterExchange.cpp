/*
 * Carries filter parameters between the host's descriptor and the text form exchanged with the
 * child. Reading walks the host's keys, turns each value into text by type and collects them in a
 * tree that becomes the result. Writing goes the other way: the whole text is parsed into a list
 * first, and only then is a host descriptor opened, filled and closed. The finished descriptor
 * replaces the old one in the parameter record at the very end, so a failure on the way leaves the
 * record as it was.
 */
#include "thunk/ParameterExchange.h"

#include "rpc/ChannelLog.h"
#include "rpc/CodeText.h"
#include "rpc/ParameterText.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace Vemra::Thunk {

using namespace RPC;

namespace {

// Takes over the handle: its bytes are copied out and the handle is then disposed of, so the
// caller must not use it again. A null handle gives empty text.
std::string handleText(PIHandle handle, const HandleProcs* handles)
{
    if (!handle || !handles)
        return {};
    const int32_t size = handles->getSizeProc(handle);
    std::string text;
    if (size > 0) {
        const auto* bytes = static_cast<const char*>(handles->lockProc(handle, 0));
        if (bytes)
            text.assign(bytes, static_cast<size_t>(size));
        handles->unlockProc(handle);
    }
    // Drops one trailing terminator if the host stored it with the text: the four bytes of "abc"
    // plus zero become "abc".
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    handles->disposeProc(handle);
    return text;
}

// One parameter of the child's text, converted before anything is written to the host.
struct Parameter {
    uint32_t key = 0;
    uint32_t type = 0;
    std::string text;
    double real = 0;
    // Holds the value for three types: 0 or 1 for a boolean, the number itself for a long, and the
    // chosen value for an enumeration.
    int32_t integer = 0;
    uint32_t enumType = 0;
};

// A missing or unconvertible field throws a property tree error, which write_params_from_string
// catches. An unknown type is only logged and left out, and the other parameters are kept.
std::vector<Parameter> parametersOf(const ParameterTree& tree)
{
    std::vector<Parameter> list;
    for (const auto& [name, entry] : tree) {
        Parameter p;
        p.key = code_from_string(entry.get<std::string>("n"));
        p.type = code_from_string(entry.get<std::string>("t"));
        switch (p.type) {
        case ParameterTypeText: p.text = entry.get<std::string>("v"); break;
        case ParameterTypeBool: p.integer = entry.get<bool>("v") ? 1 : 0; break;
        case ParameterTypeDouble: p.real = entry.get<double>("v"); break;
        case ParameterTypeLong: p.integer = entry.get<int32_t>("v"); break;
        case ParameterTypeEnum:
            // Read as 64 bits and then narrowed, so signed and unsigned spellings of the same code
            // both work: -1 and 4294967295 give the same 32 bits.
            p.enumType = static_cast<uint32_t>(entry.get<int64_t>("e"));
            p.integer = entry.get<int32_t>("v");
            break;
        default: rpc_log("write_params_from_string() : unexpected type %08X\n", p.type); continue;
        }
        list.push_back(std::move(p));
    }
    return list;
}

void put(const WriteDescriptorProcs& w, PIWriteDescriptor token, const Parameter& p, const HandleProcs* handles)
{
    switch (p.type) {
    case ParameterTypeText:
        // A Pascal string keeps its length in one byte, so longer text goes through a handle: 254
        // bytes still fit the string, 255 use the handle. Without handle procedures, text of 300
        // bytes is cut to its first 254.
        if (p.text.size() > 254 && handles) {
            // The handle's bytes are the text: a terminator would become part of the host's text.
            PIHandle handle = handles->newProc(static_cast<int32_t>(p.text.size()));
            if (!handle)
                return;
            auto* bytes = static_cast<char*>(handles->lockProc(handle, 0));
            if (bytes)
                std::memcpy(bytes, p.text.data(), p.text.size());
            handles->unlockProc(handle);
            w.putTextProc(token, p.key, handle);
            handles->disposeProc(handle);
        } else {
            uint8_t pascal[256] = {};
            const size_t length = std::min<size_t>(p.text.size(), 254);
            pascal[0] = static_cast<uint8_t>(length);
            std::memcpy(pascal + 1, p.text.data(), length);
            w.putStringProc(token, p.key, pascal);
        }
        break;
    case ParameterTypeBool: w.putBooleanProc(token, p.key, static_cast<PIBoolean>(p.integer)); break;
    case ParameterTypeDouble: w.putFloatProc(token, p.key, &p.real); break;
    case ParameterTypeLong: w.putIntegerProc(token, p.key, p.integer); break;
    default: w.putEnumeratedProc(token, p.key, p.enumType, p.integer); break;
    }
}

} // namespace

std::string read_params_as_string(const PIDescriptorParameters* parameters, const HandleProcs* handles)
{
    rpc_log("read_params_as_string() :\n");
    if (!parameters || !parameters->descriptor) {
        rpc_log("read_params_as_string() : descriptor is NULL\n");
        return {};
    }
    const ReadDescriptorProcs* r = parameters->readDescriptorProcs;
    if (!r || !r->openReadDescriptorProc) {
        rpc_log("read_params_as_string() : openReadDescriporProc is NULL\n");
        return {};
    }
    if (!r->getKeyProc) {
        rpc_log("read_params_as_string() : getKeyProc is NULL\n");
        return {};
    }
    PIReadDescriptor token = r->openReadDescriptorProc(parameters->descriptor, nullptr);
    if (!token) {
        rpc_log("read_params_as_string() : openReadDescriporProc FAILED\n");
        return {};
    }
    ParameterTree tree;
    DescriptorKeyID key = 0;
    DescriptorTypeID type = 0;
    int32_t flags = 0;
    // The loop ends when the host reports no further key. An unexpected type is logged and
    // skipped, and reading goes on with the next key.
    while (r->getKeyProc(token, &key, &type, &flags)) {
        std::string value;
        switch (type) {
        case ParameterTypeText: {
            // Stays null if the host supplies no text, and the parameter is then recorded with an
            // empty value.
            PIHandle handle = nullptr;
            r->getTextProc(token, &handle);
            value = handleText(handle, handles);
            break;
        }
        case ParameterTypeBool: {
            PIBoolean flag = 0;
            r->getBooleanProc(token, &flag);
            value = flag ? "true" : "false";
            break;
        }
        case ParameterTypeDouble: {
            double real = 0;
            r->getFloatProc(token, &real);
            value = parameter_double_text(real);
            break;
        }
        case ParameterTypeEnum: {
            DescriptorEnumID enumerated = 0;
            r->getEnumeratedProc(token, &enumerated);
            value = std::to_string(static_cast<int32_t>(enumerated));
            break;
        }
        case ParameterTypeLong: {
            int32_t integer = 0;
            r->getIntegerProc(token, &integer);
            value = std::to_string(integer);
            break;
        }
        default: rpc_log("read_params_as_string() : unexpected type %08X\n", type); continue;
        }
        append_host_parameter(tree, key, type, flags, value);
    }
    if (r->closeReadDescriptorProc)
        r->closeReadDescriptorProc(token);
    std::string text = parameter_text(tree);
    rpc_log("read_params_as_string() : params\n%s\n--- end of params ---\n", text.c_str());
    return text;
}

bool write_params_from_string(PIDescriptorParameters* parameters, const HandleProcs* handles, std::string_view text)
{
    // The view need not be terminated, so its length is passed along to the format.
    rpc_log("write_params_from_string() : params\n%.*s\n--- end of params ---\n", static_cast<int>(text.size()),
            text.data());
    if (!parameters) {
        rpc_log("descriptorParameters is NULL\n");
        return false;
    }
    const WriteDescriptorProcs* w = parameters->writeDescriptorProcs;
    if (!w || !w->openWriteDescriptorProc || !w->closeWriteDescriptorProc) {
        rpc_log("writeDescriptorProcs is NULL\n");
        return false;
    }
    std::vector<Parameter> list;
    try {
        // All parsing and conversion happens before the host's writer is opened, so malformed text
        // never leaves a half-written descriptor behind.
        list = parametersOf(parse_parameter_text(text));
    } catch (const ParameterTextError& e) {
        rpc_log("read_info: ptree_error exception caught, %s\n", e.what());
        return false;
    } catch (const boost::property_tree::ptree_error& e) {
        rpc_log("bpt parsing: ptree_error exception caught, %s\n", e.what());
        return false;
    }
    PIWriteDescriptor token = w->openWriteDescriptorProc();
    if (!token) {
        rpc_log("openWriteDescriptor FAILED\n");
        return false;
    }
    for (const Parameter& p : list)
        put(*w, token, p, handles);
    PIDescriptorHandle written = nullptr;
    // Until the host has closed the new descriptor successfully, the old one stays in place and
    // remains valid.
    if (w->closeWriteDescriptorProc(token, &written) != 0 || !written)
        return false;
    // The old descriptor is disposed of only now that its replacement exists; the record then
    // points to the new one.
    if (parameters->descriptor && handles)
        handles->disposeProc(parameters->descriptor);
    parameters->descriptor = written;
    parameters->recordInfo = 0;
    return true;
}

} // namespace Vemra::Thunk
