#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class PhotoEditorController;

// The three pickers: the photo to edit, a custom backdrop photo and the shop logo. Each decodes off
// the UI thread under a generation of its own, so only the latest pick of each kind lands.
class EditorPicks : public QObject
{
public:
    explicit EditorPicks(PhotoEditorController &editor) : m_editor(editor) {}

    bool loadingPickedPhoto() const { return m_loadingPickedPhoto; }
    // Counts picked backdrop photos, so a replacement makes new render keys.
    int customBackdropGeneration() const { return m_customBackdropGeneration; }

    void pickSourcePhoto();
    void pickBackdropPhoto();
    void pickLogo();
    // The picker's answers.
    void loadSourcePhotoData(const QByteArray &data);
    void loadBackdropPhotoData(const QByteArray &data);
    // `name` is the picked file's, for a refusal's message.
    void loadLogoData(const QByteArray &data, const QString &name = QString());

private:
    PhotoEditorController &m_editor;
    bool m_loadingPickedPhoto = false;
    int m_pickerLoadGeneration = 0;
    int m_backdropPickGeneration = 0;
    int m_logoPickGeneration = 0;
    int m_customBackdropGeneration = 0;
};
