#pragma once
// The pages of the signed-in area, by page index (0 to 33): title, page class, whether the
// page takes the shell's navigation callback, the permission key the side menu tests, and
// how the page is built. The one source of titles, menu keys and page factories.

#include <QString>
#include <array>
#include <functional>

class AuthProvider;
class CartProvider;
class DarkModeProvider;
class QWidget;

// What a page may be built with.
struct PageContext {
    AuthProvider *auth = nullptr;
    CartProvider *cart = nullptr;
    // The shell's dark-mode state (the settings page switches it).
    DarkModeProvider *darkMode = nullptr;
    // The shell's navigation to a page index; handed to the pages that take it.
    std::function<void(int pageIndex)> onNavigate;
};

struct PageEntry {
    int index;
    const char *title;
    const char *pageClass;
    bool takesNavigate;
    const char *permission;  // nullptr: the page has no key (always listed, or not in the menu)
    // nullptr: the page is not built in this version and shows a placeholder.
    QWidget *(*build)(const PageContext &context);
};

namespace pages {

constexpr int kPageCount = 34;

const std::array<PageEntry, kPageCount> &table();
// The entry of a page index; nullptr outside 0..33.
const PageEntry *entry(int index);
// The title of a page index; empty outside 0..33.
QString title(int index);
// A fresh instance of the page (its placeholder when it is not built in this version);
// nullptr outside 0..33.
QWidget *build(int index, const PageContext &context);

} // namespace pages
