/*
 * Applies one-tap changes to the camera settings held in the store. Each action reads the current
 * value from the store, works out the new one and writes it back, so nothing is cached here apart
 * from the two service pointers. Without a store the actions do nothing; the camera is needed only
 * for the torch.
 */
#include "screens/camera/CameraQuickActions.h"

#include "localization/L10n.h"
#include "services/ProductCodeFormatter.h"
#include "ui/DloHaptics.h"
#include "screens/camera/CameraCaptureFlow.h"

#include <algorithm>

namespace {

// Steps through the enum's list of cases in order and starts over after the last: with cases A, B,
// C, A gives B and C gives A.
template<typename E>
E nextCase(E value)
{
    const auto &cases = Dlo::allCases<E>();
    const auto found = std::find(cases.begin(), cases.end(), value);
    // A value outside the list is returned unchanged, which also keeps std::next from stepping
    // past the end.
    if (found == cases.end())
        return value;
    const auto next = std::next(found);
    return next == cases.end() ? *cases.begin() : *next;
}

} // namespace

void CameraQuickActions::setStore(AppStateStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    emit servicesChanged();
}

void CameraQuickActions::setCamera(CameraService *camera)
{
    if (m_camera == camera)
        return;
    m_camera = camera;
    emit servicesChanged();
}

DloAspectRatio CameraQuickActions::nextAspectRatio(DloAspectRatio ratio)
{
    return nextCase(ratio);
}

DloTimerOption CameraQuickActions::nextTimerOption(DloTimerOption option)
{
    return nextCase(option);
}

void CameraQuickActions::cycleAspectRatio()
{
    if (m_store)
        m_store->setAspectRatio(nextAspectRatio(m_store->aspectRatio()));
}

void CameraQuickActions::cycleTimer()
{
    if (m_store)
        m_store->setTimerOption(nextTimerOption(m_store->timerOption()));
}

void CameraQuickActions::toggleCameraCodeStamp()
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    const bool on = !m_store->cameraCodeStampEnabled();
    m_store->setCameraCodeStampEnabled(on);
    const DloLanguage language = m_store->language();
    if (on) {
        const ProductCodeConfig &config = m_store->productCodeConfig();
        // A preview only: the code is consumed later, by sendCaptureRequest.
        const AssignedProductCode preview = ProductCodeFormatter::preview(config);
        m_store->showToast(L10n::tf(QStringLiteral("sku.enabledToast"), language, preview.display));
    } else {
        m_store->showToast(L10n::t(QStringLiteral("sku.disabledToast"), language));
    }
}

void CameraQuickActions::toggleCameraTemplate()
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    const bool on = !m_store->cameraTemplateEnabled();
    m_store->setCameraTemplateEnabled(on);
    const DloLanguage language = m_store->language();
    if (!on) {
        m_store->showToast(L10n::t(QStringLiteral("tpl.disabledToast"), language));
        return;
    }
    // The same lookup the capture uses, so the toast names the template the next still would get.
    // If the selected id matches no template, a general label stands in.
    const std::optional<TextTemplatePreset> chosen = CameraCaptureFlow::selectedTemplate(*m_store);
    const QString name = chosen ? chosen->name : L10n::t(QStringLiteral("tpl.subCombos"), language);
    m_store->showToast(L10n::tf(QStringLiteral("tpl.enabledToast"), language, name));
}

void CameraQuickActions::toggleTorch()
{
    if (!m_store)
        return;
    const bool on = !m_store->torchEnabled();
    m_store->setTorchEnabled(on);
    // The store's flag changes even without a camera; the device follows only when there is one.
    if (m_camera)
        m_camera->setTorch(on);
}

void CameraQuickActions::selectPreset(const QString &presetId)
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    m_store->selectPreset(presetId);
}

void CameraQuickActions::setRecipeSlider(double DloRecipe::*field, double value)
{
    if (!m_store)
        return;
    // Edits a copy and writes the whole recipe back, so the change goes through the store's
    // setter. The member pointer picks the field; 130 is stored as 100 and -5 as 0.
    DloRecipe recipe = m_store->activeRecipe();
    recipe.*field = std::clamp(value, 0.0, kSliderMax);
    m_store->setActiveRecipe(recipe);
}
