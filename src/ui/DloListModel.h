#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// A list a screen repeats, as rows of named roles. A view model builds its rows as maps keyed by
// role name and hands the whole list over on every change; the model updates in place, so a view
// keeps its delegates and its scroll: a row that differs reports only its changed roles, a longer
// list inserts rows at the end, a shorter one removes them from the end.
class DloListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A view model owns its lists")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // The role names are fixed here, before any view reads them. A role a row leaves out reads
    // as undefined.
    explicit DloListModel(const QList<QByteArray> &roles, QObject *parent = nullptr);

    int count() const { return int(m_rows.size()); }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Each row a QVariantMap whose keys are role names.
    void setRows(const QVariantList &rows);

signals:
    void countChanged();

private:
    using Values = QList<QVariant>; // one per role, in role order

    Values valuesOf(const QVariantMap &map) const;

    QList<QByteArray> m_roles;
    QList<Values> m_rows;
};
