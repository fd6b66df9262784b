/*
 * Builds the fixed texts that the dialogs show: the launch notice, the About text and the list of
 * open-source components. Each function puts its string together afresh and touches no shared
 * state, so they can be called in any order. Common calls each once in its constructor and keeps
 * the results. For the "about" message it appends the component list to the About text with
 * nothing in between, so the blank line between the two has to come from the texts themselves.
 */
#include "dialogs/about_text.h"

#include <QStringList>

namespace vextrel {

QString makeLaunchText() {
    // The compiler joins neighbouring literals and adds nothing between them. The first piece ends
    // in a newline and the second is only a newline, which together leave one empty line; the
    // third must keep the space at its end, or "use" and "the" would run together.
    return QStringLiteral("  Always check you can decrypt what you encrypt.\n"
                          "\n"
                          "Be sure to read the full 'About' section before you proceed to use "
                          "the app, should you decide to do so.");
}

// `appVersion` goes between the brackets of the first paragraph exactly as given. Common passes
// its own constant, which already begins with "App version", so for a version 1.2 the text opens
// "Vextrel Encryption App (App version 1.2) enables"; an empty string would leave "()".
QString makeAboutText(const QString& appVersion) {
    // One element is one paragraph, and none begins or ends with a newline, because the join
    // supplies the gaps. The header's comment gives the number of paragraphs, so it changes with
    // the list. Much of the text states how other code behaves, such as the 250,000 SHA-512 steps,
    // the ".vextrel" ending and the names of files that fail their check. Nothing ties the words
    // to that code: whoever changes such behaviour has to change the paragraph as well.
    const QStringList paragraphs = {
        // 1
        QStringLiteral("Vextrel Encryption App (") + appVersion +
            QStringLiteral(") enables the encryption of files and text blocks using streams of "
                           "cipher data seeded using the encryption password. Files and text "
                           "blocks are encrypted in similar ways, but the two methods write "
                           "different formats, and neither can read what the other has written."),
        // 2
        QStringLiteral("This application comes without any warranty. Always check that what you "
                       "have encrypted can be decrypted again before you delete any source "
                       "material."),
        // 3
        QStringLiteral("Encryption is only as strong as the password or passphrase behind it: "
                       "the less predictable it is, and the better it is kept, the safer your "
                       "data."),
        // 4
        QStringLiteral("The encryption scheme is the developers' own, built on established "
                       "foundations: two non-repeating streams of cipher data, with a byte "
                       "substitution step on either side of an XOR. It is not designed for "
                       "speed: to test one password guess against an encrypted message, two "
                       "chains of 250,000 SHA-512 steps must be run from that message's own "
                       "random seed, about a tenth of a second of one processor core, and the "
                       "work is no use against another message. Nothing in it is memory-hard, "
                       "though, so graphics cards run these chains thousands of times faster: "
                       "a long, unpredictable passphrase is what keeps guessing out. It has been "
                       "tested only by its developer and has had no external audit."),
        // 5
        QStringLiteral("A forgotten password or passphrase cannot be recovered, so careful users "
                       "are encouraged to experiment with test data first. For convenience, "
                       "passwords stay in their fields after each action. They are hidden by "
                       "default; the eye button at the end of a password field shows them, and "
                       "hides them again."),
        // 6
        QStringLiteral("To encrypt or decrypt files, choose a write directory, then drag files "
                       "onto the drop zone or choose them with the file picker. While a run is "
                       "under way, do not add, delete or open files in the write directory."),
        // 7
        QStringLiteral("Each output file is written under a hidden temporary name and appears "
                       "under its own name only once it is complete and on the disk. For "
                       "encryption, the password and its check must match. Encrypted files carry "
                       "the \".vextrel\" extension."),
        // 8
        QStringLiteral("Only files whose names end in \".vextrel\" are decrypted. The output is "
                       "written under the same name without that extension, and only if no file "
                       "of that name exists in the write directory yet. A file that fails its "
                       "check (usually a wrong password) is still written, under a marked name "
                       "beside the real one, such as \"report (failed check).pdf\", so a retry "
                       "with the right password just works. At the end of each run a report "
                       "lists the failures first, each with its reason, then the successes."),
        // 9
        QStringLiteral("In the list of selected files, one button clears the whole list, and "
                       "clicking a single file removes it from the list."),
        // 10
        QStringLiteral("Text encryption takes inputs of up to millions of characters. The "
                       "'hieroglyphs' switch does not encrypt with hieroglyphs: it only shows the "
                       "encrypted output in a hieroglyph font, and only when encrypting. Copied "
                       "out, the output is made of ordinary base64 characters. Word processors "
                       "can add invisible formatting that corrupts it; to be decrypted, the text "
                       "must stay exactly as it was output."),
        // 11
        QStringLiteral("Once more, there is no warranty: make sure that you can decrypt what you "
                       "encrypt, and keep both this software and a machine that runs it, because "
                       "nothing else will decrypt its output. The application has no online "
                       "connection, writes files only where no file of the target name exists, "
                       "and never deletes or overwrites your files; it removes only its own "
                       "unfinished output, when a run is cancelled or fails."),
        // 12
        QStringLiteral("Tips: the application can be run from a USB flash drive. The \".vextrel\" "
                       "extension can be removed by renaming a file, and added back for "
                       "decryption. Renaming hides the extension, not what the file is: its "
                       "first bytes still mark it as made by this application."),
        // 13
        QStringLiteral("This is not a complete security guide. As far as your threats require, "
                       "find out for yourself about good security practice, about how deleting "
                       "files works on your devices, and about page files and swap partitions."),
        // 14
        QStringLiteral("The application has been tested only by its developer, who claims no "
                       "more than that it passed the tests it was put through."),
        // 15
        QStringLiteral("Vextrel Encryption App is made by the Vextrel Encryption App developers. "
                       "No postal address or personal contact is given, and no support service "
                       "is provided."),
    };
    // The separator goes between elements and not after the last: 15 paragraphs get 14 blank
    // lines, and the result ends without a newline.
    return paragraphs.join(QStringLiteral("\n\n"));
}

QString makeOpenSourceText() {
    const QStringList components = {
        QStringLiteral("Qt 6 (LGPL-3.0) \u2013 https://www.gnu.org/licenses/lgpl-3.0.html"),
        QStringLiteral("OpenSSL (Apache-2.0) \u2013 https://www.apache.org/licenses/LICENSE-2.0"),
        QStringLiteral("zxcvbn-c (MIT) \u2013 https://opensource.org/license/mit"),
        QStringLiteral("zxcvbn-c's word lists (CC BY-SA 3.0) \u2013 "
                       "https://creativecommons.org/licenses/by-sa/3.0"),
        QStringLiteral(
            "Noto Sans Egyptian Hieroglyphs (SIL OFL 1.1) \u2013 https://openfontlicense.org"),
        QStringLiteral("Noto Sans (SIL OFL 1.1) \u2013 https://openfontlicense.org"),
    };
    // The first of the two leading newlines ends the About text's last line and the second leaves
    // an empty line before this notice. The six entries are then joined by five single newlines,
    // so they read as one compact list.
    return QStringLiteral("\n\nThis application uses the following open-source components:\n\n") +
           components.join(QLatin1Char('\n'));
}

} // namespace vextrel
