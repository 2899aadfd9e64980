#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace corvane {

// Font weights and designs as screens ask for them.
enum class FontWeight { UltraLight, Thin, Light, Regular, Medium, Semibold, Bold, Heavy, Black };
enum class FontDesign { Default, Rounded, Serif, Monospaced };

// The five faces shipped with the app, in the order they are registered.
QStringList bundledFaceNames();

// The brand face that serves `weight`: "Aeonik-Bold" for bold, heavy and black,
// "Aeonik-Medium" for medium and semibold, "Aeonik-Regular" for every other weight.
QString brandFaceName(FontWeight weight);

// A brand font of `size` (logical pixels). When the brand face is not registered
// the "system font" of that size, weight and design is returned instead, silently.
QFont brandFont(qreal size, FontWeight weight = FontWeight::Regular, FontDesign design = FontDesign::Default);
// brandFont with the size multiplied by 1.12 first.
QFont scaledBrandFont(qreal size, FontWeight weight = FontWeight::Regular,
                      FontDesign design = FontDesign::Default);
inline constexpr qreal brandFontScale = 1.12;

// The fallback face: the bundled open UI face (Inter), so text looks the same on
// every desktop; the serif design uses the bundled serif, monospaced the desktop's.
QFont systemFont(qreal size, FontWeight weight = FontWeight::Regular, FontDesign design = FontDesign::Default);

// A registered face by name ("InstrumentSerif-Regular"), at `size`; the system
// font when it is not registered.
QFont namedFont(const QString& faceName, qreal size);
bool isFaceRegistered(const QString& faceName);

// Registers the bundled faces for this process and logs the outcome:
// "Missing font asset <face>" or "No descriptors for <face>" per failed face and
// "Registered <n>/5 bundled faces".
void registerAppFonts();
// Registers them when the first font is asked for (a window is built), so an
// idle app in the tray holds no font data. Called once at launch.
void registerAppFontsOnFirstUse();
// While they are still waiting for their first use: starts registering them
// now on a worker thread, so that the window about to be built does not wait
// for all of it. The first font asked for waits for the worker to finish.
void registerAppFontsAhead();
// The same from another folder of font files named after the faces (<face>.otf,
// .ttf, .woff or .woff2). Returns the number of faces registered.
int registerAppFonts(const QString& assetDirectory);
// Forgets the registered brand faces (tests).
void unregisterAppFonts();

// Sizes in logical pixels, fractional sizes kept.
void setFontPixelSize(QFont& font, qreal pixels);
qreal fontPixelSize(const QFont& font);
QFont::Weight qtWeight(FontWeight weight);

}  // namespace corvane
