#pragma once

#include "dialogs/common.h"
#include "screens/work_screen_frame.h"
#include "shell/platform_seams.h"
#include "vextrel/text_engine.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <functional>

class QPushButton;

namespace vextrel {

class InputStack;
class LabelledFrame;
class LongTextView;

// Calls the engine entry of a run. The worker calls it on its own copies of the engine and
// the argument list.
using TextEngineEntry =
    std::function<TextResult(const TextEngine& engine, TextArguments& arguments, Direction)>;

TextResult callTextEngine(const TextEngine& engine, TextArguments& arguments, Direction kind);

// What a text screen is made with. The defaults are the product's; tests shorten the streams,
// replace the engine entry to hold or fail a run, and answer the platform calls.
struct TextScreenOptions {
    std::size_t streamSteps = kStreamSteps;
    TextEngineEntry engineEntry = callTextEngine;
    PlatformSeams seams;
};

// The home screen: a block of text and a password in, its text ciphertext (or, given a
// ciphertext, its plain text) out. The engine runs in the background while the wait screen is
// up; the screen's own state lives on the interface thread only.
class UIPageTextMode : public QWidget {
    Q_OBJECT

public:
    inline static const QString kHieroglyphsOff = QStringLiteral("Hieroglyphs off");
    inline static const QString kHieroglyphsOn = QStringLiteral("Hieroglyphs on");
    inline static const QString kInputLabel = QStringLiteral("Input Text");
    inline static const QString kOutputLabel = QStringLiteral("Output Text (Read-Only)");
    inline static const QString kWorkerFailed = QStringLiteral("Error getting going.");
    // What "Copy" reads for a moment after it has copied: a ciphertext stays on the clipboard,
    // a decrypted text is taken off it again after a minute.
    inline static const QString kCopy = QStringLiteral("Copy");
    inline static const QString kCopied = QStringLiteral("Copied");
    inline static const QString kCopiedForAMinute = QStringLiteral("Copied for 1 min");
    static constexpr int kCopiedMilliseconds = 1500;
    static constexpr int kCopiedForAMinuteMilliseconds = 3000;
    // How long the doubtful text of a failed check waits after the caution is closed.
    static constexpr int kDoubtfulTextDelayMilliseconds = 300;

    explicit UIPageTextMode(TextScreenOptions options = {}, QWidget* parent = nullptr);
    ~UIPageTextMode() override;

    QString inputField() const;
    QString outputField() const;
    bool obscurePasswords() const;
    bool isBusy() const { return frame_.isBusy(); }
    bool lastRunEncrypted() const { return lastRunEncrypted_; }
    QString hieroglyphsLabel() const { return hieroglyphsLabel_; }
    // The toggle is on: its label says "on".
    bool hieroglyphsOn() const;
    // The hieroglyph rule: the output is drawn in the hieroglyph font.
    bool drawsHieroglyphs() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // A field in its outlined frame: the input (editable) or the output (read-only).
    struct TextField {
        LabelledFrame* frame;
        InputStack* input;
        LongTextView* output;
    };

    TextField buildTextField(bool editable, const QString& text, const QString& label);
    // The hieroglyph rule's drawing: the output in the "vextrel_h" family or the main font.
    void drawOutputInHieroglyphs(bool hieroglyphs);
    QWidget* buildActionButtons();
    QWidget* buildWorkArea();
    QList<QPushButton*> buildFootButtons();
    void redraw();
    void setOutput(const QString& text);

    void run(Direction kind);
    // A run's result as the screen uses it, made on the worker: converting a text of millions
    // of characters is work the interface thread must not do.
    struct RunResult {
        TextOutcome::Kind kind = TextOutcome::Kind::malformed;
        // The text, or the message; empty for a result list without entries.
        QString text;
        bool empty = true;
    };
    static RunResult prepareResult(const TextResult& result);
    void finishRun(Direction kind, const RunResult& result);
    void showDoubtfulText(const QString& text);

    void pasteInput();
    void copyOutput();
    void copyText(const QString& text);
    void flipHieroglyphs();
    void openAbout();
    void openFilesScreen();

    TextScreenOptions options_;
    Common common_;
    TextEngine engine_;
    Gearbox passwordGearbox_;
    WorkScreenFrame frame_;

    bool lastRunEncrypted_ = false;
    QString hieroglyphsLabel_ = kHieroglyphsOff;
    QString outputField_;
    // Counts runs, so that text meant for an earlier run never lands in a later one's output.
    unsigned runNumber_ = 0;
    bool focusedOnce_ = false;

    QPushButton* clearInputButton_ = nullptr;
    QPushButton* pasteButton_ = nullptr;
    QPushButton* clearOutputButton_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QTimer copiedTimer_;
    TextField input_{};
    TextField output_{};
    QPushButton* aboutButton_ = nullptr;
    QPushButton* filesButton_ = nullptr;
    QPushButton* hieroglyphsButton_ = nullptr;
};

} // namespace vextrel
