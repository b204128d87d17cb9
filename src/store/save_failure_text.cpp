// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/save_failure_text.h"

#include "store/system_error.h"

// The fixed prefix, then the wording of the reason. For a code without wording, only the prefix
// remains.
QString save_failure_text(const FileFailure &failure)
{
    return QStringLiteral("保存失败：") + save_failure_reason(failure);
}

QString save_failure_reason(const FileFailure &failure)
{
    struct Wording {
        FileError code;
        const char16_t *text; // %1 the path, %2 the system's reason where there is one
        bool with_reason;
    };
    // One wording per FileError code. Those without a system reason have no %2.
    static constexpr Wording WORDINGS[] = {
        {FileError::cannot_create_folder, u"无法创建数据文件夹 %1（%2）", true},
        {FileError::cannot_locate_file, u"无法确定数据文件的实际位置 %1（%2）", true},
        {FileError::cannot_examine_file, u"无法读取数据文件 %1（%2）", true},
        {FileError::not_regular_file, u"数据文件 %1 不是普通文件，不会写入", false},
        {FileError::changed_outside, u"数据文件 %1 已被其他程序修改", false},
        {FileError::cannot_write_temporary, u"无法写入临时文件 %1（%2）", true},
        {FileError::cannot_keep_damaged, u"无法保留无法读取的数据文件 %1（%2）", true},
        {FileError::cannot_replace_file, u"无法替换数据文件 %1（%2）", true},
        {FileError::folder_locked, u"数据文件夹被其他程序锁定：%1", false},
    };
    QString text;
    // Every row is checked, and a matching row's text is appended. A code found in no row gives an
    // empty reason.
    for (const Wording &wording : WORDINGS) {
        if (wording.code != failure.code)
            continue;
        const QString pattern = QString::fromUtf16(wording.text);
        // Both at once, so that a path holding "%2" stays as it is.
        text += wording.with_reason ? pattern.arg(failure.path, system_error_text(failure.error_number))
                                    : pattern.arg(failure.path);
    }
    return text;
}
