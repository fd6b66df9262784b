#pragma once

#include <QString>

namespace vextrel {

// The notice shown once when the application starts.
QString makeLaunchText();

// The fifteen paragraphs of the About dialog, opening with the product name and `appVersion`.
QString makeAboutText(const QString& appVersion);

// The open-source components the product is built with, each with its licence and where the
// licence's text is published. Appended to the About text.
QString makeOpenSourceText();

} // namespace vextrel
