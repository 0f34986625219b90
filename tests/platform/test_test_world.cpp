// The world ctest gives every test program, checked from inside one: fonts only from the folders
// scripts/setup fills, no PDF handler nor default of the machine, a private runtime folder, a temporary
// folder and a LibreOffice profile of the test's own. A machine with TeX's fonts and Evince installed must look like a fresh one from
// here.
#include "ExternalProgram.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <fontconfig/fontconfig.h>

#include <algorithm>

namespace {

// Every font file fontconfig offers this process.
QStringList fontFiles() {
    QStringList files;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* wanted = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, wanted);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            files << QString::fromUtf8(reinterpret_cast<const char*>(file));
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return files;
}

} // namespace

class TestTestWorld : public QObject {
    Q_OBJECT

private slots:
    void fontsComeOnlyFromTheProjectsFolders() {
        const QStringList files = fontFiles();
        QVERIFY(!files.isEmpty());
        const QStringList project{
            "/usr/share/fonts/truetype/noto/",         "/usr/share/fonts/truetype/dejavu/",
            "/usr/share/fonts/opentype/urw-base35/",   "/usr/share/fonts/type1/urw-base35/",
            "/usr/share/fonts/opentype/comic-neue/",   "/usr/share/fonts/opentype/asana-math/",
            "/usr/share/texmf/fonts/opentype/public/", "/zepla/math-fonts/"};
        for (const QString& file : files)
            QVERIFY2(std::any_of(project.cbegin(), project.cend(),
                                 [&](const QString& folder) { return file.contains(folder); }),
                     qPrintable(file + " is no font the project installs"));
        QVERIFY(std::any_of(files.cbegin(), files.cend(),
                            [](const QString& file) { return file.endsWith("/DejaVuSans.ttf"); }));
    }

    // No desktop entry and no default of the machine answers: the PDF default is unset until a test sets it.
    void theMachinesPdfHandlersAreOutOfSight() {
        const testsupport::ProgramRun query =
            testsupport::runProgram("xdg-mime", {"query", "default", "application/pdf"});
        QVERIFY2(query.ended, query.report().constData());
        QCOMPARE(query.out.trimmed(), QByteArray());
        for (const QString& folder : qEnvironmentVariable("XDG_DATA_DIRS").split(':'))
            QVERIFY2(QDir(folder + "/applications").isEmpty(), qPrintable(folder));
    }

    // What the program writes in temporary folders is in its world, which goes with it.
    void runtimeAndTemporaryFoldersAndOfficeProfileAreTheTestsOwn() {
        QVERIFY2(QDir::tempPath().startsWith(QDir::homePath() + '/'), qPrintable(QDir::tempPath()));
        const QFileInfo runtime(qEnvironmentVariable("XDG_RUNTIME_DIR"));
        QVERIFY(runtime.isDir());
        QCOMPARE(runtime.permissions() & 0x0077, QFileDevice::Permissions());
        QVERIFY(runtime.absoluteFilePath().startsWith(QDir::homePath()));
        const QString profile = qEnvironmentVariable("UserInstallation");
        QVERIFY2(profile.startsWith("file://" + QDir::homePath()), qPrintable(profile));
    }
};

QTEST_GUILESS_MAIN(TestTestWorld)
#include "test_test_world.moc"
