/*
 * Turns framework types and run modes into display names through bounds-checked tables, and logs
 * the beginning and end of a framework's life.
 */
#include "nn/Framework.h"

#include "nn/Log.h"

#include <array>

namespace Vemra::NN {

namespace {

// The enumerator's value is the index in both tables, so a new enumerator needs its name at the
// same position.
constexpr std::array<std::string_view, 3> frameworkTypeNames{"None", "Tensorflow", "Onxxruntime"};
constexpr std::array<std::string_view, 3> runModeNames{"Unknown", "CPU", "GPU"};

template <std::size_t N> std::string_view lookUp(const std::array<std::string_view, N>& names, std::int32_t value)
{
    // Values outside the table, such as -1 or 3, give an empty view.
    return value >= 0 && static_cast<std::size_t>(value) < N ? names[static_cast<std::size_t>(value)]
                                                             : std::string_view();
}

} // namespace

std::string_view frameworkTypeName(FrameworkType type)
{
    return lookUp(frameworkTypeNames, static_cast<std::int32_t>(type));
}

std::string_view runModeName(RunMode mode)
{
    return lookUp(runModeNames, static_cast<std::int32_t>(mode));
}

FrameworkApi::FrameworkApi()
{
    log(LogLevel::Debug, "FrameworkApi ctor\n");
}

FrameworkApi::~FrameworkApi()
{
    log(LogLevel::Debug, "~FrameworkApi\n");
}

} // namespace Vemra::NN
