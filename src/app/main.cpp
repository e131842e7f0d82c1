#include "app/ZezidaVoz.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(RudiruPlugin)

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    return ZezidaVoz::exec(app);
}
