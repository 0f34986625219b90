// The one detector every text goes through: byte-order marks, declared charsets, valid UTF-8, and legacy
// encodings told apart by ICU, by how natural each reading looks and by the user's language.
#include "convert/TextEncoding.h"

#include <QStringEncoder>
#include <QTest>

#include <unicode/ucnv.h>

using namespace zepla::platform;

namespace {

// `text` written in `encoding` by ICU, as the program that saved the file would have.
QByteArray encoded(const QString& text, const char* encoding) {
    // ICU's convention: once status holds a failure, later calls return at once, so one check
    // after closing covers both opening the converter and writing the text.
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(encoding, &status);
    // Leaves room for four bytes per UTF-16 unit plus four; "Größe" (5 units) gets 24 bytes. A
    // buffer too small would set an overflow status and stop the test through qFatal.
    QByteArray bytes(text.size() * 4 + 4, '\0');
    const int32_t length =
        ucnv_fromUChars(converter, bytes.data(), int32_t(bytes.size()),
                        reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), &status);
    ucnv_close(converter);
    if (U_FAILURE(status))
        qFatal("cannot write the text in %s", encoding);
    // Cuts away the unused zero tail, so the detector sees exactly the bytes ICU wrote and no
    // trailing NULs.
    return bytes.left(length);
}

// Sentences rich in letters outside ASCII, so that a wrong legacy reading shows up as wrong
// characters.
const QString polish = QStringLiteral("Zażółć gęślą jaźń. Kraków, Łódź i Gdańsk leżą w Polsce.");
const QString czech = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy.");
const QString japanese = QStringLiteral("こんにちは、世界。日本語の文章です。");

} // namespace

class TestTextEncoding : public QObject {
    Q_OBJECT

private slots:
    // Each row gives raw bytes, whether they are markup that may declare a charset, the user's
    // locale, and the text and encoding name the decoder must return.
    void decodes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("markup");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoding");

        const QString zoe = QStringLiteral("Name;City\nZoë;Kraków\n");
        QTest::newRow("UTF-8") << zoe.toUtf8() << false << "en_US" << zoe << "UTF-8";
        // The expected text has no mark, so the mark must be stripped. A Polish locale must not
        // pull the result away from UTF-8.
        QTest::newRow("UTF-8 with a byte-order mark")
            << "\xEF\xBB\xBF" + zoe.toUtf8() << false << "pl_PL" << zoe << "UTF-8";
        // QChar 0xFEFF written as UTF-16LE becomes the bytes FF FE. The "C" locale leaves only the
        // mark to decide.
        QTest::newRow("UTF-16 with a byte-order mark")
            << encoded(QChar(0xFEFF) + zoe, "UTF-16LE") << false << "C" << zoe << "UTF-16LE";

        QTest::newRow("Windows-1250 Polish, Polish user")
            << encoded(polish, "windows-1250") << false << "pl_PL" << polish << "windows-1250";
        // Same bytes as the row above. Only the locale changes, and the answer must not.
        QTest::newRow("Windows-1250 Polish, English user")
            << encoded(polish, "windows-1250") << false << "en_US" << polish << "windows-1250";
        QTest::newRow("Windows-1250 Czech, Czech user")
            << encoded(czech, "windows-1250") << false << "cs_CZ" << czech << "windows-1250";
        // A single short word gives little to weigh. These three rows expect windows-1252 whatever
        // the user's language.
        QTest::newRow("Windows-1252 one word, German user")
            << encoded("Größe", "windows-1252") << false << "de_DE"
            << "Größe"
            << "windows-1252";
        QTest::newRow("Windows-1252 one word, English user")
            << encoded("Größe\n", "windows-1252") << false << "en_US"
            << "Größe\n"
            << "windows-1252";
        QTest::newRow("Windows-1252 one word, C locale") << encoded("Größe", "windows-1252") << false << "C"
                                                         << "Größe"
                                                         << "windows-1252";
        // The euro sign, dash and quotes sit among the bytes 0x80 to 0x9F, which ISO-8859-1 would
        // read as control characters.
        QTest::newRow("Windows-1252 euro and quotes")
            << encoded("Preis: 50 € – „gut“", "windows-1252") << false << "de_DE"
            << "Preis: 50 € – „gut“"
            << "windows-1252";
        QTest::newRow("Shift_JIS three characters, Japanese user")
            << encoded("日本語", "Shift_JIS") << false << "ja_JP"
            << "日本語"
            << "Shift_JIS";
        QTest::newRow("Shift_JIS sentence, Japanese user")
            << encoded(japanese, "Shift_JIS") << false << "ja_JP" << japanese << "Shift_JIS";
        QTest::newRow("Shift_JIS sentence, English user")
            << encoded(japanese, "Shift_JIS") << false << "en_US" << japanese << "Shift_JIS";

        const QString sjisPage = "<html><head><meta charset=\"Shift_JIS\"><title>t</title></head><body><p>" +
                                 japanese + "</p></body></html>";
        // An English locale would not suggest Japanese, so the declaration has to win. The name is
        // compared in lower case in decodes().
        QTest::newRow("HTML declaring Shift_JIS")
            << encoded(sjisPage, "Shift_JIS") << true << "en_US" << sjisPage << "shift_jis";
        const QString polishPage = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                   "charset=windows-1250\"></head><body>" +
                                   polish + "</body></html>";
        QTest::newRow("HTML declaring windows-1250 in http-equiv")
            << encoded(polishPage, "windows-1250") << true << "de_DE" << polishPage << "windows-1250";
        const QString latinPage = "<meta charset=iso-8859-1><p>Preis 50 €</p>";
        // The label iso-8859-1 declares one encoding, but the bytes are windows-1252 (the € needs
        // it). The row expects the mapping the WHATWG Encoding standard gives that label.
        QTest::newRow("HTML declaring Latin-1 read as browsers do")
            << encoded(latinPage, "windows-1252") << true << "ja_JP" << latinPage << "windows-1252";
        const QString xml = "<?xml version=\"1.0\" encoding=\"windows-1250\"?><a>" + polish + "</a>";
        QTest::newRow("XML declaring windows-1250")
            << encoded(xml, "windows-1250") << true << "en_US" << xml << "windows-1250";
    }

    void decodes() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, markup);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QString, encoding);
        const auto decoded = decodeText(bytes, markup, QLocale(locale));
        // The error is read only when decoding failed, so a success never calls error().
        QVERIFY2(decoded, qPrintable(decoded ? QString() : decoded.error()));
        QCOMPARE(decoded->text, text);
        // Lower-casing both sides lets "Shift_JIS" match "shift_jis".
        QCOMPARE(decoded->encoding.toLower(), encoding.toLower());
    }

    // Long legacy texts convert whole, past the sample the detector weighs.
    void longTextConvertsWhole() {
        QString text;
        // 3000 lines of 55 characters plus a newline, one byte each in windows-1250, make 168,000
        // bytes.
        for (int i = 0; i < 3000; ++i)
            text += polish + '\n';
        const auto decoded = decodeText(encoded(text, "windows-1250"), false, QLocale("pl_PL"));
        QVERIFY(decoded);
        // Comparing the whole text catches output cut short or misread beyond the start.
        QCOMPARE(decoded->text, text);
    }
};

// Runs the tests with a QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestTextEncoding)
#include "test_text_encoding.moc"
