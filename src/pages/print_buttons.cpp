// SPDX-License-Identifier: GPL-3.0-or-later

#include "pages/print_buttons.h"

#include "document/project_document.h"
#include "pages/project_detail.h"
#include "pages/save_feedback.h"
#include "print/print_actions.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QShortcut>

// Each entry gets a button in the row and a key on the page, both running the same action on
// whatever matter the page shows when they fire.
void add_print_buttons(QBoxLayout *row, ProjectDetailWidget *page,
                       const std::function<void(const QString &file)> &exported)
{
    // Looked up on every run rather than once: it is null while the page shows no matter, and then
    // neither action does anything.
    const auto current
        = [page]() -> const Project * { return page->document()->find_project(page->current_project_id()); };
    const auto print = [page, current] {
        if (const Project *project = current())
            print_project(*project, page);
    };
    // An empty file name means nothing was written, so `exported` hears only of a file actually
    // returned; any text the export reports is shown as a warning on the page.
    const auto export_pdf = [page, current, exported] {
        if (const Project *project = current())
            if (const QString file
                = export_project_pdf(*project, page, [page](const QString &text) { show_warning(page, text); });
                !file.isEmpty())
                exported(file);
    };

    struct Entry {
        const char *caption;
        const char *object_name;
        const char *tooltip;
        QKeySequence keys;
        std::function<void()> run;
    };
    const Entry entries[] = {
        {"打印…", "printBtn", "打印清单 (Ctrl+P)", QKeySequence(Qt::CTRL | Qt::Key_P), print},
        {"导出 PDF…", "exportPdfBtn", "把清单存为 PDF 文件 (Ctrl+Shift+E)",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), export_pdf},
    };
    for (const Entry &entry : entries) {
        auto *button = new QPushButton(QString::fromUtf8(entry.caption), page);
        button->setObjectName(QString::fromLatin1(entry.object_name));
        button->setToolTip(QString::fromUtf8(entry.tooltip));
        // A click leaves the keyboard focus where the user was working.
        button->setFocusPolicy(Qt::TabFocus);
        row->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, page, entry.run);

        auto *shortcut = new QShortcut(entry.keys, page);
        // The keys act only while the page or a widget inside it has the keyboard focus.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, page, entry.run);
    }
}
