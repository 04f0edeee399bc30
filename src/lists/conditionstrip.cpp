/*
 * Turns the boxes of the query rows into bound WHERE clauses and runs them on a shared dataset.
 * The constructor makes one or two rows; from then on updateValues() decides from a row's field
 * and operator which value boxes it shows. run() starts from the fixed filter and refine() from
 * the clauses of the last statement that succeeded. Both go through query(), which checks the
 * rows, builds a clause for each and hands the list to execute(). execute() joins them, calls
 * open() and stores the new chain only on success, so a failed query leaves refine() its old
 * starting point.
 */
#include "lists/conditionstrip.h"
#include "data/tform_dm.h"
#include "ui/dialogs.h"
#include "ui/enterkey.h"
#include "ui/formcontrols.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>

namespace {
// Kind::Date is not counted here, so a field of that kind takes its value from the line edits.
bool isDateKind(Cond::Kind k)
{
    return k == Cond::Kind::DateNumber || k == Cond::Kind::DateTime;
}
} // namespace

ConditionStrip::ConditionStrip(QWidget* parent, TForm_DM& dm, Setup setup)
    : QWidget(parent), m_dm(dm), m_setup(std::move(setup))
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    const int rows = m_setup.twoConditions ? 2 : 1;
    for (int r = 0; r < rows; ++r)
        makeRow(r);
    if (m_setup.twoConditions) {
        auto* mode = new QGroupBox(this);
        mode->setObjectName(QString::fromLatin1(m_setup.modeName));
        mode->setAccessibleName(QStringLiteral("条件个数"));
        auto* h = new QHBoxLayout(mode);
        m_one = new QRadioButton(QStringLiteral("单条件"), mode);
        m_two = new QRadioButton(QStringLiteral("双条件"), mode);
        h->addWidget(m_one);
        h->addWidget(m_two);
        mode->setMinimumWidth(mode->sizeHint().width()); // both captions in full
        grid->addWidget(mode, 0, 5, 2, 1);
        connect(m_two, &QRadioButton::toggled, this, &ConditionStrip::setTwoConditions);
        // Has to come after the rows and both buttons exist: it checks the first button and
        // disables the boxes of row 2.
        setTwoConditions(false);
    }
    m_query = Form::button(this, m_setup.queryName, m_setup.queryCaption);
    grid->addWidget(m_query, 0, 6);
    grid->setColumnStretch(7, 1);
    connect(m_query, &QPushButton::clicked, this, &ConditionStrip::run);
    resetChain();
}

void ConditionStrip::makeRow(int r)
{
    Row& row = m_rows[size_t(r)];
    const RowNames& n = m_setup.names[size_t(r)];
    const QString suffix = r == 0 ? QString() : QStringLiteral("2");
    const auto named = [&](QWidget* w, const char* name, const QString& label) {
        w->setObjectName(QString::fromLatin1(name));
        w->setAccessibleName(label + suffix);
    };
    auto* grid = static_cast<QGridLayout*>(layout());
    row.field = new QComboBox(this); // pick-only: no text of its own
    named(row.field, n.field, QStringLiteral("查询项"));
    for (const Cond::Field& f : m_setup.fields)
        row.field->addItem(f.label);
    if (m_setup.fieldsEndEmpty)
        row.field->addItem(QString());
    row.field->setCurrentIndex(-1);
    row.op = new QComboBox(this);
    named(row.op, n.op, QStringLiteral("查询条件"));
    // Has to run before the operator box is connected: filling the box changes its index, and
    // updateValues() would then use edits that are still null.
    setOperators(r, m_setup.operators);
    row.value1 = new QLineEdit(this);
    named(row.value1, n.value1, QStringLiteral("值"));
    row.value2 = new QLineEdit(this);
    named(row.value2, n.value2, QStringLiteral("至"));
    grid->addWidget(row.field, r, 0);
    grid->addWidget(row.op, r, 1);
    grid->addWidget(row.value1, r, 2);
    grid->addWidget(row.value2, r, 3);
    const bool pickers = std::any_of(m_setup.fields.begin(), m_setup.fields.end(),
                                     [](const Cond::Field& f) { return isDateKind(f.kind); });
    if (pickers) {
        row.picker1 = new QDateTimeEdit(this);
        named(row.picker1, n.picker1, QStringLiteral("值"));
        row.picker2 = new QDateTimeEdit(this);
        named(row.picker2, n.picker2, QStringLiteral("至"));
        for (QDateTimeEdit* p : {row.picker1, row.picker2})
            p->setCalendarPopup(true);
        // Edit and picker share a grid cell; updateValues() keeps at most one of the two visible.
        grid->addWidget(row.picker1, r, 2);
        grid->addWidget(row.picker2, r, 3);
    }
    connect(row.field, &QComboBox::currentIndexChanged, this, [this, r] {
        Row& row = m_rows[size_t(r)];
        const int i = row.field->currentIndex();
        if (row.picker1 && i >= 0 && i < m_setup.fields.size()) {
            const bool withTime = m_setup.fields[i].kind == Cond::Kind::DateTime;
            for (QDateTimeEdit* p : {row.picker1, row.picker2}) {
                p->setDisplayFormat(withTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd"));
                p->setDateTime(QDate::currentDate().startOfDay()); // the current date when chosen
            }
        }
        updateValues(r);
        emit fieldChosen(r);
    });
    // activated fires only for a choice by the user, so clear() and setOperators() neither move
    // the focus nor empty value 2 through this handler.
    connect(row.op, &QComboBox::activated, this, [this, r] {
        Row& row = m_rows[size_t(r)];
        if (m_setup.operatorClearsValue2)
            row.value2->clear();
        updateValues(r);
        if (m_setup.operatorFocusesValue1)
            (usesPicker(r) ? static_cast<QWidget*>(row.picker1) : row.value1)->setFocus();
    });
    connect(row.op, &QComboBox::currentIndexChanged, this, [this, r] { updateValues(r); });
    if (m_setup.keyboardFlow)
        wireKeys(r);
    updateValues(r);
}

void ConditionStrip::wireKeys(int r)
{
    // The lambdas may hold a reference to the row because m_rows is a std::array member, whose
    // elements stay in place while the strip lives.
    Row& row = m_rows[size_t(r)];
    onEnter(row.field, [&row] { row.op->setFocus(); });
    onEnter(row.op, [this, r, &row] { (usesPicker(r) ? static_cast<QWidget*>(row.picker1) : row.value1)->setFocus(); });
    const auto fromValue1 = [this, r, &row] {
        QWidget* next = usesPicker(r) ? static_cast<QWidget*>(row.picker2) : row.value2;
        // isVisibleTo() tells whether the box is shown within the strip even while the window
        // itself is hidden. With hideValue2 off, an unused value 2 stays visible but disabled, so
        // both tests are needed before Enter may skip it and run the query.
        if (next && next->isVisibleTo(this) && next->isEnabled())
            next->setFocus();
        else
            run();
    };
    onEnter(row.value1, fromValue1);
    onEnter(row.value2, [this] { run(); });
    if (row.picker1) {
        onEnter(row.picker1, fromValue1);
        onEnter(row.picker2, [this] { run(); });
    }
}

bool ConditionStrip::usesPicker(int r) const
{
    const int i = m_rows[size_t(r)].field->currentIndex();
    return m_rows[size_t(r)].picker1 && i >= 0 && i < m_setup.fields.size() && isDateKind(m_setup.fields[i].kind);
}

bool ConditionStrip::value2Used(int r) const
{
    return m_rows[size_t(r)].op->currentText() == QLatin1String("between");
}

// Value 2 only for "between"; a date field takes pickers in place of edits.
void ConditionStrip::updateValues(int r)
{
    Row& row = m_rows[size_t(r)];
    const bool picker = usesPicker(r);
    const bool between = value2Used(r);
    row.value1->setVisible(!picker);
    if (row.picker1) {
        row.picker1->setVisible(picker);
        row.picker2->setVisible(picker && between);
    }
    // Value 2 is marked as unused in one of two ways: hidden, or shown but disabled. The first way
    // enables the edit each time, which also undoes the disabling done by
    // After::KeepDisableValue2.
    if (m_setup.hideValue2) {
        row.value2->setVisible(!picker && between);
        row.value2->setEnabled(true);
    } else {
        row.value2->setVisible(!picker);
        row.value2->setEnabled(between);
    }
}

void ConditionStrip::setOperators(int r, const QStringList& ops)
{
    QComboBox* box = m_rows[size_t(r)].op;
    // Clearing the box loses the selection, so the chosen operator is remembered by its text and
    // looked up in the new list. If "like" was chosen and the new list holds only "=" and ">",
    // findText() gives -1 and nothing is chosen.
    const QString current = box->currentText();
    box->clear();
    for (const QString& op : ops)
        if (op.isEmpty() || Cond::operators().contains(op))
            box->addItem(op);
    box->setCurrentIndex(current.isEmpty() ? -1 : box->findText(current));
}

void ConditionStrip::setTwoConditions(bool on)
{
    if (!m_two)
        return;
    // A change of m_two sends toggled, which calls this method again with the same value; that
    // inner call changes no button, so it ends there.
    m_two->setChecked(on);
    // Qt refuses to uncheck the checked button of an exclusive group, so the way back to one
    // condition is this line: checking m_one unchecks m_two.
    m_one->setChecked(!on);
    const Row& row = m_rows[1];
    for (QWidget* w : {static_cast<QWidget*>(row.field), static_cast<QWidget*>(row.op),
                       static_cast<QWidget*>(row.value1), static_cast<QWidget*>(row.value2),
                       static_cast<QWidget*>(row.picker1), static_cast<QWidget*>(row.picker2)})
        if (w)
            w->setEnabled(on);
    // The loop enabled every box of the row; this disables value 2 again where the operator does
    // not use it and hideValue2 is off.
    if (on)
        updateValues(1);
}

bool ConditionStrip::twoConditions() const
{
    return m_two && m_two->isChecked();
}

// Goes by the rows made, not by twoConditions(), so a disabled second row is emptied too.
// Resetting a chosen field emits fieldChosen. Pickers keep their value until the next field choice
// sets them to today.
void ConditionStrip::clear()
{
    const int rows = m_setup.twoConditions ? 2 : 1;
    for (int r = 0; r < rows; ++r) {
        Row& row = m_rows[size_t(r)];
        row.field->setCurrentIndex(-1);
        row.op->setCurrentIndex(-1);
        row.value1->clear();
        row.value2->clear();
        updateValues(r);
    }
    m_rows[0].field->setFocus();
}

void ConditionStrip::resetChain() { m_chain = baseChain(); }

// Reads the setup at the time of the call: values given to setFilterParams() count from the next
// run(), but refine() sees them only after resetChain() or a successful run().
QList<Cond::Clause> ConditionStrip::baseChain() const
{
    QList<Cond::Clause> chain;
    if (!m_setup.filter.isEmpty())
        chain << Cond::Clause{m_setup.filter, m_setup.filterParams};
    return chain;
}

// Reads the boxes as they stand, not the last statement. With After::Clear they are empty once
// run() has succeeded, while a slot called directly by ran() still finds the texts.
QString ConditionStrip::conditionLine() const
{
    QStringList parts;
    const int rows = twoConditions() ? 2 : 1;
    for (int r = 0; r < rows; ++r) {
        const Row& row = m_rows[size_t(r)];
        parts << row.field->currentText() << row.op->currentText() << row.value1->text() << row.value2->text();
    }
    return parts.join(QStringLiteral("  "));
}

bool ConditionStrip::check(int r)
{
    const Row& row = m_rows[size_t(r)];
    const bool picker = usesPicker(r);
    switch (m_setup.checks) {
    case Checks::Own:
        return !m_setup.ownCheck || m_setup.ownCheck(r);
    case Checks::Complete:
        if (row.field->currentText().trimmed().isEmpty() || row.op->currentText().trimmed().isEmpty()
            || (!picker && row.value1->text().trimmed().isEmpty())) {
            Dialogs::get().titled(QStringLiteral("系统提示"), QStringLiteral("请输入完整的查询信息!"));
            return false;
        }
        if (value2Used(r) && !picker && row.value2->text().trimmed().isEmpty()) {
            Dialogs::get().titled(QStringLiteral("系统提示"), QStringLiteral("请输入完整的查询范围!"));
            return false;
        }
        return true;
    case Checks::Numbered:
        if (row.field->currentText().isEmpty() || row.op->currentText().isEmpty()
            || (!picker && row.value1->text().isEmpty()) || (!picker && value2Used(r) && row.value2->text().isEmpty())) {
            Dialogs::get().info(QStringLiteral("条件%1不完整").arg(r + 1));
            return false;
        }
        return true;
    }
    return true;
}

bool ConditionStrip::likeAllowed(int r)
{
    Row& row = m_rows[size_t(r)];
    if (m_setup.likeOnlyField.isEmpty() || row.op->currentText() != QLatin1String("like")
        || row.field->currentText() == m_setup.likeOnlyField)
        return true;
    Dialogs::get().info(QStringLiteral("在没有使用%1来查询的时候，请不要用\"like\"!").arg(m_setup.likeOnlyField));
    row.op->setCurrentIndex(-1);
    return false;
}

Cond::Condition ConditionStrip::condition(int r) const
{
    const Row& row = m_rows[size_t(r)];
    // Indexes the table without a test of its own; query() has already rejected an index outside 0
    // to size - 1.
    Cond::Condition c{m_setup.fields[row.field->currentIndex()], row.op->currentText(), {}, {}};
    if (usesPicker(r)) {
        const bool date = c.field.kind != Cond::Kind::DateTime;
        c.value1 = date ? QVariant(row.picker1->date()) : QVariant(row.picker1->dateTime());
        c.value2 = date ? QVariant(row.picker2->date()) : QVariant(row.picker2->dateTime());
    } else {
        // The complete-query family takes value 1 trimmed; value 2 is taken as typed.
        c.value1 = m_setup.checks == Checks::Numbered ? row.value1->text() : row.value1->text().trimmed();
        c.value2 = row.value2->text();
    }
    return c;
}

void ConditionStrip::fail(const QString& engineText)
{
    if (m_setup.failure.isEmpty())
        Dialogs::get().engineError(engineText);
    else
        Dialogs::get().info(m_setup.failure);
}

// A query refused by the checks leaves the chain as it was: the next
// refinement still narrows the list shown.
bool ConditionStrip::run() { return query(baseChain()); }

bool ConditionStrip::refine() { return query(m_chain); }

bool ConditionStrip::query(QList<Cond::Clause> where)
{
    const int rows = twoConditions() ? 2 : 1;
    for (int r = 0; r < rows; ++r)
        if (!check(r))
            return false;
    // Starts only after the rows in use have passed check(), so an incomplete row 2 is reported
    // before a forbidden "like" in row 1.
    for (int r = 0; r < rows; ++r)
        if (!likeAllowed(r))
            return false;
    for (int r = 0; r < rows; ++r) {
        const int i = m_rows[size_t(r)].field->currentIndex();
        if (i < 0 || i >= m_setup.fields.size()) { // the empty item of a numbered list
            Dialogs::get().info(QStringLiteral("条件%1不完整").arg(r + 1));
            return false;
        }
        QString error;
        const std::optional<Cond::Clause> c = Cond::build(m_dm.db(), condition(r), &error);
        if (!c) {
            fail(error); // refused before the engine
            return false;
        }
        where << *c;
    }
    return execute(where);
}

bool ConditionStrip::open(const QString& sql, const QVariantList& params)
{
    if (m_setup.open) {
        try {
            m_setup.open(sql, params);
            return true;
        } catch (const DbError& e) {
            fail(e.text());
            return false;
        }
    }
    Dataset& d = m_dm.dataset(m_setup.dataset);
    const QString oldSql = d.sql();
    const QVariantList oldParams = d.params();
    const bool wasOpen = d.isOpen();
    try {
        Db& db = m_dm.db();
        d.setSql(sql, params);
        d.open(db);
        return true;
    } catch (const DbError& e) {
        // The grid keeps what the dataset held.
        d.setSql(oldSql, oldParams);
        try {
            if (wasOpen)
                d.open(m_dm.db());
        } catch (const DbError&) {
        }
        // Sent although the query failed, because the dataset was changed and put back, and sent
        // before fail() so that listeners can refresh before the message appears.
        emit ran();
        fail(e.text());
        return false;
    }
}

bool ConditionStrip::execute(const QList<Cond::Clause>& where)
{
    QStringList parts;
    // Values go in the same order as their clauses, because the "?" marks are matched by position:
    // a filter "state = ?" comes first, so its value is the first parameter. Clauses are joined
    // without brackets, so one with an OR at its top level must bring its own.
    QVariantList params;
    for (const Cond::Clause& c : where) {
        parts << c.sql;
        params += c.params;
    }
    QString sql = m_setup.base;
    if (!parts.isEmpty())
        sql += QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    sql += m_setup.order;
    if (!open(sql, params))
        return false;
    const Dataset& d = m_dm.dataset(m_setup.dataset);
    // run() arrives with the filter and the new conditions, refine() with the old chain and the
    // new ones. After a run with A and a refine with B the chain is filter, A, B.
    m_chain = where;
    emit ran();
    if (d.rows().isEmpty() && !m_setup.noResult.isEmpty())
        Dialogs::get().info(m_setup.noResult);
    if (m_setup.after == After::Clear)
        clear();
    else if (m_setup.after == After::KeepDisableValue2)
        for (int r = 0; r < (m_setup.twoConditions ? 2 : 1); ++r)
            m_rows[size_t(r)].value2->setEnabled(false);
    return true;
}
