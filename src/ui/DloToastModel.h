#pragma once

#include <QMarginsF>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// Behind the toast overlay: whether the capsule is up, the text it shows and where it sits. The
// text outlives the message by the length of the exit animation, so a cleared toast slides away
// with its words instead of as an empty capsule.
class DloToastModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // A string, or undefined for no toast.
    Q_PROPERTY(QVariant message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(qreal topPadding READ topPadding NOTIFY topPaddingChanged)

public:
    static constexpr qreal kMinimumTopPadding = 12;
    static constexpr qreal kGapBelowInset = 6;

    explicit DloToastModel(QObject *parent = nullptr);

    const QVariant &message() const { return m_message; }
    void setMessage(const QVariant &message);
    bool shown() const { return m_shown; }
    const QString &text() const { return m_text; }
    qreal topPadding() const { return m_topPadding; }

    // The larger of 12 and the window's top inset plus 6.
    static qreal topPaddingFor(const QMarginsF &windowInsets);

signals:
    void messageChanged();
    void shownChanged();
    void textChanged();
    void topPaddingChanged();

private:
    QVariant m_message;
    bool m_shown = false;
    QString m_text;
    qreal m_topPadding = kMinimumTopPadding;
};
