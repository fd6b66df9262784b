#include "screens/text/ui_page_text_mode.h"

#include "wait/progress_relay.h"

#include "screens/password_rows.h"
#include "screens/screen_input.h"
#include "shell/launcher.h"
#include "shell/my_app.h"
#include "shell/resources.h"
#include "vextrel/secure_bytes.h"
#include "widgets/labelled_frame.h"
#include "widgets/line_icons.h"
#include "widgets/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vextrel {

namespace {

const QString kNoTextToEncrypt = QStringLiteral("There is no text in the input field to encrypt.");
const QString kNoTextToDecrypt = QStringLiteral("There is no text in the input field to decrypt.");
const QString kAbout = QStringLiteral("about");

// The text as typed: QTextDocument::toPlainText would turn no-break spaces into spaces and line
// separators into line feeds, changing what gets encrypted.
QString documentText(const QPlainTextEdit* edit) {
    QString text = edit->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

QPushButton* makeIconButton(const QString& text, LineIcon icon, const QString& objectName) {
    QPushButton* button = makeButton(text, Tone::Standard, objectName);
    button->setIcon(makeLineIcon(icon, button->palette().color(QPalette::ButtonText)));
    button->setIconSize(QSize(18, 18));
    return button;
}

QHBoxLayout* makeRow(int spacing = 8) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

} // namespace

TextResult callTextEngine(const TextEngine& engine, TextArguments& arguments, Direction kind) {
    return kind == Direction::encrypt ? engine.textEncryptor(arguments)
                                      : engine.textDecryptor(arguments);
}

UIPageTextMode::UIPageTextMode(TextScreenOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), engine_(options_.streamSteps),
      frame_(this, common_, QStringLiteral("Decrypt Text Input"),
             QStringLiteral("Encrypt Text Input"), 12, [this](Direction kind) { run(kind); }) {
    setObjectName(QStringLiteral("textScreen"));
    setAccessibleName(QStringLiteral("Text screen"));
    registerHieroglyphFont();

    frame_.addBand(buildActionButtons());
    frame_.addBand(buildWorkArea(), 1);
    frame_.addFoot(buildFootButtons());
    frame_.setTabChain({clearInputButton_, pasteButton_, clearOutputButton_, copyButton_,
                        input_.edit, output_.edit});
    redraw();
    launcher(this, common_, options_.seams);
}

UIPageTextMode::~UIPageTextMode() = default;

UIPageTextMode::TextField UIPageTextMode::buildTextField(bool editable, const QString& text,
                                                         const QString& label) {
    auto* frame = new LabelledFrame(label);
    auto* edit = new QPlainTextEdit;
    edit->setFrameShape(QFrame::NoFrame);
    edit->setAccessibleName(label);
    // Tab moves on to the next control, so the keyboard can leave the field.
    edit->setTabChangesFocus(true);
    edit->setReadOnly(!editable);
    if (!editable) {
        // Still reachable from the keyboard, to select and read the result.
        edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit->setPlainText(text);
    frame->content()->addWidget(edit);
    return {frame, edit};
}

UIPageTextMode::TextField UIPageTextMode::buildTextFieldHiero(const QString& text) {
    TextField field = buildTextField(false, text, kOutputLabel);
    QFont hieroglyphs = field.edit->font();
    hieroglyphs.setFamilies({QString::fromLatin1(kHieroglyphFamily)});
    field.edit->setFont(hieroglyphs);
    return field;
}

QWidget* UIPageTextMode::buildActionButtons() {
    clearInputButton_ = makeIconButton(QStringLiteral("Clear Input"), LineIcon::Clear,
                                       QStringLiteral("clearInputButton"));
    pasteButton_ =
        makeIconButton(QStringLiteral("Paste"), LineIcon::Paste, QStringLiteral("pasteButton"));
    clearOutputButton_ = makeIconButton(QStringLiteral("Clear Output"), LineIcon::Clear,
                                        QStringLiteral("clearOutputButton"));
    copyButton_ =
        makeIconButton(QStringLiteral("Copy"), LineIcon::Copy, QStringLiteral("copyButton"));
    connect(clearInputButton_, &QPushButton::clicked, this, [this] { input_.edit->clear(); });
    connect(pasteButton_, &QPushButton::clicked, this, &UIPageTextMode::pasteInput);
    connect(clearOutputButton_, &QPushButton::clicked, this, [this] { setOutput({}); });
    connect(copyButton_, &QPushButton::clicked, this, &UIPageTextMode::copyOutput);

    auto* band = new QWidget;
    band->setObjectName(QStringLiteral("actionButtons"));
    QHBoxLayout* row = makeRow();
    band->setLayout(row);
    row->addWidget(clearInputButton_);
    row->addWidget(pasteButton_);
    row->addStretch(1);
    row->addWidget(clearOutputButton_);
    row->addWidget(copyButton_);
    return band;
}

QWidget* UIPageTextMode::buildWorkArea() {
    input_ = buildTextField(true, {}, kInputLabel);
    input_.frame->setObjectName(QStringLiteral("inputFrame"));
    input_.edit->setObjectName(QStringLiteral("inputField"));
    output_ = buildTextField(false, {}, kOutputLabel);
    output_.frame->setObjectName(QStringLiteral("outputFrame"));
    output_.edit->setObjectName(QStringLiteral("outputField"));

    auto* divider = new QFrame;
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);

    // The output sits in a slot of its own, so that a redraw can put a rebuilt field there.
    outputSlot_ = new QVBoxLayout;
    outputSlot_->setContentsMargins(0, 0, 0, 0);
    outputSlot_->addWidget(output_.frame);

    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("workArea"));
    QHBoxLayout* row = makeRow();
    area->setLayout(row);
    row->addWidget(input_.frame, 1);
    row->addWidget(divider);
    row->addLayout(outputSlot_, 1);
    return area;
}

QList<QPushButton*> UIPageTextMode::buildFootButtons() {
    aboutButton_ =
        makeButton(QStringLiteral("About"), Tone::Standard, QStringLiteral("aboutButton"));
    filesButton_ =
        makeButton(QStringLiteral("Files"), Tone::Standard, QStringLiteral("filesButton"));
    hieroglyphsButton_ =
        makeButton(hieroglyphsLabel_, Tone::Standard, QStringLiteral("hieroglyphsButton"));
    hieroglyphsButton_->setToolTip(
        QStringLiteral("Draws encrypted output as hieroglyphs; the text itself does not change"));
    connect(aboutButton_, &QPushButton::clicked, this, &UIPageTextMode::openAbout);
    connect(filesButton_, &QPushButton::clicked, this, &UIPageTextMode::openFilesScreen);
    connect(hieroglyphsButton_, &QPushButton::clicked, this, &UIPageTextMode::flipHieroglyphs);
    return {aboutButton_, filesButton_, hieroglyphsButton_};
}

void UIPageTextMode::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The user can start typing at once.
    if (!focusedOnce_) {
        focusedOnce_ = true;
        input_.edit->setFocus(Qt::OtherFocusReason);
    }
}

QString UIPageTextMode::inputField() const {
    return documentText(input_.edit);
}

QString UIPageTextMode::outputField() const {
    return outputField_;
}

bool UIPageTextMode::obscurePasswords() const {
    return frame_.passwordRows()->obscurePasswords();
}

bool UIPageTextMode::drawsHieroglyphs() const {
    return output_.edit->font().families().value(0) == QLatin1String(kHieroglyphFamily);
}

void UIPageTextMode::redraw() {
    hieroglyphsButton_->setText(hieroglyphsLabel_);
    hieroglyphsButton_->setAccessibleName(hieroglyphsLabel_);

    // A ciphertext is one long word: it fills every line instead of breaking at its "/"
    // and "+" signs into ragged lines.
    output_.edit->setWordWrapMode(lastRunEncrypted_ ? QTextOption::WrapAnywhere
                                                    : QTextOption::WrapAtWordBoundaryOrAnywhere);

    const bool hieroglyphs = hieroglyphsLabel_.contains(QLatin1String("on")) && lastRunEncrypted_;
    if (hieroglyphs == drawsHieroglyphs()) {
        return;
    }
    // The output field is rebuilt in the other drawing; it shows the same text from the top.
    TextField rebuilt = hieroglyphs ? buildTextFieldHiero(outputField_)
                                    : buildTextField(false, outputField_, kOutputLabel);
    rebuilt.frame->setObjectName(QStringLiteral("outputFrame"));
    rebuilt.edit->setObjectName(QStringLiteral("outputField"));
    rebuilt.edit->setWordWrapMode(output_.edit->wordWrapMode());
    TextField old = output_;
    old.frame->setObjectName({});
    old.edit->setObjectName({});
    // The layout hands back the item that held the old field; it is ours to delete.
    delete outputSlot_->replaceWidget(old.frame, rebuilt.frame);
    rebuilt.frame->show();
    output_ = rebuilt;
    QWidget::setTabOrder(input_.edit, output_.edit);
    QWidget::setTabOrder(output_.edit, frame_.passwordRows()->passwordEdit());
    old.frame->hide();
    old.frame->deleteLater();
}

void UIPageTextMode::setOutput(const QString& text) {
    outputField_ = text;
    output_.edit->setPlainText(text);
}

void UIPageTextMode::run(Direction kind) {
    std::string input = trimmedScreenText(inputField());
    const QString& missingInput = kind == Direction::encrypt ? kNoTextToEncrypt : kNoTextToDecrypt;
    std::string password;
    if (!frame_.admit(kind, input.empty() ? missingInput : QString(), password)) {
        return;
    }
    TextArguments arguments{passwordGearbox_.basicPasswordHash(password), std::move(input)};
    secureWipe(password.data(), password.size());

    ++runNumber_;
    setOutput({});
    lastRunEncrypted_ = kind == Direction::encrypt;
    redraw();
    // The worker gets its own engine and argument list; nothing is shared while it runs. Its
    // progress reaches the wait screen as queued signals.
    TextEngine engine = engine_;
    const std::shared_ptr<ProgressRelay> relay = connectProgress(this);
    engine.setProgressObserver(ProgressRelay::textObserver(relay, kind == Direction::encrypt));
    frame_.start<TextResult>(
        kind, relay,
        [engine = std::move(engine), arguments = std::move(arguments), entry = options_.engineEntry,
         kind]() mutable { return entry(engine, arguments, kind); },
        TextResult{kWorkerFailed.toStdString()},
        [this, kind](const TextResult& result) { finishRun(kind, result); });
}

void UIPageTextMode::finishRun(Direction kind, const TextResult& result) {
    const TextOutcome outcome = readTextResult(result);
    if (kind == Direction::encrypt) {
        // A fresh ciphertext is the second entry whatever the first says.
        if (outcome.carriesText()) {
            setOutput(fromCore(outcome.text));
        } else if (!result.empty()) {
            common_.messageUser(fromCore(outcome.text), this);
        }
        return;
    }
    switch (outcome.kind) {
    case TextOutcome::Kind::message:
        common_.messageUser(fromCore(outcome.text), this);
        break;
    case TextOutcome::Kind::success:
        setOutput(fromCore(outcome.text));
        break;
    case TextOutcome::Kind::fail:
        // The caution comes first; the doubtful text follows once it has been read.
        common_.messageUserTextDecryptFail(
            this, [guard = QPointer<UIPageTextMode>(this), text = fromCore(outcome.text)] {
                if (guard != nullptr) {
                    guard->showDoubtfulText(text);
                }
            });
        break;
    case TextOutcome::Kind::otherVerdict:
    case TextOutcome::Kind::malformed:
        break;
    }
}

void UIPageTextMode::showDoubtfulText(const QString& text) {
    const unsigned run = runNumber_;
    QTimer::singleShot(kDoubtfulTextDelayMilliseconds, this, [this, text, run] {
        // A run started meanwhile owns the output now.
        if (run == runNumber_) {
            setOutput(text);
        }
    });
}

void UIPageTextMode::pasteInput() {
    const std::optional<QString> text = options_.seams.readClipboardText();
    if (text.has_value() && !text->isEmpty()) {
        input_.edit->setPlainText(*text);
    }
}

void UIPageTextMode::copyOutput() {
    if (!outputField_.isEmpty()) {
        options_.seams.writeClipboardText(outputField_);
    }
}

void UIPageTextMode::flipHieroglyphs() {
    if (frame_.isBusy()) {
        return;
    }
    hieroglyphsLabel_ =
        hieroglyphsLabel_.contains(QLatin1String("on")) ? kHieroglyphsOff : kHieroglyphsOn;
    redraw();
}

void UIPageTextMode::openAbout() {
    if (frame_.isBusy()) {
        return;
    }
    common_.messageUser(kAbout, this);
}

void UIPageTextMode::openFilesScreen() {
    if (frame_.isBusy()) {
        return;
    }
    MyApp::switchScreen(this, WorkScreen::files, options_.seams);
}

} // namespace vextrel
