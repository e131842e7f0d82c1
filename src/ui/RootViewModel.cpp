#include "ui/RootViewModel.h"

#include "state/AppStateStore.h"
#include "services/CameraService.h"
#include "ui/DloTheme.h"
#include "ui/ModalHandOver.h"


RootViewModel::RootViewModel(QObject *parent) : QObject(parent) {}

void RootViewModel::setStore(AppStateStore *store)
{
    if (m_store == store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    m_lastSheet = active();
    if (m_store) {
        connect(m_store, &AppStateStore::activeSheetChanged, this, &RootViewModel::onActiveSheetChanged);
        connect(m_store, &AppStateStore::languageChanged, this, &RootViewModel::rightToLeftChanged);
    }
    emit storeChanged();
    emit rightToLeftChanged();
    emit routeChanged();
}

void RootViewModel::setCamera(CameraService *camera)
{
    if (m_camera == camera)
        return;
    m_camera = camera;
    emit cameraChanged();
}

std::optional<DloActiveSheet> RootViewModel::active() const
{
    return m_store ? m_store->activeSheet() : std::nullopt;
}

bool RootViewModel::rightToLeft() const
{
    // Arabic only: the chosen language decides, not the device's.
    return m_store && m_store->language() == DloLanguage::ar;
}

std::optional<DloActiveSheet> RootViewModel::sheetCase(const std::optional<DloActiveSheet> &active)
{
    return active && !active->isCover() ? active : std::nullopt;
}

std::optional<DloActiveSheet> RootViewModel::coverCase(const std::optional<DloActiveSheet> &active)
{
    return active && active->isCover() ? active : std::nullopt;
}

int RootViewModel::sheetKind() const
{
    const auto sheet = sheetCase(active());
    return sheet ? int(sheet->kind) : -1;
}

int RootViewModel::coverKind() const
{
    const auto cover = coverCase(active());
    return cover ? int(cover->kind) : -1;
}

QString RootViewModel::sheetIdentity() const
{
    const auto sheet = sheetCase(active());
    return sheet ? sheet->identity() : QString();
}

QString RootViewModel::coverIdentity() const
{
    const auto cover = coverCase(active());
    return cover ? cover->identity() : QString();
}

EditorBottomTab RootViewModel::coverEditorTab() const
{
    const auto cover = coverCase(active());
    return cover ? cover->initialTab : EditorBottomTab::autoCrisp;
}

RootViewModel::SheetPresentation RootViewModel::presentation(DloActiveSheetKind kind)
{
    switch (kind) {
    case DloActiveSheetKind::filtersDeck:
        return {{0.56, kLargeDetent}, 0.56, DloTheme::studioBg()};
    case DloActiveSheetKind::framingGuides:
        return {{0.52, kLargeDetent}, 0.52, DloTheme::studioBg()};
    case DloActiveSheetKind::settings:
    case DloActiveSheetKind::qrScannerShare:
    case DloActiveSheetKind::templateManager:
        return {{kLargeDetent}, 0, DloTheme::platformSheetBackground()};
    case DloActiveSheetKind::photoEditor:
    case DloActiveSheetKind::batchStudio:
        break;
    }
    return {};
}

void RootViewModel::open(Dlo::DloActiveSheetKind kind, Dlo::EditorBottomTab tab)
{
    if (m_store)
        m_store->setActiveSheet(DloActiveSheet{kind, tab});
}

void RootViewModel::handOver(Dlo::DloActiveSheetKind kind, Dlo::EditorBottomTab tab)
{
    if (!m_store)
        return;
    m_handOver.cancel();
    m_handOver = ModalHandOver::handOver(*m_store, DloActiveSheet{kind, tab});
}

void RootViewModel::dismissSheet()
{
    if (m_store && sheetCase(m_store->activeSheet()))
        m_store->setActiveSheet(std::nullopt);
}

void RootViewModel::dismissCover()
{
    if (m_store && coverCase(m_store->activeSheet()))
        m_store->setActiveSheet(std::nullopt);
}

void RootViewModel::coverContentShown()
{
    suspendPreview(true);
}

void RootViewModel::coverContentRemoved()
{
    suspendPreview(false);
}

void RootViewModel::suspendPreview(bool suspended)
{
    if (m_camera)
        m_camera->setPreviewSuspended(suspended);
}

void RootViewModel::onActiveSheetChanged()
{
    // The store announces every assignment; only a real change counts here.
    const auto current = active();
    if (current == m_lastSheet)
        return;
    m_lastSheet = current;
    suspendPreview(current && current->isCover());
    emit routeChanged();
}
