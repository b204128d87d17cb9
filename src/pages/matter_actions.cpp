// SPDX-License-Identifier: GPL-3.0-or-later

#include "pages/matter_actions.h"

#include "document/project_document.h"
#include "widgets/duplicate_dialog.h"

QString duplicate_with_dialog(ProjectDocument *document, const QString &project_id, int place, QWidget *parent)
{
    // A matter that can't be found by its id returns an empty id without showing the dialog.
    const Project *project = document->find_project(project_id);
    if (!project)
        return {};
    DuplicateDialog dialog(project->name, parent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const DuplicateDialog::Choice choice = dialog.choice();
    ProjectDocument::DuplicateOptions options;
    options.name = choice.name;
    options.keep_ticks = choice.keep_ticks;
    // Each deadline choice in the dialog maps to the document option of the same name.
    switch (choice.deadlines) {
    case DuplicateDialog::Deadlines::keep: options.deadlines = ProjectDocument::Deadlines::keep; break;
    case DuplicateDialog::Deadlines::clear: options.deadlines = ProjectDocument::Deadlines::clear; break;
    case DuplicateDialog::Deadlines::later: options.deadlines = ProjectDocument::Deadlines::later; break;
    }
    // The number of days is copied whatever deadline choice was made.
    options.days = choice.days;
    // The id returned by duplicate_project is handed back to the caller.
    return document->duplicate_project(project_id, options, place);
}
