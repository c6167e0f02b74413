/*
 * Keeps one process-wide FileLookup, created from standardFileLookup() on first use and replaced
 * as a whole by setFileLookup.
 */
#include "nn/FileLookup.h"

#include <utility>

namespace Vemra::NN {

namespace {

FileLookup& installedLookup()
{
    static FileLookup lookup = standardFileLookup();
    return lookup;
}

} // namespace

void setFileLookup(FileLookup lookup)
{
    installedLookup() = std::move(lookup);
}

const FileLookup& fileLookup()
{
    return installedLookup();
}

} // namespace Vemra::NN
