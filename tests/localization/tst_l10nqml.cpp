#include "RudiruTest.h"
#include "tst_l10nqml.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include "models/DloEnums.h"

#include <memory>

// A screen binds L10n.t(key, store.language); the enum has to arrive intact from QML.
void L10nQmlTest::screensLookUpWithTheirLanguage()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Rudiru
        QtObject {
            property int language: Dlo.DloLanguage.vi
            property string plain: L10n.t("mode.product", language)
            property string filled: L10n.tf("tpl.selectedCount", language, [2, 5])
            property string fallback: L10n.t("db.filterAll", Dlo.DloLanguage.de)
        }
    )", QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("plain").toString(), QStringLiteral("Sản phẩm"));
    QCOMPARE(object->property("filled").toString(), QStringLiteral("Đã chọn 2/5 mục"));
    QCOMPARE(object->property("fallback").toString(), QStringLiteral("All Photos"));

    object->setProperty("language", int(DloLanguage::ja));
    QCOMPARE(object->property("plain").toString(), QStringLiteral("商品撮影"));
}

RUDIRU_TEST(L10nQmlTest);
