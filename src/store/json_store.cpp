#include "store/json_store.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

struct StoreState {
    QString base_dir;
    QString data_file;
    // The projects file that the last load could not read, until a save has kept it aside.
    bool damaged_pending = false;
    QString damaged_kept; // set once kept, so a retried save makes no second copy
};

QString _get_base_dir()
{
    // Fixed from the executable's own path, so the working directory never matters.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    const QString target = exe.canonicalFilePath();
    if (!target.isEmpty())
        return QFileInfo(target).absolutePath();
    return QDir::currentPath();
}

StoreState &state()
{
    static StoreState s = [] {
        StoreState init;
        init.base_dir = _get_base_dir();
        init.data_file = init.base_dir + QStringLiteral("/data/projects.json");
        return init;
    }();
    return s;
}

QString system_reason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// ---- reading -------------------------------------------------------------

// Thrown only inside this file, for a value of the wrong shape; load turns it into an empty list.
struct BadShape {};

const json *member(const json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

QString to_qstring(const json &value)
{
    if (!value.is_string())
        throw BadShape{};
    const auto &text = value.get_ref<const std::string &>();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString required_text(const json &object, const char *key)
{
    const json *value = member(object, key);
    if (!value)
        throw BadShape{};
    return to_qstring(*value);
}

QString optional_text(const json &object, const char *key, const QString &fallback)
{
    const json *value = member(object, key);
    return value ? to_qstring(*value) : fallback;
}

bool optional_bool(const json &object, const char *key)
{
    const json *value = member(object, key);
    if (!value)
        return false;
    if (!value->is_boolean())
        throw BadShape{};
    return value->get<bool>();
}

int optional_quantity(const json &object)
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

QStringList optional_id_list(const json &object, const char *key)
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

Task _task_from_dict(const json &d)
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

Personnel _personnel_from_dict(const json &d)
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

Material _material_from_dict(const json &d)
{
    return measured_from_dict<Material>(d);
}

Tool _tool_from_dict(const json &d)
{
    return measured_from_dict<Tool>(d);
}

OtherItem _other_from_dict(const json &d)
{
    return OtherItem{.name = required_text(d, "name"),
                     .id = required_text(d, "id"),
                     .completed = optional_bool(d, "completed")};
}

Project _project_from_dict(const json &d)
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

enum class ReadOutcome { missing, loaded, damaged };

ReadOutcome read_file(const QString &path, QByteArray &bytes)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
        return errno == ENOENT ? ReadOutcome::missing : ReadOutcome::damaged;
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ReadOutcome::damaged;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return ReadOutcome::damaged;
    }
    bytes.resize(static_cast<qsizetype>(info.st_size));
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() + 4096); // the file may have grown since fstat
        const ssize_t n = ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return ReadOutcome::damaged;
        }
        if (n == 0)
            break;
        filled += n;
    }
    ::close(fd);
    bytes.truncate(filled);
    return ReadOutcome::loaded;
}

// ---- writing -------------------------------------------------------------

ordered_json id_list_to_json(const QStringList &ids)
{
    ordered_json array = ordered_json::array();
    for (const QString &id : ids)
        array.push_back(id.toStdString());
    return array;
}

ordered_json task_to_json(const Task &t)
{
    ordered_json o;
    o["name"] = t.name.toStdString();
    o["deadline"] = t.deadline.toStdString();
    o["id"] = t.id.toStdString();
    o["completed_at"] = t.completed_at ? ordered_json(t.completed_at->toStdString()) : ordered_json(nullptr);
    o["completed"] = t.completed;
    o["personnel_ids"] = id_list_to_json(t.personnel_ids);
    o["material_ids"] = id_list_to_json(t.material_ids);
    o["tool_ids"] = id_list_to_json(t.tool_ids);
    o["other_ids"] = id_list_to_json(t.other_ids);
    return o;
}

template <typename Item>
ordered_json plain_item_to_json(const Item &item)
{
    ordered_json o;
    o["name"] = item.name.toStdString();
    o["id"] = item.id.toStdString();
    o["completed"] = item.completed;
    return o;
}

template <typename Item>
ordered_json measured_item_to_json(const Item &item)
{
    ordered_json o;
    o["name"] = item.name.toStdString();
    o["quantity"] = item.quantity;
    o["unit"] = item.unit.toStdString();
    o["id"] = item.id.toStdString();
    o["completed"] = item.completed;
    return o;
}

template <typename Record, typename Convert>
ordered_json list_to_json(const QList<Record> &records, Convert convert)
{
    ordered_json array = ordered_json::array();
    for (const Record &record : records)
        array.push_back(convert(record));
    return array;
}

ordered_json project_to_json(const Project &p)
{
    ordered_json o;
    o["id"] = p.id.toStdString();
    o["name"] = p.name.toStdString();
    o["created_at"] = p.created_at.toStdString();
    o["tasks"] = list_to_json(p.tasks, task_to_json);
    o["personnel"] = list_to_json(p.personnel, plain_item_to_json<Personnel>);
    o["materials"] = list_to_json(p.materials, measured_item_to_json<Material>);
    o["tools"] = list_to_json(p.tools, measured_item_to_json<Tool>);
    o["others"] = list_to_json(p.others, plain_item_to_json<OtherItem>);
    return o;
}

bool write_all(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

QString unused_damaged_name(const QString &data_file)
{
    const QString base = data_file + QStringLiteral(".damaged-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

bool copy_file(const QByteArray &from, const QByteArray &to)
{
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!write_all(out, QByteArray::fromRawData(buffer, n))) {
            ok = false;
            break;
        }
    }
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok)
        ::unlink(to.constData());
    return ok;
}

// Keeps the damaged projects file under a new name; its bytes stay whatever the save does next.
bool keep_damaged_file(StoreState &s, QString &error)
{
    if (!s.damaged_kept.isEmpty() && QFileInfo::exists(s.damaged_kept))
        return true;
    const QByteArray from = QFile::encodeName(s.data_file);
    struct stat info {};
    if (::lstat(from.constData(), &info) != 0) {
        // Gone since the load: nothing left to keep.
        s.damaged_pending = false;
        return true;
    }
    const QString kept = unused_damaged_name(s.data_file);
    const QByteArray to = QFile::encodeName(kept);
    // A second name for the same bytes costs nothing; a copy is the fallback.
    if (::link(from.constData(), to.constData()) != 0 && !copy_file(from, to)) {
        error = QStringLiteral("无法保留无法读取的数据文件 %1（%2）").arg(s.data_file, system_reason(errno));
        return false;
    }
    s.damaged_kept = kept;
    return true;
}

// mkdir -p that reports why it failed (0 on success).
int make_folders(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    for (qsizetype i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        const QByteArray prefix = path.left(i);
        if (::mkdir(prefix.constData(), 0755) == 0)
            continue;
        const int err = errno;
        struct stat info {};
        if (err == EEXIST && ::stat(prefix.constData(), &info) == 0) {
            if (S_ISDIR(info.st_mode))
                continue;
            return ENOTDIR; // a file stands where a folder must be
        }
        if (err == EEXIST)
            return ENOTDIR;
        if (::stat(prefix.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            continue; // e.g. "/" or a parent we may not write but that exists
        return err;
    }
    return 0;
}

void sync_folder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

const QString &DATA_FILE()
{
    return state().data_file;
}

void set_base_dir(const QString &dir)
{
    StoreState &s = state();
    s.base_dir = QDir(dir).absolutePath();
    s.data_file = s.base_dir + QStringLiteral("/data/projects.json");
    s.damaged_pending = false;
    s.damaged_kept.clear();
}

std::optional<QList<Project>> projects_from_json(const QByteArray &bytes)
{
    // The reader would skip a byte-order mark, and stops at a NUL byte as if the text ended
    // there; neither belongs in a sound file.
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.contains('\0'))
        return std::nullopt;
    const json document = json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    if (document.is_discarded() || !document.is_array())
        return std::nullopt;
    QList<Project> projects;
    projects.reserve(static_cast<qsizetype>(document.size()));
    try {
        for (const json &element : document) {
            if (!element.is_object())
                return std::nullopt;
            projects.append(_project_from_dict(element));
        }
    } catch (const BadShape &) {
        return std::nullopt;
    }
    return projects;
}

QList<Project> load_projects()
{
    StoreState &s = state();
    QByteArray bytes;
    switch (read_file(s.data_file, bytes)) {
    case ReadOutcome::missing:
        s.damaged_pending = false;
        return {};
    case ReadOutcome::damaged:
        s.damaged_pending = true;
        return {};
    case ReadOutcome::loaded:
        break;
    }
    std::optional<QList<Project>> projects = projects_from_json(bytes);
    s.damaged_pending = !projects.has_value();
    return projects.value_or(QList<Project>());
}

QByteArray projects_to_json(const QList<Project> &projects)
{
    ordered_json document = ordered_json::array();
    for (const Project &project : projects)
        document.push_back(project_to_json(project));
    const std::string text = document.dump(2, ' ', false, ordered_json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

SaveResult save_projects(const QList<Project> &projects)
{
    StoreState &s = state();
    SaveResult result;
    const QByteArray text = projects_to_json(projects);

    const QString folder = QFileInfo(s.data_file).absolutePath();
    if (const int err = make_folders(folder); err != 0) {
        result.ok = false;
        result.error = QStringLiteral("无法创建数据文件夹 %1（%2）").arg(folder, system_reason(err));
        return result;
    }

    const QString tmp_path = s.data_file + QStringLiteral(".tmp");
    const QByteArray tmp = QFile::encodeName(tmp_path);
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        result.ok = false;
        result.error = QStringLiteral("无法写入临时文件 %1（%2）").arg(tmp_path, system_reason(errno));
        return result;
    }
    // Flushed before the rename, so a power loss leaves the old file or the new one, never an empty one.
    bool written = write_all(fd, text);
    int err = errno;
    if (written && ::fsync(fd) != 0) {
        written = false;
        err = errno;
    }
    if (::close(fd) != 0 && written) {
        written = false;
        err = errno;
    }
    if (!written) {
        result.ok = false;
        result.error = QStringLiteral("无法写入临时文件 %1（%2）").arg(tmp_path, system_reason(err));
        return result;
    }

    if (s.damaged_pending && !keep_damaged_file(s, result.error)) {
        result.ok = false;
        return result;
    }

    const QByteArray target = QFile::encodeName(s.data_file);
    if (::rename(tmp.constData(), target.constData()) != 0) {
        result.ok = false;
        result.error = QStringLiteral("无法替换数据文件 %1（%2）").arg(s.data_file, system_reason(errno));
        return result;
    }
    sync_folder(QFile::encodeName(folder));

    if (s.damaged_pending) {
        result.kept_damaged = s.damaged_kept;
        s.damaged_pending = false;
        s.damaged_kept.clear();
    }
    return result;
}
