// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The reason of a failed system call, for the user: in Chinese for the failures a user meets
// (full disk, no permission, read-only folder, …), the system's own words for any other.
QString system_error_text(int err);
