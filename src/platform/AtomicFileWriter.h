#pragma once

#include <QByteArray>
#include <QString>

// What a write did: on failure the old file is still in place and `error` says what failed.
struct AtomicWriteResult
{
    bool ok = false;
    int errorCode = 0; // errno of the failing step, 0 on success
    QString error;     // e.g. "No space left on device (writing …)"
    explicit operator bool() const { return ok; }
};

// Replaces a file's whole content, or leaves the old content. The bytes go to a temporary file
// beside the target (its name plus "." and six letters or digits), which is written, flushed,
// synced and renamed over the target; the folder is synced last so the rename survives a power
// cut. Any failing step removes the temporary file and is reported. QSaveFile is not used: on a
// full disk it can rename an empty file into place and still report success.
// Thread-safe; writes to different targets may run at once.
class AtomicFileWriter
{
public:
    enum class Step { None, Create, Write, Sync, Rename };

    static AtomicWriteResult write(const QString &path, const QByteArray &bytes);

    // Removes temporary files a crash left beside `path` ("<name>.XXXXXX"); returns how many.
    static int removeLeftovers(const QString &path);
    // The same for every target in a folder.
    static int removeLeftoversIn(const QString &directory);

    // "Permission denied", "No space left on device", "Not a folder", ... for an errno value.
    static QString describeError(int errorCode);

    // Tests: the next `count` writes fail at `step` with `errorCode`, as the system would.
    static void injectFailure(Step step, int errorCode, int count = 1);
};
