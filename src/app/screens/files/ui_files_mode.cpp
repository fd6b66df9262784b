/*
 * Builds the widgets of the files screen, connects their signals and answers the clicks.
 * selectedFiles_ and the selection panel hold the same files in the same order, so a card's
 * position is also the index of its path, and the two are changed together. The slots that shorten
 * the list or leave for another screen first ask the frame whether a run is going, and do nothing
 * if it is. The drag slots only keep the flag and the highlight in step.
 */
#include "screens/files/ui_files_mode.h"

#include "screens/files/destination_label.h"
#include "screens/files/drop_zone.h"
#include "screens/files/selection_panel.h"
#include "screens/password_rows.h"
#include "shell/launcher.h"
#include "shell/my_app.h"
#include "widgets/theme.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>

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

// Members are initialised in the order the header declares them, so options_ is ready when engine_
// and frame_ read from it. They must read options_ and not the parameter, which has been moved
// from by then.
UIFilesMode::UIFilesMode(FilesScreenOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), engine_(options_.engine),
      frame_(
          this, common_, kDecryptLabel, kEncryptLabel, 8,
          [this](Direction direction) { run(direction); }, options_.seams.exitProcess) {
    setObjectName(QStringLiteral("filesScreen"));
    setAccessibleName(QStringLiteral("Files screen"));

    // The build calls come before setTabChain because they assign destination_ and selection_,
    // which are null until then.
    frame_.addBand(buildDestinationBand());
    frame_.addBand(buildWorkArea(), 1);
    frame_.addFoot(buildFootButtons());
    // The cards join the chain after "Clear All".
    frame_.setTabChain({destination_, selection_->clearAllButton()});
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
    // A click on a card takes that file off the list.
    connect(selection_, &SelectionPanel::cardClicked, this, &UIFilesMode::removeFile);
    connect(selection_->clearAllButton(), &QPushButton::clicked, this, &UIFilesMode::clearAll);

    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("workArea"));
    QHBoxLayout* row = makeRow();
    // The widgets are made without a parent; once the row is the area's layout, adding them makes
    // the area their parent and owner.
    area->setLayout(row);
    // Two fifths for the drop zone, three for the selection.
    row->addWidget(dropZone_, 2);
    row->addWidget(divider);
    row->addWidget(selection_, 3);
    return area;
}

QList<QPushButton*> UIFilesMode::buildFootButtons() {
    aboutButton_ =
        makeButton(QStringLiteral("About"), Tone::Standard, QStringLiteral("aboutButton"));
    textButton_ = makeButton(QStringLiteral("Text"), Tone::Standard, QStringLiteral("textButton"));
    filePickerButton_ = makeButton(QStringLiteral("File Picker"), Tone::Standard,
                                   QStringLiteral("filePickerButton"));
    connect(aboutButton_, &QPushButton::clicked, this, &UIFilesMode::openAbout);
    connect(textButton_, &QPushButton::clicked, this, &UIFilesMode::openTextScreen);
    connect(filePickerButton_, &QPushButton::clicked, this, &UIFilesMode::filePicker);
    return {aboutButton_, textButton_, filePickerButton_};
}

void UIFilesMode::closeEvent(QCloseEvent* event) {
    // The frame decides, knowing whether the session is ending. An event that is not accepted
    // leaves the screen open.
    event->setAccepted(frame_.mayClose(MyApp::endingSession(this)));
}

bool UIFilesMode::obscurePasswords() const {
    return frame_.passwordRows()->obscurePasswords();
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
    // The bounds are tested before either list is touched: with three files, 0 to 2 pass, while -1
    // and 3 are ignored.
    if (frame_.isBusy() || index < 0 || index >= selectedFiles_.size()) {
        return;
    }
    selectedFiles_.removeAt(index);
    selection_->removeFile(index);
}

void UIFilesMode::clearAll() {
    if (frame_.isBusy()) {
        return;
    }
    // Only the files go; the write folder stays chosen.
    selectedFiles_.clear();
    selection_->clearFiles();
}

void UIFilesMode::openAbout() {
    if (frame_.isBusy()) {
        return;
    }
    common_.messageUser(kAbout, this);
}

void UIFilesMode::openTextScreen() {
    if (frame_.isBusy()) {
        return;
    }
    // The seams go along so that the text screen makes its platform calls through the same ones as
    // this screen.
    MyApp::switchScreen(this, WorkScreen::text, options_.seams);
}

} // namespace vextrel
