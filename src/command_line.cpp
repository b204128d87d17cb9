// SPDX-License-Identifier: GPL-3.0-or-later

#include "command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>

namespace {

// One option as both the parser and the help see it; a one-letter name is shown with one dash and
// a longer one with two, and a non-empty value_name makes the option take a value.
struct OptionRow {
    QStringList names;
    QString value_name; // empty for a switch
    QString description;
};

// The one list of options: the parser reads them from here, and so does the help.
const QList<OptionRow> &option_rows()
{
    // Built on the first call and kept, so the parser and the help text list the same options in
    // the same order.
    static const QList<OptionRow> rows = {
        {{QStringLiteral("h"), QStringLiteral("help")}, {}, QStringLiteral("显示此帮助并退出")},
        {{QStringLiteral("v"), QStringLiteral("version")}, {}, QStringLiteral("显示版本并退出")},
        {{QStringLiteral("data")},
         QStringLiteral("文件夹"),
         QStringLiteral("使用此数据文件夹（优先于环境变量 TARNWICK_DATA_DIR）")},
        {{QStringLiteral("hidden")},
         {},
         QStringLiteral("只在系统托盘中启动并提醒到期的任务（没有托盘时照常显示窗口）")},
    };
    return rows;
}

// Both answer_without_window and read_options call this, so both parsers know the same options.
void add_options(QCommandLineParser &parser)
{
    // -platform and Qt's other one-dash options are words, not runs of letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionRow &row : option_rows())
        parser.addOption(QCommandLineOption(row.names, row.description, row.value_name));
}

// For example, {"h", "help"} with no value name gives "-h, --help", and {"data"} with a value name
// gives "--data <name>".
QString option_names(const OptionRow &row)
{
    QStringList spelled;
    for (const QString &name : row.names)
        spelled << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString text = spelled.join(QStringLiteral(", "));
    if (!row.value_name.isEmpty())
        text += QStringLiteral(" <%1>").arg(row.value_name);
    return text;
}

} // namespace

QString version_text()
{
    // TARNWICK_VERSION must be a string literal, because it is joined to the text next to it when
    // compiled.
    return QStringLiteral("Tarnwick " TARNWICK_VERSION "\n");
}

QString help_text()
{
    QString text = QStringLiteral("用法：tarnwick [选项]\n"
                                  "Tarnwick 用来准备待办事情：任务、人员、物品、工具。\n"
                                  "\n"
                                  "选项：\n");
    // Each option takes two lines: its spelled names indented by two spaces, then its description
    // indented by six.
    for (const OptionRow &row : option_rows())
        text += QStringLiteral("  %1\n      %2\n").arg(option_names(row), row.description);
    text += QStringLiteral("\n"
                           "数据文件夹，取第一个适用的：\n"
                           "  --data 或 TARNWICK_DATA_DIR 所指的文件夹；\n"
                           "  在「设置」的「数据文件夹…」中选定的文件夹（记在本机的设置里）；\n"
                           "  程序旁的 data 文件夹（已存在，或程序所在文件夹可写时）；\n"
                           "  $XDG_DATA_HOME/tarnwick（默认 ~/.local/share/tarnwick）。\n"
                           "窗口与提醒的设置：$XDG_CONFIG_HOME/tarnwick（默认 ~/.config/tarnwick）。\n");
    return text;
}

// Parse errors are ignored here, so a bad command line that also asks for help still gets the
// help.
std::optional<int> answer_without_window(const QStringList &arguments)
{
    QCommandLineParser parser;
    add_options(parser);
    // Options that are not ours may be Qt's: read_options judges them once Qt took its own.
    (void)parser.parse(arguments);
    // Help is checked before version, so a command line with both prints only the help.
    const QString answer = parser.isSet(QStringLiteral("help"))      ? help_text()
                           : parser.isSet(QStringLiteral("version")) ? version_text()
                                                                     : QString();
    if (answer.isEmpty())
        return std::nullopt;
    // The text is written as UTF-8 to standard output, and 0 is returned as the exit code.
    std::fputs(qUtf8Printable(answer), stdout);
    return 0;
}

StartOptions read_options(const QStringList &arguments)
{
    QCommandLineParser parser;
    add_options(parser);
    const QString see_help = QStringLiteral("\n可用的选项见 tarnwick --help。");
    if (!parser.parse(arguments)) {
        // Only the first unknown option is named, even when there are several.
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return {.error = QStringLiteral("未知选项「%1」").arg(unknown.first()) + see_help};
        // With these rows, the only other way parse can fail is an option missing its value, and
        // --data is the only option that takes one.
        return {.error = QStringLiteral("选项 --data 需要一个文件夹") + see_help};
    }
    // The program takes no positional arguments, so the first one found is reported as extra.
    if (!parser.positionalArguments().isEmpty())
        return {.error = QStringLiteral("多余的参数「%1」").arg(parser.positionalArguments().first()) + see_help};
    StartOptions options;
    options.hidden = parser.isSet(QStringLiteral("hidden"));
    if (parser.isSet(QStringLiteral("data"))) {
        options.data = parser.value(QStringLiteral("data"));
        // A value given but empty (as in --data=) parses without error, so it is caught here.
        // `hidden` is already set in the returned options, so callers must check `error` first.
        if (options.data.isEmpty())
            options.error = QStringLiteral("选项 --data 需要一个文件夹") + see_help;
    }
    return options;
}
