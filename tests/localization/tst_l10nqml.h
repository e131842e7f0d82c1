#pragma once

#include <QObject>

class L10nQmlTest : public QObject
{
    Q_OBJECT
private slots:
    void screensLookUpWithTheirLanguage();
};
