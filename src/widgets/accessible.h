// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QObject;
class QWidget;

// What assistive technology (a screen reader, through AT-SPI) is told about the window's own
// widgets: the interfaces that give cards, pills, ties, sections and notices their roles, names and
// states are installed with the application object. These calls tell it of changes, as Qt's own
// widgets do theirs: an event on the stack, handed to Qt, which drops it when nothing listens. The
// texts themselves are made only when asked for.

// The entry's name (what it is read as) changed: its text, its deadline, its ties, its count.
void tell_name_changed(QObject *object);
// The entry's description (what is read after the name) changed.
void tell_description_changed(QObject *object);
// The entry was ticked or unticked.
void tell_checked_changed(QObject *object);
// A notice appeared, or says something else now: read out at once, whatever has the focus.
void tell_alert(QWidget *widget);
