#pragma once
// The line edits' own interface for assistive technology, for every
// QLineEdit of the program, Qt's dialogs' included: the same text, states
// and editing as Qt's, with the word, sentence and line around an offset
// found by text_boundaries (Qt's own finder hangs on the last word). A
// field that hides what is typed (a password) shows the reader only what
// it shows on screen.
namespace desktop {

// Installs the interface's factory, once; later calls do nothing.
void install_line_edit_accessible();

}  // namespace desktop
