// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"

#include <QFont>
#include <QHash>
#include <QPointer>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

class PillWidget;
class QLabel;
class QWidget;
class TaskCard;

// The sizes that task cards and item pills take, found without building them: the advances and
// line boxes of their texts in their fonts, plus the room around the texts, measured once from
// real cards and pills built and polished (never shown) in the host.
class EntrySizes
{
public:
    explicit EntrySizes(QWidget *host);

    // The style or the fonts changed: the fixed parts are measured again when next needed.
    void remeasure();

    struct PillShape {
        int hint_width = 0;
        int min_width = 0; // how narrow the pill can be made (its name cut short)
    };
    PillShape pill(const QString &name, int quantity, const QString &unit, bool completed);
    // A pill's size in a line this wide: narrowed to the line when it is wider, down to its minimum.
    QSize pill_size(const PillShape &shape, int line_width);

    struct TieShape {
        int hint_width;
        int min_width;
        int height;
    };
    struct TaskShape {
        QString name;
        bool completed = false;
        int row_width = 0;  // the first row without the name: box, deadline, completion time, ✕
        int row_height = 0; // the first row's height from all but the name
        int name_width = 0; // the name on one line (its explicit breaks kept)
        int name_height = 0;
        int min_width = 0; // the narrowest the card can be: its name's widest character, its widest tie
        std::vector<TieShape> ties;
    };
    TaskShape task(const QString &name, const QString &deadline, bool completed,
                   const std::optional<QString> &completed_at, const AssociationMap &ties);
    int task_height(const TaskShape &shape, int width);

private:
    // The fonts that texts are measured in.
    enum Role { pill_open, pill_done, tie, name, overdue, due, not_a_date, done_at, role_count };
    struct Measured {
        QFont font[role_count];
        QSize chrome[role_count]; // a label's room around its text
        int pill_height = 0;
        int pill_room[2] = {}; // the pill around its label, at its size hint
        int pill_min_room[2] = {};
        int tie_spacing = 0;
        int card_side = 0; // the card's frame and margins, left and right
        int card_ends = 0; // the same, top and bottom
        int row_spacing = 0;
        int row_fixed = 0; // the check box and the ✕ with the spacing around the name
        int row_fixed_height = 0;
        int ties_gap = 0; // between the first row and the ties
    };
    const Measured &_measured();
    void _measure();
    QSize _label_size(Role role, const QString &text); // a label's size hint for this text
    struct NameExtent {
        QSize one_line;      // the name label's size hint
        int least_width = 0; // and its minimum width
    };
    NameExtent _name_extent(const QString &name);
    int _advance(Role role, const QString &text);
    int _wrapped_name_height(const QString &name, int name_width);

    QPointer<QWidget> _host;
    std::optional<Measured> _m;
    QHash<QString, QSize> _sizes[role_count];
    QHash<QString, int> _advances[role_count];
    QHash<QString, TieShape> _ties;
    QHash<QString, PillShape> _pills[2]; // by "name\x1famount", open and done
    QHash<QString, NameExtent> _names;
    QHash<std::pair<QString, int>, int> _wrapped_heights; // (name, room) -> its height wrapped there
};
