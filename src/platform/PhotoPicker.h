#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <optional>

enum class PickerFilter {
    Images,          // still photos only
    ImagesAndVideos, // photos and movies
};

enum class PickedMediaType { Image, Video };

// One picked item. Photos carry their file's bytes as they are (not decoded); videos only their
// file, which callers copy or read themselves.
struct PickedMedia
{
    PickedMediaType type = PickedMediaType::Image;
    QString filePath;
    QByteArray data; // photos only
    QString displayName;
};

struct PhotoPickRequest
{
    PickerFilter filter = PickerFilter::Images;
    int maximumCount = 1; // at least 1
};

// Why a chosen file was not taken: an L10n key whose "%@" is the file's name.
struct PickRefusal
{
    QString key;
    QString displayName;
};

namespace PickerRules {

// Photos only: videos are copied, not read, and have no bound beyond the free disk.
inline constexpr qint64 kMaxFileBytes = 200LL * 1000 * 1000;
// Enough of a file to tell a photo by its signature.
inline constexpr qint64 kHeadBytes = 64 * 1024;

// Reads the file's header (and a photo's bytes when it is taken) to decide whether it may be
// picked under `filter`: a photo is whatever `imagekit::PhotoReader` reads, within its pixel
// bound. File I/O: never call it on the UI thread.
struct Check
{
    std::optional<PickedMedia> media;
    PickRefusal refusal; // set when `media` is empty
};
Check checkFile(const QString &path, PickerFilter filter, const QString &displayName = QString());

} // namespace PickerRules

// Lets the user choose photos (or photos and videos) from the photo library or any folder.
// `done` runs once on the main thread with the picks in the order they were chosen, or with
// nothing when the user cancels; it is not run once `receiver` is gone.
class PhotoPicker
{
public:
    using Completion = std::function<void(QList<PickedMedia>)>;

    virtual ~PhotoPicker() = default;
    virtual void pick(const PhotoPickRequest &request, QObject *receiver, Completion done) = 0;

    static PhotoPicker &current();
    // Installs an instance (not owned); nullptr restores the one that answers every pick with
    // nothing (there is no window to show a sheet in).
    static void setCurrent(PhotoPicker *picker);
    static bool isInstalled();
};

// The Linux picker: a sheet of our own (the window's root view shows it while `active`) listing
// the photo library newest first, with a "Choose from folder…" entry. Every file is checked off
// the UI thread before it joins the selection; refused files are listed with their reason and go
// no further. A new pick cancels one still open.
class SheetPhotoPicker final : public QObject, public PhotoPicker
{
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(bool videosAllowed READ videosAllowed NOTIFY activeChanged)
    Q_PROPERTY(int maximumCount READ maximumCount NOTIFY activeChanged)
    Q_PROPERTY(bool libraryLoading READ libraryLoading NOTIFY libraryItemsChanged)
    // The library ids picked so far, in order; files from folders count too.
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY selectionChanged)

public:
    explicit SheetPhotoPicker(QObject *parent = nullptr);

    void pick(const PhotoPickRequest &request, QObject *receiver, Completion done) override;

    bool active() const { return m_active; }
    bool videosAllowed() const { return m_request.filter == PickerFilter::ImagesAndVideos; }
    int maximumCount() const { return m_request.maximumCount; }
    // Library assets that pass the filter, newest first: {assetId, isVideo, durationText}.
    QVariantList libraryItems() const { return m_libraryItems; }
    bool libraryLoading() const { return m_libraryLoading; }
    QStringList selectedIds() const;
    int selectionCount() const { return int(m_selection.size()); }
    bool checking() const { return m_checking > 0; }
    // The refusals of the last choice: {key, name}.
    QVariantList refusals() const;

    // A library tile: picks it, or drops it when already picked. With a maximum of one the pick
    // is delivered as soon as the file has passed its check.
    Q_INVOKABLE void toggleLibraryItem(const QString &localIdentifier);
    // Files chosen in the desktop's file dialog.
    Q_INVOKABLE void addFiles(const QList<QUrl> &files);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();
    // The folder's file dialog could not be shown (its implementation did not load): listed
    // with the refusals, and the pick stays open.
    Q_INVOKABLE void fileDialogFailed();
    // The folder's file-dialog filters, "*.png …" patterns per media kind.
    Q_INVOKABLE static QStringList imagePatterns();
    Q_INVOKABLE static QStringList videoPatterns();

signals:
    void activeChanged();
    void libraryItemsChanged();
    void selectionChanged();
    void refusalsChanged();

private:
    struct Candidate
    {
        QString source; // library id, or empty for a folder file
        QString path;
        QString displayName;
    };
    struct Selected
    {
        QString source;
        PickedMedia media;
    };
    // Checks finish in any order; they are accepted in the order they were asked for.
    struct PendingCheck
    {
        quint64 order = 0;
        QList<Candidate> candidates;
        std::optional<QList<PickerRules::Check>> results;
    };
    void loadLibrary();
    void check(const QList<Candidate> &candidates);
    void accept(const QList<PickerRules::Check> &checks, const QList<Candidate> &candidates);
    void finish(QList<PickedMedia> picks);

    bool m_active = false;
    PhotoPickRequest m_request;
    QPointer<QObject> m_receiver;
    Completion m_done;
    quint64 m_session = 0;
    QVariantList m_libraryItems;
    bool m_libraryLoading = false;
    QList<Selected> m_selection;
    int m_checking = 0;
    QList<PendingCheck> m_pending;
    quint64 m_nextCheck = 0;
    QList<PickRefusal> m_refusals;
};

// Records requests; the test answers them.
class FakePhotoPicker final : public PhotoPicker
{
public:
    void pick(const PhotoPickRequest &request, QObject *receiver, Completion done) override;

    QList<PhotoPickRequest> requests() const { return m_requests; }
    bool pending() const { return bool(m_done); }
    // Answers the open pick (as the user would) on the next turn of the event loop.
    void respond(const QList<PickedMedia> &picks);
    void cancel() { respond({}); }

private:
    QList<PhotoPickRequest> m_requests;
    QPointer<QObject> m_receiver;
    bool m_hasReceiver = false;
    Completion m_done;
};
