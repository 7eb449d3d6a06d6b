/*
 * Writes through one of two routes, picked by what the name already refers to, and hands back any
 * failure as the device's own error text.
 */
#include "render/file_output.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vantric::render {

FileWriteResult write_file_bytes(const QString& name, const QByteArray& bytes) {
    const QFileInfo info(name);  // follows symbolic links
    if (info.exists() && !info.isFile() && !info.isDir()) {
        QFile device(name);
        if (!device.open(QIODevice::WriteOnly) || device.write(bytes) != bytes.size())
            return {false, device.errorString()};
        device.close();
        return {true, {}};
    }
    // New names and directories come here too; open() refuses a directory, which yields an error
    // result.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) return {false, file.errorString()};
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return {false, file.errorString()};
    }
    // Until commit() succeeds, the bytes exist only in a temporary file.
    if (!file.commit()) return {false, file.errorString()};
    return {true, {}};
}

}  // namespace vantric::render
