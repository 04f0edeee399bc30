/*
 * Lists stock for all goods or for one number, and prints the rows listed. The radio buttons give
 * the mode and Edit1 the number; query checks both and hands them to load, which puts the
 * statement into a dataset of the shared data module and refreshes the grid. Both print paths take
 * the row order from that dataset and the title from the controls. One opens a preview, the other
 * goes straight to the receipt printer. Because the dataset outlives a showing, done sets it back
 * along with the mode.
 */
#include "goods/tform_storage.h"
#include "data/dataset.h"
#include "data/printersettings.h"
#include "data/tform_dm.h"
#include "lists/report.h"
#include "lists/reportoutput.h"
#include "lists/resultgrid.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using StockRules::StockMode;

namespace {
const QString kDataset = QStringLiteral("ADOQuery_merchandise");
constexpr double kMmPerLine = 3.8;

TForm_DM& dm() { return *TForm_DM::instance(); }

// A whole number as typed, blanks around allowed.
std::optional<qint64> readNumber(const QString& text)
{
    // Text such as "12.5", letters, an empty text or a value beyond 64 bits gives no number. A
    // minus sign converts, so a number that makes no sense has to be caught by the later check
    // against the store.
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}
} // namespace

TForm_storage::TForm_storage(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_storage"));
    setWindowTitle(QStringLiteral("库存查询"));
    buildControls();
}

void TForm_storage::buildControls()
{
    RadioGroup1 = new QGroupBox(QStringLiteral("库存查询方式"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setAccessibleName(RadioGroup1->title());
    m_modes = new QButtonGroup(this);
    auto* modes = new QHBoxLayout(RadioGroup1);
    // The button ids are the StockMode values, in the order of the items.
    const QString captions[] = {QStringLiteral("全部商品"), QStringLiteral("按商家号"), QStringLiteral("按格子号"),
                                QStringLiteral("按商品号")};
    // The index serves as caption position, button id and StockMode value at once. A new mode
    // needs its caption at the same position and a higher count here, or mode() returns the wrong
    // one.
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(captions[i], RadioGroup1);
        r->setAccessibleName(captions[i]);
        m_modes->addButton(r, i);
        modes->addWidget(r);
    }
    // mode() relies on a button being checked: with none, checkedId gives -1, which is no
    // StockMode.
    m_modes->button(0)->setChecked(true);

    auto* label1 = new QLabel(QStringLiteral("请输入相应的查询值："), this);
    label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAccessibleName(label1->text());
    label1->setBuddy(Edit1);
    auto* label2 = new QLabel(QStringLiteral("(查询全部商品不输入)"), this);
    label2->setObjectName(QStringLiteral("Label2"));

    BitBtn1 = Form::button(this, "BitBtn1", QStringLiteral("查    询"));
    BitBtn2 = Form::button(this, "BitBtn2", QStringLiteral("小票机打印"));
    BitBtn4 = Form::button(this, "BitBtn4", QStringLiteral("普通机打印"));
    BitBtn3 = Form::button(this, "BitBtn3", QStringLiteral("退   出"));

    DBGrid1 = new ResultGrid(this, "DBGrid1", dm(), kDataset);
    DBGrid1->setColumns({{"id", "商品编号"}, {"name", "名称"}, {"price", "价格", true}, {"storage", "库存量"},
                         {"sale", "本期销量"}, {"allsale", "总销量"}});
    DBGrid1->setExportSubject(QStringLiteral("商品库存信息"));

    auto* value = new QHBoxLayout;
    value->addWidget(label1);
    value->addWidget(Edit1);
    value->addWidget(label2);
    value->addStretch();
    auto* buttons = Form::buttonRow({BitBtn1, BitBtn2, BitBtn4, BitBtn3});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroup1);
    layout->addLayout(value);
    layout->addLayout(buttons);
    layout->addWidget(DBGrid1, 1);
    resize(720, 480);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm_storage::query);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_storage::printNarrow);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm_storage::printA4);
    connect(DBGrid1, &ResultGrid::printRequested, this, &TForm_storage::printA4);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

StockMode TForm_storage::mode() const { return StockMode(m_modes->checkedId()); }

bool TForm_storage::load(StockMode mode, qint64 value)
{
    const BoundSql s = StockRules::stockList(mode, value);
    Dataset& data = dm().dataset(kDataset);
    data.setSql(s.sql, s.params);
    // An error is shown here and turned into false, so callers need not catch anything. The grid
    // is refreshed in both cases, to follow the state the dataset is in now.
    bool opened = true;
    try {
        data.open(dm().db());
    } catch (const DbError& e) {
        Dialogs::get().engineError(e.text());
        opened = false;
    }
    DBGrid1->refresh();
    return opened;
}

// Loads all goods, in line with the first button, which the constructor and done leave checked.
// Text still in Edit1 has no effect.
void TForm_storage::formShow() { load(StockMode::All, 0); }

void TForm_storage::query()
{
    const StockMode m = mode();
    qint64 value = 0;
    // Listing all goods does not read the box, so leftover or wrong text there cannot stop the
    // query.
    if (m != StockMode::All) {
        if (Edit1->text().trimmed().isEmpty()) {
            Dialogs::get().info(QStringLiteral("请输入查询值！"));
            Edit1->setFocus();
            return;
        }
        const std::optional<qint64> number = readNumber(Edit1->text());
        if (!number) {
            Dialogs::get().info(QStringLiteral("查询值只能为整数，请确认后再输入！"));
            Edit1->setFocus();
            return;
        }
        value = *number;
    }
    try {
        // The number is checked before load, so an unknown one gets a message and the rows listed
        // before stay, instead of giving way to an empty grid.
        if (!StockRules::knownNumber(dm().db(), m, value)) {
            Dialogs::get().info(m == StockMode::Merchant
                                    ? QStringLiteral("输入的商家编号不存在,请确认后再输入，或者选用其他的方式")
                                    : QStringLiteral("输入的格子编号不存在,请确认后再输入，或者选用其他的方式"));
            Edit1->setFocus();
            return;
        }
    } catch (const DbError& e) {
        Dialogs::get().engineError(e.text());
        return;
    }
    load(m, value);
}

QString TForm_storage::title() const { return StockRules::stockTitle(mode(), Edit1->text()); }

// Serves both the button and the print request of the grid.
void TForm_storage::printA4()
{
    ReportOptions options;
    options.values[ReportSlot::Title] = title();
    // Passes on the dataset's row order, so that the paper follows it.
    options.order = DBGrid1->dataset().orderedRows();
    Reports::preview(QStringLiteral("TForm_storagerep1"), dm(), options, this);
}

// Straight to the receipt printer of the printer settings, on roll paper as
// long as the rows need.
void TForm_storage::printNarrow()
{
    const ReportLayout* layout = Reports::layout(QStringLiteral("TForm_storagerep2"));
    if (!layout)
        return;
    const PrinterSettings settings = PrinterSettings::read();
    // Declared outside the try block because print fills it and the message at the end still needs
    // it.
    QString error;
    try {
        const Dataset& data = DBGrid1->dataset();
        // The dataset can be closed, for instance after a failed load. It then counts as no rows,
        // and rowCount is not asked.
        const int rows = data.isOpen() ? data.rowCount() : 0;
        const NarrowPage page = settings.narrowPage(rows, kMmPerLine);
        // Page size and margins are used only if the settings give a valid page. Otherwise the
        // reason is shown before anything is rendered or sent to the printer.
        if (!page.ok()) {
            Dialogs::get().info(page.error);
            return;
        }
        ReportOptions options;
        options.values[ReportSlot::Title] = title();
        options.pageMm = page.size;
        options.marginsMm = page.margins;
        options.order = data.orderedRows();
        const Report report = Reports::render(*layout, dm(), options);
        // A successful print ends without a message. A refused one falls through to the last line,
        // which shows the reason, while store errors take the catch branch.
        if (ReportOutput::get().print(report, settings.printer, &error))
            return;
    } catch (const DbError& e) {
        Dialogs::get().engineError(e.text());
        return;
    }
    Dialogs::get().info(QStringLiteral("没有打印：") + error);
}

void TForm_storage::done(int result)
{
    // The next showing starts from all goods; the value typed stays.
    Dataset& data = dm().dataset(kDataset);
    // The dataset belongs to the data module and stays when the window closes, so the statement
    // for a single merchant or grid would stay with it.
    data.setSql(StockRules::stockList(StockMode::All, 0).sql);
    data.close();
    // Refreshed after the close, so the grid lets go of the old rows before the window is shown
    // again.
    DBGrid1->refresh();
    m_modes->button(0)->setChecked(true);
    ShopWindow::done(result);
}
