/*
 * Passes loading and saving on to the host transfer and keeps the problem of the latest one, which
 * lastRefusal turns into a message and a host error code.
 */
#include "hostlink/WindowDocument.h"

#include "hostlink/AutomationEntry.h"
#include "hostlink/HostTransfer.h"

#include "pluginapi/PIErrors.h"

int32_t WindowDocument::load(Vemra::DataUtils& job)
{
    // Cleared first, so that an earlier failure is not reported for this transfer.
    problem = {};
    return loadFromHost(job, &problem);
}

int32_t WindowDocument::save(Vemra::DataUtils& job)
{
    problem = {};
    return saveToHost(job, &problem);
}

std::optional<FileRefusal> WindowDocument::lastRefusal() const
{
    if (problem.error == 0)
        return std::nullopt;
    return FileRefusal{QString::fromStdString(describeBlockFileProblem(problem)),
                       isFullFolder(problem) ? kPIDiskFullErr : kPIWriteErr};
}

QString WindowDocument::title()
{
    std::string title;
    getDocumentTitle(title);
    return QString::fromUtf8(title.c_str());
}

bool WindowDocument::inHostRun() const
{
    return hostRunActive;
}
