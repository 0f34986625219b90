// Protection and loss: damaged encrypted files keep their encryption or are never saved over, and the
// verification of every save refuses a copy that lost anything, as qpdf and MuPDF read the files.
#include "DamagedFiles.h"
#include "ExternalTool.h"
#include "OpenedFixtures.h"
#include "PdfFixtures.h"
#include "pdf/PdfDocument.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zepla::pdf;

namespace {

const QStringList kRc4Of40{"40"};
const QStringList kRc4{"128", "--use-aes=n"};
const QStringList kAes128{"128", "--use-aes=y"};
const QStringList kAes256{"256"};

enum Outcome { Saves, NotSavedOver, ReadOnly, Refused };

// How a stream's dictionary lost the slash of its /Length: after its /Filter, before it, or in a dictionary
// that has no filter.
enum DamagedDictionary { LengthAfterFilter, LengthFirst, Unfiltered, UnfilteredEndingInReturn };

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// What went wrong, for a failure message; empty for a value.
QString problem(const Result<QByteArray>& result) {
    return result.ok() ? QString() : result.error().message;
}

QByteArray shiftStartxref(QByteArray bytes, qint64 shift, bool toZero = false) {
    const qsizetype at = bytes.lastIndexOf("startxref\n") + 10;
    const qsizetype end = bytes.indexOf('\n', at);
    const qint64 value = toZero ? 0 : bytes.mid(at, end - at).toLongLong() + shift;
    return bytes.replace(at, end - at, QByteArray::number(value));
}

} // namespace

class TestPdfProtection : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;

    QString write(const QByteArray& bytes) {
        return writeTestBytes(m_dir.filePath(QStringLiteral("f%1.pdf").arg(++m_files)), bytes);
    }

    // `plain` as qpdf writes it with `options`.
    QByteArray byQpdf(const QByteArray& plain, const QStringList& options) {
        const QString out = m_dir.filePath(QStringLiteral("e%1.pdf").arg(++m_files));
        const ToolRun run =
            runTool("qpdf", QStringList{"--allow-weak-crypto"} + options + QStringList{write(plain), out});
        if (run.exitCode != 0)
            qFatal("qpdf could not write the file");
        return readFile(out);
    }

    // `plain` encrypted by qpdf with the user password `user` ("pw" unless said) and the owner password
    // "owner".
    QByteArray encrypted(const QByteArray& plain, const QStringList& method, bool objectStreams = false,
                         const QString& user = QStringLiteral("pw")) {
        return byQpdf(plain,
                      QStringList{objectStreams ? "--object-streams=generate" : "--object-streams=disable",
                                  "--encrypt", user, "owner"} +
                          method + QStringList{"--"});
    }

    // Where the object of the content stream of page `page` (counted from 1) of the encrypted `bytes`
    // stands, as qpdf lists the pages: at its line's end before "N 0 obj". -1 when qpdf does not list it.
    qsizetype contentObjectOf(const QByteArray& bytes, int page) {
        const QString shown =
            QString::fromUtf8(runTool("qpdf", {"--password=pw", "--show-pages", write(bytes)}).out);
        const QRegularExpressionMatch content =
            QRegularExpression(QStringLiteral("page %1: .*\\n\\s*content:\\n\\s*(\\d+) 0 R").arg(page))
                .match(shown);
        return content.hasMatch() ? bytes.indexOf("\n" + content.captured(1).toUtf8() + " 0 obj") : -1;
    }

    // The encrypted `bytes` with the /Length of page `page`'s content stream made `length`, and every object
    // after it moved in the cross-reference table by as much as the length grew, so the table stays right.
    // Empty when qpdf does not list the page's content.
    QByteArray withLength(QByteArray bytes, int page, const QByteArray& length) {
        const qsizetype object = contentObjectOf(bytes, page);
        if (object <= 0)
            return {};
        const qsizetype at = bytes.indexOf("/Length ", object) + 8;
        qsizetype end = at;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9')
            ++end;
        bytes.replace(at, end - at, length);
        const qsizetype moved = length.size() - (end - at);
        const qsizetype table = bytes.lastIndexOf("\nxref\n") + 1;
        for (qsizetype entry = bytes.indexOf('\n', bytes.indexOf('\n', table) + 1) + 1;
             entry + 20 <= bytes.size() && (bytes[entry + 17] == 'n' || bytes[entry + 17] == 'f');
             entry += 20) {
            const qlonglong offset = bytes.mid(entry, 10).toLongLong();
            if (bytes[entry + 17] == 'n' && offset > at)
                bytes.replace(entry, 10, QByteArray::number(offset + moved).rightJustified(10, '0'));
        }
        const qsizetype startxref = bytes.lastIndexOf("startxref\n") + 10;
        bytes.replace(startxref, bytes.indexOf('\n', startxref) - startxref, QByteArray::number(table));
        return bytes;
    }

    // The revision, permissions and methods of qpdf's account of a file's encryption.
    QStringList encryptionOf(const QByteArray& bytes) {
        const QByteArray shown = runTool("qpdf", {"--show-encryption", "--password=pw", write(bytes)}).out;
        return QString::fromUtf8(shown).split('\n').filter(QRegularExpression("^[RP] = |method"));
    }

    // A saved copy as other readers see it: qpdf checks it with the password `user` and names the same
    // encryption method as the original, and every page has its text, as poppler and the document read it.
    void expectSavedWhole(const QByteArray& saved, const QByteArray& original, int pages, const QString& word,
                          const QString& user = QStringLiteral("pw")) {
        const QString path = write(saved);
        const ToolRun check = runTool("qpdf", {"--check", "--password=" + user, path});
        QVERIFY2(check.exitCode == 0, check.out.constData());
        const QStringList method = encryptionOf(original);
        QVERIFY(!method.isEmpty());
        QCOMPARE(encryptionOf(saved), method);
        const ToolRun text = runTool("pdftotext", {"-upw", user, path, "-"});
        QVERIFY2(text.exitCode == 0, text.report.constData());
        const QList<QByteArray> shown = text.out.split('\f'); // one part a page, and what follows the last
        QCOMPARE(shown.size(), pages + 1);
        for (int i = 0; i < pages; ++i)
            QVERIFY2(shown[i].contains(word.toUtf8()),
                     qPrintable(QStringLiteral("poppler's page %1").arg(i + 1)));
        auto reopened = Document::open(saved).value();
        QCOMPARE(reopened->isLocked(), !user.isEmpty());
        QVERIFY(reopened->authenticate(user));
        QCOMPARE(reopened->pageCount(), pages);
        for (int i = 0; i < pages; ++i)
            QVERIFY(reopened->pageText(i).value().contains(word));
    }

    // A file whose pages are ciphertext that nothing decrypts any more: an unprotected copy would be written
    // with that ciphertext labelled as plain compressed content, which no reader can read. It is refused with
    // the reason, and the same bytes written anyway are what every other reader rejects.
    void expectUnprotectedCopyRefused(const Document& d) {
        QVERIFY(d.isContentDamaged());
        const SaveOptions none{SaveOptions::Encryption::None};
        const auto copy = d.save(none);
        QVERIFY(!copy.ok());
        QVERIFY2(copy.error().message.contains("cannot be decrypted or decoded"),
                 qPrintable(copy.error().message));
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    // A tail cut off at any length: the file opens with its password and saves with it, or opens with its
    // password and refuses to be saved over (MuPDF's repair of encrypted object streams cannot be written
    // back in a form the password opens) while an unprotected copy saves, or opens read-only (what its
    // password needs is gone), or is refused with the reason why nothing of it can be read.
    void cutTailsOpenReadOnlyOrSayWhyNot_data() {
        QTest::addColumn<QStringList>("method");
        QTest::addColumn<bool>("objectStreams");
        QTest::addColumn<int>("cut");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("reason"); // part of the refusal, for `Refused`
        const QString identifier = "the file identifier that its password needs";
        const QString streams = "packed in object streams that do not decode";
        struct Row {
            const char* name;
            QStringList method;
            bool objectStreams;
            int cut;
            Outcome outcome;
            QString reason;
        };
        const Row rows[] = {
            {"RC4 128", kRc4, false, 30, Saves, {}},
            {"RC4 128", kRc4, false, 100, ReadOnly, {}},
            {"RC4 128", kRc4, false, 300, ReadOnly, {}},
            {"RC4 128", kRc4, false, 1000, ReadOnly, {}},
            {"AES 128", kAes128, false, 30, Saves, {}},
            {"AES 128", kAes128, false, 100, ReadOnly, {}},
            {"AES 128", kAes128, false, 300, ReadOnly, {}},
            {"AES 128", kAes128, false, 1000, ReadOnly, {}},
            {"AES 256", kAes256, false, 30, Saves, {}},
            {"AES 256", kAes256, false, 100, Saves, {}},
            {"AES 256", kAes256, false, 300, Saves, {}},
            {"AES 256", kAes256, false, 1000, ReadOnly, {}},
            {"RC4 128", kRc4, true, 30, NotSavedOver, {}},
            {"RC4 128", kRc4, true, 100, NotSavedOver, {}},
            {"RC4 128", kRc4, true, 300, Refused, identifier},
            {"RC4 128", kRc4, true, 1000, Refused, streams},
            {"AES 128", kAes128, true, 30, NotSavedOver, {}},
            {"AES 128", kAes128, true, 100, NotSavedOver, {}},
            {"AES 128", kAes128, true, 300, Refused, identifier},
            {"AES 128", kAes128, true, 1000, Refused, streams},
            {"AES 256", kAes256, true, 30, NotSavedOver, {}},
            {"AES 256", kAes256, true, 100, NotSavedOver, {}},
            {"AES 256", kAes256, true, 300, NotSavedOver, {}},
            {"AES 256", kAes256, true, 1000, Refused, streams},
        };
        for (const Row& r : rows)
            QTest::addRow("%s%s, cut %d", r.name, r.objectStreams ? ", object streams" : "", r.cut)
                << r.method << r.objectStreams << r.cut << int(r.outcome) << r.reason;
    }

    void cutTailsOpenReadOnlyOrSayWhyNot() {
        QFETCH(QStringList, method);
        QFETCH(bool, objectStreams);
        QFETCH(int, cut);
        QFETCH(int, outcome);
        QFETCH(QString, reason);
        const QByteArray good = encrypted(fixtures::makeTextPdf(3, "guarded"), method, objectStreams);
        QByteArray bytes = good.left(good.size() - cut);
        auto opened = Document::open(bytes);
        // The document holds what it read, however it had to read it: the caller's bytes may change or go.
        bytes.fill('~');
        if (outcome == Refused) {
            QVERIFY(!opened.ok());
            QVERIFY2(opened.error().message.contains(reason, Qt::CaseInsensitive),
                     qPrintable(opened.error().message));
            return;
        }
        QVERIFY2(opened.ok(), qPrintable(opened.ok() ? QString() : opened.error().message));
        auto d = opened.value();
        QVERIFY(d->originalBytes().startsWith("%PDF-"));
        if (outcome == ReadOnly) {
            QVERIFY(!d->isLocked());
            QCOMPARE(d->pageCount(), 3);
            QVERIFY(d->isProtectionDamaged() || d->isContentDamaged());
            if (d->isProtectionDamaged())
                QVERIFY(!d->save().ok());
            expectUnprotectedCopyRefused(*d);
            return;
        }
        QVERIFY(d->isLocked());
        QVERIFY(d->authenticate("pw"));
        QCOMPARE(d->pageCount(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY(d->pageText(i).value().contains("guarded"));
        auto saved = d->save();
        if (outcome == NotSavedOver) {
            // Found only by writing it: from then on it is damaged protection, and the unprotected copy
            // holds.
            QVERIFY(!saved.ok());
            QCOMPARE(saved.error().kind, Error::Kind::Damaged);
            QVERIFY2(saved.error().message.contains("password protection cannot be written again"),
                     qPrintable(saved.error().message));
            QVERIFY(d->isProtectionDamaged());
            auto copy = d->save(SaveOptions{SaveOptions::Encryption::None});
            QVERIFY2(copy.ok(), qPrintable(problem(copy)));
            auto reopened = Document::open(copy.value()).value();
            QVERIFY(!reopened->isEncrypted());
            for (int i = 0; i < 3; ++i)
                QVERIFY(reopened->pageText(i).value().contains("guarded"));
            return;
        }
        QVERIFY2(saved.ok(), qPrintable(problem(saved)));
        expectSavedWhole(saved.value(), good, 3, "guarded");
    }

    // A startxref pointing astray leaves the file readable; saving writes it back whole, with its encryption,
    // as it was read and after an edit. A file with an owner password alone opens without asking for one.
    void shiftedStartxrefSavesWithItsProtection_data() {
        QTest::addColumn<QStringList>("method");
        QTest::addColumn<bool>("objectStreams");
        QTest::addColumn<QString>("user"); // the user password
        for (const auto& [name, method] :
             {std::pair{"RC4 128", kRc4}, {"AES 128", kAes128}, {"AES 256", kAes256}})
            for (bool objectStreams : {false, true})
                for (const QString& user : {QStringLiteral("pw"), QString()})
                    QTest::addRow("%s%s%s", name, objectStreams ? ", object streams" : "",
                                  user.isEmpty() ? ", owner password alone" : "")
                        << method << objectStreams << user;
    }

    void shiftedStartxrefSavesWithItsProtection() {
        QFETCH(QStringList, method);
        QFETCH(bool, objectStreams);
        QFETCH(QString, user);
        const QByteArray good = encrypted(fixtures::makeTextPdf(3, "guarded"), method, objectStreams, user);
        struct Shift {
            const char* name;
            qint64 by;
            bool toZero;
        };
        for (const Shift& shift : {Shift{"+1", 1, false},
                                   {"+10", 10, false},
                                   {"-10", -10, false},
                                   {"-100", -100, false},
                                   {"0", 0, true},
                                   {"huge", 999999999999, false}}) {
            auto opened = Document::open(shiftStartxref(good, shift.by, shift.toZero));
            QVERIFY2(opened.ok(), shift.name);
            auto d = opened.value();
            QVERIFY2(d->isLocked() == !user.isEmpty(), shift.name);
            QVERIFY2(d->authenticate(user), shift.name);
            QVERIFY2(d->pageCount() == 3,
                     qPrintable(QStringLiteral("%1: %2 pages").arg(shift.name).arg(d->pageCount())));
            auto saved = d->save();
            QVERIFY2(saved.ok(), qPrintable(QString(shift.name) + ": " + problem(saved)));
            expectSavedWhole(saved.value(), good, 3, "guarded", user);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(d->removePage(0).ok()); // edits, kept by the save
            QVERIFY(fixtures::addSquare(*d, 0));
            saved = d->save();
            QVERIFY2(saved.ok(), qPrintable(QString(shift.name) + ": " + problem(saved)));
            expectSavedWhole(saved.value(), good, 2, "guarded", user);
            if (QTest::currentTestFailed())
                return;
            auto copy = Document::open(saved.value()).value();
            QVERIFY(copy->authenticate(user));
            const auto annotations = copy->annotations(0);
            QVERIFY2(annotations.ok() && annotations.value().size() == 1 &&
                         annotations.value()[0].subtype == "Square",
                     shift.name);
        }
    }

    // A cut tail or a damaged /Encrypt loses the trailer that names the encryption. The file is encrypted
    // again when its handler and identifier are still there; otherwise it is read-only: a save keeping its
    // protection is refused, an unprotected copy is not.
    void lostTrailerNeverLosesProtection_data() {
        QTest::addColumn<QStringList>("method");
        QTest::addColumn<bool>("needsIdentifier");
        QTest::newRow("RC4 128") << kRc4 << true;
        QTest::newRow("AES 128") << kAes128 << true;
        QTest::newRow("AES 256") << kAes256 << false;
    }

    void lostTrailerNeverLosesProtection() {
        QFETCH(QStringList, method);
        QFETCH(bool, needsIdentifier);
        // Forty pages: the cuts take the cross-reference table and the trailer, not the objects.
        const QByteArray good = encrypted(fixtures::makeTextPdf(40, "guarded"), method);
        // How much of the end may go before the file identifier of the trailer goes with it.
        const qsizetype afterIdentifier = good.size() - (good.indexOf(']', good.lastIndexOf("/ID")) + 1);
        struct Variant {
            QString name;
            QByteArray bytes;
            bool identifierKept;
        };
        std::vector<Variant> variants;
        for (int cut : {30, 60, 100, 250, 500, 1000})
            variants.push_back(
                {QStringLiteral("cut %1").arg(cut), good.left(good.size() - cut), cut <= afterIdentifier});
        QByteArray broken = good;
        variants.push_back({"broken /Encrypt", broken.replace("/Encrypt", "/Encrypt 1 0 R /X"), true});
        int recovered = 0;
        for (const Variant& v : variants) {
            auto opened = Document::open(v.bytes);
            QVERIFY2(opened.ok(), qPrintable(v.name));
            auto d = opened.value();
            if (!d->isLocked()) {
                // Only a file whose identifier is gone may open without a password, and then read-only.
                QVERIFY2(needsIdentifier && !v.identifierKept, qPrintable(v.name));
                QVERIFY2(d->isProtectionDamaged(), qPrintable(v.name));
                auto refused = d->save();
                QVERIFY2(!refused.ok(), qPrintable(v.name));
                QCOMPARE(refused.error().message,
                         QStringLiteral("The protected document is damaged and cannot be saved over."));
                expectUnprotectedCopyRefused(*d);
                continue;
            }
            ++recovered;
            QVERIFY2(!d->isProtectionDamaged(), qPrintable(v.name));
            QVERIFY2(d->authenticate("pw"), qPrintable(v.name));
            QCOMPARE(d->pageCount(), 40);
            auto saved = d->save();
            QVERIFY2(saved.ok(), qPrintable(v.name + ": " + problem(saved)));
            expectSavedWhole(saved.value(), good, 40, "guarded");
            if (QTest::currentTestFailed())
                return;
        }
        qInfo("%d of %d variants keep their protection", recovered, int(variants.size()));
        QVERIFY(recovered >= 2); // the shortest cut and the broken /Encrypt at least
        if (!needsIdentifier)
            QCOMPARE(recovered, int(variants.size()));
    }

    // A repaired file whose pages' content does not decode is read-only; a repaired one whose content decodes
    // is saved like any other.
    void repairedFileIsReadOnlyOnlyWhenItsContentIsLost() {
        const QByteArray plain = fixtures::makeTextPdf(2, "guarded");
        const QByteArray aes256 = encrypted(plain, kAes256);
        // qpdf writes the encryption dictionary after the pages, close to the end: a cut of some hundred
        // bytes takes it, the cross-reference table and the trailer with its /ID, and leaves every page
        // whole.
        const qsizetype handler = aes256.lastIndexOf("/Standard");
        const qsizetype handlerObject = aes256.lastIndexOf('\n', aes256.lastIndexOf(" obj", handler)) + 1;
        struct Case {
            const char* name;
            QByteArray bytes;
            bool contentDamaged;
        };
        const Case cases[] = {
            // The encryption dictionary and /ID go with the tail: the file opens without a password and its
            // content streams are ciphertext.
            {"AES 256 cut before its encryption dictionary", aes256.left(handlerObject), true},
            {"plain with its table cut", plain.left(plain.lastIndexOf("xref") + 20), false},
        };
        for (const Case& c : cases) {
            QVERIFY2(!c.bytes.contains("/Standard"), c.name); // nothing left to restore the encryption from
            auto opened = Document::open(c.bytes);
            QVERIFY2(opened.ok(), c.name);
            auto d = opened.value();
            QVERIFY2(!d->isLocked() && !d->isProtectionDamaged(), c.name);
            QCOMPARE(d->pageCount(), 2);
            QCOMPARE(d->isContentDamaged(), c.contentDamaged);
            if (c.contentDamaged)
                continue;
            auto saved = d->save();
            QVERIFY2(saved.ok(), qPrintable(QString(c.name) + ": " + problem(saved)));
            auto reread = Document::open(saved.value());
            QVERIFY(reread.ok());
            QVERIFY(!reread.value()->isContentDamaged());
            QVERIFY(reread.value()->pageText(1).value().contains("guarded"));
        }
    }

    // Each refusal of the verification, shown a copy that lost one thing.
    void verificationRefusesEveryLoss() {
        fixtures::DocSpec spec;
        spec.pages = {{"Alpha page"}, {"Beta page"}, {"Gamma page"}};
        auto plain = Document::open(fixtures::makePdf(spec)).value();
        const QByteArray protectedBytes =
            plain->save(SaveOptions{SaveOptions::Encryption::Aes256, "pw", "owner"}).value();
        auto d = Document::open(protectedBytes).value();
        QVERIFY(d->authenticate("pw"));
        const QByteArray good = d->save().value();
        QVERIFY(d->verifyCopy(good).ok());

        const QString goodPath = write(good);
        auto qpdf = [&](const QStringList& arguments) {
            const QString out = m_dir.filePath(QStringLiteral("q%1.pdf").arg(++m_files));
            const ToolRun run =
                runTool("qpdf", QStringList{"--password=pw", goodPath} + arguments + QStringList{out});
            if (run.exitCode != 0 && run.exitCode != 3)
                qFatal("qpdf failed");
            return readFile(out);
        };
        QByteArray otherContent = good;
        {
            fixtures::DocSpec other = spec;
            other.pages[1].text = "Betx page";
            auto changed = Document::open(fixtures::makePdf(other)).value();
            otherContent = changed->save(SaveOptions{SaveOptions::Encryption::Aes256, "pw", "owner"}).value();
        }
        struct Case {
            const char* name;
            QByteArray copy;
            QString reason;
        };
        const Case cases[] = {
            {"not a PDF", good.left(200), "The saved copy does not open."},
            {"another password", qpdf({"--encrypt", "other", "other", "256", "--"}),
             "The saved copy does not open with the document’s password."},
            {"decrypted", qpdf({"--decrypt"}), "The saved copy has lost the document’s password protection."},
            {"weaker encryption",
             qpdf({"--allow-weak-crypto", "--encrypt", "pw", "owner", "128", "--use-aes=n", "--"}),
             "The saved copy has lost the document’s password protection."},
            {"a page short", qpdf({"--pages", ".", "1-2", "--"}), "The saved copy is missing page 3."},
            {"a page more", qpdf({"--pages", ".", "1-3,3", "--"}),
             "The saved copy has 4 pages instead of 3."},
            {"other content", otherContent, "The content of page 2 is lost in the saved copy."},
        };
        for (const Case& c : cases) {
            const Status verified = d->verifyCopy(c.copy);
            QVERIFY2(!verified.ok(), c.name);
            QVERIFY2(verified.error().message == c.reason,
                     qPrintable(c.name + (": " + verified.error().message)));
        }
        // A page whose widget is its own parent does not load; the same page without it does.
        auto twoPages = [](const QByteArray& annots) {
            const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 5 0 R ";
            return fixtures::assemblePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", page + ">>",
                                          page + annots + " >>", "<< /Length 0 >>\nstream\n\nendstream",
                                          "<< /Type /Annot /Subtype /Widget /FT /Btn /Rect [0 0 10 10] "
                                          "/Parent 6 0 R /Kids [6 0 R] >>"});
        };
        auto loads = Document::open(twoPages({})).value();
        const Status unreadable = loads->verifyCopy(twoPages("/Annots [6 0 R]"));
        QVERIFY(!unreadable.ok());
        QCOMPARE(unreadable.error().message, QStringLiteral("Page 2 of the saved copy cannot be read."));

        // Asked for an unprotected copy, a copy that stayed protected is refused and a plain one is not.
        const SaveOptions none{SaveOptions::Encryption::None};
        QCOMPARE(d->verifyCopy(good, none).error().message,
                 QStringLiteral("The saved copy is still password-protected."));
        QVERIFY(d->verifyCopy(qpdf({"--decrypt"}), none).ok());
    }

    // A content stream whose dictionary MuPDF cannot parse (its /Length lost its slash: after its /Filter,
    // before it, or alone) while qpdf and poppler read the page, with the cross-reference right, on the
    // first, a middle or the last page, plain and under every cipher: the page is read as they read it once
    // every page is read, with nothing to announce, and the user's drawing on it saves. The copy, kept
    // protected, unprotected or protected anew, shows every page's words to poppler and MuPDF, and qpdf
    // checks it and finds the drawing on the page.
    void streamDictionaryOnlyOtherReadersParseIsRead_data() {
        QTest::addColumn<QStringList>("method"); // empty for a plain file
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("form");
        const std::pair<const char*, QStringList> methods[] = {{"plain", {}},
                                                               {"RC4-40", kRc4Of40},
                                                               {"RC4-128", kRc4},
                                                               {"AES-128", kAes128},
                                                               {"AES-256", kAes256}};
        for (const auto& [name, method] : methods)
            for (int page : {1, 2, 4})
                QTest::addRow("%s, page %d", name, page) << method << page << int(LengthAfterFilter);
        for (const auto& [name, method] : {methods[0], methods[3]}) {
            QTest::addRow("%s, length first", name) << method << 2 << int(LengthFirst);
            QTest::addRow("%s, unfiltered", name) << method << 2 << int(Unfiltered);
        }
        // Data whose own last bytes are an end of line (as encrypted data's are one time in 256): the lost
        // length, not the search for "endstream", says where it ends.
        QTest::addRow("plain, data ending in a carriage return")
            << QStringList{} << 2 << int(UnfilteredEndingInReturn);
    }

    void streamDictionaryOnlyOtherReadersParseIsRead() {
        QFETCH(QStringList, method);
        QFETCH(int, page);
        QFETCH(int, form);
        QStringList options{"--object-streams=disable"};
        if (form == Unfiltered || form == UnfilteredEndingInReturn)
            options << "--compress-streams=n";
        if (!method.isEmpty())
            options << QStringList{"--encrypt", "pw", "owner"} + method + QStringList{"--"};
        QByteArray bytes = byQpdf(fixtures::makeTextPdf(4, "guarded"), options);
        const qsizetype object = contentObjectOf(bytes, page);
        QVERIFY(object > 0);
        // The dictionary rewritten in its own room: every offset stays right.
        const qsizetype open = bytes.indexOf("<<", object), close = bytes.indexOf(">>", open) + 2;
        const QByteArray dictionary = bytes.mid(open, close - open);
        const QByteArray length = QRegularExpression("/Length \\d+").match(dictionary).captured(0).toUtf8();
        QVERIFY(!length.isEmpty());
        const bool unfiltered = form == Unfiltered || form == UnfilteredEndingInReturn;
        QCOMPARE(dictionary.contains("/Filter"), !unfiltered);
        const QByteArray lost = length.mid(1);
        const QByteArray damaged = (form == LengthFirst         ? "<< " + lost + " /Filter /FlateDecode"
                                    : form == LengthAfterFilter ? "<< /Filter /FlateDecode " + lost
                                                                : "<< " + lost)
                                       .leftJustified(dictionary.size() - 2) +
                                   ">>";
        QCOMPARE(damaged.size(), dictionary.size());
        bytes.replace(open, dictionary.size(), damaged);
        QByteArray data;
        if (form == UnfilteredEndingInReturn) {
            // qpdf writes "ET" right before "endstream": the two become the data's own end of line.
            const qsizetype start = bytes.indexOf("stream\n", close) + 7,
                            end = bytes.indexOf("ETendstream", start);
            QVERIFY(start > 7 && end > start);
            bytes.replace(end, 2, "\r\n");
            data = bytes.mid(start, end + 2 - start);
        }
        // poppler reads the page, MuPDF alone reads nothing of it.
        const QByteArray words = "Page " + QByteArray::number(page) + " guarded";
        const QString damagedPath = write(bytes);
        QVERIFY(runTool("pdftotext", {"-upw", "pw", damagedPath, "-"}).out.contains(words));
        const ToolRun mutool = runTool("mutool", {"draw", "-p", "pw", "-F", "txt", "-o", "-", damagedPath});
        QVERIFY(mutool.exitCode == 0 && !mutool.out.contains(words));

        auto d = Document::open(bytes).value();
        QVERIFY(d->authenticate("pw"));
        QCOMPARE(d->unreadablePageCount(), 0);
        QVERIFY(d->pageText(page - 1).value().contains(words));
        QVERIFY(fixtures::addSquare(*d, page - 1));
        for (const SaveOptions& options : {SaveOptions{}, SaveOptions{SaveOptions::Encryption::None},
                                           SaveOptions{SaveOptions::Encryption::Aes256, "pw", "pw"}}) {
            const auto saved = d->save(options);
            QVERIFY2(saved.ok(), qPrintable(problem(saved)));
            const QString copy = write(saved.value());
            const ToolRun check = runTool("qpdf", {"--check", "--password=pw", copy});
            QVERIFY2(check.exitCode == 0, check.out.constData());
            if (options.encryption == SaveOptions::Encryption::Keep)
                QCOMPARE(encryptionOf(saved.value()), encryptionOf(bytes));
            const QByteArray poppler = runTool("pdftotext", {"-upw", "pw", copy, "-"}).out;
            const QByteArray mupdf =
                runTool("mutool", {"draw", "-p", "pw", "-F", "txt", "-o", "-", copy}).out;
            for (int p = 1; p <= 4; ++p) {
                const QByteArray shown = "Page " + QByteArray::number(p) + " guarded";
                QVERIFY2(poppler.contains(shown) && mupdf.contains(shown), shown.constData());
            }
            if (!data.isEmpty() && options.encryption != SaveOptions::Encryption::Aes256)
                QVERIFY(fixtures::searchable(saved.value()).contains(data));
            const QRegularExpressionMatch pageObject =
                QRegularExpression(QStringLiteral("page %1: (\\d+) 0 R").arg(page))
                    .match(runTool("qpdf", {"--password=pw", "--show-pages", copy}).out);
            QVERIFY(pageObject.hasMatch());
            QVERIFY(runTool("qpdf", {"--password=pw", "--show-object=" + pageObject.captured(1), copy})
                        .out.contains("/Annots"));
        }
    }

    // A content stream whose /Length no reader can take (beyond the file, zero, negative, no number), on any
    // page and under every cipher, with the cross-reference table right: other readers read the stream to
    // its endstream, and so does every save (kept, unprotected, protected anew), page by page.
    void absurdLengthIsReadToItsEndstream_data() {
        QTest::addColumn<QStringList>("method");
        QTest::addColumn<int>("page");
        QTest::addColumn<QByteArray>("length");
        const std::pair<const char*, QStringList> methods[] = {
            {"RC4-128", kRc4}, {"AES-128", kAes128}, {"AES-256", kAes256}};
        const QByteArray lengths[] = {"123456789", "123456789012", "99999999999999999999", "0", "-5", "/Foo"};
        for (const auto& [name, method] : methods)
            for (int page : {2, 4})
                for (const QByteArray& length : lengths)
                    QTest::addRow("%s, page %d, %s", name, page, length.constData())
                        << method << page << length;
    }

    void absurdLengthIsReadToItsEndstream() {
        QFETCH(QStringList, method);
        QFETCH(int, page);
        QFETCH(QByteArray, length);
        // poppler reads the page (but for a negative length, which MuPDF reads), and nobody rebuilds the
        // table. MuPDF misses a page of a negative length now and then, the cipher's data being random: the
        // file is encrypted afresh until a reader reads it, so that the verdict is the save's alone.
        const QByteArray words = "Page " + QByteArray::number(page) + " guarded";
        const QString shownPage = QString::number(page);
        QByteArray bytes;
        for (int attempt = 0; attempt < 10 && bytes.isEmpty(); ++attempt) {
            const QByteArray damaged =
                withLength(encrypted(fixtures::makeTextPdf(4, "guarded"), method), page, length);
            QVERIFY(!damaged.isEmpty());
            const QString path = write(damaged);
            if (runTool("pdftotext", {"-upw", "pw", "-f", shownPage, "-l", shownPage, path, "-"})
                    .out.contains(words) ||
                runTool("mutool", {"draw", "-p", "pw", "-F", "txt", "-o", "-", path, shownPage})
                    .out.contains(words))
                bytes = damaged;
            QVERIFY(!runTool("qpdf", {"--password=pw", "--check", path}).out.contains("reconstruct"));
        }
        QVERIFY2(!bytes.isEmpty(), "no reader read the damaged page in ten encryptions");

        auto d = Document::open(bytes).value();
        QVERIFY(d->authenticate("pw"));
        for (const SaveOptions& options : {SaveOptions{}, SaveOptions{SaveOptions::Encryption::None},
                                           SaveOptions{SaveOptions::Encryption::Aes256, "pw", "pw"}}) {
            const auto saved = d->save(options);
            QVERIFY2(saved.ok(), qPrintable(problem(saved)));
            const QString copy = write(saved.value());
            for (int p = 1; p <= 4; ++p)
                QVERIFY2(runTool("pdftotext", {"-upw", "pw", "-f", QString::number(p), "-l",
                                               QString::number(p), copy, "-"})
                             .out.contains("Page " + QByteArray::number(p) + " guarded"),
                         qPrintable(QStringLiteral("page %1").arg(p)));
        }
    }

    // An encrypted file whose encryption dictionary is lost (its object's number damaged) holds ciphertext
    // that nothing decrypts, and a content stream whose /Length is negative: the length is set to where its
    // endstream stands though the data does not decode, as no reader takes a negative one and the write
    // would fail on it. The copy keeps every page.
    void negativeLengthOfDataThatNeverDecodesIsMended() {
        QByteArray bytes = fixtures::damagedFile("rc4", m_dir.path());
        const QRegularExpressionMatch encryption = QRegularExpression("/Encrypt (\\d+) 0 R").match(bytes);
        QVERIFY(encryption.hasMatch());
        const QByteArray header = "\n" + encryption.captured(1).toUtf8() + " 0 obj";
        QVERIFY(bytes.contains(header));
        bytes.replace(header, QByteArray(header).replace(header.size() - 6, 1, "i"));
        const QString path = write(bytes);
        QCOMPARE(runTool("qpdf", {"--show-npages", path}).out.trimmed(), "4");

        auto d = Document::open(bytes).value();
        QVERIFY(!d->isLocked());
        QCOMPARE(d->pageCount(), 4);
        const auto saved = d->save();
        QVERIFY2(saved.ok(), qPrintable(problem(saved)));
        QCOMPARE(runTool("qpdf", {"--show-npages", write(saved.value())}).out.trimmed(), "4");
        QCOMPARE(Document::open(saved.value()).value()->pageCount(), 4);
    }

    // A file whose encryption covers its attached files alone (strings and streams are /Identity): poppler
    // opens it without a password, and so does the document. Saved, it keeps that protection, its file
    // identifier and every word; its protection cannot be changed, as the attached files would be lost.
    void attachmentsAloneEncryptedOpenWithoutPassword() {
        const QByteArray plain = fixtures::makeTextPdf(2, "open");
        const QByteArray aes128 = encrypted(plain, kAes128);
        const QByteArray number =
            QRegularExpression("/Encrypt (\\d+) 0 R").match(aes128).captured(1).toUtf8();
        const qsizetype object = aes128.indexOf("\n" + number + " 0 obj");
        QVERIFY(object > 0);
        QByteArray handler = aes128.mid(object, aes128.indexOf("endobj", object) - object);
        handler = handler.mid(handler.indexOf("<<"));
        handler.replace("/StmF /StdCF", "/StmF /Identity").replace("/StrF /StdCF", "/StrF /Identity");
        handler.replace("/AuthEvent /DocOpen", "/AuthEvent /EFOpen");
        handler.insert(handler.lastIndexOf(">>"), " /EFF /StdCF ");
        QVERIFY(handler.contains("/StmF /Identity") && handler.contains("/StrF /Identity"));
        const QByteArray id = QRegularExpression("/ID ?\\[[^\\]]*\\]").match(aes128).captured(0).toUtf8();
        QVERIFY(!id.isEmpty());
        // The handler added to the plain file in an update of its own.
        const int size = QRegularExpression("/Size (\\d+)").match(plain).captured(1).toInt();
        const QByteArray previous =
            QRegularExpression("startxref\\s+(\\d+)").match(plain).captured(1).toUtf8();
        QByteArray bytes = plain + "\n";
        const qsizetype at = bytes.size();
        bytes += QByteArray::number(size) + " 0 obj\n" + handler + "\nendobj\n";
        const qsizetype table = bytes.size();
        bytes += "xref\n" + QByteArray::number(size) + " 1\n" +
                 QByteArray::number(at).rightJustified(10, '0') + " 00000 n \ntrailer\n<< /Size " +
                 QByteArray::number(size + 1) + " /Root 1 0 R /Prev " + previous + " /Encrypt " +
                 QByteArray::number(size) + " 0 R " + id + " >>\nstartxref\n" + QByteArray::number(table) +
                 "\n%%EOF\n";
        const QString path = write(bytes);
        QVERIFY(runTool("pdftotext", {path, "-"}).out.contains("Page 2 open"));
        QVERIFY(runTool("qpdf", {"--check", path}).exitCode != 0); // qpdf wants the password

        auto d = Document::open(bytes).value();
        QVERIFY(!d->isLocked());
        QVERIFY(fixtures::addSquare(*d, 0));
        const auto saved = d->save();
        QVERIFY2(saved.ok(), qPrintable(problem(saved)));
        QVERIFY(saved.value().contains("/EFF"));
        const QString copy = write(saved.value());
        const QByteArray text = runTool("pdftotext", {copy, "-"}).out;
        QVERIFY(text.contains("Page 1 open") && text.contains("Page 2 open"));
        QVERIFY(!Document::open(saved.value()).value()->isLocked());
        for (const SaveOptions& other : {SaveOptions{SaveOptions::Encryption::None},
                                         SaveOptions{SaveOptions::Encryption::Aes256, "a", "a"}})
            QCOMPARE(d->save(other).error().kind, Error::Kind::Unsupported);
    }

    // An encrypted copy always has a file identifier: readers refuse an encrypted file without one. A file
    // that lost its own (its trailer rewritten without it) gets a new one, whether it keeps its protection or
    // is given a new password.
    void encryptedCopiesHaveAFileIdentifier() {
        const QByteArray aes256 = encrypted(fixtures::makeTextPdf(2, "guarded"), kAes256);
        QVERIFY(aes256.contains("/ID"));
        QByteArray withoutId = aes256;
        withoutId.replace("/ID", "/XD"); // the same length: the cross-reference table stays right
        QByteArray plainWithoutId = fixtures::makeTextPdf(2, "guarded");
        QVERIFY(!plainWithoutId.contains("/ID"));
        struct Case {
            const char* name;
            QByteArray bytes;
            SaveOptions options;
        };
        const Case cases[] = {
            {"AES 256 kept", withoutId, {}},
            {"new AES 256", plainWithoutId, SaveOptions{SaveOptions::Encryption::Aes256, "pw", "pw"}},
        };
        for (const Case& c : cases) {
            auto d = Document::open(c.bytes).value();
            QVERIFY2(d->authenticate("pw"), c.name);
            auto saved = d->save(c.options);
            QVERIFY2(saved.ok(), qPrintable(QString(c.name) + ": " + problem(saved)));
            const QString path = write(saved.value());
            const ToolRun check = runTool("qpdf", {"--check", "--password=pw", path});
            QVERIFY2(check.exitCode == 0, qPrintable(QString(c.name) + ": " + check.out));
            QVERIFY2(!check.out.contains("invalid /ID"), c.name);
            const QByteArray trailer = runTool("qpdf", {"--show-object=trailer", "--password=pw", path}).out;
            QVERIFY2(trailer.contains("/ID ["), qPrintable(QString(c.name) + ": " + trailer));
        }
    }
};

QTEST_GUILESS_MAIN(TestPdfProtection)
#include "test_pdf_protection.moc"
