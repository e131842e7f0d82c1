#include "screens/camera/FramingGuidesSheetModel.h"

#include "localization/L10n.h"
#include "ui/DloHaptics.h"
#include "screens/camera/LiveCameraViewModel.h"

#include <QVariantMap>

#include <cmath>

FramingGuidesSheetModel::FramingGuidesSheetModel(QObject *parent) : QObject(parent)
{
    connect(this, &FramingGuidesSheetModel::changed, this, [this] { m_cards->setRows(cardRows()); });
    m_cards->setRows(cardRows());
}

void FramingGuidesSheetModel::setStore(AppStateStore *store)
{
    if (m_store == store)
        return;
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_store = store;
    if (store) {
        const auto changed = [this] { emit this->changed(); };
        m_links << connect(store, &AppStateStore::selectedGuideChanged, this, changed)
                << connect(store, &AppStateStore::antiFlipTopView90LockChanged, this, changed)
                << connect(store, &AppStateStore::languageChanged, this, changed);
    }
    emit changed();
}

void FramingGuidesSheetModel::setCamera(CameraService *camera)
{
    if (m_camera == camera)
        return;
    m_camera = camera;
    emit changed();
}

QString FramingGuidesSheetModel::cardSymbol(FramingGuideType guide)
{
    switch (guide) {
    case FramingGuideType::cosmeticBottle: return QStringLiteral("flask");
    case FramingGuideType::apparelBag45: return QStringLiteral("handbag");
    case FramingGuideType::jewelryMacro2x: return QStringLiteral("sparkles");
    case FramingGuideType::flatlay90Lock: return QStringLiteral("square.grid.2x2");
    case FramingGuideType::foodCafeLFrame: return QStringLiteral("cup.and.saucer");
    case FramingGuideType::guideOff: return QStringLiteral("nosign");
    }
    return {};
}

std::optional<double> FramingGuidesSheetModel::recommendedZoom(FramingGuideType guide)
{
    switch (guide) {
    case FramingGuideType::cosmeticBottle: return 1.5;
    case FramingGuideType::apparelBag45: return 1.0;
    case FramingGuideType::jewelryMacro2x: return 2.0;
    case FramingGuideType::flatlay90Lock: return 1.0;
    case FramingGuideType::foodCafeLFrame: return 1.5;
    case FramingGuideType::guideOff: return std::nullopt;
    }
    return std::nullopt;
}

QString FramingGuidesSheetModel::zoomLabel(double zoom)
{
    return LiveCameraViewModel::zoomLabel(zoom);
}

QVariantList FramingGuidesSheetModel::cardRows() const
{
    QVariantList cards;
    const DloLanguage language = m_store ? m_store->language() : DloLanguage::en;
    for (const FramingGuideType guide : Dlo::allCases<FramingGuideType>()) {
        const auto zoom = recommendedZoom(guide);
        cards << QVariantMap{
            {QStringLiteral("guide"), int(guide)},
            {QStringLiteral("title"), L10n::t(displayKey(guide), language)},
            {QStringLiteral("symbol"), cardSymbol(guide)},
            {QStringLiteral("badge"), zoom ? zoomLabel(*zoom) : QString()},
            {QStringLiteral("selected"), m_store && m_store->selectedGuide() == guide},
        };
    }
    return cards;
}

bool FramingGuidesSheetModel::antiFlipOn() const
{
    return m_store && m_store->antiFlipTopView90Lock();
}

void FramingGuidesSheetModel::selectGuide(int guide)
{
    if (!m_store)
        return;
    const auto type = FramingGuideType(guide);
    DloHaptics::selectionGen().fire();
    m_store->setSelectedGuide(type);
    if (const auto zoom = recommendedZoom(type)) {
        m_store->setSelectedZoom(*zoom);
        if (m_camera)
            m_camera->setZoom(*zoom);
    }
}

void FramingGuidesSheetModel::toggleAntiFlip()
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    m_store->setAntiFlipTopView90Lock(!m_store->antiFlipTopView90Lock());
}
