// Every text the design system draws in the main window, its layers and the
// first run reads against what is really behind it, light and dark: the
// text's colour laid over the pixels around it as the window draws them,
// measured as a contrast ratio (4.5:1, 3:1 for large text). Texts in a
// colour the app takes as given (the accent, the system red, green and
// orange, the tertiary style) are listed apart rather than checked.
#include <QFontInfo>
#include <QTest>

#include <algorithm>
#include <iostream>
#include <cmath>

#include "MemoriesTestSupport.h"
#include "ShellTestSupport.h"
#include "core/UserDefaults.h"
#include "data/HistoryClient.h"
#include "design/Appearance.h"
#include "design/CVAlert.h"
#include "design/CVModalBackdrop.h"
#include "design/CVText.h"
#include "onboarding/OnboardingView.h"
#include "shell/MainShellView.h"
#include "shell/RootView.h"
#include "shell/ShellPageFactories.h"

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

double channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminance(const QColor& c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor over(const QColor& top, const QColor& below) {
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a), top.greenF() * a + below.greenF() * (1 - a),
                            top.blueF() * a + below.blueF() * (1 - a));
}

// The colour most pixels along the edge of `r` have: what the text sits on.
QColor backgroundAround(const QImage& image, const QRect& r) {
    QHash<QRgb, int> counts;
    const QRect edge = r.intersected(image.rect());
    for (int x = edge.left(); x <= edge.right(); ++x) {
        ++counts[image.pixel(x, edge.top())];
        ++counts[image.pixel(x, edge.bottom())];
    }
    for (int y = edge.top(); y <= edge.bottom(); ++y) {
        ++counts[image.pixel(edge.left(), y)];
        ++counts[image.pixel(edge.right(), y)];
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) best = it.key(), most = it.value();
    return QColor(best);
}

bool sameHue(const QColor& a, const QColor& b) { return a.rgb() == b.rgb(); }

// A colour the app takes as given, with its name, or an empty name.
QString givenColour(const QColor& text, const QColor& behind, ColorScheme scheme) {
    const QColor accent = theme::accent(scheme);
    if (text.rgba() == qRgba(255, 255, 255, 255) && std::abs(behind.red() - accent.red()) < 4 &&
        std::abs(behind.green() - accent.green()) < 4 && std::abs(behind.blue() - accent.blue()) < 4)
        return u"white on accent"_s;
    if (sameHue(text, theme::accent(scheme))) return u"accent"_s;
    if (sameHue(text, theme::systemRed(scheme))) return u"system red"_s;
    if (sameHue(text, theme::systemGreen(scheme))) return u"system green"_s;
    if (sameHue(text, theme::systemOrange())) return u"system orange"_s;
    if (text.rgb() == theme::tertiary(scheme).rgb() && text.alpha() == theme::tertiary(scheme).alpha())
        return u"tertiary"_s;
    return {};
}

struct Reading {
    QString text;
    double ratio;
    bool large;
};

struct Readings {
    QList<Reading> failing;
    QStringList given;
    int checked = 0;
};

void read(QWidget* window, ColorScheme scheme, Readings& out) {
    const QImage image = window->grab().toImage();
    const qreal ratio = window->devicePixelRatioF();
    const QList<CVModalBackdrop*> layers = window->findChildren<CVModalBackdrop*>();
    auto covered = [&](CVText* text) {
        return std::any_of(layers.begin(), layers.end(),
                           [&](CVModalBackdrop* layer) { return layer->isVisible() && !layer->isAncestorOf(text); });
    };
    for (CVText* text : window->findChildren<CVText*>()) {
        if (!text->isVisible() || !text->isEnabled() || text->text().trimmed().isEmpty() || covered(text)) continue;
        if (text->visibleRegion().isEmpty()) continue;
        const QRect r(text->mapTo(window, QPoint()) * ratio, text->size() * ratio);
        if (!image.rect().intersects(r)) continue;
        // A separator dot says nothing a reader needs.
        if (!std::any_of(text->text().cbegin(), text->text().cend(), [](QChar c) { return c.isLetterOrNumber(); }))
            continue;
        const QColor colour = text->color(scheme);
        const QColor behind = backgroundAround(image, r);
        if (const QString name = givenColour(colour, behind, scheme); !name.isEmpty()) {
            out.given << name + u": "_s + text->text().left(40);
            continue;
        }
        const double measured = contrast(over(colour, behind), behind);
        const QFontInfo font(text->font());
        const bool large = font.pixelSize() >= 24 || (font.pixelSize() >= 19 && font.weight() >= QFont::Bold);
        ++out.checked;
        if (measured < (large ? 3.0 : 4.5)) out.failing.append({text->text().left(60), measured, large});
    }
}

class ShellContrastTest : public test::ShellTest {
protected:
    void TearDown() override {
        Appearance::instance().setForcedScheme(std::nullopt);
        ShellTest::TearDown();
    }
};

}  // namespace

TEST_F(ShellContrastTest, EveryTextReadsAgainstWhatIsBehindItInBothSchemes) {
    test::MemoriesEndpoint endpoint{fixture};
    endpoint.set({{u"m-1"_s, u"Spelling"_s, u"Answer in British English."_s, true, u"2026-01-01T12:00:00Z"_s}});
    startWithoutSession();
    const auto item = *HistoryClient::Item::fromJson(test::routes::cannedHistoryItem(u"rewrite-1"_s));
    const QString completeKey = QString::fromLatin1(RootView::onboardingCompleteKey);

    for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == ColorScheme::Dark ? "dark" : "light");
        Appearance::instance().setForcedScheme(scheme);
        Readings readings;

        MainShellView shell(*history, {*auth, *account, *memories, {}}, shellPages());
        shell.resize(1100, 720);
        shell.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
        ASSERT_TRUE(test::waitUntil([&] { return account->modelTier().has_value() && !memories->isLoading(); }, 20000));
        struct Screen {
            const char* name;
            std::function<void()> show;
        };
        const Screen screens[] = {
            {"home", [] {}},
            {"memories", [&] { shell.select(MainSection::memories); }},
            {"prompt", [&] { shell.select(MainSection::promptEngineering); }},
            {"history", [&] { shell.select(MainSection::history); }},
            {"insights", [&] { shell.select(MainSection::insights); }},
            {"settings popup", [&] { shell.openSettingsPopup(); }},
            {"history detail", [&] { shell.dismissSettings(); shell.openHistoryDetail(item); }},
            {"memories sheet", [&] { shell.closeHistoryDetail(); shell.setMemoriesShowAdd(true); }},
        };
        for (const Screen& screen : screens) {
            screen.show();
            test::waitUntil([] { return false; }, 300);
            read(&shell, scheme, readings);
        }
        shell.setMemoriesShowAdd(false);

        UserDefaults::standard().remove(completeKey);
        {
            RootView root;
            root.resize(1100, 720);
            root.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
            auto* firstRun = qobject_cast<OnboardingView*>(root.currentPage());
            ASSERT_NE(firstRun, nullptr);
            for (auto step : {OnboardingViewModel::Step::welcome, OnboardingViewModel::Step::signIn}) {
                firstRun->model().setStep(step);
                test::waitUntil([] { return false; }, 300);
                read(&root, scheme, readings);
            }
        }
        UserDefaults::standard().remove(completeKey);

        CVAlert alert(u"Delete this memory?"_s, u"This instruction will be removed from every rewrite."_s);
        alert.addButton(u"&Cancel"_s, CVAlert::Role::cancel);
        alert.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&alert));
        read(&alert, scheme, readings);
        alert.hide();

        EXPECT_GT(readings.checked, 60);
        for (const Reading& r : readings.failing)
            ADD_FAILURE() << QString::number(r.ratio, 'f', 2).toStdString() << ":1 for \"" << r.text.toStdString()
                          << "\"" << (r.large ? " (large)" : "");
        readings.given.removeDuplicates();
        std::cout << "In given colours:\n  " << readings.given.join(u"\n  "_s).toStdString() << std::endl;
    }
}
