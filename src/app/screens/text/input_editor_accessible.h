#pragma once

class QPlainTextEdit;

namespace vextrel {

// Gives the editor of an InputStack an accessible interface that reads like Qt's own for a
// plain-text editor, with two differences in how an assistive technology changes its text:
// - nothing changes while the editor cannot be typed into (behind an open dialog, say);
// - a text the editor cannot lay out quickly (see InputStack::isLarge) goes to the stack's
//   large-text view, as a paste of it does. Qt's own would hand a line of hundreds of
//   thousands of characters to the editor, whose layout of it keeps the program from
//   answering for longer than the assistive technology waits.
// Call it before the editor is named, which may be the first time its interface is asked for.
void guardInputEditor(QPlainTextEdit* editor);

} // namespace vextrel
