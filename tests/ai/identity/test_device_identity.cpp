// The device key file and request signatures: replacement of bad files, private modes, verifiable signatures.
#include "identity/DeviceIdentity.h"

#include "support/SignatureCheck.h"
#include "support/TestHome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <optional>
#include <thread>
#include <vector>

#include <sys/stat.h>

using namespace zepla::ai;

namespace {

// Uses lstat, so a link reports its own mode rather than its target's. The mask keeps the
// permission bits plus setuid, setgid and sticky. A result of -1 means nothing is at the path, so
// a missing file can never match 0600.
int modeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Gives an empty array when the file can't be opened, which fails any compare with a 32-byte key.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates, so a shorter write leaves no bytes of an earlier file behind, and checks that every
// byte was written.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Found without the code under test, which would make the folder while naming it.
QString keyFolder() {
    // This is the same folder that supportFolder names in the provider tests.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Zepla";
}

// The key must be one that loads back, is stored as its 32 raw bytes and nothing else, and is private.
void verifyStoredKey(const DeviceKey& key) {
    const QString path = DeviceIdentity::keyFilePath();
    QVERIFY(QFileInfo(path).isFile());
    // A symbolic link at the key path fails here, even if it points to a good key.
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(readAll(path), key.rawRepresentation());
    QCOMPARE(modeOf(path), 0600);
    QCOMPARE(modeOf(keyFolder()), 0700);
    // Lists files, hidden ones included, to show that nothing is left beside the key, such as a
    // temporary file from the save.
    QCOMPARE(QDir(keyFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList("device-identity.key"));
    // Reading again must give the same key, so what was written is what loads.
    const auto again = DeviceIdentity::privateKey();
    QVERIFY(again.ok());
    QCOMPARE(again.value().publicKeyDER(), key.publicKeyDER());
}

} // namespace

class TestDeviceIdentity : public QObject {
    Q_OBJECT

    std::optional<zepla::ai::test::TestHome> m_home;

private slots:
    // TestHome sits in an optional, so it is built once when the test case starts and kept until
    // the test object goes.
    void initTestCase() { m_home.emplace(); }

    // Each test starts with the key folder gone and only its parent present, so the code under
    // test has to make the folder itself.
    void init() {
        QDir(keyFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(QFileInfo(keyFolder()).absolutePath()));
    }

    void createdPrivateFromTheStart() {
        // Confirms that init left no folder, so the folder's 0700 mode checked in verifyStoredKey
        // comes from its creation here.
        QVERIFY(!QFileInfo::exists(keyFolder()));
        const auto key = DeviceIdentity::privateKey();
        QVERIFY(key.ok());
        QCOMPARE(key.value().rawRepresentation().size(), 32);
        verifyStoredKey(key.value());
    }

    void badKeyFileIsReplaced_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("danglingLink");
        QTest::newRow("missing") << QByteArray() << false;
        // QByteArray("") is empty but not null, so unlike the null of the missing row, this row
        // writes a zero-length file.
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("31 bytes") << QByteArray(31, '\x07') << false;
        QTest::newRow("33 bytes") << QByteArray(33, '\x07') << false;
        QTest::newRow("all zero bytes") << QByteArray(32, '\0') << false;
        QTest::newRow("beyond the curve order") << QByteArray(32, '\xff') << false;
        // Leaves contents null and instead puts a link to a file that does not exist at the key
        // path.
        QTest::newRow("unreadable") << QByteArray() << true;
    }
    void badKeyFileIsReplaced() {
        QFETCH(QByteArray, contents);
        QFETCH(bool, danglingLink);
        // The key path is named before the link is made; as the helper above notes, naming it
        // makes the folder the link goes into.
        const QString path = DeviceIdentity::keyFilePath();
        if (danglingLink)
            QVERIFY(QFile::link(keyFolder() + "/nowhere", path));
        else if (!contents.isNull())
            writeFile(path, contents);

        const auto key = DeviceIdentity::privateKey();
        QVERIFY(key.ok());
        // The new key must differ from what was there. For the missing and unreadable rows
        // contents is empty, so this holds by size alone.
        QVERIFY(key.value().rawRepresentation() != contents);
        verifyStoredKey(key.value());
    }

    void storedKeyIsReadAsItsRawScalar() {
        QByteArray one(32, '\0');
        // Thirty-one zero bytes and a final 1 make the scalar 1, with the high byte first.
        one[31] = 1;
        writeFile(DeviceIdentity::keyFilePath(), one);
        const auto key = DeviceIdentity::privateKey();
        QVERIFY(key.ok());
        // The public key of the scalar 1 is the curve's base point.
        QCOMPARE(
            DeviceIdentity::publicKeyBase64(key.value()),
            QString("MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEaxfR8uEsQkf4vOblY6RA8ncDfYEt6zOg9KE5RdiYwpZP40Li/"
                    "hp/m47n60p8D54WK84zV2sxXs7LtkBoN79R9Q=="));
        // A valid key is left as it was: the file still holds the same 32 bytes.
        QCOMPARE(readAll(DeviceIdentity::keyFilePath()), one);
    }

    // The public point's y is never the larger of y and p − y, so the key is known by its x alone.
    void generatedKeysAreCompactRepresentable() {
        // QByteArray compares byte by byte, which for two 32-byte arrays matches numeric order
        // with the high byte first.
        const QByteArray halfPrime =
            QByteArray::fromHex("7fffffff800000008000000000000000000000007fffffffffffffffffffffff");
        int checked = 0;
        for (int i = 0; i < 24; ++i) {
            const auto key = DeviceKey::generate();
            QVERIFY(key.ok());
            // The last 32 bytes of the DER public key are taken as y.
            const QByteArray y = key.value().publicKeyDER().right(32);
            QVERIFY2(y <= halfPrime, y.toHex().constData());
            // Each generated key must also load back from its raw bytes.
            QVERIFY(DeviceKey::fromRawRepresentation(key.value().rawRepresentation()).has_value());
            ++checked;
        }
        // The counter proves that all 24 rounds ran.
        QCOMPARE(checked, 24);
    }

    // A key file someone else can read is made private when it is read.
    void looseKeyFileIsTightened() {
        const auto key = DeviceIdentity::privateKey();
        QVERIFY(key.ok());
        // Loosens the file to 0644 outside the code under test; the next read must keep the same
        // key and set the mode back to 0600.
        QVERIFY(::chmod(QFile::encodeName(DeviceIdentity::keyFilePath()).constData(), 0644) == 0);
        const auto again = DeviceIdentity::privateKey();
        QVERIFY(again.ok());
        QCOMPARE(again.value().publicKeyDER(), key.value().publicKeyDER());
        QCOMPARE(modeOf(DeviceIdentity::keyFilePath()), 0600);
    }

    void deletedKeyGivesANewPublicKey() {
        const auto first = DeviceIdentity::privateKey();
        QVERIFY(first.ok());
        // Only the file is removed, not the folder, so the next call makes a new key rather than
        // failing.
        QVERIFY(QFile::remove(DeviceIdentity::keyFilePath()));
        const auto second = DeviceIdentity::privateKey();
        QVERIFY(second.ok());
        QVERIFY(DeviceIdentity::publicKeyBase64(first.value()) !=
                DeviceIdentity::publicKeyBase64(second.value()));
    }

    void concurrentFirstUsesShareOneKey() {
        // The vector is sized before any thread starts, so each thread's reference to its own
        // element stays valid. A failed call leaves an empty array, which never equals a stored
        // key.
        std::vector<QByteArray> publicKeys(8);
        std::vector<std::thread> threads;
        for (QByteArray& publicKey : publicKeys) {
            threads.emplace_back([&publicKey] {
                const auto key = DeviceIdentity::privateKey();
                publicKey = key.ok() ? key.value().publicKeyDER() : QByteArray();
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        // Read after all threads have joined, this is the key that was stored. Every thread must
        // have received that same key.
        const auto stored = DeviceIdentity::privateKey();
        QVERIFY(stored.ok());
        for (const QByteArray& publicKey : publicKeys)
            QCOMPARE(publicKey, stored.value().publicKeyDER());
    }

    void unwritableKeyPlaceIsReported_data() {
        QTest::addColumn<bool>("folderIsAFile");
        QTest::newRow("key path is a folder") << false;
        QTest::newRow("support folder is a file") << true;
    }
    void unwritableKeyPlaceIsReported() {
        QFETCH(bool, folderIsAFile);
        const QString folder = keyFolder();
        if (folderIsAFile) {
            // A plain file sits where the folder should be. In the other row, a folder with a
            // subfolder sits at the key path itself, so no file can be written there.
            writeFile(folder, "not a folder");
        } else {
            QVERIFY(QDir().mkpath(DeviceIdentity::keyFilePath() + "/inside"));
        }
        const auto key = DeviceIdentity::privateKey();
        QVERIFY(!key.ok());
        QCOMPARE(key.error().kind(), DeviceIdentityError::Kind::writeFailed);
        const QString description = key.error().errorDescription();
        QVERIFY2(description.startsWith("Couldn't save the device signing key (") &&
                     description.endsWith(")."),
                 qPrintable(description));
        // The blocking file is removed. In the folder row, the key folder must hold no files, so a
        // failed save leaves nothing behind.
        if (folderIsAFile)
            QFile::remove(folder);
        else
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        QDir(folder).removeRecursively();
    }

    void signedMessageOfAnEmptyBody() {
        // The message is the timestamp, a dot, and the body's SHA-256 in hex, as
        // signatureVerifiesWithTheHandedOutKey rebuilds it. For an empty body and 0, that is "0."
        // followed by the hash of no bytes.
        QCOMPARE(DeviceIdentity::signedMessage("", 0),
                 QByteArray("0.e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
        // A negative timestamp is written with its sign rather than refused.
        QVERIFY(DeviceIdentity::signedMessage("x", -5).startsWith("-5."));
    }

    // r and s are 32 bytes each, leading zero bytes kept, as the service reads them; about one signature in
    // 128 has such a byte, so thousands are looked at.
    void signaturesAreAlwaysSixtyFourBytes() {
        // Forty keys each sign 50 messages. At about one in 128, the 2000 signatures should
        // include some fifteen with a leading zero byte in r or s.
        int looked = 0;
        for (int k = 0; k < 40; ++k) {
            const auto key = DeviceKey::generate();
            QVERIFY(key.ok());
            QCOMPARE(key.value().rawRepresentation().size(), 32);
            for (int m = 0; m < 50; ++m) {
                const auto signature = key.value().signatureRaw(QByteArray::number(m));
                QVERIFY(signature.ok());
                QCOMPARE(signature.value().size(), 64);
                ++looked;
            }
        }
        QCOMPARE(looked, 2000);
    }

    void signatureVerifiesWithTheHandedOutKey() {
        const auto key = DeviceIdentity::privateKey();
        QVERIFY(key.ok());
        const QByteArray body = R"({"messages":[],"tools":[],"preference":"Fast"})";
        const qint64 timestamp = 1760000000123;
        const auto signature = DeviceIdentity::sign(key.value(), body, timestamp);
        QVERIFY(signature.ok());
        // 88 is the Base64 length of 64 bytes: 64 / 3 rounds up to 22 groups of four characters.
        QCOMPARE(signature.value().size(), 88);

        // The message is rebuilt outside the code under test, so this check covers its format as
        // well as the signature.
        const QByteArray message =
            "1760000000123." + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
        const QByteArray publicKey = DeviceIdentity::publicKeyBase64(key.value()).toLatin1();
        QVERIFY(zepla::ai::test::verifiesDeviceSignature(publicKey, message, signature.value().toLatin1()));
        // Adding one byte to the message must make the same signature fail, which shows the check
        // does not accept everything.
        QVERIFY(!zepla::ai::test::verifiesDeviceSignature(publicKey, message + " ",
                                                          signature.value().toLatin1()));
    }
};

QTEST_GUILESS_MAIN(TestDeviceIdentity)
#include "test_device_identity.moc"
