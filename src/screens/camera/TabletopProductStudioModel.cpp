/*
 * Runs the tabletop screen's timed shoot and supplies its tiles, preset chips and sliders. The
 * countdown is a chain of single timers, each starting the next, that ends in a shutter flash and
 * then a capture request to m_flow. User changes go to m_actions or straight to the store, and the
 * rows are rebuilt from the store's signals, not by the tap handlers. The store and camera must
 * therefore reach m_flow and m_actions as well, which the setters take care of.
 */
#include "screens/camera/TabletopProductStudioModel.h"

#include "data/FilterPresetCatalog.h"
#include "localization/L10n.h"
#include "ui/DloHaptics.h"
#include "ui/RootViewModel.h"

#include <QVariantMap>

TabletopProductStudioModel::TabletopProductStudioModel(QObject *parent) : QObject(parent)
{
    // The chips follow this model's own signal, so one emit updates both the slider values and the
    // selected chip.
    connect(this, &TabletopProductStudioModel::recipeChanged, this,
            [this] { m_presetChips->setRows(presetChipRows()); });
    // The presets come from the catalogue and need no store, so the strip is filled from the
    // start.
    m_presetChips->setRows(presetChipRows());
}

TabletopProductStudioModel::~TabletopProductStudioModel()
{
    m_timerTask.cancel();
}

void TabletopProductStudioModel::setStore(AppStateStore *store)
{
    if (m_store == store)
        return;
    for (const auto &link : std::as_const(m_storeLinks))
        disconnect(link);
    m_storeLinks.clear();
    m_store = store;
    // Passed on before any signal goes out, so a listener that acts at once finds all three on the
    // same store.
    m_flow.setStore(store);
    m_actions.setStore(store);
    if (store) {
        const auto tiles = [this] { m_tiles->setRows(tileRows()); };
        const auto recipe = [this] { emit recipeChanged(); };
        m_storeLinks << connect(store, &AppStateStore::torchEnabledChanged, this, tiles)
                     << connect(store, &AppStateStore::aspectRatioChanged, this, tiles)
                     << connect(store, &AppStateStore::silentShutterChanged, this, tiles)
                     << connect(store, &AppStateStore::languageChanged, this, tiles)
                     << connect(store, &AppStateStore::activeRecipeChanged, this, recipe);
    }
    emit servicesChanged();
    // With no store the row list is empty, which clears the tiles. The emit after it rebuilds the
    // chips.
    m_tiles->setRows(tileRows());
    emit recipeChanged();
}

void TabletopProductStudioModel::setCamera(CameraService *camera)
{
    if (m_camera == camera)
        return;
    m_camera = camera;
    m_flow.setCamera(camera);
    m_actions.setCamera(camera);
    emit servicesChanged();
}

void TabletopProductStudioModel::setMotion(MotionLevelService *motion)
{
    if (m_motion == motion)
        return;
    m_motion = motion;
    m_flow.setMotion(motion);
    emit servicesChanged();
}

void TabletopProductStudioModel::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    // Shown again, the screen starts at rest.
    if (!active)
        cancelShoot();
    // Comes last, so listeners find the countdown already back at rest.
    emit activeChanged();
}

bool TabletopProductStudioModel::sideBySide(QSizeF window)
{
    // The window must be wide and also wider than it is tall; a square one stays stacked.
    return RootViewModel::isWideLayout(window.width()) && window.width() > window.height();
}

QList<DloFilterPreset> TabletopProductStudioModel::stripPresets()
{
    // If the category holds fewer presets than the limit, mid returns those there are.
    return FilterPresetCatalog::presets(DloFilterCategory::shopCrisp).mid(0, kPresetChipCount);
}

double TabletopProductStudioModel::ringProgress() const
{
    // The cast keeps the fraction, which integer division would cut to 0. With two of three
    // seconds left the ring is about 0.67 full; at rest it is full.
    return m_isCountingDown ? double(m_countdownRemaining) / kCountdownSeconds : 1.0;
}

QString TabletopProductStudioModel::countdownText() const
{
    return QString::number(m_countdownRemaining) + QLatin1Char('s');
}

QVariantList TabletopProductStudioModel::tileRows() const
{
    if (!m_store)
        return {};
    const DloLanguage language = m_store->language();
    const bool torch = m_store->torchEnabled();
    const bool silent = m_store->silentShutter();
    // The name is the key tapTile compares with, so the two must change together. The aspect and
    // timer tiles are always drawn as active.
    const auto tile = [](const char *name, const char *icon, const QString &title, bool active) {
        return QVariantMap{{QStringLiteral("name"), QString::fromLatin1(name)},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("active"), active}};
    };
    return {
        tile("torch", torch ? "flashlight.on.fill" : "flashlight.off.fill",
             L10n::t(torch ? QStringLiteral("top.torchOn") : QStringLiteral("top.torch"), language), torch),
        tile("aspect", "aspectratio", L10n::t(Dlo::displayKey(m_store->aspectRatio()), language), true),
        tile("timer", "timer", L10n::t(QStringLiteral("top.timer"), language) + QStringLiteral(" 3s"), true),
        tile("silent", silent ? "speaker.slash.fill" : "speaker.wave.2", L10n::t(QStringLiteral("top.silent"), language),
             silent),
    };
}

QVariantList TabletopProductStudioModel::presetChipRows() const
{
    // A chip is selected when its id equals the recipe's preset id.
    const QString current = m_store ? m_store->activeRecipe().presetId : QString();
    QVariantList chips;
    for (const DloFilterPreset &preset : stripPresets())
        chips.append(QVariantMap{{QStringLiteral("presetId"), preset.id},
                                 {QStringLiteral("name"), preset.name},
                                 {QStringLiteral("selected"), preset.id == current}});
    return chips;
}

double TabletopProductStudioModel::backdropBright() const
{
    return m_store ? m_store->activeRecipe().backdropBright : 0;
}

double TabletopProductStudioModel::crispDetail() const
{
    return m_store ? m_store->activeRecipe().crispClarity : 0;
}

void TabletopProductStudioModel::startTabletopTimerShoot()
{
    // A second start replaces the running countdown; without this two chains would run and each
    // would take a photo.
    m_timerTask.cancel();
    setCountdown(kCountdownSeconds, true);
    tick(kCountdownSeconds);
}

void TabletopProductStudioModel::tick(int remaining)
{
    setCountdown(remaining, true);
    DloHaptics::lightGen().fire();
    // The handle is replaced at each step, so cancelling it stops the whole chain. The count
    // travels in the callback: starting from 3, the steps run with 3, 2 and 1, and the last one
    // calls shoot a full tick later.
    m_timerTask = Clock::current().schedule(kTickMs, this, [this, remaining] {
        if (remaining > 1)
            tick(remaining - 1);
        else
            shoot();
    });
}

void TabletopProductStudioModel::shoot()
{
    setShutterFlash(true);
    // The ring returns to full as the flash begins, so the countdown is over before the photo is
    // requested.
    setCountdown(kCountdownSeconds, false);
    // Past its last check the shoot takes its photo, even when the screen is left meanwhile.
    Clock::current().schedule(kFlashMs, this, [this] {
        // The flash goes down before the request is sent. This timer's handle is not kept in
        // m_timerTask, so cancelShoot does not reach it.
        setShutterFlash(false);
        m_flow.sendCaptureRequest();
    });
}

void TabletopProductStudioModel::cancelShoot()
{
    m_timerTask.cancel();
    // Also fine with no countdown running: the values are then already at rest and no signal is
    // sent.
    setCountdown(kCountdownSeconds, false);
}

void TabletopProductStudioModel::exitTabletop()
{
    DloHaptics::lightGen().fire();
    // Stopped before the store leaves tabletop mode, so a countdown still ticking cannot take a
    // photo after the exit.
    cancelShoot();
    if (m_store)
        m_store->setTabletopFlexMode(false);
}

void TabletopProductStudioModel::tapTile(const QString &name)
{
    if (!m_store)
        return;
    // The haptic fires for an unknown name too, but nothing else happens. A torch, aspect or
    // silent tile changes its look only once the store reports the new value.
    DloHaptics::selectionGen().fire();
    if (name == QLatin1String("torch"))
        m_actions.toggleTorch();
    else if (name == QLatin1String("aspect"))
        m_actions.cycleAspectRatio();
    else if (name == QLatin1String("timer"))
        setCountdown(kCountdownSeconds, m_isCountingDown);
    else if (name == QLatin1String("silent"))
        m_store->setSilentShutter(!m_store->silentShutter());
}

void TabletopProductStudioModel::selectPreset(const QString &presetId)
{
    m_actions.selectPreset(presetId);
}

void TabletopProductStudioModel::setBackdropBright(double value)
{
    // The pointer to member tells the shared slider setter which recipe field to write.
    m_actions.setRecipeSlider(&DloRecipe::backdropBright, value);
}

void TabletopProductStudioModel::setCrispDetail(double value)
{
    m_actions.setRecipeSlider(&DloRecipe::crispClarity, value);
}

void TabletopProductStudioModel::setCountdown(int remaining, bool counting)
{
    // Both values are compared and share one signal, so the repeated call at the start of a
    // countdown stays silent.
    if (m_countdownRemaining == remaining && m_isCountingDown == counting)
        return;
    m_countdownRemaining = remaining;
    m_isCountingDown = counting;
    emit countdownChanged();
}

void TabletopProductStudioModel::setShutterFlash(bool on)
{
    if (m_shutterFlash == on)
        return;
    m_shutterFlash = on;
    emit shutterFlashChanged();
}
