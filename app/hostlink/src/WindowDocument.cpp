#include "hostlink/WindowDocument.h"

#include "hostlink/AutomationEntry.h"
#include "hostlink/HostTransfer.h"

int32_t WindowDocument::load(Vemra::DataUtils& job)
{
    return loadFromHost(job);
}

int32_t WindowDocument::save(Vemra::DataUtils& job)
{
    return saveToHost(job);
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
