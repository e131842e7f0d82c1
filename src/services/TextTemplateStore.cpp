#include "services/TextTemplateStore.h"

#include "data/BuiltInTextTemplates.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFileWriter.h"
#include "platform/BackgroundTask.h"
#include "platform/DeviceLocale.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>

TextTemplateStore::TextTemplateStore(QString filePath)
    : m_filePath(std::move(filePath))
{
    m_writer.setMaxThreadCount(1);
    load();
}

TextTemplateStore::~TextTemplateStore()
{
    waitForPendingWrites();
}

TextTemplateStore &TextTemplateStore::shared()
{
    static TextTemplateStore store(defaultFilePath());
    return store;
}

QString TextTemplateStore::defaultFilePath()
{
    QString folder = AppPaths::current().dataDirectory();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        folder = AppPaths::current().temporaryDirectory();
    return QDir(folder).filePath(QString::fromLatin1(kFileName));
}

QString TextTemplateStore::makeUserTemplateId()
{
    return QStringLiteral("user_")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8);
}

void TextTemplateStore::load()
{
    AtomicFileWriter::removeLeftovers(m_filePath);
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_damagedFileOnDisk = true;
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
        m_damagedFileOnDisk = true;
        return;
    }
    if (auto list = TextTemplatePreset::listFromJson(document.array()))
        m_templates = std::move(*list);
    else
        m_damagedFileOnDisk = true;
}

QList<TextTemplatePreset> TextTemplateStore::userTemplates() const
{
    QMutexLocker locker(&m_lock);
    return m_templates;
}

TextTemplatePreset TextTemplateStore::saveTemplateFromLayers(const QString &name,
                                                             const QList<TextArtLayer> &layers)
{
    QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        trimmed = QStringLiteral("My Combo");

    const bool anyGrouped = std::any_of(layers.begin(), layers.end(),
                                        [](const TextArtLayer &l) { return l.groupId.has_value(); });
    QHash<QUuid, QString> tags;
    QList<TextTemplateItem> items;
    items.reserve(layers.size());
    for (const TextArtLayer &layer : layers) {
        std::optional<QString> tag;
        if (layer.groupId) {
            auto found = tags.constFind(*layer.groupId);
            if (found == tags.constEnd())
                found = tags.insert(*layer.groupId, QStringLiteral("grp_%1").arg(tags.size() + 1));
            tag = *found;
        } else if (!anyGrouped && layers.size() >= 2) {
            tag = QStringLiteral("grp_combo");
        }
        items.append(TextTemplateItem::fromLayer(layer, tag));
    }

    TextTemplatePreset preset;
    preset.id = makeUserTemplateId();
    preset.name = trimmed;
    preset.category = TextTemplateCategory::custom;
    preset.isBuiltIn = false;
    preset.items = items;
    preset.createdAt = QDateTime::currentDateTimeUtc();
    return upsertUserTemplate(preset);
}

TextTemplatePreset TextTemplateStore::upsertUserTemplate(const TextTemplatePreset &preset)
{
    TextTemplatePreset copy = preset;
    copy.isBuiltIn = false;

    QList<TextTemplatePreset> snapshot;
    quint64 revision = 0;
    {
        QMutexLocker locker(&m_lock);
        const auto found = std::find_if(m_templates.begin(), m_templates.end(),
                                        [&](const TextTemplatePreset &t) { return t.id == copy.id; });
        if (found != m_templates.end())
            *found = copy;
        else
            m_templates.prepend(copy);
        commitLocked(snapshot, revision);
    }
    scheduleWrite(std::move(snapshot), revision);
    return copy;
}

void TextTemplateStore::renameUserTemplate(const QString &id, const QString &newName)
{
    const QString trimmed = newName.trimmed();
    if (trimmed.isEmpty())
        return;

    QList<TextTemplatePreset> snapshot;
    quint64 revision = 0;
    {
        QMutexLocker locker(&m_lock);
        const auto found = std::find_if(m_templates.begin(), m_templates.end(),
                                        [&](const TextTemplatePreset &t) { return t.id == id; });
        if (found != m_templates.end())
            found->name = trimmed;
        commitLocked(snapshot, revision);
    }
    scheduleWrite(std::move(snapshot), revision);
}

TextTemplatePreset TextTemplateStore::duplicateTemplate(const TextTemplatePreset &source,
                                                        const QString &copySuffix)
{
    TextTemplatePreset copy;
    copy.id = makeUserTemplateId();
    copy.name = source.name + QStringLiteral(" (") + copySuffix + QStringLiteral(")");
    copy.category = TextTemplateCategory::custom;
    copy.isBuiltIn = false;
    copy.items = source.items;
    copy.createdAt = QDateTime::currentDateTimeUtc();
    return upsertUserTemplate(copy);
}

void TextTemplateStore::deleteUserTemplate(const QString &id)
{
    QList<TextTemplatePreset> snapshot;
    quint64 revision = 0;
    {
        QMutexLocker locker(&m_lock);
        m_templates.removeIf([&](const TextTemplatePreset &t) { return t.id == id; });
        commitLocked(snapshot, revision);
    }
    scheduleWrite(std::move(snapshot), revision);
}

void TextTemplateStore::waitForPendingWrites()
{
    m_writer.waitForDone();
}

void TextTemplateStore::commitLocked(QList<TextTemplatePreset> &snapshot, quint64 &revision)
{
    revision = ++m_revision;
    snapshot = m_templates;
}

void TextTemplateStore::scheduleWrite(QList<TextTemplatePreset> snapshot, quint64 revision)
{
    BackgroundTask::start(&m_writer, [this, snapshot = std::move(snapshot), revision] {
        writeSnapshot(snapshot, revision);
    });
}

void TextTemplateStore::writeSnapshot(const QList<TextTemplatePreset> &snapshot, quint64 revision)
{
    // Jobs from racing callers may arrive out of order; an older list never overwrites a newer one.
    if (revision <= m_attemptedRevision)
        return;
    m_attemptedRevision = revision;

    QString error;
    if (m_damagedFileOnDisk && !setDamagedFileAside()) {
        // Never overwrite what could not be read and could not be kept.
        error = QStringLiteral("The unreadable file %1 could not be set aside").arg(m_filePath);
    } else if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath())) {
        error = QStringLiteral("The folder of %1 cannot be created").arg(m_filePath);
    } else {
        const QByteArray bytes =
            QJsonDocument(TextTemplatePreset::listToJson(snapshot)).toJson(QJsonDocument::Compact);
        error = AtomicFileWriter::write(m_filePath, bytes).error;
    }
    // On failure the list in memory keeps the change; the next change writes the whole list again.
    const bool saved = error.isEmpty();
    m_lastWriteFailed.store(!saved);
    std::function<void(bool, const QString &)> handler;
    {
        QMutexLocker locker(&m_lock);
        handler = m_writeResultHandler;
    }
    if (handler)
        handler(saved, error);
}

void TextTemplateStore::setWriteResultHandler(std::function<void(bool saved, const QString &error)> handler)
{
    QMutexLocker locker(&m_lock);
    m_writeResultHandler = std::move(handler);
}

bool TextTemplateStore::setDamagedFileAside()
{
    if (!QFile::exists(m_filePath)) {
        m_damagedFileOnDisk = false;
        return true;
    }
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = m_filePath + QStringLiteral(".damaged-") + stamp;
    QString target = base;
    for (int n = 2; QFile::exists(target); ++n)
        target = base + QStringLiteral("-%1").arg(n);
    if (!QFile::rename(m_filePath, target))
        return false;
    m_damagedFileOnDisk = false;
    return true;
}

QList<TextTemplatePreset> TextTemplateStore::cameraTemplates(DloLanguage language,
                                                            DloCurrencyPreference currencyPref,
                                                            ProductCodeBadgeStyle skuStyle) const
{
    return userTemplates() + builtInTemplates(language, currencyPref, skuStyle);
}

QList<TextTemplatePreset> TextTemplateStore::builtInTemplates(DloLanguage language,
                                                              DloCurrencyPreference currencyPref,
                                                              ProductCodeBadgeStyle skuStyle)
{
    return BuiltInTextTemplates::make(language, currencyPref, skuStyle, DeviceLocale::current());
}
