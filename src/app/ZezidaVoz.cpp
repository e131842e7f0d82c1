#include "app/ZezidaVoz.h"

#include "app/SingleInstance.h"
#include "app/WindowPlacement.h"
#include "localization/L10n.h"
#include "platform/BackgroundTask.h"
#include "state/AppStateStore.h"
#include "platform/AppLifecycle.h"
#include "platform/KeyValueStore.h"
#include "platform/QuitSignalWatcher.h"
#include "services/CameraService.h"
#include "services/MotionLevelService.h"
#include "services/QRRecipeCodec.h"
#include "services/ResolvedTextArtFont.h"
#include "screens/batch/BatchExportService.h"
#include "services/PhotoMetadataDatabase.h"
#include "services/TextTemplateStore.h"
#include "platform/PhotoPicker.h"
#include "platform/ShareService.h"
#include "ui/DloHaptics.h"
#include "screens/editor/EditorImagingEngine.h"
#include "screens/shell/PickerThumbnailProvider.h"
#include "screens/textart/TextArtBadgeImageProvider.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <cstdio>

ZezidaVoz::ZezidaVoz(QObject *parent)
    : QObject(parent),
      m_state(std::make_unique<AppStateStore>()),
      m_camera(std::make_unique<CameraService>()),
      m_motion(std::make_unique<MotionLevelService>()),
      m_batchExport(std::make_unique<BatchExportService>(m_state.get())),
      m_picker(std::make_unique<SheetPhotoPicker>()),
      m_share(std::make_unique<SheetShareService>())
{
    BatchExportService::setCurrent(m_batchExport.get());
    if (!PhotoPicker::isInstalled()) {
        PhotoPicker::setCurrent(m_picker.get());
        m_installedPicker = true;
    }
    if (!ShareService::isInstalled()) {
        ShareService::setCurrent(m_share.get());
        m_installedShare = true;
    }
    m_windowDark = windowDarkFor(m_state->activeSheet(), m_state->tabletopFlexMode());
    m_lastMusicPreference = m_state->keepBackgroundMusicPlaying();
    connect(m_state.get(), &AppStateStore::activeSheetChanged, this, &ZezidaVoz::updateWindowDark);
    connect(m_state.get(), &AppStateStore::tabletopFlexModeChanged, this, &ZezidaVoz::updateWindowDark);
    connect(m_state.get(), &AppStateStore::keepBackgroundMusicPlayingChanged, this,
            &ZezidaVoz::onMusicPreferenceAssigned);
    // Han characters take the chosen language's forms, so the font follows the language.
    connect(m_state.get(), &AppStateStore::languageChanged, this,
            [this] { QGuiApplication::setFont(applicationFont(m_state->language())); });
    connect(&AppLifecycle::current(), &AppLifecycle::willTerminate, this, &ZezidaVoz::saveWindowPlacement);
}

ZezidaVoz::~ZezidaVoz()
{
    m_engine.reset();
    // An export still running finishes its items first.
    m_batchExport.reset();
    // A save still running finishes, so the photo reaches the library before the process ends.
    BackgroundTask::waitForIdle();
    if (m_installedPicker)
        PhotoPicker::setCurrent(nullptr);
    if (m_installedShare)
        ShareService::setCurrent(nullptr);
}

void ZezidaVoz::configureApplication()
{
    QGuiApplication::setApplicationName(QStringLiteral("Rudiru"));
    QGuiApplication::setOrganizationName(QStringLiteral("Rudiru"));
    QGuiApplication::setDesktopFileName(QStringLiteral("rudiru"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/icon/rudiru.svg")));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
}

QFont ZezidaVoz::applicationFont(DloLanguage language)
{
    // Named outright: the system's default face depends on the locale (DejaVu under Arabic).
    QFont font(QStringLiteral("Noto Sans"));
    font.setFamilies(QStringList{QStringLiteral("Noto Sans")} + TextArtFonts::fallbackFamilies(language));
    return font;
}

QRect ZezidaVoz::initialWindowGeometry(const QRect &available)
{
    const int width = std::max(std::min(kPhoneSize.width(), available.width() - 2 * kScreenMargin),
                               std::min(kMinimumSize.width(), available.width()));
    const int height = std::max(std::min(kPhoneSize.height(), available.height() - 2 * kScreenMargin),
                                std::min(kMinimumSize.height(), available.height()));
    return QRect(available.x() + (available.width() - width) / 2,
                 available.y() + (available.height() - height) / 2, width, height);
}

int ZezidaVoz::exec(QGuiApplication &app)
{
    configureApplication();

    // Every argument is a link the desktop opened us with; there are no options.
    const QStringList links = app.arguments().mid(1);
    // Without a private folder anyone could answer for the running instance: run on our own.
    const QString channel = SingleInstance::defaultServerName();
    SingleInstance instance(channel);
    switch (channel.isEmpty() ? SingleInstance::Start::primary : instance.claimOrForward(links)) {
    case SingleInstance::Start::primary:
        break;
    case SingleInstance::Start::forwarded:
        return 0;
    case SingleInstance::Start::refused:
        std::fputs("rudiru: no Rudiru recipe could be read from the link\n", stderr);
        return 1;
    }

    // Logout, `kill` and Ctrl+C quit like closing the window, so the pending save is written.
    QuitSignalWatcher quitSignals;
    ZezidaVoz application;
    if (!application.showWindow())
        return 1;
    if (channel.isEmpty())
        application.state().showToast(
            L10n::t(QStringLiteral("app.singleInstanceUnavailable"), application.state().language()));
    // Template writes report on the writer thread; the store shows the save-failed toast.
    AppStateStore *state = &application.state();
    TextTemplateStore::shared().setWriteResultHandler([state](bool saved, const QString &) {
        QMetaObject::invokeMethod(state, [state, saved] {
            state->noteSaveOutcome(AppStateStore::SaveTarget::Templates, saved);
        });
    });
    // The photo index's writes (captures, editor saves, batch exports) report the same way.
    state->reportIndexWrites();
    struct ForgetHandler
    {
        ~ForgetHandler()
        {
            TextTemplateStore::shared().setWriteResultHandler({});
            TextTemplateStore::shared().waitForPendingWrites(); // no report may outlive the store
            PhotoMetadataDatabase::setWriteResultHandler({});
        }
    } forget;
    instance.setHandler([&application](const std::optional<QStringList> &received) {
        application.raiseWindow();
        if (!received) {
            application.showInvalidLinkToast();
            return false;
        }
        bool applied = true;
        for (const QString &link : *received)
            applied = application.handleIncomingURL(link) && applied;
        return applied;
    });
    application.openLaunchLinks(links);
    return app.exec();
}

bool ZezidaVoz::showWindow()
{
    if (m_window)
        return true;
    m_engine = std::make_unique<QQmlApplicationEngine>();
    // The module's QML files live under qrc:/Rudiru/; files in one folder use those of another.
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_engine->addImageProvider(QString::fromLatin1(PickerThumbnailProvider::kName), new PickerThumbnailProvider);
    TextArtBadgeImageProvider::installOn(m_engine.get());
    m_engine->setInitialProperties({
        {QStringLiteral("application"), QVariant::fromValue(this)},
        {QStringLiteral("store"), QVariant::fromValue(m_state.get())},
        {QStringLiteral("camera"), QVariant::fromValue(m_camera.get())},
        {QStringLiteral("motion"), QVariant::fromValue(m_motion.get())},
        {QStringLiteral("picker"), QVariant::fromValue(static_cast<QObject *>(m_picker.get()))},
        {QStringLiteral("share"), QVariant::fromValue(static_cast<QObject *>(m_share.get()))},
    });
    // The window's types are read and their modules loaded first (the engine's loader thread does
    // it while this one waits), as the installed fonts are still being read (FontPreload); the
    // font is set once both are done, before anything is made.
    const QUrl main(QStringLiteral("qrc:/Rudiru/screens/shell/Main.qml"));
    const QQmlComponent types(m_engine.get(), main);
    QGuiApplication::setFont(applicationFont(m_state->language()));
    m_engine->load(main);
    const QList<QObject *> roots = m_engine->rootObjects();
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!m_window)
        return false;
    placeWindow();
    connect(m_window, &QQuickWindow::frameSwapped, this, &ZezidaVoz::onFirstFrameShown,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    m_window->show();
    return true;
}

void ZezidaVoz::placeWindow()
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    const std::optional<QByteArray> bytes = KeyValueStore::current().value(QLatin1String(WindowPlacement::kKey));
    const std::optional<QRect> saved = bytes ? WindowPlacement::decode(*bytes) : std::nullopt;
    if (const std::optional<QRect> place = WindowPlacement::restorable(saved, areas, kMinimumSize))
        m_window->setGeometry(*place);
    else if (const QScreen *screen = m_window->screen())
        m_window->setGeometry(initialWindowGeometry(screen->availableGeometry()));
    else
        m_window->resize(kPhoneSize);
}

void ZezidaVoz::saveWindowPlacement()
{
    // No event loop runs after this: the place is written before the handler returns.
    if (m_window)
        KeyValueStore::current().setValue(QLatin1String(WindowPlacement::kKey),
                                          WindowPlacement::encode(m_window->geometry()));
}

void ZezidaVoz::quit()
{
    if (m_window)
        m_window->close();
}

QStringList ZezidaVoz::quitSequences() const
{
    QStringList sequences{QStringLiteral("Ctrl+Q")};
    for (const QKeySequence &binding : QKeySequence::keyBindings(QKeySequence::Quit)) {
        const QString text = binding.toString(QKeySequence::PortableText);
        if (!text.isEmpty() && !sequences.contains(text))
            sequences.append(text);
    }
    return sequences;
}

void ZezidaVoz::openLaunchLinks(const QStringList &links)
{
    if (!m_firstFrameShown) {
        m_launchLinks += links;
        return;
    }
    for (const QString &link : links)
        handleIncomingURL(link);
}

void ZezidaVoz::onFirstFrameShown()
{
    m_firstFrameShown = true;
    // The camera and the sensors start once the first frame is out: bringing up the capture
    // session loads the media framework, which would otherwise compete with the first frame.
    windowContentShown();
    openLaunchLinks(std::exchange(m_launchLinks, {}));
}

void ZezidaVoz::raiseWindow()
{
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

bool ZezidaVoz::windowDarkFor(const std::optional<DloActiveSheet> &activeSheet, bool tabletopFlexMode)
{
    return !activeSheet && !tabletopFlexMode;
}

void ZezidaVoz::updateWindowDark()
{
    const bool dark = windowDarkFor(m_state->activeSheet(), m_state->tabletopFlexMode());
    if (dark == m_windowDark)
        return;
    m_windowDark = dark;
    emit windowDarkChanged();
}

void ZezidaVoz::windowContentShown()
{
    if (m_started)
        return;
    m_started = true;
    m_camera->configureAndStart(m_state->keepBackgroundMusicPlaying());
    m_motion->start();
    if (const std::optional<QString> location = m_state->takeSetAsideStateLocation()) {
        // The toast has two lines: it names the folder (the file keeps the document's name),
        // with the home folder written as "~".
        const QString folder = QFileInfo(*location).path();
        const QString home = QDir::homePath() + QLatin1Char('/');
        const QString shown = folder.startsWith(home) ? QStringLiteral("~/") + folder.mid(home.size()) : folder;
        m_state->showToast(L10n::tf(QStringLiteral("app.stateReset"), m_state->language(), shown));
    }
}

void ZezidaVoz::onMusicPreferenceAssigned()
{
    // The store announces every assignment; the camera is reconfigured only on a real change.
    const bool keep = m_state->keepBackgroundMusicPlaying();
    if (keep == m_lastMusicPreference)
        return;
    m_lastMusicPreference = keep;
    m_camera->configureAndStart(keep);
}

std::optional<QString> ZezidaVoz::recipePayload(const QString &link)
{
    const QUrl url(link);
    if (url.scheme().isEmpty() || url.scheme().toLower() != QLatin1String("rudiru"))
        return std::nullopt;
    const QString whole = url.toString(QUrl::FullyEncoded);
    if (!url.isValid() || !url.hasQuery())
        return whole;
    // Items are read by hand: "r" without "=" has no value, "r=" an empty one, and only the
    // first item named exactly "r" counts.
    const QStringList items = url.query(QUrl::FullyEncoded).split(u'&');
    for (const QString &item : items) {
        const qsizetype equals = item.indexOf(u'=');
        const QString name = QUrl::fromPercentEncoding(item.left(equals < 0 ? item.size() : equals).toUtf8());
        if (name != QLatin1String("r"))
            continue;
        if (equals < 0)
            return whole;
        return QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8());
    }
    return whole;
}

void ZezidaVoz::showInvalidLinkToast()
{
    m_state->showToast(L10n::t(QStringLiteral("qr.invalidLink"), m_state->language()));
}

bool ZezidaVoz::handleIncomingURL(const QString &link)
{
    const std::optional<QString> payload = recipePayload(link);
    const std::optional<DloRecipe> recipe =
        payload ? QRRecipeCodec::decodePayload(*payload) : std::nullopt;
    if (!recipe) {
        showInvalidLinkToast();
        return false;
    }
    m_state->setActiveRecipe(*recipe);
    QList<DloRecipe> saved = m_state->savedRecipes();
    saved.prepend(*recipe); // links may grow the list past the hand-saved limit
    m_state->setSavedRecipes(saved);
    DloHaptics::notifyGen().fire();
    m_state->showToast(L10n::t(QStringLiteral("qr.appliedToast"), m_state->language()));
    return true;
}
