#pragma once
#include "data/writeonce.h"
#include "merchants/leaserules.h"
#include "ui/shopwindow.h"
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;
class ResultGrid;

// Keeps existing leases: change a lease, renew it, or move it with its goods
// to a vacant grid. The lease list below the tabs fills all three tabs.
class TForm_updatehire : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_updatehire(QWidget* parent = nullptr);

protected:
    void formShow() override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildChangeTab();
    void buildRenewTab();
    void buildMoveTab();
    void lookUpMerchant(QLineEdit* box);
    void reloadLeases(const QString& numberText);
    void lookUpChange();
    void lookUpRenewal();
    void lookUpMove();
    void rowClicked(const QModelIndex& index);
    void loadVacantGrids();
    void changeClick();
    void renewClick();
    void moveClick();
    // A four-digit grid box's lease, or nothing after the refusal message.
    std::optional<LeaseRules::LeaseState> leaseInBox(QLineEdit* box);
    QString merchantName(qint64 id);
    bool showResult(LeaseRules::Result r);

    QTabWidget* PageControl1;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4;
    QCheckBox* CheckBox1;
    QDateEdit *DateTimePicker1, *DateTimePicker2;
    QLineEdit *Edit5, *Edit6, *Edit7, *Edit8;
    QCheckBox* CheckBox2;
    QDateEdit* DateTimePicker4;
    QLineEdit *Edit13, *Edit14, *Edit15, *Edit16;
    QComboBox* ComboBox1;
    QCheckBox* CheckBox4;
    QDateEdit *DateTimePicker7, *DateTimePicker8;
    ResultGrid* DBGrid1;
    bool m_reload = false;
    // What the change tab's boxes were filled from.
    std::optional<LeaseRules::LeaseState> m_changeFrom;
    WriteOnce::Attempt m_renewal; // a renewal whose outcome is in doubt
};
