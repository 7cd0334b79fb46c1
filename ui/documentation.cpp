/*
 * Finds the user's guide by trying a fixed list of paths built from the program's directory, and
 * opens the first readable one with the desktop's viewer. When none is found, or no viewer opens
 * it, the caller gets a message naming every place tried or the file found.
 */
#include "ui/documentation.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace cw {

QStringList guidePlaces(const QString& programDir) {
    const QString name = QString::fromUtf8(kGuideFileName);
    // An empty programDir makes the paths relative to the current directory.
    const QDir dir(programDir.isEmpty() ? QStringLiteral(".") : programDir);
    QStringList places;
    places << QDir::cleanPath(dir.absoluteFilePath(QStringLiteral("../share/doc/cradlewise/") + name))
           << QDir::cleanPath(dir.absoluteFilePath(name))
           << QDir::cleanPath(dir.absoluteFilePath(QStringLiteral("../ui/") + name))
           << QDir::cleanPath(dir.absoluteFilePath(QStringLiteral("../../ui/") + name));
    // Places that clean to the same path are kept once, at their first position.
    places.removeDuplicates();
    return places;
}

QStringList guidePlaces() { return guidePlaces(QCoreApplication::applicationDirPath()); }

QString findGuide(const QString& programDir) {
    for (const QString& place : guidePlaces(programDir)) {
        const QFileInfo info(place);
        // Only a readable regular file counts, so a directory of that name is skipped.
        if (info.isFile() && info.isReadable()) return info.absoluteFilePath();
    }
    return {};
}

QString findGuide() { return findGuide(QCoreApplication::applicationDirPath()); }

QString guideMissingMessage(const QStringList& places) {
    QString text = QStringLiteral("The user's guide \"%1\" was not found. Looked in:").arg(QString::fromUtf8(kGuideFileName));
    for (const QString& place : places) text += QStringLiteral("\n") + QDir::toNativeSeparators(place);
    return text;
}

bool openGuide(QString* problem) {
    const QString guide = findGuide();
    if (guide.isEmpty()) {
        if (problem) *problem = guideMissingMessage(guidePlaces());
        return false;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(guide))) {
        if (problem)
            *problem = QStringLiteral("The user's guide was found at\n%1\nbut no program to show a PDF file opened it.")
                           .arg(QDir::toNativeSeparators(guide));
        return false;
    }
    // Cleared on success so that an earlier message does not linger.
    if (problem) problem->clear();
    return true;
}

}  // namespace cw
