/*
 * Names temporary output files and removes abandoned ones, both through one shared name form, so
 * the removal looks for what the naming produces.
 */
#include "PartialOutputs.h"

#include "host/ImageFile.h"
#include "platform/StaleFiles.h"

#include <system_error>

namespace Vemra::Host::detail {

namespace {

constexpr Platform::WriterNameForm partialOutputForm{".grandisor-partial-", ".tmp"};

} // namespace

// `output` only labels the error; the returned name does not depend on it.
std::string partialOutputName(const std::string& output)
{
    try {
        return Platform::newWriterName(partialOutputForm);
    } catch (const std::system_error& e) {
        throw ImageFileError(output, std::string("cannot make a temporary name: ") + e.code().message());
    }
}

void removeAbandonedPartialOutputs(int folder)
{
    Platform::removeFilesOfEndedWriters(folder, partialOutputForm);
}

} // namespace Vemra::Host::detail
