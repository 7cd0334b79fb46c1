// Finding the user's guide: beside the installed program, in the build
// tree, and the message naming every place looked at when it is missing.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "ui/documentation.h"

class DocumentationTest : public QObject {
    Q_OBJECT

    static void touch(const QString& path) {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
    }

private slots:
    void foundInEachPlace_data() {
        QTest::addColumn<QString>("programDir");
        QTest::addColumn<QString>("guide");
        QTest::newRow("installed") << "usr/bin" << "usr/share/doc/cradlewise/Cradlewise DOC.pdf";
        QTest::newRow("beside the window program") << "build/ui" << "build/ui/Cradlewise DOC.pdf";
        QTest::newRow("a tool in the build tree") << "build/tools" << "build/ui/Cradlewise DOC.pdf";
        QTest::newRow("a test in the build tree") << "build/tests/ui" << "build/ui/Cradlewise DOC.pdf";
    }
    void foundInEachPlace() {
        QFETCH(QString, programDir);
        QFETCH(QString, guide);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(QDir(root.path()).mkpath(programDir));
        const QString dir = root.filePath(programDir);
        QCOMPARE(cw::findGuide(dir), QString());
        touch(root.filePath(guide));
        QCOMPARE(cw::findGuide(dir), QFileInfo(root.filePath(guide)).absoluteFilePath());
        QVERIFY(cw::guidePlaces(dir).contains(QDir::cleanPath(root.filePath(guide))));
    }

    // The installed place comes first, so that an installed program never
    // opens a stray copy in its own directory.
    void installedPlaceWins() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        touch(root.filePath("bin/Cradlewise DOC.pdf"));
        touch(root.filePath("share/doc/cradlewise/Cradlewise DOC.pdf"));
        QCOMPARE(cw::findGuide(root.filePath("bin")),
                 QDir::cleanPath(root.filePath("share/doc/cradlewise/Cradlewise DOC.pdf")));
    }

    // A directory of that name is not the guide.
    void directoryIsNotTheGuide() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(QDir(root.path()).mkpath("bin/Cradlewise DOC.pdf"));
        QCOMPARE(cw::findGuide(root.filePath("bin")), QString());
    }

    void messageNamesEveryPlace() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(QDir(root.path()).mkpath("opt/x/bin"));
        const QString dir = root.filePath("opt/x/bin");
        const QStringList places = cw::guidePlaces(dir);
        QVERIFY(places.size() >= 2);
        const QString message = cw::guideMissingMessage(places);
        QVERIFY(message.startsWith("The user's guide \"Cradlewise DOC.pdf\" was not found."));
        for (const QString& place : places) QVERIFY2(message.contains(QDir::toNativeSeparators(place)), qPrintable(place));
        QVERIFY(message.contains(QDir::cleanPath(root.filePath("opt/x/share/doc/cradlewise/Cradlewise DOC.pdf"))));
    }

    // This test program lies in the build tree, two levels below the
    // window program; the build puts the guide beside that, so openGuide's
    // search finds it from here. Opening it offscreen may fail for want of
    // a viewer; then the message names the file found.
    void thisBuildTreeHasItsGuide() {
#ifndef CRADLEWISE_GUIDE_BUILT
        QSKIP("this build makes no guide (it needs the drawing module)");
#endif
        const QString guide = cw::findGuide();
        QVERIFY2(!guide.isEmpty(), qPrintable(cw::guideMissingMessage(cw::guidePlaces())));
        QVERIFY(guide.endsWith("/ui/Cradlewise DOC.pdf"));
    }
};

QTEST_GUILESS_MAIN(DocumentationTest)
#include "test_documentation.moc"
