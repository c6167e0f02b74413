#pragma once
// What the window tells the user when the host's document could not be loaded.
//
// Only the block filter's mode mismatch (the document's channels are not all selected) asks
// the user to select all colour channels; a damaged or missing block file and a host error
// each say what failed. GUI thread only.

#include <QString>

class QWidget;

// loadFromHost's results: 0 loaded, 1 the filter reported a mode mismatch, 2 the block file
// failed; anything else is the host's error.
inline constexpr int loadModeMismatch = 1;
inline constexpr int loadFileFailure = 2;

// The message for a failed load's result (translated in context "Grandisor"); a file failure
// whose reason the system named (a full temporary folder) says that reason.
QString loadFailureText(int result, const QString& reason = QString());
// A critical box with the message, titled with the maker's and the product's names.
void reportLoadFailure(QWidget* parent, int result, const QString& reason = QString());
