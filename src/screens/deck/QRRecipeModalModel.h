#pragma once

#include "models/DloRecipe.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "state/AppStateStore.h"

// The QR recipe sheet: the printable recipe card of the active recipe (rendered off the UI
// thread, keyed by recipe id, preset and shop name), share, copy link, save to the photo library,
// scanning a recipe from a picked photo, and applying a found recipe. The live scanner reports
// here too (applyDecodedRecipe).
class QRRecipeModalModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppStateStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(int mode READ mode NOTIFY modeChanged) // 0 card, 1 live scan
    Q_PROPERTY(QImage cardImage READ cardImage NOTIFY cardImageChanged)
    Q_PROPERTY(bool hasCard READ hasCard NOTIFY cardImageChanged)
    Q_PROPERTY(bool savingCard READ savingCard NOTIFY savingCardChanged)

public:
    enum class QRModalMode { card, liveScan };

    explicit QRRecipeModalModel(QObject *parent = nullptr);

    AppStateStore *store() const { return m_store; }
    // Starts the card render.
    void setStore(AppStateStore *store);
    int mode() const { return int(m_mode); }
    const QImage &cardImage() const { return m_cardImage; }
    bool hasCard() const { return !m_cardImage.isNull(); }
    bool savingCard() const { return m_savingCard; }

    Q_INVOKABLE void selectMode(int mode);
    Q_INVOKABLE void shareCard();
    Q_INVOKABLE void copyLink();
    Q_INVOKABLE void saveCard();
    Q_INVOKABLE void scanFromAlbum();
    // Makes the recipe active, keeps it first among the saved recipes (no cap), confirms, closes.
    void applyDecodedRecipe(const DloRecipe &recipe);
    // The album scan of picked photo bytes (`name` is the picked file's): applies a recipe, tells
    // of a photo without one, and of bytes that give no photo, why.
    void scanPickedData(const QByteArray &data, const QString &name);

    // The card render's key.
    static QString cardKey(const DloRecipe &recipe, const QString &shopName);
    // The photo on the card: the editing image, else the sample photos.
    static QImage cardPhoto(const QImage &editingImage);
    // The card of the recipe: the photo graded with it, the code, the shop name. Any thread.
    static QImage renderCard(const DloRecipe &recipe, const QImage &photo, const QString &shopName);

signals:
    void storeChanged();
    void modeChanged();
    void cardImageChanged();
    void savingCardChanged();
    void dismissRequested();
    // A card render is handed to a worker.
    void cardRenderStarted();

private:
    void renderPolaroidCardIfKeyChanged();

    QPointer<AppStateStore> m_store;
    QRModalMode m_mode = QRModalMode::card;
    QImage m_cardImage;
    bool m_savingCard = false;
    QString m_cardKey;
    quint64 m_cardGeneration = 0;
    quint64 m_pickGeneration = 0;
};
