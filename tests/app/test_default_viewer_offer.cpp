// The one-time offer to become the default PDF viewer, against xdg-mime in XDG folders of the test's own:
// its texts, both answers remembered, only "Set as Default" changing the default, and no offer when Zepla
// already is the default or the offer was answered before.
#include "ShellFixture.h"
#include "TestWorld.h"
#include "app/Alerts.h"
#include "app/DefaultPDFPrompt.h"
#include "core/DefaultPDFHandler.h"
#include "core/DesktopEntry.h"
#include "core/Settings.h"

#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace zepla;
namespace Prompt = app::DefaultPDFPrompt;

namespace {

QString xdgMime(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdg-mime"), arguments);
    if (!process.waitForFinished(testsupport::hangGuardMs) || process.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("<xdg-mime did not run>");
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString defaultViewer() {
    return xdgMime({"query", "default", "application/pdf"});
}

const QString kOtherViewer = QStringLiteral("otherviewer.desktop");

void makeOtherViewerTheDefault() {
    xdgMime({"default", kOtherViewer, "application/pdf"});
    QCOMPARE(defaultViewer(), kOtherViewer);
}

QVariant answered() {
    return platform::userSettings()->value(QLatin1String(platform::DefaultPDFHandler::hasPromptedKey));
}

void forgetAnswer() {
    const auto settings = platform::userSettings();
    settings->remove(QLatin1String(platform::DefaultPDFHandler::hasPromptedKey));
    settings->sync();
}

// The xdg-mime query behind an offer has ended once its process is gone.
bool queriesDone() {
    return qApp->findChildren<QProcess*>().isEmpty();
}

QPushButton* button(QMessageBox* box, const QString& text) {
    for (QAbstractButton* candidate : box->buttons())
        if (candidate->text() == text)
            return qobject_cast<QPushButton*>(candidate);
    return nullptr;
}

} // namespace

class TestDefaultViewerOffer : public QObject {
    Q_OBJECT

    testsupport::TestWorld m_world;

private slots:
    void initTestCase() {
        QVERIFY(m_world.isValid());
        QCOMPARE(platform::DesktopEntry::installForBuildRun(QCoreApplication::applicationFilePath(),
                                                            m_world.path("data")),
                 std::nullopt);
        // Another PDF viewer, the default until the user says otherwise.
        QFile other(m_world.path("system/share/applications/") + kOtherViewer);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("[Desktop Entry]\nType=Application\nName=Other Viewer\nExec=/bin/true %F\n"
                    "MimeType=application/pdf;\n");
        other.close();
        makeOtherViewerTheDefault();
    }
    void init() {
        forgetAnswer();
        makeOtherViewerTheDefault();
    }
    void cleanup() {
        if (QMessageBox* offer = Prompt::visibleOffer())
            offer->done(0);
        QTRY_VERIFY(queriesDone());
    }

    void notNowIsRememberedAndChangesNothing() {
        Prompt::promptIfNeeded();
        QTRY_VERIFY(Prompt::visibleOffer());
        QMessageBox* offer = Prompt::visibleOffer();
        QCOMPARE(offer->text(), QStringLiteral("Make Zepla Your Default PDF Viewer?"));
        QCOMPARE(offer->informativeText(),
                 QStringLiteral("PDFs will open in Zepla automatically when you "
                                "double-click them in your file manager, your email, or "
                                "anywhere else."));
        QCOMPARE(offer->icon(), QMessageBox::Information);
        QCOMPARE(offer->buttons().size(), 2);
        QCOMPARE(offer->defaultButton(), button(offer, "Set as Default"));
        QVERIFY(offer->isModal());
        QVERIFY(!answered().isValid());

        QTest::mouseClick(button(offer, "Not Now"), Qt::LeftButton);
        QTRY_VERIFY(!Prompt::visibleOffer());
        QCOMPARE(answered(), QVariant(true));
        QTRY_VERIFY(queriesDone());
        QCOMPARE(defaultViewer(), kOtherViewer);

        // Answered once, never asked again, although Zepla still is not the default.
        Prompt::promptIfNeeded();
        QVERIFY(queriesDone());
        QVERIFY(!Prompt::visibleOffer());
    }

    void closingTheOfferCountsAsAnAnswer() {
        Prompt::promptIfNeeded();
        QTRY_VERIFY(Prompt::visibleOffer());
        QTest::keyClick(Prompt::visibleOffer(), Qt::Key_Escape);
        QTRY_VERIFY(!Prompt::visibleOffer());
        QCOMPARE(answered(), QVariant(true));
        QCOMPARE(defaultViewer(), kOtherViewer);
    }

    void setAsDefaultMakesZeplaTheDefault() {
        Prompt::promptIfNeeded();
        QTRY_VERIFY(Prompt::visibleOffer());
        QTest::mouseClick(button(Prompt::visibleOffer(), "Set as Default"), Qt::LeftButton);
        QCOMPARE(answered(), QVariant(true));
        QTRY_COMPARE(defaultViewer(), QStringLiteral("zepla.desktop"));
        std::optional<bool> isDefault;
        platform::DefaultPDFHandler::queryIsDefault([&isDefault](bool answer) { isDefault = answer; });
        QTRY_VERIFY(isDefault.has_value());
        QVERIFY(*isDefault);
    }

    // Already the default: no offer, and the answer stays unwritten, so the offer can come once the user
    // makes another application the default.
    void noOfferWhileZeplaIsTheDefault() {
        xdgMime({"default", "zepla.desktop", "application/pdf"});
        QCOMPARE(defaultViewer(), QStringLiteral("zepla.desktop"));
        Prompt::promptIfNeeded();
        QTRY_VERIFY(queriesDone());
        QCoreApplication::processEvents();
        QVERIFY(!Prompt::visibleOffer());
        QVERIFY(!answered().isValid());
    }

    // The offer is modal: while another alert is up it waits, so that it never blocks that alert.
    void theOfferWaitsUntilNoOtherAlertIsUp() {
        QMessageBox* error = app::showAlert(nullptr, "The document “x.pdf” could not be opened.", "Damaged.");
        QVERIFY(QTest::qWaitForWindowExposed(error));
        Prompt::promptIfNeeded();
        QTRY_VERIFY(queriesDone());
        QCoreApplication::processEvents();
        QVERIFY(!Prompt::visibleOffer());
        QVERIFY(!answered().isValid());
        error->done(0);
        QTRY_VERIFY(Prompt::visibleOffer());
    }

    // At launch the offer comes about a second later, over the landing window.
    void launchOffersAfterTheLandingWindow() {
        ShellFixture shell;
        forgetAnswer();
        shell.app->launch({});
        QTRY_VERIFY(shell.delegate().welcomeWindow());
        QVERIFY(!Prompt::visibleOffer());
        QTRY_VERIFY_WITH_TIMEOUT(Prompt::visibleOffer(), testsupport::hangGuardMs);
        QVERIFY(shell.delegate().welcomeWindow()->isVisible());
    }
};

QTEST_MAIN(TestDefaultViewerOffer)
#include "test_default_viewer_offer.moc"
