// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/view_options.h"

#include "store/settings_file.h"

#include <QDir>
#include <QSettings>
#include <QUrl>

namespace {

// "view/<folder>/<kind>_hide_done": the folder's path percent-encoded, so that its slashes make no
// groups of their own and no two folders share a group.
QString option_key(const QString &data_dir, Kind kind, const char *option)
{
    // Cleaned before encoding, so "/srv/data/" and "/srv/data" share one group. "/srv/data"
    // becomes "%2Fsrv%2Fdata", giving "view/%2Fsrv%2Fdata/<kind key>_hide_done".
    return QStringLiteral("view/%1/%2_%3")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(QDir::cleanPath(data_dir))), kind_key(kind),
             QLatin1String(option));
}

// The option part of each key. The same strings are used for reading and writing, so both meet the
// same keys.
constexpr char HIDE_DONE[] = "hide_done";
constexpr char BY_DEADLINE[] = "by_deadline";

} // namespace

ViewOptions read_view_options(const QString &path, const QString &data_dir)
{
    // Value-initialized to all off. A key that is absent reads as an invalid QVariant, whose
    // toBool is false.
    ViewOptions options{};
    const QSettings settings(path, QSettings::IniFormat);
    for (const ItemKind &row : ITEM_KINDS) {
        SectionView &view = options[kind_index(row.kind)];
        view.hide_done = settings.value(option_key(data_dir, row.kind, HIDE_DONE)).toBool();
        // Only the task kind has a deadline order. The other kinds keep false and never get that
        // key.
        if (row.kind == Kind::task)
            view.by_deadline = settings.value(option_key(data_dir, row.kind, BY_DEADLINE)).toBool();
    }
    return options;
}

bool write_view_options(const QString &path, const QString &data_dir, const ViewOptions &options)
{
    QVariantMap values;
    for (const ItemKind &row : ITEM_KINDS) {
        const SectionView &view = options[kind_index(row.kind)];
        values.insert(option_key(data_dir, row.kind, HIDE_DONE), view.hide_done);
        if (row.kind == Kind::task)
            values.insert(option_key(data_dir, row.kind, BY_DEADLINE), view.by_deadline);
    }
    // Only these keys are set. Other settings in the file, including other folders' groups, are
    // kept by write_settings_file.
    return write_settings_file(path, values);
}
