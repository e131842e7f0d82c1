/*
 * Sets the heap's behaviour, creates the Qt application and the font preload, then hands over to
 * ZezidaVoz::exec.
 */
#include "app/FontPreload.h"
#include "app/ZezidaVoz.h"
#include "platform/HeapTuning.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(RudiruPlugin)

int main(int argc, char *argv[])
{
    HeapTuning::returnLargeBuffersWhenFreed();
    QGuiApplication app(argc, argv);
    const FontPreload fonts;
    return ZezidaVoz::exec(app);
}
