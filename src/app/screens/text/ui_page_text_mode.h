#pragma once

#include "dialogs/common.h"
#include "screens/work_screen_frame.h"
#include "shell/platform_seams.h"
#include "vextrel/text_engine.h"

#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <functional>

class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace vextrel {

class LabelledFrame;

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
    // The hieroglyph rule: the output is drawn in the hieroglyph font.
    bool drawsHieroglyphs() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct TextField {
        LabelledFrame* frame;
        QPlainTextEdit* edit;
    };

    TextField buildTextField(bool editable, const QString& text, const QString& label);
    TextField buildTextFieldHiero(const QString& text);
    QWidget* buildActionButtons();
    QWidget* buildWorkArea();
    QList<QPushButton*> buildFootButtons();
    void redraw();
    void setOutput(const QString& text);

    void run(Direction kind);
    void finishRun(Direction kind, const TextResult& result);
    void showDoubtfulText(const QString& text);

    void pasteInput();
    void copyOutput();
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
    TextField input_{};
    TextField output_{};
    QVBoxLayout* outputSlot_ = nullptr;
    QPushButton* aboutButton_ = nullptr;
    QPushButton* filesButton_ = nullptr;
    QPushButton* hieroglyphsButton_ = nullptr;
};

} // namespace vextrel
