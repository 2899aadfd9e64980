/*
 * Checks how a stored appearance choice becomes a colour scheme and how that scheme reaches open
 * widgets. A choice is applied through AppearancePreference, the shared Appearance instance
 * settles it against the desktop's scheme, and then the application palette and the followers
 * change. The instance and the stored defaults outlive a single test, so the tests that change
 * them finish by removing the key or by going back to a light System.
 */
#include <QSignalSpy>
#include <QStyle>

#include "DesignTestSupport.h"
#include "core/UserDefaults.h"
#include "design/AppearancePreference.h"
#include "design/CVCardStyle.h"

using namespace corvane;
using namespace corvane::test;

TEST(Appearance, LoadReadsTheStoredChoice) {
    auto& defaults = UserDefaults::standard();
    // The stored text must match exactly: "Dark" with a capital is as unknown as "purple", and
    // both load as System. nullopt stands for a key that is not there at all.
    const std::pair<std::optional<const char*>, AppearancePreference::Value> cases[] = {
        {std::nullopt, AppearancePreference::System}, {"dark", AppearancePreference::Dark},
        {"light", AppearancePreference::Light},      {"system", AppearancePreference::System},
        {"Dark", AppearancePreference::System},       {"purple", AppearancePreference::System},
        {"", AppearancePreference::System},
    };
    for (const auto& [stored, expected] : cases) {
        if (stored)
            defaults.setString(AppearancePreference::defaultsKey, QString::fromUtf8(*stored));
        else
            defaults.remove(AppearancePreference::defaultsKey);
        EXPECT_EQ(AppearancePreference::load().value(), expected) << stored.value_or("<missing>");
    }
    // A damaged value is not rewritten.
    EXPECT_EQ(defaults.string(AppearancePreference::defaultsKey), QString());
    // A value of the wrong type also loads as System, and the 3 is still stored afterwards: load
    // reads and does not repair.
    defaults.setInteger(AppearancePreference::defaultsKey, 3);
    EXPECT_EQ(AppearancePreference::load().value(), AppearancePreference::System);
    EXPECT_EQ(defaults.integer(AppearancePreference::defaultsKey), 3);
    defaults.remove(AppearancePreference::defaultsKey);
}

TEST(Appearance, RawValuesRoundTripExactly) {
    for (const auto& c : AppearancePreference::allCases())
        EXPECT_EQ(AppearancePreference::fromRawValue(c.rawValue())->value(), c.value());
    // An unknown raw value gives no case here, where load would give System. The fallback belongs
    // to loading, not to the conversion.
    EXPECT_FALSE(AppearancePreference::fromRawValue(QStringLiteral("Dark")));
    EXPECT_FALSE(AppearancePreference::fromRawValue(QString()));
    EXPECT_EQ(AppearancePreference::allCases().size(), 3);
}

TEST(Appearance, ApplyingDarkThenSystemRecoloursAnOpenWindow) {
    theme::setAnimationsEnabled(false);
    auto& appearance = Appearance::instance();
    // With the desktop light, applying Dark and then System gives two real changes, Light to Dark
    // and back, which is the count of 2 expected from the spy below.
    appearance.setSystemScheme(ColorScheme::Light);
    CVCardStyle card(8, 8);
    card.resize(80, 60);
    card.show();
    QSignalSpy changed(&appearance, &Appearance::schemeChanged);

    AppearancePreference::apply(AppearancePreference::Dark);
    EXPECT_EQ(appearance.scheme(), ColorScheme::Dark);
    QCoreApplication::processEvents();  // palette changes reach widgets through the event loop
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Appearance::palette(ColorScheme::Dark).color(QPalette::Window));
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    // Pixel (40, 30) is the middle of the 80 by 60 card. The card's fill is translucent, so the
    // expected colour is white at 0.045 laid over the dark window colour; in the light scheme it
    // is 0.74 over the light one.
    EXPECT_TRUE(near(card.grab().toImage().pixelColor(40, 30), over(theme::white(0.045), Appearance::palette(ColorScheme::Dark).color(QPalette::Window))));

    AppearancePreference::apply(AppearancePreference::System);
    QCoreApplication::processEvents();
    EXPECT_EQ(appearance.scheme(), ColorScheme::Light);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Appearance::palette(ColorScheme::Light).color(QPalette::Window));
    EXPECT_TRUE(near(card.grab().toImage().pixelColor(40, 30), over(theme::white(0.74), Appearance::palette(ColorScheme::Light).color(QPalette::Window))));
    EXPECT_EQ(changed.count(), 2);

    // While following the desktop, its change recolours at once; a forced choice ignores it.
    appearance.setSystemScheme(ColorScheme::Dark);
    EXPECT_EQ(appearance.scheme(), ColorScheme::Dark);
    AppearancePreference::apply(AppearancePreference::Light);
    // The desktop goes to Light and then to Dark while Light is forced. The second step is the one
    // that differs from the choice, so a scheme that is still Light shows the desktop was ignored.
    appearance.setSystemScheme(ColorScheme::Light);
    appearance.setSystemScheme(ColorScheme::Dark);
    EXPECT_EQ(appearance.scheme(), ColorScheme::Light);
    AppearancePreference::apply(AppearancePreference::System);
    appearance.setSystemScheme(ColorScheme::Light);
    theme::setAnimationsEnabled(true);
}

// Of the values tried, 1 alone means dark. 0, 2 and the unknown 7 all fall to light.
TEST(Appearance, PortalValuesMapToSchemes) {
    EXPECT_EQ(Appearance::schemeFromPortalValue(1), ColorScheme::Dark);
    EXPECT_EQ(Appearance::schemeFromPortalValue(2), ColorScheme::Light);
    EXPECT_EQ(Appearance::schemeFromPortalValue(0), ColorScheme::Light);
    EXPECT_EQ(Appearance::schemeFromPortalValue(7), ColorScheme::Light);
}

TEST(Appearance, FollowAppliesNowAndAfterEveryChangeWhileItsContextLives) {
    auto& appearance = Appearance::instance();
    AppearancePreference::apply(AppearancePreference::Light);
    // Declared before the context, so it is destroyed after it and the callback's reference stays
    // valid as long as the callback can run.
    std::vector<ColorScheme> seen;
    auto context = std::make_unique<QObject>();
    Appearance::follow(context.get(), [&](ColorScheme scheme) { seen.push_back(scheme); });
    AppearancePreference::apply(AppearancePreference::Dark);
    AppearancePreference::apply(AppearancePreference::Light);
    // Destroying the context ends the following. The Dark applied next must leave no entry, so
    // seen holds three: Light from the call to follow itself, then Dark and Light from the two
    // changes.
    context.reset();
    AppearancePreference::apply(AppearancePreference::Dark);
    EXPECT_EQ(seen, (std::vector{ColorScheme::Light, ColorScheme::Dark, ColorScheme::Light}));
    AppearancePreference::apply(AppearancePreference::System);
    appearance.setSystemScheme(ColorScheme::Light);
}
