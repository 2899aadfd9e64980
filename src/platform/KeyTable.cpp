#include "platform/KeyTable.h"

#include <X11/keysym.h>


namespace corvane::platform {
namespace {

struct Row {
    quint32 keyCode;
    quint32 keysym;
    int qtKey;
};

// Virtual key codes of the ANSI layout, their X keysyms and Qt keys.
constexpr Row rows[] = {
    {0, XK_a, Qt::Key_A},          {1, XK_s, Qt::Key_S},          {2, XK_d, Qt::Key_D},
    {3, XK_f, Qt::Key_F},          {4, XK_h, Qt::Key_H},          {5, XK_g, Qt::Key_G},
    {6, XK_z, Qt::Key_Z},          {7, XK_x, Qt::Key_X},          {8, XK_c, Qt::Key_C},
    {9, XK_v, Qt::Key_V},          {11, XK_b, Qt::Key_B},         {12, XK_q, Qt::Key_Q},
    {13, XK_w, Qt::Key_W},         {14, XK_e, Qt::Key_E},         {15, XK_r, Qt::Key_R},
    {16, XK_y, Qt::Key_Y},         {17, XK_t, Qt::Key_T},         {18, XK_1, Qt::Key_1},
    {19, XK_2, Qt::Key_2},         {20, XK_3, Qt::Key_3},         {21, XK_4, Qt::Key_4},
    {22, XK_6, Qt::Key_6},         {23, XK_5, Qt::Key_5},         {24, XK_equal, Qt::Key_Equal},
    {25, XK_9, Qt::Key_9},         {26, XK_7, Qt::Key_7},         {27, XK_minus, Qt::Key_Minus},
    {28, XK_8, Qt::Key_8},         {29, XK_0, Qt::Key_0},         {30, XK_bracketright, Qt::Key_BracketRight},
    {31, XK_o, Qt::Key_O},         {32, XK_u, Qt::Key_U},         {33, XK_bracketleft, Qt::Key_BracketLeft},
    {34, XK_i, Qt::Key_I},         {35, XK_p, Qt::Key_P},         {36, XK_Return, Qt::Key_Return},
    {37, XK_l, Qt::Key_L},         {38, XK_j, Qt::Key_J},         {39, XK_apostrophe, Qt::Key_Apostrophe},
    {40, XK_k, Qt::Key_K},         {41, XK_semicolon, Qt::Key_Semicolon}, {42, XK_backslash, Qt::Key_Backslash},
    {43, XK_comma, Qt::Key_Comma}, {44, XK_slash, Qt::Key_Slash}, {45, XK_n, Qt::Key_N},
    {46, XK_m, Qt::Key_M},         {47, XK_period, Qt::Key_Period}, {48, XK_Tab, Qt::Key_Tab},
    {49, XK_space, Qt::Key_Space}, {50, XK_grave, Qt::Key_QuoteLeft}, {51, XK_BackSpace, Qt::Key_Backspace},
    {53, XK_Escape, Qt::Key_Escape}, {65, XK_KP_Decimal, -1},     {67, XK_KP_Multiply, -1},
    {69, XK_KP_Add, -1},           {71, XK_Clear, Qt::Key_Clear}, {75, XK_KP_Divide, -1},
    {76, XK_KP_Enter, Qt::Key_Enter}, {78, XK_KP_Subtract, -1},   {81, XK_KP_Equal, -1},
    {82, XK_KP_0, -1},             {83, XK_KP_1, -1},             {84, XK_KP_2, -1},
    {85, XK_KP_3, -1},             {86, XK_KP_4, -1},             {87, XK_KP_5, -1},
    {88, XK_KP_6, -1},             {89, XK_KP_7, -1},             {91, XK_KP_8, -1},
    {92, XK_KP_9, -1},             {96, XK_F5, Qt::Key_F5},       {97, XK_F6, Qt::Key_F6},
    {98, XK_F7, Qt::Key_F7},       {99, XK_F3, Qt::Key_F3},       {100, XK_F8, Qt::Key_F8},
    {101, XK_F9, Qt::Key_F9},      {103, XK_F11, Qt::Key_F11},    {105, XK_F13, Qt::Key_F13},
    {107, XK_F14, Qt::Key_F14},    {109, XK_F10, Qt::Key_F10},    {111, XK_F12, Qt::Key_F12},
    {113, XK_F15, Qt::Key_F15},    {114, XK_Insert, Qt::Key_Insert}, {115, XK_Home, Qt::Key_Home},
    {116, XK_Page_Up, Qt::Key_PageUp}, {117, XK_Delete, Qt::Key_Delete}, {118, XK_F4, Qt::Key_F4},
    {119, XK_End, Qt::Key_End},    {120, XK_F2, Qt::Key_F2},      {121, XK_Page_Down, Qt::Key_PageDown},
    {122, XK_F1, Qt::Key_F1},      {123, XK_Left, Qt::Key_Left},  {124, XK_Right, Qt::Key_Right},
    {125, XK_Down, Qt::Key_Down},  {126, XK_Up, Qt::Key_Up},      {106, XK_F16, Qt::Key_F16},
    {64, XK_F17, Qt::Key_F17},     {79, XK_F18, Qt::Key_F18},     {80, XK_F19, Qt::Key_F19},
};

}  // namespace

std::optional<quint32> KeyTable::keysymForKeyCode(quint32 keyCode) {
    for (const auto& row : rows)
        if (row.keyCode == keyCode) return row.keysym;
    return std::nullopt;
}

std::optional<quint32> KeyTable::keyCodeForKeysym(quint32 keysym) {
    // Upper-case letters map to the same keys as lower-case ones.
    if (keysym >= XK_A && keysym <= XK_Z) keysym += XK_a - XK_A;
    for (const auto& row : rows)
        if (row.keysym == keysym) return row.keyCode;
    return std::nullopt;
}

std::optional<quint32> KeyTable::keyCodeForQtKey(int qtKey) {
    if (qtKey == Qt::Key_Backtab) qtKey = Qt::Key_Tab;  // Shift+Tab arrives as Backtab
    for (const auto& row : rows)
        if (row.qtKey == qtKey) return row.keyCode;
    return std::nullopt;
}

quint16 KeyTable::xModifiers(quint32 mask) {
    quint16 x = 0;
    if (mask & controlMask) x |= xControl;
    if (mask & optionMask) x |= xMod1;
    if (mask & shiftMask) x |= xShift;
    if (mask & commandMask) x |= xMod4;
    return x;
}

quint32 KeyTable::modifierMask(quint16 x) {
    quint32 mask = 0;
    if (x & xControl) mask |= controlMask;
    if (x & xMod1) mask |= optionMask;
    if (x & xShift) mask |= shiftMask;
    if (x & xMod4) mask |= commandMask;
    return mask;
}

quint32 KeyTable::modifierMask(Qt::KeyboardModifiers modifiers) {
    quint32 mask = 0;
    if (modifiers & Qt::ControlModifier) mask |= controlMask;
    if (modifiers & Qt::AltModifier) mask |= optionMask;
    if (modifiers & Qt::ShiftModifier) mask |= shiftMask;
    if (modifiers & Qt::MetaModifier) mask |= commandMask;
    return mask;
}

}  // namespace corvane::platform
