#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The screens name their icons with the original symbol names ("checkmark.circle.fill"); this one
// table turns each into a glyph of the Material Icons font.
namespace DloSymbols {

struct Entry
{
    const char *symbol;
    char16_t codepoint;
};

inline const QString kFontFamily = QStringLiteral("Material Icons");

const QList<Entry> &table();
// The glyph as text in kFontFamily; empty for a name the table does not hold.
QString glyph(const QString &symbol);

} // namespace DloSymbols

class DloSymbolsQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DloSymbols)
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)

public:
    using QObject::QObject;
    static QString fontFamily() { return DloSymbols::kFontFamily; }
    Q_INVOKABLE QString glyph(const QString &symbol) const { return DloSymbols::glyph(symbol); }
};
