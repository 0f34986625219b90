// Key pools in the preferences file: migration of the older single key, duplicates, clearing, the address.
#include "keys/APIKeyStore.h"

#include "core/Settings.h"
#include "support/TestHome.h"

#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <optional>

using namespace zepla::ai;

namespace {

// The name of the older single-key setting, used as it stands.
const QString kLegacy = "quibrane.ollamaAPIKey";
// The setting where the Ollama pool is kept as a string list.
const QString kOllamaPool = "zepla.ollamaAPIKeyPool";

// These helpers read and write the settings directly, bypassing APIKeyStore, so tests can see and
// plant exactly what is stored.
QVariant stored(const QString& key) {
    return zepla::platform::userSettings()->value(key);
}

void store(const QString& key, const QVariant& value) {
    zepla::platform::userSettings()->setValue(key, value);
}

} // namespace

class TestAPIKeyStore : public QObject {
    Q_OBJECT

    std::optional<zepla::ai::test::TestHome> m_home;

private slots:
    void initTestCase() { m_home.emplace(); }

    // Every test starts from empty settings, so a migration done by one test never carries into
    // the next.
    void init() { zepla::platform::userSettings()->clear(); }

    void nothingStored() {
        QCOMPARE(APIKeyStore::allKeys(APIProviderKind::ollama), QStringList());
        QCOMPARE(APIKeyStore::allKeys(APIProviderKind::groq), QStringList());
        // load gives no value, not an empty string, when the pool is empty.
        QCOMPARE(APIKeyStore::load(APIProviderKind::groq), std::nullopt);
        // With no address stored, the default Ollama chat address is returned.
        QCOMPARE(APIKeyStore::loadURL(), QString("https://ollama.com/v1/chat/completions"));
        // Reading alone writes no empty pool.
        QVERIFY(!stored(kOllamaPool).isValid());
    }

    void legacyKeyBecomesTheOllamaPool() {
        store(kLegacy, "legacy-key");
        QCOMPARE(APIKeyStore::allKeys(APIProviderKind::groq), QStringList());
        // Reading the Ollama pool while only the legacy key exists turns that key into a one-key
        // pool. The Groq pool never takes it.
        QCOMPARE(APIKeyStore::allKeys(APIProviderKind::ollama), QStringList("legacy-key"));
        QCOMPARE(stored(kOllamaPool).toStringList(), QStringList("legacy-key"));
        // The legacy setting is left in place after migration.
        QCOMPARE(stored(kLegacy).toString(), QString("legacy-key"));
        QCOMPARE(APIKeyStore::load(APIProviderKind::ollama), QString("legacy-key"));
    }

    void emptyLegacyKeyMigratesNothing() {
        store(kLegacy, "");
        QCOMPARE(APIKeyStore::allKeys(APIProviderKind::ollama), QStringList());
        // An empty legacy value counts as no key, and no pool is written for it.
        QVERIFY(!stored(kOllamaPool).isValid());
    }

    void legacyKeyIgnoredBesideAPool() {
        store(kOllamaPool, QStringList{"pooled"});
        store(kLegacy, "legacy-key");
        // Once a pool exists, the legacy key is not read, though it is still stored.
        QCOMPARE(APIKeyStore::allKeys(APIProviderKind::ollama), QStringList("pooled"));
    }

    void saveMigratesFirstAndKeepsOrder() {
        store(kLegacy, "legacy-key");
        APIKeyStore::save("second", APIProviderKind::ollama);
        // save migrates the legacy key before appending, so the older key stays first.
        QCOMPARE(APIKeyStore::allKeys(APIProviderKind::ollama), QStringList({"legacy-key", "second"}));
    }

    void saveSkipsExactDuplicatesOnly() {
        APIKeyStore::save("gsk_A", APIProviderKind::groq);
        APIKeyStore::save("gsk_A", APIProviderKind::groq);
        APIKeyStore::save("GSK_a", APIProviderKind::groq);
        APIKeyStore::save(" gsk_A", APIProviderKind::groq);
        // Only a byte-for-byte repeat is skipped. A change of case or a leading space makes a new
        // entry, because save does not clean the key.
        QCOMPARE(APIKeyStore::allKeys(APIProviderKind::groq), QStringList({"gsk_A", "GSK_a", " gsk_A"}));
        QCOMPARE(APIKeyStore::allKeys(APIProviderKind::ollama), QStringList());
    }

    void clearOllamaRemovesTheLegacyKeyToo() {
        store(kLegacy, "legacy-key");
        APIKeyStore::save("o2", APIProviderKind::ollama);
        APIKeyStore::save("g1", APIProviderKind::groq);
        // Clearing must also drop the legacy key: left in place with no pool, it would be migrated
        // back on the next read, as legacyKeyBecomesTheOllamaPool shows.
        APIKeyStore::clear(APIProviderKind::ollama);
        QCOMPARE(APIKeyStore::allKeys(APIProviderKind::ollama), QStringList());
        QVERIFY(!stored(kLegacy).isValid());
        // Clearing one provider leaves the other's pool untouched.
        QCOMPARE(APIKeyStore::allKeys(APIProviderKind::groq), QStringList("g1"));
        APIKeyStore::clear(APIProviderKind::groq);
        QCOMPARE(APIKeyStore::allKeys(APIProviderKind::groq), QStringList());
    }

    void storedAddressIsReturnedUnchanged() {
        APIKeyStore::saveURL("");
        // A stored empty address comes back empty rather than as the default.
        QCOMPARE(APIKeyStore::loadURL(), QString(""));
        APIKeyStore::saveURL("http://127.0.0.1:9/v1/chat/completions");
        QCOMPARE(APIKeyStore::loadURL(), QString("http://127.0.0.1:9/v1/chat/completions"));
    }

    // What another run of Zepla finds in the file: the INI format keeps no types.
    void poolsAsWrittenInTheFile_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("pool");
        QTest::newRow("one key") << QByteArray("zepla.groqAPIKeyPool=gsk_one") << QStringList("gsk_one");
        // An unquoted comma in an INI value splits it into a list, which is why the second key
        // loses its leading space; quoting keeps the value as one string.
        QTest::newRow("two keys") << QByteArray("zepla.groqAPIKeyPool=gsk_a, gsk_b")
                                  << QStringList({"gsk_a", "gsk_b"});
        QTest::newRow("quoted comma") << QByteArray(R"(zepla.groqAPIKeyPool="a,b")") << QStringList("a,b");
        // A value that reads as an invalid variant, or as a byte array, gives an empty pool rather
        // than a converted one.
        QTest::newRow("empty list") << QByteArray("zepla.groqAPIKeyPool=@Invalid()") << QStringList();
        QTest::newRow("not a list of strings")
            << QByteArray("zepla.groqAPIKeyPool=@ByteArray(gsk)") << QStringList();
    }
    void poolsAsWrittenInTheFile() {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, pool);
        // Writes the file the settings are read from, with the line under the [General] group.
        QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   "/Zepla/Zepla.conf");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[General]\n" + line + "\n");
        file.close();
        QCOMPARE(APIKeyStore::allKeys(APIProviderKind::groq), pool);
    }

    // What a paste brings around a key goes, whatever kind of space or invisible character it is; inside a key
    // any of them marks it as no key.
    void keysAreCleanedOfEveryInvisibleCharacter_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("holdsInvisible");
        QTest::newRow("plain") << "sk-a1" << "sk-a1" << false;
        QTest::newRow("spaces and a line break") << " \tsk-a1 \r\n" << "sk-a1" << false;
        QTest::newRow("zero-width spaces and a byte order mark around")
            << QString::fromUtf8("\u200b\ufeffsk-a1\u200b") << "sk-a1" << false;
        QTest::newRow("no-break and ideographic spaces around")
            << QString::fromUtf8("\u00a0sk-a1\u3000\u2028") << "sk-a1" << false;
        // U+E0041 lies outside the Basic Multilingual Plane and is two UTF-16 units, so the trim
        // must remove both halves.
        QTest::newRow("an invisible tag character around")
            << QString::fromUtf8("sk-a1\U000E0041") << "sk-a1" << false;
        QTest::newRow("zero-width space inside")
            << QString::fromUtf8("sk-\u200ba1") << QString::fromUtf8("sk-\u200ba1") << true;
        QTest::newRow("word joiner inside")
            << QString::fromUtf8("sk-\u2060a1") << QString::fromUtf8("sk-\u2060a1") << true;
        QTest::newRow("no-break space inside")
            << QString::fromUtf8("sk-\u00a0a1") << QString::fromUtf8("sk-\u00a0a1") << true;
        QTest::newRow("tab inside") << "sk-\ta1" << "sk-\ta1" << true;
        // Unlike the spaces and format characters trimmed elsewhere, an ESC at the end survives
        // cleaning and so counts as held within the key.
        QTest::newRow("escape at the end, kept to be refused") << "sk-a1\x1b" << "sk-a1\x1b" << true;
        // A key made only of invisible characters cleans down to empty, and an empty key holds no
        // invisible character.
        QTest::newRow("only invisible") << QString::fromUtf8("\u200b \ufeff") << "" << false;
    }
    void keysAreCleanedOfEveryInvisibleCharacter() {
        QFETCH(QString, typed);
        QFETCH(QString, key);
        QFETCH(bool, holdsInvisible);
        QCOMPARE(APIKeyStore::cleaned(typed), key);
        // holdsInvisibleCharacter is given the cleaned key, which is the order the two checks run
        // in after a paste.
        QCOMPARE(APIKeyStore::holdsInvisibleCharacter(APIKeyStore::cleaned(typed)), holdsInvisible);
    }
};

QTEST_GUILESS_MAIN(TestAPIKeyStore)
#include "test_api_key_store.moc"
