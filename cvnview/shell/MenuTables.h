#pragma once
// The window's menus as data: one row per item, built into QMenus and
// QActions named as the items.

#include <span>

namespace corvina {

class TMainForm;
using MenuHandler = void (TMainForm::*)();

enum MenuFlag : int {
    MfNone = 0,
    MfTitle = 0x01, // a main menu title
    MfSub = 0x02, // item of the submenu opened by the previous plain item
    MfCheck = 0x04, // carries a check mark
    MfRadio1 = 0x08, // first radio group of its menu
    MfRadio2 = 0x10, // second radio group of its menu
    MfSepBefore = 0x20, // a separator stands before the item
};

struct MenuItemSpec {
    const char *menu; // MainMenu1, FileListPopup1, ...
    const char *name;
    const char *caption;
    const char *shortcut; // portable text, "" for none
    const char *hint;
    MenuHandler handler; // nullptr: the item opens its submenu
    int flags;
};

std::span<const MenuItemSpec> menuTable();

} // namespace corvina
