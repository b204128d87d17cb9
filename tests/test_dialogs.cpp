// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui_test_support.h"
#include "widgets/dialogs.h"
#include "widgets/duplicate_dialog.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {

// Drives the program's small Qt dialogs through their widgets and checks what each one shows and
// what its getters return. The dialogs are new project, add task, add item of each kind, change
// deadline and duplicate. Helpers in the anonymous namespace let one table-driven test cover every
// add dialog: make_dialog builds one from a short key, name_field finds its name line edit, and
// name_answer reads the name back through the dialog's own getter. Each slot ending in _data feeds
// rows to the slot of the same name, which QFETCHes the columns. Modal tests pass
// answer_next_modal a callback that acts on the dialog while exec() runs. label_texts gathers
// label text in findChildren order, so layout checks depend on that order.
QStringList label_texts(const QWidget &dialog)
{
    QStringList texts;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

// One of each dialog, keyed by a short name, so a table row can pick which one it checks.
std::unique_ptr<QDialog> make_dialog(const QString &which)
{
    // Any key that is neither "project" nor "task" is taken as an item key. mid(5) drops the five
    // characters of "item:", so "item:tool" gives the kind "tool". "item:task" gives "task", which
    // the layout table uses as a kind the dialog does not know.
    if (which == u"project")
        return std::make_unique<NewProjectDialog>();
    if (which == u"task")
        return std::make_unique<AddTaskDialog>();
    return std::make_unique<AddItemDialog>(which.mid(5)); // "item:<kind>"
}

// Tries each concrete dialog type in turn. The last branch assumes an AddItemDialog, which holds
// for every dialog make_dialog returns.
QLineEdit *name_field(QDialog *dialog)
{
    if (auto *d = qobject_cast<NewProjectDialog *>(dialog))
        return d->name_edit;
    if (auto *d = qobject_cast<AddTaskDialog *>(dialog))
        return d->name_edit;
    return qobject_cast<AddItemDialog *>(dialog)->name_edit;
}

// Reads the name the way calling code would: NewProjectDialog through get_name, AddTaskDialog
// through the first element of get_data, and AddItemDialog through the name field of its ItemData.
// The trimming tests therefore check the getters, not the raw text of the line edit.
QString name_answer(QDialog *dialog)
{
    if (auto *d = qobject_cast<NewProjectDialog *>(dialog))
        return d->get_name();
    if (auto *d = qobject_cast<AddTaskDialog *>(dialog))
        return d->get_data().first;
    return qobject_cast<AddItemDialog *>(dialog)->get_data().name;
}

// Every key make_dialog is given in the loops of the trimming, focus and key tests, so each of
// those bodies runs once for each of these six dialogs.
const QStringList ALL_DIALOGS = {
    QStringLiteral("project"),       QStringLiteral("task"),      QStringLiteral("item:personnel"),
    QStringLiteral("item:material"), QStringLiteral("item:tool"), QStringLiteral("item:other"),
};

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    // The template dialog: its name proposed from the old one, ticks cleared and deadlines kept unless
    // chosen otherwise, the days asked only for "整体推后", and no matter without a name.
    void duplicate_dialog_asks_how_to_copy()
    {
        // The old name passed in is the one the proposed copy name is built from, as the first
        // choice() below shows.
        DuplicateDialog dialog(QStringLiteral("露营"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("复制为新事情"));
        // Its parts as a person finds them: the one name field, tick box and number of days.
        auto *name_edit = dialog.findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
        auto *keep_ticks = dialog.findChild<QCheckBox *>(QString(), Qt::FindDirectChildrenOnly);
        auto *days = dialog.findChild<QSpinBox *>(QString(), Qt::FindDirectChildrenOnly);
        // All three widgets must exist before any is used. On failure QVERIFY returns from the
        // test, so the dereferences below never meet a null pointer.
        QVERIFY(name_edit && keep_ticks && days);
        QCOMPARE(keep_ticks->text(), QStringLiteral("保留勾选状态"));
        QCOMPARE(days->accessibleName(), QStringLiteral("推后天数"));
        // choice() reflects the widgets at the moment it is called, which is why it is fetched
        // again after the edits below.
        DuplicateDialog::Choice choice = dialog.choice();
        QCOMPARE(choice.name, QStringLiteral("「露营」副本"));
        QVERIFY(!choice.keep_ticks);
        QCOMPARE(choice.deadlines, DuplicateDialog::Deadlines::keep);
        // The day count stays disabled until the later option is chosen.
        QVERIFY(!days->isEnabled());

        // Index 2 relies on the order in which the radio buttons were created. The text check on
        // the next line confirms that the right one was taken.
        auto *later = dialog.findChildren<QRadioButton *>().at(2);
        QCOMPARE(later->text(), QStringLiteral("整体推后"));
        // click() behaves like a user's click and emits the same signals, and that is what must
        // enable the day count.
        later->click();
        QVERIFY(days->isEnabled());
        days->setValue(30);
        keep_ticks->click();
        // Spaces at both ends must be gone from choice().name, while the text inside is kept.
        name_edit->setText(QStringLiteral("  明年露营 "));
        choice = dialog.choice();
        QCOMPARE(choice.name, QStringLiteral("明年露营"));
        QVERIFY(choice.keep_ticks);
        QCOMPARE(choice.deadlines, DuplicateDialog::Deadlines::later);
        QCOMPARE(choice.days, 30);

        // An ideographic space followed by an ordinary space counts as blank, just as plain spaces
        // do, so OK must be disabled.
        name_edit->setText(QStringLiteral("　 "));
        // The OK button is reached through the dialog's button box rather than through a member.
        auto *ok = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        QVERIFY(!ok->isEnabled());
    }

    // Each row gives the key for make_dialog, the expected window title, the fixed size, the label
    // texts in child order and the placeholder of the name field.
    void layout_of_each_dialog_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("placeholder");
        QTest::newRow("new project") << "project"
                                     << "新建待办事情" << QSize(360, 150) << QStringList{"待办事情名称:"}
                                     << "输入待办事情名称...";
        QTest::newRow("add task") << "task"
                                  << "添加任务" << QSize(380, 220) << QStringList{"任务名称:", "截止日期:"}
                                  << "输入任务名称...";
        QTest::newRow("personnel") << "item:personnel"
                                   << "添加人员" << QSize(360, 140) << QStringList{"名称:"} << "输入名称...";
        QTest::newRow("material") << "item:material"
                                  << "添加物品" << QSize(360, 180) << QStringList{"名称:", "数量:", "单位:"}
                                  << "输入名称...";
        QTest::newRow("tool") << "item:tool"
                              << "添加工具" << QSize(360, 180) << QStringList{"名称:", "数量:", "单位:"}
                              << "输入名称...";
        QTest::newRow("other") << "item:other"
                               << "添加其他" << QSize(360, 140) << QStringList{"名称:"} << "输入名称...";
        // A kind the dialog does not know gets a generic title and only the name row, the same
        // layout as personnel and other.
        QTest::newRow("unknown kind") << "item:task"
                                      << "添加条目" << QSize(360, 140) << QStringList{"名称:"} << "输入名称...";
    }

    void layout_of_each_dialog()
    {
        QFETCH(QString, which);
        QFETCH(QString, title);
        QFETCH(QSize, size);
        QFETCH(QStringList, labels);
        QFETCH(QString, placeholder);

        const auto dialog = make_dialog(which);
        QCOMPARE(dialog->windowTitle(), title);
        // Size, minimum size and maximum size must all be equal.
        QCOMPARE(dialog->size(), size);
        QCOMPARE(dialog->minimumSize(), size); // fixed: cannot be resized
        QCOMPARE(dialog->maximumSize(), size);
        // label_texts follows findChildren order, so the labels must appear in this order. Any
        // extra QLabel makes the list longer and fails the comparison.
        QCOMPARE(label_texts(*dialog), labels);
        QCOMPARE(name_field(dialog.get())->placeholderText(), placeholder);
        // A freshly built dialog starts with an empty name.
        QCOMPARE(name_field(dialog.get())->text(), QString());

        auto *box = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(box);
        // The buttons must be exactly OK and Cancel; any further standard button changes the flag
        // set and fails.
        QCOMPARE(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

        // Only material and tool carry one quantity spin box and one unit combo box. Personnel,
        // other and the unknown kind have neither.
        const bool measured = which == u"item:material" || which == u"item:tool";
        QCOMPARE(dialog->findChildren<QSpinBox *>().size(), measured ? 1 : 0);
        QCOMPARE(dialog->findChildren<QComboBox *>().size(), measured ? 1 : 0);
        // The members and get_data must agree with the widgets. For kinds without quantity, both
        // pointers are null and both optional fields of ItemData stay empty.
        if (auto *item = qobject_cast<AddItemDialog *>(dialog.get())) {
            // item_type keeps the kind exactly as passed, even the unknown "task".
            QCOMPARE(item->item_type, which.mid(5));
            QCOMPARE(item->qty_spin != nullptr, measured);
            QCOMPARE(item->unit_combo != nullptr, measured);
            const ItemData data = item->get_data();
            QCOMPARE(data.quantity.has_value(), measured);
            QCOMPARE(data.unit.has_value(), measured);
        }
    }

    // The rows cover ASCII spaces, U+3000 ideographic spaces, a no-break space with an em space,
    // and markup. The markup must come back unchanged, neither escaped nor stripped.
    void names_come_back_trimmed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spaces around") << "  搬家 计划  "
                                       << "搬家 计划";
        QTest::newRow("only spaces") << "    "
                                     << "";
        QTest::newRow("ideographic spaces around") << QStringLiteral("\u3000名字\u3000") << "名字";
        QTest::newRow("only ideographic spaces") << QStringLiteral("\u3000\u3000") << "";
        // Only the ends are trimmed; the ordinary space inside "x y" stays.
        QTest::newRow("no-break and em space") << QStringLiteral("\u00a0x y\u2003") << "x y";
        QTest::newRow("markup kept") << "<b>x</b>"
                                     << "<b>x</b>";
    }

    void names_come_back_trimmed()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        for (const QString &which : ALL_DIALOGS) {
            const auto dialog = make_dialog(which);
            type_text(name_field(dialog.get()), typed);
            QCOMPARE(name_field(dialog.get())->text(), typed); // every key arrived
            // QVERIFY2 with the key shows which of the six dialogs failed. A bare comparison
            // inside the loop would not name it.
            QVERIFY2(name_answer(dialog.get()) == expected, qPrintable(which));
        }
    }

    void focus_starts_in_the_name_field()
    {
        for (const QString &which : ALL_DIALOGS) {
            const auto dialog = make_dialog(which);
            // The dialog has to be shown and active before focusWidget means anything, and
            // processEvents lets queued focus handling run first.
            dialog->show();
            QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
            QCoreApplication::processEvents();
            QVERIFY2(dialog->focusWidget() == name_field(dialog.get()), qPrintable(which));
        }
    }

    // result holds the QDialog::DialogCode that exec() should return, stored as an int because
    // exec() returns an int.
    void standard_keys_and_buttons_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        // Return pressed inside the name field must accept the dialog without a click on OK.
        QTest::newRow("Enter in the name field") << "enter" << int(QDialog::Accepted);
        QTest::newRow("Escape") << "escape" << int(QDialog::Rejected);
        QTest::newRow("OK button") << "ok" << int(QDialog::Accepted);
        QTest::newRow("Cancel button") << "cancel" << int(QDialog::Rejected);
        // Closing the window counts the same as Cancel.
        QTest::newRow("window closed") << "close" << int(QDialog::Rejected);
    }

    void standard_keys_and_buttons()
    {
        QFETCH(QString, action);
        QFETCH(int, result);
        for (const QString &which : ALL_DIALOGS) {
            const auto dialog = make_dialog(which);
            QLineEdit *name = name_field(dialog.get());
            // action and name are captured by value because the lambda runs later, inside exec().
            // It types a name first, so every path leaves a name to read back.
            answer_next_modal([action, name](QWidget *window) {
                type_text(name, QStringLiteral("名字"));
                auto *box = window->findChild<QDialogButtonBox *>();
                if (action == u"enter")
                    QTest::keyClick(name, Qt::Key_Return);
                else if (action == u"escape")
                    QTest::keyClick(name, Qt::Key_Escape);
                else if (action == u"ok")
                    QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
                else if (action == u"cancel")
                    QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
                else
                    window->close();
            });
            // exec() blocks until the callback's key, click or close ends the modal loop.
            QVERIFY2(dialog->exec() == result, qPrintable(which));
            // The name reads back the same whether the dialog was accepted or rejected.
            QCOMPARE(name_answer(dialog.get()), QStringLiteral("名字"));
        }
    }

    void deadline_follows_the_check_box()
    {
        AddTaskDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(!dialog.no_deadline_cb->isChecked());
        QCOMPARE(dialog.no_deadline_cb->text(), QStringLiteral("无截止日期"));
        QVERIFY(dialog.deadline_edit->isEnabled());
        QVERIFY(dialog.deadline_edit->calendarPopup());
        // A new task's deadline starts at today, and get_data returns it in yyyy-MM-dd form.
        QCOMPARE(dialog.deadline_edit->date(), QDate::currentDate());
        QCOMPARE(dialog.get_data().second, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));

        dialog.deadline_edit->setDate(QDate(2031, 2, 3));
        QCOMPARE(dialog.get_data().second, QStringLiteral("2031-02-03"));

        // Aims six pixels in from the left edge, halfway down, so the click lands on the tick
        // indicator rather than on the label text.
        const QPoint indicator(6, dialog.no_deadline_cb->height() / 2);

        QTest::mouseClick(dialog.no_deadline_cb, Qt::LeftButton, {}, indicator);
        QVERIFY(dialog.no_deadline_cb->isChecked());
        // Ticking the box greys out the date editor and makes get_data return an empty deadline.
        QVERIFY(!dialog.deadline_edit->isEnabled());
        QCOMPARE(dialog.get_data().second, QString());

        // A second click on the same spot clears the tick again.
        QTest::mouseClick(dialog.no_deadline_cb, Qt::LeftButton, {}, indicator);
        QVERIFY(dialog.deadline_edit->isEnabled());
        QCOMPARE(dialog.deadline_edit->date(), QDate(2031, 2, 3)); // kept while greyed out
        QCOMPARE(dialog.get_data().second, QStringLiteral("2031-02-03"));
    }

    // Each row types into the date editor after the whole text is selected, so the typed
    // characters replace the default date.
    void typed_dates_with_separators_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("deadline");
        QTest::newRow("slashes, leading zeros") << "2027/03/05"
                                                << "2027-03-05";
        QTest::newRow("dashes, no zeros") << "2027-3-5"
                                          << "2027-03-05";
        QTest::newRow("dots") << "2027.12.31"
                              << "2027-12-31";
        QTest::newRow("Chinese") << "2027年3月5日"
                                 << "2027-03-05";
        // Typing "2027-2-3" then "0" would make 30 February, so the editor refuses the 0 and the
        // day stays 3, giving 2027-02-03.
        QTest::newRow("a digit that makes it impossible is refused") << "2027-2-30"
                                                                     << "2027-02-03";
    }

    void typed_dates_with_separators()
    {
        QFETCH(QString, typed);
        QFETCH(QString, deadline);
        AddTaskDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.deadline_edit->setFocus();
        // Ctrl+A selects the whole text so that the typing replaces it.
        QTest::keyClick(dialog.deadline_edit, Qt::Key_A, Qt::ControlModifier);
        type_text(dialog.deadline_edit, typed);
        dialog.name_edit->setFocus(); // leaving the field takes what was typed
        QCOMPARE(dialog.get_data().second, deadline);
        // The calendar, once opened, starts its weeks on Monday.
        QTest::mouseClick(dialog.deadline_edit, Qt::LeftButton, {}, dialog.deadline_edit->rect().center());
        // calendarWidget() gives the calendar used by the popup, whose weeks must begin on Monday.
        QCOMPARE(dialog.deadline_edit->calendarWidget()->firstDayOfWeek(), Qt::Monday);
    }

    void deadline_cannot_go_before_2000()
    {
        AddTaskDialog dialog;
        // The add-task editor refuses any date before 1 January 2000.
        QCOMPARE(dialog.deadline_edit->minimumDate(), QDate(2000, 1, 1));
        // A date below the minimum is clamped to it rather than stored, so get_data gives
        // 2000-01-01.
        dialog.deadline_edit->setDate(QDate(1999, 12, 31));
        QCOMPARE(dialog.get_data().second, QStringLiteral("2000-01-01"));

        // Stepping down from the first allowed day, whichever section the cursor is in, stays there.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.deadline_edit->setFocus();
        // Every section of the display format is stepped down once with Down and once with
        // PageDown. Each time the date must stay at the minimum.
        for (int section = 0; section < dialog.deadline_edit->sectionCount(); ++section) {
            dialog.deadline_edit->setCurrentSectionIndex(section);
            QTest::keyClick(dialog.deadline_edit, Qt::Key_Down);
            QTest::keyClick(dialog.deadline_edit, Qt::Key_PageDown);
            QCOMPARE(dialog.get_data().second, QStringLiteral("2000-01-01"));
        }
    }

    void deadline_dialog_starts_from_the_deadline_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("none_ticked");
        QTest::addColumn<QDate>("shown");
        // Each row gives the stored text, whether the no-deadline box starts ticked, and the date
        // the editor shows.
        QTest::newRow("a date") << "2031-02-03" << false << QDate(2031, 2, 3);
        QTest::newRow("none") << "" << true << QDate::currentDate();
        // A stored date before 2000 is shown unchanged in this dialog.
        QTest::newRow("before 2000") << "1999-12-31" << false << QDate(1999, 12, 31);
        // Read by the rule the card reads it by: the card shows this week date as a date.
        QTest::newRow("a week date") << "2031W051" << false << QDate(2031, 1, 27);
        // Text that no date rule reads leaves the box unticked and shows today.
        QTest::newRow("no date at all") << "下周五" << false << QDate::currentDate();
    }

    // Untouched, it gives back what was stored; any change gives the editor's answer.
    void deadline_dialog_starts_from_the_deadline()
    {
        QFETCH(QString, stored);
        QFETCH(bool, none_ticked);
        QFETCH(QDate, shown);
        DeadlineDialog dialog(stored);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("修改截止日期"));
        QCOMPARE(dialog.no_deadline_cb->isChecked(), none_ticked);
        // The editor is enabled exactly when the box is not ticked.
        QCOMPARE(dialog.deadline_edit->isEnabled(), !none_ticked);
        QCOMPARE(dialog.deadline_edit->date(), shown);
        QCOMPARE(dialog.get_deadline(), stored);

        dialog.no_deadline_cb->toggle();
        // Toggling flips the answer. A row stored with no deadline now gives today in ISO form,
        // and any dated row, the week date included, gives the empty string.
        QCOMPARE(dialog.get_deadline(), none_ticked ? shown.toString(Qt::ISODate) : QString());
        // setChecked(false) rather than another toggle, so the editor ends up enabled whichever
        // state the row started in.
        dialog.no_deadline_cb->setChecked(false);
        dialog.deadline_edit->setDate(QDate(2040, 1, 2));
        QCOMPARE(dialog.get_deadline(), QStringLiteral("2040-01-02"));
    }

    void deadline_dialog_keys()
    {
        DeadlineDialog dialog(QStringLiteral("2031-02-03"));
        QWidget *focused = nullptr;
        // focused is captured by reference, filled inside exec() and checked once exec() has
        // returned.
        answer_next_modal([&focused](QWidget *) {
            focused = QApplication::focusWidget();
            QTest::keyClick(focused, Qt::Key_Up); // one step of whichever section the cursor is in
            QTest::keyClick(focused, Qt::Key_Return);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        // The dialog must open with the focus in the date editor.
        QCOMPARE(focused, dialog.deadline_edit);
        const QDate answer = QDate::fromString(dialog.get_deadline(), Qt::ISODate);
        // Which section Up steps is not fixed, so the answer only has to fall after the start and
        // at most a year later. From 2031-02-03, one step gives 2031-02-04, 2031-03-03 or
        // 2032-02-03, all inside that range.
        QVERIFY2(answer > QDate(2031, 2, 3) && answer <= QDate(2032, 2, 3), qPrintable(dialog.get_deadline()));
    }

    // quantity and unit apply only to material and tool. Other rows carry 0 and a null unit, which
    // the test never sets.
    void editing_an_item_fills_the_dialog_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("unit");
        QTest::newRow("personnel") << "personnel"
                                   << "编辑人员" << 0 << QString();
        QTest::newRow("material") << "material"
                                  << "编辑物品" << 3 << "箱";
        // A unit that is not among the combo's entries must still come back as stored.
        QTest::newRow("tool, unit not in the list") << "tool"
                                                    << "编辑工具" << 2 << "顶";
        QTest::newRow("other") << "other"
                               << "编辑其他" << 0 << QString();
        // A quantity of 0 and an empty unit are below what the spin box allows, yet both must come
        // back unchanged.
        QTest::newRow("material, quantity 0 from the file") << "material"
                                                            << "编辑物品" << 0 << "";
        // 12000 lies above the spin box maximum of 9999 and must still come back as stored.
        QTest::newRow("tool, quantity past 9999") << "tool"
                                                  << "编辑工具" << 12000 << "个";
    }

    void editing_an_item_fills_the_dialog()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(int, quantity);
        QFETCH(QString, unit);
        const bool measured = kind == u"material" || kind == u"tool";
        AddItemDialog dialog(kind);
        ItemData item{.name = QStringLiteral(" 旧名 ")};
        if (measured) {
            // Only measured kinds get a quantity and a unit. For the others both optionals stay
            // empty, so the comparisons below check that they stay empty.
            item.quantity = quantity;
            item.unit = unit;
        }
        dialog.set_editing(item);
        QCOMPARE(dialog.windowTitle(), title);
        // set_editing puts the name into the field untrimmed, spaces and all.
        QCOMPARE(dialog.name_edit->text(), QStringLiteral(" 旧名 "));
        // Accepted untouched, it gives back the item (the name trimmed, as every name).
        const ItemData answer = dialog.get_data();
        QCOMPARE(answer.name, QStringLiteral("旧名"));
        QCOMPARE(answer.quantity, item.quantity);
        QCOMPARE(answer.unit, item.unit);
    }

    void quantity_stays_within_1_to_9999_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("material") << "material";
        QTest::newRow("tool") << "tool";
    }

    void quantity_stays_within_1_to_9999()
    {
        QFETCH(QString, kind);
        AddItemDialog dialog(kind);
        QSpinBox *spin = dialog.qty_spin;
        // A new material or tool starts at quantity 1, the minimum.
        QCOMPARE(spin->value(), 1);
        QCOMPARE(spin->minimum(), 1);
        QCOMPARE(spin->maximum(), 9999);

        // Down at the minimum keeps the value at 1.
        QTest::keyClick(spin, Qt::Key_Down);
        QCOMPARE(dialog.get_data().quantity, std::optional<int>(1));

        // selectAll lets the typed digits replace the value instead of being added to it.
        spin->selectAll();
        QTest::keyClicks(spin, QStringLiteral("42"));
        QCOMPARE(dialog.get_data().quantity, std::optional<int>(42));

        spin->selectAll();
        QTest::keyClicks(spin, QStringLiteral("99999")); // the fifth digit is refused
        QCOMPARE(dialog.get_data().quantity, std::optional<int>(9999));
        // Up at the maximum keeps the value at 9999.
        QTest::keyClick(spin, Qt::Key_Up);
        QCOMPARE(dialog.get_data().quantity, std::optional<int>(9999));
    }

    void unit_is_returned_as_chosen_or_typed_data()
    {
        QTest::addColumn<int>("pick"); // index to choose, or -1 to type instead
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("unit");
        // -2 is neither an index nor -1, so the combo is left alone and its first entry is the
        // answer.
        QTest::newRow("untouched") << -2 << QString() << "个";
        // Index 7 is the last of the eight units checked in the list below.
        QTest::newRow("picked from the list") << 7 << QString() << "千克";
        QTest::newRow("typed, not in the list") << -1 << "打"
                                                << "打";
        // A typed unit comes back exactly as typed, spaces included, unlike names.
        QTest::newRow("typed with spaces") << -1 << QStringLiteral(" 盒\u3000") << QStringLiteral(" 盒\u3000");
        // Clearing the text still gives a unit that is present but empty.
        QTest::newRow("emptied") << -1 << QString() << QString();
    }

    void unit_is_returned_as_chosen_or_typed()
    {
        QFETCH(int, pick);
        QFETCH(QString, typed);
        QFETCH(QString, unit);

        AddItemDialog dialog(QStringLiteral("material"));
        QStringList units;
        for (int i = 0; i < dialog.unit_combo->count(); ++i)
            units << dialog.unit_combo->itemText(i);
        // The unit entries and their order are fixed; the pick indexes in the data rows count into
        // this list.
        QCOMPARE(units, (QStringList{"个", "台", "套", "件", "箱", "米", "升", "千克"}));
        QVERIFY(dialog.unit_combo->isEditable());

        if (pick >= 0) {
            dialog.unit_combo->setCurrentIndex(pick);
        } else if (pick == -1) {
            // lineEdit() exists because the combo is editable. Select-all followed by Backspace
            // empties it before typing.
            QLineEdit *edit = dialog.unit_combo->lineEdit();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            type_text(edit, typed);
        }
        const ItemData data = dialog.get_data();
        // For material, the unit is present even when its text is empty.
        QVERIFY(data.unit.has_value());
        QCOMPARE(*data.unit, unit);
    }
};

// QTEST_MAIN provides main with a QApplication, which these widget tests need. The moc file is
// included because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
