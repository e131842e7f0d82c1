/*
 * Runs the application object inside a fixture that records camera and haptic calls and owns the
 * defaults and the clock, then checks what the user would meet. Tests that need a running app call
 * f->start(), act on the app or its AppStateStore, and read back the store and the fixture's
 * records. The store's active sheet is the shared state behind the modal tests: RootViewModel
 * splits it into a sheet route and a cover route, and DloModalPresenter follows one of them and
 * reports back once its slide has ended. Anything the app reads while starting has to be in the
 * defaults before f->start().
 */
#include "RudiruTest.h"
#include "support/ShellFixture.h"

#include "app/WindowPlacement.h"

#include "localization/L10n.h"
#include "services/CameraService.h"
#include "services/QRRecipeCodec.h"
#include "ui/DloModalPresenter.h"
#include "ui/ModalHandOver.h"
#include "ui/RootViewModel.h"

#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QtTest>

// QTest columns are looked up through Qt's meta-type system; this covers the optional payload
// column of recipePayload.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Supplies the rows of splitIntoSheetAndCover. The list is kept by hand, so a new kind is tested
// there only once it is added here.
constexpr DloActiveSheetKind kAllKinds[] = {
    DloActiveSheetKind::photoEditor, DloActiveSheetKind::filtersDeck, DloActiveSheetKind::framingGuides,
    DloActiveSheetKind::batchStudio, DloActiveSheetKind::settings, DloActiveSheetKind::qrScannerShare,
    DloActiveSheetKind::templateManager};

// Name and strength are set to fixed values so that the link tests can recognise this recipe after
// it has been encoded, opened and applied.
DloRecipe sampleRecipe()
{
    DloRecipe recipe = DloRecipe::defaultFoodRecipe();
    recipe.name = QStringLiteral("Window Light");
    recipe.strength = 73;
    return recipe;
}

// Data rows carry the sheet as an int, with a negative number for no sheet. The tab is passed for
// every kind, so a row for photoEditor would open on textArt.
std::optional<DloActiveSheet> caseFor(int kind)
{
    if (kind < 0)
        return std::nullopt;
    return DloActiveSheet{DloActiveSheetKind(kind), EditorBottomTab::textArt};
}

} // namespace

// Recipe links, the window's colour, start-up, and the root view's routing rules.
class ShellAppTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<ShellFixture> f;

private slots:
    // QtTest calls init before every data row as well as every plain test, so settings, saved
    // recipes and recorded calls never leak from one row into the next.
    void init() { f = std::make_unique<ShellFixture>(RudiruTest::runRoot()); }
    void cleanup() { f.reset(); }

    // Three results are told apart: the value of r, the whole link when the scheme is right but r
    // carries no value, and nullopt when the scheme is not rudiru.
    void recipePayload_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<std::optional<QString>>("payload");
        using P = std::optional<QString>;
        QTest::newRow("product link") << "rudiru://recipe?r=eyJwIjoi" << P(u"eyJwIjoi"_qs);
        QTest::newRow("capital scheme") << "RUDIRU://recipe?r=abc" << P(u"abc"_qs);
        QTest::newRow("mixed case scheme") << "RuDiRu:x?r=abc" << P(u"abc"_qs);
        // Host, path and other items are ignored, and of two r items the first one wins.
        QTest::newRow("other host, path, items") << "rudiru://shop/a/b?x=1&r=first&r=second"
                                                  << P(u"first"_qs);
        // The value comes back percent-decoded: a%2Bb becomes a+b, with the plus kept as a plus.
        QTest::newRow("percent-encoded value") << "rudiru://recipe?r=a%2Bb" << P(u"a+b"_qs);
        QTest::newRow("empty value") << "rudiru://recipe?r=" << P(u""_qs);
        // A bare r without an equals sign counts as no payload, so the whole link is handed on,
        // just as when the query is absent.
        QTest::newRow("r without value") << "rudiru://recipe?r&x=1" << P(u"rudiru://recipe?r&x=1"_qs);
        QTest::newRow("name is case-sensitive") << "rudiru://recipe?R=abc" << P(u"rudiru://recipe?R=abc"_qs);
        QTest::newRow("no query") << "rudiru://recipe/abc" << P(u"rudiru://recipe/abc"_qs);
        // The scheme is decisive: a well-formed r item does not help a link of another scheme.
        QTest::newRow("other scheme") << "https://example.com/?r=abc" << P();
        QTest::newRow("no scheme") << "recipe?r=abc" << P();
        QTest::newRow("empty") << "" << P();
    }

    void recipePayload()
    {
        QFETCH(QString, url);
        QFETCH(std::optional<QString>, payload);
        QCOMPARE(ZezidaVoz::recipePayload(url), payload);
    }

    // The effects are compared straight after handleIncomingURL with no event loop in between, so
    // applying a link has to be finished when the call returns.
    void goodLinkAppliesRecipe()
    {
        ZezidaVoz &app = f->start();
        AppStateStore &s = app.state();
        const QString link = QRRecipeCodec::encodePayload(sampleRecipe());
        const int savedBefore = int(s.savedRecipes().size());

        app.handleIncomingURL(link);
        QCOMPARE(s.activeRecipe().name, QStringLiteral("Window Light"));
        QCOMPARE(s.activeRecipe().strength, 73.0);
        QCOMPARE(s.savedRecipes().size(), savedBefore + 1);
        // The new entry goes to the front of the list and shares its id with the active recipe.
        QCOMPARE(s.savedRecipes().first().id, s.activeRecipe().id);
        // The whole list is compared, so one link must give exactly one success pulse and no other
        // feedback.
        QCOMPARE(f->haptics.played(), QList<HapticFeedback>{HapticFeedback::Success});
        QCOMPARE(s.toastMessage(), std::optional(L10n::t(QStringLiteral("qr.appliedToast"), s.language())));

        // The same link again: a second entry in front, with its own id.
        app.handleIncomingURL(QString(link).replace(u"rudiru"_qs, u"RUDIRU"_qs));
        QCOMPARE(s.savedRecipes().size(), savedBefore + 2);
        QVERIFY(s.savedRecipes()[0].id != s.savedRecipes()[1].id);
        QCOMPARE(s.savedRecipes()[1].name, QStringLiteral("Window Light"));
    }

    // The limit on saved recipes does not hold for links. With a limit of 10, for example, 12
    // links would be opened and at least 12 entries expected, so neither refusing a link nor
    // dropping an old entry passes.
    void linksGrowPastHandSavedLimit()
    {
        ZezidaVoz &app = f->start();
        const QString link = QRRecipeCodec::encodePayload(sampleRecipe());
        for (int i = 0; i < AppStateStore::kMaxSavedRecipes + 2; ++i)
            app.handleIncomingURL(link);
        QVERIFY(app.state().savedRecipes().size() > AppStateStore::kMaxSavedRecipes + 1);
    }

    void badLinkChangesNothing_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("garbage payload") << "rudiru://recipe?r=%%%not-base64";
        QTest::newRow("empty payload") << "rudiru://recipe?r=";
        QTest::newRow("no payload at all") << "rudiru://recipe";
        // The payload is a valid one and only the scheme is swapped, so this row fails to apply
        // because of the scheme alone.
        QTest::newRow("other scheme with a good payload")
            << QString(QRRecipeCodec::encodePayload(sampleRecipe())).replace(u"rudiru:"_qs, u"https:"_qs);
    }

    // A link that holds no recipe changes nothing, but the user hears that it could not be read.
    void badLinkChangesNothing()
    {
        QFETCH(QString, url);
        ZezidaVoz &app = f->start();
        AppStateStore &s = app.state();
        // Taken by value before the link is handled, so the later comparison is against the old
        // recipe and not against whatever is active by then.
        const DloRecipe active = s.activeRecipe();
        const int saved = int(s.savedRecipes().size());
        QVERIFY(!app.handleIncomingURL(url));
        QCOMPARE(s.activeRecipe().id, active.id);
        QCOMPARE(s.savedRecipes().size(), saved);
        QCOMPARE(s.toastMessage(), std::optional(L10n::t(QStringLiteral("qr.invalidLink"), s.language())));
        // Failure is told by the toast alone; the success pulse of a good link must not be felt
        // here.
        QVERIFY(f->haptics.played().isEmpty());
    }

    // A link the program was started with is told once the window has drawn, not while a slow
    // start still draws (its toast would run out unseen).
    void launchLinkIsToldOnceTheWindowShows()
    {
        ZezidaVoz &app = f->start();
        app.openLaunchLinks({QStringLiteral("rudiru://recipe?r=%%%not-base64")});
        // openLaunchLinks only keeps the link for later. A toast at this point would mean that it
        // was handled before the window existed on screen.
        QCOMPARE(app.state().toastMessage(), std::nullopt);
        QVERIFY(app.showWindow());
        // Drawing is reported through the event loop some time after showWindow returns, hence the
        // polling comparison.
        QTRY_COMPARE(app.state().toastMessage(),
                     std::optional(L10n::t(QStringLiteral("qr.invalidLink"), app.state().language())));
    }

    // A document that could not be read is replaced by defaults; the user is told once, with
    // where the old one is kept, when the window comes up.
    void damagedStateIsReportedOnce()
    {
        // The JSON breaks off inside a string, so it cannot be parsed. It has to be stored before
        // start, which is when the state is read.
        f->defaults.setValue(AppStateStore::kStateKey, QByteArrayLiteral("{\"shootingMode\":\"prod"));
        ZezidaVoz &app = f->start();
        QCOMPARE(app.state().toastMessage(), std::nullopt);
        // Called directly, which gives the app the moment of the first drawing without opening a
        // real window.
        app.windowContentShown();
        // The rejected document sits under its own key, while the message names only the folder
        // that holds it.
        QCOMPARE(f->defaults.locationOf(AppStateStore::kRejectedStateKey),
                 QStringLiteral("/fake-defaults/") + AppStateStore::kRejectedStateKey);
        const QString expected = L10n::tf(QStringLiteral("app.stateReset"), app.state().language(),
                                          QStringLiteral("/fake-defaults"));
        QCOMPARE(app.state().toastMessage(), std::optional(expected));
        // Reporting has already taken the location, so a later call finds nothing and the message
        // cannot appear twice.
        QCOMPARE(app.state().takeSetAsideStateLocation(), std::nullopt);
    }

    void readableStateIsNotReported()
    {
        ZezidaVoz &first = f->start();
        first.state().setSilentShutter(false);
        // Writes the changed setting out at once, so that the second start has a real, readable
        // document to load and not just empty defaults.
        first.state().flushPersistSynchronously();
        ZezidaVoz &app = f->start();
        app.windowContentShown();
        QCOMPARE(app.state().toastMessage(), std::nullopt);
    }

    // The first window fits the screen's free area, centred, at the phone size where it can.
    void initialWindowGeometry_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("tall screen") << QRect(0, 0, 1920, 1200) << QRect(745, 160, 430, 880);
        QTest::newRow("laptop with a panel") << QRect(0, 27, 1280, 773) << QRect(425, 51, 430, 725);
        // The area's own origin counts: 1920 + (1366 - 430) / 2 = 2388, so the window opens on
        // that screen and not on the first.
        QTest::newRow("second screen") << QRect(1920, 0, 1366, 768) << QRect(2388, 24, 430, 720);
        QTest::newRow("tiny screen") << QRect(0, 0, 300, 400) << QRect(0, 0, 300, 400);
        // The margins give way to the minimum: 340 - 48 = 292 is raised to 320, and centring then
        // leaves (340 - 320) / 2 = 10 on either side.
        QTest::newRow("small screen keeps the minimum") << QRect(0, 0, 340, 500) << QRect(10, 10, 320, 480);
    }
    void initialWindowGeometry()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        QCOMPARE(ZezidaVoz::initialWindowGeometry(available), expected);
    }

    // The window comes back where the user left it when the application quit, as long as that
    // place still fits a screen; otherwise it opens as on a first start.
    void windowPlaceComesBack()
    {
        ZezidaVoz &first = f->start();
        QVERIFY(first.showWindow());
        const QRect area = first.window()->screen()->availableGeometry();
        // Measured from the free area's corner so that it fits beside panels, above the minimum
        // size, and of another size than a first start would give.
        const QRect place(area.x() + 17, area.y() + 23, 360, 500);
        first.window()->setGeometry(place);
        // The window system may apply a new geometry late; quitting before it has done so could
        // save the old place.
        QTRY_COMPARE(first.window()->geometry(), place);
        // The place is written on termination, so this must come before the app is destroyed
        // below.
        f->lifecycle.terminate();
        QVERIFY(f->defaults.value(QLatin1String(WindowPlacement::kKey)));

        // Destroys the first app and its window while the fixture, and with it the defaults, lives
        // on for the second start.
        f->app.reset();
        ZezidaVoz &second = f->start();
        QVERIFY(second.showWindow());
        QVERIFY(QTest::qWaitForWindowExposed(second.window(), RudiruTest::kWaitLimitMs));
        QCOMPARE(second.window()->geometry(), place);
    }

    // Each row is a saved value that has to be turned down as a whole, never moved or trimmed to
    // fit.
    void windowPlaceThatNoLongerFits_data()
    {
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("larger than the screen") << WindowPlacement::encode(QRect(0, 0, 9000, 7000));
        QTest::newRow("on a screen that is gone") << WindowPlacement::encode(QRect(-4000, 40, 400, 600));
        // Overlapping a screen is not enough: with x at -100 a quarter of the 400 pixel width
        // would be out of reach.
        QTest::newRow("partly off the screen") << WindowPlacement::encode(QRect(-100, 0, 400, 500));
        QTest::newRow("below the minimum") << WindowPlacement::encode(QRect(0, 0, 200, 300));
        QTest::newRow("damaged") << QByteArray("{\"x\": 1, \"y\": \"top\"");
        // The size would fit, but 0.5 is not a whole pixel, and one bad number rejects the entire
        // value.
        QTest::newRow("fractions") << QByteArray(R"({"x":0.5,"y":0,"width":400,"height":500})");
    }
    void windowPlaceThatNoLongerFits()
    {
        QFETCH(QByteArray, saved);
        f->defaults.setValue(QLatin1String(WindowPlacement::kKey), saved);
        ZezidaVoz &app = f->start();
        QVERIFY(app.showWindow());
        QVERIFY(QTest::qWaitForWindowExposed(app.window(), RudiruTest::kWaitLimitMs));
        // The expected place is worked out from the screen the window really opened on, so the
        // test does not depend on the size of the machine's display.
        QCOMPARE(app.window()->geometry(),
                 ZezidaVoz::initialWindowGeometry(app.window()->screen()->availableGeometry()));
    }

    // The interface font is Noto whatever the system's locale, with the script's own Noto face
    // ahead of the others; the window has the application's icon.
    void fontAndIcon_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("ownFace");
        QTest::newRow("ar") << int(DloLanguage::ar) << "Noto Sans Arabic";
        QTest::newRow("th") << int(DloLanguage::th) << "Noto Sans Thai";
        QTest::newRow("ja") << int(DloLanguage::ja) << "Noto Sans CJK JP";
        QTest::newRow("zh-Hant") << int(DloLanguage::zhHant) << "Noto Sans CJK TC";
    }
    void fontAndIcon()
    {
        QFETCH(int, language);
        QFETCH(QString, ownFace);
        // A default-constructed QLocale is a copy of the current default, kept here to be put back
        // later.
        const QLocale before;
        // An Arabic locale could lead the system to prefer another face, so it is set before
        // configureApplication and start choose the font.
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
        ZezidaVoz::configureApplication();
        ZezidaVoz &app = f->start();
        app.state().setLanguage(DloLanguage(language));
        QVERIFY(app.showWindow());
        // Put back ahead of the font checks, because a failed QCOMPARE leaves the test function at
        // once.
        QLocale::setDefault(before);
        const QFont font = QGuiApplication::font();
        QCOMPARE(font.families().value(0), QStringLiteral("Noto Sans"));
        QCOMPARE(font.families().value(1), ownFace);
        // families() only lists what was asked for; QFontInfo tells which face was really matched,
        // so this fails when Noto Sans is not available.
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("Noto Sans"));
        QVERIFY(font.families().contains(QStringLiteral("Noto Sans Arabic")));

        const QImage icon = QGuiApplication::windowIcon().pixmap(QSize(64, 64)).toImage();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.pixelColor(32, 32).alpha(), 255); // drawn, not an empty placeholder
        QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);     // rounded corners
        // Leaves a large copy of the icon beside the test program for viewing by eye; mkpath
        // creates the folder on the first run.
        const QDir shots(QCoreApplication::applicationDirPath() + QStringLiteral("/shots"));
        QVERIFY(shots.mkpath(QStringLiteral(".")));
        QVERIFY(QGuiApplication::windowIcon().pixmap(QSize(256, 256)).save(shots.filePath(QStringLiteral("icon.png"))));
    }

    // Dark goes with the bare camera screen only. The tabletop screen and an open sheet or cover
    // each make the window light.
    void windowColour_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("tabletop");
        QTest::addColumn<bool>("dark");
        QTest::newRow("camera") << -1 << false << true;
        QTest::newRow("tabletop") << -1 << true << false;
        QTest::newRow("sheet") << int(DloActiveSheetKind::settings) << false << false;
        QTest::newRow("cover") << int(DloActiveSheetKind::batchStudio) << false << false;
        QTest::newRow("sheet over tabletop") << int(DloActiveSheetKind::filtersDeck) << true << false;
    }

    void windowColour()
    {
        QFETCH(int, kind);
        QFETCH(bool, tabletop);
        QFETCH(bool, dark);
        ZezidaVoz &app = f->start();
        QVERIFY(app.windowDark());
        QSignalSpy spy(&app, &ZezidaVoz::windowDarkChanged);
        app.state().setTabletopFlexMode(tabletop);
        app.state().setActiveSheet(caseFor(kind));
        QCOMPARE(app.windowDark(), dark);
        // Dismissing the last modal goes back to dark unless the tabletop screen is on.
        app.state().setActiveSheet(std::nullopt);
        // A sheet over the camera goes from light back to dark, while one over the tabletop screen
        // stays light after it closes.
        QCOMPARE(app.windowDark(), !tabletop);
    }

    // The recorded audio settings serve as a log: one entry when the window first shows, then one
    // for each real change of the preference.
    void startUpAndMusicPreference()
    {
        ZezidaVoz &app = f->start();
        QVERIFY(f->cameraDevice.record().audioConfigurations.isEmpty()); // nothing before the window
        app.windowContentShown();
        // A repeated report must not start things again, so the log below still holds a single
        // entry.
        app.windowContentShown();
        QCOMPARE(f->cameraDevice.record().audioConfigurations, QList<bool>{true});
        QCOMPARE(f->deviceMotion.requestedIntervalSeconds(), 1.0 / 30.0);

        app.state().setKeepBackgroundMusicPlaying(true); // same value: nothing
        app.state().setKeepBackgroundMusicPlaying(false);
        app.state().setKeepBackgroundMusicPlaying(true);
        QCOMPARE(f->cameraDevice.record().audioConfigurations, (QList<bool>{true, false, true}));
        // The session starts on the camera's own queue, so the record can be read only after that
        // queue has caught up.
        app.camera().waitForSessionQueue();
        QVERIFY(f->cameraDevice.record().running);
    }

    // Only photoEditor and batchStudio cover the full screen; the remaining kinds are sheets.
    void splitIntoSheetAndCover_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("cover");
        for (DloActiveSheetKind kind : kAllKinds)
            QTest::newRow(DloActiveSheet{kind}.identity().toLatin1()) << int(kind)
                << (kind == DloActiveSheetKind::photoEditor || kind == DloActiveSheetKind::batchStudio);
    }

    void splitIntoSheetAndCover()
    {
        QFETCH(int, kind);
        QFETCH(bool, cover);
        ZezidaVoz &app = f->start();
        RootViewModel root;
        root.setStore(&app.state());
        QSignalSpy routeSpy(&root, &RootViewModel::routeChanged);
        root.open(DloActiveSheetKind(kind));
        QCOMPARE(routeSpy.count(), 1);
        // -1 marks the side that is not in use, so a kind appears on exactly one of the two
        // routes.
        QCOMPARE(root.sheetKind(), cover ? -1 : kind);
        QCOMPARE(root.coverKind(), cover ? kind : -1);
        // A sheet needs at least one height to rest at, whereas covers are not asked for any.
        if (!cover)
            QVERIFY(!RootViewModel::presentation(DloActiveSheetKind(kind)).detents.isEmpty());
        root.open(DloActiveSheetKind(kind)); // the same case again is no change
        QCOMPARE(routeSpy.count(), 1);
    }

    // A late dismissal report of one kind never clears a case of the other kind.
    void dismissalRace()
    {
        ZezidaVoz &app = f->start();
        AppStateStore &s = app.state();
        RootViewModel root;
        root.setStore(&s);

        s.setActiveSheet(DloActiveSheet::batchStudio());
        // The active case is a cover, so the sheet's report is out of date and must leave it open.
        // The same is then tried the other way round before both matching dismissals.
        root.dismissSheet();
        QCOMPARE(s.activeSheet(), std::optional(DloActiveSheet::batchStudio()));

        s.setActiveSheet(DloActiveSheet::settings());
        root.dismissCover();
        QCOMPARE(s.activeSheet(), std::optional(DloActiveSheet::settings()));

        root.dismissSheet();
        QCOMPARE(s.activeSheet(), std::nullopt);
        s.setActiveSheet(DloActiveSheet::photoEditor(EditorBottomTab::textArt));
        root.dismissCover();
        QCOMPARE(s.activeSheet(), std::nullopt);
    }

    // The presenter keeps what it shows while that slides away, and hears the slide's end from
    // the view; a swipe is reported to the route only then.
    void presenterKeepsContentThroughDismissal()
    {
        ZezidaVoz &app = f->start();
        AppStateStore &s = app.state();
        RootViewModel root;
        root.setStore(&s);
        DloModalPresenter sheet;
        sheet.setRouter(&root);
        QCOMPARE(sheet.phase(), DloModalPresenter::Phase::hidden);

        s.setActiveSheet(DloActiveSheet::filtersDeck());
        QCOMPARE(sheet.phase(), DloModalPresenter::Phase::shown);
        QCOMPARE(sheet.contentKind(), int(DloActiveSheetKind::filtersDeck));
        QCOMPARE(sheet.detents(), (QList<qreal>{0.56, 1.0}));
        // Plays the view's part: it tells the presenter that the sheet has come into sight. The
        // presenter relies on these reports to know when a slide is over.
        sheet.setOffScreen(false);
        // Let go at 900 without speed, between stops at 500 and 900, the sheet settles on the
        // second, index 1. Below, 40 with a speed of 2000 sends it away.
        sheet.release(900, 0, {500, 900});
        QCOMPARE(sheet.detentIndex(), 1);

        // A swipe: the content stays while it leaves, the store until it is gone.
        sheet.release(40, 2000, {500, 900});
        QCOMPARE(sheet.phase(), DloModalPresenter::Phase::leaving);
        QCOMPARE(sheet.contentIdentity(), DloActiveSheet::filtersDeck().identity());
        QCOMPARE(s.activeSheet(), std::optional(DloActiveSheet::filtersDeck()));
        sheet.setOffScreen(true);
        QCOMPARE(sheet.phase(), DloModalPresenter::Phase::hidden);
        QCOMPARE(sheet.contentKind(), -1);
        // The stop goes back to the first, so the next sheet does not open at the height where
        // this one was left.
        QCOMPARE(sheet.detentIndex(), 0);
        QCOMPARE(s.activeSheet(), std::nullopt);

        // Closed by the store: it leaves with its content and reports nothing.
        s.setActiveSheet(DloActiveSheet::settings());
        sheet.setOffScreen(false);
        s.setActiveSheet(std::nullopt);
        QCOMPARE(sheet.contentKind(), int(DloActiveSheetKind::settings));
        QVERIFY(sheet.dismissing());
        // A new case arrives while the old sheet is still sliding. If the presenter reported the
        // end of that slide as a dismissal, this case would be at risk of being cleared.
        s.setActiveSheet(DloActiveSheet::batchStudio());
        sheet.setOffScreen(true);
        QCOMPARE(sheet.contentKind(), -1);
        QCOMPARE(s.activeSheet(), std::optional(DloActiveSheet::batchStudio()));
    }

    void presenterReplacesAndIgnoresTheOtherKind()
    {
        ZezidaVoz &app = f->start();
        AppStateStore &s = app.state();
        RootViewModel root;
        root.setStore(&s);
        DloModalPresenter cover;
        cover.setRouter(&root);
        // From here on this presenter follows the cover route, so the settings sheet opened next
        // must leave it hidden.
        cover.setCover(true);

        s.setActiveSheet(DloActiveSheet::settings());
        QCOMPARE(cover.phase(), DloModalPresenter::Phase::hidden);
        s.setActiveSheet(DloActiveSheet::photoEditor(EditorBottomTab::clean));
        cover.setOffScreen(false);
        QSignalSpy replaced(&cover, &DloModalPresenter::contentChanged);
        s.setActiveSheet(DloActiveSheet::photoEditor(EditorBottomTab::textArt));
        QCOMPARE(replaced.count(), 1); // another tab is another case
        QCOMPARE(cover.contentIdentity(), DloActiveSheet::photoEditor(EditorBottomTab::textArt).identity());

        // A swipe reported while a sheet case already waits leaves that case alone.
        cover.dismiss();
        s.setActiveSheet(DloActiveSheet::framingGuides());
        QVERIFY(cover.dismissing());
        // The end of the swipe is reported only now, when the active case is a sheet, and the
        // route drops it by the rule tested in dismissalRace.
        cover.setOffScreen(true);
        QCOMPARE(s.activeSheet(), std::optional(DloActiveSheet::framingGuides()));
    }

    // The old modal closes at once and the next one opens after the delay. Time is moved by the
    // fixture's clock, so both sides of the limit can be checked to the millisecond.
    void handOverWaits180ms()
    {
        ZezidaVoz &app = f->start();
        AppStateStore &s = app.state();
        RootViewModel root;
        root.setStore(&s);
        s.setActiveSheet(DloActiveSheet::filtersDeck());

        root.handOver(DloActiveSheetKind::photoEditor, EditorBottomTab::filters);
        QCOMPARE(s.activeSheet(), std::nullopt);
        f->clock.advance(ModalHandOver::kDelayMs - 1);
        QCOMPARE(s.activeSheet(), std::nullopt);
        f->clock.advance(1);
        QCOMPARE(s.activeSheet(), std::optional(DloActiveSheet::photoEditor(EditorBottomTab::filters)));

        // A newer hand-over replaces a pending one.
        root.handOver(DloActiveSheetKind::settings);
        f->clock.advance(100);
        root.handOver(DloActiveSheetKind::qrScannerShare);
        f->clock.advance(100);
        QCOMPARE(s.activeSheet(), std::nullopt);
        f->clock.advance(80);
        QCOMPARE(s.activeSheet(), std::optional(DloActiveSheet::qrScannerShare()));
        f->clock.advance(1000);
        QCOMPARE(s.activeSheet(), std::optional(DloActiveSheet::qrScannerShare()));
    }

    // The live session stops under a cover and runs again after, whichever side reports first.
    void coverSuspendsCamera()
    {
        ZezidaVoz &app = f->start();
        AppStateStore &s = app.state();
        CameraService &camera = app.camera();
        // Starts the session that the rest of the test stops and resumes; without it there would
        // be no first start to count.
        app.windowContentShown();
        camera.waitForSessionQueue();
        QCoreApplication::processEvents(); // the configured session is announced on the main thread
        RootViewModel root;
        root.setStore(&s);
        root.setCamera(&camera);

        // A sheet leaves part of the camera picture in view, so the session keeps running under
        // it.
        s.setActiveSheet(DloActiveSheet::filtersDeck());
        camera.waitForSessionQueue();
        QVERIFY(!camera.previewSuspended());
        QCOMPARE(f->cameraDevice.record().stops, 0);

        s.setActiveSheet(DloActiveSheet::photoEditor(EditorBottomTab::autoCrisp));
        root.coverContentShown(); // the second request changes nothing more
        camera.waitForSessionQueue();
        QVERIFY(camera.previewSuspended());
        QCOMPARE(f->cameraDevice.record().stops, 1);
        QVERIFY(!f->cameraDevice.record().running);

        // Going from one cover straight to another must not bring the camera up in between, so the
        // count of stops stays at one.
        s.setActiveSheet(DloActiveSheet::photoEditor(EditorBottomTab::logo)); // another cover
        camera.waitForSessionQueue();
        QCOMPARE(f->cameraDevice.record().stops, 1);

        s.setActiveSheet(std::nullopt);
        root.coverContentRemoved();
        camera.waitForSessionQueue();
        QVERIFY(!camera.previewSuspended());
        QVERIFY(f->cameraDevice.record().running);
        // One start came from the window and one from the cover's removal. Both the store and the
        // view reported that removal, yet it counts once.
        QCOMPARE(f->cameraDevice.record().starts, 2);
    }

    void layoutRules()
    {
        // The wide layout begins at exactly 600, that value included.
        QVERIFY(RootViewModel::isWideLayout(600));
        QVERIFY(!RootViewModel::isWideLayout(599.5));
        ZezidaVoz &app = f->start();
        RootViewModel root;
        root.setStore(&app.state());
        QSignalSpy spy(&root, &RootViewModel::rightToLeftChanged);
        app.state().setLanguage(DloLanguage::ar);
        QVERIFY(root.rightToLeft());
        app.state().setLanguage(DloLanguage::fr);
        QVERIFY(!root.rightToLeft());
        // Switching to Arabic and back to French must both be announced; further signals are
        // tolerated.
        QVERIFY(spy.count() >= 2);
    }
};

RUDIRU_TEST(ShellAppTest);

#include "tst_shell_app.moc"
