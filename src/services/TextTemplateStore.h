#pragma once

#include "models/TextTemplatePreset.h"

#include <QMutex>
#include <QThreadPool>

#include <atomic>
#include <functional>

// The user's own text templates: in memory for every screen, and on disk in one JSON file
// ("user_text_templates.json" in the application data folder) rewritten atomically on each change.
//
// Threads: 1. callers change the list under m_lock and take a numbered snapshot;
// 2. the snapshot is written on a private one-thread pool, never under m_lock;
// 3. a write whose snapshot is older than one already written is skipped, so the file always
//    ends with the newest list even when callers on several threads race.
class TextTemplateStore
{
public:
    static constexpr auto kFileName = "user_text_templates.json";

    // Loads the file at once; a missing or damaged file gives an empty list.
    explicit TextTemplateStore(QString filePath);
    ~TextTemplateStore();
    TextTemplateStore(const TextTemplateStore &) = delete;
    TextTemplateStore &operator=(const TextTemplateStore &) = delete;

    // The process-wide store over the application data folder, created on first use.
    static TextTemplateStore &shared();
    // kFileName in the application data folder, or in the temporary folder when there is none.
    static QString defaultFilePath();

    QString filePath() const { return m_filePath; }

    // A copy of the list, newest first.
    QList<TextTemplatePreset> userTemplates() const;

    // Saves canvas layers as a new template (blank name: "My Combo"); returns what was stored.
    TextTemplatePreset saveTemplateFromLayers(const QString &name, const QList<TextArtLayer> &layers);
    // Replaces the template with the same id where it stands, else inserts it first.
    TextTemplatePreset upsertUserTemplate(const TextTemplatePreset &preset);
    // A blank name changes nothing.
    void renameUserTemplate(const QString &id, const QString &newName);
    // A user copy named "<name> (<suffix>)" with the same items, stored first.
    TextTemplatePreset duplicateTemplate(const TextTemplatePreset &source, const QString &copySuffix);
    // Removes every template with this id.
    void deleteUserTemplate(const QString &id);

    // Blocks until every change so far has reached the file (quit: no write may outlive the
    // store). Tests wait with `BackgroundTask::waitForIdle()`.
    void waitForPendingWrites();

    // Called on the writer thread after each write: whether the list reached the file, and what
    // failed when it did not (the old file then stays as it was).
    void setWriteResultHandler(std::function<void(bool saved, const QString &error)> handler);
    // Whether the newest write attempted failed.
    bool lastWriteFailed() const { return m_lastWriteFailed.load(); }

    // The templates the camera offers, in the order its menus show them: the user templates,
    // newest first, then the built-in ones in the language, currency and badge look given.
    QList<TextTemplatePreset> cameraTemplates(DloLanguage language, DloCurrencyPreference currencyPref,
                                              ProductCodeBadgeStyle skuStyle) const;

    // The six shipped templates, built anew in the language, currency and badge look given.
    static QList<TextTemplatePreset> builtInTemplates(DloLanguage language,
                                                      DloCurrencyPreference currencyPref,
                                                      ProductCodeBadgeStyle skuStyle);

    static QString makeUserTemplateId();

private:
    void load();
    void commitLocked(QList<TextTemplatePreset> &snapshot, quint64 &revision);
    void scheduleWrite(QList<TextTemplatePreset> snapshot, quint64 revision);
    void writeSnapshot(const QList<TextTemplatePreset> &snapshot, quint64 revision);
    bool setDamagedFileAside();

    const QString m_filePath;

    mutable QMutex m_lock; // guards m_templates, m_revision and m_writeResultHandler only
    QList<TextTemplatePreset> m_templates;
    quint64 m_revision = 0;
    std::function<void(bool, const QString &)> m_writeResultHandler;
    std::atomic_bool m_lastWriteFailed{false};

    // Touched only by the writer thread.
    quint64 m_attemptedRevision = 0;
    // The file at start could not be read; it is moved aside before the first write.
    bool m_damagedFileOnDisk = false;

    QThreadPool m_writer;
};
