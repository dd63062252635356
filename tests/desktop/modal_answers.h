#pragma once
// Answers to the real dialogs of the desktop, given from inside their own
// event loops, for any test that runs the desktop (in-process host or the
// program's own entry).
#include <QFileDialog>
#include <QString>
#include <QWidget>

#include <functional>

namespace desktop_test {

// Calls `handle` with the active modal window, from inside its own event
// loop, until it returns true (it accepted that window and closed it). A
// window never handled within `timeout_ms` is rejected so a test fails
// instead of hanging.
void on_next_modal(std::function<bool(QWidget&)> handle, int timeout_ms = 5000);
// Drops the answers still waiting (a test that expected no dialog).
void forget_modal_answers();

// Chooses `path` in a file dialog, to be accepted next. selectFile() alone
// leaves the name field as it is while that field has the focus, so in a
// dialog that is already active the proposed name would stay.
void choose_file(QFileDialog& dialog, const QString& path);

}  // namespace desktop_test
