// Files Zepla opens reach the desktop's shared recent list as GNOME's and KDE's Recent views read it: checked
// with GLib's own reader. Other programs' entries and records stay; a new list is the user's alone; a list
// that cannot be read is left as it is.
#include "core/DesktopRecentFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <glib.h>

#include <sys/stat.h>

using namespace zepla::platform;

namespace {

// What GLib reads from the list.
struct Entry {
    // True only when GLib both parsed the list and found the file's URI in it; all other fields
    // keep their defaults otherwise.
    bool present = false;
    QString mimeType;
    QStringList applications;
    // How many times GLib says Zepla registered this file; stays 0 when Zepla is absent from the
    // item.
    int zeplaCount = 0;
    QString zeplaExec;
};

// Reads the list with GLib rather than Zepla's own parser, so the test checks what desktop Recent
// views will see. Any parse or lookup failure leaves an Entry with present false.
Entry readBack(const QString& file) {
    Entry entry;
    GBookmarkFile* list = g_bookmark_file_new();
    // GLib keys items by URI, so spaces, é and # must be percent-encoded exactly as the writer did
    // for the lookup to match.
    const QByteArray uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded).toUtf8();
    const QByteArray path = QFile::encodeName(DesktopRecentFiles::listPath());
    if (g_bookmark_file_load_from_file(list, path.constData(), nullptr) &&
        g_bookmark_file_has_item(list, uri.constData())) {
        entry.present = true;
        if (gchar* mime = g_bookmark_file_get_mime_type(list, uri.constData(), nullptr)) {
            entry.mimeType = QString::fromUtf8(mime);
            g_free(mime);
        }
        // Application names come back as a NULL-terminated array, in the order the list records
        // them.
        if (gchar** apps = g_bookmark_file_get_applications(list, uri.constData(), nullptr, nullptr)) {
            for (gchar** app = apps; *app; ++app)
                entry.applications << QString::fromUtf8(*app);
            g_strfreev(apps);
        }
        gchar* exec = nullptr;
        guint count = 0;
        // Returns false when the item has no record for Zepla, which leaves zeplaCount at 0 and
        // zeplaExec empty.
        if (g_bookmark_file_get_application_info(list, uri.constData(), "Zepla", &exec, &count, nullptr,
                                                 nullptr)) {
            entry.zeplaCount = int(count);
            entry.zeplaExec = QString::fromUtf8(exec);
            g_free(exec);
        }
    }
    g_bookmark_file_free(list);
    return entry;
}

// Gives only the permission bits, e.g. 0600, or -1 when the path cannot be stat'ed.
int modeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777) : -1;
}

// A list another program wrote: its entry for another file, and its record on the file Zepla opens too.
void writeOthersList(const QString& theirs, const QString& shared) {
    // Both items are registered under one other application, so a later check can tell whether
    // Zepla's add kept or dropped them.
    GBookmarkFile* list = g_bookmark_file_new();
    for (const QString& file : {theirs, shared}) {
        const QByteArray uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded).toUtf8();
        g_bookmark_file_set_mime_type(list, uri.constData(), "application/pdf");
        g_bookmark_file_add_application(list, uri.constData(), "Document Viewer", "evince %u");
    }
    // The list's folder may not exist yet in a fresh home, and GLib does not create it.
    QDir().mkpath(QFileInfo(DesktopRecentFiles::listPath()).absolutePath());
    QVERIFY(g_bookmark_file_to_file(list, QFile::encodeName(DesktopRecentFiles::listPath()).constData(),
                                    nullptr));
    g_bookmark_file_free(list);
}

} // namespace

class TestDesktopRecentFiles : public QObject {
    Q_OBJECT

    QString m_folder;

private slots:
    void initTestCase() {
        // Spaces and & in the folder name test both URI encoding and XML escaping in the written
        // list.
        m_folder = QDir::homePath() + "/Documents with spaces & signs";
        QVERIFY(QDir().mkpath(m_folder));
        // The list sits under the home folder that initTestCase creates its folder in.
        QVERIFY(DesktopRecentFiles::listPath().startsWith(QDir::homePath()));
    }
    // Each case starts with no list, so the first add is the one that creates it.
    void init() { QFile::remove(DesktopRecentFiles::listPath()); }

    void aNewListNamesTheFileItsTypeAndZepla() {
        const QString file = m_folder + "/Résumé #1.pdf";
        QVERIFY(DesktopRecentFiles::addNow(file, "application/pdf"));
        const Entry entry = readBack(file);
        QVERIFY(entry.present);
        QCOMPARE(entry.mimeType, QStringLiteral("application/pdf"));
        QCOMPARE(entry.applications, QStringList{"Zepla"});
        QCOMPARE(entry.zeplaCount, 1);
        // GLib reads the command line back with the file's address in place of %u.
        QCOMPARE(entry.zeplaExec, "zepla " + QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
        // A newly created list may be read by its owner only.
        QCOMPARE(modeOf(DesktopRecentFiles::listPath()), 0600);

        // A repeated add raises Zepla's count on the same item rather than adding a second item.
        QVERIFY(DesktopRecentFiles::addNow(file, "application/pdf"));
        QCOMPARE(readBack(file).zeplaCount, 2);
    }

    void othersEntriesAndRecordsStay() {
        const QString theirs = m_folder + "/theirs.pdf";
        const QString shared = m_folder + "/shared.pdf";
        writeOthersList(theirs, shared);
        QVERIFY(DesktopRecentFiles::addNow(shared, "application/pdf"));
        const Entry sharedEntry = readBack(shared);
        // The other program's record stays first, and Zepla's is added after it.
        QCOMPARE(sharedEntry.applications, (QStringList{"Document Viewer", "Zepla"}));
        QCOMPARE(sharedEntry.zeplaCount, 1);
        const Entry theirEntry = readBack(theirs);
        QVERIFY(theirEntry.present);
        QCOMPARE(theirEntry.applications, QStringList{"Document Viewer"});
    }

    void anUnreadableListIsLeftAlone() {
        // Truncated XML that GLib cannot parse; rewriting it would drop whatever the list held.
        const QByteArray broken = "<xbel version=\"1.0\"><bookmark href=";
        QFile file(DesktopRecentFiles::listPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(broken);
        file.close();
        // addNow reports failure, and the bytes compared next show that the file was not touched.
        QVERIFY(!DesktopRecentFiles::addNow(m_folder + "/a.pdf", "application/pdf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), broken);
    }
};

QTEST_GUILESS_MAIN(TestDesktopRecentFiles)
#include "test_desktop_recent_files.moc"
