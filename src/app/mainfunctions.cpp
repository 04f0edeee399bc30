/*
 * Holds the two tables from which the main window's menus, navigation panel, tool bar and access
 * rule are built. A row's way to open is a pointer to a TForm_main method: either one of the
 * window's own, such as openSale, or showModal or showKept instantiated for a window class, which
 * the aliases modal and kept pick. A window class therefore needs only its header and a row here.
 * Rows and navigation groups meet by text: the first part of the menu path equals the group's
 * caption.
 */
#include "app/mainfunctions.h"
#include "app/tform_adduser.h"
#include "app/tform_backup.h"
#include "app/tform_deluser.h"
#include "app/tform_main.h"
#include "app/tform_password.h"
#include "assistants/tform_guidermark.h"
#include "assistants/tform_updateguider.h"
#include "cashier/tform_shift.h"
#include "cashier/tform_shiftlist.h"
#include "goods/tform_alarm.h"
#include "goods/tform_buhuo.h"
#include "goods/tform_newcome.h"
#include "goods/tform_registergoods.h"
#include "goods/tform_storage.h"
#include "goods/tform_updategoods.h"
#include "grids/tform_deaddate.h"
#include "grids/tform_initgrid.h"
#include "grids/tform_updategrid.h"
#include "grids/tform_vacantgrid.h"
#include "mail/tform_mailsetting.h"
#include "merchants/tform_balance.h"
#include "merchants/tform_hire.h"
#include "merchants/tform_registerclient.h"
#include "merchants/tform_statement.h"
#include "merchants/tform_updateclient.h"
#include "merchants/tform_updatehire.h"
#include "queries/tform_barcode.h"
#include "queries/tform_clientinfo.h"
#include "queries/tform_saleinfo.h"

namespace {
using S = QStyle;
using M = TForm_main;
// Shown modal, made anew each time.
template <class W> constexpr auto modal = &M::showModal<W>;
// Shown modal, made on first use and kept for the run, so what was typed
// into it survives closing.
template <class W> constexpr auto kept = &M::showKept<W>;
} // namespace

// Filled on the first call and constant afterwards, so references to the rows stay good for the
// run. Fields are given by position: a row with a tool button but no place in the panel writes
// nullptr, 0 to reach the later ones, and fields left out take the struct's defaults. Rows stand
// in menu order, while the panel has its own numbers: 铺位初始化 is third in its menu but has 4, after
// 铺位信息维护 with 3. Tool numbers 10 and 11 stand together; 20 comes behind a separator.
const std::vector<MainFunction>& mainFunctions()
{
    // menu, caption, line before, administrators only, how it opens; then the
    // navigation caption and order, the tool button's caption, hint, icon and order.
    static const std::vector<MainFunction> rows = {
        {"系统管理/用户管理", "修改密码", false, false, modal<TForm_password>,
         nullptr, 0, "密码", "修改用户密码", S::SP_DialogApplyButton, 11},
        {"系统管理/用户管理", "创建用户", true, true, modal<TForm_adduser>},
        {"系统管理/用户管理", "删除用户", false, true, modal<TForm_deluser>},
        {"系统管理", "系统日志", true, true, &M::openLoginLog,
         nullptr, 0, "日志", "维护系统日志", S::SP_FileDialogDetailedView, 20},
        {"系统管理", "背景图片", true, false, &M::chooseBackground},
        {"系统管理/打印相关", "打印机设置", false, false, &M::openPrinterSetting,
         nullptr, 0, "打印机", "", S::SP_ComputerIcon, 40},
        {"系统管理/打印相关", "条形码打印", false, false, kept<TForm_barcode>,
         nullptr, 0, "打条码", "", S::SP_FileDialogContentsView, 41},
        {"系统管理", "注销", true, false, &M::logout, nullptr, 0, "注销", "注销当前用户", S::SP_DialogResetButton, 10},
        {"系统管理", "退出", false, false, &M::exitProgram, nullptr, 0, "退出", "", S::SP_DialogCloseButton, 90},

        {"铺位管理", "到期提示", false, true, modal<TForm_deaddate>, "到期提示", 1},
        {"铺位管理", "空铺查询", false, true, modal<TForm_vacantgrid>, "空铺查询", 2},
        {"铺位管理", "铺位初始化", false, true, modal<TForm_initgrid>, "铺位初始化", 4},
        {"铺位管理", "铺位信息维护", false, true, modal<TForm_updategrid>, "铺位信息维护", 3},

        {"商家管理", "商家注册", false, true, modal<TForm_registerclient>, "新到商家注册", 1},
        {"商家管理", "商家信息维护", false, true, modal<TForm_updateclient>, "商家信息维护", 2},
        {"商家管理", "办理租铺业务", false, true, modal<TForm_hire>, "办理租铺业务", 3},
        {"商家管理", "商家铺位维护", false, true, modal<TForm_updatehire>, "商家铺位维护", 4},
        {"商家管理", "结帐/退租业务", false, true, modal<TForm_balance>, "结帐/退租业务", 5},
        {"商家管理", "商家对账单", false, true, modal<TForm_statement>, "商家对账单", 6},

        {"商品管理", "商品入店登记", false, true, modal<TForm_registergoods>, "商品入店登记", 1},
        {"商品管理", "商品信息维护", false, true, modal<TForm_updategoods>, "商品信息维护", 2},
        {"商品管理", "补货提示", false, true, modal<TForm_alarm>, "补货提示", 3},
        {"商品管理", "补货", false, true, modal<TForm_buhuo>, "补货", 4},
        {"商品管理", "新品查询", false, true, modal<TForm_newcome>, "新品查询", 5},
        {"商品管理", "库存盘点", false, false, kept<TForm_storage>, "库存盘点", 6},

        {"导购员管理", "信息维护", false, false, kept<TForm_updateguider>, "导购员信息维护", 1},
        {"导购员管理", "业绩统计", false, false, kept<TForm_guidermark>, "导购员业绩统计", 2},

        {"前台收银", "收银", false, false, &M::openSale, nullptr, 0, "收银", "更新全部数据", S::SP_DialogSaveButton, 50},
        {"前台收银", "交班", false, false, modal<TForm_shift>, nullptr, 0, "交班", "交班: 清点现金, 打印交班单",
         S::SP_DialogYesButton, 51},
        {"前台收银", "交班记录", false, true, modal<TForm_shiftlist>},

        {"信息查询", "销售信息查询", false, false, modal<TForm_saleinfo>, "销售信息查询", 1},
        {"信息查询", "经营概况", false, true, &M::openOverview, "经营概况", 2,
         "概况", "经营概况", S::SP_FileDialogInfoView, 52},
        {"信息查询", "数据库信息综合查询", false, false, modal<TForm_clientinfo>, "综合信息查询", 3},

        {"邮件服务", "邮箱设置", false, true, kept<TForm_mailsetting>, nullptr, 0, "设邮箱", "", S::SP_DirHomeIcon, 30},
        {"邮件服务", "当日销售邮件", false, true, &M::sendDailyMail, nullptr, 0, "发邮件", "", S::SP_ArrowForward, 31},

        {"数据管理", "刷新数据", false, true, &M::refreshData},
        {"数据管理", "备份数据", false, true, modal<TForm_backup>},
        {"数据管理", "恢复数据", false, true, &M::openRestore},

        {"帮助", "帮助文件", false, false, &M::openHelp},
        {"帮助", "自动升级", true, false, &M::openUpgrade},
        {"帮助", "关于软件", true, false, &M::openAbout},
    };
    // Captions are also object names: two rows with the same caption could not be told apart by
    // name.
    return rows;
}

// A group's flag counts apart from those of its rows. 库存盘点 is open to an operator in the menu, but
// its group 商品管理 is for administrators, so the panel keeps it disabled; 信息查询 is open, and only its
// row 经营概况 is closed. A row with a navigation caption needs its top menu named here, spelled
// alike, to have a group to stand in.
const std::vector<NavigationGroup>& navigationGroups()
{
    static const std::vector<NavigationGroup> groups = {
        {"铺位管理", true}, {"商家管理", true}, {"商品管理", true}, {"导购员管理", false}, {"信息查询", false},
    };
    return groups;
}
