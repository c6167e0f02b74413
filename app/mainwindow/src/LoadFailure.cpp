/*
 * Turns the result code of a failed image load into a translated message and shows it in a
 * critical message box.
 */
#include "mainwindow/LoadFailure.h"

#include "gui/dialogs/VemraMessageBox.h"
#include "kernel/ProductInfo.h"

#include <QCoreApplication>

// The reason is used for loadFileFailure only; when it is empty, a general text about the
// temporary file takes its place. A code without a case of its own appears as a number in the
// message, so it can still be told apart.
QString loadFailureText(int result, const QString& reason)
{
    switch (result) {
    case loadModeMismatch:
        return QCoreApplication::translate("Grandisor", "Please select all color channels,  except additional channels");
    case loadFileFailure:
        if (!reason.isEmpty())
            return QCoreApplication::translate("Grandisor", "The image could not be read from the host: %1.").arg(reason);
        return QCoreApplication::translate("Grandisor",
                                           "The image could not be read from the host: its temporary file was "
                                           "missing or damaged.");
    default:
        return QCoreApplication::translate("Grandisor", "The host could not hand over the image (error %1).")
            .arg(result);
    }
}

void reportLoadFailure(QWidget* parent, int result, const QString& reason)
{
    qWarning("PU.11");
    VemraMessageBox::critical(parent, vendorDisplayName() + QLatin1Char(' ') + productDisplayName(),
                              loadFailureText(result, reason));
}
