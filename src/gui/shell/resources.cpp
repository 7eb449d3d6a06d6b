#include "gui/shell/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace vantric {

namespace {

// The folder that holds `resources/`: next to an installed program it is <prefix>/share/vantric;
// run from the build tree it is the source tree; a relocated program looks beside itself.
QString base_folder() {
    static const QString base = [] {
        const QString app_dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
        const QStringList candidates = {
            app_dir + "/../share/vantric",
            app_dir,
            QFileInfo(QString(VANTRIC_INSTALLED_RESOURCES)).path(),
            QFileInfo(QString(VANTRIC_SOURCE_RESOURCES)).path(),
        };
        for (const QString& c : candidates) {
            if (!c.isEmpty() && QFileInfo::exists(c + "/resources/vantric_help.html")) return QDir::cleanPath(c);
        }
        return QFileInfo(QString(VANTRIC_SOURCE_RESOURCES)).path();
    }();
    return base;
}

}  // namespace

QString resource_path(const QString& relative_path, bool inc_file) {
    QString path = relative_path;
    QString anchor;
    if (const auto hash = path.indexOf('#'); hash >= 0) {
        anchor = path.mid(hash);
        path.truncate(hash);
    }
    const QString full = QDir::cleanPath(base_folder() + "/" + path);
    if (!inc_file) return full + anchor;
    return QUrl::fromLocalFile(full).toString() + anchor;
}

}  // namespace vantric
