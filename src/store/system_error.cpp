// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/system_error.h"

#include <cerrno>
#include <cstring>

// The table is searched first, in order, and the first match wins. EBUSY with ETXTBSY, and EMFILE
// with ENFILE, share one wording.
QString system_error_text(int err)
{
    struct Reason {
        int err;
        const char16_t *text;
    };
    // The system's messages follow its locale, which is seldom Chinese where the program runs.
    static constexpr Reason REASONS[] = {
        {ENOSPC, u"磁盘空间已满"},
        {EDQUOT, u"超出磁盘配额"},
        {EFBIG, u"文件太大"},
        {EACCES, u"没有权限"},
        {EPERM, u"不允许此操作"},
        {EROFS, u"文件系统是只读的"},
        {ENOENT, u"文件或文件夹不存在"},
        {ENOTDIR, u"路径中有一项不是文件夹"},
        {EISDIR, u"这是一个文件夹"},
        {EEXIST, u"文件已存在"},
        {ELOOP, u"符号链接层数过多"},
        {ENAMETOOLONG, u"文件名太长"},
        {EIO, u"输入/输出错误"},
        {EBUSY, u"文件正被占用"},
        {ETXTBSY, u"文件正被占用"},
        {EMFILE, u"打开的文件太多"},
        {ENFILE, u"打开的文件太多"},
        {EXDEV, u"不能跨文件系统移动"},
    };
    for (const Reason &reason : REASONS)
        if (reason.err == err)
            return QString::fromUtf16(reason.text);
    // strerror's text is in the locale's encoding, hence fromLocal8Bit rather than a UTF-8 read.
    return QString::fromLocal8Bit(std::strerror(err));
}
