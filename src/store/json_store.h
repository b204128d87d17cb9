#pragma once

#include "models/project.h"

#include <QList>
#include <QString>

// Full path of the projects file: data/projects.json in the base directory.
// The base directory is the running executable's folder unless set_base_dir
// fixed another one first (start-up, tests, tools).
const QString &DATA_FILE();
void set_base_dir(const QString &dir);

QList<Project> load_projects();

struct SaveResult {
    bool ok = true;
    QString error;        // why the save failed, for the user
    QString kept_damaged; // a damaged projects file was kept under this path by this save
};

// Writes the whole list through projects.json.tmp, fsynced, then one rename.
// A projects file that the last load could not read is kept under a new name
// before it is replaced.
[[nodiscard]] SaveResult save_projects(const QList<Project> &projects);

// The exact written form of a list (what save_projects puts in the file).
QByteArray projects_to_json(const QList<Project> &projects);

// Parses the written form; nullopt for anything that is not a sound projects file.
std::optional<QList<Project>> projects_from_json(const QByteArray &bytes);
