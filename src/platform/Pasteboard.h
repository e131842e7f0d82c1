#pragma once

#include <QImage>
#include <QList>
#include <QString>

// The system clipboard. Main thread only.
class Pasteboard
{
public:
    virtual ~Pasteboard() = default;
    virtual void setText(const QString &text) = 0;
    // A picture, with a text alongside when there is one (pasting where text goes takes it).
    virtual void setImage(const QImage &image, const QString &text = QString()) = 0;
    virtual QString text() const = 0;

    static Pasteboard &current();
    // Installs an instance (not owned); nullptr restores the Linux one.
    static void setCurrent(Pasteboard *pasteboard);
};

// Over QClipboard (the desktop's clipboard and, on X11, its selection is left alone).
class ClipboardPasteboard final : public Pasteboard
{
public:
    void setText(const QString &text) override;
    void setImage(const QImage &image, const QString &text = QString()) override;
    QString text() const override;
};

// Records every write.
class FakePasteboard final : public Pasteboard
{
public:
    struct Write
    {
        QString text;
        QImage image;
    };
    void setText(const QString &text) override { m_writes.append({text, QImage()}); }
    void setImage(const QImage &image, const QString &text = QString()) override { m_writes.append({text, image}); }
    QString text() const override { return m_writes.isEmpty() ? QString() : m_writes.last().text; }
    QList<Write> writes() const { return m_writes; }

private:
    QList<Write> m_writes;
};
