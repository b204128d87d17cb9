// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QPrintPreviewDialog;

// Gives the toolkit's print preview the program's flat look, once it is built: line icons in the
// text colour for its toolbar (the style sheet draws the bar and its buttons), a zoom field wide
// enough for any zoom it shows, and a size in which the whole toolbar shows.
void give_preview_flat_look(QPrintPreviewDialog *preview);
