#pragma once
#include "ui/shopwindow.h"
#include <QList>
#include <QPair>
#include <QVariantList>

class ConditionStrip;
class QComboBox;
class QPushButton;
class QVBoxLayout;
class ResultGrid;
class TForm_DM;

// Merchants, leases and goods in one window: one table is queried with one or
// two conditions, and a clicked row leads to the related rows of the others.
// A fresh window at every opening.
class TForm_clientinfo : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_clientinfo(QWidget* parent = nullptr);

protected:
    void formShow() override;
    bool event(QEvent* e) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildControls();
    void makeStrip(int table);
    ResultGrid* makeGrid(const char* name, const QString& dataset, const QStringList& fieldsAndTitles,
                         const QString& subject);
    bool loadAll();
    bool loadActive();
    bool load(const QList<QPair<QString, QString>>& statements, bool always = true);
    void refill();
    void openRelated(const QString& dataset, const QString& sql, const QVariantList& params);
    void merchantClicked(int row);
    void leaseClicked(int row);
    void goodsClicked(int row);

    TForm_DM& m_dm;
    QComboBox* ComboBox5;
    QVBoxLayout* m_stripHolder;
    ConditionStrip* m_strip = nullptr;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn4;
    ResultGrid* DBGrid1; // merchants
    ResultGrid* DBGrid2; // leases
    ResultGrid* DBGrid3; // goods
    bool m_loadFailed = false; // the last load failed
};
