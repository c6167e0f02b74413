// The descriptor procs of the filter record, over the program's own parameter trees.

#include "rpc/GlueParameters.h"

#include "GlueSupport.h"
#include "rpc/CodeText.h"
#include "rpc/ProtocolError.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace Vemra::Glue {

using namespace RPC;
using detail::hostValue;
using detail::loadReply;
using detail::objectFrom;
using detail::request;

namespace {

// The parameters as read from the host. They are kept after a close and reused by the next open,
// until clean_parameters() drops them. The iterator below points into this tree and is only valid
// along with it.
std::unique_ptr<ParameterTree> r_parameters;
// Absent before the first GetKey after an open; end() once the keys are exhausted.
std::optional<ParameterTree::const_iterator> r_parameters_iterator;
// The parameters the plug-in writes. Each glueOpenWriteDescriptor starts a new tree, and it
// outlives the close so that written_parameters() can still hand it out.
std::unique_ptr<ParameterTree> w_parameters;

// There is one read tree and one read position, so a single fixed token serves for every open; the
// procs compare against it instead of looking anything up.
PIReadDescriptor readToken()
{
    return objectFrom<PIReadDescriptor>(SPD_Token);
}

PIWriteDescriptor writeToken()
{
    return objectFrom<PIWriteDescriptor>(SPD_Token);
}

// The current entry's value child; asserts the token and the read position.
const ParameterTree& currentEntry(PIReadDescriptor d)
{
    GLUE_ASSERT(d == PIReadDescriptor( SPD_Token ));
    GLUE_ASSERT(r_parameters);
    // Two cases fail here: a value read before the first glueGetKey, when there is no iterator,
    // and one read after glueGetKey has returned 0, when the iterator stands at the end.
    const bool r_parameters_iterator_valid = r_parameters_iterator && *r_parameters_iterator != r_parameters->end();
    if (!r_parameters_iterator_valid)
        detail::assertionFailed("r_parameters_iterator", __LINE__, __func__);
    return (*r_parameters_iterator)->second;
}

// Reads the current entry's "v" child converted to T. It does not move the position, so the same
// value can be read again until the next glueGetKey.
template <class T>
T currentValue(PIReadDescriptor d)
{
    return currentEntry(d).get<T>("v");
}

// ---- Not provided ----

template <size_t N>
struct ProcName {
    // Copies the literal into an array, because a string literal cannot be a template argument
    // itself while an object with a public array can. N includes the terminating zero, so text is
    // usable as a C string.
    constexpr ProcName(const char (&name)[N]) { std::copy_n(name, N, text); }
    char text[N];
};

// Declared without a body: a slot that is not a plain function pointer matches no specialization
// and fails to compile.
template <ProcName Name, int Line, class Slot>
struct Missing;

// Takes the slot's pointer type apart, so that proc gets exactly the signature the table expects.
template <ProcName Name, int Line, class R, class... Args>
struct Missing<Name, Line, R (*)(Args...)> {
    static R proc(Args...)
    {
        rpc_log("%s,%d: %s - NOT IMPLEMENTED!!!\n", detail::GlueSource, Line, Name.text);
        // Nothing is returned after this call, also where R is not void, so the code relies on it
        // not coming back.
        detail::assertionFailed("false", Line, Name.text);
    }
};

// Builds the proc from the slot name: getAlias yields the type getAliasProc and the logged name
// "gluegetAlias". __LINE__ is the line of the table entry, so the log points at the slot that was
// called.
#define GLUE_PARAMETER_MISSING(procs, slot) \
    &Missing<ProcName("glue" #slot), __LINE__, decltype(procs::slot##Proc)>::proc

// ---- Reading ----

PIReadDescriptor glueOpenReadDescriptor(PIDescriptorHandle d, const DescriptorKeyID*)
{
    GLUE_ASSERT(d == PIDescriptorHandle( SPD_ReadedList ));
    // The host is asked only while there is no tree or an empty one. A text that cannot be parsed
    // leaves the tree empty: the open still succeeds, the first glueGetKey returns 0, and the next
    // open asks again.
    if (!r_parameters) {
        r_parameters = std::make_unique<ParameterTree>();
        read_parameters_from_host(*r_parameters);
    } else if (r_parameters->empty()) {
        read_parameters_from_host(*r_parameters);
    }
    // Rewinds, so that the next glueGetKey begins at the first entry even if the previous reader
    // stopped halfway.
    r_parameters_iterator.reset();
    return readToken();
}

OSErr glueCloseReadDescriptor(PIReadDescriptor)
{
    r_parameters_iterator.reset();
    return 0;
}

PIBoolean glueGetKey(PIReadDescriptor d, DescriptorKeyID* key, DescriptorTypeID* type, int32_t* flags)
{
    GLUE_ASSERT(d == PIReadDescriptor( SPD_Token ));
    GLUE_ASSERT(r_parameters);
    // The first call goes to the first entry, later ones step on, and at the end the iterator
    // stays put. With two entries, successive calls return 1, 1, 0, 0.
    if (!r_parameters_iterator)
        r_parameters_iterator = r_parameters->begin();
    else if (*r_parameters_iterator != r_parameters->end())
        ++*r_parameters_iterator;
    if (*r_parameters_iterator == r_parameters->end())
        return 0;
    const ParameterTree& entry = (*r_parameters_iterator)->second;
    // All three fields are read before an output is written, and each output pointer may be null.
    const std::string keyText = entry.get<std::string>("n");
    const std::string typeText = entry.get<std::string>("t");
    const int32_t keyFlags = entry.get<int32_t>("f");
    if (key)
        *key = code_from_string(keyText);
    if (type)
        *type = code_from_string(typeText);
    if (flags)
        *flags = keyFlags;
    rpc_log("glueGetKey( %p ) -> %s, %s, %d\n", static_cast<void*>(d), keyText.c_str(), typeText.c_str(),
            static_cast<int>(keyFlags));
    return 1;
}

OSErr glueGetInteger(PIReadDescriptor d, int32_t* value)
{
    // Checks the token and the position even when the caller passes no place for the value.
    currentEntry(d);
    if (value)
        *value = currentValue<int32_t>(d);
    return 0;
}

OSErr glueGetFloat(PIReadDescriptor d, double* value)
{
    currentEntry(d);
    if (value)
        *value = currentValue<double>(d);
    return 0;
}

OSErr glueGetBoolean(PIReadDescriptor d, PIBoolean* value)
{
    currentEntry(d);
    if (value)
        *value = currentValue<bool>(d) ? 1 : 0;
    return 0;
}

// All text values share the one cur_text string. The caller gets cur_text_handle, and the next
// glueGetText replaces the text behind it, so a plug-in has to copy what it wants to keep.
OSErr glueGetText(PIReadDescriptor d, PIHandle* value)
{
    const std::string text = currentValue<std::string>(d);
    if (value)
        *value = objectFrom<PIHandle>(cur_text_handle);
    create_cur_text() = text;
    return 0;
}

OSErr glueGetEnumerated(PIReadDescriptor d, DescriptorEnumID* value)
{
    currentEntry(d);
    if (value)
        *value = currentValue<int32_t>(d);
    return 0;
}

OSErr glueGetString(PIReadDescriptor d, uint8_t* value)
{
    const std::string text = currentValue<std::string>(d);
    if (value) {
        // The result is a Pascal string: a length byte, then the characters, with no terminating
        // zero. A text of 300 bytes is cut to 255, and the caller's buffer needs room for up to
        // 256 bytes.
        const size_t length = std::min<size_t>(text.size(), 255);
        value[0] = static_cast<uint8_t>(length);
        std::memcpy(value + 1, text.data(), length);
    }
    return 0;
}

// Pins by raising to min first and lowering to max second: -4 within 0 to 100 gives 0, and if min
// exceeds max, max wins. The result is 0 whether or not the value was changed.
OSErr glueGetPinnedInteger(PIReadDescriptor d, int32_t min, int32_t max, int32_t* value)
{
    int32_t v = currentValue<int32_t>(d);
    v = std::max(v, min);
    v = std::min(v, max);
    if (value)
        *value = v;
    rpc_log("glueGetPinnedInteger( %p, %d, %d ) -> [%d] %d\n", static_cast<void*>(d), static_cast<int>(min),
            static_cast<int>(max), 0, static_cast<int>(v));
    return 0;
}

// A null bound leaves that side open; as with the integers, max is applied last.
OSErr glueGetPinnedFloat(PIReadDescriptor d, const double* min, const double* max, double* value)
{
    double v = currentValue<double>(d);
    if (min)
        v = std::max(v, *min);
    if (max)
        v = std::min(v, *max);
    if (value)
        *value = v;
    return 0;
}

// ---- Writing ----

PIWriteDescriptor glueOpenWriteDescriptor()
{
    // Replaces whatever an earlier open wrote, closed or not.
    w_parameters = std::make_unique<ParameterTree>();
    return writeToken();
}

// Frees nothing: the tree stays in w_parameters, and SPD_WrittenList is the value that names it to
// the plug-in.
OSErr glueCloseWriteDescriptor(PIWriteDescriptor d, PIDescriptorHandle* handle)
{
    GLUE_ASSERT(d == PIWriteDescriptor( SPD_Token ));
    GLUE_ASSERT(w_parameters);
    if (handle)
        *handle = objectFrom<PIDescriptorHandle>(SPD_WrittenList);
    return 0;
}

// Every put proc ends here, with its value already turned into text. enumType is given only for
// enumerated values, whose type has to travel beside the value.
OSErr glue_add_prm(PIWriteDescriptor d, DescriptorKeyID key, uint32_t type, const std::string& value,
                   std::optional<int32_t> enumType = std::nullopt)
{
    GLUE_ASSERT(d == PIWriteDescriptor( SPD_Token ));
    GLUE_ASSERT(w_parameters);
    append_program_parameter(*w_parameters, key, type, value, enumType);
    return 0;
}

OSErr gluePutInteger(PIWriteDescriptor d, DescriptorKeyID key, int32_t value)
{
    return glue_add_prm(d, key, ParameterTypeLong, std::to_string(value));
}

OSErr gluePutFloat(PIWriteDescriptor d, DescriptorKeyID key, const double* value)
{
    return glue_add_prm(d, key, ParameterTypeDouble, parameter_double_text(*value));
}

OSErr gluePutBoolean(PIWriteDescriptor d, DescriptorKeyID key, PIBoolean value)
{
    // The mask keeps the low byte, so the text is a number from 0 to 255 whether PIBoolean is
    // signed or not.
    return glue_add_prm(d, key, ParameterTypeBool, std::to_string(static_cast<unsigned>(value & 0xFF)));
}

OSErr gluePutText(PIWriteDescriptor d, DescriptorKeyID key, PIHandle handle)
{
    // Checked here as well as in glue_add_prm, because a failure there would come only after the
    // handle had been locked and read.
    GLUE_ASSERT(d == PIWriteDescriptor( SPD_Token ));
    GLUE_ASSERT(w_parameters);
    const int32_t size = glueGetPIHandleSize(handle);
    const auto* bytes = static_cast<const char*>(glueLockPIHandle(handle));
    // Copied by length, so zero bytes inside the text survive. The copy must be made before the
    // unlock, which may free the bytes.
    std::string text(bytes, static_cast<size_t>(std::max(size, 0)));
    glueUnlockPIHandle(handle);
    return glue_add_prm(d, key, ParameterTypeText, text);
}

OSErr gluePutEnumerated(PIWriteDescriptor d, DescriptorKeyID key, DescriptorEnumTypeID type, DescriptorEnumID value)
{
    return glue_add_prm(d, key, ParameterTypeEnum, std::to_string(value), static_cast<int32_t>(type));
}

OSErr gluePutString(PIWriteDescriptor d, DescriptorKeyID key, const uint8_t* value)
{
    // The first byte of value is the length and the characters follow it, so at most 255 are
    // taken.
    return glue_add_prm(d, key, ParameterTypeText, std::string(reinterpret_cast<const char*>(value + 1), value[0]));
}

// The entries are matched to the struct by position alone, so their order must follow its
// declaration. Slots without a proc get a stub that logs its name and asserts.
const ReadDescriptorProcs readProcs = {
    kCurrentReadDescriptorProcsVersion,
    kCurrentReadDescriptorProcsCount,
    glueOpenReadDescriptor,
    glueCloseReadDescriptor,
    glueGetKey,
    glueGetInteger,
    glueGetFloat,
    GLUE_PARAMETER_MISSING(ReadDescriptorProcs, getUnitFloat),
    glueGetBoolean,
    glueGetText,
    GLUE_PARAMETER_MISSING(ReadDescriptorProcs, getAlias),
    glueGetEnumerated,
    GLUE_PARAMETER_MISSING(ReadDescriptorProcs, getClass),
    GLUE_PARAMETER_MISSING(ReadDescriptorProcs, getSimpleReference),
    GLUE_PARAMETER_MISSING(ReadDescriptorProcs, getObject),
    GLUE_PARAMETER_MISSING(ReadDescriptorProcs, getCount),
    glueGetString,
    glueGetPinnedInteger,
    glueGetPinnedFloat,
    GLUE_PARAMETER_MISSING(ReadDescriptorProcs, getPinnedUnitFloat),
};

const WriteDescriptorProcs writeProcs = {
    kCurrentWriteDescriptorProcsVersion,
    kCurrentWriteDescriptorProcsCount,
    glueOpenWriteDescriptor,
    glueCloseWriteDescriptor,
    gluePutInteger,
    gluePutFloat,
    GLUE_PARAMETER_MISSING(WriteDescriptorProcs, putUnitFloat),
    gluePutBoolean,
    gluePutText,
    GLUE_PARAMETER_MISSING(WriteDescriptorProcs, putAlias),
    gluePutEnumerated,
    GLUE_PARAMETER_MISSING(WriteDescriptorProcs, putClass),
    GLUE_PARAMETER_MISSING(WriteDescriptorProcs, putSimpleReference),
    GLUE_PARAMETER_MISSING(WriteDescriptorProcs, putObject),
    GLUE_PARAMETER_MISSING(WriteDescriptorProcs, putCount),
    gluePutString,
    GLUE_PARAMETER_MISSING(WriteDescriptorProcs, putScopedClass),
    GLUE_PARAMETER_MISSING(WriteDescriptorProcs, putScopedObject),
};

} // namespace

const ReadDescriptorProcs& readDescriptorProcs()
{
    return readProcs;
}

const WriteDescriptorProcs& writeDescriptorProcs()
{
    return writeProcs;
}

// Asks for the parameters, learns their length, gives the go-ahead and receives the text. Returns
// false with an empty tree if the text cannot be parsed; a length of 0 means no parameters and
// counts as success.
bool read_parameters_from_host(ParameterTree& tree)
{
    request(S2M_ReadParameters);
    const uint32_t length = loadReply<8>().get<uint32_t>(4);
    // Tested before the buffer is allocated and before the host is told to send.
    if (length > MaxParameterTextSize)
        throw ProtocolError("read_parameters_from_host: the host announces " + std::to_string(length) +
                            " bytes of parameter text");
    // Goes out for a length of 0 too, although no block follows then.
    request(S2M_ClearToSend);
    std::string text(length, '\0');
    if (length > 0)
        slaveBroker().receive_data_block(text.data(), length);
    // Emptied only now, so an exception during the transfer leaves the caller's tree as it was.
    tree.clear();
    if (length == 0)
        return true;
    try {
        tree = parse_parameter_text(text);
    } catch (const boost::property_tree::ptree_error& e) {
        tree.clear();
        rpc_log("read_parameters_from_host : ptree_error caught, %s\n", e.what());
        return false;
    }
    rpc_log("read_parameters_from_host : serialized as %d bytes, %d parameters parsed\n", static_cast<int>(length),
            static_cast<int>(tree.size()));
    return true;
}

bool write_parameters_to_host(const ParameterTree& tree, uint64_t& newDescriptor)
{
    std::string text;
    // The text is built before anything is sent: a failure here leaves the channel untouched and
    // newDescriptor unwritten.
    try {
        text = parameter_text(tree);
    } catch (const boost::property_tree::ptree_error& e) {
        rpc_log("write_parameters_to_host : ptree_error caught, %s\n", e.what());
        return false;
    }
    rpc_log("write_parameters_to_host : %d parameters serialized into %d bytes\n", static_cast<int>(tree.size()),
            static_cast<int>(text.size()));
    WireRecord<8> record;
    // Announces the true length, 0 for an empty text, even though one zero byte is sent as the
    // block in that case.
    record.put(4, static_cast<uint32_t>(text.size()));
    request(S2M_WriteParameters, record);
    const char nul = 0;
    if (text.empty())
        slaveBroker().send_data_block(&nul, 1);
    else
        slaveBroker().send_data_block(text.data(), text.size());
    newDescriptor = loadReply<16>().get<uint64_t>(8);
    return true;
}

// Null until the first glueOpenWriteDescriptor and again after clean_parameters(). The tree
// remains owned here, and the next open for writing destroys it.
const ParameterTree* written_parameters()
{
    return w_parameters.get();
}

// Returns to the state before the first open, so the next read asks the host again. Pointers from
// written_parameters() and cur_text() end here.
void clean_parameters()
{
    r_parameters.reset();
    w_parameters.reset();
    r_parameters_iterator.reset();
    delete_cur_text();
}

} // namespace Vemra::Glue
