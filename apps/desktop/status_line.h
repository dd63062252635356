#pragma once
// The main window's status bar as every window of the program writes it:
// where an output went, from the screen, the preview or the designer.
#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace desktop {

// "Relatório salvo em …" or "Relatório enviado para …" for the outputs of
// one run (files, "printer:NAME").
QString output_status(bool saved, const std::vector<std::string>& outputs);

// Shows `text` in the status bar of the main window `near` belongs to (a
// dialog's owner's, when `near` is a dialog); "" clears it.
void show_status(const QWidget* near, const QString& text);

// Has a screen reader speak `text` now, as a notification of `owner`'s
// (where it reads a status bar or a changed state only when asked).
void announce(QWidget& owner, const QString& text);

// Every refusal shown to the user counts here, so that an output action
// can tell whether it was refused.
void count_refusal();
int refusals_shown();

}  // namespace desktop
