#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemReason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

void setError(QString* error, const QString& path, const QString& reason)
{
    if (error)
        *error = QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(path), reason);
}

// Writes all of `size` bytes, resuming after short writes and interrupted calls.
bool writeAll(int fd, const char* data, qint64 size, int* code)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *code = errno;
            return false;
        }
        if (n == 0) {
            *code = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// The content of the new file, produced piece by piece into the open descriptor; returns false with an
// errno value or a reason of its own.
class Producer
{
public:
    virtual ~Producer() = default;
    virtual bool produce(int fd, const QString& temporary, int* code, QString* reason) = 0;
};

class BytesProducer : public Producer
{
public:
    explicit BytesProducer(const QByteArray& bytes) : m_bytes(bytes) {}
    bool produce(int fd, const QString&, int* code, QString*) override
    {
        return writeAll(fd, m_bytes.constData(), m_bytes.size(), code);
    }

private:
    const QByteArray& m_bytes;
};

class FileProducer : public Producer
{
public:
    explicit FileProducer(const QString& source) : m_source(source) {}
    bool produce(int fd, const QString&, int* code, QString* reason) override
    {
        const int in = ::open(QFile::encodeName(m_source).constData(), O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            *reason = QStringLiteral("不能读取 %1：%2")
                          .arg(QDir::toNativeSeparators(m_source), systemReason(errno));
            return false;
        }
        struct stat sourceInfo;
        if (::fstat(in, &sourceInfo) != 0) {
            *reason = systemReason(errno);
            ::close(in);
            return false;
        }
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        qint64 copied = 0;
        bool ok = true;
        for (;;) {
            const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                *reason = QStringLiteral("不能读取 %1：%2")
                              .arg(QDir::toNativeSeparators(m_source), systemReason(errno));
                ok = false;
                break;
            }
            if (n == 0)
                break;
            if (!writeAll(fd, buffer.constData(), n, code)) {
                ok = false;
                break;
            }
            copied += n;
        }
        ::close(in);
        if (ok && copied != qint64(sourceInfo.st_size)) {
            *reason = QStringLiteral("只复制了 %1 / %2 字节").arg(copied).arg(qint64(sourceInfo.st_size));
            ok = false;
        }
        return ok;
    }

private:
    QString m_source;
};

// A file that another writer (SQLite) makes at the temporary name, through a descriptor of its own.
class PathProducer : public Producer
{
public:
    explicit PathProducer(const std::function<bool(const QString&, QString*)>& make) : m_make(make) {}
    bool produce(int, const QString& temporary, int*, QString* reason) override
    {
        if (m_make(temporary, reason))
            return true;
        if (reason->isEmpty())
            *reason = QStringLiteral("未能生成文件");
        return false;
    }

private:
    const std::function<bool(const QString&, QString*)>& m_make;
};

bool syncFolder(const QString& folder, int* code)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *code = errno;
        return false;
    }
    // Some file systems (FAT on a USB stick, network shares) cannot sync a folder; the file itself is synced
    // and in place by now, so that is no failure.
    bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP;
    if (!ok)
        *code = errno;
    ::close(fd);
    return ok;
}

// Puts the finished temporary file under the target's name. link() refuses an existing name atomically; file
// systems without hard links (FAT on a USB stick) fall back to a check followed by rename().
bool moveIntoPlace(const QByteArray& temporary, const QByteArray& target, ExistingFile existing, int* code)
{
    if (existing == ExistingFile::Replace) {
        if (::rename(temporary.constData(), target.constData()) == 0)
            return true;
        *code = errno;
        return false;
    }
    if (::link(temporary.constData(), target.constData()) == 0) {
        ::unlink(temporary.constData());
        return true;
    }
    if (errno == EEXIST) {
        *code = EEXIST;
        return false;
    }
    struct stat info;
    if (::lstat(target.constData(), &info) == 0) {
        *code = EEXIST;
        return false;
    }
    if (::rename(temporary.constData(), target.constData()) == 0)
        return true;
    *code = errno;
    return false;
}

bool replaceSafely(const QString& path, Producer& producer, QString* error,
                   ExistingFile existing = ExistingFile::Replace, NewFile access = NewFile::AsUmaskAllows)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        setError(error, path, QStringLiteral("文件夹不存在"));
        return false;
    }
    // The temporary file lives in the target's folder: rename() is atomic only within one file system.
    QByteArray temporary =
        QFile::encodeName(folder + u'/' + u'.' + target.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        setError(error, path, systemReason(errno));
        return false;
    }
    // A replaced file keeps its permissions; a new one gets what the user's umask allows, as an ordinary
    // create would.
    struct stat old;
    mode_t mode;
    if (::stat(QFile::encodeName(target.absoluteFilePath()).constData(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else if (access == NewFile::OwnerOnly) {
        mode = 0600;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    int code = 0;
    QString reason;
    bool ok = ::fchmod(fd, mode) == 0 || (code = errno, false);
    ok = ok && producer.produce(fd, QFile::decodeName(temporary), &code, &reason);
    // fsync reports the write-back errors (ENOSPC, EIO) that write() may not have seen yet.
    if (ok && ::fsync(fd) != 0) {
        code = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        code = errno;
        ok = false;
    }
    ok = ok && moveIntoPlace(temporary, QFile::encodeName(target.absoluteFilePath()), existing, &code);
    if (!ok) {
        ::unlink(temporary.constData());
        setError(error, path, reason.isEmpty() ? systemReason(code) : reason);
        return false;
    }
    // Without this the rename itself may be lost by a power cut, leaving the old file.
    if (!syncFolder(folder, &code)) {
        setError(error, path, systemReason(code));
        return false;
    }
    return true;
}

} // namespace

bool WriteFileSafely(const QString& path, const QByteArray& bytes, QString* error)
{
    BytesProducer producer(bytes);
    return replaceSafely(path, producer, error);
}

bool CopyFileSafely(const QString& source, const QString& target, QString* error, ExistingFile existing,
                    NewFile access)
{
    FileProducer producer(source);
    return replaceSafely(target, producer, error, existing, access);
}

bool MakeFileSafely(const QString& path, const std::function<bool(const QString&, QString*)>& make,
                    QString* error, ExistingFile existing, NewFile access)
{
    PathProducer producer(make);
    return replaceSafely(path, producer, error, existing, access);
}
