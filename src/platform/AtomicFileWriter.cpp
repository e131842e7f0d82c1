#include "platform/AtomicFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

struct Injected
{
    std::mutex mutex;
    AtomicFileWriter::Step step = AtomicFileWriter::Step::None;
    int errorCode = 0;
    int remaining = 0;
};
Injected g_injected;
std::atomic_bool g_anyInjected{false};

// The error to fake at this step of this write, or 0.
int injectedAt(AtomicFileWriter::Step step)
{
    if (!g_anyInjected.load())
        return 0;
    std::lock_guard lock(g_injected.mutex);
    if (g_injected.remaining <= 0 || g_injected.step != step)
        return 0;
    if (--g_injected.remaining == 0)
        g_anyInjected.store(false);
    return g_injected.errorCode;
}

const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
const QRegularExpression kLeftoverName(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));

QString temporaryName(const QString &path)
{
    QString name = path + QLatin1Char('.');
    for (int i = 0; i < 6; ++i)
        name += kLetters.at(int(QRandomGenerator::global()->bounded(quint32(kLetters.size()))));
    return name;
}

AtomicWriteResult failed(int code, const char *step, const QString &path)
{
    return {false, code,
            AtomicFileWriter::describeError(code) + QStringLiteral(" (%1 %2)").arg(QLatin1String(step), path)};
}

bool writeAll(int fd, const QByteArray &bytes, int &error)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

AtomicWriteResult AtomicFileWriter::write(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    const QString folder = QFileInfo(path).absolutePath();

    int fd = -1;
    QString temporary;
    if (const int fake = injectedAt(Step::Create))
        return failed(fake, "creating a file in", folder);
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temporary = temporaryName(path);
        // 0666 lets the umask decide, as for any file the user makes.
        fd = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return failed(errno, "creating a file in", folder);
    }
    if (fd < 0)
        return failed(EEXIST, "creating a file in", folder);
    const QByteArray temporaryPath = QFile::encodeName(temporary);
    auto abandon = [&](int code, const char *step) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporaryPath.constData());
        return failed(code, step, path);
    };

    int error = injectedAt(Step::Write);
    if (error || !writeAll(fd, bytes, error))
        return abandon(error, "writing");
    // fsync is where a full disk or a failing device shows for data the kernel only buffered.
    error = injectedAt(Step::Sync);
    if (error || ::fsync(fd) != 0)
        return abandon(error ? error : errno, "writing");
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return abandon(errno, "writing");
    error = injectedAt(Step::Rename);
    if (error || ::rename(temporaryPath.constData(), target.constData()) != 0)
        return abandon(error ? error : errno, "replacing");

    // The new name is in place; syncing the folder only makes it durable, so a failure here is
    // not a lost write and is not reported.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {true, 0, {}};
}

int AtomicFileWriter::removeLeftovers(const QString &path)
{
    const QFileInfo info(path);
    const QString prefix = info.fileName() + QLatin1Char('.');
    int removed = 0;
    const QStringList names = QDir(info.absolutePath()).entryList({prefix + QStringLiteral("??????")},
                                                                  QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (kLeftoverName.match(name).hasMatch() && QFile::remove(info.absoluteDir().filePath(name)))
            ++removed;
    }
    return removed;
}

int AtomicFileWriter::removeLeftoversIn(const QString &directory)
{
    const QDir dir(directory);
    int removed = 0;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // The target's own name must have a dot too, so "photo.jpeg2k" style names never match.
        const QRegularExpressionMatch match = kLeftoverName.match(name);
        if (match.hasMatch() && match.captured(1).contains(QLatin1Char('.'))
            && QFile::remove(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

QString AtomicFileWriter::describeError(int errorCode)
{
    switch (errorCode) {
    case EACCES:
    case EPERM:
        return QStringLiteral("Permission denied");
    case EROFS:
        return QStringLiteral("The disk is read-only");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("No space left on device");
    case ENOTDIR:
        return QStringLiteral("Not a folder");
    case EISDIR:
        return QStringLiteral("A folder is in the way");
    case ENOENT:
        return QStringLiteral("The folder does not exist");
    default:
        return QString::fromLocal8Bit(std::strerror(errorCode));
    }
}

void AtomicFileWriter::injectFailure(Step step, int errorCode, int count)
{
    std::lock_guard lock(g_injected.mutex);
    g_injected.step = step;
    g_injected.errorCode = errorCode;
    g_injected.remaining = count;
    g_anyInjected.store(count > 0 && step != Step::None);
}
