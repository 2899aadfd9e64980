#pragma once

namespace corvane {

// Items of a menu that are one of many (checkable actions in an exclusive
// QActionGroup, like the tray's model tiers) are heard by a screen reader as
// radio items with their checked state, not as plain menu items. Installs the
// accessible factory for them once; later calls do nothing.
void installRadioMenuItemAccessible();

}  // namespace corvane
