// What a failed save tells the user: a cause they can act on, in the system's words, never the words of the
// library that failed ("index out of bounds", "malloc (40 bytes) failed").
#include "OpenedFixtures.h"
#include "PdfFixtures.h"
#include "pdf/PdfBudget.h"
#include "pdf/PdfDocument.h"

#include <QFile>
#include <QTest>

using namespace zepla::pdf;

class TestPdfSaveErrors : public QObject {
    Q_OBJECT

private slots:
    void failures_data() {
        QTest::addColumn<QString>("target"); // where the copy is written
        QTest::addColumn<int>("memory");     // what MuPDF may take while it writes, in kilobytes; 0: no limit
        QTest::addColumn<QString>("message"); // what the user reads
        QTest::newRow("a full disk") << "/dev/full" << 0
                                     << "The document could not be written: No space left on device";
        QTest::newRow("no memory left") << QString() << 64
                                        << "There is not enough memory to write the document. Close other "
                                           "documents or programs and try again.";
    }

    void failures() {
        QFETCH(QString, target);
        QFETCH(int, memory);
        QFETCH(QString, message);
        auto document = fixtures::openOrFail(fixtures::makeTextPdf(3, "saved"));
        QVERIFY(fixtures::addSquare(*document, 1));
        Status saved;
        if (!target.isEmpty()) {
            if (!QFile::exists(target))
                QSKIP("this machine has no /dev/full");
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            saved = document->saveInto(file);
        } else {
            setPageBudget({std::size_t(memory) << 10, std::chrono::hours(1)});
            const BudgetScope scarce;
            const auto bytes = document->save();
            saved = bytes ? Status{} : Status{bytes.error()};
        }
        QVERIFY(!saved);
        QCOMPARE(saved.error().message, message);
    }
};

QTEST_GUILESS_MAIN(TestPdfSaveErrors)
#include "test_pdf_save_errors.moc"
