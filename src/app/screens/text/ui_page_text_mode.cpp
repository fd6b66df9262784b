/*
 * Builds the text screen and carries a text through encryption or decryption. run() checks that a
 * run may start, empties the output and hands the frame a job for the worker; prepareResult()
 * reduces the engine's answer there, and finishRun() turns it into output or a message.
 * lastRunEncrypted_ governs the output's font, wrapping and clipboard treatment, and runNumber_
 * keeps a delayed text out of a later run's output. The hieroglyph switch is stored as its label,
 * and redraw() brings button and view in line with it.
 */
#include "screens/text/ui_page_text_mode.h"

#include "wait/progress_relay.h"

#include "screens/password_rows.h"
#include "screens/screen_input.h"
#include "screens/text/input_stack.h"
#include "shell/clipboard_expiry.h"
#include "shell/launcher.h"
#include "shell/my_app.h"
#include "shell/resources.h"
#include "vextrel/secure_bytes.h"
#include "widgets/labelled_frame.h"
#include "widgets/line_icons.h"
#include "widgets/long_text_view.h"
#include "widgets/theme.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vextrel {

namespace {

const QString kNoTextToEncrypt = QStringLiteral("There is no text in the input field to encrypt.");
const QString kNoTextToDecrypt = QStringLiteral("There is no text in the input field to decrypt.");
const QString kAbout = QStringLiteral("about");

QPushButton* makeIconButton(const QString& text, LineIcon icon, const QString& objectName) {
    QPushButton* button = makeButton(text, Tone::Standard, objectName);
    // The icon is made in the text colour the button's palette has at this moment.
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

// Members are initialised in the order the class declares them: options_ has to stay ahead of
// engine_ and frame_, which read it after the parameter has been moved from, and common_ ahead of
// frame_, which is handed it.
UIPageTextMode::UIPageTextMode(TextScreenOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), engine_(options_.streamSteps),
      frame_(
          this, common_, QStringLiteral("Decrypt Text Input"), QStringLiteral("Encrypt Text Input"),
          12, [this](Direction kind) { run(kind); }, options_.seams.exitProcess) {
    setObjectName(QStringLiteral("textScreen"));
    setAccessibleName(QStringLiteral("Text screen"));
    registerHieroglyphFont();

    // The builders create the widgets that setTabChain() and redraw() use, so they all run before
    // those two. The foot also comes before the tab chain, which takes in the foot buttons the
    // frame has stored. The stretch of 1 gives spare height to the work area.
    frame_.addBand(buildActionButtons());
    frame_.addBand(buildWorkArea(), 1);
    frame_.addFoot(buildFootButtons());
    frame_.setTabChain({clearInputButton_, pasteButton_, clearOutputButton_, copyButton_,
                        input_.input->editor(), input_.input->viewer(), output_.output});
    redraw();
    launcher(this, common_, options_.seams);
}

UIPageTextMode::~UIPageTextMode() = default;

// Fills in either input or output and leaves the other null, so callers must use the pointer that
// matches the editable flag they passed.
UIPageTextMode::TextField UIPageTextMode::buildTextField(bool editable, const QString& text,
                                                         const QString& label) {
    auto* frame = new LabelledFrame(label);
    TextField field{frame, nullptr, nullptr};
    if (editable) {
        field.input = new InputStack(label);
        field.input->setText(text);
        frame->content()->addWidget(field.input);
        return field;
    }
    // Read-only, yet reachable from the keyboard to select and read the result. A ciphertext
    // of millions of characters is one line; the view lays out only what it draws.
    field.output = new LongTextView;
    field.output->setFrameShape(QFrame::NoFrame);
    field.output->setAccessibleName(label);
    field.output->setPlainText(text);
    frame->content()->addWidget(field.output);
    return field;
}

void UIPageTextMode::drawOutputInHieroglyphs(bool hieroglyphs) {
    if (hieroglyphs) {
        // Starting from the view's present font changes the family and keeps the size and the
        // rest.
        QFont font = output_.output->font();
        font.setFamilies({QString::fromLatin1(kHieroglyphFamily)});
        output_.output->setFont(font);
    } else {
        // A default font sets no attributes of its own, so the view goes back to the font it
        // inherits, and drawsHieroglyphs() turns false with it.
        output_.output->setFont(QFont());
    }
}

QWidget* UIPageTextMode::buildActionButtons() {
    clearInputButton_ = makeIconButton(QStringLiteral("Clear Input"), LineIcon::Clear,
                                       QStringLiteral("clearInputButton"));
    pasteButton_ =
        makeIconButton(QStringLiteral("Paste"), LineIcon::Paste, QStringLiteral("pasteButton"));
    clearOutputButton_ = makeIconButton(QStringLiteral("Clear Output"), LineIcon::Clear,
                                        QStringLiteral("clearOutputButton"));
    copyButton_ = makeIconButton(kCopy, LineIcon::Copy, QStringLiteral("copyButton"));
    // As wide as its widest confirmation, so that the buttons beside it never move.
    copyButton_->ensurePolished();
    int copyWidth = 0;
    // kCopy comes last so that the button is left with its ordinary label after the measuring.
    for (const QString& label : {kCopied, kCopiedForAMinute, kCopy}) {
        copyButton_->setText(label);
        copyWidth = std::max(copyWidth, copyButton_->sizeHint().width());
    }
    copyButton_->setMinimumWidth(copyWidth);
    connect(clearInputButton_, &QPushButton::clicked, this, [this] { input_.input->clear(); });
    connect(pasteButton_, &QPushButton::clicked, this, &UIPageTextMode::pasteInput);
    connect(clearOutputButton_, &QPushButton::clicked, this, [this] { setOutput({}); });
    connect(copyButton_, &QPushButton::clicked, this, &UIPageTextMode::copyOutput);
    copiedTimer_.setSingleShot(true);
    copiedTimer_.setInterval(kCopiedMilliseconds);
    connect(&copiedTimer_, &QTimer::timeout, this, [this] {
        copyButton_->setText(kCopy);
        copyButton_->setAccessibleDescription({});
    });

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
    input_.input->editor()->setObjectName(QStringLiteral("inputField"));
    output_ = buildTextField(false, {}, kOutputLabel);
    output_.frame->setObjectName(QStringLiteral("outputFrame"));
    output_.output->setObjectName(QStringLiteral("outputField"));
    // Text the view hands to its copy handler takes the same route as the Copy button, so a
    // decrypted passage gets the same clipboard treatment as the whole output.
    output_.output->setCopyHandler([this](const QString& text) { copyText(text); });

    auto* divider = new QFrame;
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);

    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("workArea"));
    QHBoxLayout* row = makeRow();
    area->setLayout(row);
    row->addWidget(input_.frame, 1);
    row->addWidget(divider);
    row->addWidget(output_.frame, 1);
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
    // A switch to assistive technology too: checked while it reads "Hieroglyphs on".
    hieroglyphsButton_->setCheckable(true);
    connect(aboutButton_, &QPushButton::clicked, this, &UIPageTextMode::openAbout);
    connect(filesButton_, &QPushButton::clicked, this, &UIPageTextMode::openFilesScreen);
    // Toggled, not clicked: an assistive technology's "toggle" flips it without a click.
    connect(hieroglyphsButton_, &QPushButton::toggled, this, &UIPageTextMode::flipHieroglyphs);
    return {aboutButton_, filesButton_, hieroglyphsButton_};
}

void UIPageTextMode::closeEvent(QCloseEvent* event) {
    // While a run is on, the frame may refuse; the ignored event then leaves the window open. The
    // frame is told of an ending session because it asks no question in that case.
    event->setAccepted(frame_.mayClose(MyApp::endingSession(this)));
}

void UIPageTextMode::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The user can start typing at once.
    if (!focusedOnce_) {
        // Show events also come when the screen is shown again after being hidden; the flag then
        // leaves the focus where it was.
        focusedOnce_ = true;
        input_.input->currentWidget()->setFocus(Qt::OtherFocusReason);
    }
}

QString UIPageTextMode::inputField() const {
    return input_.input->text();
}

QString UIPageTextMode::outputField() const {
    return outputField_;
}

bool UIPageTextMode::obscurePasswords() const {
    return frame_.passwordRows()->obscurePasswords();
}

bool UIPageTextMode::drawsHieroglyphs() const {
    // The font itself is the record of how the output is drawn, so no separate flag can drift from
    // it. value(0) copes with a font that lists no families.
    return output_.output->font().families().value(0) == QLatin1String(kHieroglyphFamily);
}

void UIPageTextMode::redraw() {
    hieroglyphsButton_->setText(hieroglyphsLabel_);
    hieroglyphsButton_->setAccessibleName(hieroglyphsLabel_);
    // setChecked() emits toggled only on a change. After an ordinary flip the button already
    // matches the label and nothing follows. While busy the correction calls flipHieroglyphs()
    // once more, which keeps the label, finds both equal and ends there.
    hieroglyphsButton_->setChecked(hieroglyphsOn());

    // A ciphertext is one long word: it fills every line instead of breaking at its "/"
    // and "+" signs into ragged lines.
    output_.output->setWrap(lastRunEncrypted_ ? LongTextView::Wrap::anywhere
                                              : LongTextView::Wrap::atWordBoundaryOrAnywhere);

    // The switch alone is not enough: after a decryption the output keeps the main font even with
    // the label at "on". Comparing with the present drawing spares the view a needless font
    // change.
    const bool hieroglyphs = hieroglyphsOn() && lastRunEncrypted_;
    if (hieroglyphs != drawsHieroglyphs()) {
        // Only the drawing changes; the view shows the same text from the top.
        drawOutputInHieroglyphs(hieroglyphs);
    }
}

// Nothing else assigns outputField_, so the string that Copy reads stays the text last given to
// the view, whichever font draws it.
void UIPageTextMode::setOutput(const QString& text) {
    outputField_ = text;
    output_.output->setPlainText(text);
}

void UIPageTextMode::run(Direction kind) {
    // Only whether anything is left after trimming is decided here; the trimming and the
    // UTF-8 form of a text of millions of characters are made on the worker.
    const QString input = inputField();
    const QString& missingInput = kind == Direction::encrypt ? kNoTextToEncrypt : kNoTextToDecrypt;
    std::string password;
    // An empty string tells the frame that nothing is missing. The frame shows the reason for a
    // refusal itself, so there is nothing to report here, and the previous output stays.
    if (!frame_.admit(kind, isBlankScreenText(input) ? missingInput : QString(), password)) {
        return;
    }
    // The hash is all the run needs, so the password's characters are wiped as soon as it is made,
    // before the worker starts.
    SecureBytes passwordHash = passwordGearbox_.basicPasswordHash(password);
    secureWipe(password.data(), password.size());

    // Counting up first makes a doubtful text still waiting for its delay stale, so it cannot
    // refill the output emptied on the next line.
    ++runNumber_;
    setOutput({});
    // Set before redraw(), which picks wrapping and font by it. The output is empty by now, so an
    // old text is never redrawn under the new run's rules.
    lastRunEncrypted_ = kind == Direction::encrypt;
    redraw();
    // The worker gets its own engine and argument list; nothing is shared while it runs (the
    // input is an implicitly shared copy, which the screen never writes to). Its progress
    // reaches the wait screen as queued signals.
    TextEngine engine = engine_;
    const std::shared_ptr<ProgressRelay> relay = connectProgress(this);
    engine.setProgressObserver(ProgressRelay::textObserver(relay, kind == Direction::encrypt));
    // The job moves the password hash out of its own capture, hence mutable, and so can be called
    // only once. The ready-made RunResult is of kind message and not empty, which finishRun()
    // shows in a dialog for either direction.
    frame_.start<RunResult>(
        kind, relay,
        [engine = std::move(engine), passwordHash = std::move(passwordHash), input,
         entry = options_.engineEntry, kind]() mutable {
            TextArguments arguments{std::move(passwordHash), trimmedScreenText(input)};
            return prepareResult(entry(engine, arguments, kind));
        },
        RunResult{TextOutcome::Kind::message, kWorkerFailed, false},
        [this, kind](const RunResult& result) { finishRun(kind, result); });
}

UIPageTextMode::RunResult UIPageTextMode::prepareResult(const TextResult& result) {
    // This runs on the worker, so it is static and touches no member of the screen. Whether the
    // list had entries is kept apart from the text, because finishRun() stays silent about an
    // empty list after an encryption.
    const TextOutcome outcome = readTextResult(result);
    return {outcome.kind, fromCore(outcome.text), result.empty()};
}

void UIPageTextMode::finishRun(Direction kind, const RunResult& result) {
    if (kind == Direction::encrypt) {
        // A fresh ciphertext is the second entry whatever the first says.
        if (result.kind == TextOutcome::Kind::success || result.kind == TextOutcome::Kind::fail ||
            result.kind == TextOutcome::Kind::otherVerdict) {
            setOutput(result.text);
        } else if (!result.empty) {
            // Kinds message and malformed end up here: an encryption result that has entries is
            // put to the user even when malformed.
            common_.messageUser(result.text, this);
        }
        return;
    }
    // From here on the run was a decryption, where the kind alone decides and the empty flag is
    // not looked at.
    switch (result.kind) {
    case TextOutcome::Kind::message:
        common_.messageUser(result.text, this);
        break;
    case TextOutcome::Kind::success:
        setOutput(result.text);
        break;
    case TextOutcome::Kind::fail:
        // The caution comes first; the doubtful text follows once it has been read.
        common_.messageUserTextDecryptFail(
            this, [guard = QPointer<UIPageTextMode>(this), text = result.text] {
                if (guard != nullptr) {
                    guard->showDoubtfulText(text);
                }
            });
        break;
    // Nothing is shown, and the output stays empty as run() left it.
    case TextOutcome::Kind::otherVerdict:
    case TextOutcome::Kind::malformed:
        break;
    }
}

void UIPageTextMode::showDoubtfulText(const QString& text) {
    // The number is taken when the caution has been read, not when the run ended. If run 3 is
    // current here and run 4 starts within the 300 ms, 3 no longer equals 4 and the text is
    // dropped. With the screen as its context, the timer does nothing once the screen is
    // destroyed.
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
    // No text or an empty one leaves the input alone. Anything else replaces the whole input, not
    // just the selection as the keyboard's paste does, and setText() picks editor or viewer by
    // size.
    if (text.has_value() && !text->isEmpty()) {
        input_.input->setText(*text);
    }
}

void UIPageTextMode::copyOutput() {
    if (!outputField_.isEmpty()) {
        copyText(outputField_);
    }
}

void UIPageTextMode::copyText(const QString& text) {
    // A ciphertext is safe to keep; a decrypted text is kept out of clipboard history, and
    // does not linger on the clipboard either.
    const bool decrypted = !lastRunEncrypted_;
    // Before the first run lastRunEncrypted_ is false, so a text would count as decrypted, the
    // stricter of the two treatments.
    options_.seams.writeClipboardText(text, decrypted);
    ClipboardExpiry* expiry = decrypted ? MyApp::clipboardExpiry(this) : nullptr;
    if (expiry != nullptr) {
        expiry->watch(text, options_.seams);
    }
    // A brief sign that it worked, in place of a dialog.
    copyButton_->setText(expiry != nullptr ? kCopiedForAMinute : kCopied);
    copyButton_->setAccessibleDescription(
        expiry != nullptr ? QStringLiteral("Copied to the clipboard, which is cleared of it in a "
                                           "minute and when the app closes")
                          : QStringLiteral("Copied to the clipboard"));
    // Starting a running timer begins its time anew, so a second copy gets its full confirmation.
    // The interval is passed each time because the two labels stay for 1500 and 3000 ms.
    copiedTimer_.start(expiry != nullptr ? kCopiedForAMinuteMilliseconds : kCopiedMilliseconds);
}

bool UIPageTextMode::hieroglyphsOn() const {
    // The label is the only store of the switch. This works because "Hieroglyphs off" contains no
    // "on"; a reworded label has to keep that true.
    return hieroglyphsLabel_.contains(QLatin1String("on"));
}

void UIPageTextMode::flipHieroglyphs() {
    if (!frame_.isBusy()) {
        hieroglyphsLabel_ = hieroglyphsOn() ? kHieroglyphsOff : kHieroglyphsOn;
    }
    // The button has flipped its checked state already; while busy this puts it back.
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
    // The seams go along, so the platform calls chosen for this screen are passed on to the
    // switch.
    MyApp::switchScreen(this, WorkScreen::files, options_.seams);
}

} // namespace vextrel
