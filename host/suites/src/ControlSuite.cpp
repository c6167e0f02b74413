// The action control suite: events, Get, string ids and history steps, served through the
// hooks that the host program installs on the SuiteHost.

#include "SuiteSupport.h"

#include <exception>
#include <limits>
#include <stdexcept>

namespace Vemra::Host::detail {

namespace {

std::string codeText(std::uint32_t code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((code >> shift) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}

// Runs a handler; its exception becomes kHostErrHandlerFailed with the text under keyMessage.
template <class Call>
OSErr runHandler(ActionDescriptor& result, Call&& call)
{
    try {
        return call();
    } catch (const std::bad_alloc&) {
        // Running out of memory is passed on instead of being turned into a message, because
        // storing a message may itself need memory.
        throw;
    } catch (const std::exception& e) {
        // What the handler put into result before it threw stays there beside the message.
        result.put(keyMessage, {Text{e.what()}});
    } catch (...) {
        result.put(keyMessage, {Text{"unknown failure"}});
    }
    return kHostErrHandlerFailed;
}

// Registers an answer descriptor even when the event has no handler or the handler fails, so the
// caller can read keyMessage from *result next to the error code. A null descriptor means empty
// parameters, while a non-null one that the host does not know is refused before any handler runs.
OSErr Play(PIActionDescriptor* result, DescriptorEventID event, PIActionDescriptor descriptor,
           PIDialogPlayOptions options)
{
    if (!result)
        return kPIParamErr;
    *result = nullptr;
    return hostCall([&](SuiteHost& h) -> OSErr {
        ActionDescriptor parameters;
        if (descriptor) {
            const ActionDescriptor* given = h.descriptor(descriptor);
            if (!given)
                return kHostErrUnknownObject;
            // The handler gets a copy, so changing or freeing the caller's descriptor while it
            // runs does not affect parameters.
            parameters = *given;
        }
        ActionDescriptor answer;
        OSErr err = kHostErrNoSuchEvent;
        if (const PlayHandler* found = h.playHandler(event)) {
            // A copy: the handler may replace handlers while it runs.
            const PlayHandler handler = *found;
            err = runHandler(answer, [&] { return handler(parameters, answer, options); });
        } else {
            answer.put(keyMessage, {Text{"No handler for the event '" + codeText(event) + "'"}});
        }
        *result = h.addDescriptor(std::move(answer));
        return err;
    });
}

// Unlike Play, a failure hands out no descriptor: *result stays null and a message that runHandler
// stored is dropped with answer.
OSErr Get(PIActionDescriptor* result, PIActionReference reference)
{
    if (!result)
        return kPIParamErr;
    *result = nullptr;
    return hostCall([&](SuiteHost& h) -> OSErr {
        const ActionReference* target = h.reference(reference);
        if (!target)
            return kHostErrUnknownObject;
        if (!h.getHandler())
            return kHostErrNoTarget;
        // Both the handler and the reference are copied before the call, since the handler may
        // change the host's own ones while it runs.
        const GetHandler handler = h.getHandler();
        const ActionReference targetCopy = *target;
        ActionDescriptor answer;
        const OSErr err = runHandler(answer, [&] { return handler(targetCopy, answer); });
        if (err == kPINoErr)
            *result = h.addDescriptor(std::move(answer));
        return err;
    });
}

// Writes *typeID only on success; a string for which the host yields no id returns kPIParamErr.
OSErr StringIDToTypeID(const char* stringID, DescriptorTypeID* typeID)
{
    if (!stringID || !typeID)
        return kPIParamErr;
    return hostCall([&](SuiteHost& h) -> OSErr {
        const auto id = h.typeIds().toTypeId(stringID);
        if (!id)
            return kPIParamErr;
        *typeID = *id;
        return kPINoErr;
    });
}

OSErr TypeIDToStringID(DescriptorTypeID typeID, char* stringID, std::uint32_t maxLength)
{
    // A null buffer is accepted only together with a maxLength of 0.
    if (!stringID && maxLength > 0)
        return kPIParamErr;
    return hostCall([&](SuiteHost& h) -> OSErr {
        const auto text = h.typeIds().toStringId(typeID);
        // An unknown id still goes through copyCString, with an empty string, before
        // kHostErrKeyNotFound is returned.
        copyCString(text ? *text : std::string(), stringID, maxLength);
        return text ? kPINoErr : kHostErrKeyNotFound;
    });
}

// Ignores its arguments and registers nothing, so proc is not called later.
OSErr AddNotify(SPPluginRef, DescriptorEventID, PINotifyProc, void*)
{
    return kHostErrNotSupported;
}

OSErr RemoveNotify(SPPluginRef, DescriptorEventID)
{
    return kHostErrNotSupported;
}

// Runs proc as one history step. Calls can nest: only the outermost one talks to the listener, so
// if an inner proc returns 5 and the outer one then returns 0, the whole step is committed.
// Without a listener proc still runs.
OSErr SuspendHistory(PIActionReference documentRef, PISuspendHistoryProc proc, void* procData,
                     ASZString operationName)
{
    if (!proc)
        return kPIParamErr;
    return hostCall([&](SuiteHost& h) -> OSErr {
        const ActionReference* target = h.reference(documentRef);
        if (!target)
            return kHostErrUnknownObject;
        std::string name;
        // A null name is allowed and gives an empty one; an unknown string is refused here, before
        // a step has begun that would need to be rolled back.
        if (operationName) {
            const std::string* text = h.zstring(operationName);
            if (!text)
                return kHostErrUnknownObject;
            name = *text;
        }

        // Must be read before DepthGuard raises the depth, or no call would count as outermost.
        const bool outermost = h.historyDepth() == 0;
        HistoryListener* listener = outermost ? h.historyListener() : nullptr;
        if (listener) {
            // If the listener refuses the step, proc does not run and neither commitStep nor
            // rollbackStep follows.
            const OSErr err = listener->beginStep(*target, name);
            if (err != kPINoErr)
                return err;
        }

        // Lowers the depth on an exception too; otherwise later calls would look nested and the
        // listener would no longer hear of them.
        struct DepthGuard {
            int& depth;
            explicit DepthGuard(int& d) : depth(d) { ++depth; }
            ~DepthGuard() { --depth; }
        };
        std::int32_t result;
        try {
            // The guard ends with the try block, so the depth is back to its old value when the
            // listener commits or rolls back.
            DepthGuard guard(h.historyDepth());
            result = proc(procData);
        } catch (...) {
            if (listener)
                listener->rollbackStep();
            throw;
        }

        if (outermost) {
            // Keeps the full 32-bit result, which the narrowing below may lose.
            h.setLastStepResult(result);
            if (listener) {
                if (result == 0)
                    listener->commitStep();
                else
                    listener->rollbackStep();
            }
        }
        // A result that fits OSErr is returned as it is. With a 16-bit OSErr, -128 passes through,
        // but 70000 would be cut to 4464 and so becomes kHostErrStepFailed.
        if (result >= std::numeric_limits<OSErr>::min() && result <= std::numeric_limits<OSErr>::max())
            return OSErr(result);
        return kHostErrStepFailed;
    });
}

OSErr MakeStringAlias(DescriptorTypeID typeID, const char* stringID)
{
    if (!stringID)
        return kPIParamErr;
    return hostCall([&](SuiteHost& h) { return h.typeIds().alias(typeID, stringID); });
}

// Fills the unused slots, so a call through one of them returns a code instead of jumping through
// a null pointer.
OSErr Spare()
{
    return kPISpareSlotResult;
}

// Designated initializers must keep the order in which the struct declares its fields, and a field
// left out would be null.
PSActionControlProcs suite = {
    .Play = Play,
    .Get = Get,
    .StringIDToTypeID = StringIDToTypeID,
    .TypeIDToStringID = TypeIDToStringID,
    .AddNotify = AddNotify,
    .RemoveNotify = RemoveNotify,
    .SuspendHistory = SuspendHistory,
    .MakeStringAlias = MakeStringAlias,
    .spare1 = Spare,
    .spare2 = Spare,
    .spare3 = Spare,
    .spare4 = Spare,
    .spare5 = Spare,
    .spare6 = Spare,
    .spare7 = Spare,
};

} // namespace

PSActionControlProcs* controlSuite()
{
    return &suite;
}

} // namespace Vemra::Host::detail
