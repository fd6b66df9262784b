#include "screens/text/input_stack.h"

#include "screens/text/input_editor_accessible.h"
#include "widgets/long_text_view.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

namespace vextrel {

namespace {

// The text as typed: QTextDocument::toPlainText would turn no-break spaces into spaces and line
// separators into line feeds, changing what gets encrypted.
QString documentText(const QPlainTextEdit* edit) {
    QString text = edit->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// Sends a paste or drop that would make the text large to the stack, which shows the result
// in its viewer; smaller ones are the editor's as usual.
class InputEditor : public QPlainTextEdit {
public:
    explicit InputEditor(InputStack* stack) : stack_(stack) { guardInputEditor(this); }

protected:
    void insertFromMimeData(const QMimeData* source) override {
        if (source == nullptr || !source->hasText()) {
            QPlainTextEdit::insertFromMimeData(source);
            return;
        }
        const QString inserted = source->text();
        if (inserted.size() + document()->characterCount() <= InputStack::kLargeTextUnits &&
            !InputStack::isLarge(inserted)) {
            QPlainTextEdit::insertFromMimeData(source);
            return;
        }
        const QString whole = documentText(this);
        const QTextCursor cursor = textCursor();
        stack_->setText(whole.left(cursor.selectionStart()) + inserted +
                        whole.mid(cursor.selectionEnd()));
    }

private:
    InputStack* stack_;
};

} // namespace

InputStack::InputStack(const QString& accessibleName, QWidget* parent)
    : QStackedWidget(parent), editor_(new InputEditor(this)), viewer_(new LongTextView) {
    for (QWidget* field : {static_cast<QWidget*>(editor_), static_cast<QWidget*>(viewer_)}) {
        field->setAccessibleName(accessibleName);
    }
    editor_->setFrameShape(QFrame::NoFrame);
    // Tab moves on to the next control, so the keyboard can leave the field.
    editor_->setTabChangesFocus(true);
    editor_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    viewer_->setFrameShape(QFrame::NoFrame);
    viewer_->setObjectName(QStringLiteral("largeInputView"));
    viewer_->setAccessibleDescription(
        QStringLiteral("A large text, shown read-only. Clear Input to type a new one."));
    viewer_->setToolTip(viewer_->accessibleDescription());
    addWidget(editor_);
    addWidget(viewer_);
}

bool InputStack::isLarge(const QString& text) {
    if (text.size() > kLargeTextUnits) {
        return true;
    }
    qsizetype lineStart = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text.at(at) == QLatin1Char('\n')) {
            lineStart = at + 1;
        } else if (at - lineStart >= kLongLineUnits) {
            return true;
        }
    }
    return false;
}

QString InputStack::text() const {
    return showsLargeText() ? viewer_->text() : documentText(editor_);
}

void InputStack::setText(const QString& text) {
    const bool hadFocus = currentWidget()->hasFocus();
    if (isLarge(text)) {
        editor_->clear();
        viewer_->setPlainText(text);
        setCurrentWidget(viewer_);
    } else {
        viewer_->setPlainText({});
        editor_->setPlainText(text);
        setCurrentWidget(editor_);
    }
    if (hadFocus) {
        currentWidget()->setFocus(Qt::OtherFocusReason);
    }
}

void InputStack::clear() {
    setText({});
}

bool InputStack::showsLargeText() const {
    return currentWidget() == viewer_;
}

} // namespace vextrel
