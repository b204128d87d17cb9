// SPDX-License-Identifier: GPL-3.0-or-later

#include "print/pdf_text_map.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QRegularExpression>

#include <optional>

namespace {

// Code points that stand for a part or a mark of another character, or for no character at all.
bool is_stand_in(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x2E80 && c <= 0x2FDF) // radicals
           || (c >= 0x3190 && c <= 0x319F)                                     // kanbun marks
           || (c >= 0x31C0 && c <= 0x31EF);                                    // strokes
}

class OrdinaryCharacters
{
public:
    explicit OrdinaryCharacters(const QFont &font)
        : _font(QRawFont::fromFont(font))
    {
    }

    bool usable() const { return _font.isValid(); }

    // The character a reader should get for the glyph that `stand_in` draws, if the font has one.
    std::optional<char16_t> instead_of(char16_t stand_in)
    {
        if (!_by_glyph)
            _by_glyph = build();
        const quint32 glyph = glyph_of(stand_in);
        const auto found = _by_glyph->constFind(glyph);
        if (glyph == 0 || found == _by_glyph->cend())
            return std::nullopt;
        return *found;
    }

private:
    quint32 glyph_of(char16_t c) const
    {
        const QChar ch(c);
        quint32 glyph = 0;
        int count = 1;
        _font.glyphIndexesForChars(&ch, 1, &glyph, &count);
        return glyph;
    }

    // Glyph -> the lowest ordinary code point drawn with it, as Qt would pick it without the stand-ins.
    QHash<quint32, char16_t> build() const
    {
        QList<QChar> chars;
        chars.reserve(0x10000);
        for (char32_t c = 0x20; c < 0x10000; ++c)
            if (!QChar::isSurrogate(c) && !is_stand_in(c))
                chars.append(QChar(c));
        QList<quint32> glyphs(chars.size());
        int count = static_cast<int>(chars.size());
        _font.glyphIndexesForChars(chars.constData(), count, glyphs.data(), &count);
        QHash<quint32, char16_t> by_glyph;
        for (int i = 0; i < count; ++i)
            if (glyphs[i] != 0 && !by_glyph.contains(glyphs[i]))
                by_glyph.insert(glyphs[i], chars[i].unicode());
        return by_glyph;
    }

    QRawFont _font;
    std::optional<QHash<quint32, char16_t>> _by_glyph; // built on the first stand-in met
};

// Rewrites one "<hhhh>" target code at `at` (the '<') when it names a stand-in.
void repair_code(QByteArray &pdf, qsizetype at, OrdinaryCharacters &ordinary)
{
    if (at + 5 >= pdf.size() || pdf[at + 5] != '>')
        return; // not a single UTF-16 unit
    bool ok = false;
    const auto code = static_cast<char16_t>(pdf.mid(at + 1, 4).toUShort(&ok, 16));
    if (!ok || !is_stand_in(code))
        return;
    if (const std::optional<char16_t> better = ordinary.instead_of(code))
        pdf.replace(at + 1, 4, QByteArray::number(uint(*better), 16).rightJustified(4, '0').toUpper());
}

// The target codes of a ToUnicode map: those of "<src> <src> [<dst> …]" and "<src> <src> <dst>" with a
// single source in a range block, and "<src> <dst>" in a char block. A range of several sources onto
// consecutive targets is left alone: its first target cannot change without moving the others.
void repair_map(QByteArray &pdf, qsizetype begin, qsizetype end, OrdinaryCharacters &ordinary)
{
    bool in_ranges = false;
    for (qsizetype line = begin; line < end;) {
        qsizetype line_end = pdf.indexOf('\n', line);
        if (line_end < 0 || line_end > end)
            line_end = end;
        const QByteArray text = pdf.mid(line, line_end - line);
        if (text.endsWith("beginbfrange"))
            in_ranges = true;
        else if (text.endsWith("beginbfchar"))
            in_ranges = false;

        QList<qsizetype> codes;
        for (qsizetype at = text.indexOf('<'); at >= 0; at = text.indexOf('<', at + 1))
            codes.append(line + at);
        if (in_ranges && codes.size() >= 3) {
            const bool listed = text.contains('[');
            const bool single = pdf.mid(codes[0], 6) == pdf.mid(codes[1], 6);
            if (listed || (single && codes.size() == 3))
                for (qsizetype i = 2; i < codes.size(); ++i)
                    repair_code(pdf, codes[i], ordinary);
        } else if (!in_ranges && codes.size() == 2) {
            repair_code(pdf, codes[1], ordinary);
        }
        line = line_end + 1;
    }
}

} // namespace

void repair_text_map(QByteArray &pdf, const QFont &font)
{
    OrdinaryCharacters ordinary(font);
    if (!ordinary.usable())
        return;
    // Only the maps of the family measured here: the glyph numbers of another font mean other things.
    const QString family = QRawFont::fromFont(font).familyName().remove(QLatin1Char(' '));
    const QString text = QString::fromLatin1(pdf); // one character per byte: offsets carry over
    static const QRegularExpression type0(
        QStringLiteral(R"(/Subtype /Type0\s*/BaseFont /(\S+)[^>]*?/ToUnicode (\d+) 0 R)"));
    for (const QRegularExpressionMatch &font_entry : type0.globalMatch(text)) {
        if (!font_entry.captured(1).startsWith(family, Qt::CaseInsensitive))
            continue;
        const QString object = QStringLiteral("\n%1 0 obj").arg(font_entry.captured(2));
        const qsizetype header = text.indexOf(object);
        const qsizetype stream = header < 0 ? -1 : text.indexOf(QStringLiteral("stream\n"), header);
        const qsizetype end = stream < 0 ? -1 : text.indexOf(QStringLiteral("endstream"), stream);
        if (end < 0)
            continue;
        repair_map(pdf, stream + 7, end, ordinary);
    }
}
