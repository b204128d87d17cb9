// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"

#include <QFont>
#include <QFrame>
#include <QHash>
#include <QMargins>
#include <QPointer>
#include <QSize>

#include <optional>
#include <utility>
#include <vector>

class QKeyEvent;
class QLabel;
class QMouseEvent;
class QProgressBar;

// The look of a card's figure of one kind, in the kind's colour.
// A card's figure of one kind: "人员: 2".
QString project_card_stat_text(Kind kind, const Project &project);
QString project_card_stat_style(Kind kind);
// The green that a card's bar takes when its matter is marked complete, until the column changes.
extern const QString MARKED_COMPLETE_BAR_STYLE;

// How a card lays out its parts, top to bottom: the name, the bar, the row of figures. The sizes of
// cards not built (ProjectCardSizes) are reckoned from the same.
struct ProjectCardLayout {
    static constexpr QMargins margins{16, 12, 16, 12};
    static constexpr int spacing = 8; // between the three rows
    static constexpr int bar_height = 20;
    static constexpr int stats_spacing = 12; // between the figures
};

// The clickable summary of one project on the list page. The page keeps it while its project
// lasts and shows changes of the project in place, so the keyboard focus stays on it.
class ProjectCard : public QFrame
{
    Q_OBJECT

public:
    explicit ProjectCard(const Project &project, QWidget *parent = nullptr);

    // Shows another state of the project, as a card built from it would.
    void update_project(const Project &project);
    // Opens the editor on the name (F2 does the same).
    void start_rename();
    // What a screen reader reads for the card: "露营，任务进度 1/3", then the size of each list.
    QString spoken_name() const;
    QString spoken_description() const;

    QString project_id;

signals:
    void clicked(const QString &project_id);
    void rename_requested(const QString &project_id, const QString &name);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class ProjectCardSizes;

    QString _name;
    int _done = 0; // tasks ticked, of _total
    int _total = 0;
    bool _pressed = false; // a left press on the card that has not become a drag or ended
    QLabel *_name_label;
    QProgressBar *_bar;
    QList<QLabel *> _stats;
};

// The sizes that project cards take, found without building them: the name's lines in its font,
// the figures' advances in theirs, plus the room around them, measured once from a real card built
// and polished (never shown) in the host.
class ProjectCardSizes
{
public:
    explicit ProjectCardSizes(QWidget *host);

    // The style or the fonts changed: the fixed parts are measured again when next needed.
    void remeasure();

    // What a card's size follows: its name, on its own lines, and its narrowest width.
    struct Shape {
        QString name;
        QSize name_line; // the name label's text on as few lines as its own breaks allow
        int min_width = 0;
    };
    Shape shape(const Project &project);
    // The card's height in a column this wide.
    int height(const Shape &shape, int width);

private:
    struct Measured {
        QFont name_font;
        QSize name_chrome; // the name label's room around its text
        int side = 0;      // the frame and the margins, left and right
        int rest = 0;      // everything but the name, top to bottom
        int bar_min_width = 0;
        int stats_room = 0; // the row of figures without their labels
        std::vector<QFont> stat_fonts;
        std::vector<int> stat_chrome; // each figure's label around its text, across
    };
    struct NameExtent {
        QSize one_line;
        int least_width = 0;
    };
    const Measured &_measured();
    void _measure();
    const NameExtent &_name(const QString &name);

    QPointer<QWidget> _host;
    std::optional<Measured> _m;
    QHash<QString, NameExtent> _names;
    QHash<std::pair<QString, int>, int> _wrapped_heights; // (name, room) -> its text's height wrapped there
    std::vector<QHash<qsizetype, int>> _stat_widths;      // per figure: its label's width by its count
};
