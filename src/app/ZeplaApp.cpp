/*
 * Names the application, then builds the application object, which installs its file-open targets
 * in the router for as long as it lives and turns file lists handed over by later launches into
 * opens.
 */
#include "app/ZeplaApp.h"

#include "app/SingleInstance.h"
#include "core/AppPaths.h"

#include <QCoreApplication>

namespace zepla::app {

void describeApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Zepla"));
    QCoreApplication::setOrganizationName(QStringLiteral("Zepla"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZEPLA_VERSION));
}

ZeplaApp::ZeplaApp(SingleInstance* instance, QObject* parent)
    : QObject(parent), m_documentController(m_updaterController), m_appDelegate(m_documentController),
      m_fileOpenTargets(m_documentController) {
    // The router keeps only this pointer to a member; the destructor clears it, so that later
    // opens do nothing instead of reaching destroyed targets.
    document::FileOpenRouter::setTargets(&m_fileOpenTargets);
    if (instance) {
        connect(instance, &SingleInstance::filesReceived, this, [this](const QStringList& files) {
            // A later launch without files brings the running instance forward instead of opening
            // anything.
            if (files.isEmpty())
                m_appDelegate.reopen();
            else
                m_appDelegate.openFiles(files);
        });
    }
}

ZeplaApp::~ZeplaApp() {
    document::FileOpenRouter::setTargets(nullptr);
}

ZeplaApp::RunTemporaryFiles::~RunTemporaryFiles() {
    platform::removeRunTemporaryFiles();
}

void ZeplaApp::launch(const QStringList& files) {
    platform::removeLeftoverTemporaryFiles();
    m_appDelegate.applicationDidFinishLaunching();
    m_appDelegate.openFiles(files);
}

} // namespace zepla::app
