#pragma once

#include <QAbstractItemModel>
#include <QVariantList>
#include <QVariantMap>

// A list model read back as rows of maps keyed by role name, so tests compare what QML sees.
namespace RudiruTest {

inline QVariantMap modelRow(const QAbstractItemModel *model, int row)
{
    QVariantMap map;
    const QModelIndex index = model->index(row, 0);
    const QHash<int, QByteArray> names = model->roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const QVariant value = model->data(index, it.key());
        if (value.isValid())
            map.insert(QString::fromLatin1(it.value()), value);
    }
    return map;
}

inline QVariantList modelRows(const QAbstractItemModel *model)
{
    QVariantList rows;
    for (int r = 0; model && r < model->rowCount(); ++r)
        rows.append(modelRow(model, r));
    return rows;
}

} // namespace RudiruTest
