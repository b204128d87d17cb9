// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/accessible.h"

#include "widgets/archived_card.h"
#include "widgets/due_task_row.h"
#include "widgets/notice_bar.h"
#include "widgets/pill.h"
#include "widgets/project_card.h"
#include "widgets/section.h"
#include "widgets/task_card.h"
#include "widgets/unsaved_bar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

// What the widget's own accessible name or description says, if it was given one, goes first: a
// test or a later caller can still name a single widget by hand.
QString given_or(const QString &given, const QString &own)
{
    return given.isEmpty() ? own : given;
}

// The name and description that an entry of kind W says of itself (spoken_name, spoken_description).
template <typename W>
QString spoken_text(const QAccessibleWidget &iface, QAccessible::Text t)
{
    const auto *entry = static_cast<const W *>(iface.object());
    if (t == QAccessible::Name)
        return given_or(entry->accessibleName(), entry->spoken_name());
    if (t == QAccessible::Description)
        return given_or(entry->accessibleDescription(), entry->spoken_description());
    return iface.QAccessibleWidget::text(t);
}

// An entry that is ticked and unticked: a check box for assistive technology, whose toggle action
// does what Space does on it.
class CheckEntryAccessible : public QAccessibleWidget
{
public:
    CheckEntryAccessible(QWidget *widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = checked();
        return state;
    }
    // The widget's own actions (taking the focus) stay: a reader moves the focus with them.
    QStringList actionNames() const override { return QStringList{toggleAction()} + QAccessibleWidget::actionNames(); }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        return name == toggleAction() ? QStringList{QStringLiteral("Space")}
                                      : QAccessibleWidget::keyBindingsForAction(name);
    }
    void doAction(const QString &name) override
    {
        if (name == toggleAction())
            toggle();
        else
            QAccessibleWidget::doAction(name);
    }

protected:
    virtual bool checked() const = 0;
    virtual void toggle() = 0;
};

class TaskCardAccessible : public CheckEntryAccessible
{
public:
    explicit TaskCardAccessible(TaskCard *card)
        : CheckEntryAccessible(card, QAccessible::CheckBox)
    {
    }

    QString text(QAccessible::Text t) const override { return spoken_text<TaskCard>(*this, t); }

protected:
    bool checked() const override { return _card()->completed(); }
    void toggle() override { _card()->checkbox->toggle(); }

private:
    TaskCard *_card() const { return static_cast<TaskCard *>(widget()); }
};

class PillAccessible : public CheckEntryAccessible
{
public:
    explicit PillAccessible(PillWidget *pill)
        : CheckEntryAccessible(pill, QAccessible::CheckBox)
    {
    }

    QString text(QAccessible::Text t) const override { return spoken_text<PillWidget>(*this, t); }

protected:
    bool checked() const override { return _pill()->completed(); }
    void toggle() override { _pill()->circle_btn->click(); }

private:
    PillWidget *_pill() const { return static_cast<PillWidget *>(widget()); }
};

// A row of the deadlines' page: the row holds the focus and Space ticks its box.
class DueTaskRowAccessible : public CheckEntryAccessible
{
public:
    explicit DueTaskRowAccessible(DueTaskRow *row)
        : CheckEntryAccessible(row, QAccessible::CheckBox)
    {
    }

protected:
    bool checked() const override { return _row()->checkbox->isChecked(); }
    void toggle() override { _row()->checkbox->toggle(); }

private:
    DueTaskRow *_row() const { return static_cast<DueTaskRow *>(widget()); }
};

// A matter's card on the list: an item of the list, opened by its press action as by Enter.
class ProjectCardAccessible : public QAccessibleWidget
{
public:
    explicit ProjectCardAccessible(ProjectCard *card)
        : QAccessibleWidget(card, QAccessible::ListItem)
    {
    }

    QString text(QAccessible::Text t) const override { return spoken_text<ProjectCard>(*this, t); }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        return name == pressAction() ? QStringList() : QAccessibleWidget::keyBindingsForAction(name);
    }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            emit _card()->clicked(_card()->project_id);
        else
            QAccessibleWidget::doAction(name);
    }

private:
    ProjectCard *_card() const { return static_cast<ProjectCard *>(widget()); }
};

// A tie on a task card is a button that unties its item; its name says so ("取消关联「帐篷」").
class TieAccessible : public QAccessibleWidget
{
public:
    explicit TieAccessible(QWidget *tie)
        : QAccessibleWidget(tie, QAccessible::Button)
    {
    }
    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    void doAction(const QString &name) override
    {
        // Queued: the untie replaces the card, and this tie with it.
        if (name == pressAction())
            QMetaObject::invokeMethod(widget(), "pressed", Qt::QueuedConnection);
    }
};

// A section of the matter's page: a group named by its title and what its badge counts.
class SectionAccessible : public QAccessibleWidget
{
public:
    explicit SectionAccessible(SectionWidget *section)
        : QAccessibleWidget(section, QAccessible::Grouping)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return given_or(widget()->accessibleName(), static_cast<SectionWidget *>(widget())->spoken_name());
        return QAccessibleWidget::text(t);
    }
};

// The notice at the window's foot and the strip of unsaved changes: alerts, named by what they say.
class AlertAccessible : public QAccessibleWidget
{
public:
    AlertAccessible(QWidget *widget, QLabel *text)
        : QAccessibleWidget(widget, QAccessible::AlertMessage)
        , _text(text)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return given_or(widget()->accessibleName(), _text ? _text->text() : QString());
        return QAccessibleWidget::text(t);
    }

private:
    QPointer<QLabel> _text;
};

QAccessibleInterface *tarnwick_accessible(const QString &key, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (key == u"TaskCard")
        return new TaskCardAccessible(static_cast<TaskCard *>(widget));
    if (key == u"PillWidget")
        return new PillAccessible(static_cast<PillWidget *>(widget));
    if (key == u"ProjectCard")
        return new ProjectCardAccessible(static_cast<ProjectCard *>(widget));
    if (key == u"DueTaskRow")
        return new DueTaskRowAccessible(static_cast<DueTaskRow *>(widget));
    if (key == u"TiePill")
        return new TieAccessible(widget);
    if (key == u"SectionWidget")
        return new SectionAccessible(static_cast<SectionWidget *>(widget));
    if (key == u"ArchivedCard" || key == u"SearchHitRow")
        return new QAccessibleWidget(widget, QAccessible::ListItem);
    if (key == u"NoticeBar" || key == u"UnsavedBar")
        return new AlertAccessible(widget, widget->findChild<QLabel *>());
    return nullptr;
}

void install_factory()
{
    QAccessible::installFactory(tarnwick_accessible);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install_factory)

// Without a reader listening Qt drops the event, but only after it made and kept the widget's
// interface: not worth doing for every entry a change touches.
void tell_name_changed(QObject *object)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(object, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void tell_description_changed(QObject *object)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(object, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

void tell_checked_changed(QObject *object)
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(object, changed);
    QAccessible::updateAccessibility(&event);
}

void tell_alert(QWidget *widget)
{
    if (!QAccessible::isActive() || !widget->isVisible())
        return;
    QAccessibleEvent event(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}
