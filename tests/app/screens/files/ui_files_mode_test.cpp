/*
 * Drives the files screen in a real window by drags, clicks and keys, and checks the selection,
 * the messages, the runs and the ways a run can end. The outer edges are replaced by seams:
 * pickers answer from a queue, an exit is written down instead of ending the process, and the
 * batch entry records its arguments before it runs the real engine with short streams. A usual
 * test drops files, chooses a folder, fills in the passwords, presses a run button and reads the
 * report on top. Picker answers and probe switches must be set before the press that uses them,
 * and a held run needs its gate released before it can end.
 */
#include "app_test_support.h"
#include "file_engine_tuning.h"
#include "screens/engine_run.h"
#include "screens/files/destination_label.h"
#include "screens/files/drop_zone.h"
#include "screens/files/file_card.h"
#include "screens/files/paths.h"
#include "screens/files/ui_files_mode.h"
#include "screens/home_screen.h"
#include "screens/password_rows.h"
#include "screens/screen_fixture.h"
#include "screens/screen_input.h"
#include "screens/text/ui_page_text_mode.h"
#include "shell/session_end.h"
#include "vextrel/messages.h"
#include "widgets/labelled_frame.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

namespace vextrel::test {
namespace {

// Short streams and no pauses keep real batches fast; the file format is the same.
constexpr std::size_t kTestSteps = 1000;

// The expected wording is spelled out here, so a change of these messages on the screen makes the
// tests fail.
const QString kFoldersHeading = QStringLiteral("Folders are not supported and were ignored:");
const QString kDuplicatesHeading = QStringLiteral("Duplicate files were not added:");
const QString kNoFilesToEncrypt =
    QStringLiteral("Either no files are selected to encrypt, or no folder to write to.");
const QString kNoFilesToDecrypt =
    QStringLiteral("Either no files are selected to decrypt, or no folder to write to.");
// The local constant hides the core one of the same name, so the core one must be written with its
// namespace; without it the initialiser would refer to the constant being defined.
const QString kPasswordTooShort = fromCore(vextrel::kPasswordTooShort);
const QString kPasswordsDiffer = fromCore(vextrel::kPasswordsDiffer);

// What a run of the files screen handed its batch entry.
struct BatchCall {
    // The entry is handed a hash of the password, so this is what the tests can compare, not the
    // typed text.
    SecureBytes passwordHash;
    std::filesystem::path writeDirectory;
    std::vector<std::filesystem::path> files;
    std::string mode;
};

// Runs the real engine, with short streams, or fails.
struct BatchProbe : EngineProbe<BatchCall> {
    // Atomic because the test sets it on the interface thread while the entry reads it on the
    // worker's thread.
    std::atomic<bool> fail = false;
};

// The returned entry holds its own share of the probe, so the probe stays alive as long as a
// screen or a run still has the entry.
BatchEntry probeEntry(const std::shared_ptr<BatchProbe>& probe) {
    return [probe](const FileEngine& engine, FileBatchArguments& arguments) {
        // Recorded before the failure switch is looked at, so a run that is made to fail is
        // counted too.
        probe->record(
            {arguments.passwordHash, arguments.writeDirectory, arguments.files, arguments.mode});
        // Stands for a worker that breaks down as a whole, unlike a single file that fails and
        // gets its own line in the report.
        if (probe->fail) {
            throw std::runtime_error("the worker broke down");
        }
        // The new engine takes over the options of the one the screen made and changes just the
        // stream length, so the screen's own settings still apply to the batch.
        FileEngineTuning tuning;
        tuning.streamSteps = kTestSteps;
        return FileEngine(engine.options(), tuning).manager(arguments);
    };
}

// What a picker seam answers next: paths, a cancel, or a failure.
struct PickerAnswer {
    // Chosen hands `paths` over, Cancelled becomes an empty optional, and Failed makes the seam
    // throw.
    enum class Kind { Chosen, Cancelled, Failed };
    // The default is a cancel, so a picker opened with no answer queued behaves as if the user had
    // closed it.
    Kind kind = Kind::Cancelled;
    QStringList paths;
};

PickerAnswer chosen(const QStringList& paths) {
    return {PickerAnswer::Kind::Chosen, paths};
}

// The seams built here capture `this`, so the window and its screens must not use them after the
// fixture is gone. Screens made later in a test get the same probe, answer queue and exit list.
class FilesScreen : public WorkScreenTest<UIFilesMode, BatchProbe> {
protected:
    void SetUp() override {
        // Checked before the window is opened. A fatal failure in SetUp keeps GoogleTest from
        // running the test body, so no test works with an invalid folder.
        ASSERT_TRUE(temp_.isValid());
        WorkScreenTest::SetUp();
    }

    UIFilesMode* makeScreen() override { return new UIFilesMode(options()); }

    // Builds a fresh set of options at each call, all of them tied to this fixture, so a
    // replacement screen can be made in the middle of a test.
    FilesScreenOptions options() {
        FilesScreenOptions options;
        // The pause between files would only slow the tests down.
        options.engine.pauseBetweenFiles = std::chrono::milliseconds(0);
        options.batchEntry = probeEntry(probe_);
        // The status is noted and the call returns, so a test goes on running after the point
        // where the program would have ended and can check what is left on screen.
        options.seams.exitProcess = [this](int status) { exits_.push_back(status); };
        // The three outcomes of a picker take three routes: an exception for a failure, an empty
        // optional for a cancel, and a list for a choice.
        options.seams.pickFiles = [this](QWidget*) -> std::optional<QStringList> {
            const PickerAnswer answer = nextAnswer();
            if (answer.kind == PickerAnswer::Kind::Failed) {
                throw std::runtime_error("no picker");
            }
            if (answer.kind == PickerAnswer::Kind::Cancelled) {
                return std::nullopt;
            }
            return answer.paths;
        };
        options.seams.pickFolder = [this](QWidget*) -> std::optional<QString> {
            const PickerAnswer answer = nextAnswer();
            if (answer.kind == PickerAnswer::Kind::Failed) {
                throw std::runtime_error("no picker");
            }
            if (answer.kind == PickerAnswer::Kind::Cancelled) {
                return std::nullopt;
            }
            // value(0) gives a null string when the answer has no paths, where at(0) would be out
            // of range.
            return answer.paths.value(0);
        };
        return options;
    }

    // Both pickers draw from this one queue, so answers must be queued in the order in which the
    // pickers will open.
    PickerAnswer nextAnswer() {
        ++pickerCalls_;
        // Taken while the picker counts as open, and overwritten at each call, so it tells about
        // the latest picker. The screen can be null when another kind of screen is current.
        pickingSeen_ = screen() != nullptr && screen()->isPicking();
        // The hook runs before this call takes its answer, so a picker opened from inside the hook
        // would take the front answer first.
        if (whilePicking_) {
            whilePicking_();
        }
        if (answers_.empty()) {
            return {};
        }
        PickerAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    DropZone* dropZone() const { return find<DropZone>("dropZone"); }
    DestinationLabel* destination() const { return find<DestinationLabel>("destinationLabel"); }
    // The cards come in the order of the object tree, which the tests rely on as the order of the
    // selection when they index into this list.
    QList<FileCard*> cards() const {
        return window_->currentScreen()->findChildren<FileCard*>(QStringLiteral("fileCard"));
    }

    // A file with the given content under the temporary folder; folders on the way are made.
    QString makeFile(const QString& relative, const QByteArray& content = "some content") const {
        // Two relative paths with different folders and the same last part give two files of one
        // name, which is how the duplicate tests make their input.
        const QString path = temp_.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // `file` is closed when the function returns, so the content is written out before the
        // caller uses the path.
        file.write(content);
        return path;
    }
    QString makeFolder(const QString& relative) const {
        const QString path = temp_.filePath(relative);
        // mkpath also succeeds when the folder is already there, so the same name may be asked for
        // twice.
        QDir().mkpath(path);
        return path;
    }

    // Drag events keep a bare pointer to their data. The caller must hold the returned object
    // until the last event of the drag has been sent.
    static std::unique_ptr<QMimeData> dragOf(const QStringList& paths) {
        auto mime = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths) {
            urls.append(QUrl::fromLocalFile(path));
        }
        mime->setUrls(urls);
        return mime;
    }

    // Where Qt delivers a drag from outside at a point of the window: the innermost widget
    // there that takes drops.
    QWidget* dropTargetAt(const QPoint& inWindow) const {
        // childAt gives the innermost visible child, which is an open dialog if one covers the
        // point. From there the walk goes up until a widget takes drops or the window is reached.
        // It gives null if neither the widgets on the way nor the window takes drops.
        QWidget* widget = window_->childAt(inWindow);
        while (widget != nullptr && !widget->acceptDrops() && !widget->isWindow()) {
            widget = widget->parentWidget();
        }
        return widget != nullptr && widget->acceptDrops() ? widget : nullptr;
    }

    // In window coordinates, so it also works as the place of a drag while a dialog lies over the
    // zone.
    QPoint dropZoneCentre() const {
        return dropZone()->mapTo(window_.get(), dropZone()->rect().center());
    }

    // A drag from outside the application that enters the window at `inWindow` (by default the
    // middle of the drop zone) and drops its files there. Returns whether the drop was taken.
    bool drop(const QStringList& paths, std::optional<QPoint> inWindow = std::nullopt) const {
        const QPoint at = inWindow.value_or(dropZoneCentre());
        // The target is chosen once, on entry, and gets the whole drag, as Qt does it.
        QWidget* target = dropTargetAt(at);
        if (target == nullptr) {
            return false;
        }
        const auto mime = dragOf(paths);
        // Event positions are in the coordinates of the widget that receives them.
        const QPoint local = target->mapFrom(window_.get(), at);
        QDragEnterEvent enter(local, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDragMoveEvent move(local, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        // The answer to the move decides whether a drop may follow. After a refusal the target is
        // sent a leave, so it can end what the entry began.
        if (!move.isAccepted()) {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(target, &leave);
            return false;
        }
        QDropEvent dropped(QPointF(local), Qt::CopyAction, mime.get(), Qt::LeftButton,
                           Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        // Lets follow-up work finish first, so the caller sees the selection after the drop and
        // not in between.
        settle();
        return dropped.isAccepted();
    }

    void setFolder(const QString& folder) {
        // Queued before the click, because the picker is answered during it. An answer still
        // waiting in the queue would be used first.
        answers_.push_back(chosen({folder}));
        click(destination());
    }

    // Drops `file`, chooses a folder, types the passwords and starts an encryption that the
    // probe holds until its gate is released.
    void startHeldEncryptRun(const QString& file) {
        // The probe's hold is set before the click because the worker may reach the entry at once.
        // Callers that need the worker to be inside the entry still have to wait until callCount()
        // is 1, and must release the gate for the run to end.
        drop({file});
        setFolder(makeFolder(QStringLiteral("out")));
        fillPasswords(QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));
        probe_->hold = true;
        click(button("encryptButton"));
    }

    void fillPasswords(const QString& password, const QString& check) const {
        find<QLineEdit>("passwordField")->setText(password);
        find<QLineEdit>("passwordCheckField")->setText(check);
    }

    // The bands of the result report on top, top to bottom: failures as "!text".
    QStringList reportRows() const {
        // Rows follow the order of the dialog's object tree; no positions are measured here.
        QStringList rows;
        OverlayDialog* dialog = topDialog();
        if (dialog == nullptr || dialog->objectName() != QLatin1String("resultReport")) {
            // A marker row instead of an empty list, so a missing report cannot pass for an empty
            // one and the failed comparison says what went wrong.
            return {QStringLiteral("<no report>")};
        }
        for (QLabel* label : dialog->findChildren<QLabel*>(QStringLiteral("bandText"))) {
            // The label does not know its kind; the object name of the band around it does.
            const bool failure =
                label->parentWidget()->objectName() == QLatin1String("failureBand");
            rows.append((failure ? QStringLiteral("!") : QString()) + label->text());
        }
        return rows;
    }

    // A new folder for each test, deleted with its content when the fixture goes.
    QTemporaryDir temp_;
    // Answers still to be given, front first; an empty queue means a cancel.
    std::deque<PickerAnswer> answers_;
    // Runs while a picker is open, to try what the user could do meanwhile. Empty in most uses.
    std::function<void()> whilePicking_;
    int pickerCalls_ = 0;
    bool pickingSeen_ = false;
};

TEST_F(FilesScreen, StartsEmptyWithItsLabelsAndThePasswordsHidden) {
    UIFilesMode* files = screen();
    ASSERT_NE(files, nullptr);
    EXPECT_TRUE(files->selectedFiles().isEmpty());
    // No folder chosen yet is an empty optional, not an empty string.
    EXPECT_FALSE(files->writeFolder().has_value());
    EXPECT_FALSE(files->isDragging());
    EXPECT_FALSE(files->isPicking());
    EXPECT_FALSE(files->isBusy());
    // Hidden by default, as on the text screen: a password on screen can be read over the
    // user's shoulder.
    EXPECT_TRUE(files->obscurePasswords());
    EXPECT_EQ(find<QLineEdit>("passwordField")->echoMode(), QLineEdit::Password);

    // The object names are what the tests find the buttons by. A missing one is reported by that
    // name and ends the test before the null pointer is used.
    const std::vector<std::pair<const char*, QString>> buttons = {
        {"decryptButton", QStringLiteral("Decrypt Selected Files")},
        {"encryptButton", QStringLiteral("Encrypt Selected Files")},
        {"clearAllButton", QStringLiteral("Clear All")},
        {"aboutButton", QStringLiteral("About")},
        {"textButton", QStringLiteral("Text")},
        {"filePickerButton", QStringLiteral("File Picker")},
    };
    for (const auto& [name, label] : buttons) {
        QPushButton* b = button(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), label) << name;
    }
    EXPECT_EQ(button("encryptButton")->property("tone").toString(), QStringLiteral("green"));
    EXPECT_EQ(button("decryptButton")->property("tone").toString(), QStringLiteral("black"));
    EXPECT_EQ(destination()->lines(),
              QStringList{QStringLiteral("Click to Select Write Destination Folder")});
    EXPECT_EQ(find<QLabel>("selectionHeading")->text(), QStringLiteral("Selected Files"));
    EXPECT_TRUE(find<QLabel>("nothingSelected")->isVisible());
    EXPECT_EQ(find<QLabel>("nothingSelected")->text(), QStringLiteral("Nothing selected."));
    EXPECT_EQ(find<LabelledFrame>("passwordRow")->label(),
              QStringLiteral("Password or passphrase"));
    EXPECT_EQ(find<LabelledFrame>("passwordCheckRow")->label(),
              QStringLiteral("Password / passphrase check"));
    EXPECT_FALSE(dropZone()->highlighted());
}

// Where each part sits, at the minimum window size.
TEST_F(FilesScreen, LayoutFitsTheSmallestWindow) {
    // Positions are mapped to the window because the compared widgets have different parents.
    auto left = [this](QWidget* w) { return w->mapTo(window_.get(), QPoint()).x(); };
    auto top = [this](QWidget* w) { return w->mapTo(window_.get(), QPoint()).y(); };
    EXPECT_LT(left(button("decryptButton")), left(button("encryptButton")));
    EXPECT_LT(left(button("aboutButton")), left(button("textButton")));
    EXPECT_LT(left(button("textButton")), left(button("filePickerButton")));

    // Title bar, destination band, work area, credentials: top to bottom.
    auto* selection = find<QWidget>("selectionPanel");
    EXPECT_LT(top(button("encryptButton")), top(destination()));
    EXPECT_LT(top(destination()) + destination()->height(), top(dropZone()));
    EXPECT_LT(top(dropZone()) + dropZone()->height(), top(find<QWidget>("passwordRow")));

    // Two fifths for the drop zone, three for the selection.
    EXPECT_LT(left(dropZone()) + dropZone()->width(), left(selection));
    // With a zone of 400 and a selection of 600 pixels this gives 400 * 3 / 600 = 2. The tolerance
    // leaves room for rounding to whole pixels.
    EXPECT_NEAR(dropZone()->width() * 3.0 / selection->width(), 2.0, 0.1);
    EXPECT_GT(dropZone()->height(), 150) << "the work area takes the height the bands leave";

    expectEveryNamedWidgetFits();
}

TEST_F(FilesScreen, EveryControlHasANameAndTabVisitsThemInReadingOrder) {
    const QString a = makeFile(QStringLiteral("a.txt"));
    const QString b = makeFile(QStringLiteral("b.txt"));
    drop({a, b});
    expectEveryFocusableWidgetIsNamed();
    // Two cards, so the test also sees whether Tab goes through the cards in list order.
    const QList<FileCard*> shown = cards();
    ASSERT_EQ(shown.size(), 2);
    const std::vector<QWidget*> order = {button("decryptButton"),
                                         button("encryptButton"),
                                         destination(),
                                         button("clearAllButton"),
                                         shown[0],
                                         shown[1],
                                         find<QWidget>("passwordField"),
                                         find<QWidget>("passwordEye"),
                                         find<QWidget>("passwordCheckField"),
                                         find<QWidget>("passwordCheckEye"),
                                         button("aboutButton"),
                                         button("textButton"),
                                         button("filePickerButton")};
    // The next widget that Tab reaches from each one.
    auto nextTabStop = [](QWidget* from) {
        // The focus chain also holds widgets that Tab passes over, so those without a Tab policy
        // and the hidden ones are skipped. Stopping at `from` keeps the loop finite when nothing
        // else can take the focus.
        QWidget* w = from->nextInFocusChain();
        while (w != from && (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible())) {
            w = w->nextInFocusChain();
        }
        return w;
    };
    // Neighbours are compared in pairs, so an unexpected stop between two of them shows up under
    // the name of the widget before it. The step from the last one back to the first is not
    // checked.
    for (std::size_t i = 1; i < order.size(); ++i) {
        EXPECT_EQ(nextTabStop(order[i - 1]), order[i]) << order[i - 1]->objectName().toStdString();
    }
}

TEST_F(FilesScreen, TheDragHighlightFollowsTheDragAndADropEndsItBeforeTheFilesAreTaken) {
    const QString a = makeFile(QStringLiteral("a.txt"));
    const auto mime = dragOf({a});
    // The events go straight to the zone, so the position is in the zone's own coordinates.
    const QPoint centre = dropZone()->rect().center();

    QDragEnterEvent enter(centre, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dropZone(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(screen()->isDragging());
    EXPECT_TRUE(dropZone()->highlighted());

    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(dropZone(), &leave);
    EXPECT_FALSE(screen()->isDragging());
    EXPECT_FALSE(dropZone()->highlighted());
    EXPECT_TRUE(screen()->selectedFiles().isEmpty());

    // A drop reports the leave first, so the highlight is off before the files are taken.
    QCoreApplication::sendEvent(dropZone(), &enter);
    ASSERT_TRUE(screen()->isDragging());
    QStringList reports;
    // Both signals write into one list, which shows their order and not just that they were sent.
    QObject::connect(dropZone(), &DropZone::dragLeft, screen(),
                     [&] { reports.append(QStringLiteral("left")); });
    QObject::connect(dropZone(), &DropZone::filesDropped, screen(),
                     [&] { reports.append(QStringLiteral("dropped")); });
    QDropEvent dropped(QPointF(centre), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dropZone(), &dropped);
    EXPECT_EQ(reports, (QStringList{QStringLiteral("left"), QStringLiteral("dropped")}));
    EXPECT_FALSE(screen()->isDragging());
    EXPECT_FALSE(dropZone()->highlighted());
    EXPECT_EQ(screen()->selectedFiles(), QStringList{a});
}

TEST_F(FilesScreen, ADragWithoutLocalFilesIsNotTaken) {
    QMimeData mime;
    // The data does contain a URL, so having URLs is not enough: they have to name local files.
    mime.setUrls({QUrl(QStringLiteral("https://example.org/a.txt"))});
    mime.setText(QStringLiteral("some text"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dropZone(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(screen()->isDragging());
}

// A dialog over the window takes every input but files dragged onto the drop zone.
TEST_F(FilesScreen, ADropReachesTheZoneThroughAnOpenDialog) {
    const QString a = makeFile(QStringLiteral("a.txt"));
    const QString b = makeFile(QStringLiteral("b.txt"));
    click(button("aboutButton"));
    ASSERT_NE(topDialog(), nullptr);
    // With a dialog open it is the dialog that receives the drag, so a drop can reach the zone
    // only if the dialog passes it on.
    ASSERT_EQ(dropTargetAt(dropZoneCentre()), topDialog());

    // Elsewhere in the window a drop goes nowhere.
    auto* selection = find<QWidget>("selectionPanel");
    EXPECT_FALSE(drop({b}, selection->mapTo(window_.get(), selection->rect().center())));
    EXPECT_FALSE(screen()->isDragging());

    // The highlight follows a drag into the zone and out again.
    const auto mime = dragOf({a});
    QDragEnterEvent enter(dropZoneCentre(), Qt::CopyAction, mime.get(), Qt::LeftButton,
                          Qt::NoModifier);
    // Sent to the dialog, yet the state is read from the screen: the dialog has to hand on the
    // entry and the leave as well as the drop.
    QCoreApplication::sendEvent(topDialog(), &enter);
    EXPECT_TRUE(screen()->isDragging());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(topDialog(), &leave);
    EXPECT_FALSE(screen()->isDragging());

    EXPECT_TRUE(drop({a}));
    EXPECT_EQ(screen()->selectedFiles(), QStringList{a});
    EXPECT_FALSE(screen()->isDragging());
}

TEST_F(FilesScreen, AFolderDroppedWithFilesIsReportedAndTheFilesAreAdded) {
    const QString a = makeFile(QStringLiteral("a.txt"));
    const QString folder = makeFolder(QStringLiteral("photos"));
    const QString b = makeFile(QStringLiteral("b.bin"));
    // The folder stands between the two files, so this also shows that an ignored entry does not
    // stop the ones after it.
    drop({a, folder, b});
    EXPECT_EQ(screen()->selectedFiles(), (QStringList{a, b}));
    // The message names the folder by its last part, not by its full path.
    EXPECT_EQ(shownMessage(), kFoldersHeading + QStringLiteral("\n\nphotos\n"));
}

TEST_F(FilesScreen, DuplicatesAreFoundByExactNameAgainstTheListAsItStoodBefore) {
    const QString first = makeFile(QStringLiteral("one/report.txt"));
    drop({first});
    ASSERT_EQ(screen()->selectedFiles(), QStringList{first});

    // The same name from another folder is refused; a name differing in case is a new file.
    const QString sameName = makeFile(QStringLiteral("two/report.txt"));
    const QString otherCase = makeFile(QStringLiteral("two/Report.txt"));
    // The list holds one/report.txt at this point. "report.txt" matches that name and is refused
    // though it is another file, while "Report.txt" differs in one letter's case and is added.
    drop({sameName, otherCase});
    EXPECT_EQ(screen()->selectedFiles(), (QStringList{first, otherCase}));
    EXPECT_EQ(shownMessage(), kDuplicatesHeading + QStringLiteral("\n\nreport.txt\n"));
    closeTopDialog();

    // Two files of one name in a single drop are not compared with each other.
    const QString x1 = makeFile(QStringLiteral("one/x.dat"));
    const QString x2 = makeFile(QStringLiteral("two/x.dat"));
    // Neither name is in the list before the drop, so both files go in although they share a name.
    drop({x1, x2});
    EXPECT_EQ(screen()->selectedFiles(), (QStringList{first, otherCase, x1, x2}));
    EXPECT_EQ(topDialog(), nullptr) << "nothing was refused, so nothing is said";
    EXPECT_EQ(cards().size(), 4);
}

TEST_F(FilesScreen, FoldersAndDuplicatesTogetherGiveOneMessageFoldersFirst) {
    const QString a = makeFile(QStringLiteral("a.txt"));
    drop({a});
    const QString again = makeFile(QStringLiteral("sub/a.txt"));
    const QString f1 = makeFolder(QStringLiteral("first"));
    const QString f2 = makeFolder(QStringLiteral("second"));
    // The duplicate is dropped first but reported last, so the order of the message does not come
    // from the order of the drop.
    drop({again, f1, f2});
    // Each block is a heading, an empty line and one name per line, each name ending its line. Two
    // more line breaks join the blocks, which makes three in a row after "second".
    EXPECT_EQ(shownMessage(), QStringLiteral("Folders are not supported and were ignored:\n\n"
                                             "first\nsecond\n\n\n"
                                             "Duplicate files were not added:\n\n"
                                             "a.txt\n"));
    EXPECT_EQ(screen()->selectedFiles(), QStringList{a});
}

TEST_F(FilesScreen, ACardShowsTheNameAndNormalisedPathAndAClickRemovesExactlyThatFile) {
    const QString a = makeFile(QStringLiteral("a.txt"));
    const QString b = makeFile(QStringLiteral("b.txt"));
    // The same file twice in one drop is two entries; removing one keeps the other.
    const QString untidy = temp_.path() + QStringLiteral("/./sub/..//b.txt");
    // The untidy path comes down to the same b.txt once "./", "sub/.." and the double slash are
    // resolved. It is still accepted, since entries of one drop are not compared with each other.
    drop({a, b, untidy});
    ASSERT_EQ(cards().size(), 3);
    EXPECT_EQ(cards()[2]->title(), QStringLiteral("b.txt"));
    // The card shows the cleaned path with the platform's separators, while the selection keeps
    // the path as received.
    EXPECT_EQ(cards()[2]->shownPath(), QDir::toNativeSeparators(temp_.path() + "/b.txt"));
    EXPECT_FALSE(find<QLabel>("nothingSelected")->isVisible());

    // The second and third cards stand for the same file. Removal has to go by the entry, or both
    // would disappear.
    click(cards()[1]);
    settle();
    EXPECT_EQ(screen()->selectedFiles(), (QStringList{a, untidy}));
    ASSERT_EQ(cards().size(), 2);
    EXPECT_EQ(cards()[1]->path(), untidy) << "the run gets the path as it was received";

    click(button("clearAllButton"));
    settle();
    EXPECT_TRUE(screen()->selectedFiles().isEmpty());
    EXPECT_TRUE(cards().isEmpty());
    EXPECT_TRUE(find<QLabel>("nothingSelected")->isVisible());
}

// To assistive technology the selection is a list that says how many files it holds, and each
// card is an item that says its place, its path and that a press removes it; the places follow
// the list as it changes.
TEST_F(FilesScreen, TheListSaysItsCountAndEachCardItsPlaceAndAPressRemovesIt) {
    const QString a = makeFile(QStringLiteral("a.txt"));
    const QString b = makeFile(QStringLiteral("b.txt"));
    const QString c = makeFile(QStringLiteral("c.txt"));
    drop({a, b, c});
    // Qt owns the interfaces it returns here, so they are not deleted. They are usable as long as
    // their widget lives.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(find<QWidget>("fileList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Selected Files"));
    // Checks the list and its cards against the expected paths in order. It is called again after
    // each change, because a removal or an addition alters the numbers on the other cards too.
    auto expectPlaces = [&](const QStringList& paths) {
        EXPECT_EQ(list->text(QAccessible::Description),
                  paths.size() == 1 ? QStringLiteral("1 file")
                                    : QStringLiteral("%1 files").arg(paths.size()));
        // Inside a lambda a fatal check leaves the lambda, not the test. It is needed here because
        // the loop below indexes the cards.
        ASSERT_EQ(cards().size(), paths.size());
        for (qsizetype i = 0; i < paths.size(); ++i) {
            QAccessibleInterface* item = QAccessible::queryAccessibleInterface(cards()[i]);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->role(), QAccessible::ListItem);
            EXPECT_EQ(item->text(QAccessible::Name), QFileInfo(paths[i]).fileName());
            // The path is filled in last, so a percent sign in it cannot be taken for one of the
            // earlier placeholders.
            EXPECT_EQ(item->text(QAccessible::Description),
                      QStringLiteral("File %1 of %2: %3. Pressing it removes the file from the "
                                     "list.")
                          .arg(i + 1)
                          .arg(paths.size())
                          .arg(QDir::toNativeSeparators(paths[i])));
        }
    };
    expectPlaces({a, b, c});

    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(cards()[0]);
    ASSERT_NE(first->actionInterface(), nullptr);
    EXPECT_TRUE(first->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
    // Goes through the accessibility action instead of a mouse click, so a screen reader's way of
    // removing a file is what is tested.
    first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(screen()->selectedFiles(), (QStringList{b, c}));
    expectPlaces({b, c});

    // A file that was removed may be added again, and it goes to the end of the list, not back to
    // its old place.
    drop({a});
    expectPlaces({b, c, a});
    click(button("clearAllButton"));
    EXPECT_EQ(list->text(QAccessible::Description), QStringLiteral("No files"));
}

TEST_F(FilesScreen, TheFilePickerAddsLikeADropAndACancelOrFailureChangesNothing) {
    const QString a = makeFile(QStringLiteral("a.txt"));
    const QString b = makeFile(QStringLiteral("b.txt"));
    const QString dup = makeFile(QStringLiteral("sub/a.txt"));

    // Assigning replaces the whole queue, so nothing left over from an earlier step can answer
    // this picker.
    answers_ = {chosen({a, b})};
    click(button("filePickerButton"));
    EXPECT_TRUE(pickingSeen_) << "isPicking is on while the picker is open";
    EXPECT_FALSE(screen()->isPicking());
    EXPECT_EQ(screen()->selectedFiles(), (QStringList{a, b}));

    // The name a.txt is in the list already, so the picker's choice goes through the same
    // duplicate check as a drop.
    answers_ = {chosen({dup})};
    click(button("filePickerButton"));
    EXPECT_EQ(shownMessage(), kDuplicatesHeading + QStringLiteral("\n\na.txt\n"));
    closeTopDialog();

    for (const PickerAnswer::Kind kind :
         {PickerAnswer::Kind::Cancelled, PickerAnswer::Kind::Failed}) {
        answers_ = {{kind, {}}};
        click(button("filePickerButton"));
        EXPECT_FALSE(screen()->isPicking());
        // The selection is still the first two files: the refused duplicate, the cancel and the
        // failure left it alone.
        EXPECT_EQ(screen()->selectedFiles(), (QStringList{a, b}));
        EXPECT_EQ(topDialog(), nullptr) << "a failing picker is not reported";
    }
    // Two choices, one cancel and one failure. It proves that the picker was really opened for the
    // last two, so their lack of effect means something.
    EXPECT_EQ(pickerCalls_, 4);
}

TEST_F(FilesScreen, TheFolderPickerSetsTheFolderAndACancelOrFailureKeepsIt) {
    // This folder is not created, so choosing a folder does not depend on its being there.
    const QString untidy = temp_.path() + QStringLiteral("//out/./");
    setFolder(untidy);
    EXPECT_TRUE(pickingSeen_);
    EXPECT_FALSE(screen()->isPicking());
    ASSERT_TRUE(screen()->writeFolder().has_value());
    EXPECT_EQ(*screen()->writeFolder(), untidy) << "kept exactly as the picker gave it";
    // The label shows the cleaned form, ending in "/out", while writeFolder() keeps the double
    // slash and the trailing "/./".
    EXPECT_EQ(destination()->lines(),
              (QStringList{QStringLiteral("Set to write to .."),
                           QDir::toNativeSeparators(temp_.path() + QStringLiteral("/out")),
                           QStringLiteral("Click to change")}));

    for (const PickerAnswer::Kind kind :
         {PickerAnswer::Kind::Cancelled, PickerAnswer::Kind::Failed}) {
        answers_ = {{kind, {}}};
        click(destination());
        // The picking flag must be cleared on the failing path too; left on, it would block both
        // pickers from then on.
        EXPECT_FALSE(screen()->isPicking());
        EXPECT_EQ(screen()->writeFolder().value_or(QString()), untidy);
    }
}

TEST_F(FilesScreen, AnOpenPickerBlocksTheOtherPickerButNotADrop) {
    const QString a = makeFile(QStringLiteral("a.txt"));
    const QString b = makeFile(QStringLiteral("b.txt"));
    int nestedCalls = 0;
    whilePicking_ = [&] {
        // The first call sees 0 and goes on. If a second picker did open, it would run this hook
        // again, and returning here stops an endless nesting so that the counts below can report
        // it.
        if (nestedCalls++ > 0) {
            return;
        }
        // Both pickers are refused while one is open; a drop still lands.
        click(button("filePickerButton"));
        click(destination());
        drop({b});
    };
    answers_ = {chosen({a})};
    click(button("filePickerButton"));
    EXPECT_EQ(nestedCalls, 1);
    EXPECT_EQ(pickerCalls_, 1);
    // The dropped file comes first because it is taken while the picker is open; the picker's own
    // file follows when the picker returns.
    EXPECT_EQ(screen()->selectedFiles(), (QStringList{b, a}));
}

TEST_F(FilesScreen, TheDestinationShrinksALongFolderToFitItsBand) {
    setFolder(temp_.path());
    // The short path is the base line: it fits at full size, so the shrinking below is due to the
    // length.
    EXPECT_DOUBLE_EQ(destination()->scale(), 1.0);
    QString deep = temp_.path();
    for (int i = 0; i < 30; ++i) {
        // Thirty parts add 860 characters. The folders are not created, as the label works on the
        // text alone.
        deep += QStringLiteral("/a-rather-long-folder-name-%1").arg(i);
    }
    setFolder(deep);
    EXPECT_LT(destination()->scale(), 1.0);
    // A lower bound, so shrinking to next to nothing does not count as fitting.
    EXPECT_GT(destination()->scale(), 0.05);
}

// `withFiles` and `withFolder` say what is set up before the press, so a case can leave out one of
// them and see which check answers.
struct CheckCase {
    const char* name;
    bool withFiles;
    bool withFolder;
    const char* password;
    const char* check;
    const char* runButton;
    QString message; // empty: the run starts
};

void PrintTo(const CheckCase& c, std::ostream* out) {
    *out << c.name;
}

class FilesScreenChecks : public FilesScreen, public testing::WithParamInterface<CheckCase> {};

// The checks of both runs, in their order: files and folder before the password is looked at.
TEST_P(FilesScreenChecks, RefusesWithTheRightMessageOrStarts) {
    const CheckCase& c = GetParam();
    if (c.withFiles) {
        drop({makeFile(QStringLiteral("a.txt"))});
    }
    if (c.withFolder) {
        setFolder(makeFolder(QStringLiteral("out")));
    }
    // Read as UTF-8 because one case ends in a wide space outside ASCII.
    fillPasswords(QString::fromUtf8(c.password), QString::fromUtf8(c.check));
    click(button(c.runButton));
    if (c.message.isEmpty()) {
        // Looked at right after the click, without waiting, so the wait screen has to come up
        // within the press itself.
        EXPECT_EQ(topDialogName(), QStringLiteral("waitDialog"));
        waitForIdle();
        EXPECT_EQ(probe_->callCount(), 1U);
    } else {
        EXPECT_EQ(shownMessage(), c.message);
        EXPECT_FALSE(screen()->isBusy());
        // A refused run must stop before the batch entry, not merely show a message.
        EXPECT_EQ(probe_->callCount(), 0U);
    }
}

// The first four cases also have passwords that are too short, yet get the message about files,
// which proves the order. Length counts after trimming: "  abcdefg \t" has 11 characters but 7
// remain, so it is refused. " abcdefgh " and "abcdefgh" with a wide space both trim to the same 8
// characters and start a run. Decrypting does not look at the check field.
INSTANTIATE_TEST_SUITE_P(
    Runs, FilesScreenChecks,
    testing::Values(
        CheckCase{"EncryptNoFiles", false, true, "", "", "encryptButton", kNoFilesToEncrypt},
        CheckCase{"EncryptNoFolder", true, false, "", "", "encryptButton", kNoFilesToEncrypt},
        CheckCase{"DecryptNoFiles", false, true, "", "", "decryptButton", kNoFilesToDecrypt},
        CheckCase{"DecryptNoFolder", true, false, "x", "", "decryptButton", kNoFilesToDecrypt},
        CheckCase{"SevenWithSpaces", true, true, "  abcdefg \t", "  abcdefg \t", "encryptButton",
                  kPasswordTooShort},
        CheckCase{"SevenDecrypt", true, true, " abcdefg ", "", "decryptButton", kPasswordTooShort},
        CheckCase{"ChecksDiffer", true, true, "abcdefgh", "abcdefgH", "encryptButton",
                  kPasswordsDiffer},
        CheckCase{"EightEncrypt", true, true, " abcdefgh ", "abcdefgh\u3000", "encryptButton",
                  QString()},
        CheckCase{"DecryptIgnoresTheCheck", true, true, "abcdefgh", "something else",
                  "decryptButton", QString()}),
    [](const testing::TestParamInfo<CheckCase>& p) { return std::string(p.param.name); });

TEST_F(FilesScreen, TheWorkerGetsTheTrimmedPasswordHashTheFolderTheFilesAndTheMode) {
    const QString a = makeFile(QStringLiteral("a.txt"));
    const QString b = makeFile(QStringLiteral("b.txt"));
    const QString out = makeFolder(QStringLiteral("out"));
    drop({a, b});
    setFolder(out);
    fillPasswords(QStringLiteral("  correct horse  "), QStringLiteral("correct horse"));
    run("encryptButton");
    // The report of the first run lies over the screen and has to go before the second button can
    // be clicked.
    closeTopDialog();
    run("decryptButton");
    ASSERT_EQ(probe_->callCount(), 2U);
    // Hashed here from the trimmed text, so a run that hashed the surrounding spaces would not
    // match.
    const SecureBytes expected = Gearbox().basicPasswordHash(std::string_view("correct horse"));
    for (std::size_t i = 0; i < 2; ++i) {
        const BatchCall call = probe_->call(i);
        // The form with both end iterators also compares the lengths, so a hash that is cut short
        // does not pass.
        EXPECT_TRUE(std::equal(call.passwordHash.begin(), call.passwordHash.end(), expected.begin(),
                               expected.end()));
        EXPECT_EQ(call.writeDirectory, toFilesystemPath(out));
        EXPECT_EQ(call.files,
                  (std::vector<std::filesystem::path>{toFilesystemPath(a), toFilesystemPath(b)}));
    }
    // The engine's mode words are "encrypt" and "decrypt"; the dialogs use "enc" and "dec", so the
    // two sets must not be mixed up.
    EXPECT_EQ(probe_->call(0).mode, "encrypt");
    EXPECT_EQ(probe_->call(1).mode, "decrypt");
}

TEST_F(FilesScreen, AFailedWorkerGivesAReportWithTheFailureLine) {
    drop({makeFile(QStringLiteral("a.txt"))});
    setFolder(makeFolder(QStringLiteral("out")));
    fillPasswords(QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));
    probe_->fail = true;
    run("decryptButton");
    // The flag is static and outlives the screen, so it has to be cleared even when the worker
    // throws.
    EXPECT_FALSE(Common::waitShowing);
    // The exclamation mark comes from reportRows() and stands for a failure band; it is not part
    // of the text shown.
    EXPECT_EQ(reportRows(), QStringList{QStringLiteral("!Error getting going.")});
}

// A real batch through the real engine: encrypt into one folder, decrypt into another, and
// find the same bytes; the report lists failures first; nothing on the screen is cleared.
TEST_F(FilesScreen, ARealBatchEncryptsAndDecryptsAndReportsFailuresFirst) {
    // The length is given because the data holds a zero byte, where a plain C string would end: 11
    // letters and spaces plus 3 control bytes make 14.
    const QByteArray alpha = QByteArray("alpha bytes\0\x01\x02", 14).repeated(300);
    const QByteArray beta = QByteArray("beta ").repeated(1000);
    const QString a = makeFile(QStringLiteral("in/alpha.bin"), alpha);
    const QString empty = makeFile(QStringLiteral("in/empty.txt"), {});
    const QString b = makeFile(QStringLiteral("in/beta.txt"), beta);
    const QString sealed = makeFolder(QStringLiteral("sealed"));
    const QString opened = makeFolder(QStringLiteral("opened"));
    drop({a, empty, b});
    setFolder(sealed);
    fillPasswords(QStringLiteral("a good passphrase"), QStringLiteral("a good passphrase"));

    run("encryptButton");
    const QString sealedA = sealed + QStringLiteral("/alpha.bin.vextrel");
    const QString sealedB = sealed + QStringLiteral("/beta.txt.vextrel");
    const QStringList encryptRows = reportRows();
    ASSERT_EQ(encryptRows.size(), 3) << encryptRows.join(QLatin1Char('|')).toStdString();
    // The empty file is second in the batch but first in the report. It costs just its own line,
    // and the files around it are still encrypted.
    EXPECT_EQ(encryptRows[0], QStringLiteral("!File is empty, cannot be encrypted: ") + empty);
    EXPECT_TRUE(encryptRows[1].startsWith(QStringLiteral("Success: ")));
    EXPECT_TRUE(encryptRows[1].contains(QStringLiteral("alpha.bin")));
    EXPECT_TRUE(encryptRows[2].contains(QStringLiteral("beta.txt")));
    EXPECT_TRUE(QFileInfo::exists(sealedA));
    EXPECT_TRUE(QFileInfo::exists(sealedB));
    closeTopDialog();

    // Everything is kept: the same batch can run again at once (and now finds its targets).
    EXPECT_EQ(screen()->selectedFiles(), (QStringList{a, empty, b}));
    EXPECT_EQ(screen()->writeFolder().value_or(QString()), sealed);
    EXPECT_EQ(find<QLineEdit>("passwordField")->text(), QStringLiteral("a good passphrase"));
    // Nothing is set up again: the run works from the files, folder and passwords the screen kept.
    // The targets now exist, so beta.txt, a success before, ends up as a failure row.
    run("encryptButton");
    EXPECT_EQ(reportRows().size(), 3);
    EXPECT_TRUE(reportRows().last().startsWith(
        QStringLiteral("!Encryption target file exists in write directory")));
    closeTopDialog();

    click(button("clearAllButton"));
    // The unencrypted file sits between two encrypted ones, to show that it is skipped without
    // ending the batch.
    drop({sealedA, a, sealedB});
    setFolder(opened);
    // The password fields were not touched since the encryption, so this uses the same passphrase.
    run("decryptButton");
    const QStringList decryptRows = reportRows();
    ASSERT_EQ(decryptRows.size(), 3);
    EXPECT_EQ(decryptRows[0], QStringLiteral("!File does not have the .vextrel extension, ") + a +
                                  QStringLiteral(" is skipped."));
    EXPECT_TRUE(decryptRows[1].startsWith(QStringLiteral("Success: ")));
    EXPECT_TRUE(decryptRows[2].startsWith(QStringLiteral("Success: ")));

    QFile openedA(opened + QStringLiteral("/alpha.bin"));
    QFile openedB(opened + QStringLiteral("/beta.txt"));
    ASSERT_TRUE(openedA.open(QIODevice::ReadOnly));
    ASSERT_TRUE(openedB.open(QIODevice::ReadOnly));
    // The whole content is compared, which also catches output that is cut short or padded.
    EXPECT_EQ(openedA.readAll(), alpha);
    EXPECT_EQ(openedB.readAll(), beta);
}

// The wait screen of a file run has a "Cancel" button, reached by Tab: the keyboard does not
// start on it, so the Enter that started the run, a second one or a key held down cannot end
// the batch. Pressed in the middle of a file, the file already written stays, the one under way
// is removed, and the report gives a line for it and for every input after it.
TEST_F(FilesScreen, CancelMidFileKeepsWhatIsWrittenAndReportsTheRest) {
    const QString first = makeFile(QStringLiteral("in/first.txt"));
    const QString big = makeFile(QStringLiteral("in/big.bin"));
    // Grown to 60 million bytes so that the engine is busy with it long enough to be stopped
    // halfway.
    QFile::resize(big, 60'000'000);
    const QString later = makeFile(QStringLiteral("in/later.txt"));
    const QString sealed = makeFolder(QStringLiteral("sealed"));
    drop({first, big, later});
    setFolder(sealed);
    fillPasswords(QStringLiteral("a good passphrase"), QStringLiteral("a good passphrase"));

    click(button("encryptButton"));
    // While a file is being written its output has a temporary name: a dot, the final name
    // big.bin.vextrel, then ".vextrel-partial". A size above zero there means the first file is
    // done and the second is under way.
    const QString unfinished = sealed + QStringLiteral("/.big.bin.vextrel.vextrel-partial");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(unfinished).size() > 0; }, 60'000));
    auto* cancel = topDialog()->findChild<QPushButton*>(QStringLiteral("waitCancelButton"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    // The focus must be inside the wait screen but not on the button; otherwise the keys below
    // would either go elsewhere or cancel the run.
    ASSERT_NE(QApplication::focusWidget(), cancel);
    ASSERT_TRUE(topDialog()->isAncestorOf(QApplication::focusWidget()));
    // The keys that usually press a button are sent to whatever has the focus, as a held or
    // repeated key would be. The label below still says "Cancel" if none of them got through.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        QTest::keyClick(QApplication::focusWidget(), key);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(screen()->isBusy());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), cancel);
    QTest::keyClick(cancel, Qt::Key_Space);
    // The label and the disabled state change at once, while the worker stops a little later, so
    // the end of the run has to be waited for.
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancelling..."));
    EXPECT_FALSE(cancel->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->isBusy(); }, 60'000));

    // Both cancelled files count as failures and come before the success. The note about removed
    // output belongs to big.bin alone, because later.txt was not begun and has nothing to remove.
    EXPECT_EQ(reportRows(), (QStringList{QStringLiteral("!Cancelled, not processed: ") + big +
                                             QStringLiteral(" (its unfinished output was removed)"),
                                         QStringLiteral("!Cancelled, not processed: ") + later,
                                         QStringLiteral("Success: ") + first +
                                             QStringLiteral(" encrypted and written to ") + sealed +
                                             QStringLiteral("/first.txt.vextrel.")}));
    // Hidden files are listed too, because the temporary output starts with a dot and would
    // otherwise go unnoticed.
    EXPECT_EQ(QDir(sealed).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("first.txt.vextrel")});
}

// Closing the window during a file run asks first, in the program's own dialog; "Keep
// running" (where the keyboard starts) closes nothing and the run ends as ever. A run that ends
// before the answer takes the question away with it.
TEST_F(FilesScreen, ClosingDuringARunAsksAndKeepRunningClosesNothing) {
    startHeldEncryptRun(makeFile(QStringLiteral("a.txt")));
    // Waits until the worker is inside the batch entry, so the window is closed during a run that
    // has really begun.
    ASSERT_TRUE(waitUntil([this] { return probe_->callCount() == 1; }));

    // close() returns false when the window refuses, which it must do here while the question is
    // open.
    EXPECT_FALSE(window_->close());
    EXPECT_TRUE(window_->isVisible());
    ASSERT_EQ(topDialogName(), QStringLiteral("closeDuringRun"));
    auto* keep = topDialog()->findChild<QPushButton*>(QStringLiteral("keepRunningButton"));
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), keep);
    auto* text = topDialog()->findChild<QLabel*>(QStringLiteral("closeText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().startsWith(QStringLiteral("A file run is still under way.")));
    EXPECT_FALSE(window_->close()) << "a second close asks no second question";
    EXPECT_EQ(window_->findChildren<OverlayDialog*>(QStringLiteral("closeDuringRun")).size(), 1);

    // Return goes to the button that has the focus, so this also shows that a hasty Enter keeps
    // the run.
    QTest::keyClick(keep, Qt::Key_Return);
    settle();
    // The wait screen was under the question all along and is on top again once it is answered.
    EXPECT_EQ(topDialogName(), QStringLiteral("waitDialog"));
    EXPECT_TRUE(screen()->isBusy());

    EXPECT_FALSE(window_->close());
    ASSERT_EQ(topDialogName(), QStringLiteral("closeDuringRun"));
    // Released while the question is still open, so the run ends before there is an answer. The
    // question has to go and the report has to come, with no exit recorded.
    probe_->gate.release();
    waitForIdle();
    EXPECT_TRUE(exits_.empty());
    EXPECT_EQ(topDialogName(), QStringLiteral("resultReport"));
    EXPECT_TRUE(window_->findChildren<OverlayDialog*>(QStringLiteral("closeDuringRun")).isEmpty());
    EXPECT_TRUE(window_->isVisible());
}

// "Stop and close" stops the run as "Cancel" does (the file under way removed, the ones
// written kept) and then ends the program, without a report; until then the window stays.
// When the session ends (SIGTERM, or a call from the desktop), nobody is asked.
TEST_F(FilesScreen, StopAndCloseCancelsAsCancelDoesThenEndsTheProgram) {
    // Both ways of ending share the same checks. They differ in how the stop is asked for: by a
    // button in the question, or by endSession() with no question at all.
    for (const bool sessionEnd : {false, true}) {
        SCOPED_TRACE(sessionEnd ? "session end" : "stop and close");
        exits_.clear();
        // Separate folders, so the output of the first round cannot be in the way of the second.
        const QString folder = sessionEnd ? QStringLiteral("session") : QStringLiteral("closed");
        const QString first = makeFile(folder + QStringLiteral("/first.txt"));
        const QString big = makeFile(folder + QStringLiteral("/big.bin"));
        QFile::resize(big, 60'000'000);
        const QString sealed = makeFolder(folder + QStringLiteral("/sealed"));
        click(button("clearAllButton"));
        drop({first, big});
        setFolder(sealed);
        fillPasswords(QStringLiteral("a good passphrase"), QStringLiteral("a good passphrase"));

        click(button("encryptButton"));
        const QString unfinished = sealed + QStringLiteral("/.big.bin.vextrel.vextrel-partial");
        // Waits until the second file is partly written, so the stop falls in the middle of a
        // file.
        ASSERT_TRUE(waitUntil([&] { return QFileInfo(unfinished).size() > 0; }));
        if (sessionEnd) {
            window_->endSession();
        } else {
            EXPECT_FALSE(window_->close());
            ASSERT_EQ(topDialogName(), QStringLiteral("closeDuringRun"));
            click(topDialog()->findChild<QPushButton*>(QStringLiteral("stopAndCloseButton")));
        }
        // Whichever way was taken, the wait screen is on top and already shows that the run is
        // stopping.
        EXPECT_EQ(topDialogName(), QStringLiteral("waitDialog"));
        auto* cancel = topDialog()->findChild<QPushButton*>(QStringLiteral("waitCancelButton"));
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancelling..."));
        EXPECT_TRUE(window_->isVisible()) << "the window stays while the run stops";
        // Stopping takes time, and a further close must not cut it short, or the unfinished output
        // could stay behind.
        EXPECT_FALSE(window_->close());

        ASSERT_TRUE(waitUntil([&] { return !exits_.empty(); }));
        // One entry with status 0: the program is ended once, and as a normal end.
        EXPECT_EQ(exits_, std::vector<int>{0});
        EXPECT_EQ(QDir(sealed).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("first.txt.vextrel")});
        EXPECT_EQ(topDialog(), nullptr) << "no report for a program that is ending";
        if (sessionEnd) {
            break;
        }
        // The seam ended nothing: a fresh window for the second round.
        window_.reset();
        openWindow();
    }
}

#ifdef Q_OS_UNIX
// The desktop's SIGTERM at the end of a session stops the run the same way.
TEST_F(FilesScreen, SigtermStopsTheRunAndEndsTheProgram) {
    startHeldEncryptRun(makeFile(QStringLiteral("a.txt")));
    ASSERT_TRUE(waitUntil([this] { return probe_->callCount() == 1; }));
    {
        // Must exist before the signal is sent, as an unhandled SIGTERM would end the test
        // program.
        const SessionEnd sessionEnd(*window_);
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        auto* cancel = topDialog()->findChild<QPushButton*>(QStringLiteral("waitCancelButton"));
        // The signal is acted on from the event loop, not inside kill(), so the effect has to be
        // waited for.
        ASSERT_TRUE(waitUntil([&] { return cancel->text() == QStringLiteral("Cancelling..."); }));
    }
    // The worker is still held at the gate, so it can notice the stop and finish only after this.
    probe_->gate.release();
    ASSERT_TRUE(waitUntil([&] { return !exits_.empty(); }));
    EXPECT_EQ(exits_, std::vector<int>{0});
}
#endif

// While a run is under way the screen ignores what the busy column says it ignores, but a
// drop and the eye buttons still work, and the run keeps the list it started with.
TEST_F(FilesScreen, WhileBusyOnlyDropsAndTheEyesWork) {
    const QString a = makeFile(QStringLiteral("a.txt"));
    const QString b = makeFile(QStringLiteral("b.txt"));
    startHeldEncryptRun(a);
    ASSERT_TRUE(screen()->isBusy());
    ASSERT_TRUE(waitUntil([this] { return probe_->callCount() == 1; }));

    // Nothing behind the wait screen can be pressed, so the screen's own guards are exercised
    // by handing it the presses from code.
    EXPECT_FALSE(screen()->isEnabled());
    // Choosing the folder has already used a picker, so the count is compared with this value and
    // not with zero.
    const int picks = pickerCalls_;
    for (const char* name : {"encryptButton", "decryptButton", "filePickerButton", "aboutButton",
                             "textButton", "clearAllButton"}) {
        // pressFromCode gets past the disabled state that stops a real click, so what is tested is
        // the check in the screen's own handlers.
        pressFromCode(button(name));
    }
    pressFromCode(destination());
    // The card of the file being processed: if this press worked, the file would leave the
    // selection.
    pressFromCode(cards().first());
    settle();
    EXPECT_EQ(pickerCalls_, picks);
    EXPECT_EQ(screen()->selectedFiles(), QStringList{a});
    EXPECT_EQ(topDialogName(), QStringLiteral("waitDialog"));
    ASSERT_NE(qobject_cast<UIFilesMode*>(window_->currentScreen()), nullptr);

    pressFromCode(find<QToolButton>("passwordEye"));
    EXPECT_FALSE(screen()->obscurePasswords());
    EXPECT_TRUE(drop({b}));
    EXPECT_EQ(screen()->selectedFiles(), (QStringList{a, b}));

    probe_->gate.release();
    waitForIdle();
    EXPECT_EQ(probe_->callCount(), 1U) << "the presses during the run started nothing";
    // b.txt is in the selection by now but not in the run, which works on the list as it was at
    // the start.
    EXPECT_EQ(probe_->call(0).files, std::vector<std::filesystem::path>{toFilesystemPath(a)});
    EXPECT_EQ(topDialogName(), QStringLiteral("resultReport"));
}

// Qt sends the rest of a drag to the widget that took its entry. A file held still over the
// wait screen while the run ends is dropped onto a wait screen that has closed, under the
// report: it still reaches the drop zone, and the closed wait screen goes only then.
TEST_F(FilesScreen, AFileHeldOverTheWaitScreenAsTheRunEndsIsStillTaken) {
    const QString a = makeFile(QStringLiteral("a.txt"));
    const QString b = makeFile(QStringLiteral("b.txt"));
    startHeldEncryptRun(a);
    ASSERT_TRUE(waitUntil([this] { return probe_->callCount() == 1; }));
    // A QPointer turns null when its widget is deleted, which lets the test tell a closed wait
    // screen from a deleted one.
    const QPointer<QWidget> wait = topDialog();
    ASSERT_NE(wait, nullptr);
    ASSERT_EQ(dropTargetAt(dropZoneCentre()), wait.data());

    const auto mime = dragOf({b});
    const QPoint at = wait->mapFrom(window_.get(), dropZoneCentre());
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    // From here on the wait screen is the target of this drag, so the later drop is sent to it
    // even though it is closed by then.
    QCoreApplication::sendEvent(wait, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(wait, &move);
    ASSERT_TRUE(move.isAccepted());
    EXPECT_TRUE(screen()->isDragging());

    probe_->gate.release();
    waitForIdle();
    ASSERT_EQ(topDialogName(), QStringLiteral("resultReport"));
    // Carries out the pending deletions now. The wait screen surviving this shows that its
    // deletion is put off, not just late.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(wait.isNull()) << "the closed wait screen stays while the drag is over it";
    EXPECT_FALSE(wait->isVisible());

    QDropEvent dropped(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(wait, &dropped);
    EXPECT_TRUE(dropped.isAccepted());
    EXPECT_EQ(screen()->selectedFiles(), (QStringList{a, b}));
    EXPECT_FALSE(screen()->isDragging());
    // The same call as before the drop; this time the wait screen does go, because the drop has
    // ended the drag.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wait.isNull()) << "the drag has ended";
    EXPECT_EQ(topDialogName(), QStringLiteral("resultReport"));
}

TEST_F(FilesScreen, AboutShowsTheAboutText) {
    click(button("aboutButton"));
    const Common common;
    // The window shows both texts as one message, the open source part last.
    EXPECT_EQ(shownMessage(), common.aboutText + common.openSourceText);
}

TEST_F(FilesScreen, GoingToTheTextScreenAndBackGivesAFreshScreen) {
    drop({makeFile(QStringLiteral("a.txt"))});
    setFolder(makeFolder(QStringLiteral("out")));
    fillPasswords(QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));
    find<QToolButton>("passwordEye")->click();
    // Watches the first screen, so the test can see that it is deleted and not kept aside with its
    // passwords.
    QPointer<QWidget> old = screen();

    click(button("textButton"));
    settle();
    EXPECT_TRUE(old.isNull()) << "the replaced screen is dropped with its state";
    ASSERT_NE(qobject_cast<UIPageTextMode*>(window_->currentScreen()), nullptr);
    click(find<QPushButton>("filesButton"));
    settle();

    UIFilesMode* fresh = screen();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->selectedFiles().isEmpty());
    EXPECT_FALSE(fresh->writeFolder().has_value());
    // The eye was pressed on the old screen, so hidden passwords here show that this setting is
    // not carried over either.
    EXPECT_TRUE(fresh->obscurePasswords());
    EXPECT_TRUE(find<QLineEdit>("passwordField")->text().isEmpty());
    EXPECT_TRUE(find<QLineEdit>("passwordCheckField")->text().isEmpty());
    // The pickers still answer through the same seams, and no notice came up on the way.
    setFolder(temp_.path());
    EXPECT_TRUE(fresh->writeFolder().has_value());
    EXPECT_EQ(topDialog(), nullptr);
    EXPECT_TRUE(exits_.empty());
}

// The files screen runs the launch check like the text screen, on the same flag.
TEST_F(FilesScreen, ShowsTheLaunchNoticeOnlyWhenNoScreenHasShownItYet) {
    MyApp::replaceScreen(screen(), new UIFilesMode(options()));
    settle();
    // There is no event to wait for when nothing should happen, so the test gives a delayed notice
    // time to appear.
    QTest::qWait(400);
    EXPECT_EQ(topDialog(), nullptr);

    launchNoticeShown = false;
    MyApp::replaceScreen(screen(), new UIFilesMode(options()));
    // The flag is set while the screen is being put in place, before the notice is seen, so
    // another screen made in the meantime would not show a second one.
    EXPECT_TRUE(launchNoticeShown);
    ASSERT_TRUE(waitUntil([this] { return topDialogName() == QLatin1String("launchNotice"); }));
    click(topDialog()->findChild<QPushButton*>(QStringLiteral("exitButton")));
    ASSERT_TRUE(waitUntil([this] { return !exits_.empty(); }));
    // The notice's exit button ends the program through the same seam as the other exits, with
    // status 0.
    EXPECT_EQ(exits_, std::vector<int>{0});
}

struct NameCase {
    const char* path;
    const char* name;
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.path;
}

class FileNames : public testing::TestWithParam<NameCase> {};

// The part is taken from the text alone; the paths in the table need not exist.
TEST_P(FileNames, AreThePartAfterTheLastSeparator) {
    EXPECT_EQ(fileNameOf(QString::fromUtf8(GetParam().path)), QString::fromUtf8(GetParam().name));
}

// A path that ends in a separator has an empty name: "/home/me/" gives "". Backslashes separate on
// Windows, also when mixed with slashes, and belong to the name elsewhere, so "a\b.txt" stays
// whole there.
const NameCase kNameCases[] = {
    {"/home/me/notes.txt", "notes.txt"}, {"notes.txt", "notes.txt"},      {"/home/me/", ""},
    {"/home/ünï/ΔΣ.bin", "ΔΣ.bin"},
#ifdef _WIN32
    {"C:\\Users\\me\\a.txt", "a.txt"},   {"C:/Users/me\\b.txt", "b.txt"},
#else
    // A backslash is an ordinary character of a name.
    {"/home/me/a\\b.txt", "a\\b.txt"},
#endif
};

// No name function is given, so the cases are numbered and PrintTo supplies the path that tells
// them apart.
INSTANTIATE_TEST_SUITE_P(Paths, FileNames, testing::ValuesIn(kNameCases));

} // namespace
} // namespace vextrel::test
