#pragma once

#include <QByteArray>
#include <QObject>

class PhotoEditorController;

// The three pickers: the photo to edit, a custom backdrop photo and the shop logo. Each decodes off
// the UI thread under a generation of its own, so only the latest pick of each kind lands.
class EditorPicks : public QObject
{
public:
    static constexpr int kLogoMaxEdge = 1024;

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
    void loadLogoData(const QByteArray &data);

private:
    PhotoEditorController &m_editor;
    bool m_loadingPickedPhoto = false;
    int m_pickerLoadGeneration = 0;
    int m_backdropPickGeneration = 0;
    int m_logoPickGeneration = 0;
    int m_customBackdropGeneration = 0;
};
