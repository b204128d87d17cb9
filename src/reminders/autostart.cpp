// SPDX-License-Identifier: GPL-3.0-or-later

#include "reminders/autostart.h"

#include "store/data_location.h"
#include "store/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

// The path is the autostart folder under the base directory that xdg_base_dir picks from
// XDG_CONFIG_HOME, the home path and ".config", with the file named after DESKTOP_ID plus
// ".desktop".
QString autostart_file()
{
    return xdg_base_dir(qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath(), QStringLiteral(".config"))
           + QStringLiteral("/autostart/") + QLatin1String(DESKTOP_ID) + QStringLiteral(".desktop");
}

QString exec_argument(const QString &program)
{
    // The launcher reads the value as a string first (where "\\" is one backslash, "\n" a line
    // break), then unquotes the argument (where \" \` \$ \\ stand for the character), and sees a
    // field code in every "%".
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool quote = std::any_of(program.cbegin(), program.cend(), [](QChar c) { return reserved.contains(c); });
    QString argument;
    for (const QChar c : program) {
        // A "%" is doubled whether or not the argument is quoted, because the launcher reads field
        // codes in both cases.
        if (c == u'%')
            argument += QStringLiteral("%%");
        else if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            argument += QLatin1Char('\\') + c;
        else
            argument += c;
    }
    if (quote)
        argument = QLatin1Char('"') + argument + QLatin1Char('"');
    // This second pass escapes at the string level. It runs over the already quoted argument, so a
    // backslash added by the first pass is doubled again. For example, /a\b is quoted by the first
    // pass to "/a\\b", and this pass turns that into "/a\\\\b".
    QString value;
    for (const QChar c : argument) {
        switch (c.unicode()) {
        case u'\\': value += QStringLiteral("\\\\"); break;
        case u'\n': value += QStringLiteral("\\n"); break;
        case u'\t': value += QStringLiteral("\\t"); break;
        case u'\r': value += QStringLiteral("\\r"); break;
        default: value += c;
        }
    }
    return value;
}

// Any " --hidden" comes after the argument's closing quote, so it is read as a separate argument.
QString autostart_entry(const QString &program, bool hidden)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Version=1.4\n"
                          "Name=Tarnwick\n"
                          "Comment=登录时启动 Tarnwick，提醒到期的任务\n"
                          "Exec=%1%2\n"
                          "Icon=%3\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec_argument(program), hidden ? QStringLiteral(" --hidden") : QString(), QLatin1String(DESKTOP_ID));
}

bool autostart_enabled()
{
    return QFileInfo(autostart_file()).isFile();
}

bool write_autostart(const QString &program, bool hidden)
{
    const QString path = autostart_file();
    // A missing autostart folder is created first; if that fails, nothing is written.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return !write_whole_file(path, autostart_entry(program, hidden).toUtf8()).failed();
}

bool remove_autostart()
{
    const QString path = autostart_file();
    // With nothing at the path, removal counts as done. A dangling link makes QFileInfo::exists
    // false, because it follows the link, yet isSymLink is true, so the link itself is removed.
    return !QFileInfo::exists(path) && !QFileInfo(path).isSymLink() ? true : QFile::remove(path);
}
