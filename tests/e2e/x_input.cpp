// SPDX-License-Identifier: GPL-3.0-or-later

#include "x_input.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <iterator>

namespace {

// One row of the table that tap looks up: the key the program asks for, a modifier held around it
// (or none), and the keysym pressed.
struct Chord {
    XInput::Key key;
    KeySym modifier; // NoSymbol for a plain key
    KeySym keysym;
};

// Every Key value has exactly one row here. tap searches this table in order, so a Key without a
// row would make tap send nothing.
constexpr Chord CHORDS[]{
    {XInput::Key::Up, NoSymbol, XK_Up},         {XInput::Key::Down, NoSymbol, XK_Down},
    {XInput::Key::Right, NoSymbol, XK_Right},   {XInput::Key::Tab, NoSymbol, XK_Tab},
    {XInput::Key::Backtab, XK_Shift_L, XK_Tab}, {XInput::Key::Return, NoSymbol, XK_Return},
    {XInput::Key::Space, NoSymbol, XK_space},   {XInput::Key::Escape, NoSymbol, XK_Escape},
    {XInput::Key::Delete, NoSymbol, XK_Delete}, {XInput::Key::BackSpace, NoSymbol, XK_BackSpace},
    {XInput::Key::Menu, NoSymbol, XK_Menu},     {XInput::Key::SelectAll, XK_Control_L, XK_a},
    {XInput::Key::Undo, XK_Control_L, XK_z},    {XInput::Key::Find, XK_Control_L, XK_f},
    {XInput::Key::New, XK_Control_L, XK_n},     {XInput::Key::Back, XK_Alt_L, XK_Left},
    {XInput::Key::End, NoSymbol, XK_End},       {XInput::Key::Quit, XK_Control_L, XK_q},
};

} // namespace

// Binds the spare keycode back to NoSymbol before closing, so the last character typed does not
// stay on the server's keyboard. If open found no spare keycode, the mapping is left untouched.
XInput::~XInput()
{
    if (!_display)
        return;
    if (_spare_keycode) {
        KeySym none = NoSymbol;
        XChangeKeyboardMapping(_display, _spare_keycode, 1, &none, 1);
    }
    XCloseDisplay(_display);
}

bool XInput::open(QString *error)
{
    _display = XOpenDisplay(nullptr);
    if (!_display) {
        *error = QStringLiteral("cannot open the X display %1").arg(QString::fromLocal8Bit(qgetenv("DISPLAY")));
        return false;
    }
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(_display, &event_base, &error_base, &major, &minor)) {
        *error = QStringLiteral("the X server lacks the XTEST extension");
        return false;
    }

    // A keycode that the layout leaves empty, for typing characters it does not have.
    int min_code = 0, max_code = 0, per_code = 0;
    XDisplayKeycodes(_display, &min_code, &max_code);
    // The result holds per_code keysyms for each keycode, one row after another. For example, with
    // min_code 8 and per_code 4, keycode 10's row starts at offset 8.
    KeySym *map = XGetKeyboardMapping(_display, min_code, max_code - min_code + 1, &per_code);
    // Scans from the highest keycode down and stops at the first keycode whose keysyms are all
    // NoSymbol, so the highest empty keycode is the one chosen.
    for (int code = max_code; code >= min_code && !_spare_keycode; --code) {
        const KeySym *syms = map + (code - min_code) * per_code;
        bool empty = true;
        for (int i = 0; i < per_code; ++i)
            empty = empty && syms[i] == NoSymbol;
        if (empty)
            _spare_keycode = code;
    }
    XFree(map);
    if (!_spare_keycode) {
        *error = QStringLiteral("the keyboard mapping has no free keycode");
        return false;
    }
    return true;
}

void XInput::move_to(QPoint screen_pos)
{
    // Screen -1 makes XTest move the pointer on the current screen.
    XTestFakeMotionEvent(_display, -1, screen_pos.x(), screen_pos.y(), CurrentTime);
    flush();
}

void XInput::left_button(bool down)
{
    XTestFakeButtonEvent(_display, 1, down ? True : False, CurrentTime);
    flush();
}

void XInput::wheel(bool up)
{
    const unsigned int button = up ? 4 : 5;
    // X reports each wheel notch as a button press and release, so both are sent together.
    XTestFakeButtonEvent(_display, button, True, CurrentTime);
    XTestFakeButtonEvent(_display, button, False, CurrentTime);
    flush();
}

void XInput::key(unsigned long keysym, bool down)
{
    // Sends nothing to the server by itself: the caller flushes once after the whole sequence of
    // events.
    XTestFakeKeyEvent(_display, XKeysymToKeycode(_display, keysym), down ? True : False, CurrentTime);
}

void XInput::tap(Key which)
{
    const auto chord
        = std::find_if(std::begin(CHORDS), std::end(CHORDS), [which](const Chord &c) { return c.key == which; });
    if (chord == std::end(CHORDS))
        return;
    // The modifier goes down before the key and comes up after it, so the program sees, say, Ctrl
    // held when the 'z' arrives.
    if (chord->modifier != NoSymbol)
        key(chord->modifier, true);
    key(chord->keysym, true);
    key(chord->keysym, false);
    if (chord->modifier != NoSymbol)
        key(chord->modifier, false);
    flush();
}

void XInput::type_char(char32_t ch)
{
    // Latin-1 keysyms equal their code points; everything else has the Unicode keysym form.
    KeySym keysym = (ch >= 0x20 && ch <= 0x7e) || (ch >= 0xa0 && ch <= 0xff) ? KeySym(ch) : KeySym(0x01000000 | ch);
    XChangeKeyboardMapping(_display, _spare_keycode, 1, &keysym, 1);
    // The mapping change reaches the client before the key events sent after it on this connection.
    XSync(_display, False);
    XTestFakeKeyEvent(_display, _spare_keycode, True, CurrentTime);
    XTestFakeKeyEvent(_display, _spare_keycode, False, CurrentTime);
    flush();
}

void XInput::flush()
{
    // XSync waits until the server has handled every request, so the events have reached it by the
    // time this returns.
    XSync(_display, False);
}
