#pragma once
// What the plug-in's tests and their child program agree on: scenario selectors and
// the values that go through the host.

#include "pluginapi/PITypes.h"

#include <cstdint>

namespace ThunkScenarios {

inline constexpr const char* Descriptor = "descriptor";
inline constexpr const char* Reference = "reference";
inline constexpr const char* Handle = "handle";
inline constexpr const char* Names = "names";
inline constexpr const char* Play = "play";
inline constexpr const char* History = "history";
inline constexpr const char* Foreign = "foreign";
inline constexpr const char* LeaveAcquired = "leave-acquired";
inline constexpr const char* Hang = "hang";
// Every filter-record request, answered as without a filter record.
inline constexpr const char* FilterRequests = "filter-requests";
// Raw requests that break the rules; each sends one message and returns 0 once the
// plug-in's next message (the next call) arrives.
inline constexpr const char* RawUnacquired = "raw-unacquired";
inline constexpr const char* RawLongString = "raw-long-string";
inline constexpr const char* RawUnlistedCode = "raw-unlisted-code";
inline constexpr const char* RawReturn = "raw-return";

inline constexpr int32_t UnknownScenario = 999;

// The child's filter (run by the host as a filter through the plug-in): it reads the event's
// parameters in Parameters and Start, checks every filter-record service in Start, inverts
// the document tile by tile and records the parameters it read with these additions.
// A failing check ends the selector with its step number as the result.
inline constexpr uint32_t KeyQuoted = PI_CODE('t', 's', 'Q', 'u');
inline constexpr uint32_t KeyOddCode = 0x01020304; // written as "0x01020304" in parameter text
inline constexpr uint32_t Key254 = PI_CODE('t', 's', '5', '4');
inline constexpr uint32_t Key255 = PI_CODE('t', 's', '5', '5');
inline constexpr uint32_t KeyPlanes = PI_CODE('t', 's', 'P', 'l');
inline constexpr uint32_t KeyTitle = PI_CODE('t', 's', 'T', 'i');
inline constexpr uint32_t EnumType = PI_CODE('E', 'n', 'T', 'p');
inline constexpr uint32_t EnumValue = PI_CODE('E', 'n', 'V', 'l');
inline constexpr uint32_t ResourceType = PI_CODE('t', 's', 'R', 's');
inline constexpr const char* QuotedValue = "a {b}; \"c\" \\ d\n\te";
inline constexpr int FilterTile = 8;
// With this key the filter's Start sends one malformed rectangle request instead (the value
// names which) and returns 0 once the plug-in's next message arrives.
inline constexpr uint32_t KeyRawRect = PI_CODE('t', 's', 'R', 'w');
enum RawRect : int32_t { InsideOut = 1, UnknownNumber = 2, SaveInput = 3, Empty = 4 };

inline constexpr uint32_t KeyInteger = PI_CODE('t', 's', 'I', 'n');
inline constexpr uint32_t KeyFloat = PI_CODE('t', 's', 'F', 'l');
inline constexpr uint32_t KeyUnitFloat = PI_CODE('t', 's', 'U', 'F');
inline constexpr uint32_t KeyEnumerated = PI_CODE('t', 's', 'E', 'n');
inline constexpr uint32_t KeyBoolean = PI_CODE('t', 's', 'B', 'o');
inline constexpr uint32_t KeyString = PI_CODE('t', 's', 'S', 't');
inline constexpr uint32_t KeyEmptyString = PI_CODE('t', 's', 'S', '0');
inline constexpr uint32_t KeyDoIt = PI_CODE('t', 's', 'D', 'I');
inline constexpr const char* TextValue = "G\xc3\xa4ste, 'Anf\xc3\xbchrung' & $x";
inline constexpr const char* DocumentTitle = "Thunk.tif";
inline constexpr double HistoryWidth = 24.0;
inline constexpr uint64_t ForeignValue = 0x0BADF00D0000;

} // namespace ThunkScenarios
