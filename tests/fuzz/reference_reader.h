#pragma once

// A second reader of the projects file, the plain way: the JSON library's document tree, then
// the records. The fuzzer holds the store's own reader to the same answers.

#include "models/project.h"

#include <QByteArray>
#include <QList>

#include <nlohmann/json.hpp>

#include <limits>
#include <optional>

namespace reference {

using nlohmann::json;

// Thrown for a value of the wrong shape; the reader turns it into "not a projects file".
struct BadShape {};

inline const json *member(const json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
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
QList<Record> optional_list(const json &object, const char *key, Convert convert)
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
        records.append(convert(element));
    }
    return records;
}

inline Task _task_from_dict(const json &d)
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
    };
}

inline Personnel _personnel_from_dict(const json &d)
{
    return Personnel{.name = required_text(d, "name"),
                     .id = required_text(d, "id"),
                     .completed = optional_bool(d, "completed")};
}

template <typename Record>
Record measured_from_dict(const json &d)
{
    return Record{.name = required_text(d, "name"),
                  .quantity = optional_quantity(d),
                  .unit = optional_text(d, "unit", QStringLiteral("个")),
                  .id = required_text(d, "id"),
                  .completed = optional_bool(d, "completed")};
}

inline Material _material_from_dict(const json &d)
{
    return measured_from_dict<Material>(d);
}

inline Tool _tool_from_dict(const json &d)
{
    return measured_from_dict<Tool>(d);
}

inline OtherItem _other_from_dict(const json &d)
{
    return OtherItem{.name = required_text(d, "name"),
                     .id = required_text(d, "id"),
                     .completed = optional_bool(d, "completed")};
}

inline Project _project_from_dict(const json &d)
{
    return Project{
        .name = required_text(d, "name"),
        .id = required_text(d, "id"),
        .created_at = optional_text(d, "created_at", QString()),
        .tasks = optional_list<Task>(d, "tasks", _task_from_dict),
        .personnel = optional_list<Personnel>(d, "personnel", _personnel_from_dict),
        .materials = optional_list<Material>(d, "materials", _material_from_dict),
        .tools = optional_list<Tool>(d, "tools", _tool_from_dict),
        .others = optional_list<OtherItem>(d, "others", _other_from_dict),
    };
}


} // namespace reference

inline std::optional<QList<Project>> reference_projects_from_json(const QByteArray &bytes)
{
    // The reader would skip a byte-order mark, and stops at a NUL byte as if the text ended
    // there; neither belongs in a sound file.
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.contains('\0'))
        return std::nullopt;
    const reference::json document = reference::json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    if (document.is_discarded() || !document.is_array())
        return std::nullopt;
    QList<Project> projects;
    projects.reserve(static_cast<qsizetype>(document.size()));
    try {
        for (const reference::json &element : document) {
            if (!element.is_object())
                return std::nullopt;
            projects.append(reference::_project_from_dict(element));
        }
    } catch (const reference::BadShape &) {
        return std::nullopt;
    }
    return projects;
}

