#pragma once
// What the gallery pictures and the page walk checks: every page of the side menu, the
// notification centre, the terminal with a cart, the checkout, the return wizard's steps and
// a selection of the dialogs and sheets the pages open, and the update dialog's refusals. One
// list, one way to open each.

#include <QList>
#include <QString>
#include <functional>

namespace gallery {

class Stage;

struct Scene {
    // File name of its picture ("page-04-buku-kas", "form-purchase").
    QString id;
    // What it shows, as the user names it.
    QString title;
    // Brings the scene on screen, starting from the shell's first page with nothing open over
    // it; an empty text when it is shown, else why it could not be.
    std::function<QString(Stage &)> open;
    // It opens a shift first (the terminal, the checkout, the shift's closing).
    bool opensShift = false;
    // A further tab, dialog or sheet of a page: pictured, and walked at the smallest window
    // with the ordinary replies (test_tab_layout) rather than by every walk.
    bool further = false;
};

// Every scene, pages in menu order first.
const QList<Scene> &scenes();
// The indexes of the scenes that are (or are not) `further`.
QList<int> sceneIndexes(bool further);
// The scene with this id; nullptr when there is none.
const Scene *scene(const QString &id);

// Steps the scenes are made of (the write walk's too), starting where the last one left off;
// each an empty text when done, else what did not come.
QString missing(const QString &what);
// Navigates the shell to the page of that index and waits for its loads.
QString openPage(Stage &stage, int index);
// Opens a page, presses a button on it and waits for what it opens.
QString pressOnPage(Stage &stage, int page, const QString &button, const QString &opened);
// The terminal with a shift open and four products in the cart.
QString terminalWithCart(Stage &stage);
// The checkout of that cart.
QString checkoutWithCart(Stage &stage);
// The consignment settlement's form for the first open item of the first supplier.
QString settlementForm(Stage &stage);
// The return wizard up to its step 1 (search), 2 (pick) or 3 (a quantity typed).
QString returnWizard(Stage &stage, int step);

} // namespace gallery
