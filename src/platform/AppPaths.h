#pragma once

#include <QString>

// Where the application keeps its files. Services ask AppPaths::current(); tests install a
// FakeAppPaths over a temporary folder so nothing touches the user's real data.
class AppPaths
{
public:
    virtual ~AppPaths() = default;

    // Application data folder ("Rudiru"): the photo index, the shop logo, user templates.
    virtual QString dataDirectory() const = 0;
    // Folder for temporary movies and scratch files.
    virtual QString temporaryDirectory() const = 0;

    // The process-wide instance: the Linux one unless a test installed another.
    static const AppPaths &current();
    // Installs an instance (not owned); nullptr restores the Linux one.
    static void setCurrent(const AppPaths *paths);
};

// ~/.local/share/Rudiru (or $RUDIRU_DATA_DIR), and the system temporary folder.
class LinuxAppPaths final : public AppPaths
{
public:
    QString dataDirectory() const override;
    QString temporaryDirectory() const override;
};

// Both folders inside one root the test owns.
class FakeAppPaths final : public AppPaths
{
public:
    explicit FakeAppPaths(QString root);
    QString dataDirectory() const override;
    QString temporaryDirectory() const override;

private:
    QString m_root;
};
