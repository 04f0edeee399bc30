#pragma once
#include <QStyle>
#include <vector>

class TForm_main;

// One row per function of the main window: where its menu item stands, its
// place in the navigation panel and on the tool bar, whether an operator may
// use it, and how its window is made and shown. Menus, tool bar, navigation
// panel and the access rule are all built from these rows, so a new function
// is one more row.
struct MainFunction {
    const char* menu;     // the menu path its item stands in: "系统管理/用户管理"
    const char* caption;  // the menu item, also its object name
    bool lineBefore;      // a separator above the item in its menu
    bool adminOnly;       // an operator sees it disabled
    void (TForm_main::*open)();
    // In the navigation group of its top menu, at `navOrder` there; none
    // when the caption is null.
    const char* navCaption = nullptr;
    int navOrder = 0;
    // On the tool bar, ordered by `toolOrder`; a change of the tens puts a
    // separator between two buttons. None when the caption is null.
    const char* toolCaption = nullptr;
    const char* toolHint = "";
    QStyle::StandardPixmap toolIcon = QStyle::SP_CustomBase;
    int toolOrder = 0;
};

// The navigation groups in their order; a group for administrators only is
// disabled whole for an operator, whatever its items.
struct NavigationGroup {
    const char* caption; // also the top menu its items come from
    bool adminOnly;
};

const std::vector<MainFunction>& mainFunctions();
const std::vector<NavigationGroup>& navigationGroups();
