// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A second reader of the projects file, the plain way: the JSON library's document tree, then
// the records. The fuzzer holds the store's own reader to the same answers.

#include "models/project.h"
#include "store/codec.h"

#include <QByteArray>
#include <QList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <locale>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>

namespace reference {

// The library's ordered object, except that a key given again adds a member instead of replacing
// the value: members unknown to a record are kept every time they are given, nested ones too.
template <class Key, class T, class Less = std::less<Key>, class Allocator = std::allocator<std::pair<const Key, T>>>
struct member_list : nlohmann::ordered_map<Key, T, Less, Allocator> {
    using nlohmann::ordered_map<Key, T, Less, Allocator>::ordered_map;

    // What the library's tree builder calls for each key.
    template <class KeyType>
    T &operator[](KeyType &&key)
    {
        this->emplace_back(std::forward<KeyType>(key), T{});
        return this->back().second;
    }
};

using json = nlohmann::basic_json<member_list>;

// The texts of the numbers that a double cannot hold, by their place among the file's numbers.
using LargeNumbers = std::map<std::uint64_t, std::string>;

// The standard library's stream refuses a number past a double's range, as the JSON library does; not
// one below it (1e-400 is read as zero).
inline bool fits_a_double(const std::string &token)
{
    std::istringstream stream(token);
    stream.imbue(std::locale::classic());
    double value = 0;
    stream >> value;
    return !stream.fail();
}

// The library's reader gives up on a number too large for a double (1e400), which the file keeps as
// text where it keeps a member: here each is found the plain way, in the whole text, and a zero of the
// same length stands in for it. A run of number characters that is no number token makes the text
// unreadable whatever is done with it (two values with nothing between them, or a bad token).
inline QByteArray with_large_numbers_replaced(QByteArray text, LargeNumbers &large)
{
    static const std::regex number_token("-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?");
    std::uint64_t ordinal = 0;
    for (qsizetype i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;
            ++i;
            continue;
        }
        if (c != '-' && !std::isdigit(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < text.size() && std::strchr("0123456789+-.eE", text[end]) && text[end] != '\0')
            ++end;
        const std::string token(text.constData() + i, std::size_t(end - i));
        const bool may_overflow = token.size() >= 309 || token.find_first_of("eE") != std::string::npos;
        if (may_overflow && std::regex_match(token, number_token) && !fits_a_double(token)) {
            large[ordinal] = token;
            text.replace(i, end - i, "0." + QByteArray(end - i - 2, '0'));
        }
        ++ordinal;
        i = end;
    }
    return text;
}

// The library's tree builder, but a floating-point number keeps the text that the file gave it
// (1.5e3 stays 1.5e3, not 1500.0, and 1e400 stays too): as a binary value, which JSON text never makes
// otherwise, so that no known member takes it for one of its own shapes.
class TreeBuilder : public nlohmann::detail::json_sax_dom_parser<json>
{
public:
    TreeBuilder(json &root, const LargeNumbers &large)
        : nlohmann::detail::json_sax_dom_parser<json>(root, false)
        , _large(large)
    {
    }

    bool number_integer(number_integer_t value)
    {
        ++_numbers;
        return nlohmann::detail::json_sax_dom_parser<json>::number_integer(value);
    }

    bool number_unsigned(number_unsigned_t value)
    {
        ++_numbers;
        return nlohmann::detail::json_sax_dom_parser<json>::number_unsigned(value);
    }

    bool number_float(number_float_t, const string_t &token)
    {
        const auto large = _large.find(_numbers++);
        const std::string &kept = large == _large.end() ? token : large->second;
        binary_t text(std::vector<std::uint8_t>(kept.begin(), kept.end()));
        return binary(text);
    }

private:
    const LargeNumbers &_large;
    std::uint64_t _numbers = 0;
};

// Thrown for a value of the wrong shape; the reader turns it into "not a projects file".
struct BadShape {};

// The last member of that key: a member given twice counts with its last value.
inline const json *member(const json &object, const char *key)
{
    const json *found = nullptr;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == key)
            found = &it.value();
    }
    return found;
}

// The written form of a kept value at nesting level 0, the library's dump(2) but for the numbers
// that keep their own text.
inline void write_kept(std::string &out, const json &value, int level)
{
    const std::string indent(std::size_t(2 * (level + 1)), ' ');
    if (value.is_binary()) {
        out.append(value.get_binary().begin(), value.get_binary().end());
    } else if ((value.is_object() || value.is_array()) && !value.empty()) {
        out += value.is_object() ? '{' : '[';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            out += first ? "\n" : ",\n";
            first = false;
            out += indent;
            if (value.is_object())
                out += json(it.key()).dump() + ": ";
            write_kept(out, it.value(), level + 1);
        }
        out += '\n' + indent.substr(2) + (value.is_object() ? '}' : ']');
    } else {
        out += value.dump();
    }
}

// The members that a record of these keys does not have, in file order, every time given.
inline QList<ExtraMember> extra_members(const json &object, std::initializer_list<std::string_view> known,
                                        qsizetype &kept_bytes)
{
    QList<ExtraMember> extra;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (std::find(known.begin(), known.end(), it.key()) != known.end())
            continue;
        std::string text;
        write_kept(text, it.value(), 0);
        kept_bytes += qsizetype(text.size());
        extra.append(ExtraMember{.key = QString::fromStdString(it.key()),
                                 .value = QByteArray(text.data(), qsizetype(text.size()))});
    }
    return extra;
}

inline QString to_qstring(const json &value)
{
    if (!value.is_string())
        throw BadShape{};
    const auto &text = value.get_ref<const std::string &>();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString required_text(const json &object, const char *key)
{
    const json *value = member(object, key);
    if (!value)
        throw BadShape{};
    return to_qstring(*value);
}

inline QString optional_text(const json &object, const char *key, const QString &fallback)
{
    const json *value = member(object, key);
    return value ? to_qstring(*value) : fallback;
}

inline bool optional_bool(const json &object, const char *key)
{
    const json *value = member(object, key);
    if (!value)
        return false;
    if (!value->is_boolean())
        throw BadShape{};
    return value->get<bool>();
}

inline int optional_quantity(const json &object)
{
    const json *value = member(object, "quantity");
    if (!value)
        return 1;
    if (value->is_number_integer()) {
        // is_number_integer covers unsigned too; both must fit the record's int.
        if (value->is_number_unsigned()) {
            const auto n = value->get<std::uint64_t>();
            if (n <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
                return static_cast<int>(n);
        } else {
            const auto n = value->get<std::int64_t>();
            if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
                return static_cast<int>(n);
        }
    }
    throw BadShape{};
}

inline QStringList optional_id_list(const json &object, const char *key)
{
    QStringList ids;
    const json *value = member(object, key);
    if (!value)
        return ids;
    if (!value->is_array())
        throw BadShape{};
    ids.reserve(static_cast<qsizetype>(value->size()));
    for (const json &id : *value)
        ids.append(to_qstring(id));
    return ids;
}

template <typename Record, typename Convert>
QList<Record> optional_list(const json &object, const char *key, Convert convert, qsizetype &kept_bytes)
{
    QList<Record> records;
    const json *value = member(object, key);
    if (!value)
        return records;
    if (!value->is_array())
        throw BadShape{};
    records.reserve(static_cast<qsizetype>(value->size()));
    for (const json &element : *value) {
        if (!element.is_object())
            throw BadShape{};
        records.append(convert(element, kept_bytes));
    }
    return records;
}

inline Task _task_from_dict(const json &d, qsizetype &kept_bytes)
{
    // Every field given: loading never makes an id or a timestamp.
    std::optional<QString> completed_at;
    if (const json *value = member(d, "completed_at"); value && !value->is_null())
        completed_at = to_qstring(*value);
    return Task{
        .name = required_text(d, "name"),
        .deadline = optional_text(d, "deadline", QString()),
        .id = required_text(d, "id"),
        .completed_at = std::move(completed_at),
        .completed = optional_bool(d, "completed"),
        .personnel_ids = optional_id_list(d, "personnel_ids"),
        .material_ids = optional_id_list(d, "material_ids"),
        .tool_ids = optional_id_list(d, "tool_ids"),
        .other_ids = optional_id_list(d, "other_ids"),
        .extra = extra_members(d,
                               {"name", "deadline", "id", "completed_at", "completed", "personnel_ids", "material_ids",
                                "tool_ids", "other_ids"},
                               kept_bytes),
    };
}

inline Personnel _personnel_from_dict(const json &d, qsizetype &kept_bytes)
{
    return Personnel{.name = required_text(d, "name"),
                     .id = required_text(d, "id"),
                     .completed = optional_bool(d, "completed"),
                     .extra = extra_members(d, {"name", "id", "completed"}, kept_bytes)};
}

template <typename Record>
Record measured_from_dict(const json &d, qsizetype &kept_bytes)
{
    return Record{.name = required_text(d, "name"),
                  .quantity = optional_quantity(d),
                  .unit = optional_text(d, "unit", QStringLiteral("个")),
                  .id = required_text(d, "id"),
                  .completed = optional_bool(d, "completed"),
                  .extra = extra_members(d, {"name", "quantity", "unit", "id", "completed"}, kept_bytes)};
}

inline Material _material_from_dict(const json &d, qsizetype &kept_bytes)
{
    return measured_from_dict<Material>(d, kept_bytes);
}

inline Tool _tool_from_dict(const json &d, qsizetype &kept_bytes)
{
    return measured_from_dict<Tool>(d, kept_bytes);
}

inline OtherItem _other_from_dict(const json &d, qsizetype &kept_bytes)
{
    return OtherItem{.name = required_text(d, "name"),
                     .id = required_text(d, "id"),
                     .completed = optional_bool(d, "completed"),
                     .extra = extra_members(d, {"name", "id", "completed"}, kept_bytes)};
}

inline Project _project_from_dict(const json &d, qsizetype &kept_bytes)
{
    return Project{
        .name = required_text(d, "name"),
        .id = required_text(d, "id"),
        .created_at = optional_text(d, "created_at", QString()),
        .tasks = optional_list<Task>(d, "tasks", _task_from_dict, kept_bytes),
        .personnel = optional_list<Personnel>(d, "personnel", _personnel_from_dict, kept_bytes),
        .materials = optional_list<Material>(d, "materials", _material_from_dict, kept_bytes),
        .tools = optional_list<Tool>(d, "tools", _tool_from_dict, kept_bytes),
        .others = optional_list<OtherItem>(d, "others", _other_from_dict, kept_bytes),
        .extra = extra_members(d, {"name", "id", "created_at", "tasks", "personnel", "materials", "tools", "others"},
                               kept_bytes),
    };
}

} // namespace reference

inline std::optional<QList<Project>> reference_projects_from_json(const QByteArray &bytes)
{
    // The reader would skip a byte-order mark, and stops at a NUL byte as if the text ended
    // there; neither belongs in a sound file.
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.contains('\0'))
        return std::nullopt;
    reference::LargeNumbers large;
    const QByteArray text = reference::with_large_numbers_replaced(bytes, large);
    reference::json document;
    reference::TreeBuilder builder(document, large);
    if (!reference::json::sax_parse(text.cbegin(), text.cend(), &builder) || !document.is_array())
        return std::nullopt;
    QList<Project> projects;
    projects.reserve(static_cast<qsizetype>(document.size()));
    qsizetype kept_bytes = 0;
    try {
        for (const reference::json &element : document) {
            if (!element.is_object())
                return std::nullopt;
            projects.append(reference::_project_from_dict(element, kept_bytes));
        }
    } catch (const reference::BadShape &) {
        return std::nullopt;
    }
    // Kept members whose written form would pass the bound make the file count as damaged.
    if (kept_bytes > MAX_KEPT_MEMBER_BYTES)
        return std::nullopt;
    return projects;
}
