#include "screens/files/ui_files_mode.h"

#include "screens/files/destination_label.h"
#include "screens/files/drop_zone.h"
#include "screens/files/selection_panel.h"
#include "screens/password_rows.h"
#include "screens/screen_title_bar.h"
#include "shell/launcher.h"
#include "shell/my_app.h"
#include "widgets/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vextrel {

namespace {

const QString kAbout = QStringLiteral("about");

QHBoxLayout* makeRow() {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    return row;
}

} // namespace

std::vector<std::string> callManager(const FileEngine& engine, FileBatchArguments& arguments) {
    return engine.manager(arguments);
}

UIFilesMode::UIFilesMode(FilesScreenOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), engine_(options_.engine) {
    setObjectName(QStringLiteral("filesScreen"));
    setAccessibleName(QStringLiteral("Files screen"));

    titleBar_ = new ScreenTitleBar(kDecryptLabel, kEncryptLabel);
    connect(titleBar_->encryptButton(), &QPushButton::clicked, this, &UIFilesMode::encryptRun);
    connect(titleBar_->decryptButton(), &QPushButton::clicked, this, &UIFilesMode::decryptRun);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 16);
    body->setSpacing(8);
    body->addWidget(buildDestinationBand());
    body->addWidget(buildWorkArea(), 1);
    body->addWidget(buildCredentials());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(titleBar_);
    column->addLayout(body, 1);

    setTabOrder();
    launcher(this, common_, options_.seams);
}

UIFilesMode::~UIFilesMode() = default;

QWidget* UIFilesMode::buildDestinationBand() {
    destination_ = new DestinationLabel;
    connect(destination_, &DestinationLabel::clicked, this, &UIFilesMode::folderPicker);
    return destination_;
}

QWidget* UIFilesMode::buildWorkArea() {
    dropZone_ = new DropZone;
    connect(dropZone_, &DropZone::dragEntered, this, &UIFilesMode::dragEntered);
    connect(dropZone_, &DropZone::dragLeft, this, &UIFilesMode::dragLeft);
    connect(dropZone_, &DropZone::filesDropped, this, &UIFilesMode::processNewFiles);

    auto* divider = new QFrame;
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);

    selection_ = new SelectionPanel;
    connect(selection_, &SelectionPanel::cardClicked, this, &UIFilesMode::removeFile);
    connect(selection_->clearAllButton(), &QPushButton::clicked, this, &UIFilesMode::clearAll);

    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("workArea"));
    QHBoxLayout* row = makeRow();
    area->setLayout(row);
    // Two fifths for the drop zone, three for the selection.
    row->addWidget(dropZone_, 2);
    row->addWidget(divider);
    row->addWidget(selection_, 3);
    return area;
}

QWidget* UIFilesMode::buildCredentials() {
    passwordRows_ = new PasswordRows;
    aboutButton_ =
        makeButton(QStringLiteral("About"), Tone::Standard, QStringLiteral("aboutButton"));
    textButton_ = makeButton(QStringLiteral("Text"), Tone::Standard, QStringLiteral("textButton"));
    filePickerButton_ = makeButton(QStringLiteral("File Picker"), Tone::Standard,
                                   QStringLiteral("filePickerButton"));
    connect(aboutButton_, &QPushButton::clicked, this, &UIFilesMode::openAbout);
    connect(textButton_, &QPushButton::clicked, this, &UIFilesMode::openTextScreen);
    connect(filePickerButton_, &QPushButton::clicked, this, &UIFilesMode::filePicker);

    auto* band = new QWidget;
    band->setObjectName(QStringLiteral("credentials"));
    auto* column = new QVBoxLayout(band);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(passwordRows_);
    column->addSpacing(4);
    QHBoxLayout* buttons = makeRow();
    // Evenly spaced: equal free space before, between and after the three.
    buttons->addStretch(1);
    buttons->addWidget(aboutButton_);
    buttons->addStretch(1);
    buttons->addWidget(textButton_);
    buttons->addStretch(1);
    buttons->addWidget(filePickerButton_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return band;
}

// Top to bottom, left to right, as the screen reads; the cards join after "Clear All".
void UIFilesMode::setTabOrder() {
    const QList<QWidget*> order = {titleBar_->decryptButton(),
                                   titleBar_->encryptButton(),
                                   destination_,
                                   selection_->clearAllButton(),
                                   passwordRows_->passwordEdit(),
                                   passwordRows_->passwordEye(),
                                   passwordRows_->passwordCheckEdit(),
                                   passwordRows_->passwordCheckEye(),
                                   aboutButton_,
                                   textButton_,
                                   filePickerButton_};
    for (qsizetype i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

bool UIFilesMode::obscurePasswords() const {
    return passwordRows_->obscurePasswords();
}

void UIFilesMode::dragEntered() {
    isDragging_ = true;
    dropZone_->setHighlighted(true);
}

void UIFilesMode::dragLeft() {
    isDragging_ = false;
    dropZone_->setHighlighted(false);
}

void UIFilesMode::removeFile(qsizetype index) {
    if (isBusy_ || index < 0 || index >= selectedFiles_.size()) {
        return;
    }
    selectedFiles_.removeAt(index);
    selection_->removeFile(index);
}

void UIFilesMode::clearAll() {
    if (isBusy_) {
        return;
    }
    selectedFiles_.clear();
    selection_->clearFiles();
}

void UIFilesMode::openAbout() {
    if (isBusy_) {
        return;
    }
    common_.messageUser(kAbout, this);
}

void UIFilesMode::openTextScreen() {
    if (isBusy_) {
        return;
    }
    MyApp::switchScreen(this, WorkScreen::text, options_.seams);
}

} // namespace vextrel
