/*
 * Gives the process one clipboard: an installed replacement if there is one, otherwise a wrapper
 * over Qt's clipboard, whose writes do nothing and whose reads give an empty string when Qt offers
 * none.
 */
#include "platform/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <atomic>

namespace {
std::atomic<Pasteboard *> g_current{nullptr};
}

Pasteboard &Pasteboard::current()
{
    static ClipboardPasteboard clipboard;
    Pasteboard *installed = g_current.load();
    return installed ? *installed : clipboard;
}

void Pasteboard::setCurrent(Pasteboard *pasteboard)
{
    g_current.store(pasteboard);
}

void ClipboardPasteboard::setText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void ClipboardPasteboard::setImage(const QImage &image, const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    // setMimeData takes ownership. Picture and text share one object because a second write would
    // replace the first.
    auto *data = new QMimeData;
    data->setImageData(image);
    if (!text.isEmpty())
        data->setText(text);
    clipboard->setMimeData(data);
}

QString ClipboardPasteboard::text() const
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}
