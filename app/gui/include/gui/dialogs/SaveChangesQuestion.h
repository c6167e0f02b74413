#pragma once
// The question shown when the main window closes with changes not yet applied.

class QString;
class QWidget;

// Asks whether to apply (or, in a stand-alone build, save) the changes to the document;
// returns QMessageBox::Save, QMessageBox::Discard or QMessageBox::Cancel (also when the
// dialog was closed without an answer). GUI thread only.
int askSaveChanges(QWidget* parent, const QString& documentName);
