#pragma once

#include <QString>
#include <QStringList>

namespace cw {

// The user's guide, "Cradlewise DOC.pdf". The installed program finds it in
// ../share/doc/cradlewise relative to its own directory; in the build tree
// it lies beside the window program (ui/), which tests and tools two levels
// down reach as ../../ui.
inline constexpr const char* kGuideFileName = "Cradlewise DOC.pdf";

// The places looked at, in order, for a program in programDir.
QStringList guidePlaces(const QString& programDir);
// The same for this program (QCoreApplication::applicationDirPath()).
QStringList guidePlaces();

// The first place that holds the guide as a readable file, or an empty
// string when none does.
QString findGuide(const QString& programDir);
QString findGuide();

// Opens the guide with the desktop's viewer. Returns false, with a message
// naming every place looked at (or the file that did not open) in *problem
// when problem is not null, when the guide is missing or cannot be opened.
bool openGuide(QString* problem);

// The message for a guide not found; exposed for the window's own tests.
QString guideMissingMessage(const QStringList& places);

}  // namespace cw
