#pragma once

#include <QList>
#include <QUrl>

// Hands an address (a web page, a file) to the desktop, which opens it in the user's browser or
// the file type's default application. Main thread only.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    // False when nothing could open it.
    virtual bool openUrl(const QUrl &url) = 0;

    static UrlOpener &current();
    // Installs an instance (not owned); nullptr restores the Linux one.
    static void setCurrent(UrlOpener *opener);
};

// QDesktopServices::openUrl.
class DesktopUrlOpener final : public UrlOpener
{
public:
    bool openUrl(const QUrl &url) override;
};

// Records what it was asked to open.
class FakeUrlOpener final : public UrlOpener
{
public:
    bool openUrl(const QUrl &url) override
    {
        m_opened.append(url);
        return m_succeeds;
    }
    QList<QUrl> opened() const { return m_opened; }
    void setSucceeds(bool succeeds) { m_succeeds = succeeds; }

private:
    QList<QUrl> m_opened;
    bool m_succeeds = true;
};
