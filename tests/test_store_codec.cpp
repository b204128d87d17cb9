// SPDX-License-Identifier: GPL-3.0-or-later

// The store's own reader and writer against the JSON library's: the same records must give the
// same bytes as the library's dump(2), and any bytes must give what reading the library's
// document tree gives (the same records, or nothing).
#include "fuzz/load_check.h"
#include "store/codec.h"

#include <QRandomGenerator>
#include <QTest>

#include <nlohmann/json.hpp>

#include <limits>

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// ---- the reference: the records through the library's dump(2) ---------------------------

ordered_json id_array(const QStringList &list)
{
    // Builds the id list in the order the record holds it, so the reference and the store's writer
    // must keep the same order; an empty list gives an empty array, which dump(2) writes as "[]".
    ordered_json array = ordered_json::array();
    for (const QString &id : list)
        array.push_back(id.toStdString());
    return array;
}

template <typename Item>
ordered_json plain_json(const Item &item)
{
    // ordered_json keeps members in insertion order, so name, id and completed is the order
    // dump(2) writes, and the store's writer must give them in that same order.
    ordered_json o;
    o["name"] = item.name.toStdString();
    o["id"] = item.id.toStdString();
    o["completed"] = item.completed;
    return o;
}

template <typename Item>
ordered_json measured_json(const Item &item)
{
    // Measured items put quantity and unit between name and id; a tool or material whose members
    // came out in another order would give different bytes.
    ordered_json o;
    o["name"] = item.name.toStdString();
    o["quantity"] = item.quantity;
    o["unit"] = item.unit.toStdString();
    o["id"] = item.id.toStdString();
    o["completed"] = item.completed;
    return o;
}

template <typename Record, typename Convert>
ordered_json array_of(const QList<Record> &list, Convert convert)
{
    ordered_json array = ordered_json::array();
    for (const Record &record : list) {
        // The known members come first, and the kept ones are added after them; operator[] on a
        // key already present would overwrite it in place instead of appending a second one.
        ordered_json object = convert(record);
        // Kept members follow the known ones; the records here give each key once.
        for (const ExtraMember &member : record.extra)
            object[member.key.toStdString()] = ordered_json::parse(member.value.toStdString());
        array.push_back(object);
    }
    return array;
}

QByteArray reference_write(const QList<Project> &projects)
{
    // The whole document is a top-level array of projects; for no projects it dumps as "[]".
    ordered_json document = ordered_json::array();
    for (const Project &p : projects) {
        ordered_json o;
        o["id"] = p.id.toStdString();
        o["name"] = p.name.toStdString();
        o["created_at"] = p.created_at.toStdString();
        o["tasks"] = array_of(p.tasks, [](const Task &t) {
            ordered_json task;
            task["name"] = t.name.toStdString();
            task["deadline"] = t.deadline.toStdString();
            task["id"] = t.id.toStdString();
            // An absent completion time is written as an explicit null, not left out.
            task["completed_at"] = t.completed_at ? ordered_json(t.completed_at->toStdString()) : ordered_json(nullptr);
            task["completed"] = t.completed;
            task["personnel_ids"] = id_array(t.personnel_ids);
            task["material_ids"] = id_array(t.material_ids);
            task["tool_ids"] = id_array(t.tool_ids);
            task["other_ids"] = id_array(t.other_ids);
            return task;
        });
        // Passing plain_json<Personnel> as the converter shows that personnel and others share one
        // shape, as tools and materials share the other.
        o["personnel"] = array_of(p.personnel, plain_json<Personnel>);
        o["materials"] = array_of(p.materials, measured_json<Material>);
        o["tools"] = array_of(p.tools, measured_json<Tool>);
        o["others"] = array_of(p.others, plain_json<OtherItem>);
        // Project-level kept members follow all five lists, in the order the record stores them.
        for (const ExtraMember &member : p.extra)
            o[member.key.toStdString()] = ordered_json::parse(member.value.toStdString());
        document.push_back(o);
    }
    const std::string text = document.dump(2, ' ', false, ordered_json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

// ---- varied records -----------------------------------------------------------------------

// Strings that stress the escaping and the encoding: every control character, quotes and
// backslashes, DEL, CJK, a surrogate pair, lone surrogates at either end, and nothing at all.
QString awkward_text(QRandomGenerator &random)
{
    // Static so the table is built once for every call and every test.
    static const QList<QString> pieces{
        QString(),
        QStringLiteral("准备"),
        QStringLiteral("\"引号\""),
        QStringLiteral("\\反斜杠/"),
        QStringLiteral("\x7f"),
        QString::fromUtf16(u"\U0001F600表情"),
        QString::fromUtf16(u"\uFFFF\uFFFE\u00A0\u2028"),
        QString(QChar(0xD800)),
        QString(QChar(0xDFFF)),
        QString(QChar(0xDBFF)) + QStringLiteral("x"),
        QStringLiteral("plain ascii"),
        QStringLiteral("é ü ß"),
    };
    QString text;
    // Zero to three parts; zero parts gives an empty string, so names, ids and dates may all be
    // empty.
    const int parts = int(random.bounded(4));
    for (int i = 0; i < parts; ++i) {
        // One part in four is a raw control character below 0x20, which the writer must escape.
        if (random.bounded(4) == 0)
            text += QChar(char16_t(random.bounded(0x20))); // a control character
        else
            text += pieces[random.bounded(int(pieces.size()))];
    }
    return text;
}

// Members unknown to the program, as the library writes their values at level 0: nothing or a few,
// under keys that never name a known member.
QList<ExtraMember> awkward_extra(QRandomGenerator &random)
{
    // One value of each JSON kind, plus the uint64 maximum, escaped text and nested empty
    // containers, so kept values test every way the writer indents and escapes.
    static const QList<ordered_json> values{
        nullptr,
        true,
        -7,
        std::numeric_limits<std::uint64_t>::max(),
        "\"引号\" \\ \x01\x7f é",
        ordered_json::array(),
        ordered_json::object(),
        ordered_json::parse(R"([1, [2, [[], {}]], {"a": {"b": null}}])"),
        ordered_json::parse("{\"name\": [true, false], \"q\\\"k\": {\"x\": \"y\\n\"}, \"e\": {}}"),
    };
    QList<ExtraMember> extra;
    // Three records in four keep nothing; otherwise bounded(1, 4) gives one to three kept members.
    const int count = random.bounded(4) == 0 ? int(random.bounded(1, 4)) : 0;
    for (int i = 0; i < count; ++i) {
        // dump(2) of the value alone is its text as written at level 0; array_of and
        // reference_write parse it again before writing.
        const std::string text = values[random.bounded(int(values.size()))].dump(2);
        // The suffix "~0", "~1", … keeps the keys of one record distinct, and no known member name
        // contains '~', so a kept key never overwrites a known one.
        extra.append(ExtraMember{.key = awkward_text(random) + QStringLiteral("~%1").arg(i),
                                 .value = QByteArray(text.data(), qsizetype(text.size()))});
    }
    return extra;
}

QList<Project> varied_records(QRandomGenerator &random, int count)
{
    QList<Project> projects;
    // An id is awkward text plus a 32-bit random number in hex, e.g. "准备" + "1a2b"; the random
    // part makes ids collide only rarely.
    auto id = [&] { return awkward_text(random) + QString::number(random.generate(), 16); };
    for (int p = 0; p < count; ++p) {
        Project project{.name = awkward_text(random),
                        .id = id(),
                        .created_at = awkward_text(random),
                        .extra = awkward_extra(random)};
        // Zero to two of each item kind; all four lists of a project get the same count.
        const int items = int(random.bounded(3));
        for (int i = 0; i < items; ++i) {
            project.personnel.append(Personnel{.name = awkward_text(random),
                                               .id = id(),
                                               .completed = random.bounded(2) == 1,
                                               .extra = awkward_extra(random)});
            // The quantity extremes, int max and int min, plus zero and a negative value, test how
            // the writer formats integers.
            static const int quantities[]
                = {1, 0, -1, 42, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
            project.materials.append(Material{.name = awkward_text(random),
                                              .quantity = quantities[random.bounded(6)],
                                              .unit = awkward_text(random),
                                              .id = id(),
                                              .completed = random.bounded(2) == 1,
                                              .extra = awkward_extra(random)});
            // Tools always carry an empty unit and keep the default completed flag.
            project.tools.append(Tool{.name = awkward_text(random),
                                      .quantity = int(random.bounded(100)),
                                      .unit = QString(),
                                      .id = id(),
                                      .extra = awkward_extra(random)});
            project.others.append(
                OtherItem{.name = awkward_text(random), .id = id(), .completed = true, .extra = awkward_extra(random)});
        }
        const int tasks = int(random.bounded(3));
        for (int t = 0; t < tasks; ++t) {
            Task task{.name = awkward_text(random),
                      .deadline = awkward_text(random),
                      .id = id(),
                      .extra = awkward_extra(random)};
            // Half the tasks are completed and have a completion time; the rest leave it absent,
            // which reference_write writes as null.
            if (random.bounded(2) == 1) {
                task.completed = true;
                task.completed_at = awkward_text(random);
            }
            // A task refers to every person and to the first material, leaves tool_ids empty, and
            // holds one other id that matches no item.
            for (const Personnel &person : std::as_const(project.personnel))
                task.personnel_ids.append(person.id);
            if (!project.materials.isEmpty())
                task.material_ids.append(project.materials.first().id);
            task.other_ids.append(awkward_text(random)); // a stale id
            project.tasks.append(task);
        }
        projects.append(project);
    }
    return projects;
}

// The matters as the start's reader takes them, one by one from pieces; nothing when the reading
// says the text was not sound. `stop_after`: the taker ends the reading after that many.
std::optional<QList<Project>> projects_one_by_one(const QByteArray &bytes, qsizetype piece, int stop_after = -1)
{
    // The reader lambda hands out the bytes in order and keeps its position in offset across
    // calls.
    qsizetype offset = 0;
    QList<Project> taken;
    const bool sound = projects_from_chunks_each(
        [&](char *buffer, qsizetype capacity) -> qsizetype {
            // At most `capacity` bytes; once every byte is handed out n is 0, so later calls give
            // nothing.
            const qsizetype n = std::min(capacity, bytes.size() - offset);
            std::memcpy(buffer, bytes.constData() + offset, size_t(n));
            offset += n;
            return n;
        },
        [&](Project &&project) {
            taken.append(std::move(project));
            // Returning false asks the reader to stop. With the default −1 this never happens,
            // because taken.size() is at least 1 after the append.
            return taken.size() != stop_after;
        },
        piece);
    // The records count only when the reading says the text was sound; a stopped or failed reading
    // gives nothing, even when some projects were already taken.
    return sound ? std::optional(taken) : std::nullopt;
}

} // namespace

// Each test compares the store codec with the library. writes_… and numbers_… check written bytes;
// the others check that every way of reading agrees on the answer.
class TestStoreCodec : public QObject
{
    Q_OBJECT

private:
    // Same answer as the library's tree: nothing, or equal records.
    static bool reads_alike(const QByteArray &bytes)
    {
        // projects_from_json reads the whole text in one call; reference_projects_from_json is the
        // answer from the library's tree.
        const std::optional<QList<Project>> ours = projects_from_json(bytes);
        const std::optional<QList<Project>> theirs = reference_projects_from_json(bytes);
        // Fails when only one side reads the text, or when both read it but give different
        // records.
        if (ours.has_value() != theirs.has_value() || (ours && *ours != *theirs))
            return false;
        // The file is read in pieces: every token, a byte-order mark and a NUL byte may be cut
        // anywhere, and the answer must not change.
        for (const qsizetype chunk : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7), qsizetype(64 * 1024)}) {
            if (projects_from_pieces(bytes, chunk) != ours)
                return false;
        }
        // And one by one, as the start reads a large file.
        for (const qsizetype chunk : {qsizetype(7), qsizetype(64 * 1024)}) {
            // The one-by-one taker must give the same list as the reading that builds the whole
            // list at once.
            if (projects_one_by_one(bytes, chunk) != ours)
                return false;
        }
        return true;
    }

private slots:
    void writes_what_the_library_dumps()
    {
        // A fixed seed, so a failing round repeats on each run.
        QRandomGenerator random(20261216);
        // No projects at all: both writers must give the same text for an empty list.
        QCOMPARE(projects_to_json({}), reference_write({}));
        // 300 rounds of zero to three projects each.
        for (int round = 0; round < 300; ++round) {
            const QList<Project> projects = varied_records(random, int(random.bounded(4)));
            const QByteArray ours = projects_to_json(projects);
            QCOMPARE(ours, reference_write(projects));
        }
    }

    void reads_what_the_library_reads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The helpers build one project around given members, e.g. task("\"id\": \"t\"") gives
        // [{"name": "p", "id": "x", "tasks": [{"id": "t"}]}].
        const QByteArray item = R"("name": "n", "id": "i")";
        auto project = [](const QByteArray &members) { return "[{\"name\": \"p\", \"id\": \"x\", " + members + "}]"; };
        auto task = [&](const QByteArray &members) { return project("\"tasks\": [{" + members + "}]"); };
        auto material = [&](const QByteArray &members) { return project("\"materials\": [{" + members + "}]"); };

        QTest::newRow("empty list") << QByteArray("[]");
        QTest::newRow("whitespace around") << QByteArray(" \t\r\n[ ] \n");
        QTest::newRow("top-level object") << QByteArray("{}");
        QTest::newRow("top-level string") << QByteArray("\"x\"");
        QTest::newRow("element not an object") << QByteArray("[1]");
        QTest::newRow("element an array") << QByteArray("[[]]");
        QTest::newRow("project without id") << QByteArray(R"([{"name": "p"}])");
        QTest::newRow("minimal project") << project(R"("created_at": "t")");
        QTest::newRow("escaped key") << QByteArray(R"([{"n\u0061me": "p", "id": "x"}])");
        QTest::newRow("key with NUL escape") << QByteArray(R"([{"name\u0000": "p", "id": "x"}])");
        // Duplicate keys: the readers must agree on which of two values for one key counts and on
        // whether a bad first value spoils the record.
        QTest::newRow("duplicate: bad then good") << QByteArray(R"([{"name": 5, "name": "p", "id": "x"}])");
        QTest::newRow("duplicate: good then bad") << QByteArray(R"([{"name": "p", "name": null, "id": "x"}])");
        QTest::newRow("duplicate list: bad then good")
            << project(R"("tasks": [{"id": "t"}], "tasks": [{)" + item + "}]");
        QTest::newRow("duplicate list: good then bad") << project("\"tasks\": [{" + item + "}], \"tasks\": 3");
        QTest::newRow("duplicate list: two good")
            << project("\"others\": [{" + item + "}, {" + item + "}], \"others\": [{" + item + "}]");
        QTest::newRow("duplicate ids") << task(item + R"(, "tool_ids": ["a", 1], "tool_ids": ["b"])");
        QTest::newRow("unknown members of every shape")
            << project(R"("x": {"tasks": [1], "name": 3}, "y": [[[{}]]], "z": null, "w": -1.5e3, "v": true)");
        // 5000 levels of nesting in a kept value, to test depth handling in the kept-member path.
        QTest::newRow("unknown member deep") << project("\"deep\": " + QByteArray(5000, '[') + QByteArray(5000, ']'));
        QTest::newRow("unknown numbers keep their text") << project(
            R"("n": [1.5e3, -0.0, 1E+2, 0.10, -0, 9223372036854775807, -9223372036854775808, 18446744073709551615, 18446744073709551616, 1e-400])");
        QTest::newRow("unknown member given twice, and keys twice inside one")
            << project(R"("u": 1, "name": "q", "u": {"k": 1, "k": [2], "k": {}}, "u": "\u00e9\t\u0000")");
        QTest::newRow("unknown members in every kind of item")
            << project("\"tasks\": [{" + item + R"(, "a": [{}], "b": null}], "personnel": [{)" + item
                       + R"(, "quantity": 1.0}], "materials": [{)" + item + R"(, "ids": ["x"]}], "tools": [{)" + item
                       + R"(, "tasks": []}], "others": [{)" + item + ", \"\\\"\": \"\\\\\"}]");
        QTest::newRow("unknown member before a bad known one") << task(R"("x": [1], )" + item + R"(, "completed": 1)");
        QTest::newRow("unknown member cut short") << project(R"("x": {"y": [1, {"z": )");
        // Numbers too large for a double, in every place they can appear: kept, known, in an id
        // list, in a skipped value, and glued to other tokens.
        QTest::newRow("number overflow in unknown member") << project(R"("big": 1e999)");
        QTest::newRow("huge integer in unknown member") << project("\"big\": 1" + QByteArray(400, '0'));
        QTest::newRow("overflow after strings of digits and escaped quotes")
            << project("\"1e400\\\"\": \"\\\\\", \"s\": [\"1e400\\\\\\\"1e400\", 1e400, 2, -1E+401]");
        QTest::newRow("overflow in a known member") << material(item + R"(, "quantity": 1e400)");
        QTest::newRow("overflow in an id list") << task(item + R"(, "tool_ids": [1e400])");
        QTest::newRow("overflow in a skipped value") << task(item + R"(, "deadline": [1e400])");
        QTest::newRow("overflow in a bad token") << project(R"("big": 1.e400)");
        QTest::newRow("overflow glued to another number") << project(R"("big": 1e400-1)");
        QTest::newRow("overflow glued to a word") << project(R"("big": 1e400true)");
        QTest::newRow("overflow at the very end") << QByteArray("1e400");
        QTest::newRow("task list null") << project(R"("tasks": null)");
        QTest::newRow("task list an object") << project(R"("tasks": {})");
        QTest::newRow("task not an object") << project(R"("tasks": ["t"])");
        QTest::newRow("task a nested array") << project(R"("tasks": [[]])");
        QTest::newRow("task without name") << task(R"("id": "t")");
        QTest::newRow("task completed_at null") << task(item + R"(, "completed_at": null)");
        QTest::newRow("task completed_at number") << task(item + R"(, "completed_at": 1)");
        QTest::newRow("task completed_at object") << task(item + R"(, "completed_at": {})");
        QTest::newRow("task completed text") << task(item + R"(, "completed": "true")");
        QTest::newRow("task deadline array") << task(item + R"(, "deadline": [])");
        QTest::newRow("id list with number") << task(item + R"(, "personnel_ids": [1])");
        QTest::newRow("id list with object") << task(item + R"(, "material_ids": [{}])");
        QTest::newRow("id list a string") << task(item + R"(, "other_ids": "a")");
        QTest::newRow("task members of a project are unknown here") << task(item + R"(, "tasks": 5, "unit": 3)");
        // Quantities at and just past the 32-bit int range, and the same values written as floats
        // and exponents.
        QTest::newRow("quantity int max") << material(item + R"(, "quantity": 2147483647)");
        QTest::newRow("quantity past int max") << material(item + R"(, "quantity": 2147483648)");
        QTest::newRow("quantity int min") << material(item + R"(, "quantity": -2147483648)");
        QTest::newRow("quantity below int min") << material(item + R"(, "quantity": -2147483649)");
        QTest::newRow("quantity minus zero") << material(item + R"(, "quantity": -0)");
        QTest::newRow("quantity float") << material(item + R"(, "quantity": 1.0)");
        QTest::newRow("quantity exponent") << material(item + R"(, "quantity": 1e2)");
        QTest::newRow("quantity past uint64") << material(item + R"(, "quantity": 18446744073709551616)");
        QTest::newRow("quantity text") << material(item + R"(, "quantity": "3")");
        QTest::newRow("unit missing") << material(item);
        QTest::newRow("unit null") << material(item + R"(, "unit": null)");
        QTest::newRow("tool members") << project("\"tools\": [{" + item
                                                 + R"(, "quantity": 0, "unit": "", "completed": true}])");
        QTest::newRow("personnel with quantity is unknown there")
            << project("\"personnel\": [{" + item + R"(, "quantity": "x"}])");
        QTest::newRow("escapes and surrogate pair")
            << project("\"created_at\": \"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\"");
        // Escaped surrogates without their partner, and raw bytes that are not valid UTF-8.
        QTest::newRow("lone high surrogate escape") << project(R"("created_at": "\ud83d")");
        QTest::newRow("lone low surrogate escape") << project(R"("created_at": "\ude00x")");
        QTest::newRow("NUL escape in a value") << project(R"("created_at": "a\u0000b")");
        QTest::newRow("raw control character") << project("\"created_at\": \"a\x01\"");
        QTest::newRow("invalid UTF-8") << project("\"created_at\": \"\xC3\x28\"");
        QTest::newRow("overlong UTF-8") << project("\"created_at\": \"\xC0\xAF\"");
        QTest::newRow("UTF-8 surrogate") << project("\"created_at\": \"\xED\xA0\x80\"");
        // The length is given because the literal would end at its NUL; the third byte is the NUL
        // itself.
        QTest::newRow("bare NUL byte") << QByteArray("[]\0", 3);
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[]");
        QTest::newRow("trailing garbage") << QByteArray("[] x");
        QTest::newRow("two documents") << QByteArray("[] []");
        QTest::newRow("trailing comma") << QByteArray("[{\"name\": \"p\", \"id\": \"x\",}]");
        QTest::newRow("comment") << QByteArray("[/* */]");
        // A null byte array: no text at all.
        QTest::newRow("empty input") << QByteArray();
    }

    void reads_what_the_library_reads()
    {
        QFETCH(QByteArray, bytes);
        // Each row's bytes go through all the readers in reads_alike.
        QVERIFY(reads_alike(bytes));
    }

    // A sound number that no double holds is carried in a member unknown to the records like any
    // other: read in any pieces, and written back as the very text that the file gave it.
    void numbers_past_a_double_keep_their_text_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("exponent") << QByteArray("1e400");
        QTest::newRow("negative, capital E, plus sign") << QByteArray("-1E+400");
        QTest::newRow("400 digits") << "1" + QByteArray(399, '7');
        QTest::newRow("fraction and exponent") << QByteArray("-0.5e310");
        QTest::newRow("longer than a piece") << QByteArray(200000, '9');
        QTest::newRow("inside a kept array and object")
            << QByteArray("[\n  1e400,\n  {\n    \"x\": 2e400,\n    \"y\": 1e-400\n  },\n  3\n]");
    }

    void numbers_past_a_double_keep_their_text()
    {
        QFETCH(QByteArray, value);
        // The text is laid out as the writer lays it out, so writing it back must give the same
        // bytes. Newlines in the value gain four spaces, e.g. "[\n  1e400" becomes "[\n
        // 1e400", to nest it at member depth.
        const QByteArray file = "[\n  {\n    \"id\": \"x\",\n    \"name\": \"p\",\n    \"created_at\": \"\",\n"
                                "    \"tasks\": [],\n    \"personnel\": [],\n    \"materials\": [],\n"
                                "    \"tools\": [],\n    \"others\": [],\n    \"big\": "
                                + QByteArray(value).replace("\n", "\n    ") + ",\n    \"after\": 1.5\n  }\n]";
        const std::optional<QList<Project>> read = projects_from_json(file);
        QVERIFY(read.has_value());
        // Exactly two kept members, "big" and "after", in file order.
        QCOMPARE(read->at(0).extra.size(), 2);
        // The kept value is the file's text itself, not a number that was parsed and formatted
        // again.
        QCOMPARE(read->at(0).extra.at(0).value, value);
        QCOMPARE(read->at(0).extra.at(1).value, QByteArray("1.5"));
        // The written-back file must match the input byte for byte.
        QCOMPARE(projects_to_json(*read), file);
        for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(5), qsizetype(64 * 1024)})
            QCOMPARE(projects_from_pieces(file, piece), read);
    }

    void every_truncation_and_random_damage_reads_alike()
    {
        // A fixed seed, so the damage is the same on each run.
        QRandomGenerator random(42);
        const QByteArray whole = projects_to_json(varied_records(random, 3));
        int sound = 0;
        // Every prefix from empty to whole; the message names the failing length.
        for (qsizetype length = 0; length <= whole.size(); ++length)
            QVERIFY2(reads_alike(whole.left(length)), qPrintable(QString::number(length)));

        static const char replacements[] = "[]{}\":,0-1e.tnfu\\ \x80\xff";
        for (int round = 0; round < 4000; ++round) {
            QByteArray bytes = whole;
            // One to three edits on a fresh copy each round.
            const int edits = 1 + int(random.bounded(3));
            for (int e = 0; e < edits; ++e) {
                const qsizetype at = random.bounded(int(bytes.size()));
                switch (random.bounded(3)) {
                // Overwrite one byte with a replacement.
                case 0: bytes[at] = replacements[random.bounded(int(sizeof replacements - 1))]; break;
                // Remove one to eight bytes; remove clips at the end of the array.
                case 1: bytes.remove(at, 1 + random.bounded(8)); break;
                // Insert a copy of one to twelve bytes taken from elsewhere; mid clips at the end.
                default: bytes.insert(at, bytes.mid(random.bounded(int(bytes.size())), 1 + random.bounded(12)));
                }
            }
            // The message is the damaged text itself.
            QVERIFY2(reads_alike(bytes), bytes.constData());
            sound += projects_from_json(bytes).has_value() ? 1 : 0;
        }
        // Both outcomes must have been exercised for the comparison to mean anything.
        QVERIFY(sound > 100 && sound < 3900);
    }

    void kept_members_past_their_bound_count_as_damaged()
    {
        // A value 1000 arrays deep puts 2000 spaces of indent before each of its elements: 140,000 of
        // them, from a file of 280 kB, would keep more than MAX_KEPT_MEMBER_BYTES.
        auto file = [](int elements) {
            // One project with a kept "deep" member: 1000 brackets, `elements` zeros separated by
            // commas, then 1000 closing brackets.
            return R"([{"name": "p", "id": "x", "deep": )" + QByteArray(1000, '[') + '0'
                   + QByteArray(",0").repeated(elements - 1) + QByteArray(1000, ']') + "}]";
        };
        const QByteArray wide = file(140000);
        // The one-call reader, the piecewise reader and the reference must all refuse it.
        QVERIFY(!projects_from_json(wide).has_value());
        QVERIFY(!projects_from_pieces(wide, 64 * 1024).has_value());
        QVERIFY(!reference_projects_from_json(wide).has_value());
        // A tenth as wide is kept whole.
        const QByteArray narrow = file(14000);
        const std::optional<QList<Project>> kept = projects_from_json(narrow);
        QVERIFY(kept.has_value());
        // 14000 elements with 2000 spaces of indent each already exceed 28,000,000 bytes.
        QVERIFY(kept->at(0).extra.at(0).value.size() > 14000 * 2000);
        QVERIFY(reads_alike(narrow));
    }

    void read_error_counts_as_damaged()
    {
        QRandomGenerator random(7);
        const QByteArray whole = projects_to_json(varied_records(random, 3));
        // Without an injected failure, 64-byte pieces read the file, so the failures below come
        // from the cut alone.
        QVERIFY(projects_from_pieces(whole, 64).has_value());
        // Cut off at the start, in the middle and after the last byte (before the end is seen).
        for (const qsizetype fail_at : {qsizetype(0), whole.size() / 2, whole.size()})
            QVERIFY2(!projects_from_pieces(whole, 64, fail_at).has_value(), qPrintable(QString::number(fail_at)));
        // A taker that says stop ends the reading as a read error does.
        QVERIFY(projects_one_by_one(whole, 64).has_value());
        // Three projects were written, so stopping after the first ends the reading early, and the
        // answer is nothing.
        QVERIFY(!projects_one_by_one(whole, 64, 1).has_value());
    }
};

// QTEST_GUILESS_MAIN runs the test object under a non-GUI application.
QTEST_GUILESS_MAIN(TestStoreCodec)
#include "test_store_codec.moc"
