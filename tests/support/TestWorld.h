// A test's own world inside the test program: a home, XDG folders (config, data, cache, state, runtime),
// system XDG folders with the icon themes, MIME types and font files but no desktop handlers nor default
// applications, and a LibreOffice profile, all in a fresh temporary folder. ctest gives every test program
// such a world and a fontconfig configuration of the fonts it means; a test that needs a world of its own (a
// second one, or one whose desktop it fills with entries) makes one here, for itself and the programs it
// starts.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace testsupport {

class TestWorld {
public:
    // The world is made in the given folder, the temporary folder unless said.
    explicit TestWorld(const QString& parent = QDir::tempPath())
        : m_root(parent + QStringLiteral("/zepla-world-XXXXXX")) {
        const QDir root(m_root.path());
        for (const char* folder : {"home", "config", "data", "cache", "state", "runtime",
                                   "system/share/applications", "system/config", "office-profile"})
            root.mkpath(QString::fromLatin1(folder));
        QFile::setPermissions(root.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const char* shared : {"icons", "pixmaps", "mime", "fonts"})
            QFile::link(QStringLiteral("/usr/share/") + QLatin1String(shared),
                        root.filePath(QStringLiteral("system/share/") + QLatin1String(shared)));
        set("HOME", "home");
        set("XDG_CONFIG_HOME", "config");
        set("XDG_DATA_HOME", "data");
        set("XDG_CACHE_HOME", "cache");
        set("XDG_STATE_HOME", "state");
        set("XDG_RUNTIME_DIR", "runtime");
        set("XDG_DATA_DIRS", "system/share");
        set("XDG_CONFIG_DIRS", "system/config");
        setValue("UserInstallation", "file://" + QFile::encodeName(path("office-profile")));
        // A desktop named in the environment changes which mimeapps.list xdg-mime reads first.
        setValue("XDG_CURRENT_DESKTOP", std::nullopt);
    }
    // The environment the process had before goes back, so worlds can nest and end in any test.
    ~TestWorld() {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it)
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
    }
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    bool isValid() const { return m_root.isValid(); }
    // A path inside the world: "home", "config", "data", "system/share/applications", ...
    QString path(const QString& inside) const { return m_root.filePath(inside); }

private:
    void set(const char* name, const char* inside) {
        setValue(name, QFile::encodeName(path(QLatin1String(inside))));
    }
    void setValue(const char* name, const std::optional<QByteArray>& value) {
        if (!m_saved.contains(name))
            m_saved.insert(name,
                           qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

    QTemporaryDir m_root;
    QHash<QByteArray, std::optional<QByteArray>> m_saved;
};

} // namespace testsupport
