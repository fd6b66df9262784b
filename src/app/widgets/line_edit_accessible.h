#pragma once

class QLineEdit;

namespace vextrel {

// Gives `field` an accessible interface that reads like Qt's own for a line edit (a password
// field as its bullets) but refuses every change of its text (set, insert, delete, paste, cut)
// while takesAssistiveEdits says no: Qt's own writes into a disabled field all the same. Call it
// before the field is named, which may be the first time its interface is asked for.
void guardAssistiveEdits(QLineEdit* field);

} // namespace vextrel
