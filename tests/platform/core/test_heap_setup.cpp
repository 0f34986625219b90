// The heap set up for handing freed memory back: the program starts again once with the C library's thread
// caches off, keeps its arguments, hands the user's own GLIBC_TUNABLES on to the programs it starts, and
// leaves alone a program whose caches the user sized or whose heap a preloaded tool watches.
#include <QProcess>
#include <QTest>

namespace {

QMap<QString, QString> runProbe(const QStringList& environment) {
    QProcess probe;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.remove(QStringLiteral("GLIBC_TUNABLES"));
    variables.remove(QStringLiteral("LD_PRELOAD"));
    for (const QString& assignment : environment)
        variables.insert(assignment.section(QLatin1Char('='), 0, 0), assignment.section(QLatin1Char('='), 1));
    probe.setProcessEnvironment(variables);
    probe.start(QStringLiteral(HEAP_SETUP_PROBE), {QStringLiteral("a file name.pdf")});
    if (!probe.waitForFinished(testsupport::hangGuardMs) || probe.exitCode() != 0)
        return {};
    QMap<QString, QString> report;
    for (const QString& line : QString::fromLocal8Bit(probe.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.contains(QLatin1String(": ")))
            report.insert(line.section(QLatin1String(": "), 0, 0), line.section(QLatin1String(": "), 1));
    return report;
}

} // namespace

class TestHeapSetup : public QObject {
    Q_OBJECT

private slots:
    void startsWithoutThreadCaches_data() {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("handsOn");
        QTest::addColumn<bool>("cachesOff");

        QTest::newRow("nothing set") << QStringList{} << QStringLiteral("(unset)") << true;
        QTest::newRow("the user's tunables kept")
            << QStringList{QStringLiteral("GLIBC_TUNABLES=glibc.malloc.perturb=0")}
            << QStringLiteral("glibc.malloc.perturb=0") << true;
        QTest::newRow("set but empty") << QStringList{QStringLiteral("GLIBC_TUNABLES=")} << QString() << true;
        QTest::newRow("the user sized the caches")
            << QStringList{QStringLiteral("GLIBC_TUNABLES=glibc.malloc.tcache_count=3")}
            << QStringLiteral("glibc.malloc.tcache_count=3") << false;
        QTest::newRow("a preloaded library")
            << QStringList{QStringLiteral("LD_PRELOAD=libz.so.1")} << QStringLiteral("(unset)") << false;
    }

    void startsWithoutThreadCaches() {
        QFETCH(QStringList, environment);
        QFETCH(QString, handsOn);
        QFETCH(bool, cachesOff);

        const QMap<QString, QString> report = runProbe(environment);
        QVERIFY2(!report.isEmpty(), "the probe did not run");
        QCOMPARE(report.value(QStringLiteral("hands on")), handsOn);
        QCOMPARE(report.value(QStringLiteral("restart variable")), QStringLiteral("gone"));
        QCOMPARE(report.value(QStringLiteral("argument")), QStringLiteral("a file name.pdf"));
        // Fast bins are off in every case; the thread cache only when the program could start again.
        QCOMPARE(report.value(QStringLiteral("in fast bins")), QStringLiteral("0"));
        QCOMPARE(report.value(QStringLiteral("kept after free")) == QLatin1String("0"), cachesOff);
    }
};

QTEST_GUILESS_MAIN(TestHeapSetup)
#include "test_heap_setup.moc"
