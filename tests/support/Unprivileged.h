// Permission cases mean an ordinary user, and the superuser reads and writes any file: run as root (as in
// CI), such a case runs again in a child of the same test program as the user nobody, in a world of that
// user's own, and passes, fails or skips with it. Begin the case with ZEPLA_RUN_AS_ORDINARY_USER().
#pragma once

#include "ExternalProgram.h"
#include "TestWorld.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QTest>

#include <unistd.h>

namespace testsupport {

inline constexpr uid_t ordinaryUser = 65534; // nobody
inline constexpr gid_t ordinaryGroup = 65534;

// False when this process is no superuser and the case should run here; true when it ran in the child, the
// child's verdict recorded here.
inline bool ranAsOrdinaryUser() {
    if (::geteuid() != 0)
        return false;
    TestWorld world;
    if (!world.isValid()) {
        QTest::qFail("no folder for the ordinary user's world", __FILE__, __LINE__);
        return true;
    }
    const QString root = world.path(QString());
    for (QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        if (::lchown(QFile::encodeName(it.next()).constData(), ordinaryUser, ordinaryGroup) != 0)
            QTest::qFail("cannot hand the world to the ordinary user", __FILE__, __LINE__);
    if (::chown(QFile::encodeName(root).constData(), ordinaryUser, ordinaryGroup) != 0)
        QTest::qFail("cannot hand the world to the ordinary user", __FILE__, __LINE__);
    const QByteArray function = QTest::currentTestFunction();
    const QByteArray tag = QTest::currentDataTag();
    const QString testCase = QString::fromLocal8Bit(tag.isEmpty() ? function : function + ':' + tag);
    // How Qt Test names the case in its verdict lines: "PASS   : TestClass::function(tag)", a skip's reason
    // after it.
    const QByteArray named = "::" + function + '(' + tag + ')';
    const ProgramRun child =
        runProgram(QStringLiteral("setpriv"),
                   {QStringLiteral("--reuid=%1").arg(ordinaryUser),
                    QStringLiteral("--regid=%1").arg(ordinaryGroup), QStringLiteral("--clear-groups"),
                    QStringLiteral("--"), QCoreApplication::applicationFilePath(), testCase},
                   QProcessEnvironment::systemEnvironment(), longWorkGuardMs);
    const auto verdict = [&](const QByteArray& word) {
        for (const QByteArray& line : child.out.split('\n'))
            if (line.startsWith(word + "   : ") && line.contains(named))
                return true;
        return false;
    };
    if (!child.succeeded())
        QTest::qFail(child.report().constData(), __FILE__, __LINE__);
    else if (verdict("SKIP"))
        QTest::qSkip(child.out.constData(), __FILE__, __LINE__);
    else if (!verdict("PASS"))
        QTest::qFail("the case did not run as the ordinary user:\n" + child.out, __FILE__, __LINE__);
    return true;
}

} // namespace testsupport

#define ZEPLA_RUN_AS_ORDINARY_USER()                                                                         \
    do {                                                                                                     \
        if (::testsupport::ranAsOrdinaryUser())                                                              \
            return;                                                                                          \
    } while (false)
