// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>

class QFont;

// Qt 6.4 tells a PDF reader, for each glyph of an embedded font, the lowest code point that the font
// draws with it. For Noto Sans CJK that is often a radical (⼈ for 人, ⽇ for 日, ⻚ for 页) or the tab
// for the space, so that text copied or searched in the file differs from what was printed. This
// rewrites those entries of the font's character maps to the ordinary character of the same glyph,
// in place and at the same length, so that the file's table of offsets stays valid.
void repair_text_map(QByteArray &pdf, const QFont &font);
