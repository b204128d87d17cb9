// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "store/atomic_file.h"

#include <QString>

// What the user is told when a save failed: "保存失败：无法写入临时文件 …（磁盘空间已满）".
QString save_failure_text(const FileFailure &failure);
// The same without "保存失败：": what failed, where and why.
QString save_failure_reason(const FileFailure &failure);
