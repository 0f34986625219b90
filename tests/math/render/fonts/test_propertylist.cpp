// Property lists: every value kind survives writing and reading; malformed files are refused with a reason.
#include "fonts/PropertyList.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zepla::math;

class TestPropertyList : public QObject {
    Q_OBJECT

private slots:
    // Writes the table with writePropertyList and parses it back, so both directions are checked
    // together. The table holds text with XML special characters, a negative integer, a real, both
    // booleans, an empty array, an empty dict and an empty string, so equality of the whole map
    // covers each value kind.
    void valuesRoundTrip() {
        const QVariantMap table = {
            {"version", "1.3"},
            {"constants",
             QVariantMap{{"AxisHeight", qlonglong(250)}, {"RadicalKernAfterDegree", qlonglong(-556)}}},
            {"list", QVariantList{"a & <b>", 2.5, true, false, QVariantList{}, QVariantMap{}}},
            {"empty text", ""},
        };
        const auto read = parsePropertyList(writePropertyList(table));
        QVERIFY2(read, qPrintable(read ? QString() : read.error()));
        QCOMPARE(read.value(), table);
        // The type ids show which kind each value is read back as: integers as qlonglong, reals as
        // double and booleans as bool.
        QCOMPARE(read->value("constants").toMap().value("AxisHeight").typeId(), int(QMetaType::LongLong));
        QCOMPARE(read->value("list").toList().value(1).typeId(), int(QMetaType::Double));
        QCOMPARE(read->value("list").toList().value(2).typeId(), int(QMetaType::Bool));
    }

    // Each row is a document the parser must refuse: text that is not XML, no plist root, an array
    // at the top, input cut off mid-dict, a dict value with no key, an element the reader does not
    // accept, and an integer element holding a fraction.
    void malformedDocumentsAreRefused_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("not xml") << QByteArray("version 1.3");
        QTest::newRow("no plist element") << QByteArray("<dict><key>a</key><string>b</string></dict>");
        QTest::newRow("array at the top") << QByteArray("<plist><array/></plist>");
        QTest::newRow("cut short") << QByteArray("<plist><dict><key>version</key>");
        QTest::newRow("value without key") << QByteArray("<plist><dict><string>1.3</string></dict></plist>");
        QTest::newRow("unknown element")
            << QByteArray("<plist><dict><key>d</key><date>x</date></dict></plist>");
        QTest::newRow("bad integer") << QByteArray(
            "<plist><dict><key>n</key><integer>1.5</integer></dict></plist>");
    }
    void malformedDocumentsAreRefused() {
        QFETCH(QByteArray, xml);
        const auto read = parsePropertyList(xml);
        QVERIFY(!read);
        // A refusal must also give a non-empty reason, not only a failed result.
        QVERIFY(!read.error().isEmpty());
    }

    // Reading a file that does not exist fails, and the error names the file.
    void missingFileIsAnError() {
        QTemporaryDir dir;
        const auto read = readPropertyList(dir.filePath("absent.plist"));
        QVERIFY(!read);
        QVERIFY(read.error().contains("absent.plist"));
    }
};

QTEST_MAIN(TestPropertyList)
#include "test_propertylist.moc"
