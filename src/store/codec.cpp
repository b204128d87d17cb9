// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/codec.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <streambuf>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using nlohmann::json;

namespace {

// ---- reading -------------------------------------------------------------

// The records are built from the parser's events as they come, with no document tree in between.
// What is accepted stays the library's rule: its parser checks syntax, UTF-8 and numbers, and a
// member given twice counts with its last value, as it does in the library's own document. A member
// that a record does not have is kept with the record, every time it is given, as its written form.

enum class Field : std::uint8_t {
    unknown,
    name,
    id,
    created_at,
    deadline,
    completed_at,
    completed,
    quantity,
    unit,
    personnel_ids,
    material_ids,
    tool_ids,
    other_ids,
    tasks,
    personnel,
    materials,
    tools,
    others,
};

constexpr std::uint32_t bit(Field field)
{
    return std::uint32_t(1) << unsigned(field);
}

enum class RecordKind : std::uint8_t { project, task, personnel, material, tool, other };

constexpr std::uint32_t PLAIN_ITEM_FIELDS = bit(Field::name) | bit(Field::id) | bit(Field::completed);
constexpr std::uint32_t MEASURED_ITEM_FIELDS = PLAIN_ITEM_FIELDS | bit(Field::quantity) | bit(Field::unit);
constexpr std::uint32_t ID_LIST_FIELDS
    = bit(Field::personnel_ids) | bit(Field::material_ids) | bit(Field::tool_ids) | bit(Field::other_ids);
constexpr std::uint32_t RECORD_LIST_FIELDS
    = bit(Field::tasks) | bit(Field::personnel) | bit(Field::materials) | bit(Field::tools) | bit(Field::others);
constexpr std::uint32_t TEXT_FIELDS
    = bit(Field::name) | bit(Field::id) | bit(Field::created_at) | bit(Field::deadline) | bit(Field::unit);
constexpr std::uint32_t REQUIRED_FIELDS = bit(Field::name) | bit(Field::id);

constexpr std::uint32_t fields_of(RecordKind kind)
{
    switch (kind) {
    case RecordKind::project: return bit(Field::name) | bit(Field::id) | bit(Field::created_at) | RECORD_LIST_FIELDS;
    case RecordKind::task:
        return bit(Field::name) | bit(Field::deadline) | bit(Field::id) | bit(Field::completed_at)
               | bit(Field::completed) | ID_LIST_FIELDS;
    case RecordKind::material:
    case RecordKind::tool: return MEASURED_ITEM_FIELDS;
    case RecordKind::personnel:
    case RecordKind::other: return PLAIN_ITEM_FIELDS;
    }
    return 0;
}

Field field_named(RecordKind kind, const std::string &key)
{
    struct Name {
        std::string_view text;
        Field field;
    };
    static constexpr Name NAMES[] = {
        {"name", Field::name},
        {"id", Field::id},
        {"created_at", Field::created_at},
        {"deadline", Field::deadline},
        {"completed_at", Field::completed_at},
        {"completed", Field::completed},
        {"quantity", Field::quantity},
        {"unit", Field::unit},
        {"personnel_ids", Field::personnel_ids},
        {"material_ids", Field::material_ids},
        {"tool_ids", Field::tool_ids},
        {"other_ids", Field::other_ids},
        {"tasks", Field::tasks},
        {"personnel", Field::personnel},
        {"materials", Field::materials},
        {"tools", Field::tools},
        {"others", Field::others},
    };
    for (const Name &name : NAMES)
        if (name.text == key)
            return (fields_of(kind) & bit(name.field)) ? name.field : Field::unknown;
    return Field::unknown;
}

RecordKind element_kind(Field list)
{
    switch (list) {
    case Field::tasks: return RecordKind::task;
    case Field::personnel: return RecordKind::personnel;
    case Field::materials: return RecordKind::material;
    case Field::tools: return RecordKind::tool;
    default: return RecordKind::other;
    }
}

QString to_qstring(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One object being read: the members seen so far, each with whether its value had the wrong shape,
// and the members that its kind does not have, kept as they were.
struct PendingRecord {
    RecordKind kind = RecordKind::project;
    Field current = Field::unknown; // the member whose value comes next
    std::uint32_t present = 0;
    std::uint32_t bad = 0;
    QString name, id, created_at, deadline, unit;
    std::optional<QString> completed_at;
    bool completed = false;
    int quantity = 1;
    std::array<QStringList, 4> ids;
    QList<Task> tasks;
    QList<Personnel> personnel;
    QList<Material> materials;
    QList<Tool> tools;
    QList<OtherItem> others;
    QList<ExtraMember> extra; // stays unallocated for an object with no unknown member

    // Made ready for the next object of a kind; what an earlier one left is cleared.
    void reset(RecordKind new_kind)
    {
        kind = new_kind;
        current = Field::unknown;
        present = bad = 0;
        name.clear();
        id.clear();
        created_at.clear();
        deadline.clear();
        unit.clear();
        completed_at.reset();
        completed = false;
        quantity = 1;
        for (QStringList &list : ids)
            list.clear();
        tasks.clear();
        personnel.clear();
        materials.clear();
        tools.clear();
        others.clear();
        extra.clear();
    }

    bool sound() const { return bad == 0 && (present & REQUIRED_FIELDS) == REQUIRED_FIELDS; }
    QStringList &id_list(Field field) { return ids[unsigned(field) - unsigned(Field::personnel_ids)]; }

    // A member given again replaces what the earlier one gave.
    void start_member(Field field)
    {
        current = field;
        if (field == Field::unknown)
            return;
        if (bit(field) & ID_LIST_FIELDS)
            id_list(field).clear();
        switch (field) {
        case Field::tasks: tasks.clear(); break;
        case Field::personnel: personnel.clear(); break;
        case Field::materials: materials.clear(); break;
        case Field::tools: tools.clear(); break;
        case Field::others: others.clear(); break;
        default: break;
        }
        present |= bit(field);
        bad &= ~bit(field);
    }

    void set_text(Field field, QString text)
    {
        switch (field) {
        case Field::name: name = std::move(text); break;
        case Field::id: id = std::move(text); break;
        case Field::created_at: created_at = std::move(text); break;
        case Field::deadline: deadline = std::move(text); break;
        case Field::unit: unit = std::move(text); break;
        default: break;
        }
    }

    // Every member that the records have is given, so that loading never makes an id or a timestamp.
    Project take_project()
    {
        return Project{.name = std::move(name),
                       .id = std::move(id),
                       .created_at = std::move(created_at),
                       .tasks = std::move(tasks),
                       .personnel = std::move(personnel),
                       .materials = std::move(materials),
                       .tools = std::move(tools),
                       .others = std::move(others),
                       .extra = std::move(extra)};
    }

    Task take_task()
    {
        return Task{.name = std::move(name),
                    .deadline = std::move(deadline),
                    .id = std::move(id),
                    .completed_at = std::move(completed_at),
                    .completed = completed,
                    .personnel_ids = std::move(ids[0]),
                    .material_ids = std::move(ids[1]),
                    .tool_ids = std::move(ids[2]),
                    .other_ids = std::move(ids[3]),
                    .extra = std::move(extra)};
    }

    template <typename Record>
    Record take_measured()
    {
        return Record{.name = std::move(name),
                      .quantity = quantity,
                      .unit = (present & bit(Field::unit)) ? std::move(unit) : QStringLiteral("个"),
                      .id = std::move(id),
                      .completed = completed,
                      .extra = std::move(extra)};
    }

    template <typename Record>
    Record take_plain()
    {
        return Record{.name = std::move(name), .id = std::move(id), .completed = completed, .extra = std::move(extra)};
    }

    // Hands a finished element to this record's list member.
    void adopt(Field list, PendingRecord &element)
    {
        if (!element.sound()) {
            bad |= bit(list);
            return;
        }
        switch (list) {
        case Field::tasks: tasks.append(element.take_task()); break;
        case Field::personnel: personnel.append(element.take_plain<Personnel>()); break;
        case Field::materials: materials.append(element.take_measured<Material>()); break;
        case Field::tools: tools.append(element.take_measured<Tool>()); break;
        case Field::others: others.append(element.take_plain<OtherItem>()); break;
        default: break;
        }
    }
};

// Appends text as a JSON string the way the writer writes one: only the quotation mark, the backslash
// and the control characters escaped, everything else (UTF-8 as the parser checked it) as it is.
void append_json_string(QByteArray &out, std::string_view text)
{
    out.append('"');
    std::size_t run = 0; // start of the bytes not yet appended
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text.data() + run, qsizetype(i - run));
        run = i + 1;
        switch (c) {
        case '"': out.append("\\\"", 2); break;
        case '\\': out.append("\\\\", 2); break;
        case '\b': out.append("\\b", 2); break;
        case '\f': out.append("\\f", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        case '\t': out.append("\\t", 2); break;
        default: {
            const char escape[6] = {'\\', 'u', '0', '0', "0123456789abcdef"[c >> 4], "0123456789abcdef"[c & 0xF]};
            out.append(escape, 6);
        }
        }
    }
    out.append(text.data() + run, qsizetype(text.size() - run));
    out.append('"');
}

// The written form of one kept value (a member that its record does not have), built from the parser's
// events as they come: what the writer puts out for it at nesting level 0. Its buffer serves one value
// after the other, so a file without such members costs nothing here.
class KeptValue
{
public:
    // Each returns false once the kept values of the whole file would pass MAX_KEPT_MEMBER_BYTES: their
    // written form grows with the square of their depth, and a few kilobytes of brackets must not
    // exhaust memory.
    bool scalar(std::string_view token)
    {
        if (!next_element())
            return false;
        _text.append(token.data(), qsizetype(token.size()));
        return true;
    }

    bool string(std::string_view utf8)
    {
        if (!next_element())
            return false;
        append_json_string(_text, utf8);
        return true;
    }

    template <typename Integer>
    bool integer(Integer value)
    {
        char digits[24];
        return scalar(
            std::string_view(digits, std::size_t(std::to_chars(digits, digits + sizeof digits, value).ptr - digits)));
    }

    bool open(bool array)
    {
        if (!next_element())
            return false;
        _text.append(array ? '[' : '{');
        _levels.push_back(array ? IN_ARRAY : 0);
        return true;
    }

    bool key(std::string_view name)
    {
        if (!next_line())
            return false;
        append_json_string(_text, name);
        _text.append(": ", 2);
        return true;
    }

    bool close()
    {
        const bool filled = _levels.back() & FILLED;
        const char bracket = (_levels.back() & IN_ARRAY) ? ']' : '}';
        _levels.pop_back();
        if (filled && !line_break())
            return false;
        _text.append(bracket);
        return true;
    }

    // The value is whole once its outermost container is closed again (at once for a scalar).
    bool whole() const { return _levels.empty(); }

    // The whole value; nullopt when the file's kept values have passed the bound with it.
    std::optional<QByteArray> take()
    {
        _total += _text.size();
        QByteArray value(_text.constData(), _text.size());
        _text.resize(0); // keeps the buffer for the next value
        if (_total > MAX_KEPT_MEMBER_BYTES)
            return std::nullopt;
        return value;
    }

private:
    static constexpr std::uint8_t IN_ARRAY = 1, FILLED = 2;

    // An element of an array stands on a line of its own; a member's value follows its key.
    bool next_element() { return _levels.empty() || !(_levels.back() & IN_ARRAY) || next_line(); }

    bool next_line()
    {
        std::uint8_t &level = _levels.back();
        if (level & FILLED)
            _text.append(',');
        level |= FILLED;
        return line_break();
    }

    bool line_break()
    {
        const qsizetype indent = 2 * qsizetype(_levels.size());
        if (_total + _text.size() + 1 + indent > MAX_KEPT_MEMBER_BYTES)
            return false;
        _text.append('\n');
        _text.append(indent, ' ');
        return true;
    }

    QByteArray _text;
    std::vector<std::uint8_t> _levels; // per open container: IN_ARRAY, FILLED
    qsizetype _total = 0;              // the kept values taken so far
};

// ---- numbers past a double -------------------------------------------------

// The library's reader gives up on a number that a double cannot hold (1e400, a 400-digit integer),
// and cannot go on after it. Such a number is sound JSON, and in a member that the records do not
// have it is only carried: so the text passes through this scan on its way to the reader, which finds
// each such number token, stands a harmless number of the same length in for it, and keeps its text
// by the token's place among the file's numbers. The event handler counts the numbers it is given in
// the same order and takes the kept text for the stand-in.
//
// The scan must cost next to nothing beside the parse: it looks at 64 bytes at a time, as bit masks
// (quotes, backslashes, number characters), finds the strings by the quotes that no backslash escapes,
// and stops only where a number starts outside a string, which in a projects file is seldom. A number
// starts at a digit or "-" after no other number character; it is converted, to see whether it
// overflows, only when it has an exponent or 309 integer digits (the most that a finite double has).
// A run of number characters that is not one whole number token is left alone: the text is no JSON
// then (two values with nothing between them, or a bad token), and the reader refuses it either way.
class NumberScan
{
public:
    struct Kept {
        std::uint64_t ordinal; // among all number tokens of the text
        std::string text;
    };
    struct Span {
        qsizetype at, length;
    };

    // Scans the text's next bytes, going on from where the last call stopped. Returns how many of
    // them are settled: unless `at_end`, the bytes after the last whole block of 64, or from a
    // number that runs to their end and may go on, are not, and must come again, first, in the next
    // call. The numbers to stand in for among the settled bytes are in spans() until the next call.
    qsizetype scan(const char *data, qsizetype size, bool at_end)
    {
        _spans.clear();
        for (qsizetype base = 0; base < size; base += BLOCK) {
            const char *block = data + base;
            char last[BLOCK];
            if (size - base < BLOCK) {
                if (!at_end)
                    return base;
                std::memset(last, ' ', sizeof last);
                std::memcpy(last, block, size_t(size - base));
                block = last;
            }
            const Masks masks = classify(block);
            const std::uint64_t quotes = masks.quotes & ~escaped(masks.backslashes);
            const std::uint64_t inside = prefix_xor(quotes) ^ _inside;
            _inside = std::uint64_t(std::int64_t(inside) >> 63);
            std::uint64_t starts = masks.starts & ~inside & ~((masks.number_chars << 1) | _after_number_char);
            _after_number_char = masks.number_chars >> 63;
            for (; starts != 0; starts &= starts - 1) {
                const qsizetype at = base + std::countr_zero(starts);
                if (!number_at(data, at, size, at_end)) {
                    // The next call starts here: outside a string, after no number character.
                    _inside = _escape = _after_number_char = 0;
                    return at;
                }
            }
        }
        return size;
    }

    const std::vector<Span> &spans() const { return _spans; }
    const std::vector<Kept> &kept() const { return _kept; }

    // A number of the same length that any double holds, "0e000" or "-0e00" (a number token that
    // overflows has at least five characters).
    static void stand_in(char *token, qsizetype length)
    {
        const qsizetype sign = token[0] == '-' ? 1 : 0;
        std::memset(token + sign, '0', size_t(length - sign));
        token[sign + 1] = 'e';
    }

private:
    static constexpr qsizetype BLOCK = 64;

    // One bit for each byte of a block.
    struct Masks {
        std::uint64_t quotes = 0, backslashes = 0;
        std::uint64_t starts = 0;       // digits and "-"
        std::uint64_t number_chars = 0; // digits, "-", "+", ".", "e", "E"
    };

    static bool is_digit(char c) { return c >= '0' && c <= '9'; }
    static bool is_number_char(char c)
    {
        return is_digit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    }

#if defined(__SSE2__)
    static Masks classify(const char *block)
    {
        Masks masks;
        for (int i = 0; i < 4; ++i) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * i));
            const auto bits
                = [i](__m128i hits) { return std::uint64_t(std::uint16_t(_mm_movemask_epi8(hits))) << (16 * i); };
            const auto equal = [&bytes](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
            const __m128i from_zero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
            const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(from_zero, _mm_set1_epi8(9)), from_zero);
            const __m128i start = _mm_or_si128(digit, equal('-'));
            const __m128i lower_e = _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('e'));
            masks.quotes |= bits(equal('"'));
            masks.backslashes |= bits(equal('\\'));
            masks.starts |= bits(start);
            masks.number_chars
                |= bits(_mm_or_si128(_mm_or_si128(start, lower_e), _mm_or_si128(equal('+'), equal('.'))));
        }
        return masks;
    }
#else
    static Masks classify(const char *block)
    {
        Masks masks;
        for (int i = 0; i < BLOCK; ++i) {
            const char c = block[i];
            const std::uint64_t bit = std::uint64_t(1) << i;
            masks.quotes |= c == '"' ? bit : 0;
            masks.backslashes |= c == '\\' ? bit : 0;
            masks.starts |= is_digit(c) || c == '-' ? bit : 0;
            masks.number_chars |= is_number_char(c) ? bit : 0;
        }
        return masks;
    }
#endif

    // Each bit set where an odd number of bits are set at or below it: inside a string, from its
    // opening quote up to its closing one.
    static std::uint64_t prefix_xor(std::uint64_t bits)
    {
        for (int shift = 1; shift < 64; shift *= 2)
            bits ^= bits << shift;
        return bits;
    }

    // The bytes that a backslash escapes: the one after each run of an odd number of backslashes
    // (runs that may start in the block before).
    std::uint64_t escaped(std::uint64_t backslashes)
    {
        if (backslashes == 0 && _escape == 0)
            return 0;
        constexpr std::uint64_t EVEN = 0x5555555555555555u;
        backslashes &= ~_escape;
        const std::uint64_t follows_escape = (backslashes << 1) | _escape;
        const std::uint64_t odd_starts = backslashes & ~EVEN & ~follows_escape;
        std::uint64_t even_starts;
        _escape = __builtin_add_overflow(odd_starts, backslashes, &even_starts) ? 1 : 0;
        return (EVEN ^ (even_starts << 1)) & follows_escape;
    }

    // False when the number at `at` may go on past the bytes given.
    bool number_at(const char *data, qsizetype at, qsizetype size, bool at_end)
    {
        const char *const start = data + at;
        const char *const end = data + size;
        const char *run_end = start;
        while (run_end < end && is_number_char(*run_end))
            ++run_end;
        if (run_end == end && !at_end)
            return false;
        if (whole_number_too_large(start, run_end)) {
            _kept.push_back({_numbers, std::string(start, run_end)});
            _spans.push_back({at, run_end - start});
        }
        ++_numbers;
        return true;
    }

    static const char *digits(const char *p, const char *end)
    {
        while (p < end && is_digit(*p))
            ++p;
        return p;
    }

    // Whether the characters are one number token as the library's lexer reads it,
    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, and what it makes of it is no finite double.
    static bool whole_number_too_large(const char *p, const char *end)
    {
        const char *const token = p;
        bool maybe = false;
        if (*p == '-')
            ++p;
        if (p < end && *p == '0') {
            ++p;
        } else {
            const char *const first = p;
            p = digits(p, end);
            if (p == first)
                return false;
            maybe = p - first >= 309;
        }
        if (p < end && *p == '.') {
            const char *const first = ++p;
            if ((p = digits(p, end)) == first)
                return false;
        }
        if (p < end && (*p == 'e' || *p == 'E')) {
            maybe = true;
            if (++p < end && (*p == '+' || *p == '-'))
                ++p;
            const char *const first = p;
            if ((p = digits(p, end)) == first)
                return false;
        }
        if (p != end || !maybe)
            return false;
        // As the library converts it, but in the C locale whatever the program's.
        static const locale_t c_numbers = ::newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
        return std::isinf(::strtod_l(std::string(token, end).c_str(), nullptr, c_numbers));
    }

    std::uint64_t _inside = 0;            // all ones when the last block ended inside a string
    std::uint64_t _escape = 0;            // 1 when the next block's first byte is escaped
    std::uint64_t _after_number_char = 0; // 1 when the last block ended on a number character
    std::uint64_t _numbers = 0;           // number tokens so far
    std::vector<Kept> _kept;
    std::vector<Span> _spans;
};

// The parser's event handler (the library's SAX interface).
class RecordReader
{
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    QList<Project> projects;
    bool got_list = false;
    const ProjectSink *sink = nullptr; // takes each matter instead of `projects`

    explicit RecordReader(const NumberScan &numbers)
        : numbers(numbers)
    {
        frames.push_back({Frame::root});
    }

    bool null() { return keeping() ? kept_event(kept.scalar("null")) : scalar(Scalar::null); }
    bool boolean(bool value)
    {
        if (keeping())
            return kept_event(kept.scalar(value ? "true" : "false"));
        flag = value;
        return scalar(Scalar::boolean);
    }
    bool number_integer(number_integer_t value)
    {
        ++number_ordinal;
        if (keeping())
            return kept_event(kept.integer(value));
        const bool fits = value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
        number = fits ? static_cast<int>(value) : 0;
        return scalar(fits ? Scalar::small_integer : Scalar::other_number);
    }
    bool number_unsigned(number_unsigned_t value)
    {
        ++number_ordinal;
        if (keeping())
            return kept_event(kept.integer(value));
        const bool fits = value <= static_cast<number_unsigned_t>(std::numeric_limits<int>::max());
        number = fits ? static_cast<int>(value) : 0;
        return scalar(fits ? Scalar::small_integer : Scalar::other_number);
    }
    // A kept number keeps the text that the file gave it (1.5e3, -0.0, 1e400), not the double's.
    bool number_float(number_float_t, const string_t &token)
    {
        const std::string *const original = stood_in_for(number_ordinal++);
        return keeping() ? kept_event(kept.scalar(original ? *original : token)) : scalar(Scalar::other_number);
    }
    bool string(string_t &value)
    {
        if (keeping())
            return kept_event(kept.string(value));
        text = &value;
        return scalar(Scalar::text);
    }
    bool binary(binary_t &) { return false; } // not in JSON text

    bool start_object(std::size_t)
    {
        if (keeping())
            return open_kept(false);
        Frame &top = frames.back();
        switch (top.kind) {
        case Frame::projects: return open_record(RecordKind::project);
        case Frame::records: return open_record(element_kind(top.field));
        case Frame::record: mark_bad(record(), record().current); return skip();
        case Frame::ids: mark_bad(record(), top.field); return skip();
        case Frame::skip: ++top.depth; return true;
        case Frame::root:
        case Frame::keep: break;
        }
        return false; // a list of projects is an array
    }

    bool key(string_t &name)
    {
        switch (frames.back().kind) {
        case Frame::record: {
            const Field field = field_named(record().kind, name);
            record().start_member(field);
            if (field == Field::unknown) // its value follows, and is kept
                record().extra.append(ExtraMember{.key = unknown_key(name), .value = {}});
            return true;
        }
        case Frame::keep: return kept.key(name);
        default: return true;
        }
    }

    bool end_object()
    {
        if (frames.back().kind == Frame::keep)
            return kept_event(kept.close());
        if (frames.back().kind == Frame::skip)
            return close_skip();
        frames.pop_back();
        PendingRecord &finished = open_records[--depth];
        if (frames.back().kind == Frame::projects) {
            if (!finished.sound())
                return false;
            if (sink)
                return (*sink)(finished.take_project());
            projects.append(finished.take_project());
            return true;
        }
        record().adopt(frames.back().field, finished);
        return true;
    }

    bool start_array(std::size_t)
    {
        if (keeping())
            return open_kept(true);
        Frame &top = frames.back();
        switch (top.kind) {
        case Frame::root:
            got_list = true;
            frames.push_back({Frame::projects});
            return true;
        case Frame::record: {
            const Field field = record().current;
            if (bit(field) & RECORD_LIST_FIELDS) {
                frames.push_back({Frame::records, field});
                return true;
            }
            if (bit(field) & ID_LIST_FIELDS) {
                frames.push_back({Frame::ids, field});
                return true;
            }
            mark_bad(record(), field);
            return skip();
        }
        case Frame::records:
        case Frame::ids: mark_bad(record(), top.field); return skip();
        case Frame::skip: ++top.depth; return true;
        case Frame::projects:
        case Frame::keep: break;
        }
        return false; // a project is an object
    }

    bool end_array()
    {
        if (frames.back().kind == Frame::keep)
            return kept_event(kept.close());
        if (frames.back().kind == Frame::skip)
            return close_skip();
        frames.pop_back();
        return true;
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    enum class Scalar { null, boolean, small_integer, other_number, text };

    struct Frame {
        enum Kind : std::uint8_t { root, projects, record, records, ids, skip, keep } kind;
        Field field = Field::unknown;
        std::int64_t depth = 0; // for skip: how deep inside the skipped value
    };

    static void mark_bad(PendingRecord &record, Field field)
    {
        if (field != Field::unknown)
            record.bad |= bit(field);
    }

    bool open_record(RecordKind kind)
    {
        open_records[depth++].reset(kind);
        frames.push_back({Frame::record});
        return true;
    }

    // The value that comes next belongs to a member that its record does not have.
    bool keeping()
    {
        const Frame::Kind top = frames.back().kind;
        return top == Frame::keep || (top == Frame::record && record().current == Field::unknown);
    }

    bool open_kept(bool array)
    {
        if (frames.back().kind != Frame::keep)
            frames.push_back({Frame::keep});
        return kept.open(array);
    }

    // After each event of a kept value: once it is whole, it goes to the member that its key began.
    bool kept_event(bool within_bounds)
    {
        if (!within_bounds)
            return false;
        if (!kept.whole())
            return true;
        if (frames.back().kind == Frame::keep)
            frames.pop_back();
        std::optional<QByteArray> value = kept.take();
        if (!value)
            return false;
        record().extra.last().value = std::move(*value);
        return true;
    }

    // The same unknown keys tend to come back in record after record: the last few are shared, not
    // made anew for each.
    QString unknown_key(const std::string &name)
    {
        for (const auto &[text, key] : recent_keys)
            if (text == name)
                return key;
        auto &slot = recent_keys[next_recent_key++ % recent_keys.size()];
        slot = {name, to_qstring(name)};
        return slot.second;
    }

    // The text of a number too large for a double, for which the scan stood in another.
    const std::string *stood_in_for(std::uint64_t ordinal)
    {
        const std::vector<NumberScan::Kept> &kept_numbers = numbers.kept();
        if (next_kept_number == kept_numbers.size() || kept_numbers[next_kept_number].ordinal != ordinal)
            return nullptr;
        return &kept_numbers[next_kept_number++].text;
    }

    // A value of the wrong shape, which no record member takes.
    bool skip()
    {
        frames.push_back({Frame::skip, Field::unknown, 1});
        return true;
    }

    bool close_skip()
    {
        if (--frames.back().depth == 0)
            frames.pop_back();
        return true;
    }

    bool scalar(Scalar kind)
    {
        const Frame &top = frames.back();
        switch (top.kind) {
        case Frame::record: member_value(record(), kind); return true;
        case Frame::ids:
            if (kind == Scalar::text)
                record().id_list(top.field).append(to_qstring(*text));
            else
                mark_bad(record(), top.field);
            return true;
        case Frame::records:
            mark_bad(record(), top.field); // an element that is no object
            return true;
        case Frame::skip: return true;
        case Frame::root:
        case Frame::projects:
        case Frame::keep: break;
        }
        return false;
    }

    void member_value(PendingRecord &record, Scalar kind)
    {
        const Field field = record.current;
        bool fits = false;
        if (bit(field) & TEXT_FIELDS) {
            fits = kind == Scalar::text;
            if (fits)
                record.set_text(field, to_qstring(*text));
        } else if (field == Field::completed_at) {
            fits = kind == Scalar::text || kind == Scalar::null;
            if (kind == Scalar::text)
                record.completed_at = to_qstring(*text);
            else
                record.completed_at.reset();
        } else if (field == Field::completed) {
            fits = kind == Scalar::boolean;
            record.completed = flag;
        } else if (field == Field::quantity) {
            fits = kind == Scalar::small_integer;
            record.quantity = number;
        }
        if (!fits)
            record.bad |= bit(field);
    }

    std::vector<Frame> frames;
    // Objects nest two deep at most (a project, then one of its tasks or items); the two are
    // reused from one object to the next rather than made anew for each.
    std::array<PendingRecord, 2> open_records;
    int depth = 0;
    PendingRecord &record() { return open_records[depth - 1]; }
    const string_t *text = nullptr;
    bool flag = false;
    int number = 0;
    KeptValue kept;
    const NumberScan &numbers;
    std::uint64_t number_ordinal = 0; // numbers given so far
    std::size_t next_kept_number = 0;
    std::array<std::pair<std::string, QString>, 8> recent_keys;
    std::size_t next_recent_key = 0;
};

// Hands the library's reader the text one piece at a time (it reads a stream buffer's current piece
// inline, byte by byte), through the scan for numbers past a double, and ends the text at a read error
// or a NUL byte.
class PieceBuffer : public std::streambuf
{
public:
    PieceBuffer(const ChunkReader &read, qsizetype piece_size, NumberScan &numbers)
        : _read(read)
        , _piece(std::max<qsizetype>(piece_size, 1), Qt::Uninitialized)
        , _numbers(numbers)
    {
    }

    // A read error, or a NUL byte: the library's reader stops at one as if the text ended there.
    bool failed() const { return _failed; }
    // The library's reader skips a byte-order mark, which does not belong in a sound file.
    bool began_with_bom() const { return _head_size == 3 && std::memcmp(_head, "\xEF\xBB\xBF", 3) == 0; }

protected:
    int_type underflow() override
    {
        if (gptr() != egptr())
            return traits_type::to_int_type(*gptr());
        // What the scan held back of the last piece (a part block, a number that may go on) comes first.
        if (_held > 0)
            std::memmove(_piece.data(), egptr(), size_t(_held));
        qsizetype filled = _held;
        _held = 0;
        for (;;) {
            if (!_done) {
                // Held-back bytes that fill half the buffer get as much room again: a very long number
                // is scanned a few times over, not once for each piece.
                if (filled > _piece.size() / 2)
                    _piece.resize(_piece.size() * 2);
                const qsizetype room = _piece.size() - filled;
                char *const fresh = _piece.data() + filled;
                const qsizetype n = _read(fresh, room);
                if (n < 0 || n > room || std::memchr(fresh, 0, size_t(std::max<qsizetype>(n, 0)))) {
                    _failed = _done = true;
                    return traits_type::eof();
                }
                _done = n == 0;
                for (qsizetype i = 0; i < n && _head_size < 3; ++i)
                    _head[_head_size++] = fresh[i];
                filled += n;
            }
            const qsizetype settled = _numbers.scan(_piece.constData(), filled, _done);
            for (const NumberScan::Span &span : _numbers.spans())
                NumberScan::stand_in(_piece.data() + span.at, span.length);
            if (settled == 0 && _done)
                return traits_type::eof();
            if (settled > 0) {
                _held = filled - settled;
                setg(_piece.data(), _piece.data(), _piece.data() + settled);
                return traits_type::to_int_type(*gptr());
            }
        }
    }

private:
    const ChunkReader &_read;
    QByteArray _piece;
    NumberScan &_numbers;
    qsizetype _held = 0; // bytes after the current piece that it did not hand on yet
    char _head[3] = {};
    int _head_size = 0;
    bool _done = false;
    bool _failed = false;
};

// ---- writing -------------------------------------------------------------

// Writes exactly what the library's dump(2) gives for the records, straight from them: two-space
// indent, members in their fixed order, UTF-8 as it is, and only quotes, backslashes and control
// characters escaped; then each record's kept members, as they were read.
class Writer
{
public:
    Writer() = default;
    // Hands the text on a piece at a time instead of holding all of it.
    explicit Writer(const ChunkWriter &write)
        : _write(&write)
    {
    }

    QByteArray take()
    {
        out.truncate(used);
        return std::move(out);
    }

    // Hands on what is left; false when a piece was refused.
    bool finish()
    {
        _flush();
        return !_failed;
    }

    template <std::size_t N>
    void literal(const char (&text)[N])
    {
        std::memcpy(room(N - 1), text, N - 1);
        used += N - 1;
    }

    void line(int level)
    {
        char *p = room(1 + 2 * level);
        *p = '\n';
        std::memset(p + 1, ' ', size_t(2 * level));
        used += 1 + 2 * level;
    }

    template <std::size_t N>
    void member(int level, const char (&key)[N], bool first = false)
    {
        if (!first)
            literal(",");
        line(level);
        literal(key);
    }

    void boolean(bool value) { value ? literal("true") : literal("false"); }

    void integer(int value)
    {
        char *p = room(12);
        used += std::to_chars(p, p + 12, value).ptr - p;
    }

    void string(QStringView text)
    {
        // A UTF-16 unit takes at most 6 bytes (\u001f), a surrogate pair 4.
        char *const start = room(2 + 6 * text.size());
        char *p = start;
        *p++ = '"';
        const char16_t *c = text.utf16();
        const char16_t *const end = c + text.size();
        while (c < end) {
            const char16_t u = *c++;
            if (u < 0x80) {
                if (u >= 0x20 && u != u'"' && u != u'\\') {
                    *p++ = char(u);
                    continue;
                }
                *p++ = '\\';
                switch (u) {
                case u'"': *p++ = '"'; break;
                case u'\\': *p++ = '\\'; break;
                case u'\b': *p++ = 'b'; break;
                case u'\f': *p++ = 'f'; break;
                case u'\n': *p++ = 'n'; break;
                case u'\r': *p++ = 'r'; break;
                case u'\t': *p++ = 't'; break;
                default:
                    *p++ = 'u';
                    *p++ = '0';
                    *p++ = '0';
                    *p++ = "0123456789abcdef"[u >> 4];
                    *p++ = "0123456789abcdef"[u & 0xF];
                }
            } else if (u < 0x800) {
                *p++ = char(0xC0 | (u >> 6));
                *p++ = char(0x80 | (u & 0x3F));
            } else if (QChar::isSurrogate(u)) {
                if (QChar::isHighSurrogate(u) && c < end && QChar::isLowSurrogate(*c)) {
                    const char32_t code = QChar::surrogateToUcs4(u, *c++);
                    *p++ = char(0xF0 | (code >> 18));
                    *p++ = char(0x80 | ((code >> 12) & 0x3F));
                    *p++ = char(0x80 | ((code >> 6) & 0x3F));
                    *p++ = char(0x80 | (code & 0x3F));
                } else {
                    *p++ = '?'; // what QString::toUtf8 makes of a lone surrogate
                }
            } else {
                *p++ = char(0xE0 | (u >> 12));
                *p++ = char(0x80 | ((u >> 6) & 0x3F));
                *p++ = char(0x80 | (u & 0x3F));
            }
        }
        *p++ = '"';
        used += p - start;
    }

    void ids(const QStringList &list, int level)
    {
        if (list.isEmpty()) {
            literal("[]");
            return;
        }
        literal("[");
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0)
                literal(",");
            line(level + 1);
            string(list[i]);
        }
        line(level);
        literal("]");
    }

    // The members that the program does not know, after the known ones. A value was kept as written at
    // level 0, so writing it at the member's level only adds that indentation after each line break:
    // a written string never holds a raw one.
    void extras(const QList<ExtraMember> &members, int level)
    {
        for (const ExtraMember &member : members) {
            literal(",");
            line(level);
            string(member.key);
            literal(": ");
            const char *p = member.value.constData();
            const char *const end = p + member.value.size();
            for (;;) {
                const char *const line_end = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
                bytes(p, (line_end ? line_end : end) - p);
                if (!line_end)
                    break;
                line(level);
                p = line_end + 1;
            }
        }
    }

    template <typename Record, typename WriteOne>
    void records(const QList<Record> &list, int level, WriteOne write_one)
    {
        if (list.isEmpty()) {
            literal("[]");
            return;
        }
        literal("[");
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0)
                literal(",");
            line(level + 1);
            literal("{");
            write_one(*this, list[i], level + 2);
            line(level + 1);
            literal("}");
        }
        line(level);
        literal("]");
    }

private:
    // In pieces, so that a long kept value never makes the buffer larger than one piece.
    void bytes(const char *data, qsizetype size)
    {
        while (size > 0) {
            const qsizetype n = std::min(size, PIECE);
            std::memcpy(room(n), data, size_t(n));
            used += n;
            data += n;
            size -= n;
        }
    }

    char *room(qsizetype bytes)
    {
        if (_write && used + bytes > PIECE)
            _flush();
        if (used + bytes > out.size())
            out.resize(std::max(used + bytes, out.size() * 2));
        return out.data() + used;
    }

    void _flush()
    {
        if (!_write || used == 0)
            return;
        if (!_failed && !(*_write)(out.constData(), used))
            _failed = true;
        used = 0;
    }

    static constexpr qsizetype PIECE = 256 * 1024;
    QByteArray out;
    qsizetype used = 0;
    const ChunkWriter *_write = nullptr;
    bool _failed = false;
};

void write_task(Writer &w, const Task &t, int level)
{
    w.member(level, "\"name\": ", true);
    w.string(t.name);
    w.member(level, "\"deadline\": ");
    w.string(t.deadline);
    w.member(level, "\"id\": ");
    w.string(t.id);
    w.member(level, "\"completed_at\": ");
    if (t.completed_at)
        w.string(*t.completed_at);
    else
        w.literal("null");
    w.member(level, "\"completed\": ");
    w.boolean(t.completed);
    w.member(level, "\"personnel_ids\": ");
    w.ids(t.personnel_ids, level);
    w.member(level, "\"material_ids\": ");
    w.ids(t.material_ids, level);
    w.member(level, "\"tool_ids\": ");
    w.ids(t.tool_ids, level);
    w.member(level, "\"other_ids\": ");
    w.ids(t.other_ids, level);
    w.extras(t.extra, level);
}

template <typename Item>
void write_item(Writer &w, const Item &item, int level)
{
    w.member(level, "\"name\": ", true);
    w.string(item.name);
    if constexpr (has_quantity<Item>) {
        w.member(level, "\"quantity\": ");
        w.integer(item.quantity);
        w.member(level, "\"unit\": ");
        w.string(item.unit);
    }
    w.member(level, "\"id\": ");
    w.string(item.id);
    w.member(level, "\"completed\": ");
    w.boolean(item.completed);
    w.extras(item.extra, level);
}

void write_project(Writer &w, const Project &p, int level)
{
    w.member(level, "\"id\": ", true);
    w.string(p.id);
    w.member(level, "\"name\": ");
    w.string(p.name);
    w.member(level, "\"created_at\": ");
    w.string(p.created_at);
    w.member(level, "\"tasks\": ");
    w.records(p.tasks, level, write_task);
    w.member(level, "\"personnel\": ");
    w.records(p.personnel, level, write_item<Personnel>);
    w.member(level, "\"materials\": ");
    w.records(p.materials, level, write_item<Material>);
    w.member(level, "\"tools\": ");
    w.records(p.tools, level, write_item<Tool>);
    w.member(level, "\"others\": ");
    w.records(p.others, level, write_item<OtherItem>);
    w.extras(p.extra, level);
}

} // namespace

std::optional<QList<Project>> projects_from_json(const QByteArray &bytes)
{
    // The reader would skip a byte-order mark, and stops at a NUL byte as if the text ended
    // there; neither belongs in a sound file.
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.contains('\0'))
        return std::nullopt;
    NumberScan numbers;
    numbers.scan(bytes.constData(), bytes.size(), true);
    QByteArray text = bytes; // copied only for a number to stand in for
    for (const NumberScan::Span &span : numbers.spans())
        NumberScan::stand_in(text.data() + span.at, span.length);
    RecordReader reader(numbers);
    if (!json::sax_parse(text.cbegin(), text.cend(), &reader) || !reader.got_list)
        return std::nullopt;
    return std::move(reader.projects);
}

std::optional<QList<Project>> projects_from_chunks(const ChunkReader &read, qsizetype chunk_size)
{
    NumberScan numbers;
    PieceBuffer pieces(read, chunk_size, numbers);
    std::istream stream(&pieces);
    RecordReader reader(numbers);
    const bool parsed = json::sax_parse(stream, &reader);
    if (!parsed || !reader.got_list || pieces.failed() || pieces.began_with_bom())
        return std::nullopt;
    return std::move(reader.projects);
}

bool projects_from_chunks_each(const ChunkReader &read, const ProjectSink &take, qsizetype chunk_size)
{
    NumberScan numbers;
    PieceBuffer pieces(read, chunk_size, numbers);
    std::istream stream(&pieces);
    RecordReader reader(numbers);
    reader.sink = &take;
    const bool parsed = json::sax_parse(stream, &reader);
    return parsed && reader.got_list && !pieces.failed() && !pieces.began_with_bom();
}

QByteArray projects_to_json(const QList<Project> &projects)
{
    Writer writer;
    writer.records(projects, 0, write_project);
    return writer.take();
}

bool projects_to_chunks(const QList<Project> &projects, const ChunkWriter &write)
{
    Writer writer(write);
    writer.records(projects, 0, write_project);
    return writer.finish();
}
