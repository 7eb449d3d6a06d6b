#pragma once
// Writing a finished file. A regular file is replaced atomically (a failed write leaves the old
// file; symbolic links are followed; a read-only file is refused). A device or pipe that already
// exists under the name (/dev/stdout, a FIFO) has no file to replace: it is written straight into.

#include <QByteArray>
#include <QString>

namespace vantric::render {

struct FileWriteResult {
    bool ok = false;
    QString error;  // why it failed, for a message
};

FileWriteResult write_file_bytes(const QString& name, const QByteArray& bytes);

}  // namespace vantric::render
