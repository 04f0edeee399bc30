#pragma once
#include "lists/conditionsql.h"
#include <QWidget>
#include <array>
#include <functional>

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TForm_DM;

// The field, operator and value strip of the query windows. The window gives
// its field table, operators, statement and messages; the strip checks the
// boxes, builds the condition with bound values and runs it on the window's
// shared dataset.
class ConditionStrip : public QWidget {
    Q_OBJECT
public:
    enum class Checks { Complete, Numbered, Own };
    enum class After { Keep, Clear, KeepDisableValue2 };

    struct RowNames {
        const char* field;
        const char* op;
        const char* value1;
        const char* value2;
        const char* picker1;
        const char* picker2;
    };

    struct Setup {
        QString dataset;                // shared dataset of the data module
        QList<Cond::Field> fields;
        bool fieldsEndEmpty = false;    // an empty last item: no field
        QStringList operators;          // from Cond::operators(); "" is the empty item
        bool twoConditions = false;     // "单条件" / "双条件"
        bool hideValue2 = true;         // otherwise disabled while unused
        bool keyboardFlow = false;
        bool operatorFocusesValue1 = false;
        bool operatorClearsValue2 = false;
        Checks checks = Checks::Complete;
        std::function<bool(int row)> ownCheck; // Checks::Own: false stops the query
        QString likeOnlyField;          // label of the one field "like" may use ("" = any)
        QString base;                   // "SELECT * FROM grid"
        QString filter;                 // fixed condition before the window's ("state = ?")
        QVariantList filterParams;
        QString order;                  // " ORDER BY ..." or ""
        // Runs the statement into the dataset the window's own way (reading
        // it in the background); throws DbError and then leaves the dataset
        // as it was. Unset: the dataset is opened at once.
        std::function<void(const QString& sql, const QVariantList& params)> open;
        QString noResult;               // "" = no message
        QString failure;                // a plain message for a failed query; "" = the engine's text
        After after = After::Keep;
        QString queryCaption = QStringLiteral("查   询");
        std::array<RowNames, 2> names = {RowNames{"ComboBox1", "ComboBox2", "Edit1", "Edit2", "DateTimePicker1", "DateTimePicker2"},
                                         RowNames{"ComboBox3", "ComboBox4", "Edit3", "Edit4", "DateTimePicker3", "DateTimePicker4"}};
        const char* modeName = "RadioGroup1";
        const char* queryName = "BitBtn1";
    };

    ConditionStrip(QWidget* parent, TForm_DM& dm, Setup setup);

    // The query button: a new statement from the base. True when it ran.
    bool run();
    // "结果中查询": the last statement narrowed by the condition.
    bool refine();
    // Empties the boxes and puts the focus on the first field box.
    void clear();
    // Starts the refinement chain again from the base (window opened).
    void resetChain();
    // The condition as the report's subtitle shows it.
    QString conditionLine() const;

    // The statement and the values of the fixed condition, for a window
    // that learns them when it opens.
    void setBase(const QString& base) { m_setup.base = base; }
    void setFilterParams(const QVariantList& params) { m_setup.filterParams = params; }
    void setTwoConditions(bool on);
    bool twoConditions() const;
    void setOperators(int row, const QStringList& ops);
    QComboBox* fieldBox(int row) const { return m_rows[size_t(row)].field; }
    QComboBox* operatorBox(int row) const { return m_rows[size_t(row)].op; }
    QLineEdit* value1(int row) const { return m_rows[size_t(row)].value1; }
    QLineEdit* value2(int row) const { return m_rows[size_t(row)].value2; }
    QPushButton* queryButton() const { return m_query; }

signals:
    void ran();              // the dataset holds a new result
    void fieldChosen(int row);

private:
    struct Row {
        QComboBox* field = nullptr;
        QComboBox* op = nullptr;
        QLineEdit* value1 = nullptr;
        QLineEdit* value2 = nullptr;
        QDateTimeEdit* picker1 = nullptr;
        QDateTimeEdit* picker2 = nullptr;
    };
    void makeRow(int row);
    void wireKeys(int row);
    void updateValues(int row);
    bool usesPicker(int row) const;
    bool value2Used(int row) const;
    bool check(int row);
    bool likeAllowed(int row);
    Cond::Condition condition(int row) const;
    QList<Cond::Clause> baseChain() const;
    // Checks the boxes and runs `where` narrowed by their condition.
    bool query(QList<Cond::Clause> where);
    bool execute(const QList<Cond::Clause>& where);
    bool open(const QString& sql, const QVariantList& params);
    void fail(const QString& engineText);

    TForm_DM& m_dm;
    Setup m_setup;
    std::array<Row, 2> m_rows;
    QRadioButton* m_one = nullptr;
    QRadioButton* m_two = nullptr;
    QPushButton* m_query = nullptr;
    QList<Cond::Clause> m_chain; // the conditions of the last statement run
};
