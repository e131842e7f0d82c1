/*
 * Ties a panel to the store and the editor controller by turning their change signals into its own
 * textsChanged and valuesChanged, which derived panels and bindings listen to.
 */
#include "screens/editor/EditorPanelModel.h"

EditorPanelModel::~EditorPanelModel() = default;

void EditorPanelModel::setStore(AppStateStore *store)
{
    if (store == m_store)
        return;
    // Cut the old store's links first, or it would go on refreshing the panel after the swap.
    for (const QMetaObject::Connection &c : std::as_const(m_storeConnections))
        disconnect(c);
    m_storeConnections.clear();
    m_store = store;
    if (store) {
        m_storeConnections << connect(store, &AppStateStore::languageChanged, this, &EditorPanelModel::textsChanged);
        // The language is here as well as above because values can hold translated text too.
        for (auto signal : {&AppStateStore::languageChanged, &AppStateStore::activeRecipeChanged,
                            &AppStateStore::backdropConfigChanged, &AppStateStore::selectedFilterCategoryChanged,
                            &AppStateStore::aspectRatioChanged, &AppStateStore::shopWatermarkChanged,
                            &AppStateStore::productCodeConfigChanged})
            m_storeConnections << connect(store, signal, this, &EditorPanelModel::valuesChanged);
    }
    // Sent for a null store as well, so that bindings drop the old store's values.
    emit storeChanged();
    emit textsChanged();
    emit valuesChanged();
}

void EditorPanelModel::setEditor(PhotoEditorController *editor)
{
    if (editor == m_editor)
        return;
    disconnect(m_editorConnection);
    m_editor = editor;
    if (editor)
        m_editorConnection = connect(editor, &PhotoEditorController::viewChanged, this, &EditorPanelModel::valuesChanged);
    emit editorChanged();
    emit valuesChanged();
}
