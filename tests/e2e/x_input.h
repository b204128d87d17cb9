// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Real input through the X server (XTest), on a connection of its own. X11's headers stay in
// x_input.cpp: their macros (None, Bool, KeyPress...) clash with Qt's.

#include <QPoint>
#include <QString>

struct _XDisplay;

class XInput
{
public:
    // Plain keys, then chords named by what the program does with them.
    enum class Key {
        Up,
        Down,
        Right,
        Tab,
        Backtab,
        Return,
        Space,
        Escape,
        Delete,
        BackSpace,
        Menu,
        SelectAll, // Ctrl+A
        Undo,      // Ctrl+Z
        Find,      // Ctrl+F
        New,       // Ctrl+N
        Back,      // Alt+Left
        End,
        Quit, // Ctrl+Q
    };

    XInput() = default;
    ~XInput();
    XInput(const XInput &) = delete;
    XInput &operator=(const XInput &) = delete;

    // Connects to $DISPLAY and checks for XTest; the reason in *error when it cannot.
    bool open(QString *error);

    void move_to(QPoint screen_pos);
    void left_button(bool down);
    // One notch of the wheel: X buttons 4 (up) and 5 (down).
    void wheel(bool up);
    void tap(Key key);
    // Types one character through a spare keycode bound to the character's keysym, so any
    // text can be typed whatever the keyboard layout. The binding stays until the next call:
    // the client translates the keycode when it reads the event, not when it is sent.
    void type_char(char32_t ch);

private:
    void key(unsigned long keysym, bool down);
    void flush();

    _XDisplay *_display = nullptr;
    int _spare_keycode = 0;
};
