/*
 * Stores rows as value lists in role order and turns a whole new list into the smallest set of row
 * notifications by position. Maps are flattened by valuesOf on the way in, and data finds a value
 * again by subtracting the first role number. Rows have no identity: inserting at the front shows
 * up as changes to the following rows plus an append.
 */
#include "ui/DloListModel.h"

namespace {

constexpr int kFirstRole = Qt::UserRole + 1;

} // namespace

DloListModel::DloListModel(const QList<QByteArray> &roles, QObject *parent)
    : QAbstractListModel(parent), m_roles(roles)
{
}

int DloListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so a valid parent must report none.
    return parent.isValid() ? 0 : count();
}

QVariant DloListModel::data(const QModelIndex &index, int role) const
{
    const int column = role - kFirstRole;
    if (!index.isValid() || index.row() >= m_rows.size() || column < 0 || column >= m_roles.size())
        return {};
    return m_rows.at(index.row()).at(column);
}

QHash<int, QByteArray> DloListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(kFirstRole + i, m_roles.at(i));
    return names;
}

DloListModel::Values DloListModel::valuesOf(const QVariantMap &map) const
{
    // Roles missing from the map keep the invalid QVariant they start with.
    Values values(m_roles.size());
    int used = 0;
    for (int i = 0; i < m_roles.size(); ++i) {
        const auto found = map.constFind(QString::fromLatin1(m_roles.at(i)));
        if (found == map.constEnd())
            continue;
        values[i] = *found;
        ++used;
    }
    // This check exists only in builds with assertions on; elsewhere an unknown key is ignored.
    Q_ASSERT_X(used == map.size(), "DloListModel::setRows", "a row holds a key that is not a role");
    return values;
}

void DloListModel::setRows(const QVariantList &rows)
{
    const int before = count();
    const int common = std::min<int>(before, int(rows.size()));
    for (int r = 0; r < common; ++r) {
        Values next = valuesOf(rows.at(r).toMap());
        QList<int> changed;
        for (int i = 0; i < next.size(); ++i) {
            const QVariant &old = m_rows.at(r).at(i);
            // Variants of different numeric types can compare equal, such as 1 and 1.0, so a
            // change of type alone is tested separately.
            if (old.metaType() != next.at(i).metaType() || old != next.at(i))
                changed.append(kFirstRole + i);
        }
        if (changed.isEmpty())
            continue;
        // The row is stored before the signal because views read the new values while handling it.
        m_rows[r] = std::move(next);
        emit dataChanged(index(r), index(r), changed);
    }
    if (rows.size() > before) {
        // Bounds are inclusive: growing from 3 to 5 rows announces 3 to 4, and shrinking from 5 to
        // 2 below announces 2 to 4.
        beginInsertRows({}, before, int(rows.size()) - 1);
        for (int r = before; r < rows.size(); ++r)
            m_rows.append(valuesOf(rows.at(r).toMap()));
        endInsertRows();
    } else if (rows.size() < before) {
        beginRemoveRows({}, int(rows.size()), before - 1);
        m_rows.resize(rows.size());
        endRemoveRows();
    }
    if (count() != before)
        emit countChanged();
}
