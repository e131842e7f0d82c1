#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>

// One thing to share: a picture or a text (a link is a text).
struct ShareItem
{
    QImage image; // null for a text
    QString text;

    static ShareItem fromImage(const QImage &image) { return {image, QString()}; }
    static ShareItem fromText(const QString &text) { return {QImage(), text}; }
    bool isImage() const { return !image.isNull(); }
};

// Offers items to the user's other applications. The items are fixed when the share starts: a
// sheet already showing keeps its own copy, and it reports nothing back. Main thread only.
class ShareService
{
public:
    virtual ~ShareService() = default;
    virtual void share(const QList<ShareItem> &items) = 0;

    static ShareService &current();
    // Installs an instance (not owned); nullptr restores the one that shares nothing (there is
    // no window to show a sheet in).
    static void setCurrent(ShareService *service);
    static bool isInstalled();
};

// The Linux share sheet, shown by the window's root view while `active`: "Save a copy…" (a file
// dialog), "Copy" (to the clipboard) and "Open with…" (the desktop's default application for the
// file). Pictures are saved as PNG (JPEG when the chosen name says so), texts as UTF-8; files are
// written off the UI thread. While a sheet is up, further shares are ignored, as the items of a
// shown sheet never change.
class SheetShareService final : public QObject, public ShareService
{
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    // The first picture, for the sheet's preview; null when only texts are shared.
    Q_PROPERTY(QImage previewImage READ previewImage NOTIFY activeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY statusChanged)
    // The L10n key of the last action's outcome; empty before any.
    Q_PROPERTY(QString statusKey READ statusKey NOTIFY statusChanged)

public:
    explicit SheetShareService(QObject *parent = nullptr);

    void share(const QList<ShareItem> &items) override;

    bool active() const { return m_active; }
    QList<ShareItem> items() const { return m_items; }
    // {isImage, text} per item, in the order given.
    QVariantList itemSummaries() const;
    QImage previewImage() const;
    bool busy() const { return m_busy; }
    QString statusKey() const { return m_statusKey; }

    // The saved copy's suggested name ("rudiru-share.png", or ".txt" when only texts are shared).
    Q_INVOKABLE QString suggestedFileName() const;
    // Saves the first picture (else the texts, one per line) to `target`.
    Q_INVOKABLE void saveCopy(const QUrl &target);
    // Puts the first picture (with the texts alongside) or the texts on the clipboard.
    Q_INVOKABLE void copy();
    // A web link alone opens in the browser; otherwise the first picture (else the texts) is
    // written to a temporary file that the desktop opens in its default application.
    Q_INVOKABLE void openWith();
    Q_INVOKABLE void close();
    // The sheet's file dialog could not be shown (its implementation did not load): said, and
    // nothing else happens.
    Q_INVOKABLE void fileDialogFailed();

    // The file bytes `saveCopy` writes for `items` under `fileName`; empty when none can be made.
    static QByteArray encodeForFile(const QList<ShareItem> &items, const QString &fileName);
    static QString joinedTexts(const QList<ShareItem> &items);

signals:
    void activeChanged();
    void statusChanged();

private:
    void setStatus(const QString &key);
    template<typename Work, typename Done>
    void runOffThread(Work &&work, Done &&done);

    bool m_active = false;
    QList<ShareItem> m_items;
    bool m_busy = false;
    QString m_statusKey;
    quint64 m_session = 0;
};

// Records every share.
class FakeShareService final : public ShareService
{
public:
    void share(const QList<ShareItem> &items) override { m_shared.append(items); }
    QList<QList<ShareItem>> shared() const { return m_shared; }

private:
    QList<QList<ShareItem>> m_shared;
};
