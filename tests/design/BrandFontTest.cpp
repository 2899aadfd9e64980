/*
 * Checks which face serves each weight, how the faces get registered and what a font request
 * returns when one is absent. Registration reads the bundled resources or a given folder, logs an
 * error for each face it can't use and then a summary, and brandFont and namedFont choose from
 * what came in. Registered faces are state of the whole process, so the tests that register create
 * a Cleanup first and read the messages through a LogCapture. The last test measures digit widths,
 * with no registration of its own.
 */
#include <QFile>
#include <QFontMetricsF>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

#include "core/Log.h"
#include "design/BrandFont.h"
#include "design/DesignResources.h"
#include "design/MonospacedDigitLabel.h"

using namespace corvane;

namespace {

// Puts the bundled UI face into `dir` under a brand face's name.
void copyFace(const QTemporaryDir& dir, const char* source, const QString& face) {
    // The resources have to be initialised before a path under :/fonts can be opened.
    initDesignResources();
    QFile in(QStringLiteral(":/fonts/%1.otf").arg(QLatin1String(source)));
    // ASSERT_TRUE returns from the function it stands in, so this helper must stay void, and a
    // failure here ends the copy but not the calling test.
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The file name alone makes this a brand face; the content is still Inter. The file is closed
    // when the function returns, so registration afterwards finds it written in full.
    QFile out(dir.filePath(face + QStringLiteral(".otf")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(in.readAll());
}

// A destructor does the unregistering so that it also runs when an assertion leaves the test
// early. Declared first in each test, it runs last.
struct Cleanup {
    ~Cleanup() { unregisterAppFonts(); }
};

}  // namespace

TEST(BrandFont, FaceChoiceByWeight) {
    // Nine weights share three faces: Bold and heavier take Bold, Semibold and Medium take Medium,
    // Regular and lighter take Regular. This is the choice by name, before asking whether the face
    // is registered.
    const std::pair<FontWeight, const char*> cases[] = {
        {FontWeight::Black, "Aeonik-Bold"},      {FontWeight::Heavy, "Aeonik-Bold"},
        {FontWeight::Bold, "Aeonik-Bold"},       {FontWeight::Semibold, "Aeonik-Medium"},
        {FontWeight::Medium, "Aeonik-Medium"},   {FontWeight::Regular, "Aeonik-Regular"},
        {FontWeight::Light, "Aeonik-Regular"},   {FontWeight::Thin, "Aeonik-Regular"},
        {FontWeight::UltraLight, "Aeonik-Regular"},
    };
    for (const auto& [weight, face] : cases) EXPECT_EQ(brandFaceName(weight), QLatin1String(face));
}

TEST(BrandFont, BundledRegistrationLogsTheMissingBrandFaces) {
    Cleanup cleanup;
    LogCapture log;
    registerAppFonts();
    EXPECT_EQ(log.count(Log::Level::Error, QStringLiteral("Missing font asset Aeonik-Regular"), QStringLiteral("fonts")), 1);
    EXPECT_EQ(log.count(Log::Level::Error, QStringLiteral("Missing font asset Aeonik-Medium"), QStringLiteral("fonts")), 1);
    EXPECT_EQ(log.count(Log::Level::Error, QStringLiteral("Missing font asset Aeonik-Bold"), QStringLiteral("fonts")), 1);
    // Five faces are looked for. The three Aeonik ones are not bundled and the two Instrument
    // Serif ones are, hence 2/5 and three errors.
    EXPECT_EQ(log.count(Log::Level::Info, QStringLiteral("Registered 2/5 bundled faces"), QStringLiteral("fonts")), 1);
    EXPECT_TRUE(isFaceRegistered(QStringLiteral("InstrumentSerif-Regular")));
    EXPECT_TRUE(isFaceRegistered(QStringLiteral("InstrumentSerif-Italic")));
    // A face is asked for by its file name, but the font that comes back carries the family name
    // stored in the face, with a space and no style.
    EXPECT_EQ(namedFont(QStringLiteral("InstrumentSerif-Regular"), 30).family(), QStringLiteral("Instrument Serif"));

    // Without the brand faces every weight falls back to the bundled UI face,
    // at the caller's size and weight.
    const QFont bold = brandFont(14, FontWeight::Bold);
    // Compared with what systemFont returns instead of a fixed name, so the check holds whichever
    // family serves as the fallback.
    EXPECT_EQ(bold.family(), systemFont(14).family());
    EXPECT_EQ(bold.weight(), QFont::Bold);
    EXPECT_NEAR(fontPixelSize(bold), 14, 0.01);
}

TEST(BrandFont, RegistrationOnFirstUseWaitsForTheFirstFontAskedFor) {
    Cleanup cleanup;
    LogCapture log;
    // This only arms the registration: the summary line is still absent until a font is asked for.
    registerAppFontsOnFirstUse();
    EXPECT_EQ(log.count(Log::Level::Info, QStringLiteral("Registered 2/5 bundled faces"), QStringLiteral("fonts")), 0);
    // The first font a window asks for brings the bundled faces in, once.
    EXPECT_EQ(namedFont(QStringLiteral("InstrumentSerif-Regular"), 30).family(), QStringLiteral("Instrument Serif"));
    // A second request finds the faces in place; registering again would log a second summary and
    // make the count 2.
    brandFont(14);
    EXPECT_EQ(log.count(Log::Level::Info, QStringLiteral("Registered 2/5 bundled faces"), QStringLiteral("fonts")), 1);
}

// Started ahead, the registration runs on a worker; the first font asked for
// waits for it and sees every face, and nothing is registered twice.
TEST(BrandFont, RegistrationStartedAheadIsWhatTheFirstFontGets) {
    Cleanup cleanup;
    LogCapture log;
    registerAppFontsOnFirstUse();
    registerAppFontsAhead();
    // The second call comes while the first may still be running and must not start another
    // registration.
    registerAppFontsAhead();
    EXPECT_EQ(namedFont(QStringLiteral("InstrumentSerif-Regular"), 30).family(), QStringLiteral("Instrument Serif"));
    // Asked after namedFont, which has waited for the worker, so the answer does not depend on
    // timing.
    EXPECT_TRUE(isFaceRegistered(QStringLiteral("InstrumentSerif-Italic")));
    brandFont(14);
    EXPECT_EQ(log.count(Log::Level::Info, QStringLiteral("Registered 2/5 bundled faces"), QStringLiteral("fonts")), 1);

    // Once they are in, asking ahead again does nothing.
    registerAppFontsAhead();
    // A font request waits for a registration under way, so if the call above had started one, its
    // summary would be in the log before the count is taken.
    brandFont(14);
    EXPECT_EQ(log.count(Log::Level::Info, QStringLiteral("Registered 2/5 bundled faces"), QStringLiteral("fonts")), 1);
}

TEST(BrandFont, SummaryCountsRegisteredFacesAndNamesEachFailure) {
    Cleanup cleanup;
    QTemporaryDir dir;
    copyFace(dir, "Inter-Regular", QStringLiteral("Aeonik-Regular"));
    copyFace(dir, "Inter-Medium", QStringLiteral("Aeonik-Medium"));
    copyFace(dir, "Inter-Regular", QStringLiteral("InstrumentSerif-Regular"));
    copyFace(dir, "Inter-Italic", QStringLiteral("InstrumentSerif-Italic"));
    {
        // The inner scope closes the file, so its bytes are on disk before registration reads
        // them. The .ttf ending matters too: the face is found under it, as the count of zero
        // missing assets below shows.
        QFile broken(dir.filePath(QStringLiteral("Aeonik-Bold.ttf")));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a font at all");
    }
    LogCapture log;
    EXPECT_EQ(registerAppFonts(dir.path()), 4);
    // A file that is there but can't be read as a font has its own message, apart from "Missing
    // font asset", which is for a face with no file.
    EXPECT_EQ(log.count(Log::Level::Error, QStringLiteral("No descriptors for Aeonik-Bold")), 1);
    EXPECT_EQ(log.count(Log::Level::Error, QStringLiteral("Missing font asset")), 0);
    EXPECT_EQ(log.count(Log::Level::Info, QStringLiteral("Registered 4/5 bundled faces")), 1);

    // Bold failed: a bold request gets the system bold; medium and regular keep the brand faces.
    EXPECT_FALSE(isFaceRegistered(QStringLiteral("Aeonik-Bold")));
    // The fallback must keep the monospaced design as well as the size and weight, so it is
    // compared with a system font asked for in the same way.
    const QFont bold = brandFont(12, FontWeight::Bold, FontDesign::Monospaced);
    EXPECT_EQ(bold.family(), systemFont(12, FontWeight::Bold, FontDesign::Monospaced).family());
    EXPECT_EQ(bold.weight(), QFont::Bold);
    // A brand font reports the weight of the face that serves it, not the weight asked for:
    // Semibold comes back as Medium and Light as Normal.
    EXPECT_EQ(brandFont(12, FontWeight::Semibold).weight(), QFont::Medium);  // the medium face serves semibold
    EXPECT_EQ(brandFont(12, FontWeight::Light).weight(), QFont::Normal);

    // scaledBrandFont asks for the same face at 1.12 times the size.
    EXPECT_NEAR(fontPixelSize(scaledBrandFont(12, FontWeight::Medium)), 13.44, 0.01);
    EXPECT_NEAR(fontPixelSize(scaledBrandFont(11, FontWeight::Bold)), 12.32, 0.01);
}

TEST(BrandFont, OneMissingAssetReportsFourOfFive) {
    Cleanup cleanup;
    QTemporaryDir dir;
    copyFace(dir, "Inter-Regular", QStringLiteral("Aeonik-Regular"));
    copyFace(dir, "Inter-Medium", QStringLiteral("Aeonik-Medium"));
    copyFace(dir, "Inter-Bold", QStringLiteral("Aeonik-Bold"));
    copyFace(dir, "Inter-Regular", QStringLiteral("InstrumentSerif-Regular"));
    // InstrumentSerif-Italic is the one face not copied, so four of the five can be registered.
    LogCapture log;
    EXPECT_EQ(registerAppFonts(dir.path()), 4);
    const auto lines = log.entries(QStringLiteral("fonts"));
    // Exactly two lines, the error first and the summary after it. The assertion also guards the
    // two indexed reads below.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, QStringLiteral("Missing font asset InstrumentSerif-Italic"));
    EXPECT_EQ(lines[1].message, QStringLiteral("Registered 4/5 bundled faces"));
    EXPECT_EQ(brandFont(12, FontWeight::Heavy).weight(), QFont::Bold);
}

TEST(MonospacedDigits, EveryNumberOfTheSameLengthTakesTheSameWidth) {
    const QFont font = brandFont(12);
    const QFontMetricsF metrics(font);
    // The face's own digits differ in width, so the label has work to do.
    ASSERT_NE(metrics.horizontalAdvance(QStringLiteral("11")), metrics.horizontalAdvance(QStringLiteral("88")));
    // The narrow "11" sets the reference. The other texts differ from it in their two digits
    // alone, so equal widths mean each digit takes the same room, and a countdown does not shift
    // the text around it.
    const qreal width = MonospacedDigitLabel::textWidth(QStringLiteral("Try again in 11s."), font);
    for (const char* text : {"Try again in 88s.", "Try again in 40s.", "Try again in 17s."})
        EXPECT_DOUBLE_EQ(MonospacedDigitLabel::textWidth(QString::fromLatin1(text), font), width) << text;
    // Letters keep their own widths.
    EXPECT_DOUBLE_EQ(MonospacedDigitLabel::textWidth(QStringLiteral("Try again in "), font),
                     metrics.horizontalAdvance(QStringLiteral("Try again in ")));
    MonospacedDigitLabel label(QStringLiteral("Try again in 1m 1s."));
    label.setFont(font);
    // The size hint must leave room for the evened digits, which can be wider than the plain text.
    // It is a whole number of pixels, so the measured width is rounded up first.
    EXPECT_GE(label.sizeHint().width(), std::ceil(MonospacedDigitLabel::textWidth(label.text(), font)));
    EXPECT_GE(label.sizeHint().height(), std::ceil(metrics.height()));
}
