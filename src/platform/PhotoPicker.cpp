/*
 * Turns the user's choice of photos and videos into a list of checked media, handed to the
 * caller's callback. A pick opens a session and lists the library on a worker thread; tiles and
 * folder files then go through the file check on other workers, and what passes joins the
 * selection. Confirming, cancelling or starting another pick all end the session through the same
 * routine, which resets the state before it calls back. Workers get copies of what they need, and
 * their results are applied in the picker's own thread, only if the session they began in is still
 * open. Without an installed picker, a fallback answers every request with an empty list.
 */
#include "platform/PhotoPicker.h"

#include "platform/PhotoLibrary.h"
#include "platform/imagekit/PhotoReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMimeDatabase>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <atomic>

namespace {

// Not owned, so whoever installs a picker must keep it alive until it is replaced or cleared.
std::atomic<PhotoPicker *> g_current{nullptr};

// With no sheet to show, every pick ends with nothing, as a dismissed picker would.
class NoPhotoPicker final : public PhotoPicker
{
public:
    void pick(const PhotoPickRequest &, QObject *receiver, Completion done) override
    {
        // A null QPointer can't tell a destroyed receiver from one that was never given, so the
        // flag records which it was. Without a receiver the callback runs unconditionally.
        QPointer<QObject> guard(receiver);
        const bool hasReceiver = receiver != nullptr;
        // Queued, so the callback never runs inside pick() and callers can finish their own setup
        // first.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, hasReceiver, done = std::move(done)] {
                if (done && (!hasReceiver || guard))
                    done({});
            },
            Qt::QueuedConnection);
    }
};

// "1:05" under a video tile.
QString durationText(double seconds)
{
    // Rounding a NaN or infinity to an integer has no defined result, so those count as 0, as do
    // negative lengths. 64.6 rounds to 65 and gives "1:05"; hours are not split off, so 3600 gives
    // "60:00".
    const qint64 whole = std::isfinite(seconds) ? std::max<qint64>(0, qint64(std::llround(seconds))) : 0;
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

PickRefusal refusal(const char *key, const QString &name)
{
    return {QString::fromLatin1(key), name};
}

} // namespace

// The content decides, not the extension: the picture test on the first bytes comes first, and the
// MIME type is consulted only for what isn't a picture. The result holds either media or a
// refusal.
PickerRules::Check PickerRules::checkFile(const QString &path, PickerFilter filter, const QString &displayName)
{
    const QFileInfo info(path);
    const QString name = displayName.isEmpty() ? info.fileName() : displayName;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return {std::nullopt, refusal("picker.refusedUnreadable", name)};

    // Photos are taken as their bytes, so only they are bounded in size; videos are copied later.
    if (imagekit::PhotoReader::looksLikePicture(file.peek(kHeadBytes))) {
        // Tested before reading, so an oversized photo is never loaded into memory. A file of
        // exactly the maximum still passes.
        if (file.size() > kMaxFileBytes)
            return {std::nullopt, refusal("picker.refusedTooLarge", name)};
        // The peek above left the read position at the start, so this reads the whole file, head
        // included.
        PickedMedia media{PickedMediaType::Image, path, file.readAll(), name};
        // A read error, or a file that changes size meanwhile, shows up as a length mismatch and
        // must not pass as a complete photo.
        if (media.data.size() != file.size())
            return {std::nullopt, refusal("picker.refusedUnreadable", name)};
        // The header decides, as it will for every decode of these bytes; nothing is decoded here.
        switch (imagekit::PhotoReader(media.data).check()) {
        case imagekit::PhotoReader::Problem::None:
            return {std::move(media), {}};
        case imagekit::PhotoReader::Problem::TooManyPixels:
            return {std::nullopt, refusal("picker.refusedTooManyPixels", name)};
        case imagekit::PhotoReader::Problem::Damaged:
            return {std::nullopt, refusal("picker.refusedUnreadable", name)};
        // This leaves only the switch: a file whose head merely resembled a picture still gets the
        // video test below.
        case imagekit::PhotoReader::Problem::NotAPicture:
            break;
        }
    }

    const QString mime = QMimeDatabase().mimeTypeForFile(info).name();
    if (mime.startsWith(QLatin1String("video/"))) {
        if (filter == PickerFilter::ImagesAndVideos)
            return {PickedMedia{PickedMediaType::Video, path, {}, name}, {}};
        return {std::nullopt, refusal("picker.refusedNotPhoto", name)};
    }
    return {std::nullopt, refusal(filter == PickerFilter::Images ? "picker.refusedNotPhoto"
                                                                 : "picker.refusedNotMedia",
                                  name)};
}

PhotoPicker &PhotoPicker::current()
{
    static NoPhotoPicker none;
    PhotoPicker *installed = g_current.load();
    return installed ? *installed : none;
}

void PhotoPicker::setCurrent(PhotoPicker *picker)
{
    g_current.store(picker);
}

bool PhotoPicker::isInstalled()
{
    return g_current.load() != nullptr;
}

SheetPhotoPicker::SheetPhotoPicker(QObject *parent) : QObject(parent) {}

void SheetPhotoPicker::pick(const PhotoPickRequest &request, QObject *receiver, Completion done)
{
    // The open pick must end before its callback and selection are overwritten, so its caller
    // still gets an empty answer.
    if (m_active)
        finish({});
    ++m_session;
    m_request = request;
    // Zero or a negative count becomes 1, which also turns on the delivery without confirmation in
    // accept().
    m_request.maximumCount = std::max(1, request.maximumCount);
    m_receiver = receiver;
    m_done = [hasReceiver = receiver != nullptr, guard = QPointer<QObject>(receiver),
              done = std::move(done)](QList<PickedMedia> picks) {
        if (done && (!hasReceiver || guard))
            done(std::move(picks));
    };
    m_selection.clear();
    m_refusals.clear();
    m_checking = 0;
    m_pending.clear();
    m_active = true;
    emit activeChanged();
    emit selectionChanged();
    emit refusalsChanged();
    loadLibrary();
}

void SheetPhotoPicker::loadLibrary()
{
    m_libraryItems.clear();
    m_libraryLoading = true;
    emit libraryItemsChanged();
    const bool videos = videosAllowed();
    const quint64 session = m_session;
    auto *watcher = new QFutureWatcher<QVariantList>(this);
    connect(watcher, &QFutureWatcher<QVariantList>::finished, this, [this, watcher, session] {
        watcher->deleteLater();
        // A listing that arrives after its pick ended must not replace the items of a newer one.
        if (session != m_session || !m_active)
            return;
        m_libraryItems = watcher->result();
        m_libraryLoading = false;
        emit libraryItemsChanged();
    });
    watcher->setFuture(QtConcurrent::run([videos] {
        QVariantList items;
        PhotoLibrary &library = PhotoLibrary::current();
        if (!PhotoLibrary::allowsReading(library.authorizationStatus(PhotoAccessLevel::ReadWrite)))
            return items;
        for (const PhotoAsset &asset : library.fetchNewestAssets(0)) {
            const bool isVideo = asset.mediaType == PhotoMediaType::Video;
            // Audio and unknown types are dropped under either filter, videos only when the
            // request is for images.
            if ((asset.mediaType != PhotoMediaType::Image && !isVideo) || (isVideo && !videos))
                continue;
            items.append(QVariantMap{{QStringLiteral("assetId"), asset.localIdentifier},
                                     {QStringLiteral("isVideo"), isVideo},
                                     {QStringLiteral("durationText"), isVideo ? durationText(asset.durationSeconds) : QString()}});
        }
        return items;
    }));
}

QStringList SheetPhotoPicker::selectedIds() const
{
    // Folder files have an empty source and are left out, so this list can be shorter than
    // selectionCount().
    QStringList ids;
    for (const Selected &selected : m_selection) {
        if (!selected.source.isEmpty())
            ids.append(selected.source);
    }
    return ids;
}

QVariantList SheetPhotoPicker::refusals() const
{
    QVariantList list;
    for (const PickRefusal &refused : m_refusals)
        list.append(QVariantMap{{QStringLiteral("key"), refused.key}, {QStringLiteral("name"), refused.displayName}});
    return list;
}

void SheetPhotoPicker::toggleLibraryItem(const QString &localIdentifier)
{
    if (!m_active || localIdentifier.isEmpty())
        return;
    const auto found = std::find_if(m_selection.begin(), m_selection.end(),
                                    [&](const Selected &s) { return s.source == localIdentifier; });
    // Dropping a tile needs no file check, so it takes effect at once and leaves the listed
    // refusals alone.
    if (found != m_selection.end()) {
        m_selection.erase(found);
        emit selectionChanged();
        return;
    }
    // An empty path is passed on as it is; check() turns it into an "unreadable" refusal.
    const QString path = PhotoLibrary::current().assetFilePath(localIdentifier);
    check({Candidate{localIdentifier, path, localIdentifier}});
}

void SheetPhotoPicker::addFiles(const QList<QUrl> &files)
{
    if (!m_active)
        return;
    QList<Candidate> candidates;
    for (const QUrl &url : files) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
        candidates.append({QString(), path, QFileInfo(path).fileName()});
    }
    if (!candidates.isEmpty())
        check(candidates);
}

void SheetPhotoPicker::check(const QList<Candidate> &candidates)
{
    ++m_checking;
    m_refusals.clear();
    emit refusalsChanged();
    // The selection hasn't changed yet, but `checking` shares this notify signal.
    emit selectionChanged();
    const PickerFilter filter = m_request.filter;
    const quint64 session = m_session;
    // The number is never reset, so it identifies one check across all sessions.
    const quint64 order = m_nextCheck++;
    m_pending.append({order, candidates, std::nullopt});
    using Checks = QList<PickerRules::Check>;
    auto *watcher = new QFutureWatcher<Checks>(this);
    connect(watcher, &QFutureWatcher<Checks>::finished, this, [this, watcher, session, order] {
        watcher->deleteLater();
        if (session != m_session || !m_active)
            return;
        for (PendingCheck &pending : m_pending) {
            if (pending.order == order)
                pending.results = watcher->result();
        }
        // Only a finished check at the front is released. If checks 4 and 5 run and 5 ends first,
        // its results wait here; when 4 ends, the loop accepts 4 and then 5.
        while (!m_pending.isEmpty() && m_pending.first().results) {
            // Taken out and counted off before accept(), which delivers a single pick only when no
            // check is left, and whose finish() clears the queue.
            const PendingCheck ready = m_pending.takeFirst();
            --m_checking;
            accept(*ready.results, ready.candidates);
        }
    });
    // Each candidate yields exactly one result, in order, because accept() pairs the two lists by
    // index.
    watcher->setFuture(QtConcurrent::run([candidates, filter] {
        Checks checks;
        for (const Candidate &candidate : candidates) {
            checks.append(candidate.path.isEmpty()
                              ? PickerRules::Check{std::nullopt, {QStringLiteral("picker.refusedUnreadable"),
                                                                  candidate.displayName}}
                              : PickerRules::checkFile(candidate.path, filter, candidate.displayName));
        }
        return checks;
    }));
}

void SheetPhotoPicker::accept(const QList<PickerRules::Check> &checks, const QList<Candidate> &candidates)
{
    bool overLimit = false;
    for (qsizetype i = 0; i < checks.size(); ++i) {
        const PickerRules::Check &result = checks[i];
        if (!result.media) {
            m_refusals.append(result.refusal);
            continue;
        }
        const QString &source = candidates[i].source;
        // A tile tapped again while its first check runs is not selected yet and gets a second
        // check; this keeps it from being added twice. Folder files have no source and are not
        // compared.
        const bool alreadyPicked = !source.isEmpty()
            && std::any_of(m_selection.begin(), m_selection.end(),
                           [&](const Selected &s) { return s.source == source; });
        if (alreadyPicked)
            continue;
        // Duplicates were skipped above, so they don't count here. With a maximum of 3, two
        // selected and three new files passing, one is added and the other two share a single
        // refusal, whose name field carries the "3".
        if (m_selection.size() >= m_request.maximumCount) {
            overLimit = true;
            continue;
        }
        m_selection.append({source, *result.media});
    }
    if (overLimit)
        m_refusals.append({QStringLiteral("picker.refusedLimit"), QString::number(m_request.maximumCount)});
    emit selectionChanged();
    emit refusalsChanged();
    // A single pick needs no confirmation, as long as nothing was refused along with it.
    if (m_request.maximumCount == 1 && m_selection.size() == 1 && m_refusals.isEmpty() && m_checking == 0)
        confirm();
}

void SheetPhotoPicker::confirm()
{
    // Ignored while a check runs, so the picks can't go out without files still being checked. An
    // empty selection is delivered like a cancel.
    if (!m_active || m_checking > 0)
        return;
    QList<PickedMedia> picks;
    for (const Selected &selected : std::as_const(m_selection))
        picks.append(selected.media);
    finish(std::move(picks));
}

void SheetPhotoPicker::cancel()
{
    if (m_active)
        finish({});
}

void SheetPhotoPicker::fileDialogFailed()
{
    if (!m_active)
        return;
    // Replaces earlier refusals, and is itself cleared by the next check.
    m_refusals = {{QStringLiteral("picker.dialogFailed"), QString()}};
    emit refusalsChanged();
}

void SheetPhotoPicker::finish(QList<PickedMedia> picks)
{
    // The callback is taken out first and called last, directly and not queued. By then the picker
    // is inactive and empty, so the callback can start a new pick without this reset wiping it.
    Completion done = std::move(m_done);
    m_done = nullptr;
    m_active = false;
    // Makes library listings and checks still running stale, so their results are dropped on
    // arrival.
    ++m_session;
    m_selection.clear();
    m_refusals.clear();
    m_checking = 0;
    m_pending.clear();
    m_libraryItems.clear();
    m_libraryLoading = false;
    emit activeChanged();
    emit selectionChanged();
    emit refusalsChanged();
    emit libraryItemsChanged();
    if (done)
        done(std::move(picks));
}

QStringList SheetPhotoPicker::imagePatterns()
{
    // These only narrow what the dialog shows; checkFile() judges the chosen file by its content.
    return {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"), QStringLiteral("*.webp"),
            QStringLiteral("*.heic"), QStringLiteral("*.bmp"), QStringLiteral("*.gif"), QStringLiteral("*.tif"),
            QStringLiteral("*.tiff")};
}

QStringList SheetPhotoPicker::videoPatterns()
{
    return {QStringLiteral("*.mp4"), QStringLiteral("*.mov"), QStringLiteral("*.m4v"), QStringLiteral("*.webm"),
            QStringLiteral("*.mkv"), QStringLiteral("*.avi")};
}

void FakePhotoPicker::pick(const PhotoPickRequest &request, QObject *receiver, Completion done)
{
    m_requests.append(request);
    m_receiver = receiver;
    m_hasReceiver = receiver != nullptr;
    m_done = std::move(done);
}

void FakePhotoPicker::respond(const QList<PickedMedia> &picks)
{
    // Emptied at once, so pending() turns false before the answer is delivered and a second
    // respond() does nothing.
    Completion done = std::move(m_done);
    m_done = nullptr;
    if (!done)
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard = m_receiver, hasReceiver = m_hasReceiver, done = std::move(done), picks] {
            // Tested at delivery, since the receiver may be destroyed while the call is queued.
            if (!hasReceiver || guard)
                done(picks);
        },
        Qt::QueuedConnection);
}
