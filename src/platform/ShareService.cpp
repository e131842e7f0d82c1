/*
 * Holds the process-wide share service and the sheet that implements it. A share copies the items
 * and shows the sheet; saving, copying and opening then work on that copy until the sheet is
 * closed. File work goes through runOffThread, which marks the sheet busy and hands the result
 * back only if the same sheet is still up. The view learns of outcomes through a status key and
 * the two change signals.
 */
#include "platform/ShareService.h"

#include "platform/AppPaths.h"
#include "platform/Pasteboard.h"
#include "platform/UrlOpener.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QUuid>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace {

std::atomic<ShareService *> g_current{nullptr};

class NoShareService final : public ShareService
{
public:
    void share(const QList<ShareItem> &) override {}
};

const ShareItem *firstImage(const QList<ShareItem> &items)
{
    for (const ShareItem &item : items) {
        if (item.isImage())
            return &item;
    }
    return nullptr;
}

// Replaces the file at `path` only on commit, so a failed write leaves an earlier file as it was.
// Empty bytes, which is how encodeForFile reports a failure, fail before the file is opened.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
        && file.commit();
}

// Surrounding blanks are ignored, but a blank inside the text makes strict parsing fail, so a
// sentence containing a link is not a link.
bool isWebLink(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !url.host().isEmpty();
}

} // namespace

ShareService &ShareService::current()
{
    // Used while nothing is installed, so callers get a valid reference and need no null check.
    static NoShareService none;
    ShareService *installed = g_current.load();
    return installed ? *installed : none;
}

void ShareService::setCurrent(ShareService *service)
{
    g_current.store(service);
}

bool ShareService::isInstalled()
{
    return g_current.load() != nullptr;
}

SheetShareService::SheetShareService(QObject *parent) : QObject(parent) {}

void SheetShareService::share(const QList<ShareItem> &items)
{
    if (m_active || items.isEmpty())
        return;
    // The whole state is set before the signals, as slots read it back through the getters.
    m_items = items;
    m_active = true;
    m_statusKey.clear();
    m_busy = false;
    emit activeChanged();
    emit statusChanged();
}

QVariantList SheetShareService::itemSummaries() const
{
    QVariantList list;
    for (const ShareItem &item : m_items)
        list.append(QVariantMap{{QStringLiteral("isImage"), item.isImage()}, {QStringLiteral("text"), item.text}});
    return list;
}

QImage SheetShareService::previewImage() const
{
    const ShareItem *image = firstImage(m_items);
    return image ? image->image : QImage();
}

QString SheetShareService::suggestedFileName() const
{
    return firstImage(m_items) ? QStringLiteral("rudiru-share.png") : QStringLiteral("rudiru-share.txt");
}

QString SheetShareService::joinedTexts(const QList<ShareItem> &items)
{
    QStringList texts;
    for (const ShareItem &item : items) {
        if (!item.isImage())
            texts.append(item.text);
    }
    return texts.join(QLatin1Char('\n'));
}

// A picture wins over the texts, which are then left out of the file. The suffix is compared in
// lower case: "a.JPG" gives JPEG, while "a.png" or a name without a suffix gives PNG.
QByteArray SheetShareService::encodeForFile(const QList<ShareItem> &items, const QString &fileName)
{
    const ShareItem *image = firstImage(items);
    if (!image)
        return joinedTexts(items).toUtf8();
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const bool jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, jpeg ? "jpeg" : "png");
    if (jpeg)
        writer.setQuality(92);
    // JPEG has no alpha: lay the picture over white rather than black.
    QImage source = image->image;
    if (jpeg && source.hasAlphaChannel()) {
        QImage flat(source.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        // The temporary painter ends with this statement, so `flat` is no longer being painted on
        // when it is assigned below.
        QPainter(&flat).drawImage(0, 0, source);
        source = flat;
    }
    return writer.write(source) ? bytes : QByteArray();
}

// Runs `work` on the thread pool and `done` with its result back on this object's thread.
template<typename Work, typename Done>
void SheetShareService::runOffThread(Work &&work, Done &&done)
{
    m_busy = true;
    emit statusChanged();
    // close() raises m_session, so a job started in session 0 finds 1 when it ends and leaves
    // without touching the busy flag or status, which may belong to a newer sheet by then.
    const quint64 session = m_session;
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this,
            [this, watcher, session, done = std::forward<Done>(done)] {
                watcher->deleteLater();
                if (session != m_session)
                    return;
                m_busy = false;
                done(watcher->result());
            });
    // Set after the connection, so that a job that ends at once is still noticed.
    watcher->setFuture(QtConcurrent::run(std::forward<Work>(work)));
}

void SheetShareService::saveCopy(const QUrl &target)
{
    if (!m_active || m_busy)
        return;
    const QString path = target.isLocalFile() ? target.toLocalFile() : target.toString();
    if (path.isEmpty())
        return;
    // The job owns copies of the items and path, so closing the sheet meanwhile neither disturbs
    // nor stops the write.
    runOffThread([items = m_items, path] { return writeFile(path, encodeForFile(items, path)); },
                 [this](bool ok) { setStatus(ok ? QStringLiteral("share.saved") : QStringLiteral("share.saveFailed")); });
}

void SheetShareService::copy()
{
    if (!m_active)
        return;
    if (const ShareItem *image = firstImage(m_items))
        Pasteboard::current().setImage(image->image, joinedTexts(m_items));
    else
        Pasteboard::current().setText(joinedTexts(m_items));
    setStatus(QStringLiteral("share.copied"));
}

void SheetShareService::openWith()
{
    if (!m_active || m_busy)
        return;
    if (m_items.size() == 1 && !m_items.first().isImage() && isWebLink(m_items.first().text)) {
        const bool ok = UrlOpener::current().openUrl(QUrl(m_items.first().text.trimmed()));
        // An empty key on success clears the message of an earlier action.
        setStatus(ok ? QString() : QStringLiteral("share.openFailed"));
        return;
    }
    // The fresh UUID keeps a new file from replacing one that another application may still have
    // open.
    const QString name = QStringLiteral("rudiru_share_%1.%2")
                             .arg(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                  QFileInfo(suggestedFileName()).suffix());
    const QString path = QDir(AppPaths::current().temporaryDirectory()).filePath(name);
    runOffThread([items = m_items, path] { return writeFile(path, encodeForFile(items, path)); },
                 [this, path](bool ok) {
                     // The file is opened only once it is completely written.
                     ok = ok && UrlOpener::current().openUrl(QUrl::fromLocalFile(path));
                     setStatus(ok ? QString() : QStringLiteral("share.openFailed"));
                 });
}

void SheetShareService::fileDialogFailed()
{
    if (m_active)
        setStatus(QStringLiteral("share.dialogFailed"));
}

void SheetShareService::close()
{
    if (!m_active)
        return;
    ++m_session;
    m_active = false;
    m_items.clear();
    m_busy = false;
    m_statusKey.clear();
    emit activeChanged();
    emit statusChanged();
}

void SheetShareService::setStatus(const QString &key)
{
    m_statusKey = key;
    emit statusChanged();
}
